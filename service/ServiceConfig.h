#pragma once

#include <juce_core/juce_core.h>

/** The addresses of the outside services. Built-in defaults, overridden by the environment
    variables ZENTROVA_API_URL, ZENTROVA_PAGES_URL, ZENTROVA_ANALYTICS_URL and ZENTROVA_CRASH_DSN,
    read once at start-up. Plain http is accepted only for loopback hosts. */
class ServiceConfig
{
public:
    /** The configuration read from the environment on first use. */
    static const ServiceConfig& get();

    /** Reads the environment again; for tests that start their servers after start-up. */
    static void reloadFromEnvironment();

    const juce::URL& getApiBaseUrl() const { return apiBaseUrl; }
    const juce::URL& getPagesBaseUrl() const { return pagesBaseUrl; }
    const juce::String& getAnalyticsUrl() const { return analyticsUrl; }
    const juce::String& getCrashDsn() const { return crashDsn; }

    /** Whether the URL has exactly the scheme, host and port of the API. */
    bool isApiOrigin (const juce::URL& url) const;

    /** "scheme://host:port" with the scheme's default port filled in; empty for a URL without host. */
    static juce::String getOrigin (const juce::URL& url);

    /** 127.0.0.0/8, localhost or [::1]. */
    static bool isLoopbackHost (const juce::String& host);

    /** https, or http to a loopback host. */
    static bool isAcceptableServiceUrl (const juce::String& url);

private:
    ServiceConfig();

    static juce::String readUrl (const char* variable, const juce::String& fallback);

    juce::URL apiBaseUrl, pagesBaseUrl;
    juce::String analyticsUrl, crashDsn;
};
