/*
 * Renders each in-app page as one HTML string through page, which wraps a body in a shared style
 * and the demo banner. Forms are built from field lines and an optional error line. Registration
 * posts to the in-app register path, and checkout posts to the order's pay path. Each Cancel link
 * goes to the result page with je=user_cancelled. resultAddress builds a result address on a given
 * origin from ordered parameters.
 */
#include "demo/DemoPages.h"

#include "demo/DemoPaths.h"
#include "demo/DemoText.h"

namespace demopages
{
namespace
{
constexpr const char* demoCardNumber = "4242 4242 4242 4242";

// The title is escaped here, but the body goes in as given, so callers escape any text they put in
// it.
juce::String page (const juce::String& title, const juce::String& body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<title>Demo store - " + demotext::escapeMarkup (title) + "</title>"
           "<style>body{background:#151515;color:#eee;font-family:sans-serif;margin:0 auto;max-width:520px;padding:24px}"
           ".demo{background:#f78f61;color:#151515;font-weight:bold;padding:8px;border-radius:4px;text-align:center}"
           "input{display:block;width:100%;margin:6px 0 14px;padding:8px;box-sizing:border-box}"
           "button,a.button{padding:10px 18px;margin-right:8px;border:0;border-radius:4px;font-size:15px;"
           "text-decoration:none;display:inline-block}"
           ".primary{background:#f8a060;color:#151515}.secondary{background:#444;color:#eee}.error{color:#ff7b7b}</style>"
           "</head><body>\n<p class=\"demo\">Demo store: nothing here is real, nothing is charged.</p>\n"
           "<h1>" + demotext::escapeMarkup (title) + "</h1>\n" + body + "\n</body></html>\n";
}

// The label and value are escaped, while the name and type are inserted as given; every call here
// passes constants for them. Each field is marked required.
juce::String field (const juce::String& label, const juce::String& name, const juce::String& type, const juce::String& value)
{
    return "<label>" + demotext::escapeMarkup (label) + "<input name=\"" + name + "\" type=\"" + type + "\" value=\"" + demotext::escapeMarkup (value)
           + "\" required></label>\n";
}

// An empty error gives no line at all.
juce::String errorLine (const juce::String& error)
{
    return error.isEmpty() ? juce::String() : "<p class=\"error\">" + demotext::escapeMarkup (error) + "</p>\n";
}
}

juce::String registerPage (const juce::String& email, const juce::String& error)
{
    // A relative link, so it stays on whatever origin served the page.
    const auto cancel = demopaths::resultPage() + "?je=user_cancelled";
    return page ("Create your account",
                 errorLine (error)
                 + "<form method=\"post\" action=\"" + demopaths::inAppRoot + "register\">\n"
                 + field ("E-mail", "email", "email", email)
                 + field ("First name", "first_name", "text", {})
                 + field ("Last name", "last_name", "text", {})
                 + field ("Password", "password", "password", {})
                 + "<button class=\"primary\" type=\"submit\">Register</button>"
                   "<a class=\"button secondary\" href=\"" + cancel + "\">Cancel</a>\n</form>");
}

juce::String checkoutPage (const DemoOrders::Order& order, const juce::String& message)
{
    // Pay posts to the order's checkout address plus /pay.
    const auto action = demopaths::checkoutPage (order.id) + "/pay";
    const auto cancel = demopaths::resultPage() + "?je=user_cancelled";
    return page ("Pay by card",
                 "<p>" + demotext::escapeMarkup (order.assetName) + ": EUR " + demotext::euroAmount (order.totalCents) + "</p>\n"
                 + errorLine (message)
                 + "<form method=\"post\" action=\"" + action + "\">\n"
                 + "<input type=\"hidden\" name=\"secret\" value=\"" + demotext::escapeMarkup (order.secret) + "\">\n"
                 + field ("Card number (demo card, never charged)", "card_number", "text", demoCardNumber)
                 + field ("Expiry", "card_expiry", "text", "12/34")
                 + field ("CVC", "card_cvc", "text", "123")
                 + "<button class=\"primary\" type=\"submit\">Pay</button>"
                   "<a class=\"button secondary\" href=\"" + cancel + "\">Cancel</a>\n</form>");
}

juce::String resultPage (bool completed)
{
    // The title and the sentence depend only on whether the step completed.
    return page (completed ? "Done" : "Stopped",
                 completed ? "<p>The demo store has finished this step. You can close this page.</p>"
                           : "<p>The demo store stopped this step. You can close this page.</p>");
}

juce::String indexPage()
{
    return page ("Zentrova demo store",
                 "<p>A local store for trying the Zentrova client: a made-up catalogue, one demo account, card "
                 "checkout that takes no money. Start the client against it with scripts/start.sh.</p>");
}

juce::String webSitePage (const juce::String& path)
{
    return page ("Web site", "<p>The real store shows its page " + demotext::escapeMarkup (path)
                             + " here. The demo store has no web site.</p>");
}

juce::String notFoundPage()
{
    return page ("Not found", "<p>The demo store has no such page.</p>");
}

juce::String foreignFormPage()
{
    return page ("Refused", "<p>This form was sent from a page that is not the demo store's own, so the demo store "
                            "did nothing with it.</p>");
}

// The first parameter takes "?" and each later one "&"; keys and values are URL-escaped. For
// example, je=user_cancelled gives origin + "/inapp/result?je=user_cancelled", and no parameters
// give the bare address.
juce::String resultAddress (const juce::String& origin, const juce::StringPairArray& parameters)
{
    juce::String query;

    for (int i = 0; i < parameters.size(); ++i)
        query << (i == 0 ? "?" : "&") << juce::URL::addEscapeChars (parameters.getAllKeys()[i], true)
              << "=" << juce::URL::addEscapeChars (parameters.getAllValues()[i], true);

    return origin + demopaths::resultPage() + query;
}
}
