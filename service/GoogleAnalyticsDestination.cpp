/*
 * Turns analytics events into text lines of the measurement protocol and posts them, many lines
 * per request body, from the dispatcher thread, stretching the batch period after each failure.
 * makeHit builds one event's line and passes on the page that later events carry. formatLine adds
 * the constant parameters and custom dimensions, makeBodies groups the lines within the count and
 * byte limits, and send posts one body. logBatchedEvents records how far a partly sent batch got,
 * so the same batch handed over again skips what was delivered, and saveUnloggedEvents uses that
 * count to leave those events out of the file that restoreUnloggedEvents reads back.
 */
#include "service/GoogleAnalyticsDestination.h"

#include "platform/UserLocale.h"
#include "service/AppDataFolder.h"
#include "service/ProductInfo.h"
#include "service/ServiceConfig.h"
#include "service/XmlReader.h"
#include "service/XmlWriter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr const char* threadName = "GA";
constexpr const char* savedEventsFileName = "analytics_events.xml";
constexpr const char* trackingPropertyId = "UA-0000000-1";
constexpr const char* storeDomain = "zentrova.com";
constexpr const char* applicationId = "com.kelvanix.zentrova";
constexpr const char* batchPath = "/batch";
// Lines of hits, not one form: a form content type would also let servers cap the body far below
// the protocol's request limit.
constexpr const char* hitsContentType = "Content-Type: text/plain";
constexpr int stopTimeoutMs = 1000;
constexpr int connectionTimeoutMs = 15000;
constexpr int firstSuccessStatus = 200;
constexpr int firstNonSuccessStatus = 300;

constexpr const char* rootTag = "events";
constexpr const char* eventTag = "google_analytics_event";
constexpr const char* parametersTag = "parameters";
constexpr const char* userPropertiesTag = "user_properties";

// A key that is not a valid XML name cannot be an attribute, so that pair is dropped and does not
// come back on restore.
void setAttributes (juce::XmlElement& element, const juce::StringPairArray& pairs)
{
    for (int i = 0; i < pairs.size(); ++i)
        if (juce::XmlElement::isValidXmlName (pairs.getAllKeys()[i]))
            element.setAttribute (pairs.getAllKeys()[i], pairs.getAllValues()[i]);
}

// A missing child element gives an empty set, so a saved event without that child restores with no
// pairs.
juce::StringPairArray readAttributes (const juce::XmlElement* element)
{
    juce::StringPairArray pairs;

    if (element != nullptr)
        for (int i = 0; i < element->getNumAttributes(); ++i)
            pairs.set (element->getAttributeName (i), element->getAttributeValue (i));

    return pairs;
}

/** Groups consecutive lines into request bodies within the protocol's limits; returns for each body
    the index just past its last line. */
std::vector<std::pair<juce::String, int>> makeBodies (const juce::StringArray& lines)
{
    std::vector<std::pair<juce::String, int>> bodies;
    juce::String body;
    int linesInBody = 0;

    // Example: 25 short lines give two bodies, the first ending at index 20 (the 20-line limit)
    // and the second at 25; each joining "\n" is the 1 byte counted in the size test.
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto lineBytes = (int) lines[i].getNumBytesAsUTF8();
        const auto bodyBytes = (int) body.getNumBytesAsUTF8();
        const auto fits = linesInBody < GoogleAnalyticsDestination::maximumBatchSize
                          && bodyBytes + 1 + lineBytes <= GoogleAnalyticsDestination::maximumRequestBytes;

        // A body that cannot take the line is closed with i as its end; an empty body takes the
        // line whatever its size, so every body holds at least one line.
        if (linesInBody > 0 && ! fits)
        {
            bodies.emplace_back (body, i);
            body = {};
            linesInBody = 0;
        }

        body += (linesInBody > 0 ? "\n" : "") + lines[i];
        ++linesInBody;
    }

    if (linesInBody > 0)
        bodies.emplace_back (body, lines.size());

    return bodies;
}
}

GoogleAnalyticsDestination::GoogleAnalyticsDestination()
    : GoogleAnalyticsDestination (ServiceConfig::get().getAnalyticsUrl(), getDefaultSavedEventsFile())
{
}

GoogleAnalyticsDestination::GoogleAnalyticsDestination (const juce::String& url, const juce::File& file)
    : juce::ThreadedAnalyticsDestination (threadName),
      endpointUrl (withBatchPath (url)),
      trackingId (trackingPropertyId),
      savedEventsFile (file)
{
    // These pairs go with every hit: the language tag, product name and version, application id
    // and "app" as the data source.
    constantParameters.set ("ul", UserLocale::getLanguageTag());
    constantParameters.set ("an", ProductInfo::getProductName());
    constantParameters.set ("av", ProductInfo::getVersion());
    constantParameters.set ("aid", applicationId);
    constantParameters.set ("ds", "app");

    startAnalyticsThread (initialPeriodMs);
}

GoogleAnalyticsDestination::~GoogleAnalyticsDestination()
{
    // One more period lets the thread send what was logged last.
    juce::Thread::sleep (initialPeriodMs);
    // The thread gets 1000 ms to finish before it is stopped.
    stopAnalyticsThread (stopTimeoutMs);
}

juce::File GoogleAnalyticsDestination::getDefaultSavedEventsFile()
{
    return getAppDataFolder().getChildFile (savedEventsFileName);
}

juce::String GoogleAnalyticsDestination::withBatchPath (const juce::String& url)
{
    const auto afterScheme = url.fromFirstOccurrenceOf ("://", false, false);
    return afterScheme.containsChar ('/') ? url : url + batchPath;
}

void GoogleAnalyticsDestination::setCustomDimension (int index, const juce::String& value)
{
    // Only the upper bound is checked: index 21 is ignored, 20 is kept.
    if (index > maximumCustomDimension)
        return;

    // formatLine reads the dimensions under the same lock, so a line sees each value either before
    // or after a change, never half written.
    const juce::ScopedLock sl (dimensionsLock);
    customDimensions.set ("cd" + juce::String (index), value);
}

int GoogleAnalyticsDestination::getMaximumBatchSize()
{
    return maximumBatchSize;
}

int GoogleAnalyticsDestination::nextPeriodMs (int currentPeriodMs, bool succeeded)
{
    if (succeeded)
        return initialPeriodMs;

    // Starting at 1000 ms, failures give 2000, 4000 and so on up to 128000, then 256000, and since
    // 256000 is at least half the cap the next is 300000, where it stays; testing before doubling
    // keeps the value from passing the cap.
    return currentPeriodMs >= maximumPeriodMs / 2 ? maximumPeriodMs : currentPeriodMs * 2;
}

void GoogleAnalyticsDestination::setPeriod (bool succeeded)
{
    // The atomic lets getPeriodMs read the period from other threads; setBatchPeriod makes the
    // dispatcher wait that long before the next batch.
    periodMs = nextPeriodMs (periodMs, succeeded);
    setBatchPeriod (periodMs);
}

GoogleAnalyticsDestination::Hit GoogleAnalyticsDestination::makeHit (const AnalyticsEvent& event, const Page& page) const
{
    // The hit starts with an empty line and the incoming page, so an event that is not sent hands
    // the page on unchanged.
    Hit hit { {}, page };
    juce::StringPairArray parameters;

    switch (event.eventType)
    {
        case customEvent:
            // Only custom events named "error" or "info" are sent; any other custom event yields
            // an empty line and is counted as handled with its batch.
            if (event.name != "error" && event.name != "info")
                return hit;

            parameters.set ("t", "event");
            parameters.set ("ec", event.name);
            // Parameter "a" becomes the action; "l" becomes the label only when the event has one.
            parameters.set ("ea", event.parameters["a"]);

            if (event.parameters.containsKey ("l"))
                parameters.set ("el", event.parameters["l"]);
            break;

        case startOfUse:
        case endOfUse:
        {
            const auto starting = event.eventType == startOfUse;
            parameters.set ("t", "event");
            parameters.set ("ec", "info");
            parameters.set ("ea", starting ? "appStarted" : "appStopped");
            // The "sc" value marks the start or end of the session.
            parameters.set ("sc", starting ? "start" : "end");
            break;
        }

        case pageViewEvent:
            // A page view sets the page that it and every later event reports, until the next page
            // view.
            hit.pageAfter = { event.parameters["name"], event.parameters["url"] };
            parameters.set ("t", "pageview");
            parameters.set ("dh", storeDomain);
            break;

        default:
            return hit;
    }

    parameters.set ("cid", event.userID);

    // Path and title come from the current page, so an error logged after a page view carries that
    // view's page.
    if (hit.pageAfter.url.isNotEmpty())
        parameters.set ("dp", hit.pageAfter.url);

    if (hit.pageAfter.name.isNotEmpty())
        parameters.set ("dt", hit.pageAfter.name);

    hit.line = formatLine (parameters);

    // The protocol refuses a hit above its size limit, now and on every later try.
    if ((int) hit.line.getNumBytesAsUTF8() > maximumHitBytes)
        hit.line = {};

    return hit;
}

juce::String GoogleAnalyticsDestination::formatLine (const juce::StringPairArray& parameters) const
{
    // The event's own pairs come first, then the constant pairs, then the custom dimensions.
    auto all = parameters;
    all.addArray (constantParameters);

    {
        const juce::ScopedLock sl (dimensionsLock);
        all.addArray (customDimensions);
    }

    juce::StringArray pairs;
    for (int i = 0; i < all.size(); ++i)
        pairs.add (all.getAllKeys()[i] + "=" + juce::URL::addEscapeChars (all.getAllValues()[i], true));

    // Every line begins with protocol version 1, "aip=1" and the tracking id.
    return "v=1&aip=1&tid=" + trackingId + "&" + pairs.joinIntoString ("&");
}

bool GoogleAnalyticsDestination::logBatchedEvents (const juce::Array<AnalyticsEvent>& events)
{
    // A batch shorter than the delivered count cannot be the one that was partly sent, so it is
    // read from its start.
    if (deliveredFromBatch > events.size())
        deliveredFromBatch = 0;

    juce::StringArray lines;
    std::vector<int> eventAfterLine;
    std::vector<Page> pageAfterLine;
    // The page is advanced on a copy; lastPage moves only as bodies are accepted, so a retry
    // rebuilds lines with the page they had.
    auto page = lastPage;

    for (int i = deliveredFromBatch; i < events.size(); ++i)
    {
        const auto hit = makeHit (events.getReference (i), page);
        page = hit.pageAfter;

        if (hit.line.isNotEmpty())
        {
            lines.add (hit.line);
            eventAfterLine.push_back (i + 1);
            pageAfterLine.push_back (page);
        }
    }

    for (const auto& [body, linesEnd] : makeBodies (lines))
    {
        // A failed body keeps the count from the bodies accepted so far and doubles the period;
        // the batch is tried again later.
        if (! send (body))
        {
            setPeriod (false);
            return false;
        }

        deliveredFromBatch = eventAfterLine[(size_t) linesEnd - 1];
        lastPage = pageAfterLine[(size_t) linesEnd - 1];
    }

    // Once every body is accepted, events after the last line are done as well, so the count
    // resets and the final page stands.
    lastPage = page;
    deliveredFromBatch = 0;
    // The whole batch is counted here, including events delivered on an earlier try of it.
    handledEvents += events.size();
    setPeriod (true);
    return true;
}

bool GoogleAnalyticsDestination::send (const juce::String& body)
{
    juce::WebInputStream* sending = nullptr;

    {
        // The stream is made under the lock, so stopLoggingEvents sees either no request or one it
        // can cancel, and no new request starts once stopping is set.
        const juce::ScopedLock sl (lock);

        if (stopping)
            return false;

        // Assigning the new stream destroys the previous request's stream; only send replaces it,
        // so the pointer used below stays valid.
        stream = std::make_unique<juce::WebInputStream> (juce::URL (endpointUrl).withPOSTData (body), true);
        stream->withExtraHeaders (hitsContentType).withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);
        sending = stream.get();
    }

    // Connecting runs outside the lock so that stopLoggingEvents can cancel it while it waits.
    if (! sending->connect (nullptr))
        return false;

    // Only an accepted request counts: anything else keeps the events for the next try.
    const auto status = sending->getStatusCode();
    return status >= firstSuccessStatus && status < firstNonSuccessStatus;
}

void GoogleAnalyticsDestination::stopLoggingEvents()
{
    // Cancelling makes the pending connect return early; stopping makes every later send fail at
    // once.
    const juce::ScopedLock sl (lock);
    stopping = true;

    if (stream != nullptr)
        stream->cancel();
}

void GoogleAnalyticsDestination::saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave)
{
    // Events kept by an earlier run stay in front; a file that cannot be read is moved aside first.
    auto root = XmlReader::parseOwnFile (savedEventsFile, rootTag);

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    // The front of the queue is the batch in progress; what was delivered of it stays out.
    const auto skip = std::min ((size_t) deliveredFromBatch, eventsToSave.size());

    // Example: with 5 events delivered from the front batch and 12 queued, the last 7 are written
    // after the earlier run's events.
    for (auto it = eventsToSave.begin() + (std::ptrdiff_t) skip; it != eventsToSave.end(); ++it)
    {
        auto* element = root->createNewChildElement (eventTag);
        element->setAttribute ("name", it->name);
        element->setAttribute ("type", it->eventType);
        element->setAttribute ("timestamp", juce::String ((juce::int64) it->timestamp));
        element->setAttribute ("user_id", it->userID);
        setAttributes (*element->createNewChildElement (parametersTag), it->parameters);
        setAttributes (*element->createNewChildElement (userPropertiesTag), it->userProperties);
    }

    // Nothing else would ever tell that this run's unsent events are lost (a full disk, a folder
    // that cannot be written).
    if (! XmlWriter::writeFile (*root, savedEventsFile))
        spdlog::warn ("Failed to save {} unsent analytics events to {}", root->getNumChildElements(),
                      savedEventsFile.getFullPathName().toStdString());
}

// Saved events are appended in file order behind whatever the queue already holds.
void GoogleAnalyticsDestination::restoreUnloggedEvents (std::deque<AnalyticsEvent>& restoredEventQueue)
{
    const auto root = XmlReader::parseOwnFile (savedEventsFile, rootTag);

    if (root == nullptr)
        return;

    for (const auto* element : root->getChildIterator())
    {
        // The values follow the event's field order: name, type, timestamp, parameters, user id
        // and user properties.
        restoredEventQueue.push_back ({ element->getStringAttribute ("name"),
                                        element->getIntAttribute ("type"),
                                        (juce::uint32) element->getStringAttribute ("timestamp").getLargeIntValue(),
                                        readAttributes (element->getChildByName (parametersTag)),
                                        element->getStringAttribute ("user_id"),
                                        readAttributes (element->getChildByName (userPropertiesTag)) });
    }

    // The file is removed once read, so a later start does not restore the same events again.
    savedEventsFile.deleteFile();
}
