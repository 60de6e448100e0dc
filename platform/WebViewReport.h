#pragma once

#include "platform/MainFrameLoads.h"
#include "platform/WebViewChannel.h"

#include <string>

/** The messages in which a web view's helper reports the main frame's loads (see WebViewHelper):
    a held address, a failed load, a page shown.

    Every report fits the channel. One whose pages do not fit (a long chain of long addresses) names
    its maker unknown instead, which counts for nothing: the report is neither dropped, which would
    leave the flow waiting on a page that never ends it, nor sent with no pages, which reads as the
    view's own load. The address and the error text are bounded far below the channel's limit
    (WebViewHelper::maxAddressBytes), so the report that names the maker unknown always fits. */
class WebViewReport
{
public:
    /** Separates the pages a load was made through, and the lines of a page report. */
    static constexpr char lineSeparator = '\n';

    /** The main frame was sent to a held address, through these pages. */
    static WebViewChannel::Message held (const std::string& address, const MainFrameLoads::Pages& madeThrough);

    /** The main frame's load failed with this error, made through these pages. */
    static WebViewChannel::Message failed (const std::string& errorText, const MainFrameLoads::Pages& madeThrough);

    /** The main frame shows the page (kind: WebViewHelper::committed or finished), whose main
        resource the server answered with this HTTP status (0 when no server answered it). */
    static WebViewChannel::Message page (const char* kind, const MainFrameLoads::Page& page, int status);

private:
    static WebViewChannel::Message withPages (const char* kind, const std::string& first, const std::string& lines,
                                              const MainFrameLoads::Pages& madeThrough);
};
