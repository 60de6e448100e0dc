/*
 * Builds the helper's reports of main-frame loads as channel messages. Each report carries the
 * address or error text, then the optional page lines and the pages the load was made through,
 * joined by newlines. When that second part is too big for the channel, the pages are swapped for
 * MainFrameLoads::unknownMaker.
 */
#include "platform/WebViewReport.h"

#include "platform/WebViewHelper.h"

namespace
{
// Puts separators only between pages, so {"a","b"} gives "a\nb" and no pages gives an empty
// string.
std::string joined (const MainFrameLoads::Pages& pages)
{
    std::string text;

    for (size_t i = 0; i < pages.size(); ++i)
        text += (i > 0 ? std::string (1, WebViewReport::lineSeparator) : std::string()) + pages[i];

    return text;
}
}

WebViewChannel::Message WebViewReport::held (const std::string& address, const MainFrameLoads::Pages& madeThrough)
{
    return withPages (WebViewHelper::held, address, {}, madeThrough);
}

WebViewChannel::Message WebViewReport::failed (const std::string& errorText, const MainFrameLoads::Pages& madeThrough)
{
    return withPages (WebViewHelper::failed, errorText, {}, madeThrough);
}

// Its lines: errorPage for the engine's own page about a failed load, else empty; the status.
WebViewChannel::Message WebViewReport::page (const char* kind, const MainFrameLoads::Page& page, int status)
{
    // For a normal page with status 200, this gives "\n200\n", and the pages follow it.
    const auto lines = std::string (page.errorPage ? WebViewHelper::errorPage : "") + lineSeparator + std::to_string (status) + lineSeparator;
    return withPages (kind, page.address, lines, page.madeThrough);
}

WebViewChannel::Message WebViewReport::withPages (const char* kind, const std::string& first, const std::string& lines,
                                                  const MainFrameLoads::Pages& madeThrough)
{
    WebViewChannel::Message report { kind, first, lines + joined (madeThrough) };

    // The error-page and status lines are kept on fallback; only the pages become unknown.
    if (! WebViewChannel::fits (report))
        report.second = lines + MainFrameLoads::unknownMaker;

    return report;
}
