#pragma once

#include "catalogue/Discount.h"
#include "catalogue/Rating.h"
#include "platform/Keyring.h"
#include "service/Request.h"
#include "service/Store.h"
#include "service/TokenStorage.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

class ApplicationManager;
class PluginManager;
class WishlistManager;

/** The program's one account: signs in with user name and password or adopts a token from the
    sign-up page, keeps the tokens (keyring or owner-only settings file), the profile and the owned
    assets, restores them at start-up without the network, and signs out with a clean-up of what
    the account installed. Every step reaches the listeners on the main thread. Main thread only. */
class User : public Request::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void loginStarted() {}
        /** Both empty on success; otherwise a message for the user and the service's error code. */
        virtual void loginFinished (juce::String /*message*/, juce::String /*code*/) {}
        virtual void loggedIn() {}
        /** Empty for an ordinary sign-out; the service's message for a forced one. */
        virtual void loggedOut (juce::String /*message*/) {}
        virtual void profileChanged() {}
        virtual void logoutStarted() {}
        /** Empty on success. */
        virtual void logoutFinished (juce::String /*message*/) {}
    };

    /** The parsed reply of the token endpoint. */
    struct TokenGrant
    {
        juce::String accessToken;
        juce::String refreshToken;
        juce::int64 expiresAt = 0;  ///< ms since 1970
        juce::var user;
    };

    /** The grant of a token reply; none when the reply lacks a usable token. */
    static std::optional<TokenGrant> parseTokenGrant (const juce::var& json);
    /** The moment in ms that a lifetime in seconds from now ends, held at the ends of the range
        instead of wrapping. */
    static juce::int64 expiryAfter (juce::int64 nowMs, juce::int64 lifetimeSeconds);

    /** What the statistics call and the sign-out clean-up reach besides the catalogue; not owned. */
    struct Surroundings
    {
        ApplicationManager* applications = nullptr;
        WishlistManager* wishlist = nullptr;
        juce::File imageCacheFolder;
    };

    static constexpr const char* loginConnectionText = "Failed to login, are you connected to the internet?";
    static constexpr const char* invalidDataText = "Server returned invalid data.";
    static constexpr const char* loginFailedText = "Failed to login.";
    static constexpr const char* profileFailedText = "Failed to request user profile.";
    static constexpr const char* logoutConnectionText = "Failed to reach server, are you connected to the internet?";
    static constexpr const char* logoutFailedText = "Failed to logout. Please contact us.";
    static constexpr const char* browserDataFolderName = "browser_user_data";

    /** The keyring keeps the tokens when it answers. */
    User (std::shared_ptr<PluginManager> pluginManager, std::unique_ptr<Keyring> keyring);
    /** Detaches from every request still held and cancels it. */
    ~User() override;

    void setSurroundings (const Surroundings& newSurroundings) { surroundings = newSurroundings; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void login (const juce::String& username, const juce::String& password);
    void loginWithToken (const juce::String& token, juce::int64 expiresAt);
    void logout();
    void fetchProfile();
    void sendStats();
    /** Start-up: reads the stored account; signed in again without the network when a token was
        stored. */
    void restore();

    void setToken (const juce::String& token, juce::int64 expiresAt);
    void setEmail (const juce::String& email);
    void setProfile (const juce::var& user);
    void save();
    void load();
    bool applyTokenGrant (const std::optional<TokenGrant>& grant);
    /** Forgets the account and removes what it installed; nothing when not signed in. */
    void signOutLocally (const juce::String& message);

    bool isSignedIn() const { return getToken().isNotEmpty(); }
    bool isLoggingIn() const { return loginRequest != nullptr; }
    juce::String getToken() const;
    juce::String getRefreshToken() const;
    juce::String getEmail() const;
    const juce::String& getFirstName() const { return firstName; }
    const juce::String& getLastName() const { return lastName; }
    juce::int64 getExpiresAt() const { return expiresAt; }
    const juce::Array<std::shared_ptr<Rating>>& getRatings() const { return ratings; }
    const juce::Array<std::shared_ptr<Discount>>& getDiscounts() const { return discounts; }
    Store& getStore() { return store; }
    const Store& getStore() const { return store; }

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;

private:
    void handleLoginReply (const Response& response);
    void handleProfileReply (const Response& response);
    void handleLogoutReply (const Response& response);
    void handleStatsReply (const Response& response);
    void checkUnauthorised (const Response& response);
    void finishLogin (const juce::String& message, const juce::String& code);
    void clearAccount();
    void removeInstalledContent();
    void uninstallAllBundles();
    void deleteHostFolders();
    void start (std::shared_ptr<Request>& slot, std::shared_ptr<Request> request);
    void drop (std::shared_ptr<Request>& slot);
    static juce::int64 parseExpiry (const juce::String& text);

    juce::Array<std::shared_ptr<Rating>> ratings;
    juce::Array<std::shared_ptr<Discount>> discounts;
    juce::ListenerList<Listener> listeners;
    Store store;
    std::shared_ptr<PluginManager> pluginManager;
    std::unique_ptr<Keyring> keyring;
    TokenStorage tokenStorage;
    Surroundings surroundings;
    bool waitingForProfile = false;

    mutable juce::CriticalSection accountLock;  ///< guards the token, refresh token and e-mail
    juce::String token;
    juce::int64 expiresAt = 0;
    juce::String refreshToken;
    juce::String firstName, lastName;
    juce::String email;

    std::shared_ptr<Request> loginRequest, logoutRequest, profileRequest, statsRequest;

    JUCE_DECLARE_NON_COPYABLE (User)
};
