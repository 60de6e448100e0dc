#include "service/CrashReporting.h"

juce::String initCrashReporting()
{
    return "DSN not set";
}

juce::String startCrashReporter (const CrashReportOptions&)
{
    return "DSN not set";
}

void setCrashUser (const juce::String&)
{
}

void addBreadcrumb (const juce::String&, const juce::String&)
{
}

void addUiBreadcrumb (const juce::String& message)
{
    addBreadcrumb ("ui", message);
}

void captureException (const juce::String&, const juce::String&)
{
}

void shutdownCrashReporting()
{
}
