/*
 * Checks that Utf8Text::isWellFormed accepts only well-formed UTF-8. It also checks that decode
 * reads such input as UTF-8 and reads any other input byte for byte. The ill-formed cases are
 * Latin-1 text, a cut-off sequence, a lone continuation byte, an overlong form, a surrogate, a
 * value above U+10FFFF and a zero byte.
 */
#include "platform/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, WellFormedUtf8IsReadAsSuchAndAnythingElseByteForByte)
{
    // Raw bytes, whether they count as well-formed, and the text decode must give; name labels
    // failures.
    struct Case
    {
        const char* name;
        std::string bytes;
        bool wellFormed;
        juce::String text;
    };

    // Builds expected texts from UTF-8 bytes, so every expectation is written as UTF-8 whatever
    // the input was.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // A zero byte makes the input ill-formed, and it is not kept as a zero in the decoded text.
    const Case cases[] = {
        { "ASCII", "void main() {}\n", true, "void main() {}\n" },
        { "two, three and four bytes", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xa8", true, utf8 ("\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xa8") },
        { "Latin-1", "gr\xfc\xdf", false, utf8 ("gr\xc3\xbc\xc3\x9f") },
        { "cut-off sequence at the end", "ab\xe2\x82", false, utf8 ("ab\xc3\xa2\xc2\x82") },
        { "lone continuation byte", "\x80", false, utf8 ("\xc2\x80") },
        { "overlong slash", "\xc0\xaf", false, utf8 ("\xc3\x80\xc2\xaf") },
        { "surrogate", "\xed\xa0\x80", false, utf8 ("\xc3\xad\xc2\xa0\xc2\x80") },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, utf8 ("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80") },
        { "zero byte", std::string ("a\0b", 3), false, utf8 ("a\xef\xbf\xbd" "b") },
    };

    for (const auto& c : cases)
    {
        // The std::string keeps the embedded zero byte, so size(), not a terminator, bounds the
        // input.
        EXPECT_EQ (Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.name;
        EXPECT_EQ (Utf8Text::decode (c.bytes.data(), c.bytes.size()), c.text) << c.name;
    }
}
