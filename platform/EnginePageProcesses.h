#pragma once

/** The web engine's processes that show pages, started by this process, a web view's helper. Each
    ends by itself once its helper is gone, but only when its own thread next runs: a page whose
    script never returns keeps its process running for the engine's own ten seconds more. */
class EnginePageProcesses
{
public:
    /** Kills every page process that this process started and returns once each has ended. It
        touches nothing of the engine's, so any thread may call it, also while the engine runs. */
    static void end();
};
