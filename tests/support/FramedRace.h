#pragma once

#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zentrova::test
{
/** A foreign page posts a form to a store address while a store page that it shows in a frame
    navigates to the same address, by a link or by a form post of its own. The store answers every
    request there with a redirect to a result; the answer to the foreign post waits until the framed
    page's request arrived, and the framed page goes only once the foreign post arrived, so the
    engine has decided both navigations before it follows the foreign post's redirect. The store's
    routes live as long as the store, whatever becomes of this object. */
class FramedRace
{
public:
    /** The framed page's request arrives within a page's wait on any machine; a broken page only
        makes the post's answer late. */
    static constexpr std::chrono::milliseconds longestWait { webWaitMs };

    FramedRace (FakeServer& storeToUse, const std::string& pathToUse, const std::string& resultAddress)
        : store (storeToUse), path (pathToUse)
    {
        store.on ("POST", path, [state = state, resultAddress, framedPrefix = path + framedSuffix] (const RecordedRequest& request)
        {
            if (request.header ("referer").find (framedPrefix) != std::string::npos)
                state->noteFramed();
            else
                state->awaitFramed();

            return FakeReply::redirect (resultAddress, 303);
        });
        store.on ("GET", path, [state = state, resultAddress] (const RecordedRequest&)
        {
            state->noteFramed();
            return FakeReply::redirect (resultAddress, 302);
        });
        store.on ("GET", path + goSuffix, [state = state] (const RecordedRequest&)
        {
            auto reply = FakeReply::text (state->hasPosted() ? "go" : "wait");
            reply.headers.push_back ({ "Cache-Control", "no-store" });
            return reply;
        });
        store.on ("GET", framedPage (false), FakeReply::text (framedBody ("<a href=\"" + path + "\">continue</a>", "document.links[0].click();"), "text/html"));
        store.on ("GET", framedPage (true), FakeReply::text (framedBody ("<form method=\"post\" action=\"" + path + "\"><input name=\"step\" value=\"2\"></form>",
                                                                         "document.forms[0].submit();"),
                                                             "text/html"));
    }

    /** The foreign page's body: the framed store page, which links or posts, and the form that
        posts the fields (name, value) to the store once the frame has first loaded. */
    std::string foreignBody (bool framedPagePosts, const std::vector<std::pair<std::string, std::string>>& fields) const
    {
        std::string inputs;

        for (const auto& [name, value] : fields)
            inputs += "<input name=\"" + name + "\" value=\"" + value + "\">";

        return "<form method=\"post\" action=\"" + store.url() + path + "\">" + inputs + "</form>"
               "<iframe onload=\"if (! this.posted) { this.posted = true; document.forms[0].submit(); }\" src=\"" + store.url() + framedPage (framedPagePosts) + "\"></iframe>";
    }

private:
    static constexpr const char* goSuffix = "-go";
    static constexpr const char* framedSuffix = "-framed-";
    static constexpr int askAgainMs = 50;

    struct State
    {
        void noteFramed()
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                framed = true;
            }

            changed.notify_all();
        }

        void awaitFramed()
        {
            std::unique_lock<std::mutex> lock (mutex);
            posted = true;
            changed.wait_for (lock, longestWait, [this] { return framed; });
        }

        bool hasPosted()
        {
            std::lock_guard<std::mutex> lock (mutex);
            return posted;
        }

        std::mutex mutex;
        std::condition_variable changed;
        bool posted = false, framed = false;
    };

    std::string framedPage (bool posts) const { return path + framedSuffix + (posts ? "post" : "link"); }

    /** A store page that navigates once the foreign post has arrived. */
    std::string framedBody (const std::string& body, const std::string& navigate) const
    {
        return "<html><body>" + body + "<script>(function ask() {"
               " const again = function() { setTimeout (ask, " + std::to_string (askAgainMs) + "); };"
               " fetch ('" + path + goSuffix + "', { cache: 'no-store' }).then (function (r) { return r.text(); })"
               ".then (function (t) { if (t == 'go') { " + navigate + " } else { again(); } }, again); })();</script></body></html>";
    }

    FakeServer& store;
    const std::string path;
    std::shared_ptr<State> state = std::make_shared<State>();
};
}
