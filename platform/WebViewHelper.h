#pragma once

/** The helper process of an embedded web view: this program started again with `argument`, the
    number of its socket, the web engine's data folder and the page background. It shows a WebKit
    view in a GTK plug that the web view embeds, and speaks with the web view through a
    WebViewChannel: pages to load come in, page events and the plug's window go out. It ends when
    the web view closes its end of the socket. */
class WebViewHelper
{
public:
    static constexpr const char* argument = "--zentrova-web-view-helper";

    /** The number the helper's socket has in the helper. */
    static constexpr int socketFd = 3;

    /** Messages from the web view. */
    static constexpr const char* load = "load";
    static constexpr const char* decide = "decide";

    /** Messages to the web view. */
    static constexpr const char* window = "window";
    static constexpr const char* aboutToLoad = "about";
    static constexpr const char* finished = "finished";
    static constexpr const char* failed = "failed";
    static constexpr const char* newWindow = "newWindow";

    static constexpr const char* allowed = "1";
    static constexpr const char* refused = "0";

    /** Whether this start of the program is a web view's helper. */
    static bool isHelperStart (int argc, char* argv[]);

    /** Runs the helper and ends the process with its status. The web engine's threads are still
        running then, so the process ends without running static destructors or exit handlers. */
    [[noreturn]] static void runAndExit (int argc, char* argv[]);
};
