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

    /** The events this destination is done with: those of every batch the service accepted in
        full, counted with their batch, also the ones that are never sent (other custom events,
        hits above the size limit). */
    int getNumHandledEvents() const { return handledEvents.load(); }

    /** The period that follows a send with this outcome. */
    static int nextPeriodMs (int currentPeriodMs, bool succeeded);

    /** "analytics_events.xml" in the data folder. */
    static juce::File getDefaultSavedEventsFile();

private:
    /** The page that later events carry. */
    struct Page
    {
        juce::String name, url;
    };

    /** One event's text line (empty when the event is not sent) and the page after it. */
    struct Hit
    {
        juce::String line;
        Page pageAfter;
    };

    Hit makeHit (const AnalyticsEvent& event, const Page& page) const;
    juce::String formatLine (const juce::StringPairArray& parameters) const;
    bool send (const juce::String& body);
    void setPeriod (bool succeeded);
    static juce::String withBatchPath (const juce::String& url);

    const juce::String endpointUrl;
    const juce::String trackingId;
    const juce::File savedEventsFile;
    std::atomic<int> periodMs { initialPeriodMs };
    std::atomic<int> handledEvents { 0 };
    juce::StringPairArray constantParameters { true };

    juce::CriticalSection dimensionsLock;
    juce::StringPairArray customDimensions { true };

    // Only the dispatcher thread touches these while it runs. A batch that was sent only in part is
    // handed over again unchanged (the framework keeps it at the front of its queue), so the events
    // already delivered from it are counted here and skipped: each event is sent once.
    Page lastPage;
    int deliveredFromBatch = 0;

    juce::CriticalSection lock;
    bool stopping = false;
    std::unique_ptr<juce::WebInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (GoogleAnalyticsDestination)
};
