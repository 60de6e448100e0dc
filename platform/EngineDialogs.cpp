#include "platform/EngineDialogs.h"

#include <webkit2/webkit2.h>

namespace
{
/** An alert only goes away; confirm is declined and prompt gives no text, as when dismissed; a
    page that asks before it is left is let go, as the way out of a flow leaves it. */
gboolean answerScriptDialog (WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
    switch (webkit_script_dialog_get_dialog_type (dialog))
    {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed (dialog, FALSE);
            break;

        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed (dialog, TRUE);
            break;

        case WEBKIT_SCRIPT_DIALOG_ALERT:
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
        default:
            break;
    }

    return TRUE;
}

/** Handled, so the engine neither prints nor runs its print dialog's loop. */
gboolean cancelPrint (WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    return TRUE;
}

gboolean cancelFileChooser (WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
{
    webkit_file_chooser_request_cancel (request);
    return TRUE;
}

gboolean cancelColourChooser (WebKitWebView*, WebKitColorChooserRequest* request, gpointer)
{
    webkit_color_chooser_request_cancel (request);
    return TRUE;
}

/** The engine's sign-in form would lie over the page that shows, and send what is typed into it
    to whichever frame asked. */
gboolean cancelAuthentication (WebKitWebView*, WebKitAuthenticationRequest* request, gpointer)
{
    webkit_authentication_request_cancel (request);
    return TRUE;
}

/** Of every kind, the ones to come included: a request nobody answers is granted by the engine
    itself for some kinds (pointer lock). */
gboolean denyPermission (WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    webkit_permission_request_deny (request);
    return TRUE;
}

/** Handled, so the engine shows no menu. */
gboolean refuseContextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}

/** The view's own handler would show the page's title beside the pointer: no handler after this
    one runs, and no tooltip shows. */
gboolean refuseTooltip (GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer)
{
    g_signal_stop_emission_by_name (widget, "query-tooltip");
    return FALSE;
}
}

void EngineDialogs::answerWithoutShowing (WebKitWebView* view)
{
    g_signal_connect (view, "script-dialog", G_CALLBACK (answerScriptDialog), nullptr);
    g_signal_connect (view, "print", G_CALLBACK (cancelPrint), nullptr);
    g_signal_connect (view, "run-file-chooser", G_CALLBACK (cancelFileChooser), nullptr);
    g_signal_connect (view, "run-color-chooser", G_CALLBACK (cancelColourChooser), nullptr);
    g_signal_connect (view, "authenticate", G_CALLBACK (cancelAuthentication), nullptr);
    g_signal_connect (view, "permission-request", G_CALLBACK (denyPermission), nullptr);
    g_signal_connect (view, "context-menu", G_CALLBACK (refuseContextMenu), nullptr);
    g_signal_connect (view, "query-tooltip", G_CALLBACK (refuseTooltip), nullptr);
}
