#pragma once

#include <juce_core/juce_core.h>

/** The update-check library: told the appcast, the application and its callbacks, it checks in the
    background and on request whether a newer version exists and tells the user. The ten calls and
    their order of use are those of the Windows library the program was made for. Main thread. */
class UpdateCheckLibrary
{
public:
    /** Asked from the library's side whether the application may shut down; non-zero allows it. */
    using CanShutdownCallback = int (*)();
    /** Asks the application to shut down. */
    using ShutdownRequestCallback = void (*)();

    virtual ~UpdateCheckLibrary() = default;

    virtual void setAppcastUrl (const juce::String& url) = 0;
    virtual void setDsaPubPem (const juce::String& pem) = 0;
    virtual void setAppDetails (const juce::String& companyName, const juce::String& appName,
                                const juce::String& appVersion) = 0;
    virtual void setCanShutdownCallback (CanShutdownCallback callback) = 0;
    virtual void setShutdownRequestCallback (ShutdownRequestCallback callback) = 0;
    virtual void setUpdateCheckInterval (int seconds) = 0;
    virtual void init() = 0;
    virtual void checkUpdateWithUi() = 0;
    virtual void checkUpdateWithoutUi() = 0;
    virtual void cleanup() = 0;
};
