#include "service/Zentrolytics.h"

#include "service/GoogleAnalyticsDestination.h"

JUCE_IMPLEMENT_SINGLETON (Zentrolytics)

Zentrolytics::Zentrolytics() = default;

Zentrolytics::~Zentrolytics()
{
    clearSingletonInstance();
}

void Zentrolytics::appStarted() {}
void Zentrolytics::appStopped() {}
void Zentrolytics::pageView (const juce::String&, const juce::String&) {}
void Zentrolytics::logError (const juce::String&, const juce::String&) {}
void Zentrolytics::userLoggedIn (const User&) {}
void Zentrolytics::setHostVersion (const juce::String&) {}

juce::String Zentrolytics::getAnalyticsUserId()
{
    return {};
}
