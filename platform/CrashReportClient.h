#pragma once

#include "platform/CrashHandlerProcess.h"

#include <deque>
#include <memory>
#include <mutex>

/** The state behind the crash-report library calls: the options it was started with, the user, the
    newest breadcrumbs and the handler process. Every captured event becomes an envelope file in the
    database folder; the report for a fatal signal is kept rendered for the signal handler. Any
    thread. */
class CrashReportClient
{
public:
    struct Options
    {
        juce::String release, handlerPath, databasePath, dsn;
    };

    static constexpr int maximumBreadcrumbs = 100;

    /** The process-wide client. It is never destroyed, so that a signal during exit still finds it;
        the handler sees its channel close when the process ends. */
    static CrashReportClient& getInstance();

    /** Starts (after stopping a previous start): makes the database folder, installs the signal
        handler and starts the handler executable. False when the database folder cannot be made. */
    bool start (const Options& options);

    /** Stops; the handler sends what is pending and exits. Later calls do nothing until a start. */
    void stop();

    bool isRunning() const;

    /** Replaces the user that reports carry. */
    void setUser (const juce::var& user);

    /** Keeps a copy of the breadcrumb; only the newest maximumBreadcrumbs are kept. */
    void addBreadcrumb (const juce::var& breadcrumb);

    /** Writes the event with release, user and breadcrumbs as an envelope and wakes the handler.
        Returns the event id, or a null id when nothing was written. */
    juce::Uuid capture (const juce::var& event);

    /** Seconds since 1970, as reports carry them. */
    static double now();

private:
    CrashReportClient() = default;

    juce::var makeReport (const juce::var& event, const juce::String& level) const;
    void prepareCrashReport();

    mutable std::mutex lock;
    bool running = false;
    Options options;
    juce::File databaseFolder;
    juce::var user;
    std::deque<juce::var> breadcrumbs;
    std::unique_ptr<CrashHandlerProcess> handler;
};
