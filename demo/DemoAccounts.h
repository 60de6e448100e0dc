#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

/** The demo store's accounts, their tokens, owned assets and ratings. Starts with one demo account;
    the register page adds more. Tokens are random; accounts, tokens and ownership can be saved and
    restored (passwords only as salted hashes), ratings live for the run. Any thread may call. */
class DemoAccounts
{
public:
    static constexpr const char* demoEmail = "demo@zentrova.example";
    static constexpr const char* demoPassword = "zentrova-demo";
    static constexpr int tokenLifetimeSeconds = 86400;

    struct Grant
    {
        juce::String accessToken, refreshToken;
    };

    struct Rating
    {
        juce::String assetId, email, firstName, description;
        double rating = -1.0;
        juce::int64 createdAt = 0;
    };

    /** The demo account owns the given assets from the start. */
    explicit DemoAccounts (const juce::StringArray& demoOwnedIds);

    bool exists (const juce::String& email) const;
    std::optional<Grant> signIn (const juce::String& email, const juce::String& password);
    /** A new account signed in at once; none when the address is taken. */
    std::optional<Grant> registerAccount (const juce::String& email, const juce::String& password,
                                          const juce::String& firstName, const juce::String& lastName);
    /** The account of a bearer token; empty when the token is unknown. */
    juce::String emailForToken (const juce::String& token) const;
    void revoke (const juce::String& token);

    juce::var profileOf (const juce::String& email) const;
    juce::StringArray ownedBy (const juce::String& email) const;
    bool owns (const juce::String& email, const juce::String& assetId) const;
    void addOwned (const juce::String& email, const juce::String& assetId);

    /** Stores the account's rating of the asset (replacing an earlier one) and returns it. */
    Rating rate (const juce::String& email, const juce::String& assetId, double rating, const juce::String& description);
    juce::var ratingsOf (const juce::String& assetId) const;

    static juce::var toVar (const Rating& rating);

    struct Account
    {
        juce::String salt, passwordHash, firstName, lastName;
        juce::StringArray owned;
    };

    /** What a restart keeps: accounts by address, and the accounts of the tokens. */
    struct State
    {
        std::map<juce::String, Account> accounts;
        std::map<juce::String, juce::String> tokens;
    };

    /** Accounts and tokens as saveState writes them. */
    juce::var saveState() const;
    /** The saved accounts and tokens; none when the value is not what saveState writes. */
    static std::optional<State> readState (const juce::var& saved);
    /** Replaces accounts and tokens; the demo account stays when the state has none. */
    void restoreState (State state);

private:
    Grant issueFor (const juce::String& email);

    mutable std::mutex lock;
    std::map<juce::String, Account> accounts;
    std::map<juce::String, juce::String> tokens;
    std::vector<Rating> ratings;
};
