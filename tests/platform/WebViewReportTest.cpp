#include "platform/WebViewHelper.h"
#include "platform/WebViewReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Message = WebViewChannel::Message;
using Pages = MainFrameLoads::Pages;

const std::string store = "http://127.0.0.1:8000";
const std::string result = store + "/inapp/payment?je=declined";

/** A store address as long as an address may be: a chain of a few of them outgrows the channel. */
std::string longAddress (int index)
{
    const auto start = store + "/card/" + std::to_string (index) + "#";
    return start + std::string (WebViewHelper::maxAddressBytes - start.size(), 'a');
}

/** The view's own load, redirected through as many of the longest store addresses as a message
    could carry with nothing else in it: with the rest of the report, the chain does not fit. */
Pages oversizeChain()
{
    Pages pages { MainFrameLoads::ownMaker };

    for (size_t i = 0; i < WebViewChannel::maxMessageBytes / WebViewHelper::maxAddressBytes; ++i)
        pages.push_back (longAddress (static_cast<int> (i)));

    return pages;
}

struct Kind
{
    const char* name;
    std::function<Message (const Pages&)> report;
    std::string lines;   // what the report carries before the pages
};

const Kind kinds[] = {
    { "held", [] (const Pages& p) { return WebViewReport::held (result, p); }, "" },
    { "failed", [] (const Pages& p) { return WebViewReport::failed ("Could not connect: Connection refused", p); }, "" },
    { "committed", [] (const Pages& p) { return WebViewReport::page (WebViewHelper::committed, { store + "/card/done", false, p }, 200); }, "\n200\n" },
    { "finished", [] (const Pages& p) { return WebViewReport::page (WebViewHelper::finished, { store + "/card/done", false, p }, 502); }, "\n502\n" },
    { "error page", [] (const Pages& p) { return WebViewReport::page (WebViewHelper::committed, { store + "/card/done", true, p }, 0); },
      std::string (WebViewHelper::errorPage) + "\n0\n" },
};
}

TEST (WebViewReportTest, EachReportCarriesThePagesItsLoadWasMadeThrough)
{
    const Pages chain { "", store + "/card/pay", store + "/card/paid" };

    for (const auto& kind : kinds)
    {
        const auto message = kind.report (chain);
        EXPECT_TRUE (WebViewChannel::fits (message)) << kind.name;
        EXPECT_EQ (message.second, kind.lines + "\n" + store + "/card/pay\n" + store + "/card/paid") << kind.name;

        // The view's own load alone is an empty line.
        EXPECT_EQ (kind.report ({ MainFrameLoads::ownMaker }).second, kind.lines) << kind.name;
    }

    EXPECT_EQ (WebViewReport::held (result, chain).first, result);
    EXPECT_EQ (WebViewReport::held (result, chain).kind, WebViewHelper::held);
    EXPECT_EQ (WebViewReport::failed ("refused", chain).kind, WebViewHelper::failed);
    EXPECT_EQ (WebViewReport::page (WebViewHelper::finished, { store + "/card/done", false, chain }, 200).first, store + "/card/done");
}

TEST (WebViewReportTest, AReportWhosePagesDoNotFitNamesItsMakerUnknown)
{
    const auto chain = oversizeChain();

    for (const auto& kind : kinds)
    {
        const auto message = kind.report (chain);
        EXPECT_TRUE (WebViewChannel::fits (message)) << kind.name;
        EXPECT_EQ (message.second, kind.lines + MainFrameLoads::unknownMaker) << kind.name;
    }

    EXPECT_EQ (WebViewReport::held (result, chain).first, result) << "the held address is still reported";

    // One address fewer fits, and is carried whole.
    const Pages fitting (chain.begin(), chain.end() - 1);

    for (const auto& kind : kinds)
        EXPECT_NE (kind.report (fitting).second.find (fitting.back()), std::string::npos) << kind.name;
}
