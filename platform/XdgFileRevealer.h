#pragma once

#include "platform/FileRevealer.h"

#include <sys/types.h>

#include <vector>

/** Opens the desktop's file manager with xdg-open, started with an argument vector: the path is
    handed over as one argument and never read by a shell. The opener inherits none of the program's
    open files, so a file manager that outlives the program holds none of them either. */
class XdgFileRevealer : public FileRevealer
{
public:
    /** Starts the given opener, looked up on the search path; tests hand in a program of their own. */
    explicit XdgFileRevealer (const juce::String& opener = "xdg-open");
    ~XdgFileRevealer() override;

    bool reveal (const juce::File& fileOrFolder) override;

    /** Openers started and not yet seen to end. */
    int getNumRunningOpeners();

private:
    /** Collects the exit status of the openers that have ended. */
    void collectEndedOpeners();

    const juce::String opener;
    std::vector<pid_t> openers;

    JUCE_DECLARE_NON_COPYABLE (XdgFileRevealer)
};
