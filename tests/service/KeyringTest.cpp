/*
 * Exercises the Secret Service keyring and TokenStorage using environment variables, a Unix socket
 * that never replies, a FakeKeyring whose availability the tests switch, and the settings file
 * read straight from disk. The keyring tests show that a missing bus address, an address with no
 * socket behind it, and a bus that accepts but never answers all leave the keyring refusing every
 * call. The TokenStorage tests trace where tokens land: in the keyring plus a marker key in the
 * settings file when it answers, otherwise in the owner-only settings file, and load trusts
 * keyring entries only while that marker is present.
 */
#include "platform/SecretServiceKeyring.h"
#include "service/Settings.h"
#include "service/TokenStorage.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using zentrova::test::FakeKeyring;
using zentrova::test::ScopedVariable;

/** A socket that accepts connections into its backlog and never says a word: a bus that hangs. */
class SilentSocket
{
public:
    // Binds and listens but never accepts, so a client's connect can complete through the backlog
    // of four while no byte ever comes back. listening stays false if either bind or listen fails,
    // which the test asserts before relying on it; snprintf truncates a path longer than sun_path
    // instead of overrunning it.
    explicit SilentSocket (const juce::File& socketPath) : path (socketPath)
    {
        descriptor = socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", path.getFullPathName().toRawUTF8());
        listening = bind (descriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && listen (descriptor, 4) == 0;
    }

    // Unlinks the path as well as closing the descriptor, since a bound Unix socket leaves its
    // file on disk and a later bind to the same path would fail.
    ~SilentSocket()
    {
        close (descriptor);
        unlink (path.getFullPathName().toRawUTF8());
    }

    bool listening = false;

private:
    juce::File path;
    int descriptor = -1;
};

// Returns the permission bits in hex, so owner read and write only (octal 0600, decimal 384) reads
// as "180". The stat result is not checked: for a missing file the zeroed struct gives "0".
juce::String fileMode (const juce::File& file)
{
    struct stat info {};
    stat (file.getFullPathName().toRawUTF8(), &info);
    return juce::String::toHexString ((int) (info.st_mode & 0777));
}

/** The settings file as it lies on disk. */
std::unique_ptr<juce::XmlElement> readSettingsFromDisk()
{
    return juce::parseXML (Settings::getSettingsFile());
}

// True when the settings XML has a child whose name attribute equals key; a file that is missing
// or does not parse counts as no key.
bool diskHasKey (const char* key)
{
    const auto xml = readSettingsFromDisk();
    return xml != nullptr && xml->getChildByAttribute ("name", key) != nullptr;
}

void expectNoTokensOnDisk()
{
    EXPECT_FALSE (diskHasKey (Settings::tokenKey));
    EXPECT_FALSE (diskHasKey (Settings::refreshTokenKey));
}

// Every operation must report failure or nothing found, which is how an absent or mute bus has to
// look to callers.
void expectSecretServiceSilent (SecretServiceKeyring& keyring)
{
    EXPECT_FALSE (keyring.isAvailable());
    EXPECT_FALSE (keyring.store ("access_token", "label", "secret"));
    EXPECT_EQ (keyring.lookup ("access_token"), std::nullopt);
    EXPECT_FALSE (keyring.remove ("access_token"));
}
}

TEST (SecretServiceKeyring, NoSessionBusMeansNoKeyring)
{
    // XDG_RUNTIME_DIR points at an empty folder, so no bus socket can be found there either.
    const auto runtime = zentrova::test::makeTempFolder ("runtime");
    ScopedVariable bus ("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedVariable runtimeDir ("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());
    EXPECT_FALSE (SecretServiceKeyring::hasSessionBus());

    SecretServiceKeyring keyring;
    expectSecretServiceSilent (keyring);
}

TEST (SecretServiceKeyring, ABusThatIsMissingOrNeverAnswersCountsAsNoKeyring)
{
    const auto folder = zentrova::test::makeTempFolder ("bus");
    const auto silentPath = folder.getChildFile ("silent");
    SilentSocket silent (silentPath);
    ASSERT_TRUE (silent.listening);

    // The first address names a path where no socket exists and the second names the silent
    // socket; hasSessionBus reports true for both because an address is set, yet the keyring must
    // still stay unavailable.
    const std::string addresses[] = { "unix:path=" + folder.getChildFile ("absent").getFullPathName().toStdString(),
                                      "unix:path=" + silentPath.getFullPathName().toStdString() };

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        ScopedVariable bus ("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_TRUE (SecretServiceKeyring::hasSessionBus());

        SecretServiceKeyring keyring;
        expectSecretServiceSilent (keyring);
    }
}

TEST (TokenStorage, WithoutAKeyringTokensGoToTheOwnerOnlySettingsFileAndClearingRemovesThem)
{
    // With neither variable set there is no bus, so the real SecretServiceKeyring stays silent and
    // TokenStorage must fall back to the settings file.
    ScopedVariable bus ("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedVariable runtimeDir ("XDG_RUNTIME_DIR", std::nullopt);
    SecretServiceKeyring keyring;
    TokenStorage storage (keyring);

    storage.save ({ "access-1", "refresh-1" });
    EXPECT_FALSE (storage.isInKeyring());
    const auto xml = readSettingsFromDisk();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", Settings::tokenKey)->getStringAttribute ("val"), "access-1");
    EXPECT_EQ (xml->getChildByAttribute ("name", Settings::refreshTokenKey)->getStringAttribute ("val"), "refresh-1");
    // The file holding the tokens must be readable and writable by its owner only.
    EXPECT_EQ (fileMode (Settings::getSettingsFile()), "180");

    // A fresh TokenStorage must find the tokens from disk alone, as a new run of the program
    // would.
    TokenStorage nextRun (keyring);
    const auto loaded = nextRun.load();
    EXPECT_EQ (loaded.accessToken, "access-1");
    EXPECT_EQ (loaded.refreshToken, "refresh-1");

    nextRun.clear();
    expectNoTokensOnDisk();
    // After clear, a fresh load returns default-constructed Tokens.
    EXPECT_EQ (TokenStorage (keyring).load(), (TokenStorage::Tokens {}));
}

TEST (TokenStorage, AnsweringKeyringHoldsTheTokensAndTheSettingsFileNone)
{
    FakeKeyring keyring;
    TokenStorage storage (keyring);

    storage.save ({ "access-2", "refresh-2" });
    EXPECT_TRUE (storage.isInKeyring());
    // FakeKeyring exposes its secrets map, so the test reads what was stored under each
    // TokenStorage key directly.
    EXPECT_EQ (keyring.secrets[TokenStorage::accessTokenKey], "access-2");
    EXPECT_EQ (keyring.secrets[TokenStorage::refreshTokenKey], "refresh-2");
    expectNoTokensOnDisk();
    // Only the marker key is left in the settings file, recording that the tokens live in the
    // keyring.
    EXPECT_TRUE (diskHasKey (TokenStorage::inKeyringKey));

    EXPECT_EQ (TokenStorage (keyring).load(), (TokenStorage::Tokens { "access-2", "refresh-2" }));

    storage.clear();
    EXPECT_TRUE (keyring.secrets.empty());
    expectNoTokensOnDisk();
    // clear removes both keyring entries and the marker.
    EXPECT_FALSE (diskHasKey (TokenStorage::inKeyringKey));
}

TEST (TokenStorage, KeyringTokensCountOnlyWhileTheSettingsSayTheyAreThere)
{
    // A sign-out while the keyring was silent could not remove its tokens; they must not sign the
    // user in again once the keyring answers.
    FakeKeyring keyring;
    TokenStorage storage (keyring);
    storage.save ({ "old-access", "old-refresh" });

    // With the keyring refusing, clear cannot remove the two secrets but still drops the marker
    // from the settings file.
    keyring.available = false;
    storage.clear();
    EXPECT_EQ (keyring.secrets.size(), 2u);

    keyring.available = true;
    // Both secrets are reachable again, but without the marker load ignores them and returns empty
    // tokens.
    EXPECT_EQ (TokenStorage (keyring).load(), (TokenStorage::Tokens {}));
}

TEST (TokenStorage, AKeyringThatFallsSilentLeavesTheTokensInTheSettingsFile)
{
    FakeKeyring keyring;
    keyring.available = false;
    TokenStorage storage (keyring);
    // Saved while the keyring refuses, so the tokens go to the settings file and no marker is
    // written.
    storage.save ({ "access-3", "refresh-3" });
    EXPECT_FALSE (storage.isInKeyring());
    EXPECT_TRUE (diskHasKey (Settings::tokenKey));

    keyring.available = true;
    // Once the keyring answers again, load still reads the file copy because no marker points to
    // the keyring.
    EXPECT_EQ (TokenStorage (keyring).load(), (TokenStorage::Tokens { "access-3", "refresh-3" }));

    // The next save with the keyring answering moves the tokens into it and takes them off disk.
    storage.save ({ "access-4", "refresh-4" });
    EXPECT_TRUE (storage.isInKeyring());
    expectNoTokensOnDisk();
    // Clearing at the end leaves no tokens behind in either store.
    storage.clear();
}
