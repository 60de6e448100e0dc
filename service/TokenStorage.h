#pragma once

#include "platform/Keyring.h"

#include <juce_core/juce_core.h>

/** Keeps the account's access token and refresh token at rest: in the desktop keyring when one
    answers, else in the settings file, which is owner-only. The settings file notes when the tokens
    went to the keyring; only then is the keyring read, so that tokens a sign-out could not remove
    from a keyring that was silent at the time never sign the user in again. Clearing removes both
    tokens from both places. Main thread only. */
class TokenStorage
{
public:
    struct Tokens
    {
        juce::String accessToken;
        juce::String refreshToken;

        bool operator== (const Tokens& other) const
        {
            return accessToken == other.accessToken && refreshToken == other.refreshToken;
        }
    };

    static constexpr const char* accessTokenKey = "access_token";
    static constexpr const char* refreshTokenKey = "refresh_token";
    /** The settings key that tells the tokens are in the keyring. */
    static constexpr const char* inKeyringKey = "tokens_in_keyring";

    /** The keyring is not owned. */
    explicit TokenStorage (Keyring& keyring);

    /** Keeps both tokens; the same tokens saved again touch nothing. Empty tokens clear. */
    void save (const Tokens& tokens);
    Tokens load();
    void clear();

    /** Whether the tokens saved last went to the keyring. */
    bool isInKeyring() const { return inKeyring; }

private:
    bool saveToKeyring (const Tokens& tokens);
    void saveToSettings (const Tokens& tokens);
    void removeFromSettings (bool keepKeyringNote);
    juce::String read (const juce::String& keyringKey, const char* settingsKey);

    Keyring& keyring;
    Tokens saved;
    bool hasSaved = false;
    bool inKeyring = false;

    JUCE_DECLARE_NON_COPYABLE (TokenStorage)
};
