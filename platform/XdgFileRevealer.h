#pragma once

#include "platform/FileRevealer.h"
#include "platform/OpenerLauncher.h"

/** Opens the desktop's file manager with xdg-open; the path is handed over as one argument. */
class XdgFileRevealer : public FileRevealer
{
public:
    /** Starts the given opener, looked up on the search path; tests hand in a program of their own. */
    explicit XdgFileRevealer (const juce::String& opener = "xdg-open");

    bool reveal (const juce::File& fileOrFolder) override;

    /** Openers started and not yet seen to end. */
    int getNumRunningOpeners() { return launcher.getNumRunning(); }

private:
    OpenerLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE (XdgFileRevealer)
};
