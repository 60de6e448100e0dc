/*
 * Tests the helpers for version text, request header joining and diagnostic logging. Versions are
 * dotted lists of non-negative numbers that must each fit in an int. They are compared component
 * by component, with missing components counting as zero. The logging test captures output through
 * CapturedDiagnostics, which sets the log file only for its own lifetime.
 */
#include "supdate/RequestOptions.h"
#include "supdate/VersionText.h"
#include "tests/supdate/SigningSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** "[YYYY-MM-DD HH:MM:SS] " followed by the text. */
bool isStampedLine (const juce::String& line, const juce::String& text)
{
    // Takes the text between the first "[" and the first "] ". A stamp shaped like YYYY-MM-DD
    // HH:MM:SS has 14 digits and leaves exactly "-- ::" once they are removed.
    const auto stamp = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("] ", false, false);
    return line.startsWithChar ('[') && stamp.retainCharacters ("0123456789").length() == 14
           && stamp.removeCharacters ("0123456789") == "-- ::" && line.fromFirstOccurrenceOf ("] ", false, false) == text;
}

// Shorthand that builds the expected component lists in the tables below.
juce::Array<int> v (std::initializer_list<int> numbers)
{
    return juce::Array<int> (numbers);
}

TEST (SupdateVersion, ParsesDottedNumbersAndNothingElse)
{
    // An empty array means rejected. 2147483647 is the largest int and passes, while 2147483648
    // and longer digit runs overflow. A suffix, a leading blank or an empty component fails the
    // whole string.
    const std::vector<std::pair<const char*, juce::Array<int>>> cases = {
        { "1.0.103", v ({ 1, 0, 103 }) },
        { "2", v ({ 2 }) },
        { "2147483647", v ({ 2147483647 }) },
        { "", {} },
        { "1.0.103-beta", {} },
        { " 1.0", {} },
        { "99999999999", {} },
        { "2147483648", {} },
        { "1..2", {} },
        { "1.2.", {} },
        { ".1", {} },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (expected, supdate::parseVersion (text)) << text;
}

TEST (SupdateVersion, WritesDottedText)
{
    EXPECT_EQ ("1.0", supdate::versionToString (v ({ 1, 0 })));
    EXPECT_EQ ("1.0.103", supdate::versionToString (v ({ 1, 0, 103 })));
    EXPECT_EQ ("", supdate::versionToString ({}));
}

TEST (SupdateVersion, NewerComparesComponentWiseWithMissingOnesAsZero)
{
    const auto current = supdate::parseVersion ("1.0.103");

    for (const auto* newer : { "1.0.104", "1.1", "2", "1.0.103.1" })
        EXPECT_TRUE (supdate::isNewerThan (supdate::parseVersion (newer), current)) << newer;

    for (const auto* notNewer : { "1.0.103", "1.0.103.0", "1.0.99", "0.9.200", "" })
        EXPECT_FALSE (supdate::isNewerThan (supdate::parseVersion (notNewer), current)) << notNewer;
}

TEST (SupdateHeaders, JoinsOneLinePerIndexOrNothingWhenTheListsDiffer)
{
    EXPECT_EQ ("A: 1\r\nB: two words", supdate::joinHeaders ({ "A", "B" }, { "1", "two words" }));
    // Names and values pair up by index, so lists of unequal length yield no headers at all.
    EXPECT_EQ ("", supdate::joinHeaders ({ "A", "B" }, { "1" }));
    EXPECT_EQ ("", supdate::joinHeaders (supdate::RequestOptions()));
}

TEST (SupdateDiagnostics, LinesCarryTimeAndLevelWithWindowsLineEndsOnlyWhileAFileIsSet)
{
    // With no log file set this line is discarded; the check at the end confirms that neither
    // dropped line reaches the file.
    supdate::logInfo ("dropped while no file is set");

    juce::String written;
    {
        zentrova::test::CapturedDiagnostics diagnostics;
        supdate::logInfo ("first");
        // Written from another thread. Its embedded newline is written as CR LF like every other
        // line end, but the second part gets no stamp, so lines[2] holds the bare continuation.
        std::thread other ([] { supdate::logWarning ("two\nlines"); });
        other.join();
        supdate::logError ("last");
        written = diagnostics.text();
    }

    supdate::logInfo ("dropped again");

    EXPECT_FALSE (written.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line end is CR LF";
    const auto lines = juce::StringArray::fromTokens (written.replace ("\r\n", "\n"), "\n", {});
    // Four lines of text plus the empty token after the final CR LF make five.
    ASSERT_EQ (5, lines.size()) << written;
    EXPECT_TRUE (isStampedLine (lines[0], "[INFO] first")) << lines[0];
    EXPECT_TRUE (isStampedLine (lines[1], "[WARNING] two")) << lines[1];
    EXPECT_EQ ("lines", lines[2]);
    EXPECT_TRUE (isStampedLine (lines[3], "[ERROR] last")) << lines[3];
    EXPECT_EQ ("", lines[4]);
    EXPECT_FALSE (written.contains ("dropped"));
}
}
