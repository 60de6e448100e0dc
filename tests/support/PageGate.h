#pragma once

#include "tests/support/FakeServer.h"

#include <atomic>
#include <string>

namespace zentrova::test
{
/** Holds a page's next step until the test has seen what it waits for (a request at the server,
    a line in the log): the page asks its own server until the test opens the gate. A page that
    moved on in the meantime never takes the step, so no step depends on how fast the machine is. */
class PageGate
{
public:
    static constexpr const char* path = "/gate";

    /** Lets the server answer the pages of its origin. */
    void serve (FakeServer& server)
    {
        server.on ("GET", path, [this] (const RecordedRequest&)
        {
            auto reply = FakeReply::text (isOpen ? "open" : "shut");
            reply.headers.push_back ({ "Cache-Control", "no-store" });
            return reply;
        });
    }

    /** A script that runs the statement once the gate is open. */
    static std::string then (const std::string& statement)
    {
        return "<script>(function ask() {"
               " const again = function() { setTimeout (ask, " + std::to_string (askAgainMs) + "); };"
               " fetch ('" + std::string (path) + "', { cache: 'no-store' }).then (function (r) { return r.text(); })"
               ".then (function (t) { if (t == 'open') { " + statement + " } else { again(); } }, again); })();</script>";
    }

    /** A statement that keeps the page's engine busy while the gate is open: the page asks its
        server over and over without ever giving way, so its process runs no other script and
        takes no input, and answers again once the gate shuts. */
    static std::string busyWhileOpen()
    {
        return "for (;;) { const r = new XMLHttpRequest(); r.open ('GET', '" + std::string (path) + "', false); r.send ();"
               " if (r.responseText != 'open') break;"
               " for (const t = Date.now(); Date.now() - t < " + std::to_string (askAgainMs) + ";) {} }";
    }

    void open() { isOpen = true; }
    void shut() { isOpen = false; }

private:
    /** How soon a page asks again: only how often, never how long it waits. */
    static constexpr int askAgainMs = 50;

    std::atomic<bool> isOpen { false };
};
}
