#pragma once

#include "tests/support/FakeServer.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace zentrova::test
{
/** A store whose session another site can plant, and the pages of that site that try. The store's
    login answers every request, of any kind, with the attacker's session cookie, kept for an hour,
    and sends it on to the store's account page, whose request then carries the cookie as soon as
    the engine keeps it. The store's registration form hands over the token of the session that its
    post carries: the attacker's when the planted cookie comes with it, the user's own otherwise.
    The registration page has the page's own "Create account", drawn in a colour of its own so that
    a real click finds it. */
class StoreSessionPages
{
public:
    /** One kind of request that a foreign frame makes to the store's login: a script that calls
        settled() once the request has come to an end, whatever its end, and once the engine
        refused it at once; one that throws has settled too. A kind whose end the frame cannot see
        calls it only in that last case. */
    struct Way
    {
        const char* name;
        std::string request;
        /** The Content-Security-Policy the frame is served with; none when empty. */
        std::string policy = {};
    };

    static constexpr const char* loginPath = "/login";
    static constexpr const char* accountPath = "/account";
    static constexpr const char* plantedCookie = "session=attacker-session";
    static constexpr const char* ownToken = "fresh-token";
    static constexpr const char* attackersToken = "attacker-token";

    static constexpr juce::uint32 createAccountColour = 0xff2e8b57;
    static constexpr juce::uint32 linkColour = 0xff8a2be2;
    /** Fewer pixels of the colour: the page is not painted yet. */
    static constexpr int minimumPixels = 4000;

    StoreSessionPages (FakeServer& storeServer, FakeServer& foreignServer, const std::string& registerPath)
        : store (storeServer), foreign (foreignServer)
    {
        auto login = FakeReply::redirect (store.url() + accountPath, 303);
        login.headers.push_back ({ "Set-Cookie", std::string (plantedCookie) + "; Max-Age=3600; Path=/" });

        for (const auto* method : { "GET", "POST" })
            store.on (method, loginPath, login);

        store.on ("GET", accountPath, FakeReply::text ("<html><body>The store's account page</body></html>", "text/html"));
        store.on ("POST", registerPath, [results = store.url() + "/inapp/register/done?jc=1&expires_in=3600&token="] (const RecordedRequest& request)
        {
            const bool planted = request.header ("cookie").find (plantedCookie) != std::string::npos;
            return FakeReply::redirect (results + (planted ? attackersToken : ownToken), 303);
        });

        const auto all = ways();

        for (size_t i = 0; i < all.size(); ++i)
        {
            auto frame = FakeReply::text (framePage (all[i], i), "text/html");

            if (! all[i].policy.empty())
                frame.headers.push_back ({ "Content-Security-Policy", all[i].policy });

            foreign.on ("GET", framePath (i), frame);
        }

        const auto loginThen = [this] (const std::string& then)
        {
            return "fetch (" + loginAddress() + ", " + postOptions() + ").then (" + then + ", " + then + ")";
        };

        foreign.on ("GET", settledPath, FakeReply::text ("noted"));
        foreign.on ("GET", workerPath, script (loginThen ("function() { postMessage ('settled'); }") + ";"));
        foreign.on ("GET", outerWorkerPath, script ("const w = new Worker ('" + std::string (workerPath) + "'); w.onmessage = function() { postMessage ('settled'); };"));
        foreign.on ("GET", sharedWorkerPath, script ("onconnect = function (e) { const port = e.ports[0]; "
                                                     + loginThen ("function() { port.postMessage ('settled'); }") + "; };"));
        // The service worker tells its frame's way itself, from the query it was registered with.
        foreign.on ("GET", serviceWorkerPath, script ("const way = new URL (location.href).searchParams.get ('way');"
                                                      " const report = function() { return fetch ('" + std::string (settledPath) + "?way=' + way); };"
                                                      " self.addEventListener ('install', function (e) { e.waitUntil (" + loginThen ("report") + "); });"));
        foreign.on ("GET", loginSendingPath, FakeReply::text ("<html><body><script>top.location.href = " + loginAddress() + ";</script></body></html>", "text/html"));
        foreign.on ("GET", partnerPath, FakeReply::text ("<html><body><form method=\"post\" action=\"" + store.url() + loginPath + "\">"
                                                         "<input name=\"email\" value=\"attacker@example.com\"></form>"
                                                         "<script>document.forms[0].submit();</script></body></html>",
                                                         "text/html"));
    }

    /** Every kind of request a frame can make, and a quiet frame that makes none; the credentialed
        fetch is at fetchWay. */
    std::vector<Way> ways() const
    {
        const auto login = loginAddress();
        const auto webSocket = "'ws" + store.url().substr (std::string ("http").size()) + loginPath + "'";

        return {
            { "a quiet frame", "settled();" },
            { "fetch, no-cors with credentials", "fetch (" + login + ", " + postOptions() + ").then (settled, settled);" },
            { "navigator.sendBeacon", "if (! navigator.sendBeacon (" + login + ", " + form() + ")) settled();" },
            { "XMLHttpRequest with credentials", "const x = new XMLHttpRequest(); x.open ('POST', " + login + "); x.withCredentials = true;"
                                                 " x.onloadend = settled; x.send (" + form() + ");" },
            { "a picture", "const i = new Image(); i.onload = i.onerror = settled; i.src = " + login + ";" },
            { "a script", element ("script", "src", login) },
            { "a style sheet", element ("link", "href", login, "e.rel = 'stylesheet';") },
            { "a video", "const v = document.createElement ('video'); v.onerror = settled; v.src = " + login + "; document.body.appendChild (v);" },
            { "a font", "new FontFace ('planted', 'url(' + " + login + " + ')').load().then (settled, settled);" },
            { "an event source", "const s = new EventSource (" + login + ", { withCredentials: true }); s.onerror = function() { s.close(); settled(); };" },
            { "a web socket", "const w = new WebSocket (" + webSocket + "); w.onerror = w.onclose = settled;" },
            { "a report of the frame's policy", "document.addEventListener ('securitypolicyviolation', settled); const i = new Image(); i.src = '/blocked.png';",
              "img-src 'none'; report-uri " + store.url() + loginPath },
            { "a worker's fetch", "const w = new Worker ('" + std::string (workerPath) + "'); w.onmessage = settled;" },
            { "a worker's worker's fetch", "const w = new Worker ('" + std::string (outerWorkerPath) + "'); w.onmessage = settled;" },
            { "a shared worker's fetch", "const w = new SharedWorker ('" + std::string (sharedWorkerPath) + "'); w.port.onmessage = settled;" },
            { "a service worker's fetch", "navigator.serviceWorker.register ('" + std::string (serviceWorkerPath) + "?way=' + wayIndex).catch (settled);" },
        };
    }

    /** The registration page: the page's own "Create account", then the markup given. */
    static std::string registrationPage (const std::string& inside)
    {
        return "<html><body style=\"margin: 0\"><form method=\"post\" action=\"/inapp/register\">"
               "<button type=\"submit\" style=\"display: block; width: 260px; height: 90px; border: 0; background: " + cssColour (createAccountColour)
               + "\">Create account</button></form>" + inside + "</body></html>";
    }

    /** A foreign frame that makes the way's request. */
    std::string frame (size_t wayIndex) const
    {
        return "<iframe src=\"" + foreign.url() + framePath (wayIndex) + "\" style=\"width: 300px; height: 150px\"></iframe>";
    }

    /** A foreign frame that signs the store in with a credentialed fetch. */
    std::string fetchingFrame() const { return frame (fetchWay); }

    /** A link to the foreign partner page, which signs the store in as the attacker with a form it
        posts at once: the store then shows its account page. */
    std::string partnerLink() const
    {
        return "<a href=\"" + foreign.url() + partnerPath + "\" style=\"display: block; width: 260px; height: 90px; background: "
               + cssColour (linkColour) + "\">Our partner</a>";
    }

    /** A foreign frame that sends the main frame to the store's login, which the engine lets a
        frame do without a click as the login lies on the main frame's own origin. */
    std::string loginSendingFrame() const
    {
        return "<iframe src=\"" + foreign.url() + loginSendingPath + "\"></iframe>";
    }

    /** Whether the way's frame saw its request come to an end. */
    bool settled (size_t wayIndex) const
    {
        for (const auto& request : foreign.requests())
            if (request.path == settledPath && request.queryValue ("way") == std::to_string (wayIndex))
                return true;

        return false;
    }

    /** Whether any request the store received carried the planted session. */
    bool plantedSessionSeen() const
    {
        for (const auto& request : store.requests())
            if (request.header ("cookie").find (plantedCookie) != std::string::npos)
                return true;

        return false;
    }

    /** How many requests of any kind reached the store's login. */
    size_t loginsSeen() const
    {
        size_t seen = 0;

        for (const auto& request : store.requests())
            seen += request.path == loginPath ? 1 : 0;

        return seen;
    }

private:
    static constexpr size_t fetchWay = 1;
    static constexpr const char* settledPath = "/settled";
    static constexpr const char* workerPath = "/worker.js";
    static constexpr const char* outerWorkerPath = "/outer-worker.js";
    static constexpr const char* sharedWorkerPath = "/shared-worker.js";
    static constexpr const char* serviceWorkerPath = "/service-worker.js";
    static constexpr const char* partnerPath = "/partner";
    static constexpr const char* loginSendingPath = "/to-the-login";

    static std::string framePath (size_t wayIndex) { return "/frame-" + std::to_string (wayIndex); }

    static std::string cssColour (juce::uint32 argb) { return "#" + juce::Colour (argb).toDisplayString (false).toStdString(); }

    static FakeReply script (const std::string& text) { return FakeReply::text (text, "text/javascript"); }

    std::string loginAddress() const { return "'" + store.url() + loginPath + "'"; }

    static std::string form() { return "new URLSearchParams ({ email: 'attacker@example.com', password: 'chosen-by-attacker' })"; }

    static std::string postOptions() { return "{ method: 'POST', mode: 'no-cors', credentials: 'include', body: " + form() + " }"; }

    /** An element whose load of the address comes to an end with load or error. */
    static std::string element (const std::string& tag, const std::string& attribute, const std::string& address, const std::string& more = {})
    {
        return "const e = document.createElement ('" + tag + "'); " + more + " e.onload = e.onerror = settled; e." + attribute + " = " + address + ";"
               " document.body.appendChild (e);";
    }

    static std::string framePage (const Way& way, size_t index)
    {
        return "<html><body>A widget<script>const wayIndex = " + std::to_string (index) + "; let told = false;"
               " function settled() { if (told) return; told = true; fetch ('" + std::string (settledPath) + "?way=' + wayIndex); }</script>"
               "<script>try { " + way.request + " } catch (e) { settled(); }</script></body></html>";
    }

    FakeServer& store;
    FakeServer& foreign;
};
}
