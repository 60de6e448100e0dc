#pragma once

#include <juce_core/juce_core.h>

/** Where the file logger writes: the file name + ".log" in the folder. */
struct LoggerOptions
{
    juce::String name;
    juce::File folder;
};

/** Sets every logger and the global level to info, installs the rotating file logger
    "Zentrova.log" in the folder "logs" of the data folder as the default logger, and logs "Started".
    Returns an error text, empty on success. Never throws. */
juce::String initLogging();

/** Installs a rotating file logger named "default" as the process-wide default logger, flushed every
    3 seconds. Returns an error text, empty on success. Never throws. */
juce::String createFileLogger (const LoggerOptions& options);

/** Writes out what every logger still holds, at once. */
void flushLogging();
