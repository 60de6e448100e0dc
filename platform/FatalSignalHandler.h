#pragma once

#include <juce_core/juce_core.h>

/** Writes a prepared crash report when the process receives SIGSEGV, SIGABRT, SIGBUS, SIGFPE or
    SIGILL, then lets the signal take its course as if nobody had caught it.

    The report is rendered ahead of time (on every change of user or breadcrumbs), because inside a
    signal handler only async-signal-safe calls are allowed: the handler adds the signal's name and
    the time with open, write, close and rename. */
class FatalSignalHandler
{
public:
    /** Installs the handlers (once) and an alternate stack for the calling thread, so that a stack
        overflow on that thread is still reported. */
    static void install();

    /** Puts back the handlers that were there before install(). */
    static void uninstall();

    /** Makes this the report written on a fatal signal: the text of
        CrashEnvelope::formatCrashHead, written to the temporary file and renamed to the final one.
        Calls must not overlap; the caller serialises them. */
    static void prepare (const juce::String& head, const juce::File& temporaryFile, const juce::File& finalFile);

    /** No report is written on a fatal signal any more. Same serialisation as prepare(). */
    static void clear();
};
