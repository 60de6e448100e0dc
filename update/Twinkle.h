#pragma once

#include "update/UpdateCheckLibrary.h"

#include <juce_events/juce_events.h>

#include <memory>

/** The thin wrapper of the update-check library: hands it the v1 appcast, the application's
    details, the public key, the check interval and the shutdown callbacks, starts it, and asks it
    for checks. Main thread, apart from the two callbacks. */
class Twinkle : public juce::DeletedAtShutdown
{
public:
    struct Options
    {
        juce::URL appcastUrl;
        juce::String appName;
        juce::String appCompany;
        juce::String appVersion;
        juce::String dsaPubPem;
    };

    static constexpr int checkIntervalSeconds = 3600;
    static constexpr int allowShutdown = 1;

    /** The one instance over the program's own update-check library; made on the first call, null
        after shutdown deleted it. */
    static Twinkle* getInstance();

    /** A wrapper over the given library; the program uses getInstance. */
    explicit Twinkle (std::unique_ptr<UpdateCheckLibrary> library);

    /** Cleans the library up when it was initialised. */
    ~Twinkle() override;

    /** Configures and starts the library. Does nothing after a successful call. Returns an error
        text, empty on success; on an error the library is not called at all. Only an appcast whose
        scheme is exactly "https" is accepted. */
    juce::String init (const Options& options);

    bool isInitialised() const { return initialised; }

    /** Both checks reach the library only once it was initialised. */
    void checkForUpdatesWithUi();
    void checkForUpdatesWithoutUi();

    /** Whether the application would start the library for this appcast. */
    static bool isAcceptableAppcast (const juce::URL& appcastUrl);

    /** The program's public key of the update-check feed: a DSA key in PEM form, lines ending in
        "\r\n". */
    static juce::String getUpdateCheckPublicKey();

    /** The library's callbacks; they may come on its threads. */
    static int canShutdown();
    static void requestShutdown();

private:
    static juce::String findMissingOption (const Options& options);

    std::unique_ptr<UpdateCheckLibrary> library;
    Options options;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (Twinkle)
};
