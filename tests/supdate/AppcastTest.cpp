/*
 * Checks supdate::parseAppcast against appcast documents written as text. Each fixture is parsed
 * with juce::parseXML and handed to parseAppcast. describe then flattens every resulting item into
 * one pipe-joined line, so a whole result compares as a vector of strings. The channel and
 * enclosureItem helpers wrap item markup in the rss and channel frame, so most cases only spell
 * out enclosure attributes. The fixtures run as a parameterised suite, and a separate test covers
 * a null root and the warning logged when an item's system has to be guessed from its URL.
 */
#include "supdate/Appcast.h"
#include "supdate/VersionText.h"
#include "tests/supdate/SigningSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
/** One line per item: title|url|release notes|version|short version|installer arguments|signature|
    signature type|os|length. */
std::vector<std::string> describe (const supdate::UpdateItems& items)
{
    std::vector<std::string> lines;

    for (const auto& item : items)
    {
        // Enum-like fields are printed as integers. In the cases below, an Ed25519 signature gives
        // type 1 and DSA gives 2, while an os of windows-x64 gives 1 and macos gives 2. So the
        // ending "ZWQ=|1|2|0" reads as signature ZWQ=, type 1, system 2, length 0.
        juce::StringArray fields { item.title, item.url.toString (true), item.releaseNotesUrl.toString (true),
                                   supdate::versionToString (item.version), item.shortVersion,
                                   item.installerArguments, item.signature, juce::String (item.signatureType),
                                   juce::String (item.os), juce::String (item.length) };
        // An empty field leaves adjacent bars. For example, "T|||||||0|1|0" is an item titled T
        // whose url, notes, versions, arguments and signature are all empty.
        lines.push_back (fields.joinIntoString ("|").toStdString());
    }

    return lines;
}

std::string channel (const std::string& items)
{
    // Wraps the given items in a UTF-8 declaration, an rss root that declares the sparkle prefix,
    // and a single channel that has a fixed title ahead of the items.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Zentrova</title>" + items + "</channel></rss>";
}

std::string enclosureItem (const std::string& attributes)
{
    // Every item built here is titled T, which is why most expected lines start with T.
    return "<item><title>T</title><enclosure " + attributes + "/></item>";
}

// name labels the case in failure output through PrintTo. expected holds one describe line per
// item, in document order.
struct AppcastCase
{
    const char* name;
    std::string xml;
    std::vector<std::string> expected;
};

// Several expectations follow from the data alone. In the lengths case, "12abc" reads 12, "  +42"
// reads 42, -5 stays negative, and a value past 64 bits reads 0. A version that is not dotted
// numbers, or does not fit, prints as an empty field. An os attribute that differs only in case,
// such as Windows-x64, is not recognised, so the system falls back to the URL path, where a path
// ending in .dmg gives 2 and anything else gives 1.
const std::vector<AppcastCase> appcastCases = {
    { "every field",
      channel ("<item><title>Zentrova <b>1.0.104</b></title>"
               "<sparkle:releaseNotesLink>https://example.com/notes/1.0.104</sparkle:releaseNotesLink>"
               "<enclosure url=\"https://example.com/files/Setup-1.0.104.exe\" sparkle:version=\"1.0.104\""
               " sparkle:shortVersionString=\"1.0.104 (spring)\" sparkle:os=\"windows-x64\" length=\"123456\""
               " installerArguments=\"/S /quiet\" sparkle:edSignature=\"c2lnbmF0dXJl\" type=\"application/octet-stream\"/>"
               "</item>"),
      { "Zentrova 1.0.104|https://example.com/files/Setup-1.0.104.exe|https://example.com/notes/1.0.104|1.0.104|"
        "1.0.104 (spring)|/S /quiet|c2lnbmF0dXJl|1|1|123456" } },
    { "element names: the channel and the item's children in any case, the item itself only as item",
      "<rss><Channel>"
      "<Item><title>skipped</title><enclosure url=\"https://e.com/a.exe\"/></Item>"
      "<item><TITLE>upper</TITLE><Sparkle:ReleaseNotesLink>https://e.com/n</Sparkle:ReleaseNotesLink>"
      "<ENCLOSURE url=\"https://e.com/b.exe\" sparkle:os=\"macos\"/></item>"
      "</Channel></rss>",
      { "upper|https://e.com/b.exe|https://e.com/n|||||0|2|0" } },
    { "attribute names are exact: URL and Length are not read",
      channel (enclosureItem ("URL=\"https://e.com/a.exe\" Length=\"5\" sparkle:os=\"windows-x64\"")),
      { "T|||||||0|1|0" } },
    { "an item without an enclosure is skipped, one without a url is kept",
      channel ("<item><title>none</title></item>" + enclosureItem ("sparkle:os=\"macos\"")),
      { "T|||||||0|2|0" } },
    { "the first channel only, items in document order",
      "<rss><channel><item><title>one</title><enclosure url=\"https://e.com/1.exe\"/></item>"
      "<item><title>two</title><enclosure url=\"https://e.com/2.dmg\"/></item></channel>"
      "<channel><item><title>three</title><enclosure url=\"https://e.com/3.exe\"/></item></channel></rss>",
      { "one|https://e.com/1.exe||||||0|1|0", "two|https://e.com/2.dmg||||||0|2|0" } },
    { "os from the attribute, else from the URL's path",
      channel (enclosureItem ("url=\"https://e.com/x.exe\" sparkle:os=\"macos\"")
               + enclosureItem ("url=\"https://e.com/x.dmg\" sparkle:os=\"windows-x64\"")
               + enclosureItem ("url=\"https://e.com/Setup.exe\" sparkle:os=\"Windows-x64\"")
               + enclosureItem ("url=\"https://e.com/app.dmg\" sparkle:os=\"Windows-x64\"")
               + enclosureItem ("url=\"https://e.com/setup.msi\"")
               + enclosureItem ("url=\"https://e.com/get?file=app.dmg\"")),
      { "T|https://e.com/x.exe||||||0|2|0", "T|https://e.com/x.dmg||||||0|1|0",
        "T|https://e.com/Setup.exe||||||0|1|0", "T|https://e.com/app.dmg||||||0|2|0",
        "T|https://e.com/setup.msi||||||0|1|0", "T|https://e.com/get?file=app.dmg||||||0|1|0" } },
    { "lengths: the leading decimal number in 64 bits",
      channel (enclosureItem ("length=\"12abc\" sparkle:os=\"macos\"") + enclosureItem ("length=\"abc\" sparkle:os=\"macos\"")
               + enclosureItem ("length=\"  +42\" sparkle:os=\"macos\"") + enclosureItem ("length=\"-5\" sparkle:os=\"macos\"")
               + enclosureItem ("length=\"5000000000\" sparkle:os=\"macos\"")
               + enclosureItem ("length=\"99999999999999999999\" sparkle:os=\"macos\"")),
      { "T|||||||0|2|12", "T|||||||0|2|0", "T|||||||0|2|42", "T|||||||0|2|-5", "T|||||||0|2|5000000000",
        "T|||||||0|2|0" } },
    { "versions: dotted numbers only",
      channel (enclosureItem ("sparkle:version=\"1.0.103\" sparkle:os=\"macos\"")
               + enclosureItem ("sparkle:version=\"1.0.103-beta\" sparkle:os=\"macos\"")
               + enclosureItem ("sparkle:version=\"99999999999\" sparkle:os=\"macos\"")
               + enclosureItem ("sparkle:version=\"2147483647.0\" sparkle:os=\"macos\"")),
      { "T|||1.0.103||||0|2|0", "T|||||||0|2|0", "T|||||||0|2|0", "T|||2147483647.0||||0|2|0" } },
    { "signatures: Ed25519 wins over DSA, DSA alone is kept with its type",
      channel (enclosureItem ("sparkle:dsaSignature=\"ZHNh\" sparkle:edSignature=\"ZWQ=\" sparkle:os=\"macos\"")
               + enclosureItem ("sparkle:dsaSignature=\"ZHNh\" sparkle:os=\"macos\"")
               + enclosureItem ("sparkle:edSignature=\"\" sparkle:os=\"macos\"")),
      { "T||||||ZWQ=|1|2|0", "T||||||ZHNh|2|2|0", "T|||||||0|2|0" } },
    { "a document without a channel has no items", "<rss><item><enclosure url=\"https://e.com/a.exe\"/></item></rss>", {} },
};

// Googletest finds this through argument-dependent lookup and uses it to print a parameter, so a
// failure shows the case name rather than the struct's raw bytes.
void PrintTo (const AppcastCase& appcastCase, std::ostream* out)
{
    *out << appcastCase.name;
}

class AppcastTest : public ::testing::TestWithParam<AppcastCase>
{
};

TEST_P (AppcastTest, ReadsTheExpectedItems)
{
    // The fixture is parsed with the framework's own parser, not XmlReader, so these cases test
    // only what parseAppcast makes of a tree.
    const auto root = juce::parseXML (juce::String (GetParam().xml));
    ASSERT_NE (nullptr, root);
    EXPECT_EQ (GetParam().expected, describe (supdate::parseAppcast (root.get()))) << GetParam().name;
}

// Names are built from the index because googletest parameter names may only hold letters, digits
// and underscores, and the case names contain spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (Fixtures, AppcastTest, ::testing::ValuesIn (appcastCases),
                          [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (Appcast, ANullRootHasNoItemsAndAGuessedSystemIsReported)
{
    // A null root yields an empty list.
    EXPECT_TRUE (supdate::parseAppcast (nullptr).empty());

    // Capture begins after the null-root call, so only lines written by the second parse are
    // counted.
    zentrova::test::CapturedDiagnostics diagnostics;
    const auto root = juce::parseXML (juce::String (channel (enclosureItem ("url=\"https://e.com/app.dmg\"")
                                                             + enclosureItem ("url=\"https://e.com/a.exe\" sparkle:os=\"windows-x64\""))));
    // Both items are kept, including the one whose system had to be guessed.
    ASSERT_EQ (2u, supdate::parseAppcast (root.get()).size());

    // trim drops the trailing line break, so fromLines does not add an empty last line that would
    // break the count of one.
    const auto lines = juce::StringArray::fromLines (diagnostics.text().trim());
    ASSERT_EQ (1, lines.size());
    // Only the .dmg item lacks sparkle:os, so exactly one warning appears, reporting the system
    // guessed from its path, 2. Only the ending is compared because each line starts with a prefix
    // the test does not fix. The wording is matched character for character.
    EXPECT_TRUE (lines[0].endsWith ("] [WARNING] Couldn't find sparlke:os assuming os: 2")) << lines[0];
}
}
