/*
 * Keeps one account's sign-in state and talks to the service through four request slots: login,
 * logout, profile and statistics. Each request is started into its slot with this object as
 * listener. requestFinished matches the answering request to its slot, empties the slot and passes
 * the response to that kind's handler. A valid token reply becomes a grant that is stored in
 * memory, the settings file and token storage, then drives the profile, a store refresh and
 * listener calls. A 401 answer, or a sign-out the service accepts, clears the account and deletes
 * what it installed.
 */
#include "catalogue/User.h"

#include "catalogue/ApplicationManager.h"
#include "catalogue/CatalogueJson.h"
#include "catalogue/PathSafety.h"
#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "catalogue/WishlistManager.h"
#include "service/AccessToken.h"
#include "service/AppDataFolder.h"
#include "service/Endpoints.h"
#include "service/Settings.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int statusOk = 200;
constexpr int statusUnauthorised = 401;
constexpr juce::uint64 millisecondsPerSecond = 1000;
// The default for a missing expiry setting, which parseExpiry reads as 0.
constexpr const char* noExpiry = "0";
constexpr int decimalBase = 10;

// Null when there is no Settings instance or it has no properties file; callers then skip the
// settings part.
juce::PropertiesFile* getSettingsFile()
{
    auto* settings = Settings::getInstance();
    return settings != nullptr ? settings->getProperties() : nullptr;
}

/** The four version numbers of a host joined by ".", as the statistics call reports them. */
juce::String describeVersion (const InstalledApplication& application)
{
    return juce::String (application.getMajorVersion()) + "." + juce::String (application.getMinorVersion()) + "."
           + juce::String (application.getMicroVersion()) + "." + juce::String (application.getRevision());
}
}

User::User (std::shared_ptr<PluginManager> manager, std::unique_ptr<Keyring> keyringToUse)
    : pluginManager (std::move (manager)), keyring (std::move (keyringToUse)), tokenStorage (*keyring)
{
}

// Each slot is detached before its request is cancelled, so no finished-request callback can reach
// this object as it is destroyed.
User::~User()
{
    drop (loginRequest);
    drop (logoutRequest);
    drop (profileRequest);
    drop (statsRequest);
}

void User::addListener (Listener* listener)
{
    // Null listeners are ignored.
    if (listener != nullptr)
        listeners.add (listener);
}

void User::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void User::login (const juce::String& username, const juce::String& password)
{
    // Listeners hear loginStarted even while a login request is already running; no second request
    // goes out, and the running one finishes the sign-in.
    listeners.call ([] (Listener& l) { l.loginStarted(); });

    if (loginRequest == nullptr)
        start (loginRequest, endpoints::createLoginRequest (username, password));
}

void User::loginWithToken (const juce::String& newToken, juce::int64 newExpiresAt)
{
    listeners.call ([] (Listener& l) { l.loginStarted(); });

    // When a token is held already, the sign-in finishes at once and the new token is not adopted.
    if (isSignedIn())
    {
        finishLogin ({}, {});
        return;
    }

    // A profile request already in flight means this call starts nothing and reports no finish of
    // its own.
    if (profileRequest != nullptr)
        return;

    // Without a token no profile is ever asked for, and the sign-in would wait for it for ever.
    if (newToken.isEmpty())
    {
        finishLogin (invalidDataText, {});
        return;
    }

    // Set before the request so handleProfileReply knows it must finish this sign-in. The token is
    // stored before the profile arrives.
    waitingForProfile = true;
    setToken (newToken, newExpiresAt);
    save();
    // fetchProfile checks isSignedIn, which is true now that the token is set.
    fetchProfile();
    store.refresh();
}

void User::logout()
{
    listeners.call ([] (Listener& l) { l.logoutStarted(); });

    // Without a token the sign-out finishes at once with success and no request is sent.
    if (! isSignedIn())
    {
        listeners.call ([] (Listener& l) { l.logoutFinished ({}); });
        return;
    }

    if (logoutRequest == nullptr)
        start (logoutRequest, endpoints::createLogoutRequest());
}

void User::fetchProfile()
{
    // At most one profile request runs at a time, and none runs without a token.
    if (isSignedIn() && profileRequest == nullptr)
        start (profileRequest, endpoints::createProfileRequest());
}

void User::sendStats()
{
    if (! isSignedIn())
        return;

    std::vector<endpoints::StatsHost> hosts;

    if (surroundings.applications != nullptr)
    {
        const auto active = surroundings.applications->getActiveApplication();

        for (const auto& application : surroundings.applications->getApplications())
            hosts.push_back ({ application->getName(), describeVersion (*application), application == active });
    }

    // A new statistics call replaces any that is still running instead of waiting for it.
    drop (statsRequest);
    start (statsRequest, endpoints::createStatsRequest (hosts));
}

void User::restore()
{
    load();

    // Signed in here only means a stored access token was found; no request checks it.
    if (isSignedIn())
        listeners.call ([] (Listener& l) { l.loggedIn(); });
}

void User::setToken (const juce::String& newToken, juce::int64 newExpiresAt)
{
    {
        const juce::ScopedLock guard (accountLock);
        token = newToken;
    }

    expiresAt = newExpiresAt;
    // AccessToken is given the same token, so an empty token clears it there too.
    AccessToken::set (newToken);
}

void User::setEmail (const juce::String& newEmail)
{
    const juce::ScopedLock guard (accountLock);
    email = newEmail;
}

juce::String User::getToken() const
{
    const juce::ScopedLock guard (accountLock);
    return token;
}

juce::String User::getRefreshToken() const
{
    const juce::ScopedLock guard (accountLock);
    return refreshToken;
}

juce::String User::getEmail() const
{
    const juce::ScopedLock guard (accountLock);
    return email;
}

void User::setProfile (const juce::var& user)
{
    firstName = cataloguejson::readText (user["first_name"]);
    lastName = cataloguejson::readText (user["last_name"]);
    setEmail (cataloguejson::readText (user["email"]));
    // A ratings value that is not an array gives an empty list.
    ratings = Rating::parseList (user["ratings"]);
    discounts = Discount::listFromVar (user["discounts"]);
    // Saved before listeners hear profileChanged, so the stored profile is already current when
    // they react.
    save();
    listeners.call ([] (Listener& l) { l.profileChanged(); });
}

void User::save()
{
    if (auto* file = getSettingsFile())
    {
        file->setValue (Settings::firstNameKey, firstName);
        file->setValue (Settings::lastNameKey, lastName);
        file->setValue (Settings::emailKey, getEmail());
        // The expiry is stored as decimal text, the only form parseExpiry accepts back.
        file->setValue (Settings::expiresAtKey, juce::String (expiresAt));
    }

    // The tokens go to token storage, not to the settings file.
    tokenStorage.save ({ getToken(), getRefreshToken() });
}

void User::load()
{
    if (auto* file = getSettingsFile())
    {
        firstName = file->getValue (Settings::firstNameKey);
        lastName = file->getValue (Settings::lastNameKey);
        setEmail (file->getValue (Settings::emailKey));
        // A missing key yields "0", which parses as no expiry.
        expiresAt = parseExpiry (file->getValue (Settings::expiresAtKey, noExpiry));
    }

    const auto tokens = tokenStorage.load();
    setToken (tokens.accessToken, expiresAt);

    const juce::ScopedLock guard (accountLock);
    refreshToken = tokens.refreshToken;
}

juce::int64 User::expiryAfter (juce::int64 nowMs, juce::int64 lifetimeSeconds)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    constexpr auto smallest = std::numeric_limits<juce::int64>::min();

    // Distances and the step are unsigned: the distance from now to either end of the range, and
    // the step itself, may be larger than the largest signed value.
    const auto now = static_cast<juce::uint64> (nowMs);
    const auto lifetime = static_cast<juce::uint64> (lifetimeSeconds);
    const auto towardsLater = lifetimeSeconds >= 0;
    // For a negative lifetime, unsigned negation gives its magnitude, even for the smallest int64,
    // whose magnitude has no signed form.
    const auto seconds = towardsLater ? lifetime : juce::uint64 (0) - lifetime;
    // Unsigned subtraction of the two's-complement images gives the exact distance to either end
    // of the range. For example, now = max - 5000 gives room 5000 toward later.
    const auto room = towardsLater ? static_cast<juce::uint64> (largest) - now : now - static_cast<juce::uint64> (smallest);

    // Comparing against room / 1000 instead of multiplying first keeps seconds * 1000 from
    // overflowing. For example, room 5000 and a lifetime of 10 s give 10 > 5, so the result is the
    // maximum; a lifetime of 5 s fits exactly.
    if (seconds > room / millisecondsPerSecond)
        return towardsLater ? largest : smallest;

    const auto step = seconds * millisecondsPerSecond;
    return static_cast<juce::int64> (towardsLater ? now + step : now - step);
}

juce::int64 User::parseExpiry (const juce::String& text)
{
    // The program writes only decimal integers here; anything else (edited by hand, cut short, out
    // of range) reads as no expiry rather than as the leading digits of some other number.
    const auto trimmed = text.trim();
    // One leading minus sign is allowed. The rest must be decimal digits, because strtoll alone
    // would also take a plus sign or stop at trailing text such as "12abc".
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    // errno is reset so that ERANGE can come only from this strtoll call.
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtoll (trimmed.toRawUTF8(), &end, decimalBase);

    // For example, "-" leaves no digits, "1.5" fails the digit test, and twenty nines set ERANGE;
    // each of these reads as 0.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || errno == ERANGE || end == nullptr || *end != 0)
    {
        spdlog::warn ("stored token expiry is not a number; read as none");
        return 0;
    }

    return value;
}

std::optional<User::TokenGrant> User::parseTokenGrant (const juce::var& json)
{
    TokenGrant grant;
    grant.accessToken = cataloguejson::readText (json["access_token"]);
    grant.refreshToken = cataloguejson::readText (json["refresh_token"]);

    // Both tokens are required; a reply carrying only one is rejected.
    if (grant.accessToken.isEmpty() || grant.refreshToken.isEmpty())
        return {};

    // expires_in is in seconds. For example, 3600 at now = 1,000,000 ms gives 4,600,000.
    grant.expiresAt = expiryAfter (juce::Time::currentTimeMillis(), cataloguejson::readInt64 (json["expires_in"]));

    // A lifetime of zero or less gives an expiry no later than now, so such a grant is refused.
    if (juce::Time::currentTimeMillis() >= grant.expiresAt)
        return {};

    grant.user = json["user"];

    // The user must be an object, because setProfile reads its fields and would otherwise blank
    // the profile.
    if (grant.user.getDynamicObject() == nullptr)
        return {};

    return grant;
}

bool User::applyTokenGrant (const std::optional<TokenGrant>& grant)
{
    if (! grant.has_value())
        return false;

    {
        const juce::ScopedLock guard (accountLock);
        // Set before setToken and save, so the following save stores both tokens together.
        refreshToken = grant->refreshToken;
    }

    setToken (grant->accessToken, grant->expiresAt);
    save();
    setProfile (grant->user);
    store.refresh();
    listeners.call ([] (Listener& l) { l.loggedIn(); });

    // The plugin list is fetched again for the newly signed-in account.
    if (pluginManager != nullptr)
        pluginManager->fetchPlugins();

    return true;
}

void User::signOutLocally (const juce::String& message)
{
    // Guards against a second clean-up, for example a 401 arriving after the token is already
    // cleared.
    if (! isSignedIn())
        return;

    // The account is cleared first, so isSignedIn is already false when content is removed and
    // listeners are told.
    clearAccount();
    removeInstalledContent();
    listeners.call ([&] (Listener& l) { l.loggedOut (message); });
}

void User::clearAccount()
{
    // Answers to requests made for this account must not arrive after it is gone.
    drop (profileRequest);
    drop (statsRequest);
    waitingForProfile = false;

    setEmail ({});
    firstName = {};
    lastName = {};
    setToken ({}, 0);

    {
        const juce::ScopedLock guard (accountLock);
        refreshToken = {};
    }

    ratings.clear();
    discounts.clear();
    // Saving the cleared values empties the stored names, e-mail address, expiry and tokens.
    save();
    store.reset();
}

void User::removeInstalledContent()
{
    const auto dataFolder = getAppDataFolder();

    uninstallAllBundles();
    PluginDatabase::getFile().deleteFile();
    dataFolder.getChildFile (browserDataFolderName).deleteRecursively();

    if (surroundings.wishlist != nullptr)
        surroundings.wishlist->clear();

    // An unset folder is skipped, so a default-constructed File is never deleted.
    if (surroundings.imageCacheFolder != juce::File())
        surroundings.imageCacheFolder.deleteRecursively();

    deleteHostFolders();
}

void User::uninstallAllBundles()
{
    if (pluginManager == nullptr)
        return;

    // Every installed bundle of every plugin is uninstalled, whatever its scope.
    for (const auto& plugin : pluginManager->getPlugins())
        for (const auto& bundle : plugin->getBundles())
            if (bundle->isInstalled())
                plugin->uninstall (bundle);
}

void User::deleteHostFolders()
{
    if (surroundings.applications == nullptr)
        return;

    const auto dataFolder = getAppDataFolder();

    for (const auto& application : surroundings.applications->getApplications())
    {
        // The folder is named by the host's deployment target: only a plain name inside the data
        // folder may be deleted.
        const auto& target = application->getDeploymentTarget();

        if (! isPlainPathComponent (target))
            continue;

        const auto folder = dataFolder.getChildFile (target);

        // A second check on the joined path before the recursive delete.
        if (liesInside (folder, dataFolder))
            folder.deleteRecursively();
    }
}

void User::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    // A response from a request no longer held in any slot, because it was dropped or replaced,
    // matches no branch and is ignored.
    if (request == nullptr)
        return;

    if (request == loginRequest)
    {
        // The slot is emptied before the reply is handled, so a handler can start a new request of
        // the same kind.
        drop (loginRequest);
        handleLoginReply (*response);
    }
    else if (request == profileRequest)
    {
        drop (profileRequest);
        handleProfileReply (*response);
    }
    else if (request == logoutRequest)
    {
        drop (logoutRequest);
        handleLogoutReply (*response);
    }
    else if (request == statsRequest)
    {
        drop (statsRequest);
        handleStatsReply (*response);
    }
}

void User::handleLoginReply (const Response& response)
{
    // A response that is not ok is reported with the connection text rather than judged by its
    // status.
    if (! response.isOk())
    {
        finishLogin (loginConnectionText, {});
        return;
    }

    if (response.getStatus() == statusOk)
    {
        if (applyTokenGrant (parseTokenGrant (response.getJson())))
            finishLogin ({}, {});
        else
            finishLogin (invalidDataText, {});

        return;
    }

    const auto& json = response.getJson();
    const auto message = cataloguejson::readText (json["message"]);
    // Any other status shows the service's message, or the generic text when it has none, together
    // with the service's error code.
    finishLogin (message.isNotEmpty() ? message : juce::String (loginFailedText), cataloguejson::readText (json["code"]));
}

void User::handleProfileReply (const Response& response)
{
    // The flag is read and cleared first, so every path through here ends the wait, including a
    // failed one.
    const auto wasWaiting = waitingForProfile;
    waitingForProfile = false;
    // A 401 signs out here before the check below, which then fails; a waiting sign-in still
    // receives its failure.
    checkUnauthorised (response);

    // A profile that is no object would wipe the names and e-mail address: it counts as failed.
    if (! response.isOk() || response.getStatus() != statusOk || response.getJson().getDynamicObject() == nullptr)
    {
        if (wasWaiting)
            finishLogin (profileFailedText, {});

        return;
    }

    setProfile (response.getJson());

    if (wasWaiting)
    {
        // loggedIn reaches listeners before loginFinished reports success.
        listeners.call ([] (Listener& l) { l.loggedIn(); });
        finishLogin ({}, {});
    }
}

void User::handleLogoutReply (const Response& response)
{
    if (! response.isOk())
    {
        listeners.call ([] (Listener& l) { l.logoutFinished (logoutConnectionText); });
        return;
    }

    const auto status = response.getStatus();

    // A 401 means the service no longer accepts the token, so the local sign-out goes ahead just
    // as for 200.
    if (status == statusOk || status == statusUnauthorised)
    {
        signOutLocally ({});
        listeners.call ([] (Listener& l) { l.logoutFinished ({}); });
        return;
    }

    listeners.call ([] (Listener& l) { l.logoutFinished (logoutFailedText); });
}

void User::handleStatsReply (const Response& response)
{
    checkUnauthorised (response);
}

void User::checkUnauthorised (const Response& response)
{
    // Only a received 401 signs out; a failed connection leaves the account alone.
    if (response.isOk() && response.getStatus() == statusUnauthorised)
        signOutLocally (cataloguejson::readText (response.getJson()["message"]));
}

void User::finishLogin (const juce::String& message, const juce::String& code)
{
    listeners.call ([&] (Listener& l) { l.loginFinished (message, code); });
}

void User::start (std::shared_ptr<Request>& slot, std::shared_ptr<Request> request)
{
    // Whatever the slot held is replaced without being dropped. login checks that its slot is
    // empty and sendStats drops its slot first.
    slot = std::move (request);
    slot->addListener (this);
    slot->start();
}

void User::drop (std::shared_ptr<Request>& slot)
{
    if (slot == nullptr)
        return;

    // The request is detached before it is cancelled, so cancelling cannot call back into
    // requestFinished.
    slot->removeListener (this);
    slot->cancel();
    slot = nullptr;
}
