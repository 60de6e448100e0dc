/*
 * Stores the two tokens in the keyring or in the settings file. A keyring save removes them from
 * the settings and sets the note, and a settings save removes the note. saved and hasSaved
 * remember the last pair written or loaded, so that storing it again costs nothing. Every settings
 * access goes through Settings::getInstance, which is null while the settings are being made or
 * after shutdown; the settings side is then skipped.
 */
#include "service/TokenStorage.h"

#include "service/Settings.h"

namespace
{
constexpr const char* accessTokenLabel = "Zentrova access token";
constexpr const char* refreshTokenLabel = "Zentrova refresh token";

juce::PropertiesFile* getSettingsFile()
{
    auto* settings = Settings::getInstance();
    return settings != nullptr ? settings->getProperties() : nullptr;
}

/** Secrets are written out at once rather than on the settings' timer, so that the file is
    owner-only and current as soon as this returns. */
void saveSettingsNow()
{
    if (auto* settings = Settings::getInstance())
        settings->save();
}
}

TokenStorage::TokenStorage (Keyring& keyringToUse) : keyring (keyringToUse) {}

void TokenStorage::save (const Tokens& tokens)
{
    // A pair that was just loaded and is then saved unchanged touches neither store.
    if (hasSaved && tokens == saved)
        return;

    // Both tokens must be empty to clear; one empty token beside a set one is stored as it is.
    if (tokens.accessToken.isEmpty() && tokens.refreshToken.isEmpty())
    {
        clear();
        return;
    }

    // The checks stop at the first failure: an unavailable keyring, or a failed store of either
    // token, sends both tokens to the settings file.
    inKeyring = saveToKeyring (tokens);

    if (inKeyring)
        removeFromSettings (true);
    else
        saveToSettings (tokens);

    // Recorded even when the settings file was unavailable and nothing was written there.
    saved = tokens;
    hasSaved = true;
}

TokenStorage::Tokens TokenStorage::load()
{
    Tokens tokens { read (accessTokenKey, Settings::tokenKey), read (refreshTokenKey, Settings::refreshTokenKey) };
    saved = tokens;
    hasSaved = true;
    return tokens;
}

void TokenStorage::clear()
{
    if (keyring.isAvailable())
    {
        keyring.remove (accessTokenKey);
        keyring.remove (refreshTokenKey);
    }

    // The note is removed too, so the keyring is not read again, even where its removal above was
    // skipped.
    removeFromSettings (false);
    saved = {};
    hasSaved = true;
    inKeyring = false;
}

bool TokenStorage::saveToKeyring (const Tokens& tokens)
{
    return keyring.isAvailable()
           && keyring.store (accessTokenKey, accessTokenLabel, tokens.accessToken)
           && keyring.store (refreshTokenKey, refreshTokenLabel, tokens.refreshToken);
}

void TokenStorage::saveToSettings (const Tokens& tokens)
{
    if (auto* file = getSettingsFile())
    {
        file->setValue (Settings::tokenKey, tokens.accessToken);
        file->setValue (Settings::refreshTokenKey, tokens.refreshToken);
        // Without the note, read returns these values and never consults the keyring.
        file->removeValue (inKeyringKey);
        saveSettingsNow();
    }
}

void TokenStorage::removeFromSettings (bool keepKeyringNote)
{
    auto* file = getSettingsFile();

    if (file == nullptr)
        return;

    file->removeValue (Settings::tokenKey);
    file->removeValue (Settings::refreshTokenKey);

    if (keepKeyringNote)
        file->setValue (inKeyringKey, true);
    else
        file->removeValue (inKeyringKey);

    saveSettingsNow();
}

juce::String TokenStorage::read (const juce::String& keyringKey, const char* settingsKey)
{
    auto* file = getSettingsFile();

    if (file == nullptr)
        return {};

    // When the keyring holds nothing for the key, the settings value is returned. After a keyring
    // save removed that value, it reads as empty.
    if (file->getBoolValue (inKeyringKey) && keyring.isAvailable())
        if (auto secret = keyring.lookup (keyringKey); secret.has_value() && secret->isNotEmpty())
            return *secret;

    return file->getValue (settingsKey);
}
