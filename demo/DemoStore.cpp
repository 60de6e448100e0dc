/*
 * Serves the demo store's API, media, download tickets and in-app pages over HTTP on the loopback
 * address, answering from the catalogue and from members that hold accounts, orders, tickets and
 * generated artwork. The constructor installs a logger, a guard against form posts from other
 * sites, and every route. bind must come before run: run listens on the socket bind opened, and
 * only bind sets the origin and the cached catalogue reply that later replies use. keepStateIn
 * restores accounts and orders from a state file. Each handler that changes them then calls
 * saveState, which writes both together under one mutex.
 */
#include "demo/DemoStore.h"

#include "demo/DemoAssetJson.h"
#include "demo/DemoFeeds.h"
#include "demo/DemoPages.h"
#include "demo/DemoPaths.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>

namespace
{
// Every bind uses this address only, and the origin that replies and the cross-site check compare
// against is built from it.
constexpr const char* loopback = "127.0.0.1";
constexpr const char* jsonType = "application/json";
constexpr const char* htmlType = "text/html; charset=utf-8";
constexpr const char* xmlType = "application/xml";
// requireAccount and the logout route strip exactly this many characters from the Authorization
// header to get the token.
constexpr const char* bearerPrefix = "Bearer ";
constexpr const char* productVersion = "1.0.103";
constexpr int relatedCount = 3;
constexpr int statusCreated = 201;
constexpr int statusSeeOther = 303;
constexpr int statusFound = 302;
constexpr int statusUnauthorised = 401;
constexpr int statusForbidden = 403;
constexpr int statusNotFound = 404;
constexpr int statusUnprocessable = 422;
// Written into every saved state and required, with the same type, on loading; a file carrying
// anything else is set aside.
constexpr int stateVersion = 1;

std::string utf8 (const juce::String& text) { return text.toStdString(); }
/** Request text comes from outside: JUCE's string functions must never see invalid UTF-8, so such
    text reads as empty and is refused like any missing value. */
juce::String text (const std::string& s)
{
    if (! juce::CharPointer_UTF8::isValidString (s.data(), (int) s.size()))
        return {};

    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// A missing parameter and one holding invalid UTF-8 both come back empty, so callers treat both as
// absent.
juce::String param (const httplib::Request& request, const char* name)
{
    return request.has_param (name) ? text (request.get_param_value (name)) : juce::String();
}

// Index 1 is the route pattern's first capture group; index 0 would be the whole matched path.
juce::String match (const httplib::Request& request, int index)
{
    return text (request.matches[(size_t) index].str());
}

void sendJson (httplib::Response& response, const juce::var& json, int status = 200)
{
    // The true argument writes the JSON on one line; the status defaults to 200.
    response.status = status;
    response.set_content (utf8 (juce::JSON::toString (json, true)), jsonType);
}

void sendMessage (httplib::Response& response, int status, const juce::String& message, const juce::String& code = {})
{
    // The var made from this object takes over its reference count, so no delete is needed.
    auto* object = new juce::DynamicObject();
    object->setProperty ("message", message);

    // The code key is only present when one is given, so plain messages carry just a message.
    if (code.isNotEmpty())
        object->setProperty ("code", code);

    sendJson (response, juce::var (object), status);
}

void sendHtml (httplib::Response& response, const juce::String& html, int status = 200)
{
    response.status = status;
    response.set_content (utf8 (html), htmlType);
}

/** The request path as the log shows it: a download ticket is a secret while it lives. */
juce::String pathForLog (const juce::String& path)
{
    // For example, mediaRoot + "downloads/abc123/Foo.zip" is logged as mediaRoot +
    // "downloads/<ticket>/Foo.zip": only the last segment survives.
    const auto downloads = demopaths::mediaRoot + "downloads/";

    if (! path.startsWith (downloads))
        return path;

    return downloads + "<ticket>/" + path.fromLastOccurrenceOf ("/", false, false);
}

/** Methods that only read; every other one may change something. */
bool onlyReads (const std::string& method)
{
    // The pre-routing guard lets these methods pass without asking where the request came from.
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

bool looksLikeEmail (const juce::String& address)
{
    const auto domain = address.fromFirstOccurrenceOf ("@", false, false);
    return address.indexOfChar ('@') > 0 && domain.containsChar ('.') && ! address.containsAnyOf (" /\\<>\"");
}

/** The demo account starts out owning the catalogue's first paid source, so its owned list shows
    something from the first sign-in, and the shader editor's plug-in, which the editor page then
    installs at once instead of starting an order. */
juce::StringArray initiallyOwned (const DemoCatalogue& catalogue)
{
    juce::StringArray owned;
    const auto& assets = catalogue.getAssets();
    // find_if keeps catalogue order, so the first matching asset wins; when none matches, nothing
    // is added for it.
    const auto firstPaidSource = std::find_if (assets.begin(), assets.end(), [] (const DemoAsset& asset)
                                               { return ! asset.isFree() && asset.type == "plugin_source"; });

    if (firstPaidSource != assets.end())
        owned.add (firstPaidSource->id);

    // Every asset with that name is added, not only the first.
    for (const auto& asset : assets)
        if (asset.name == DemoCatalogue::shaderEditorPlugin)
            owned.add (asset.id);

    return owned;
}
}

// accounts reads catalogue after it was moved in; C++ initialises members in their declaration
// order, not in the order listed here.
DemoStore::DemoStore (DemoCatalogue demoCatalogue)
    : catalogue (std::move (demoCatalogue)),
      accounts (initiallyOwned (catalogue)),
      server (std::make_unique<httplib::Server>())
{
    // Runs once per answered request; the path goes through pathForLog so no live download ticket
    // reaches the output.
    server->set_logger ([] (const httplib::Request& request, const httplib::Response& response)
    {
        log (text (request.method) + " " + pathForLog (text (request.path)) + " " + juce::String (response.status));
    });

    // A page of another site may send the user's browser to post one of these forms; only the
    // store's own pages may change anything through them.
    server->set_pre_routing_handler ([this] (const httplib::Request& request, httplib::Response& response)
    {
        // A request is stopped only when all three hold: its method may change something, its path
        // is under the in-app root, and neither Origin nor Referer names this store. A POST to the
        // in-app register form from another site's page gets the 403 page.
        if (onlyReads (request.method) || ! text (request.path).startsWith (demopaths::inAppRoot) || isFromOwnPage (request))
            return httplib::Server::HandlerResponse::Unhandled;

        // Its body is never read: the connection must not serve it as the next request.
        response.set_header ("Connection", "close");
        sendHtml (response, demopages::foreignFormPage(), statusForbidden);
        return httplib::Server::HandlerResponse::Handled;
    });

    // Page routes come last: their catch-all web-site pattern also matches paths such as
    // /inapp/register, and the server tries each method's handlers in the order they were added.
    installCatalogueRoutes();
    installAccountRoutes();
    installOrderRoutes();
    installMediaRoutes();
    installPageRoutes();
}

DemoStore::~DemoStore() = default;

void DemoStore::log (const juce::String& line)
{
    // One static mutex for all instances, because handlers may run on several of the server's
    // threads; it keeps log lines from interleaving.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);
    std::cout << "[demo store] " << line << std::endl;
}

int DemoStore::bind (int port)
{
    // Port 0 takes any free port and returns its number; a given port is returned as itself on
    // success. Either failure gives -1 and leaves origin unset.
    const auto bound = port == 0 ? server->bind_to_any_port (loopback) : (server->bind_to_port (loopback, port) ? port : -1);

    if (bound <= 0)
        return -1;

    origin = "http://" + juce::String (loopback) + ":" + juce::String (bound);

    // The whole catalogue is serialised once, with the final origin in its addresses, and reused
    // by every /v4/assets reply.
    std::vector<const DemoAsset*> all;
    for (const auto& asset : catalogue.getAssets())
        all.push_back (&asset);

    catalogueReply = utf8 (juce::JSON::toString (demoassetjson::listReply (all, origin), true));
    return bound;
}

void DemoStore::keepStateIn (const juce::File& file)
{
    // stateFile is kept even when loading fails, so the next saveState writes a fresh file at this
    // path.
    stateFile = std::make_unique<DemoStateFile> (file);
    const auto loaded = stateFile->load();

    // No file yet: nothing is restored, and the first save creates it.
    if (loaded.found == DemoStateFile::Found::nothing)
        return log ("state: " + file.getFullPathName() + " (new)");

    // Both parts are read before the check, so a file whose version matches but whose accounts or
    // orders do not read is set aside too.
    const auto accountState = DemoAccounts::readState (loaded.state["accounts"]);
    const auto orderState = DemoOrders::readState (loaded.state["orders"]);

    // equalsWithSameType refuses a version stored as the text "1" or as 1.0, not only a different
    // number.
    if (loaded.found != DemoStateFile::Found::state || ! loaded.state["version"].equalsWithSameType (stateVersion)
        || ! accountState || ! orderState)
    {
        // Moving the file, not deleting it, keeps what users did for inspection while the next
        // save starts afresh.
        const auto aside = stateFile->setAside();
        // An unreadable file and a readable one with the wrong version or contents share the "does
        // not parse" wording.
        const juce::String problem = loaded.found == DemoStateFile::Found::notAFile
                                         ? " is not a regular file; starting afresh (it"
                                         : " does not parse; starting afresh (the file";
        const auto kept = aside != juce::File() ? " is kept as " + aside.getFileName()
                                                : juce::String (" could not be moved aside");
        return log ("state: " + file.getFullPathName() + problem + kept + ")");
    }

    // Restoring only after both parts read means accounts and orders are never restored from
    // different files or only half.
    accounts.restoreState (*accountState);
    orders.restoreState (*orderState);
    log ("state: " + file.getFullPathName() + " (" + juce::String ((int) accountState->accounts.size()) + " accounts, "
         + juce::String ((int) orderState->orders.size()) + " orders)");
}

void DemoStore::saveState()
{
    // Without keepStateIn, everything stays in memory and is lost when the store ends.
    if (stateFile == nullptr)
        return;

    // One writer at a time, each writing what it read under the lock, so a later change is never
    // overwritten by an earlier one.
    const std::lock_guard<std::mutex> guard (stateLock);
    auto* state = new juce::DynamicObject();
    state->setProperty ("version", stateVersion);
    state->setProperty ("accounts", accounts.saveState());
    state->setProperty ("orders", orders.saveState());
    // A failed write is only logged; the request that changed the state still gets its normal
    // reply.
    const auto error = stateFile->save (juce::var (state));

    if (error.isNotEmpty())
        log ("state not saved: " + error);
}

bool DemoStore::isFromOwnPage (const httplib::Request& request) const
{
    if (request.has_header ("Origin"))
        return text (request.get_header_value ("Origin")) == origin;

    const auto referer = text (request.get_header_value ("Referer"));
    return referer == origin || referer.startsWith (origin + "/");
}

bool DemoStore::run()
{
    // Blocks serving requests until stop is called from another thread.
    return server->listen_after_bind();
}

void DemoStore::stop()
{
    server->stop();
}

juce::String DemoStore::requireAccount (const httplib::Request& request, httplib::Response& response) const
{
    const auto header = text (request.get_header_value ("Authorization"));
    // Only a header beginning exactly with "Bearer " yields a token; anything else, or a token
    // unknown to accounts, gives an empty email.
    const auto email = header.startsWith (bearerPrefix) ? accounts.emailForToken (header.substring ((int) strlen (bearerPrefix)))
                                                        : juce::String();

    // The 401 is already in the response on failure, so callers just return when the email is
    // empty.
    if (email.isEmpty())
        sendMessage (response, statusUnauthorised, "Unauthenticated.");

    return email;
}

const DemoAsset* DemoStore::requireAsset (const juce::String& id, httplib::Response& response) const
{
    // Same pattern as requireAccount: a null result means a 404 has been written.
    const auto* asset = catalogue.find (id);

    if (asset == nullptr)
        sendMessage (response, statusNotFound, "No such asset in the demo store.");

    return asset;
}

void DemoStore::installCatalogueRoutes()
{
    server->Get ("/v4/assets", [this] (const httplib::Request&, httplib::Response& response)
    {
        // The cached text from bind; requests answered before bind would get an empty body.
        response.set_content (catalogueReply, jsonType);
    });

    server->Get (R"(/v1/user/assets/([^/]+))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (const auto* asset = requireAsset (match (request, 1), response))
            sendJson (response, demoassetjson::toVar (*asset, origin));
    });

    server->Get (R"(/v1/assets/([^/]+)/related)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (const auto* asset = requireAsset (match (request, 1), response))
            sendJson (response, demoassetjson::listReply (catalogue.findRelated (*asset, relatedCount), origin));
    });

    server->Get (R"(/v1/assets/([^/]+)/ratings)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (const auto* asset = requireAsset (match (request, 1), response))
            sendJson (response, accounts.ratingsOf (asset->id));
    });

    server->Get ("/v1/autocomplete", [this] (const httplib::Request&, httplib::Response& response)
    {
        juce::Array<juce::var> words;
        for (const auto& word : catalogue.getWords())
            words.add (word);
        sendJson (response, words);
    });

    // The three captures are the asset id, the deployment scope and the version, in that order.
    server->Get (R"(/v1/assets/([^/]+)/bundles/([^/]+)/([^/]+)/download)",
                 [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendBundle (match (request, 1), match (request, 2), match (request, 3), request, response);
    });
}

void DemoStore::sendBundle (const juce::String& assetId, const juce::String& scope, const juce::String& version,
                            const httplib::Request& request, httplib::Response& response)
{
    const auto* asset = requireAsset (assetId, response);

    if (asset == nullptr)
        return;

    // The version must equal the catalogue's current one exactly, and the scope must be one of the
    // deployment targets; anything else is one 404.
    if (version != asset->version || ! DemoCatalogue::deploymentTargets.contains (scope))
        return sendMessage (response, statusNotFound, "No such bundle in the demo store.");

    // A tryable asset's bundle goes to any signed-in account: the try button installs it with the
    // same download as after a purchase.
    if (! asset->isFree())
    {
        // Free assets skip sign-in altogether; paid ones need a valid bearer token.
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        if (! asset->tryable && ! accounts.owns (email, asset->id))
            return sendMessage (response, statusForbidden, "Buy this asset first (demo store: nothing is charged).");
    }

    // Every request issues a new ticket, which the downloads route redeems; the client then
    // fetches the zip from that address.
    response.set_redirect (utf8 (origin + demopaths::ticketDownload (tickets.issue (asset->id), asset->slug)), statusFound);
    // A body with a length: the client reads the redirect reply into its download file before it
    // follows the address, and an empty one counts as a failed transfer in its log.
    response.set_content ("Demo store: the bundle is at the address in Location.", "text/plain");
}

void DemoStore::installAccountRoutes()
{
    server->Post ("/v1/desktop/token", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = param (request, "username").trim().toLowerCase();
        const auto grant = accounts.signIn (email, param (request, "password"));

        if (! grant)
            return sendMessage (response, statusUnauthorised, "The e-mail address or the password is wrong.", "auth.invalid_credentials");

        // Saved because a sign-in issues tokens, which the state file keeps so they work after a
        // restart.
        saveState();

        auto* reply = new juce::DynamicObject();
        reply->setProperty ("token_type", "Bearer");
        reply->setProperty ("access_token", grant->accessToken);
        reply->setProperty ("refresh_token", grant->refreshToken);
        reply->setProperty ("expires_in", DemoAccounts::tokenLifetimeSeconds);
        reply->setProperty ("user", accounts.profileOf (email));
        sendJson (response, juce::var (reply));
    });

    server->Get ("/v1/user", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isNotEmpty())
            sendJson (response, accounts.profileOf (email));
    });

    server->Post ("/v1/user/logout", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (requireAccount (request, response).isEmpty())
            return;

        // The token is cut out of the header again the same way requireAccount read it, and only
        // after requireAccount accepted it.
        accounts.revoke (text (request.get_header_value ("Authorization")).substring ((int) strlen (bearerPrefix)));
        saveState();
        sendMessage (response, 200, "Signed out of the demo store.");
    });

    server->Get ("/v1/user/store", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        juce::Array<juce::var> owned;

        for (const auto& id : accounts.ownedBy (email))
        {
            auto* record = new juce::DynamicObject();
            record->setProperty ("id", id);
            // An owned id no longer in the catalogue is still listed, with an empty name.
            record->setProperty ("name", catalogue.find (id) != nullptr ? catalogue.find (id)->name : juce::String());
            owned.add (juce::var (record));
        }

        auto* reply = new juce::DynamicObject();
        reply->setProperty ("data", owned);
        sendJson (response, juce::var (reply));
    });

    server->Post ("/v1/desktop/stats", [this] (const httplib::Request& request, httplib::Response& response)
    {
        // Signed-in clients get a success reply; the statistics are not kept.
        if (requireAccount (request, response).isNotEmpty())
            sendMessage (response, 200, "Demo store: statistics received and dropped.");
    });

    server->Post ("/v1/user/feedback", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (requireAccount (request, response).isNotEmpty())
            sendMessage (response, 200, "Thank you! (The demo store reads no feedback.)");
    });

    server->Post ("/v1/user/ratings", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        if (const auto* asset = requireAsset (param (request, "asset_id"), response))
        {
            // A missing rating becomes -1.0; a rating that is not a number reads as 0 through
            // getDoubleValue.
            const auto rating = request.has_param ("rating") ? param (request, "rating").getDoubleValue() : -1.0;
            sendJson (response, DemoAccounts::toVar (accounts.rate (email, asset->id, rating, param (request, "description"))),
                      statusCreated);
        }
    });

    // (.*) lets the capture contain slashes; looksLikeEmail then refuses any address that has one.
    server->Get (R"(/v1/users/email/(.*))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto address = match (request, 1).trim();

        if (! looksLikeEmail (address))
            return sendMessage (response, statusUnprocessable, "The email must be a valid email address.", "validation");

        // The answer tells only whether an account exists: 200 with user.found, 404 with
        // user.not_found.
        if (accounts.exists (address))
            return sendMessage (response, 200, "An account exists for this address.", "user.found");

        sendMessage (response, statusNotFound, "No account exists for this address.", "user.not_found");
    });
}

void DemoStore::sendOrder (httplib::Response& response, const std::optional<DemoOrders::Order>& order, int status) const
{
    // An empty optional, from an unknown order or a lookup that did not match the caller, becomes
    // a 404.
    if (! order)
        return sendMessage (response, statusNotFound, "No such order in the demo store.");

    sendJson (response, DemoOrders::toVar (*order, origin), status);
}

void DemoStore::installOrderRoutes()
{
    server->Post ("/v1/user/orders", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        const auto* asset = requireAsset (param (request, "asset_id"), response);

        if (asset == nullptr)
            return;

        // Owning the asset already refuses before any order is created, so no duplicate order
        // reaches orders.
        if (accounts.owns (email, asset->id))
            return sendMessage (response, statusUnprocessable, "You already own this asset.");

        const auto order = orders.create (email, *asset);

        if (! order)
            return sendMessage (response, statusUnprocessable, "The demo store takes no more orders.");

        // An order created already completed grants ownership at once; others wait for payByCard.
        if (order->status == DemoOrders::Status::completed)
            accounts.addOwned (email, asset->id);

        saveState();

        sendOrder (response, order, statusCreated);
    });

    server->Get (R"(/v1/user/orders/([^/]+))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isNotEmpty())
            sendOrder (response, orders.find (match (request, 1), email));
    });

    server->Post (R"(/v1/user/orders/([^/]+))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        // Any other requested status is refused before orders is touched.
        if (param (request, "status") != "cancelled")
            return sendMessage (response, statusUnprocessable, "The demo store can only cancel an order.");

        const auto cancelled = orders.cancel (match (request, 1), email);
        // Saved even when nothing was cancelled; sendOrder then answers 404.
        saveState();
        sendOrder (response, cancelled);
    });

    server->Post (R"(/v1/user/orders/([^/]+)/pay)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto email = requireAccount (request, response);

        if (email.isEmpty())
            return;

        const auto waiting = orders.requestPayment (match (request, 1), email);
        saveState();
        sendOrder (response, waiting);
    });
}

void DemoStore::sendPicture (const juce::String& assetId, const juce::String& file, httplib::Response& response)
{
    using Picture = DemoArtwork::Picture;
    const auto* asset = catalogue.find (assetId);
    // "image-2.jpg" gives variant 2; names not starting with "image-" give 0.
    const auto variant = file.startsWith ("image-") ? file.fromFirstOccurrenceOf ("image-", false, false).getIntValue() : 0;
    // The image case needs the name to equal "image-<variant>.jpg" rebuilt from the parsed number,
    // so "image-02.jpg" and "image-2.png" match nothing; the variant must also be below
    // detailImagesPerAsset.
    const auto picture = file == "thumbnail.png"          ? std::optional<Picture> (Picture::thumbnail)
                       : file == "thumbnail_large.jpg"    ? std::optional<Picture> (Picture::largeThumbnail)
                       : file == "sprite.png"             ? std::optional<Picture> (Picture::sprite)
                       : file == "image-" + juce::String (variant) + ".jpg" && variant < DemoArtwork::detailImagesPerAsset
                                                          ? std::optional<Picture> (Picture::image)
                                                          : std::nullopt;

    if (asset == nullptr || ! picture)
        return sendMessage (response, statusNotFound, "No such picture in the demo store.");

    const auto data = artwork.get (*asset, *picture, variant);
    response.set_content (static_cast<const char*> (data.getData()), data.getSize(), DemoArtwork::mimeTypeOf (*picture));
}

void DemoStore::installMediaRoutes()
{
    server->Get ("/storage/app/media/frontpage.xml", [this] (const httplib::Request&, httplib::Response& response)
    {
        response.set_content (utf8 (demofeeds::frontpageXml (catalogue, origin)), xmlType);
    });

    server->Get ("/storage/app/media/badges.xml", [] (const httplib::Request&, httplib::Response& response)
    {
        response.set_content (utf8 (demofeeds::badgesXml()), xmlType);
    });

    server->Get (R"(/storage/app/media/assets/([^/]+)/([^/]+))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendPicture (match (request, 1), match (request, 2), response);
    });

    server->Get (R"(/storage/app/media/frontpage/([0-9])\.jpg)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        // The pattern admits one digit, 0 to 9, but only indices below frontpageTiles are served.
        const auto index = match (request, 1).getIntValue();
        const auto& assets = catalogue.getAssets();

        // An empty catalogue is refused before frontpageAsset would be asked for one of its
        // assets.
        if (index >= demofeeds::frontpageTiles || assets.empty())
            return sendMessage (response, statusNotFound, "No such picture in the demo store.");

        const auto data = artwork.get (demofeeds::frontpageAsset (catalogue, index), DemoArtwork::Picture::frontpageTile, index);
        response.set_content (static_cast<const char*> (data.getData()), data.getSize(), "image/jpeg");
    });

    server->Get (utf8 (demopaths::frontpageClip()), [this] (const httplib::Request&, httplib::Response& response)
    {
        if (catalogue.getAssets().empty())
            return sendMessage (response, statusNotFound, "No clip in the demo store.");

        const auto data = clip.get (demofeeds::frontpageAsset (catalogue, demofeeds::frontpageVideoTile));
        response.set_content (static_cast<const char*> (data.getData()), data.getSize(), DemoClip::mimeType);
    });

    server->Get (R"(/storage/app/media/downloads/([0-9a-f]+)/[^/]+\.zip)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        // An unknown or already redeemed ticket finds no asset and reads as an expired address.
        const auto* asset = catalogue.find (tickets.redeem (match (request, 1)));

        if (asset == nullptr)
            return sendMessage (response, statusNotFound, "This download address has expired.");

        const auto data = bundles.get (*asset);
        response.set_content (static_cast<const char*> (data.getData()), data.getSize(), "application/zip");
    });

    // Matches both the v1 and v2 paths for any two segments.
    server->Get (R"(/v[12]/bundles/[^/]+/[^/]+/cast)", [this] (const httplib::Request&, httplib::Response& response)
    {
        response.set_content (utf8 (demofeeds::appcast (origin, productVersion)), xmlType);
    });

    // Analytics batches end here, so that a demo run sends nothing off the machine.
    server->Post ("/batch", [] (const httplib::Request&, httplib::Response& response)
    {
        response.set_content ("", "text/plain");
    });
}

void DemoStore::installPageRoutes()
{
    server->Get ("/", [] (const httplib::Request&, httplib::Response& response)
    {
        sendHtml (response, demopages::indexPage());
    });

    server->Get ("/inapp/register", [] (const httplib::Request& request, httplib::Response& response)
    {
        // The email query parameter pre-fills the form; no error message is shown.
        sendHtml (response, demopages::registerPage (param (request, "email"), {}));
    });

    server->Post ("/inapp/register", [this] (const httplib::Request& request, httplib::Response& response)
    {
        submitRegistration (request, response);
    });

    server->Get (R"(/inapp/checkout/([^/]+))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        // The order must match both its id and the secret from the query; otherwise the not-found
        // page is shown.
        const auto order = orders.findBySecret (match (request, 1), param (request, "secret"));

        if (! order)
            return sendHtml (response, demopages::notFoundPage(), statusNotFound);

        // Only an order still waiting for payment gets a clean page; any other status is named on
        // it.
        sendHtml (response, demopages::checkoutPage (*order, order->status == DemoOrders::Status::pendingPayment
                                                                 ? juce::String() : "This order is " + DemoOrders::statusText (order->status) + "."));
    });

    // Paying changes the order: only the card page's form, which posts, pays. A visit pays nothing,
    // so neither a link nor a picture on another site can pay an order.
    server->Post (R"(/inapp/checkout/([^/]+)/pay)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        payByCard (request, response);
    });

    server->Get ("/inapp/result", [] (const httplib::Request& request, httplib::Response& response)
    {
        sendHtml (response, demopages::resultPage (request.has_param ("jc")));
    });

    // The store's web site (help, account, legal pages), which the client opens in the user's
    // browser: one page that says what the demo does not have.
    server->Get (R"(/[a-z][a-z/-]*)", [] (const httplib::Request& request, httplib::Response& response)
    {
        sendHtml (response, demopages::webSitePage (text (request.path)));
    });
}

void DemoStore::payByCard (const httplib::Request& request, httplib::Response& response)
{
    // Ownership goes to the order's own email: the card page's form carries the secret, not a
    // bearer token.
    const auto order = orders.completeBySecret (match (request, 1), param (request, "secret"));
    juce::StringPairArray result;

    if (order)
    {
        accounts.addOwned (order->email, order->assetId);
        saveState();
        result.set ("jc", "1");
    }
    else
    {
        result.set ("je", "This order cannot be paid (demo store).");
    }

    // 303 makes the browser follow with a GET to the result page: jc=1 on success, je with a
    // message otherwise.
    response.set_redirect (utf8 (demopages::resultAddress (origin, result)), statusSeeOther);
}

void DemoStore::submitRegistration (const httplib::Request& request, httplib::Response& response)
{
    const auto email = param (request, "email").trim();
    const auto password = param (request, "password");

    // The form is shown again with the address kept, so the user can correct it.
    if (! looksLikeEmail (email) || password.isEmpty())
        return sendHtml (response, demopages::registerPage (email, "Please give an e-mail address and a password."));

    const auto grant = accounts.registerAccount (email, password, param (request, "first_name").trim(),
                                                 param (request, "last_name").trim());

    // An empty grant means the address already has an account.
    if (! grant)
        return sendHtml (response, demopages::registerPage (email, "An account exists for this address: sign in instead."));

    saveState();

    juce::StringPairArray result;
    result.set ("jc", "1");
    // The new account is signed in at once: its access token and lifetime go into the result
    // address with jc.
    result.set ("token", grant->accessToken);
    result.set ("expires_in", juce::String (DemoAccounts::tokenLifetimeSeconds));
    response.set_redirect (utf8 (demopages::resultAddress (origin, result)), statusSeeOther);
}
