#include "service/Logging.h"

juce::String initLogging()
{
    return {};
}

juce::String createFileLogger (const LoggerOptions& options)
{
    return options.name.isEmpty() ? "Name not set." : juce::String();
}
