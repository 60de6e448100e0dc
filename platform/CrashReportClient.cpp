/*
 * Keeps the one client behind the library calls. start stores the options, creates the database
 * folder and starts the handler. setUser and addBreadcrumb update the state and re-render the
 * fatal-signal report. capture turns an event into an envelope file and wakes the handler. State
 * changes happen under the single lock, and calls made while not running do nothing.
 */
#include "platform/CrashReportClient.h"

#include "platform/CrashEnvelope.h"
#include "platform/FatalSignalHandler.h"

namespace
{
constexpr const char* errorLevel = "error";
constexpr const char* fatalLevel = "fatal";
constexpr const char* platformName = "native";
constexpr double millisecondsPerSecond = 1000.0;

juce::String newEventId()
{
    return juce::Uuid().toString();
}
}

CrashReportClient& CrashReportClient::getInstance()
{
    // The client is allocated and never deleted, so no static destructor runs for it at exit.
    static auto* client = new CrashReportClient();
    return *client;
}

double CrashReportClient::now()
{
    return (double) juce::Time::currentTimeMillis() / millisecondsPerSecond;
}

bool CrashReportClient::start (const Options& newOptions)
{
    // stop takes the lock itself, so it has to run before this method locks.
    stop();

    const juce::File folder (newOptions.databasePath);

    if (newOptions.databasePath.isEmpty() || folder.createDirectory().failed())
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    options = newOptions;
    databaseFolder = folder;
    running = true;

    handler = std::make_unique<CrashHandlerProcess>();
    const auto error = handler->start (juce::File (options.handlerPath),
                                       { "--database", options.databasePath, "--dsn", options.dsn });

    // If the handler fails to start, the client still runs: envelopes are written, but notify is
    // skipped.
    if (error.isNotEmpty())
        handler.reset();

    FatalSignalHandler::install();
    prepareCrashReport();
    return true;
}

void CrashReportClient::stop()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! running)
        return;

    FatalSignalHandler::clear();
    FatalSignalHandler::uninstall();
    handler.reset();
    breadcrumbs.clear();
    user = juce::var();
    running = false;
}

bool CrashReportClient::isRunning() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

void CrashReportClient::setUser (const juce::var& newUser)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! running)
        return;

    user = newUser.clone();
    prepareCrashReport();
}

void CrashReportClient::addBreadcrumb (const juce::var& breadcrumb)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! running)
        return;

    breadcrumbs.push_back (breadcrumb.clone());

    // With 100 kept, the 101st breadcrumb pushes the oldest one out.
    while ((int) breadcrumbs.size() > maximumBreadcrumbs)
        breadcrumbs.pop_front();

    prepareCrashReport();
}

juce::Uuid CrashReportClient::capture (const juce::var& event)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! running)
        return juce::Uuid::null();

    auto report = makeReport (event, errorLevel);
    auto eventId = report.getProperty ("event_id", {}).toString();

    // The id names the file, so an id that does not read back unchanged through juce::Uuid is
    // replaced with a fresh one.
    if (! juce::Uuid (eventId).toString().equalsIgnoreCase (eventId))
    {
        eventId = newEventId();
        report.getDynamicObject()->setProperty ("event_id", eventId);
    }

    if (! CrashEnvelope::write (databaseFolder, eventId, CrashEnvelope::format (eventId, report)))
        return juce::Uuid::null();

    if (handler != nullptr)
        handler->notify();

    return juce::Uuid (eventId);
}

juce::var CrashReportClient::makeReport (const juce::var& event, const juce::String& level) const
{
    // Fields the event already has (id, timestamp, level) are kept. Platform, release and
    // breadcrumbs always come from the client, and user does too when one is set.
    auto report = event.isObject() ? event.clone() : juce::var (new juce::DynamicObject());
    auto* object = report.getDynamicObject();

    if (! object->hasProperty ("event_id"))
        object->setProperty ("event_id", newEventId());

    if (! object->hasProperty ("timestamp"))
        object->setProperty ("timestamp", now());

    if (! object->hasProperty ("level"))
        object->setProperty ("level", level);

    object->setProperty ("platform", platformName);
    object->setProperty ("release", options.release);

    if (user.isObject())
        object->setProperty ("user", user.clone());

    juce::Array<juce::var> trail;
    for (const auto& breadcrumb : breadcrumbs)
        trail.add (breadcrumb.clone());

    object->setProperty ("breadcrumbs", trail);
    return report;
}

void CrashReportClient::prepareCrashReport()
{
    auto report = makeReport ({}, fatalLevel);
    auto* object = report.getDynamicObject();
    // The timestamp is left out because the signal handler appends the crash time after the
    // exception. The event id is fixed here, so each call renders the report under a new id.
    object->removeProperty ("timestamp");

    const auto eventId = object->getProperty ("event_id").toString();
    FatalSignalHandler::prepare (CrashEnvelope::formatCrashHead (eventId, report),
                                 CrashEnvelope::getTemporaryFile (databaseFolder, eventId),
                                 CrashEnvelope::getFile (databaseFolder, eventId));
}
