#pragma once

#include <juce_analytics/juce_analytics.h>

#include <atomic>
#include <memory>

/** Sends analytics events in batches to the measurement protocol (version 1) from its own thread
    "GA", and keeps what could not be sent in a file for the next run. */
class GoogleAnalyticsDestination : public juce::ThreadedAnalyticsDestination
{
public:
    /** Event types that the collector passes on. */
    enum EventType
    {
        customEvent = 0,
        startOfUse = 1,
        endOfUse = 2,
        pageViewEvent = 3
    };

    static constexpr int maximumBatchSize = 20;
    static constexpr int initialPeriodMs = 1000;
    static constexpr int maximumPeriodMs = 5 * 60 * 1000;
    static constexpr int maximumRequestBytes = 16 * 1024;
    static constexpr int maximumHitBytes = 8 * 1024;
    static constexpr int maximumCustomDimension = 20;

    /** Sends to the configured measurement endpoint and keeps unsent events in
        "analytics_events.xml" in the data folder. */
    GoogleAnalyticsDestination();

    /** Sends to the given endpoint and keeps unsent events in the given file. */
    GoogleAnalyticsDestination (const juce::String& endpointUrl, const juce::File& savedEventsFile);

    ~GoogleAnalyticsDestination() override;

    /** Sets "cd" + index, sent with every event; indexes above 20 are ignored. */
    void setCustomDimension (int index, const juce::String& value);

    int getMaximumBatchSize() override;
    bool logBatchedEvents (const juce::Array<AnalyticsEvent>& events) override;
    void stopLoggingEvents() override;
    void saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave) override;
    void restoreUnloggedEvents (std::deque<AnalyticsEvent>& restoredEventQueue) override;

    /** The current batch period: the initial one after a success, doubled after each failure up to
        a cap. */
    int getPeriodMs() const { return periodMs.load(); }

    static juce::File getDefaultSavedEventsFile();

private:
    juce::String buildLine (const AnalyticsEvent& event);
    bool send (const juce::String& body);
    void updatePeriod (bool succeeded);

    const juce::String endpointUrl;
    const juce::String trackingId;
    const juce::File savedEventsFile;
    std::atomic<int> periodMs { initialPeriodMs };
    juce::String lastPageName, lastPageUrl;
    juce::StringPairArray customDimensions { true };
    juce::StringPairArray constantParameters { true };

    juce::CriticalSection lock;
    bool stopping = false;
    std::unique_ptr<juce::WebInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (GoogleAnalyticsDestination)
};
