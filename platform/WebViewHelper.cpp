#include "platform/WebViewHelper.h"

#include "platform/WebViewChannel.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int statusBadArguments = 2;
constexpr int statusNoDisplay = 3;
constexpr int expectedArgumentCount = 5;
constexpr const char* cacheFolderName = "cache";
constexpr const char* cookieFileName = "cookies.sqlite";

bool parseNumber (const std::string& text, unsigned long long& value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    errno = 0;
    value = std::strtoull (text.c_str(), nullptr, 10);
    return errno == 0;
}

/** One helper: its view, its socket and the load decisions it waits for. */
class Helper
{
public:
    Helper (int socketFd, const char* dataFolder, const char* background)
        : channel (socketFd)
    {
        createView (dataFolder, background);
    }

    int run()
    {
        plug = gtk_plug_new (0);
        gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
        g_signal_connect (plug, "destroy", G_CALLBACK (gtk_main_quit), nullptr);
        gtk_widget_show_all (plug);

        const auto windowId = static_cast<unsigned long long> (gtk_plug_get_id (GTK_PLUG (plug)));

        if (! channel.send ({ WebViewHelper::window, std::to_string (windowId), {} }))
            return EXIT_FAILURE;

        g_unix_fd_add (channel.getFd(), static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR), socketReady, this);
        gtk_main();
        return EXIT_SUCCESS;
    }

private:
    void createView (const char* dataFolder, const char* background)
    {
        const auto cacheFolder = std::string (dataFolder) + "/" + cacheFolderName;
        auto* dataManager = webkit_website_data_manager_new ("base-data-directory", dataFolder,
                                                             "base-cache-directory", cacheFolder.c_str(),
                                                             nullptr);
        auto* context = webkit_web_context_new_with_website_data_manager (dataManager);
        g_object_unref (dataManager);

        // Cookies belong to the profile too, so that a page's sign-in outlives the view.
        const auto cookieFile = std::string (dataFolder) + "/" + cookieFileName;
        webkit_cookie_manager_set_persistent_storage (webkit_web_context_get_cookie_manager (context),
                                                      cookieFile.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

        // Software drawing: the view lives in an embedded window, often on a virtual display.
        auto* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

        view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
        g_object_unref (settings);
        g_object_unref (context);

        GdkRGBA colour;

        if (gdk_rgba_parse (&colour, background))
            webkit_web_view_set_background_color (view, &colour);

        g_signal_connect (view, "decide-policy", G_CALLBACK (decidePolicy), this);
        g_signal_connect (view, "load-changed", G_CALLBACK (loadChanged), this);
        g_signal_connect (view, "load-failed", G_CALLBACK (loadFailed), this);
    }

    void tell (const char* kind, std::string first = {}, std::string second = {})
    {
        if (! channel.send ({ kind, std::move (first), std::move (second) }))
            gtk_main_quit();
    }

    static gboolean socketReady (gint, GIOCondition, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);
        std::vector<WebViewChannel::Message> messages;
        const bool open = helper.channel.receive (messages);

        for (const auto& message : messages)
            helper.handle (message);

        if (open)
            return G_SOURCE_CONTINUE;

        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    void handle (const WebViewChannel::Message& message)
    {
        if (message.kind == WebViewHelper::load)
            webkit_web_view_load_uri (view, message.first.c_str());
        else if (message.kind == WebViewHelper::decide)
            decide (message.first, message.second == WebViewHelper::allowed);
    }

    void decide (const std::string& idText, bool allow)
    {
        unsigned long long id = 0;

        if (! parseNumber (idText, id))
            return;

        const auto pending = decisions.find (id);

        if (pending == decisions.end())
            return;

        if (allow)
            webkit_policy_decision_use (pending->second);
        else
            webkit_policy_decision_ignore (pending->second);

        g_object_unref (pending->second);
        decisions.erase (pending);
    }

    static std::string addressOf (WebKitNavigationAction* action)
    {
        const auto* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
        return uri != nullptr ? uri : "";
    }

    /** Loads into the page itself wait for the web view's answer; loads into a new window are
        refused here and only reported, as no page of ours opens a second window. */
    static gboolean decidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);

        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;

        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));

        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        {
            helper.tell (WebViewHelper::newWindow, addressOf (action));
            webkit_policy_decision_ignore (decision);
            return TRUE;
        }

        const auto* frameName = webkit_navigation_action_get_frame_name (action);

        if (frameName != nullptr && *frameName != '\0')
            return FALSE;

        const auto id = ++helper.lastDecisionId;
        helper.decisions[id] = WEBKIT_POLICY_DECISION (g_object_ref (decision));
        helper.tell (WebViewHelper::aboutToLoad, std::to_string (id), addressOf (action));
        return TRUE;
    }

    static void loadChanged (WebKitWebView* webView, WebKitLoadEvent event, gpointer user)
    {
        if (event != WEBKIT_LOAD_FINISHED)
            return;

        // A first load that failed before any page was shown ends with no page at all.
        const auto* uri = webkit_web_view_get_uri (webView);

        if (uri != nullptr && *uri != '\0')
            static_cast<Helper*> (user)->tell (WebViewHelper::finished, uri);
    }

    /** Reported, and left to the engine, which shows its own error page. A load that the web view
        refused itself ends as an interrupted load: that is its answer, not a failure. */
    static gboolean loadFailed (WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer user)
    {
        if (error != nullptr && g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;

        static_cast<Helper*> (user)->tell (WebViewHelper::failed, error != nullptr ? error->message : "unknown error");
        return FALSE;
    }

    WebViewChannel channel;
    WebKitWebView* view = nullptr;
    GtkWidget* plug = nullptr;
    std::map<unsigned long long, WebKitPolicyDecision*> decisions;
    unsigned long long lastDecisionId = 0;
};

int runHelper (int argc, char* argv[])
{
    unsigned long long fd = 0;

    if (argc != expectedArgumentCount || ! parseNumber (argv[2], fd) || fd > static_cast<unsigned long long> (INT32_MAX))
        return statusBadArguments;

    // The engine cannot draw into a foreign window through Wayland.
    gdk_set_allowed_backends ("x11");

    if (! gtk_init_check (nullptr, nullptr))
        return statusNoDisplay;

    Helper helper (static_cast<int> (fd), argv[3], argv[4]);
    return helper.run();
}
}

bool WebViewHelper::isHelperStart (int argc, char* argv[])
{
    return argc >= 2 && std::strcmp (argv[1], argument) == 0;
}

void WebViewHelper::runAndExit (int argc, char* argv[])
{
    _exit (runHelper (argc, argv));
}
