#pragma once

#include "supdate/UpdateRequest.h"
#include "update/UpdateCheckLibrary.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** The program's own update-check library: reads the appcast on a timer and on request, and only
    tells the user that a newer version exists. It never downloads or runs anything, so it never
    needs the public key or a shutdown. Main thread; each feed read runs on its own thread. */
class UpdateChecker : public UpdateCheckLibrary,
                      private supdate::UpdateRequest::Listener,
                      private juce::Timer
{
public:
    using Notify = std::function<void (const juce::String& title, const juce::String& text)>;

    static constexpr int millisecondsPerSecond = 1000;

    /** notify shows a message to the user; the default is an asynchronous information box. */
    explicit UpdateChecker (Notify notify = createDefaultNotify());
    ~UpdateChecker() override;

    static Notify createDefaultNotify();

    /** Whether a feed read is under way. */
    bool isCheckRunning() const { return request != nullptr; }

    void setAppcastUrl (const juce::String& url) override;
    void setDsaPubPem (const juce::String& pem) override;
    void setAppDetails (const juce::String& companyName, const juce::String& appName,
                        const juce::String& appVersion) override;
    void setCanShutdownCallback (CanShutdownCallback callback) override;
    void setShutdownRequestCallback (ShutdownRequestCallback callback) override;
    void setUpdateCheckInterval (int seconds) override;
    void init() override;
    void checkUpdateWithUi() override;
    void checkUpdateWithoutUi() override;
    void cleanup() override;

private:
    void startCheck (bool withUi);
    void updateRequestFinished (int status, const supdate::UpdateItems& items) override;
    void timerCallback() override;
    void reportNewerVersion (const supdate::UpdateItem& item, bool withUi);

    juce::URL appcastUrl;
    juce::String appName, appVersion;
    int intervalSeconds = 0;
    bool resultWanted = false;
    juce::Array<int> announcedVersion;
    std::unique_ptr<supdate::UpdateRequest> request;
    Notify notify;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
