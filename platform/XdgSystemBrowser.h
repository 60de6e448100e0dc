#pragma once

#include "platform/OpenerLauncher.h"
#include "platform/SystemBrowser.h"

/** Hands http and https addresses to the desktop's browser through xdg-open, as one argument. */
class XdgSystemBrowser : public SystemBrowser
{
public:
    /** Starts the given opener, looked up on the search path; tests hand in a program of their own. */
    explicit XdgSystemBrowser (const juce::String& opener = "xdg-open");

    bool open (const juce::URL& address) override;

    /** Openers started and not yet seen to end. */
    int getNumRunningOpeners() { return launcher.getNumRunning(); }

private:
    OpenerLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE (XdgSystemBrowser)
};
