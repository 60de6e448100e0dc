#include "platform/MainFrameLoads.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Pages = MainFrameLoads::Pages;
using Page = MainFrameLoads::Page;
using Request = MainFrameLoads::Request;

constexpr const char* own = MainFrameLoads::ownMaker;
constexpr const char* unknown = MainFrameLoads::unknownMaker;

const std::string store = "http://127.0.0.1:8000";
const std::string foreign = "http://127.0.0.2:9000";
const std::string storePage = store + "/card";
const std::string result = store + "/inapp/done?jc=1";

/** A load that the main frame started and whose first request, a GET, went out. */
void startLoad (MainFrameLoads& loads, const std::string& address, const std::string& referrer)
{
    loads.loadStarted();
    loads.requestSent ({ address, referrer }, false);
}

/** A navigation that no link, form or body made. */
void decide (MainFrameLoads& loads, const std::string& address, const std::string& referrer)
{
    loads.navigationDecided ({ address, referrer });
}

TEST (MainFrameLoadsTest, TheViewsOwnFailedLoadIsOwnWhateverTheEngineDidJustBefore)
{
    const auto failing = store + ":1/closed";
    MainFrameLoads loads;

    // A store page made the address fail, and the engine starts its page about it.
    decide (loads, failing, storePage);
    startLoad (loads, failing, storePage);
    EXPECT_EQ (loads.failed (failing), Pages { storePage });

    // The view asks for another page, then for the failing address again, while the engine's error
    // page starts and is cancelled, and the other page's navigation is decided late.
    loads.ownLoadRequested (store + "/page");
    startLoad (loads, MainFrameLoads::errorPageRequest, {});
    EXPECT_EQ (loads.failed (MainFrameLoads::errorPageRequest), std::nullopt) << "the error page's own failure is nobody's";
    EXPECT_EQ (loads.finished(), std::nullopt);
    decide (loads, store + "/page", {});
    loads.ownLoadRequested (failing);
    startLoad (loads, store + "/page", {});
    decide (loads, failing, {});

    startLoad (loads, failing, {});
    EXPECT_EQ (loads.failed (failing), Pages { own });

    // A later load of the address is a page's, a request sent or not.
    startLoad (loads, failing, {});
    EXPECT_EQ (loads.failed (failing), Pages { unknown });
    loads.loadStarted();
    EXPECT_EQ (loads.failed (failing), Pages { unknown });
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
        decide (loads, form, c.firstReferrer);

        for (const auto& framed : c.framedMakers)
            decide (loads, form, framed);

        startLoad (loads, form, c.firstReferrer);
        loads.redirectDecided (store + "/card/paid");
        loads.requestSent ({ store + "/card/paid", c.firstReferrer }, true);
        loads.redirectDecided (result);

        const auto [address, pages] = loads.held (store + "/card/paid");
        EXPECT_EQ (address, result) << c.name;
        EXPECT_EQ (pages, c.pages) << c.name;
    }

    // A failure after a redirect is made through the addresses that redirected to it.
    MainFrameLoads loads;
    startLoad (loads, form, storePage);
    loads.requestSent ({ store + "/card/paid", storePage }, true);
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
            decide (loads, result, maker);

        loads.loadStarted();
        EXPECT_EQ (loads.held (result), std::make_pair (result, Pages { c.maker })) << c.name;
        EXPECT_EQ (loads.failed (result), Pages { c.maker }) << c.name;
    }

    MainFrameLoads loads;
    loads.ownLoadRequested (result);
    decide (loads, result, {});
    loads.loadStarted();
    EXPECT_EQ (loads.held (result), std::make_pair (result, Pages { own }));
}

TEST (MainFrameLoadsTest, EachPageIsReportedForTheLoadItBelongsToWithThePagesItWasMadeThrough)
{
    MainFrameLoads loads;
    loads.ownLoadRequested (storePage);

    // The view's address is already the next load the view asked for: a load's page is its own.
    startLoad (loads, storePage, {});
    loads.requestSent ({ storePage + "?step=2", {} }, true);
    const Page redirected { storePage + "?step=2", false, { own, storePage } };
    EXPECT_EQ (loads.committed (store + "/next"), redirected);
    EXPECT_EQ (loads.finished(), redirected);

    // A failed load shows no page; the engine's page about it shows at the failing address, made by
    // nobody known.
    const auto failing = store + ":1/closed";
    startLoad (loads, failing, storePage);
    ASSERT_TRUE (loads.failed (failing).has_value());
    EXPECT_EQ (loads.finished(), std::nullopt);
    startLoad (loads, MainFrameLoads::errorPageRequest, {});
    const Page errorPage { failing, true, { unknown } };
    EXPECT_EQ (loads.committed (store + "/next"), errorPage);
    EXPECT_EQ (loads.finished(), errorPage);

    // A held load shows no page either. A page restored without a request after the view's own
    // load is nobody's known, and the view's own once it asks again.
    startLoad (loads, storePage, storePage);
    loads.redirectDecided (result);
    loads.held (storePage);
    EXPECT_EQ (loads.finished(), std::nullopt);
    loads.loadStarted();
    EXPECT_EQ (loads.committed (storePage), (Page { storePage, false, { unknown } }));
    loads.ownLoadRequested (storePage);
    loads.loadStarted();
    EXPECT_EQ (loads.committed (storePage), (Page { storePage, false, { own } }));

    // A page's load is made by that page.
    startLoad (loads, foreign + "/pay", storePage);
    EXPECT_EQ (loads.committed (store + "/next"), (Page { foreign + "/pay", false, { storePage } }));
}

TEST (MainFrameLoadsTest, TheViewsOwnLoadIsOnlyTheGetItAskedForThatNoPageStarted)
{
    struct Case
    {
        const char* name;
        std::vector<Request> decided;   // before the load, in any frame
        Request firstRequest;
        std::string maker;
    };

    const Case cases[] = {
        { "the view's own load", { { storePage, {} } }, { storePage, {} }, own },
        { "the view's load started twice", { { storePage, {} }, { storePage, {} } }, { storePage, {} }, own },
        { "a post without a referrer", { { storePage, {}, true } }, { storePage, {}, true }, unknown },
        { "a link without a referrer", { { storePage, {}, true } }, { storePage, {} }, unknown },
        { "a page's navigation, then a script's without a referrer", { { storePage, foreign + "/" }, { storePage, {} } }, { storePage, {} }, unknown },
        { "a framed link without a referrer before the view's load", { { storePage, {}, true }, { storePage, {} } }, { storePage, {} }, unknown },
        { "another address without a referrer", { { store + "/other", {} } }, { store + "/other", {} }, unknown },
    };

    for (const auto& c : cases)
    {
        for (const bool sent : { true, false })
        {
            MainFrameLoads loads;
            loads.ownLoadRequested (storePage);

            for (const auto& navigation : c.decided)
                loads.navigationDecided (navigation);

            loads.loadStarted();

            // Nor does the load count as the view's own when it sent no request.
            if (! sent)
            {
                EXPECT_EQ (loads.held (c.firstRequest.address).second, Pages { c.maker }) << c.name << ", no request";
                continue;
            }

            loads.requestSent (c.firstRequest, false);
            EXPECT_EQ (loads.committed ({}).madeThrough, Pages { c.maker }) << c.name;
        }
    }

    // Asking again makes the address the view's own again.
    MainFrameLoads loads;
    loads.ownLoadRequested (storePage);
    loads.navigationDecided ({ storePage, {}, true });
    loads.ownLoadRequested (storePage);
    decide (loads, storePage, {});
    startLoad (loads, storePage, {});
    EXPECT_EQ (loads.committed ({}).madeThrough, Pages { own });
}

TEST (MainFrameLoadsTest, TheViewsOwnLoadIsOnlyTheFirstLoadOfItsAddressAfterTheViewAsked)
{
    struct Case
    {
        const char* name;
        std::function<void (MainFrameLoads&)> ownLoad;   // from the view's ask until its load was reported
    };

    const Case cases[] = {
        { "a load that sent its request", [] (MainFrameLoads& l) { decide (l, storePage, {}); startLoad (l, storePage, {}); l.committed ({}); } },
        { "a load the engine decided twice",
          [] (MainFrameLoads& l) { decide (l, storePage, {}); decide (l, storePage, {}); startLoad (l, storePage, {}); l.committed ({}); } },
        { "a load asked for twice before the engine started it",
          [] (MainFrameLoads& l) { l.ownLoadRequested (storePage); decide (l, storePage, {}); decide (l, storePage, {}); startLoad (l, storePage, {}); l.committed ({}); } },
        { "a load that the server redirected to the same address",
          [] (MainFrameLoads& l) { startLoad (l, storePage, {}); l.requestSent ({ storePage, {} }, true); l.committed ({}); } },
        { "a load that sent no request", [] (MainFrameLoads& l) { decide (l, storePage, {}); l.loadStarted(); l.committed (storePage); } },
        { "a load that failed", [] (MainFrameLoads& l) { startLoad (l, storePage, {}); l.failed (storePage); } },
        { "a held load", [] (MainFrameLoads& l) { decide (l, storePage, {}); l.loadStarted(); l.held (storePage); } },
    };

    // A page's script sends the view to the same address, withholding its referrer: a GET that no
    // link or form started, as the view's own is.
    const std::function<Pages (MainFrameLoads&)> laterLoads[] = {
        [] (MainFrameLoads& l) { decide (l, storePage, {}); startLoad (l, storePage, {}); return l.committed ({}).madeThrough; },
        [] (MainFrameLoads& l) { decide (l, storePage, {}); l.loadStarted(); return l.committed (storePage).madeThrough; },
        [] (MainFrameLoads& l) { decide (l, storePage, {}); l.loadStarted(); return l.held (storePage).second; },
        [] (MainFrameLoads& l) { startLoad (l, storePage, {}); return *l.failed (storePage); },
    };

    for (const auto& c : cases)
    {
        for (const auto& later : laterLoads)
        {
            const auto index = &later - laterLoads;
            MainFrameLoads loads;
            loads.ownLoadRequested (storePage);
            c.ownLoad (loads);
            EXPECT_EQ (later (loads), Pages { unknown }) << c.name << ", later load " << index;

            // Asking again makes the next load the view's own.
            loads.ownLoadRequested (storePage);
            EXPECT_EQ (later (loads), Pages { own }) << c.name << ", later load " << index << " asked for";
        }
    }

    // Each report of the view's own load names it, also when it sent no request.
    MainFrameLoads loads;
    loads.ownLoadRequested (storePage);
    loads.loadStarted();
    EXPECT_EQ (loads.committed (storePage).madeThrough, Pages { own });
    EXPECT_EQ (loads.finished()->madeThrough, Pages { own });
    EXPECT_EQ (loads.failed (storePage), Pages { own });
}

TEST (MainFrameLoadsTest, WhereNothingTellsTheMakerItIsUnknown)
{
    // A load whose first request was never seen, only one a server redirected it to.
    MainFrameLoads loads;
    loads.ownLoadRequested (storePage);
    loads.loadStarted();
    loads.requestSent ({ store + "/card/paid", {} }, true);
    loads.redirectDecided (result);
    EXPECT_EQ (loads.held (store + "/card/paid"), std::make_pair (result, Pages { unknown, store + "/card/paid" }));
    EXPECT_EQ (loads.committed ({}).madeThrough, Pages { unknown });

    const auto frames = [] (MainFrameLoads& into, int count)
    {
        for (int i = 0; i < count; ++i)
            decide (into, store + "/frame-" + std::to_string (i), storePage);
    };

    struct Case
    {
        const char* name;
        std::function<void (MainFrameLoads&)> decideAll;
        std::string maker;
    };

    const Case cases[] = {
        { "a foreign main frame's navigation, many framed ones, then a framed store page's",
          [&] (MainFrameLoads& l) { decide (l, result, foreign + "/"); frames (l, 281); decide (l, result, storePage); }, unknown },
        { "a store page's navigation after a full list", [&] (MainFrameLoads& l) { frames (l, 300); decide (l, result, storePage); }, unknown },
        { "a store page's navigation, then a full list", [&] (MainFrameLoads& l) { decide (l, result, storePage); frames (l, 300); }, storePage },
    };

    for (const auto& c : cases)
    {
        MainFrameLoads listed;
        c.decideAll (listed);
        listed.loadStarted();
        EXPECT_EQ (listed.held (result).second, Pages { c.maker }) << c.name;
    }

    // A list that could not take an address knows nothing of it, also beside the other list.
    const Case eitherList[] = {
        { "a foreign main frame's navigation after a full list, then a framed store page's once the load started",
          [&] (MainFrameLoads& l) { frames (l, 256); decide (l, result, foreign + "/"); l.loadStarted(); decide (l, result, storePage); }, unknown },
        { "a full list before the load, then a store page's navigation once it started",
          [&] (MainFrameLoads& l) { frames (l, 300); l.loadStarted(); decide (l, result, storePage); }, unknown },
        { "a store page's navigation, then a full list once the load started",
          [&] (MainFrameLoads& l) { decide (l, result, storePage); l.loadStarted(); frames (l, 300); }, unknown },
    };

    for (const auto& c : eitherList)
    {
        MainFrameLoads listed;
        c.decideAll (listed);
        EXPECT_EQ (listed.held (result).second, Pages { c.maker }) << c.name;
    }

    // The view's own navigation after a full list, then a framed store page's to its address once
    // the load started: the page the load shows is nobody's known.
    MainFrameLoads listed;
    listed.ownLoadRequested (result);
    frames (listed, 256);
    decide (listed, result, {});
    listed.loadStarted();
    decide (listed, result, storePage);
    EXPECT_EQ (listed.committed (result).madeThrough, Pages { unknown });
}

TEST (MainFrameLoadsTest, ALoadKnowsTheNavigationsDecidedSinceTheLoadBefore)
{
    struct Case
    {
        const char* name;
        std::function<void (MainFrameLoads&)> events;
        std::string maker;
    };

    const Case cases[] = {
        { "decided before the load", [] (MainFrameLoads& l) { decide (l, result, storePage); l.loadStarted(); }, storePage },
        { "decided before an earlier load", [] (MainFrameLoads& l) { decide (l, result, storePage); l.loadStarted(); l.loadStarted(); }, unknown },
        { "a second maker while the load runs",
          [] (MainFrameLoads& l) { decide (l, result, foreign + "/"); l.loadStarted(); decide (l, result, storePage); }, unknown },
        { "decided while the load runs", [] (MainFrameLoads& l) { l.loadStarted(); decide (l, result, storePage); }, storePage },
    };

    for (const auto& c : cases)
    {
        MainFrameLoads loads;
        c.events (loads);
        EXPECT_EQ (loads.held (result).second, Pages { c.maker }) << c.name;
    }
}
}
