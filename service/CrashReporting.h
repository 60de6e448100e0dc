#pragma once

#include <juce_core/juce_core.h>

/** What crash reporting starts with. */
struct CrashReportOptions
{
    juce::String release;       ///< "Zentrova@1.0.103"
    juce::String dsn;           ///< where the crash handler sends reports
    juce::String handlerPath;   ///< the crash handler executable beside the program
    juce::String databasePath;  ///< the folder that holds reports until they are sent
};

/** The crash-report user while nobody is signed in. */
constexpr const char* fallbackCrashUserEmail = "anonymous@zentrova.com";

/** The crash handler executable's file name, beside the program. */
constexpr const char* crashHandlerFileName = "ZentrovaCrashHandler";

/** Starts crash reporting for this program: its release, the configured DSN, the handler beside the
    executable and the folder "sentry" in the data folder; then sets the user from the settings.
    Returns an error text, empty on success. Never throws. */
juce::String initCrashReporting();

/** Starts crash reporting with the options, then sets the user from the settings (the fallback
    address when nobody is signed in). Returns an error text, empty on success. */
juce::String initCrashReporting (const CrashReportOptions& options);

/** The options of this program: release "Zentrova@<version>", the configured DSN, the handler
    beside the executable and the folder "sentry" in the data folder. */
CrashReportOptions getDefaultCrashReportOptions();

/** Checks the options and starts the crash-report library with them. Returns an error text, empty on
    success. */
juce::String startCrashReporter (const CrashReportOptions& options);

/** Replaces the user that reports carry (only the e-mail address). */
void setCrashUser (const juce::String& email);

/** Records a notable action for the next report. Nothing is recorded when either text is empty.
    Secrets (tokens, passwords) in the message are blanked out. Any thread. */
void addBreadcrumb (const juce::String& category, const juce::String& message);

/** A breadcrumb of the category "ui". */
void addUiBreadcrumb (const juce::String& message);

/** Sends an exception event with the type and value (secrets blanked out), and the breadcrumbs. */
void captureException (const juce::String& type, const juce::String& value);

/** Ends crash reporting; the handler sends what is pending and exits on its own. */
void shutdownCrashReporting();
