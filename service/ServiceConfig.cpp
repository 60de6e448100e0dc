/*
 * Reads the service addresses from environment variables, falling back to built-in defaults, and
 * answers host and origin questions through WebAddress. get returns the current configuration
 * without a lock through an atomic pointer; load, under the mutex, makes one on first use or on
 * reload and keeps every earlier one, so a reference once handed out stays valid for the run. The
 * release store in load pairs with the acquire load in get, so a reader never sees a half-built
 * configuration.
 */
#include "service/ServiceConfig.h"

#include "service/WebAddress.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr const char* defaultApiUrl = "https://api.zentrova.com";
constexpr const char* defaultPagesUrl = "https://app.zentrova.com";
constexpr const char* defaultWebSiteUrl = "https://zentrova.com";
constexpr const char* wwwPrefix = "www.";
constexpr const char* defaultAnalyticsUrl = "https://www.google-analytics.com/batch";

/** Every configuration loaded in this run. The current one is read without a lock. A reload
    keeps the earlier ones, since a request on another thread may still be reading the one it
    replaced; only tests reload, so they stay few. */
struct LoadedConfigs
{
    std::mutex lock;
    std::vector<std::unique_ptr<const ServiceConfig>> all;
    std::atomic<const ServiceConfig*> current { nullptr };
};

LoadedConfigs& loadedConfigs()
{
    // The framework counts its addresses in a static of its own, which reports those still alive
    // when it goes. An address made first brings that count into being first, so that it goes
    // last, after the configurations.
    static const juce::URL countedFirst;
    static LoadedConfigs configs;
    return configs;
}

}

const ServiceConfig& ServiceConfig::get()
{
    if (const auto* config = loadedConfigs().current.load (std::memory_order_acquire))
        return *config;

    return load (false);
}

void ServiceConfig::reloadFromEnvironment()
{
    load (true);
}

const ServiceConfig& ServiceConfig::load (bool replaceCurrent)
{
    auto& configs = loadedConfigs();
    const std::lock_guard<std::mutex> guard (configs.lock);

    // Checked again under the lock, since another thread may have loaded between the unlocked
    // check in get and taking the lock.
    if (replaceCurrent || configs.current.load (std::memory_order_relaxed) == nullptr)
    {
        configs.all.push_back (std::unique_ptr<const ServiceConfig> (new ServiceConfig()));
        configs.current.store (configs.all.back().get(), std::memory_order_release);
    }

    // A relaxed load is enough here because the mutex orders it with the store above.
    return *configs.current.load (std::memory_order_relaxed);
}

// Each address is read once, when the configuration is made; changing the environment later takes
// effect only through reloadFromEnvironment.
ServiceConfig::ServiceConfig()
    : apiBaseUrl (readUrl ("ZENTROVA_API_URL", defaultApiUrl)),
      pagesBaseUrl (readUrl ("ZENTROVA_PAGES_URL", defaultPagesUrl)),
      webSiteUrl (readUrl ("ZENTROVA_WEB_URL", defaultWebSiteUrl)),
      analyticsUrl (readUrl ("ZENTROVA_ANALYTICS_URL", defaultAnalyticsUrl)),
      crashDsn (juce::SystemStats::getEnvironmentVariable ("ZENTROVA_CRASH_DSN", {}).trim())
{
}

juce::String ServiceConfig::readUrl (const char* variable, const juce::String& fallback)
{
    auto value = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();

    while (value.endsWithChar ('/'))
        value = value.dropLastCharacters (1);

    // A blank value, or one made only of slashes, falls back to the default.
    if (value.isEmpty())
        return fallback;

    if (! isAcceptableServiceUrl (value))
    {
        // Only the variable's name is printed, never the rejected value.
        std::fprintf (stderr, "%s ignored: only https, or http to a loopback address, is accepted\n", variable);
        return fallback;
    }

    return value;
}

juce::URL ServiceConfig::getWebSitePage (const juce::String& path) const
{
    // The path is appended as it is, so "/help" yields the web site address followed by "/help".
    return juce::URL (webSiteUrl.toString (false) + path);
}

juce::String ServiceConfig::getStoreDomain() const
{
    const auto host = getHost (webSiteUrl.toString (false));
    return host.startsWith (wwwPrefix) ? host.substring ((int) std::strlen (wwwPrefix)) : host;
}

bool ServiceConfig::isStoreHost (const juce::String& host) const
{
    const auto domain = getStoreDomain();
    const auto candidate = host.toLowerCase();
    // A subdomain matches only through a dot, so "shop.example.org" matches "example.org" but
    // "badexample.org" does not; an empty domain matches nothing.
    return domain.isNotEmpty() && (candidate == domain || candidate.endsWith ("." + domain));
}

bool ServiceConfig::isStorePage (const juce::String& address) const
{
    const WebAddress page (address);

    // Any https host under the store domain is a store page; otherwise only the exact origin of
    // the web site counts.
    if (page.getScheme() == "https" && isStoreHost (page.getHost()))
        return true;

    return page.hasSameOrigin (WebAddress (webSiteUrl));
}

juce::String ServiceConfig::getHost (const juce::String& url)
{
    return WebAddress (url).getHost();
}

bool ServiceConfig::isApiOrigin (const juce::URL& url) const
{
    return WebAddress (url).hasSameOrigin (WebAddress (apiBaseUrl));
}

bool ServiceConfig::isHttpsOrApi (const juce::URL& url) const
{
    const WebAddress address (url);
    // The API origin is also accepted over plain http, which readUrl allows only for a loopback
    // address.
    return address.getScheme() == "https" || address.hasSameOrigin (WebAddress (apiBaseUrl));
}

juce::String ServiceConfig::getOrigin (const juce::URL& url)
{
    return WebAddress (url).getOrigin();
}

bool ServiceConfig::isAcceptableServiceUrl (const juce::String& url)
{
    const WebAddress address (url);
    // Plain http is accepted only toward a loopback address.
    return address.getScheme() == "https" || (address.getScheme() == "http" && address.isLoopback());
}
