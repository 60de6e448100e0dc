#pragma once

/** Ends this process the moment the peer of a socket closes its end, whatever the process's other
    threads are doing: its main thread may be blocked, or inside a loop of the web engine's own that
    nothing asked to quit. A thread of its own waits for the hang-up and nothing else, so it never
    reads what the socket carries. */
class HangUpWatch
{
public:
    /** Starts the watch; the socket must stay open for the life of the process. On the hang-up the
        watch's thread runs lastStep, which must not wait for any other thread, and the process
        then ends with the status, without running static destructors or exit handlers. */
    static void endProcessOnHangUp (int socketFd, int status, void (*lastStep)());
};
