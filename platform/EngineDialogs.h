#pragma once

// The engine asks the user nothing of its own and shows nothing beside the page: what it would ask
// is answered here, at once and unseen, as a user who said no would answer it, except that a page
// may always be left. Every signal of the engine's view and of its context, with the helper's
// answer: answered here where unmarked; H: by the helper's own handler (WebViewHelper); E: the
// engine's default is kept.
//
// Answered here, so that nothing shows:
// - script-dialog: an alert goes away, confirm is declined, prompt gives no text, and a page that
//   asks to stay when it is left is let go.
// - print: nothing is printed and no print dialog runs.
// - run-file-chooser, run-color-chooser: cancelled.
// - authenticate: cancelled, and with it the load that asked; the engine's sign-in form would lie
//   over the page and send what is typed into it to whichever frame asked.
// - permission-request: denied, whatever its kind (geolocation, notifications, camera and
//   microphone, device lists, media keys, missing media plug-ins, pointer lock, the clipboard,
//   another site's data, and kinds to come); unanswered, the engine grants pointer lock itself,
//   which then takes every click.
// - context-menu, and the keyboard's menu key, which asks for it: no menu. Its items go back,
//   reload, open new windows and save files outside the flow, and while it is up it takes the next
//   click, the way out's included. No page of the store needs it: keys copy and paste.
// - query-tooltip (the view's widget): no tooltip; it would show a page's text in a window of its
//   own beside the pointer, past the page's edges.
//
// Shown, as the store's own pages need it:
// - show-option-menu (E): the menu of a <select>, which a card page's expiry date or country may
//   need. It opens only on the user's own click or keys on the element (no page can open it by
//   script), lists only that page's options beside the element, and the next click anywhere
//   closes it.
//
// Nothing to show:
// - decide-policy (H): a new window, a response the engine would save, and a navigation to
//   anything but http or https (the view's own address aside) are refused.
// - create (E), ready-to-show (E), run-as-modal (E): a new window's navigation is refused before
//   the engine asks for a view, and the engine makes none itself.
// - close (E): a page that closes itself is left showing; only the flow ends it.
// - enter-fullscreen, leave-fullscreen (E): the element fills the view; the view's window lies
//   inside the program's window, where no window manager makes it larger. The detail page's video
//   player uses it.
// - show-notification (E): no origin is ever allowed notifications (see permission-request, and
//   the context's initialize-notification-permissions, which grants none).
// - query-permission-state (E): it only tells a page whether it would have to ask, and every ask
//   is denied.
// - load-failed-with-tls-errors (E): the load fails as any other (load-failed) and the engine's
//   error page shows inside the view; nothing asks to accept the certificate.
// - load-changed, load-failed, resource-load-started, web-process-terminated (H): read for the
//   flow's reports; web-process-crashed (E), its older form.
// - mouse-target-changed, insecure-content-detected, submit-form, user-message-received (E):
//   nothing shown, and the view has no status bar for a link's address.
// - The context: download-started (H) cancels a download before it touches the disk;
//   initialize-notification-permissions (E) grants none; initialize-web-extensions (E) is given no
//   extension folder, so none loads; automation-started and user-message-received (E) never come,
//   as no automation is allowed and no extension sends.
// - The view's widget: popup-menu (the menu key) and query-tooltip are above; a drag that the
//   user starts on the page shows its image under the pointer until the button is released, as
//   every drag does; its other signals show nothing.

typedef struct _WebKitWebView WebKitWebView;

/** Answers what the web engine would otherwise ask the user or show beside a page, in the helper
    of a web view (see the list above). The store's in-app pages need none of it, and each would
    cover the page, take the user's input for whichever frame asked, or open a window of its own
    that outlives the flow. */
class EngineDialogs
{
public:
    /** Answers the view's dialogs, sign-ins, permission requests, menus and tooltips from now on. */
    static void answerWithoutShowing (WebKitWebView* view);
};
