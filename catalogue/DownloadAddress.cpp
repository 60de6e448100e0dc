/*
 * Decides where downloads may come from and turns redirect targets into absolute addresses.
 */
#include "catalogue/DownloadAddress.h"

#include "service/ServiceConfig.h"

namespace
{
constexpr const char* schemeSeparator = "://";
}

bool isAllowedDownloadAddress (const juce::URL& url)
{
    return ServiceConfig::get().isHttpsOrApi (url);
}

juce::URL resolveRedirectLocation (const juce::URL& from, const juce::String& location)
{
    const auto text = location.trim();

    if (text.contains (schemeSeparator))
        return juce::URL (text);

    // A leading "//" names another host rather than a path on this origin, so it is refused.
    if (text.startsWithChar ('/') && ! text.startsWith ("//"))
        return juce::URL (ServiceConfig::getOrigin (from) + text);

    return {};
}
