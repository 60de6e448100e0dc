#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <vector>

/** Starts a desktop opener (xdg-open or a stand-in) with one argument, from an argument vector: the
    argument is never read by a shell. The opener inherits none of the program's open files, so an
    opener that outlives the program holds none of them either. */
class OpenerLauncher
{
public:
    /** Starts the given opener, looked up on the search path. */
    explicit OpenerLauncher (const juce::String& opener);
    ~OpenerLauncher();

    /** False when the opener could not be started. */
    bool launch (const juce::String& argument);

    /** Openers started and not yet seen to end. */
    int getNumRunning();

private:
    /** Collects the exit status of the openers that have ended. */
    void collectEnded();

    const juce::String opener;
    std::vector<pid_t> running;

    JUCE_DECLARE_NON_COPYABLE (OpenerLauncher)
};
