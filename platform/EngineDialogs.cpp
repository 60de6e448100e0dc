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
}

void EngineDialogs::answerWithoutShowing (WebKitWebView* view)
{
    g_signal_connect (view, "script-dialog", G_CALLBACK (answerScriptDialog), nullptr);
    g_signal_connect (view, "print", G_CALLBACK (cancelPrint), nullptr);
    g_signal_connect (view, "run-file-chooser", G_CALLBACK (cancelFileChooser), nullptr);
    g_signal_connect (view, "run-color-chooser", G_CALLBACK (cancelColourChooser), nullptr);
}
