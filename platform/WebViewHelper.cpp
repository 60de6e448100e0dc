#include "platform/WebViewHelper.h"

#include "platform/EngineDialogs.h"
#include "platform/EnginePageProcesses.h"
#include "platform/HangUpWatch.h"
#include "platform/MainFrameLoads.h"
#include "platform/PageResponsiveness.h"
#include "platform/WebViewChannel.h"
#include "platform/WebViewReport.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int statusBadArguments = 2;
constexpr int statusNoDisplay = 3;
constexpr int expectedArgumentCount = 6;
constexpr const char* cacheFolderName = "cache";
constexpr const char* cookieFileName = "cookies.sqlite";
constexpr const char* contentRulesFolderName = "content-rules";
/** The one set of content rules a profile keeps: each new set replaces it. */
constexpr const char* heldRulesIdentifier = "held";

/** WebKit's policy error for a load that its content rules blocked; the public list lacks it. */
constexpr int blockedByContentRules = 104;

bool parseNumber (const std::string& text, unsigned long long& value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    errno = 0;
    value = std::strtoull (text.c_str(), nullptr, 10);
    return errno == 0;
}

/** The page a navigation is made from, as the engine tells it: the referrer, which a page cannot
    set to another origin's address; empty when the page withheld it. */
std::string makerOf (WebKitURIRequest* request)
{
    auto* headers = webkit_uri_request_get_http_headers (request);
    const auto* referrer = headers != nullptr ? soup_message_headers_get_one (headers, "Referer") : nullptr;
    return referrer != nullptr ? referrer : "";
}

/** Only a GET carries no body; an address that is no web address has no method at all. */
bool isGet (WebKitURIRequest* request)
{
    const auto* method = webkit_uri_request_get_http_method (request);
    return method == nullptr || g_ascii_strcasecmp (method, "GET") == 0;
}

/** The request as the record of loads takes it: a page made it when it carries a body. */
MainFrameLoads::Request requestOf (WebKitURIRequest* request)
{
    const auto* uri = webkit_uri_request_get_uri (request);
    return { uri != nullptr ? uri : "", makerOf (request), ! isGet (request) };
}

/** A link or a form: a page started the navigation, whatever referrer it let the engine send. */
bool isStartedByPage (WebKitNavigationAction* action)
{
    switch (webkit_navigation_action_get_navigation_type (action))
    {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return true;

        default:
            return false;
    }
}

bool isWebScheme (const std::string& address)
{
    const auto scheme = address.substr (0, address.find (':'));
    return g_ascii_strcasecmp (scheme.c_str(), "http") == 0 || g_ascii_strcasecmp (scheme.c_str(), "https") == 0;
}

/** Anything but an inline disposition asks the engine to save the response. */
bool isAttachment (WebKitURIResponse* response)
{
    auto* headers = webkit_uri_response_get_http_headers (response);
    const auto* disposition = headers != nullptr ? soup_message_headers_get_one (headers, "Content-Disposition") : nullptr;

    if (disposition == nullptr)
        return false;

    std::string type (disposition);
    type = type.substr (0, type.find (';'));
    type.erase (0, type.find_first_not_of (" \t"));
    type.erase (type.find_last_not_of (" \t") + 1);
    return ! type.empty() && g_ascii_strcasecmp (type.c_str(), "inline") != 0;
}

/** An address too long for a report is reported by its origin, which every reader of the report
    needs and which no page can lengthen. */
std::string reportableAddress (const char* uri)
{
    if (std::strlen (uri) <= WebViewHelper::maxAddressBytes)
        return uri;

    auto* origin = webkit_security_origin_new_for_uri (uri);
    auto* text = webkit_security_origin_to_string (origin);
    const std::string address = text != nullptr ? std::string (text) + "/" : std::string();
    g_free (text);
    webkit_security_origin_unref (origin);
    return address;
}

std::string jsonText (const std::string& text)
{
    std::string quoted = "\"";

    for (const auto c : text)
    {
        if (c == '\\' || c == '"')
            quoted += '\\';

        quoted += c;
    }

    return quoted + "\"";
}

/** What a blocking rule adds to its trigger for whatever a frame inside the page asks for: with no
    resource type named, the trigger takes every type the engine knows (documents, scripts, style
    sheets, pictures, fonts, media, fetches, beacons, web sockets and all others). */
constexpr const char* framedRequestTrigger = R"(,"load-context":["child-frame"])";

/** Adds a rule that blocks what matches each filter, one a line, and the trigger's further
    conditions. */
void addBlockingRules (std::string& rules, const std::string& filters, const std::string& conditions)
{
    size_t start = 0;

    while (start < filters.size())
    {
        auto end = filters.find ('\n', start);

        if (end == std::string::npos)
            end = filters.size();

        if (end > start)
        {
            if (rules.size() > 1)
                rules += ",";

            rules += R"({"trigger":{"url-filter":)" + jsonText (filters.substr (start, end - start))
                   + R"(,"url-filter-is-case-sensitive":true)" + conditions + R"(},"action":{"type":"block"}})";
        }

        start = end + 1;
    }
}

/** Workers that a frame can start and that outlive it, by the engine's names of their features: the
    content rules never see their requests as a frame's. */
constexpr const char* workersBeyondFrames[] = { "ServiceWorkers", "SharedWorker" };

/** Content rules that block every address matching one of the held filters, and every request
    that a frame inside the page makes to an address matching one of the framed filters. */
std::string blockingRules (const std::string& heldFilters, const std::string& framedFilters)
{
    std::string rules = "[";
    addBlockingRules (rules, heldFilters, {});
    addBlockingRules (rules, framedFilters, framedRequestTrigger);
    return rules + "]";
}

/** What the content rules hold: addresses, in any frame, and addresses that frames inside the page
    never reach; URL filters one a line. */
struct HeldFilters
{
    std::string addresses, framedRequests;

    bool isEmpty() const { return addresses.empty() && framedRequests.empty(); }
    bool operator== (const HeldFilters& other) const { return addresses == other.addresses && framedRequests == other.framedRequests; }
    bool operator!= (const HeldFilters& other) const { return ! operator== (other); }
};

/** One helper: its view, its socket, the held addresses and what it knows of the main frame's
    navigations. */
class Helper
{
public:
    Helper (int socketFd, const char* dataFolder, const char* background, bool siteDataInMemory)
        : channel (socketFd),
          ruleStore (webkit_user_content_filter_store_new ((std::string (dataFolder) + "/" + contentRulesFolderName).c_str()))
    {
        createView (createContext (dataFolder, siteDataInMemory), background);
        removeOtherRuleSets();
        responsiveness = std::make_unique<PageResponsiveness> (view, [this] (bool answers)
        {
            tell (WebViewHelper::answering, answers ? WebViewHelper::answers : WebViewHelper::doesNotAnswer);
        });
    }

    ~Helper()
    {
        g_object_unref (ruleStore);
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
        HangUpWatch::endProcessOnHangUp (channel.getFd(), EXIT_SUCCESS, EnginePageProcesses::end);
        gtk_main();
        return EXIT_SUCCESS;
    }

private:
    /** The engine's context, whose site data lives in the profile or in this helper's memory. */
    static WebKitWebContext* createContext (const char* dataFolder, bool siteDataInMemory)
    {
        if (siteDataInMemory)
        {
            auto* dataManager = webkit_website_data_manager_new_ephemeral();
            auto* context = webkit_web_context_new_with_website_data_manager (dataManager);
            g_object_unref (dataManager);
            return context;
        }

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
        return context;
    }

    void createView (WebKitWebContext* context, const char* background)
    {
        g_signal_connect (context, "download-started", G_CALLBACK (cancelDownload), nullptr);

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
        g_signal_connect (view, "resource-load-started", G_CALLBACK (resourceLoadStarted), this);
        g_signal_connect (view, "web-process-terminated", G_CALLBACK (webProcessTerminated), this);
        EngineDialogs::answerWithoutShowing (view);
    }

    /** A message too large to frame is dropped, which no report is (see WebViewReport); only a
        peer that is gone ends the helper. */
    void tell (const WebViewChannel::Message& message)
    {
        if (WebViewChannel::fits (message) && ! channel.send (message))
            gtk_main_quit();
    }

    void tell (const char* kind, std::string first = {}, std::string second = {})
    {
        tell ({ kind, std::move (first), std::move (second) });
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
            load (message.first);
        else if (message.kind == WebViewHelper::hold)
            hold ({ message.first, message.second });
    }

    /** Waits while the held addresses are being compiled, so that no page loads unheld. */
    void load (const std::string& address)
    {
        if (compiling)
        {
            waitingLoads.push_back (address);
            return;
        }

        if (! holdFailure.empty())
        {
            tell (WebViewHelper::failed, holdFailure);
            return;
        }

        loads.ownLoadRequested (asTheEngineWritesIt (address));
        webkit_web_view_load_uri (view, address.c_str());
    }

    /** The view's address can still be an earlier load's, so a request of its own parses it. */
    static std::string asTheEngineWritesIt (const std::string& address)
    {
        auto* request = webkit_uri_request_new (address.c_str());
        const auto* uri = webkit_uri_request_get_uri (request);
        const std::string written = uri != nullptr ? uri : address;
        g_object_unref (request);
        return written;
    }

    /** Compiles the filters into the profile's one set of rules; filters that come while a set is
        compiled wait for it, and only the newest filters take effect. */
    void hold (const HeldFilters& filters)
    {
        if (filters == wantedFilters)
            return;

        wantedFilters = filters;
        allowWorkersBeyondFrames (wantedFilters.framedRequests.empty());

        if (! compiling)
            compileWanted();
    }

    void compileWanted()
    {
        compiledFilters = wantedFilters;

        // The engine refuses a set without rules: holding nothing needs none.
        if (compiledFilters.isEmpty())
        {
            compiling = false;
            webkit_user_content_manager_remove_all_filters (webkit_web_view_get_user_content_manager (view));
            holdFailure.clear();
            return;
        }

        compiling = true;
        const auto rules = blockingRules (compiledFilters.addresses, compiledFilters.framedRequests);
        auto* source = g_bytes_new (rules.data(), rules.size());
        webkit_user_content_filter_store_save (ruleStore, heldRulesIdentifier, source, nullptr, rulesCompiled, this);
        g_bytes_unref (source);
    }

    static void rulesCompiled (GObject* store, GAsyncResult* result, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);
        GError* error = nullptr;
        auto* filter = webkit_user_content_filter_store_save_finish (WEBKIT_USER_CONTENT_FILTER_STORE (store), result, &error);

        if (helper.compiledFilters != helper.wantedFilters)
        {
            if (filter != nullptr)
                webkit_user_content_filter_unref (filter);

            g_clear_error (&error);
            helper.compileWanted();

            if (helper.compiling)
                return;
        }
        else
        {
            helper.apply (filter, error);
        }

        helper.compiling = false;
        auto loads = std::move (helper.waitingLoads);
        helper.waitingLoads.clear();

        for (const auto& address : loads)
            helper.load (address);
    }

    void apply (WebKitUserContentFilter* filter, GError* error)
    {
        auto* manager = webkit_web_view_get_user_content_manager (view);
        webkit_user_content_manager_remove_all_filters (manager);

        if (filter != nullptr)
        {
            webkit_user_content_manager_add_filter (manager, filter);
            webkit_user_content_filter_unref (filter);
            holdFailure.clear();
        }
        else
        {
            holdFailure = error != nullptr ? error->message : "The held addresses could not be compiled.";
            g_clear_error (&error);
        }
    }

    /** While some addresses are held from frames, no frame starts a worker whose requests would
        reach them unseen; pages loaded afterwards take the settings. */
    void allowWorkersBeyondFrames (bool allow)
    {
        auto* settings = webkit_web_view_get_settings (view);
        auto* features = webkit_settings_get_all_features();

        for (gsize i = 0; i < webkit_feature_list_get_length (features); ++i)
        {
            auto* feature = webkit_feature_list_get (features, i);

            for (const auto* worker : workersBeyondFrames)
                if (std::strcmp (webkit_feature_get_identifier (feature), worker) == 0)
                    webkit_settings_set_feature_enabled (settings, feature, allow);
        }

        webkit_feature_list_unref (features);
    }

    /** Earlier versions kept one set of rules for each set of filters: those go. */
    void removeOtherRuleSets()
    {
        webkit_user_content_filter_store_fetch_identifiers (ruleStore, nullptr, identifiersFetched, this);
    }

    static void identifiersFetched (GObject* store, GAsyncResult* result, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);
        auto** identifiers = webkit_user_content_filter_store_fetch_identifiers_finish (WEBKIT_USER_CONTENT_FILTER_STORE (store), result);

        for (auto** identifier = identifiers; identifier != nullptr && *identifier != nullptr; ++identifier)
            if (std::strcmp (*identifier, heldRulesIdentifier) != 0)
                webkit_user_content_filter_store_remove (helper.ruleStore, *identifier, nullptr, ruleSetRemoved, nullptr);

        g_strfreev (identifiers);
    }

    /** A set that cannot be removed stays unused. */
    static void ruleSetRemoved (GObject* store, GAsyncResult* result, gpointer)
    {
        webkit_user_content_filter_store_remove_finish (WEBKIT_USER_CONTENT_FILTER_STORE (store), result, nullptr);
    }

    /** Before the engine decides where to save anything. */
    static void cancelDownload (WebKitWebContext*, WebKitDownload* download, gpointer)
    {
        webkit_download_cancel (download);
    }

    static std::string addressOf (WebKitNavigationAction* action)
    {
        const auto* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
        return uri != nullptr ? uri : "";
    }

    static gboolean refuse (WebKitPolicyDecision* decision)
    {
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    /** Loads into a new window are refused here and only reported, as no page of ours opens a
        second window; a response the engine would save instead of showing is refused. */
    static gboolean decidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);

        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION (decision);

            if (! webkit_response_policy_decision_is_mime_type_supported (response)
                || isAttachment (webkit_response_policy_decision_get_response (response)))
                return refuse (decision);

            return FALSE;
        }

        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        const auto address = addressOf (action);

        if (address.size() > WebViewHelper::maxAddressBytes)
            return refuse (decision);

        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        {
            helper.tell (WebViewHelper::newWindow, address);
            return refuse (decision);
        }

        return helper.decideNavigation (action, address) ? FALSE : refuse (decision);
    }

    /** Notes who made a navigation, for the reports of held addresses and failed loads; false
        refuses it. */
    bool decideNavigation (WebKitNavigationAction* action, const std::string& address)
    {
        auto navigation = requestOf (webkit_navigation_action_get_request (action));
        navigation.madeByPage = navigation.madeByPage || isStartedByPage (action);
        const bool redirect = webkit_navigation_action_is_redirect (action);

        // The web view's own address is made by the program itself, whatever its scheme.
        if (! redirect && loads.isOwnLoad (navigation))
        {
            loads.navigationDecided (navigation);
            return true;
        }

        if (! isWebScheme (address))
            return false;

        if (! redirect)
            loads.navigationDecided (navigation);
        else if (isMainFrameRedirect (address))
            loads.redirectDecided (address);

        return true;
    }

    /** The engine shows the main frame's new address as soon as a server redirects it there. */
    bool isMainFrameRedirect (const std::string& address) const
    {
        const auto* current = webkit_web_view_get_uri (view);
        return current != nullptr && address == current;
    }

    /** The main resource is the main frame's request: it tells who made the load and each address
        a server redirected it to. */
    static void resourceLoadStarted (WebKitWebView* webView, WebKitWebResource* resource, WebKitURIRequest*, gpointer user)
    {
        if (resource == webkit_web_view_get_main_resource (webView))
            g_signal_connect (resource, "sent-request", G_CALLBACK (mainRequestSent), user);
    }

    static void mainRequestSent (WebKitWebResource*, WebKitURIRequest* request, WebKitURIResponse* redirectedResponse, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);
        helper.loads.requestSent (requestOf (request), redirectedResponse != nullptr);
    }

    void tellPage (const char* kind, MainFrameLoads::Page page)
    {
        page.address = reportableAddress (page.address.c_str());
        tell (WebViewReport::page (kind, page, answerStatus()));
    }

    /** The HTTP status with which the server answered the main resource; 0 when none did. */
    int answerStatus() const
    {
        auto* resource = webkit_web_view_get_main_resource (view);
        auto* response = resource != nullptr ? webkit_web_resource_get_response (resource) : nullptr;
        return response != nullptr ? static_cast<int> (webkit_uri_response_get_status_code (response)) : 0;
    }

    static void loadChanged (WebKitWebView* webView, WebKitLoadEvent event, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);

        if (event == WEBKIT_LOAD_STARTED)
        {
            helper.loads.loadStarted();
            helper.tell (WebViewHelper::started);
        }
        else if (event == WEBKIT_LOAD_COMMITTED)
        {
            helper.responsiveness->pageCommitted();
            const auto* uri = webkit_web_view_get_uri (webView);
            helper.tellPage (WebViewHelper::committed, helper.loads.committed (uri != nullptr ? uri : ""));
        }
        else if (event == WEBKIT_LOAD_FINISHED)
        {
            // A load that was held, failed before it showed anything, or was replaced shows no page.
            if (const auto page = helper.loads.finished())
                helper.tellPage (WebViewHelper::finished, *page);
        }
    }

    /** Reported with the pages the load was made through, and left to the engine, which shows its
        own error page. A load that was refused ends as an interrupted load, and one the content
        rules held as a blocked one: those are answers, not failures. */
    static gboolean loadFailed (WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer user)
    {
        auto& helper = *static_cast<Helper*> (user);
        const std::string failing = failingUri != nullptr ? failingUri : "";

        if (error != nullptr && g_error_matches (error, WEBKIT_POLICY_ERROR, blockedByContentRules))
        {
            const auto [address, pages] = helper.loads.held (failing);
            helper.tell (WebViewReport::held (address, pages));
            return TRUE;
        }

        if (error != nullptr && g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;

        const auto pages = helper.loads.failed (failing);

        // The engine's own error page failing needs no page about it.
        if (! pages.has_value())
            return TRUE;

        helper.tell (WebViewReport::failed (error != nullptr ? error->message : "unknown error", *pages));
        return FALSE;
    }

    /** Whatever the page shown was, nothing of it is left: the view's own load has failed. */
    static void webProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason, gpointer user)
    {
        static_cast<Helper*> (user)->tell (WebViewHelper::failed, WebViewHelper::pageProcessEndedText);
    }

    WebViewChannel channel;
    WebKitUserContentFilterStore* ruleStore = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* plug = nullptr;

    HeldFilters wantedFilters, compiledFilters;
    std::string holdFailure;
    bool compiling = false;
    std::vector<std::string> waitingLoads;

    MainFrameLoads loads;
    std::unique_ptr<PageResponsiveness> responsiveness;
};

/** Where the pages' site data lives, as the start names it; nothing when it names neither. */
std::optional<bool> isSiteDataInMemory (const char* argument)
{
    if (std::strcmp (argument, WebViewHelper::siteDataInMemory) == 0)
        return true;

    if (std::strcmp (argument, WebViewHelper::siteDataInProfile) == 0)
        return false;

    return std::nullopt;
}

int runHelper (int argc, char* argv[])
{
    unsigned long long fd = 0;

    if (argc != expectedArgumentCount || ! parseNumber (argv[2], fd) || fd > static_cast<unsigned long long> (INT32_MAX))
        return statusBadArguments;

    const auto inMemory = isSiteDataInMemory (argv[5]);

    if (! inMemory.has_value())
        return statusBadArguments;

    // The engine cannot draw into a foreign window through Wayland.
    gdk_set_allowed_backends ("x11");

    if (! gtk_init_check (nullptr, nullptr))
        return statusNoDisplay;

    Helper helper (static_cast<int> (fd), argv[3], argv[4], *inMemory);
    return helper.run();
}
}

bool WebViewHelper::isHelperStart (int argc, char* argv[])
{
    return argc >= 2 && std::strcmp (argv[1], argument) == 0;
}

void WebViewHelper::runAndExit (int argc, char* argv[])
{
    const auto status = runHelper (argc, argv);
    EnginePageProcesses::end();
    _exit (status);
}
