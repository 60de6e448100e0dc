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
/** Pages of another site that make the engine show what it shows beside a page: a frame inside the
    flow's own page that calls a dialog over and over, or a page that the flow's page leads to whose
    click opens a chooser or leaves a page that asks to stay. Each page reports to its own server
    what its call answered. The flow's own page has a way out of its own, a link to the cancelled
    result; a foreign page shows the flow's way out. */
class EngineDialogPages
{
public:
    struct Case
    {
        const char* name;
        /** True: a frame of the flow's own page loops the call; false: the flow's page leads to a
            foreign page that makes the call when clicked. */
        bool framed;
        std::string call;
        /** What the page reports that the call answered, as a dismissed dialog answers. */
        const char* answer;
    };

    /** The flow's own link to its cancelled result, and the foreign page's area to click. */
    static constexpr juce::uint32 cancelLinkColour = 0xff2f9e44;
    static constexpr juce::uint32 clickTargetColour = 0xff7b2cbf;
    /** Fewer pixels of the colour: the page is not painted yet. */
    static constexpr int minimumPixels = 4000;

    static std::vector<Case> cases()
    {
        return {
            { "an alert loop in a foreign frame", true, "alert ('Stay here')", "undefined" },
            { "a confirm loop in a foreign frame", true, "confirm ('Stay here?')", "false" },
            { "a prompt loop in a foreign frame", true, "prompt ('Card number', '4242')", "null" },
            { "a print loop in a foreign frame", true, "print()", "undefined" },
            { "a foreign page's file chooser", false, "choose ('file')", "cancel" },
            // No event tells that a colour chooser was dismissed: the colour stays as it was. The
            // engine answers the confirm after it opened the chooser, so the report follows it.
            { "a foreign page's colour chooser", false, "choose ('color'); confirm ('Chosen?'); report (caseIndex, document.getElementById ('color').value)", "#000000" },
            { "a foreign page that asks to stay when it is left", false, "location.href = '" + std::string (leftPath) + "?case=' + caseIndex", "left" },
        };
    }

    explicit EngineDialogPages (FakeServer& foreignServer) : foreign (foreignServer)
    {
        const auto all = cases();

        for (size_t i = 0; i < all.size(); ++i)
            foreign.on ("GET", pathOf (i), FakeReply::text (foreignPage (all[i], i), "text/html"));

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

        if (! cases()[index].framed)
            return "<html><body><script>location.href = '" + foreignPage + "';</script></body></html>";

        return "<html><body style=\"margin:0\"><a href=\"" + cancelledResult + "\" style=\"display:block;width:240px;height:90px;background:"
               + cssColour (cancelLinkColour) + "\"></a><iframe src=\"" + foreignPage + "\" style=\"width:300px;height:150px\"></iframe></body></html>";
    }

    /** What the case's page reported that its call answered, each report in turn; none before
        it reported. */
    std::optional<std::string> answerOf (size_t index) const
    {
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
        while: a foreign page is clicked once it lies in its place below the way out; once the page
        reported its call, the flow's own page's Cancel link, or else the way out, is clicked.
        Empty when every step came; otherwise the step that never did. */
    std::string leaveThroughTheWayOut (size_t index, const juce::Component& own, const juce::Component& page, const juce::Component& wayOut)
    {
        const auto clickOnPage = [&] (juce::uint32 colour)
        {
            return waitWatching (own, [&] { return screenclick::clickColour (page.getScreenBounds(), juce::Colour (colour), minimumPixels); });
        };
        const bool framed = cases()[index].framed;

        if (! framed && ! (waitWatching (own, [&] { return wayOut.isShowing(); }) && clickOnPage (clickTargetColour)))
            return "the foreign page was never clicked below the way out";

        if (! waitWatching (own, [&] { return answerOf (index).has_value() || sawEngineWindow(); }))
            return "the page never reported its call";

        if (framed)
            return clickOnPage (cancelLinkColour) ? "" : "the page's own Cancel was never clicked";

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

    static std::string pathOf (size_t index) { return "/engine-dialog-" + std::to_string (index); }

    static std::string cssColour (juce::uint32 argb) { return "#" + juce::Colour (argb).toDisplayString (false).toStdString(); }

    static std::string reportScript()
    {
        return "<script>function report (index, answer) {"
               " fetch ('" + std::string (reportPath) + "?case=' + index + '&answer=' + encodeURIComponent (answer), { cache: 'no-store' }); }</script>";
    }

    static std::string foreignPage (const Case& c, size_t index)
    {
        const auto start = "<html><body style=\"margin:0\">" + reportScript() + "<script>const caseIndex = " + std::to_string (index) + ";</script>";

        if (c.framed)
            return start + "<script>let told = false;"
                           " setInterval (function() { const answer = String (" + c.call + ");"
                           " if (! told) { told = true; report (caseIndex, answer); } }, " + std::to_string (callIntervalMs) + ");</script></body></html>";

        // The inputs stay out of sight: only the area is clicked, whose click opens them.
        return start + "<div id=\"target\" style=\"width:100%;height:400px;background:" + cssColour (clickTargetColour) + "\"></div>"
                       "<input id=\"file\" type=\"file\" style=\"position:absolute;opacity:0\"><input id=\"color\" type=\"color\" style=\"position:absolute;opacity:0\">"
                       "<script>function choose (type) { const input = document.getElementById (type);"
                       " input.addEventListener ('cancel', function() { report (caseIndex, 'cancel'); });"
                       " input.addEventListener ('change', function() { report (caseIndex, input.files ? 'files ' + input.files.length : input.value); });"
                       " input.click(); }"
                       " window.addEventListener ('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'Stay'; return 'Stay'; });"
                       " document.getElementById ('target').onclick = function() { " + c.call + "; };</script></body></html>";
    }

    FakeServer& foreign;
    std::vector<juce::Rectangle<int>> engineWindows;
};
}
