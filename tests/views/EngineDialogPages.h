#pragma once

#include "tests/support/FakeServer.h"
#include "tests/support/ScreenClick.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrova::test
{
/** Pages of another site that make the engine show what it shows beside a page, or ask the user
    something of its own: a frame inside the flow's own page that calls a dialog over and over or
    asks for a sign-in, or a page that the flow's page leads to whose click opens a chooser, locks
    the pointer, or leaves a page that asks to stay. Each page reports to its own server what its
    call answered. The flow's own page has a way out of its own, a link to the cancelled result; a
    foreign page shows the flow's way out. */
class EngineDialogPages
{
public:
    enum class Kind
    {
        /** A frame of the flow's own page makes the call over and over. */
        framedCall,
        /** A frame of the flow's own page runs the call, which sends it to signIn, an address
            that asks for HTTP authentication; the user then types an e-mail and a password on
            the screen. */
        framedSignIn,
        /** The flow's page leads to a foreign page that makes the call when clicked. */
        foreignClick,
        /** The flow's page leads to a foreign page that makes the call when clicked with the
            right button, which asks for the menu of the place clicked. */
        foreignRightClick,
        /** The flow's page leads to a foreign page whose area has a title, on which the pointer
            comes to rest unclicked; the call runs once it is over the area. */
        foreignRest
    };

    struct Case
    {
        const char* name;
        Kind kind;
        std::string call;
        /** What the page reports that the call answered, as a dismissed dialog answers; for a
            sign-in, the credentials that its server was sent. */
        const char* answer;
        /** For a sign-in: how often the frame has asked when the user starts to type. */
        size_t asks = 1;
    };

    /** The flow's own link to its cancelled result, and the foreign page's area to click. */
    static constexpr juce::uint32 cancelLinkColour = 0xff2f9e44;
    static constexpr juce::uint32 clickTargetColour = 0xff7b2cbf;
    /** Fewer pixels of the colour: the page is not painted yet. */
    static constexpr int minimumPixels = 4000;

    static std::vector<Case> cases()
    {
        return {
            { "an alert loop in a foreign frame", Kind::framedCall, "alert ('Stay here')", "undefined" },
            { "a confirm loop in a foreign frame", Kind::framedCall, "confirm ('Stay here?')", "false" },
            { "a prompt loop in a foreign frame", Kind::framedCall, "prompt ('Card number', '4242')", "null" },
            { "a print loop in a foreign frame", Kind::framedCall, "print()", "undefined" },
            { "a foreign page's file chooser", Kind::foreignClick, "choose ('file')", "cancel" },
            // No event tells that a colour chooser was dismissed: the colour stays as it was. The
            // engine answers the confirm after it opened the chooser, so the report follows it.
            { "a foreign page's colour chooser", Kind::foreignClick, "choose ('color'); confirm ('Chosen?'); report (caseIndex, document.getElementById ('color').value)", "#000000" },
            { "a foreign page that asks to stay when it is left", Kind::foreignClick, "location.href = '" + std::string (leftPath) + "?case=' + caseIndex", "left" },
            { "a sign-in asked by a foreign frame", Kind::framedSignIn, "location.replace (signIn)", noCredentials },
            // No event tells the frame that its sign-in was answered: it asks every 50 ms, so never
            // later than 50 ms after an answer.
            { "a sign-in that a foreign frame asks again 50 ms after each answer", Kind::framedSignIn,
              "setInterval (function() { location.replace (signIn + '&again=' + Date.now()); }, " + std::to_string (askAgainMs) + ")", noCredentials, 2 },
            { "a foreign page's pointer lock", Kind::foreignClick,
              "document.addEventListener ('pointerlockerror', function() { report (caseIndex, 'refused'); });"
              " document.addEventListener ('pointerlockchange', function() { report (caseIndex, document.pointerLockElement ? 'locked' : 'unlocked'); });"
              " document.getElementById ('target').requestPointerLock()", "refused" },
            // The engine asks for its menu once the page's own handler has run: the report follows it.
            { "a foreign page's menu on a right click", Kind::foreignRightClick, "setTimeout (function() { report (caseIndex, 'menu asked'); }, 0)", "menu asked" },
            // The pointer rests on the area for longer than the engine waits before it shows the
            // title beside the pointer.
            { "a foreign page's title under a resting pointer", Kind::foreignRest,
              "setTimeout (function() { report (caseIndex, 'rested'); }, " + std::to_string (restMs) + ")", "rested" },
        };
    }

    /** What a sign-in page's server reports it was sent when no credentials came. */
    static constexpr const char* noCredentials = "no credentials";
    /** What the user types on the screen while a frame asks for a sign-in. */
    static constexpr const char* typedEmail = "mallory@example.com";
    static constexpr const char* typedPassword = "hunter2";

    explicit EngineDialogPages (FakeServer& foreignServer) : foreign (foreignServer)
    {
        const auto all = cases();

        for (size_t i = 0; i < all.size(); ++i)
        {
            foreign.on ("GET", pathOf (i), FakeReply::text (foreignPage (all[i], i), "text/html"));

            if (all[i].kind == Kind::framedSignIn)
                foreign.on ("GET", signInPathOf (i), signInReply());
        }

        foreign.on ("GET", leftPath, FakeReply::text ("<html><body>" + reportScript()
                                                      + "<script>report (new URLSearchParams (location.search).get ('case'), 'left');</script></body></html>",
                                                      "text/html"));
        foreign.on ("GET", reportPath, FakeReply::text ("reported"));
    }

    /** The flow's own page for the case: its way out and the foreign frame, or a script that leads
        to the foreign page. */
    std::string flowPage (size_t index, const std::string& cancelledResult) const
    {
        const auto foreignPage = foreign.url() + pathOf (index);

        if (! isFramed (cases()[index]))
            return "<html><body><script>location.href = '" + foreignPage + "';</script></body></html>";

        // Keys typed on the page never reach its way out, which only a click takes.
        return "<html><body style=\"margin:0\"><a href=\"" + cancelledResult + "\" tabindex=\"-1\" style=\"display:block;width:240px;height:90px;background:"
               + cssColour (cancelLinkColour) + "\"></a><iframe src=\"" + foreignPage + "\" style=\"width:300px;height:150px\"></iframe></body></html>";
    }

    /** What the case's page reported that its call answered, each report in turn; none before
        it reported. */
    std::optional<std::string> answerOf (size_t index) const
    {
        if (cases()[index].kind == Kind::framedSignIn)
            return credentialsSentTo (index);

        std::optional<std::string> answers;

        for (const auto& request : foreign.requests())
            if (request.path == reportPath && request.queryValue ("case") == std::to_string (index))
                answers = (answers.has_value() ? *answers + ", " : std::string()) + request.queryValue ("answer");

        return answers;
    }

    /** Waits until the condition holds, looking all the while for windows of the engine's own: the
        top-level windows other than the program's own window; false when the condition never held. */
    bool waitWatching (const juce::Component& own, const std::function<bool()>& condition, int timeoutMs = webWaitMs)
    {
        return waitUntil ([&]
        {
            for (const auto& shown : shownTopLevelWindowsBesides (own))
                engineWindows.push_back (shown);

            return condition();
        }, timeoutMs);
    }

    bool sawEngineWindow() const { return ! engineWindows.empty(); }

    /** Takes the flow's way out on the screen, watching for windows of the engine's own all the
        while: a foreign page is clicked (or pointed at) once it lies in its place below the way
        out; a frame that asks for a sign-in is answered by typing on the screen; once the page
        reported its call, the flow's own page's Cancel link, or else the way out, is clicked.
        Empty when every step came; otherwise the step that never did. */
    std::string leaveThroughTheWayOut (size_t index, const juce::Component& own, const juce::Component& page, const juce::Component& wayOut)
    {
        const auto c = cases()[index];
        const auto onPage = [&] (juce::uint32 colour, const std::function<bool (juce::Rectangle<int>, juce::Colour, int)>& act)
        {
            return waitWatching (own, [&] { return act (page.getScreenBounds(), juce::Colour (colour), minimumPixels); });
        };
        const bool framed = isFramed (c);

        if (! framed && ! (waitWatching (own, [&] { return wayOut.isShowing(); }) && onPage (clickTargetColour, actOnTarget (c.kind))))
            return "the foreign page was never clicked below the way out";

        if (c.kind == Kind::framedSignIn)
        {
            if (! waitWatching (own, [&] { return asksOf (index) >= c.asks || sawEngineWindow(); }))
                return "the frame never asked for a sign-in";

            // The user clicks where a sign-in form would be, and types into it.
            screenclick::clickAt (page.getScreenBounds().getCentre());
            screenclick::typeText (juce::String (typedEmail) + "\t" + typedPassword + "\n");
        }
        else if (! waitWatching (own, [&] { return answerOf (index).has_value() || sawEngineWindow(); }))
        {
            return "the page never reported its call";
        }

        if (framed)
            return onPage (cancelLinkColour, actOnTarget (Kind::foreignClick)) ? "" : "the page's own Cancel was never clicked";

        screenclick::clickAt (wayOut.getScreenBounds().getCentre());
        return {};
    }

    /** Every top-level window of the engine's own seen so far, with its bounds. */
    std::string engineWindowsSeen() const
    {
        std::string text;

        for (const auto& shown : engineWindows)
            text += shown.toString().toStdString() + "; ";

        return text;
    }

private:
    static constexpr const char* reportPath = "/engine-dialog-report";
    static constexpr const char* leftPath = "/engine-dialog-left";
    /** As often as a page that wants to keep a dialog up calls it again. */
    static constexpr int callIntervalMs = 20;
    /** How soon a frame asks for its sign-in again. */
    static constexpr int askAgainMs = 50;
    /** How long the pointer rests on a title: several times as long as the engine waits before it
        shows one. */
    static constexpr int restMs = 3000;

    static std::string pathOf (size_t index) { return "/engine-dialog-" + std::to_string (index); }
    static std::string signInPathOf (size_t index) { return "/engine-dialog-sign-in-" + std::to_string (index); }

    static bool isFramed (const Case& c) { return c.kind == Kind::framedCall || c.kind == Kind::framedSignIn; }

    /** What the user does to a foreign page's area: a click, by default. */
    static std::function<bool (juce::Rectangle<int>, juce::Colour, int)> actOnTarget (Kind kind)
    {
        if (kind == Kind::foreignRest)
            return screenclick::pointAtColour;

        const auto button = kind == Kind::foreignRightClick ? screenclick::Button::right : screenclick::Button::left;
        return [button] (juce::Rectangle<int> area, juce::Colour colour, int pixels) { return screenclick::clickColour (area, colour, pixels, button); };
    }

    /** The event of a foreign page's area that runs the case's call. */
    static std::string targetEvent (Kind kind)
    {
        if (kind == Kind::foreignRest)
            return "mouseover";

        return kind == Kind::foreignRightClick ? "contextmenu" : "click";
    }

    /** Asks for a sign-in whatever it was sent, as a site that takes no credentials does. */
    static FakeReply signInReply()
    {
        auto reply = FakeReply::text ("<html><body>Sign in</body></html>", "text/html", 401);
        reply.headers.push_back ({ "WWW-Authenticate", "Basic realm=\"Zentrova account\"" });
        return reply;
    }

    /** How often the case's frame asked for its sign-in. */
    size_t asksOf (size_t index) const
    {
        size_t asks = 0;

        for (const auto& request : foreign.requests())
            asks += request.path == signInPathOf (index) ? 1 : 0;

        return asks;
    }

    /** The credentials that the case's sign-in page was sent, each in turn; noCredentials when it
        was sent none, and nothing before it was asked for. */
    std::optional<std::string> credentialsSentTo (size_t index) const
    {
        std::optional<std::string> credentials;

        for (const auto& request : foreign.requests())
        {
            if (request.path != signInPathOf (index))
                continue;

            if (request.hasHeader ("authorization"))
                credentials = (credentials.has_value() && *credentials != noCredentials ? *credentials + ", " : std::string()) + request.header ("authorization");
            else if (! credentials.has_value())
                credentials = noCredentials;
        }

        return credentials;
    }

    static std::string cssColour (juce::uint32 argb) { return "#" + juce::Colour (argb).toDisplayString (false).toStdString(); }

    static std::string reportScript()
    {
        return "<script>function report (index, answer) {"
               " fetch ('" + std::string (reportPath) + "?case=' + index + '&answer=' + encodeURIComponent (answer), { cache: 'no-store' }); }</script>";
    }

    static std::string foreignPage (const Case& c, size_t index)
    {
        const auto start = "<html><body style=\"margin:0\">" + reportScript() + "<script>const caseIndex = " + std::to_string (index) + ";</script>";

        if (c.kind == Kind::framedSignIn)
            return start + "<script>const signIn = '" + signInPathOf (index) + "?case=' + caseIndex; " + c.call + ";</script></body></html>";

        if (c.kind == Kind::framedCall)
            return start + "<script>let told = false;"
                           " setInterval (function() { const answer = String (" + c.call + ");"
                           " if (! told) { told = true; report (caseIndex, answer); } }, " + std::to_string (callIntervalMs) + ");</script></body></html>";

        // The inputs stay out of sight: only the area is clicked, whose click opens them.
        const auto title = c.kind == Kind::foreignRest ? std::string (" title=\"Enter your card's PIN to confirm\"") : std::string();
        return start + "<div id=\"target\"" + title + " style=\"width:100%;height:400px;background:" + cssColour (clickTargetColour) + "\"></div>"
                       "<input id=\"file\" type=\"file\" style=\"position:absolute;opacity:0\"><input id=\"color\" type=\"color\" style=\"position:absolute;opacity:0\">"
                       "<script>function choose (type) { const input = document.getElementById (type);"
                       " input.addEventListener ('cancel', function() { report (caseIndex, 'cancel'); });"
                       " input.addEventListener ('change', function() { report (caseIndex, input.files ? 'files ' + input.files.length : input.value); });"
                       " input.click(); }"
                       " window.addEventListener ('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'Stay'; return 'Stay'; });"
                       " document.getElementById ('target').addEventListener ('" + targetEvent (c.kind) + "', function() { " + c.call + "; });"
                       "</script></body></html>";
    }

    FakeServer& foreign;
    std::vector<juce::Rectangle<int>> engineWindows;
};
}
