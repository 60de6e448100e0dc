#include "catalogue/DownloadAddress.h"

#include "service/ServiceConfig.h"

namespace
{
constexpr const char* secureScheme = "https";
constexpr const char* schemeSeparator = "://";
}

bool isAllowedDownloadAddress (const juce::URL& url)
{
    if (ServiceConfig::getOrigin (url).isEmpty())
        return false;

    return url.getScheme().equalsIgnoreCase (secureScheme) || ServiceConfig::get().isApiOrigin (url);
}

juce::URL resolveRedirectLocation (const juce::URL& from, const juce::String& location)
{
    const auto text = location.trim();

    if (text.contains (schemeSeparator))
        return juce::URL (text);

    if (text.startsWithChar ('/') && ! text.startsWith ("//"))
        return juce::URL (ServiceConfig::getOrigin (from) + text);

    return {};
}
