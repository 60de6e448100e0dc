#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class Bundle;

/** What an asset needs to hand its finished download over: whether the bundle can be placed now, and
    the placement itself. The application manager answers in the program; tests may answer with a
    fake. Assets reach the answering object through getCurrent. Main thread only. */
class BundleInstaller
{
public:
    /** Unregisters the object when it is the current one, so no asset can reach it afterwards. */
    virtual ~BundleInstaller();

    /** Whether install can place this bundle now. */
    virtual bool canInstall (const std::shared_ptr<Bundle>& bundle) = 0;

    /** Unpacks and places the bundle's finished download; an error text, empty on success. */
    virtual juce::String install (const std::shared_ptr<Bundle>& bundle) = 0;

    /** The registered installer, or null when there is none. */
    static BundleInstaller* getCurrent();

    /** Registers the installer that assets use; null unregisters. */
    static void setCurrent (BundleInstaller* installer);
};
