#include "service/GoogleAnalyticsDestination.h"

GoogleAnalyticsDestination::GoogleAnalyticsDestination()
    : GoogleAnalyticsDestination ({}, getDefaultSavedEventsFile())
{
}

GoogleAnalyticsDestination::GoogleAnalyticsDestination (const juce::String& url, const juce::File& file)
    : juce::ThreadedAnalyticsDestination ("GA"), endpointUrl (url), savedEventsFile (file)
{
}

GoogleAnalyticsDestination::~GoogleAnalyticsDestination() = default;

void GoogleAnalyticsDestination::setCustomDimension (int, const juce::String&) {}
int GoogleAnalyticsDestination::getMaximumBatchSize() { return maximumBatchSize; }
bool GoogleAnalyticsDestination::logBatchedEvents (const juce::Array<AnalyticsEvent>&) { return false; }
void GoogleAnalyticsDestination::stopLoggingEvents() {}
void GoogleAnalyticsDestination::saveUnloggedEvents (const std::deque<AnalyticsEvent>&) {}
void GoogleAnalyticsDestination::restoreUnloggedEvents (std::deque<AnalyticsEvent>&) {}
juce::File GoogleAnalyticsDestination::getDefaultSavedEventsFile() { return {}; }
