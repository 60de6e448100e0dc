#pragma once

#include <gio/gio.h>

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

/** Whether the web engine's process that shows a view's page answers, in the helper of a web view.
    A script that never returns, a frame's included, keeps that process from taking any input, the
    page's own buttons included.

    The engine says so itself (`is-web-process-responsive`), but only once it waited in vain for an
    answer to what it sent the process: keys and the wheel, never a click, nor a script the view
    runs. So the view is also asked, once a page shows, to run a script that does nothing in a
    world of its own, which the page can neither see nor change, one at a time: while the answer to
    one is overdue by as long as the engine itself waits, the page does not answer either. */
class PageResponsiveness
{
public:
    /** Told each time whether the page answers changes; a new view's page answers. */
    using Changed = std::function<void (bool answers)>;

    /** How often the view is asked, and how long an answer may take: the engine's own time. */
    static constexpr guint askIntervalMs = 1000;
    static constexpr gint64 answerTimeMs = 3000;

    PageResponsiveness (WebKitWebView* view, Changed changed);
    ~PageResponsiveness();

    PageResponsiveness (const PageResponsiveness&) = delete;
    PageResponsiveness& operator= (const PageResponsiveness&) = delete;

    /** The main frame shows a new page, whose process has just answered: what was asked of the
        page before counts no more. */
    void pageCommitted();

    bool answers() const { return answering; }

private:
    static gboolean askAgain (gpointer self);
    static void answered (GObject* view, GAsyncResult* result, gpointer self);
    static void engineChanged (GObject* view, GParamSpec*, gpointer self);

    void ask();
    void forgetQuestion();
    void update();

    WebKitWebView* view;
    Changed changed;
    guint askSource = 0;
    gulong engineSignal = 0;
    GCancellable* question = nullptr;
    gint64 askedAt = 0;
    bool pageShown = false;
    bool overdue = false;
    bool answering = true;
};
