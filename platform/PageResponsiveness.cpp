#include "platform/PageResponsiveness.h"

#include <webkit2/webkit2.h>

#include <utility>

namespace
{
/** The world the question runs in: the page's own scripts run in another. */
constexpr const char* questionWorld = "zentrova-responsiveness";
/** A script that does nothing: only its answer counts. */
constexpr const char* questionScript = "0";
constexpr gint64 microsecondsPerMs = 1000;
}

PageResponsiveness::PageResponsiveness (WebKitWebView* webView, Changed onChange)
    : view (webView),
      changed (std::move (onChange))
{
    engineSignal = g_signal_connect (view, "notify::is-web-process-responsive", G_CALLBACK (engineChanged), this);
    askSource = g_timeout_add (askIntervalMs, askAgain, this);
}

PageResponsiveness::~PageResponsiveness()
{
    g_source_remove (askSource);
    g_signal_handler_disconnect (view, engineSignal);
    forgetQuestion();
}

// The page before may have been shown by another of the engine's processes, which may never
// answer what it was asked.
void PageResponsiveness::pageCommitted()
{
    pageShown = true;
    forgetQuestion();
    overdue = false;
    update();
}

gboolean PageResponsiveness::askAgain (gpointer self)
{
    static_cast<PageResponsiveness*> (self)->ask();
    return G_SOURCE_CONTINUE;
}

// One question at a time: a page that does not answer is asked nothing more until it does.
void PageResponsiveness::ask()
{
    if (! pageShown)
        return;

    if (question != nullptr)
    {
        overdue = g_get_monotonic_time() - askedAt >= answerTimeMs * microsecondsPerMs;
        update();
        return;
    }

    question = g_cancellable_new();
    askedAt = g_get_monotonic_time();
    webkit_web_view_evaluate_javascript (view, questionScript, -1, questionWorld, nullptr, question, answered, this);
}

// A forgotten question is answered as cancelled, also once this object is gone: only the answer to
// the question still asked touches it. Any other answer, an error included, came from the page's
// process.
void PageResponsiveness::answered (GObject* webView, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;

    if (auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (webView), result, &error))
        g_object_unref (value);

    const bool forgotten = g_error_matches (error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error (&error);

    if (forgotten)
        return;

    auto& responsiveness = *static_cast<PageResponsiveness*> (self);
    g_clear_object (&responsiveness.question);
    responsiveness.overdue = false;
    responsiveness.update();
}

void PageResponsiveness::engineChanged (GObject*, GParamSpec*, gpointer self)
{
    static_cast<PageResponsiveness*> (self)->update();
}

void PageResponsiveness::forgetQuestion()
{
    if (question == nullptr)
        return;

    g_cancellable_cancel (question);
    g_clear_object (&question);
}

void PageResponsiveness::update()
{
    const bool nowAnswering = webkit_web_view_get_is_web_process_responsive (view) && ! overdue;

    if (nowAnswering == answering)
        return;

    answering = nowAnswering;
    changed (answering);
}
