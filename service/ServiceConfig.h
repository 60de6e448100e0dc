#pragma once

#include <juce_core/juce_core.h>

/** The addresses of the outside services. Built-in defaults, overridden by the environment
    variables ZENTROVA_API_URL, ZENTROVA_PAGES_URL, ZENTROVA_WEB_URL, ZENTROVA_ANALYTICS_URL and
    ZENTROVA_CRASH_DSN,
    read once at start-up. Plain http is accepted only for loopback hosts. Every address is read
    through WebAddress. */
class ServiceConfig
{
public:
    /** The configuration read from the environment on first use. Any thread may call; the
        configuration stays valid for the whole run, also after a reload. */
    static const ServiceConfig& get();

    /** Reads the environment again; for tests that start their servers after start-up. Later calls
        of get() see the new configuration; one already taken stays as it was. */
    static void reloadFromEnvironment();

    const juce::URL& getApiBaseUrl() const { return apiBaseUrl; }
    const juce::URL& getPagesBaseUrl() const { return pagesBaseUrl; }
    /** The store's public web site, whose pages (help, terms, account...) open in the user's browser. */
    const juce::URL& getWebSiteUrl() const { return webSiteUrl; }
    /** The page of the web site at the path ("/about"). */
    juce::URL getWebSitePage (const juce::String& path) const;
    /** The store's own domain: the web site's host without a leading "www.". */
    juce::String getStoreDomain() const;
    /** Whether the host is the store's domain or one of its subdomains, never a look-alike that only
        contains it. */
    bool isStoreHost (const juce::String& host) const;
    /** Whether the address is a page of the store's own web site: over https on the store's domain
        or one of its subdomains, or on the web site's own origin (scheme, host and port). */
    bool isStorePage (const juce::String& address) const;
    const juce::String& getAnalyticsUrl() const { return analyticsUrl; }
    const juce::String& getCrashDsn() const { return crashDsn; }

    /** Whether the URL has exactly the scheme, host and port of the API. */
    bool isApiOrigin (const juce::URL& url) const;
    /** Whether the URL is https, or has the API's origin: where requests and downloads may go. */
    bool isHttpsOrApi (const juce::URL& url) const;

    /** The host of an address as WebAddress reads it; empty when it has none or is refused. */
    static juce::String getHost (const juce::String& url);
    /** "scheme://host:port" of an http or https address with the scheme's default port filled in
        (see WebAddress); empty for any other. */
    static juce::String getOrigin (const juce::URL& url);

    /** https, or http to a loopback host, as WebAddress reads the address. */
    static bool isAcceptableServiceUrl (const juce::String& url);

private:
    ServiceConfig();

    /** Loads a configuration from the environment when there is none yet, or always when asked
        to replace the current one; returns the current one. */
    static const ServiceConfig& load (bool replaceCurrent);

    static juce::String readUrl (const char* variable, const juce::String& fallback);

    juce::URL apiBaseUrl, pagesBaseUrl, webSiteUrl;
    juce::String analyticsUrl, crashDsn;
};
