/*
 * Keeps the demo store's accounts in memory, keyed by trimmed, lower-cased address, with bearer
 * tokens mapped to those keys and a list of ratings. Each public method that touches this data,
 * apart from the static helpers, locks the one mutex or goes through a method that does. Sign-in
 * and registration end in issueFor, which records the new access token against the account key.
 * emailForToken turns a token back into that key, which the profile, ownership and rating methods
 * look up exactly, without normalising. Only accounts and tokens pass through saveState and
 * readState; ratings come from the seeded reviews at construction.
 */
#include "demo/DemoAccounts.h"

#include "demo/DemoSecrets.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr int tokenBytes = 32;
constexpr int saltBytes = 16;
constexpr juce::int64 reviewAgeSeconds = 3 * 86400;

struct Review
{
    const char* email;
    const char* firstName;
    double rating;
    const char* text;
};

// Other users' reviews, shown on the demo account's owned assets.
const Review seededReviews[] = {
    { "mira@zentrova.example",  "Mira",  0.9, "Demo review: lovely on a big LED wall." },
    { "jonas@zentrova.example", "Jonas", 0.7, "Demo review: works well with audio reactivity." },
};

// Used as the map key by exists, signIn and registerAccount, so an address differing only in
// surrounding spaces or letter case finds the same account.
juce::String normalised (const juce::String& email)
{
    return email.trim().toLowerCase();
}

juce::int64 nowSeconds()
{
    return juce::Time::currentTimeMillis() / 1000;
}

juce::String hashOf (const juce::String& salt, const juce::String& password)
{
    // The hex digest of the salt followed by the password; signIn recomputes it with the stored
    // salt and compares the strings, so a salt or hash changed in saved state makes every password
    // fail.
    return juce::SHA256 ((salt + password).toUTF8()).toHexString();
}

DemoAccounts::Account makeAccount (const juce::String& password, const juce::String& firstName,
                                   const juce::String& lastName, const juce::StringArray& owned)
{
    // Each account, the demo one included, gets its own random salt, so equal passwords store
    // different hashes.
    const auto salt = demosecrets::randomHex (saltBytes);
    return { salt, hashOf (salt, password), firstName, lastName, owned };
}

/** The text member of a saved object; none when it is missing or not text. */
std::optional<juce::String> savedText (const juce::var& object, const char* name)
{
    const auto& value = object[name];
    return value.isString() ? std::optional<juce::String> (value.toString()) : std::nullopt;
}

std::optional<juce::StringArray> savedTexts (const juce::var& list)
{
    // One item that is not text refuses the whole list rather than being dropped, so a damaged
    // save is never restored in part.
    if (! list.isArray())
        return std::nullopt;

    juce::StringArray texts;

    for (const auto& item : *list.getArray())
    {
        if (! item.isString())
            return std::nullopt;

        texts.add (item.toString());
    }

    return texts;
}

std::optional<std::pair<juce::String, DemoAccounts::Account>> readAccount (const juce::var& saved)
{
    const auto email = savedText (saved, "email");
    const auto salt = savedText (saved, "salt");
    const auto hash = savedText (saved, "password_hash");
    const auto firstName = savedText (saved, "first_name");
    const auto lastName = savedText (saved, "last_name");
    const auto owned = savedTexts (saved["owned"]);

    // Each field must be present with the right type; only the address must also be non-empty,
    // since it becomes the map key.
    if (! email || email->isEmpty() || ! salt || ! hash || ! firstName || ! lastName || ! owned)
        return std::nullopt;

    return std::make_pair (*email, DemoAccounts::Account { *salt, *hash, *firstName, *lastName, *owned });
}
}

DemoAccounts::DemoAccounts (const juce::StringArray& demoOwnedIds)
{
    // The demo account is keyed by demoEmail as written, not through normalised; restoreState
    // relies on finding it under that key.
    accounts[demoEmail] = makeAccount (demoPassword, "Demo", "User", demoOwnedIds);

    // One rating per owned asset and seeded review: with 3 owned ids and the 2 seeded reviews
    // there are 6 ratings, all dated three days before construction.
    for (const auto& id : demoOwnedIds)
        for (const auto& review : seededReviews)
            ratings.push_back ({ id, review.email, review.firstName, review.text, review.rating, nowSeconds() - reviewAgeSeconds });
}

bool DemoAccounts::exists (const juce::String& email) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return accounts.count (normalised (email)) > 0;
}

std::optional<DemoAccounts::Grant> DemoAccounts::signIn (const juce::String& email, const juce::String& password)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = accounts.find (normalised (email));

    // An unknown address and a wrong password give the same empty result.
    if (found == accounts.end() || found->second.passwordHash != hashOf (found->second.salt, password))
        return std::nullopt;

    return issueFor (found->first);
}

std::optional<DemoAccounts::Grant> DemoAccounts::registerAccount (const juce::String& email, const juce::String& password,
                                                                  const juce::String& firstName, const juce::String& lastName)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = normalised (email);

    if (accounts.count (key) > 0)
        return std::nullopt;

    accounts[key] = makeAccount (password, firstName, lastName, {});
    return issueFor (key);
}

// Takes no lock itself, because both callers already hold the mutex. Only the access token is
// mapped to the account; the refresh token is returned but never recorded, so emailForToken cannot
// resolve it.
DemoAccounts::Grant DemoAccounts::issueFor (const juce::String& email)
{
    const Grant grant { demosecrets::randomHex (tokenBytes), demosecrets::randomHex (tokenBytes) };
    tokens[grant.accessToken] = email;
    return grant;
}

juce::String DemoAccounts::emailForToken (const juce::String& token) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = tokens.find (token);
    return found != tokens.end() ? found->second : juce::String();
}

void DemoAccounts::revoke (const juce::String& token)
{
    const std::lock_guard<std::mutex> guard (lock);
    tokens.erase (token);
}

juce::var DemoAccounts::profileOf (const juce::String& email) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The key is looked up exactly, so callers pass the stored key, such as the one emailForToken
    // returns.
    const auto found = accounts.find (email);

    if (found == accounts.end())
        return {};

    juce::Array<juce::var> own;

    for (const auto& rating : ratings)
        if (rating.email == email)
            own.add (toVar (rating));

    auto* profile = new juce::DynamicObject();
    profile->setProperty ("first_name", found->second.firstName);
    profile->setProperty ("last_name", found->second.lastName);
    profile->setProperty ("email", email);
    profile->setProperty ("ratings", own);
    profile->setProperty ("discounts", juce::Array<juce::var>());
    return juce::var (profile);
}

juce::StringArray DemoAccounts::ownedBy (const juce::String& email) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = accounts.find (email);
    return found != accounts.end() ? found->second.owned : juce::StringArray();
}

bool DemoAccounts::owns (const juce::String& email, const juce::String& assetId) const
{
    // ownedBy locks and returns a copy, so this takes no lock itself and checks the copy.
    return ownedBy (email).contains (assetId);
}

void DemoAccounts::addOwned (const juce::String& email, const juce::String& assetId)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = accounts.find (email);

    if (found != accounts.end())
        found->second.owned.addIfNotAlreadyThere (assetId);
}

DemoAccounts::Rating DemoAccounts::rate (const juce::String& email, const juce::String& assetId, double rating,
                                         const juce::String& description)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = accounts.find (email);
    // A rating by an address with no account is still stored, with an empty first name.
    const auto firstName = found != accounts.end() ? found->second.firstName : juce::String();

    // An account keeps at most one rating per asset: the earlier one is erased before the new one
    // is appended, so a changed rating moves to the end of the list.
    ratings.erase (std::remove_if (ratings.begin(), ratings.end(),
                                   [&] (const Rating& r) { return r.email == email && r.assetId == assetId; }),
                   ratings.end());
    ratings.push_back ({ assetId, email, firstName, description, rating, nowSeconds() });
    return ratings.back();
}

juce::var DemoAccounts::ratingsOf (const juce::String& assetId) const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::var> list;

    for (const auto& rating : ratings)
        if (rating.assetId == assetId && rating.description.isNotEmpty())
            list.add (toVar (rating));

    return list;
}

juce::var DemoAccounts::toVar (const Rating& rating)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("asset_id", rating.assetId);
    object->setProperty ("rating", rating.rating);
    object->setProperty ("description", rating.description);
    object->setProperty ("user_first_name", rating.firstName);
    object->setProperty ("created_at", rating.createdAt);
    return juce::var (object);
}

juce::var DemoAccounts::saveState() const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::var> savedAccounts, savedTokens;

    for (const auto& [email, account] : accounts)
    {
        auto* saved = new juce::DynamicObject();
        saved->setProperty ("email", email);
        saved->setProperty ("salt", account.salt);
        saved->setProperty ("password_hash", account.passwordHash);
        saved->setProperty ("first_name", account.firstName);
        saved->setProperty ("last_name", account.lastName);
        saved->setProperty ("owned", account.owned);
        savedAccounts.add (juce::var (saved));
    }

    for (const auto& [token, email] : tokens)
    {
        auto* saved = new juce::DynamicObject();
        saved->setProperty ("token", token);
        saved->setProperty ("email", email);
        savedTokens.add (juce::var (saved));
    }

    auto* state = new juce::DynamicObject();
    state->setProperty ("list", savedAccounts);
    state->setProperty ("tokens", savedTokens);
    return juce::var (state);
}

std::optional<DemoAccounts::State> DemoAccounts::readState (const juce::var& saved)
{
    const auto& list = saved["list"];
    const auto& savedTokens = saved["tokens"];

    // Any list that is not an array, or any bad account or token, refuses the whole state.
    if (! list.isArray() || ! savedTokens.isArray())
        return std::nullopt;

    State state;

    for (const auto& item : *list.getArray())
    {
        auto account = readAccount (item);

        if (! account)
            return std::nullopt;

        state.accounts.insert (std::move (*account));
    }

    for (const auto& item : *savedTokens.getArray())
    {
        const auto token = savedText (item, "token");
        const auto email = savedText (item, "email");

        // A token must be non-empty and name an account read above from the same saved value, so
        // no restored token points at a missing account.
        if (! token || token->isEmpty() || ! email || state.accounts.count (*email) == 0)
            return std::nullopt;

        state.tokens[*token] = *email;
    }

    return state;
}

void DemoAccounts::restoreState (State state)
{
    const std::lock_guard<std::mutex> guard (lock);
    // insert adds the running demo account only when the saved state has no entry under that key,
    // so a saved demo account, with its owned list, wins over the fresh one.
    state.accounts.insert (*accounts.find (demoEmail));
    accounts = std::move (state.accounts);
    // Ratings are left as they are; only accounts and tokens are replaced.
    tokens = std::move (state.tokens);
}
