/*
 * Wraps the framework's analytics collector in a singleton that is deleted at shutdown. The
 * constructor sets the hashed machine id and attaches a Google Analytics destination. Each event
 * method first checks through getCollector that the collector still exists before logging. The
 * collector owns the destination, so the raw pointer kept here is used only while that check
 * passes.
 */
#include "service/Zentrolytics.h"

#include "platform/MachineFingerprint.h"
#include "platform/SystemInfo.h"
#include "service/CrashReporting.h"
#include "service/GoogleAnalyticsDestination.h"
#include "service/ProductInfo.h"
#include "service/SecretFilter.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Keeps the analytics id apart from the fingerprint the store sees, although both come from it.
constexpr const char* analyticsIdDomain = "zentrova-analytics:";
constexpr const char* errorEventName = "error";
constexpr int hostVersionDimension = 1;
constexpr int platformDimension = 2;
constexpr int operatingSystemDimension = 3;

juce::String platformWord()
{
    return ProductInfo::getSystemOs().startsWith ("win") ? "win" : "mac";
}
}

JUCE_IMPLEMENT_SINGLETON (Zentrolytics)

Zentrolytics::Zentrolytics()
    : analytics (juce::Analytics::getInstance())
{
    analytics->setUserId (getAnalyticsUserId());

    auto owned = std::make_unique<GoogleAnalyticsDestination>();
    destination = owned.get();
    // The collector takes ownership; destination is a non-owning pointer that lives only as long
    // as the collector.
    analytics->addDestination (owned.release());

    destination->setCustomDimension (platformDimension, platformWord());
    destination->setCustomDimension (operatingSystemDimension, SystemInfo::getOperatingSystemName());
}

Zentrolytics::~Zentrolytics()
{
    clearSingletonInstance();
}

juce::Analytics* Zentrolytics::getCollector() const
{
    // The collector is deleted with the other shut-down objects, possibly before this one.
    return analytics != nullptr && juce::Analytics::getInstanceWithoutCreating() == analytics ? analytics : nullptr;
}

juce::String Zentrolytics::getAnalyticsUserId()
{
    const auto text = analyticsIdDomain + MachineFingerprint::get();
    // The hash covers the string's terminating zero byte as well, so dropping the + 1 would change
    // every id.
    return juce::MD5 (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1).toHexString();
}

void Zentrolytics::appStarted()
{
    if (auto* collector = getCollector())
        collector->logEvent ({}, {}, GoogleAnalyticsDestination::startOfUse);
}

void Zentrolytics::appStopped()
{
    auto* collector = getCollector();

    // The flag is set only when the event is actually sent, so a call after the collector is gone
    // sends nothing and sets nothing.
    if (stopped || collector == nullptr)
        return;

    stopped = true;
    collector->logEvent ({}, {}, GoogleAnalyticsDestination::endOfUse);
}

void Zentrolytics::pageView (const juce::String& name, const juce::String& url)
{
    // For example, the name "Home Page" with no url gives "/home-page".
    const auto pageUrl = (url.isEmpty() ? "/" + name : url).toLowerCase().replaceCharacter (' ', '-');

    juce::StringPairArray parameters;
    parameters.set ("name", name);
    parameters.set ("url", pageUrl);

    // The breadcrumb is left even when the collector no longer exists.
    addUiBreadcrumb (pageUrl);

    if (auto* collector = getCollector())
        collector->logEvent ({}, parameters, GoogleAnalyticsDestination::pageViewEvent);
}

void Zentrolytics::logError (const juce::String& action, const juce::String& label)
{
    juce::StringPairArray parameters;
    parameters.set ("a", SecretFilter::redact (action));
    parameters.set ("l", SecretFilter::redact (label));

    if (auto* collector = getCollector())
        collector->logEvent (errorEventName, parameters, GoogleAnalyticsDestination::customEvent);
}

void Zentrolytics::userLoggedIn (const User&)
{
    userProperties.set ("test", "2");

    if (auto* collector = getCollector())
        collector->setUserProperties (userProperties);
}

void Zentrolytics::setHostVersion (const juce::String& version)
{
    // The dimension is set on the destination only while the collector that owns it is alive.
    if (getCollector() != nullptr)
        destination->setCustomDimension (hostVersionDimension, version);
}
