#include "platform/MainFrameLoads.h"

#include <gtest/gtest.h>

namespace
{
using Pages = MainFrameLoads::Pages;
using Page = MainFrameLoads::Page;

constexpr const char* own = MainFrameLoads::ownMaker;
constexpr const char* unknown = MainFrameLoads::unknownMaker;

const std::string store = "http://127.0.0.1:8000";
const std::string foreign = "http://127.0.0.2:9000";
const std::string storePage = store + "/card";
const std::string result = store + "/inapp/done?jc=1";

/** A load that the main frame started and whose first request went out. */
void startLoad (MainFrameLoads& loads, const std::string& address, const std::string& referrer)
{
    loads.loadStarted();
    loads.requestSent (address, referrer, false);
}

TEST (MainFrameLoadsTest, TheViewsOwnFailedLoadIsOwnWhateverTheEngineDidJustBefore)
{
    const auto failing = store + ":1/closed";
    MainFrameLoads loads;

    // A store page made the address fail, and the engine starts its page about it.
    loads.navigationDecided (failing, storePage);
    startLoad (loads, failing, storePage);
    EXPECT_EQ (loads.failed (failing), Pages { storePage });

    // The view asks for another page, then for the failing address again, while the engine's error
    // page starts and is cancelled, and the other page's navigation is decided late.
    loads.ownLoadRequested (store + "/page");
    startLoad (loads, MainFrameLoads::errorPageRequest, {});
    EXPECT_EQ (loads.failed (MainFrameLoads::errorPageRequest), std::nullopt) << "the error page's own failure is nobody's";
    EXPECT_EQ (loads.finished(), std::nullopt);
    loads.navigationDecided (store + "/page", {});
    loads.ownLoadRequested (failing);
    startLoad (loads, store + "/page", {});
    loads.navigationDecided (failing, {});

    // The engine may start the view's load twice; a request sent or not, it is the view's own.
    for (int start = 0; start < 2; ++start)
    {
        startLoad (loads, failing, {});
        EXPECT_EQ (loads.failed (failing), Pages { own }) << start;
    }

    loads.loadStarted();
    EXPECT_EQ (loads.failed (failing), Pages { own });
}

TEST (MainFrameLoadsTest, TheMainFramesFirstRequestTellsWhoMadeItsLoadAndEachRedirect)
{
    struct Case
    {
        const char* name;
        std::string firstReferrer;
        std::vector<std::string> framedMakers;   // navigations to the same address decided in frames
        Pages pages;
    };

    const auto form = store + "/card/pay";
    const Case cases[] = {
        { "a store page's form", storePage, {}, { storePage, form, store + "/card/paid" } },
        { "a foreign page's form", foreign + "/", {}, { foreign + "/", form, store + "/card/paid" } },
        { "a foreign page's form while a framed store page goes there", foreign + "/", { storePage }, { foreign + "/", form, store + "/card/paid" } },
        { "a page that withheld its address", "", { storePage }, { unknown, form, store + "/card/paid" } },
    };

    for (const auto& c : cases)
    {
        MainFrameLoads loads;
        loads.navigationDecided (form, c.firstReferrer);

        for (const auto& framed : c.framedMakers)
            loads.navigationDecided (form, framed);

        startLoad (loads, form, c.firstReferrer);
        loads.redirectDecided (store + "/card/paid");
        loads.requestSent (store + "/card/paid", c.firstReferrer, true);
        loads.redirectDecided (result);

        const auto [address, pages] = loads.held (store + "/card/paid");
        EXPECT_EQ (address, result) << c.name;
        EXPECT_EQ (pages, c.pages) << c.name;
    }

    // A failure after a redirect is made through the addresses that redirected to it.
    MainFrameLoads loads;
    startLoad (loads, form, storePage);
    loads.requestSent (store + "/card/paid", storePage, true);
    EXPECT_EQ (loads.failed (store + "/card/paid"), (Pages { storePage, form }));
}

TEST (MainFrameLoadsTest, ALoadThatSentNoRequestIsMadeByTheOneMakerOfItsAddress)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> makers;   // of the navigations to the address, in any frame
        std::string maker;
    };

    const Case cases[] = {
        { "a store page", { storePage }, storePage },
        { "the same store page twice", { storePage, storePage }, storePage },
        { "a foreign page and a store page", { foreign + "/", storePage }, unknown },
        { "a store page and a foreign page", { storePage, foreign + "/" }, unknown },
        { "a page that withheld its address", { "" }, unknown },
        { "nothing", {}, unknown },
    };

    for (const auto& c : cases)
    {
        MainFrameLoads loads;

        for (const auto& maker : c.makers)
            loads.navigationDecided (result, maker);

        loads.loadStarted();
        EXPECT_EQ (loads.held (result), std::make_pair (result, Pages { c.maker })) << c.name;
        EXPECT_EQ (loads.failed (result), Pages { c.maker }) << c.name;
    }

    MainFrameLoads loads;
    loads.ownLoadRequested (result);
    loads.navigationDecided (result, {});
    loads.loadStarted();
    EXPECT_EQ (loads.held (result), std::make_pair (result, Pages { own }));
}

TEST (MainFrameLoadsTest, EachPageIsReportedForTheLoadItBelongsTo)
{
    MainFrameLoads loads;

    // The view's address is already the next load the view asked for: a load's page is its own.
    startLoad (loads, storePage, {});
    loads.requestSent (storePage + "?step=2", {}, true);
    EXPECT_EQ (loads.committed (store + "/next"), (Page { storePage + "?step=2", false }));
    EXPECT_EQ (loads.finished(), (Page { storePage + "?step=2", false }));

    // A failed load shows no page; the engine's page about it shows at the failing address.
    const auto failing = store + ":1/closed";
    startLoad (loads, failing, storePage);
    ASSERT_TRUE (loads.failed (failing).has_value());
    EXPECT_EQ (loads.finished(), std::nullopt);
    startLoad (loads, MainFrameLoads::errorPageRequest, {});
    EXPECT_EQ (loads.committed (store + "/next"), (Page { failing, true }));
    EXPECT_EQ (loads.finished(), (Page { failing, true }));

    // A held load shows no page either, and a page restored without a request is the view's.
    startLoad (loads, storePage, storePage);
    loads.redirectDecided (result);
    loads.held (storePage);
    EXPECT_EQ (loads.finished(), std::nullopt);
    loads.loadStarted();
    EXPECT_EQ (loads.committed (storePage), (Page { storePage, false }));
}
}
