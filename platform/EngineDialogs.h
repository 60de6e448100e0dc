#pragma once

typedef struct _WebKitWebView WebKitWebView;

/** What the web engine would otherwise show beside a page, in the helper of a web view: script
    dialogs, printing, and the file and colour choosers. The store's in-app pages need none of them,
    and each would cover the page or open a window of its own that outlives the flow, so each is
    answered at once and nothing is shown: as a user who dismissed it would, except that a page may
    always be left. */
class EngineDialogs
{
public:
    /** Answers the view's dialogs from now on. */
    static void answerWithoutShowing (WebKitWebView* view);
};
