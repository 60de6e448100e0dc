/*
 * Checks platform helpers against the running machine. The two machine ids must be non-empty
 * lowercase hex, differ from each other, and give the same fingerprint on a second call. The
 * last-error text must be empty after clearing and end with CR LF once errno is set. Special
 * folders must lie under HOME, and locale variables must map to language tags.
 */
#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemError.h"
#include "platform/SystemInfo.h"
#include "platform/UserLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace
{
// Accepts only non-empty strings of lowercase hex digits, so an empty id or one with uppercase
// letters fails the checks below.
bool isHex (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789abcdef");
}

TEST (Platform, MachineIdsAreStableHexAndDistinct)
{
    const auto fingerprint = MachineFingerprint::get();
    const auto identifier = MachineIdentifier::get();
    EXPECT_TRUE (isHex (fingerprint));
    EXPECT_TRUE (isHex (identifier));
    // The identifier must have an even number of digits: 32 passes, 31 fails.
    EXPECT_EQ (0, identifier.length() % 2);
    EXPECT_NE (fingerprint, identifier);
    // A second call must give the same fingerprint, so it may not depend on anything that changes
    // between calls.
    EXPECT_EQ (fingerprint, MachineFingerprint::get());
}

TEST (Platform, ErrorTextsEndWithALineBreakAndAreEmptyWithoutAnError)
{
    // Clearing first makes the empty code and text a check of the no-error case, not of whatever
    // an earlier test left behind.
    clearLastError();
    EXPECT_EQ (0, getLastErrorCode());
    EXPECT_TRUE (getLastErrorText().isEmpty());

    // Setting errno directly takes the place of a failed call, and the text must follow it.
    errno = ECONNREFUSED;
    const auto text = getLastErrorText();
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_TRUE (text.containsIgnoreCase ("refused"));
}

TEST (Platform, FoldersLieInTheUsersHome)
{
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    EXPECT_EQ (home.getChildFile (".config"), SpecialFolders::getRoamingAppDataFolder());
    EXPECT_TRUE (SpecialFolders::getDocumentsFolder().isAChildOf (home));
    // Documents and common documents are expected to be one and the same folder.
    EXPECT_EQ (SpecialFolders::getDocumentsFolder(), SpecialFolders::getCommonDocumentsFolder());
    EXPECT_TRUE (SystemInfo::getComputerHostName().isNotEmpty());
    // A host name longer than 127 characters fails the check.
    EXPECT_LE (SystemInfo::getComputerHostName().length(), 127);
}

// Each case gives LC_ALL, LC_MESSAGES and LANG in that order, and the first non-empty one decides:
// { "", "pt_BR", "en_GB.UTF-8" } gives pt-BR. Encoding and @ modifier are dropped and case is
// normalised. A missing or numeric region becomes US. C, POSIX, empty or unparsable values give
// en-US, even when a later variable is set.
TEST (Platform, LanguageTagsComeFromTheFirstLocaleVariableThatIsSet)
{
    // LC_ALL, LC_MESSAGES, LANG
    const std::vector<std::pair<juce::StringArray, const char*>> cases {
        { { "", "", "en_GB.UTF-8" }, "en-GB" },
        { { "de_AT.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8" }, "de-AT" },
        { { "", "pt_BR", "en_GB.UTF-8" }, "pt-BR" },
        { { "", "", "sr_RS@latin" }, "sr-RS" },
        { { "", "", "ca_ES.UTF-8@valencia" }, "ca-ES" },
        { { "", "", "fil_PH.UTF-8" }, "fil-PH" },
        { { "", "", "DE_at.utf8" }, "de-AT" },
        { { "", "", "nl" }, "nl-US" },
        { { "", "", "es_419.UTF-8" }, "es-US" },
        { { "", "", "C" }, "en-US" },
        { { "", "", "C.UTF-8" }, "en-US" },
        { { "POSIX", "", "fr_FR.UTF-8" }, "en-US" },
        { { "", "", "" }, "en-US" },
        { { "", "", "British English" }, "en-US" },
    };

    // The joined variables are printed on failure to name the case.
    for (const auto& [names, expected] : cases)
        EXPECT_EQ (UserLocale::languageTagFor (names), expected) << names.joinIntoString ("|");
}
}
