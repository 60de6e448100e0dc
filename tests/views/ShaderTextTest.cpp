#include "tests/support/JuceGtest.h"
#include "views/GLSLTokeniser.h"
#include "platform/Utf8Text.h"
#include "views/ShaderText.h"

#include <gtest/gtest.h>

#include <string>

TEST (ShaderText, WellFormedUtf8IsReadAsSuchAndAnythingElseByteForByte)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool wellFormed;
        juce::String text;
    };

    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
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
        EXPECT_EQ (Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.name;
        EXPECT_EQ (shaderText::decode (c.bytes.data(), c.bytes.size()), c.text) << c.name;
    }
}

TEST (GLSLTokeniser, ElevenTokenTypesWithTheirColoursAndCLikeTokens)
{
    GLSLTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    const std::pair<const char*, juce::uint32> expected[] = {
        { "Error", 0xffff5555 }, { "Comment", 0xff00ff00 }, { "Keyword", 0xff5555ff }, { "Operator", 0xffffffff },
        { "Identifier", 0xff9999ff }, { "Integer", 0xffff0000 }, { "Float", 0xffff00ff }, { "String", 0xffffffff },
        { "Bracket", 0xffdddddd }, { "Punctuation", 0xffdddddd }, { "Preprocessor Text", 0xffaaaaaa },
    };

    ASSERT_EQ (scheme.types.size(), (int) std::size (expected));
    for (int i = 0; i < scheme.types.size(); ++i)
    {
        EXPECT_EQ (scheme.types[i].name, expected[i].first);
        EXPECT_EQ (scheme.types[i].colour.getARGB(), expected[i].second) << expected[i].first;
    }

    juce::CodeDocument document;
    document.replaceAllContent ("float zoom = 2 * 0.3; // 0.3\n#version 410 core");
    juce::CodeDocument::Iterator source (document);
    juce::StringArray types;

    while (! source.isEOF())
    {
        source.skipWhitespace();
        if (! source.isEOF())
            types.add (scheme.types[tokeniser.readNextToken (source)].name);
    }

    EXPECT_EQ (types.joinIntoString (","),
               "Keyword,Identifier,Operator,Integer,Operator,Float,Punctuation,Comment,Preprocessor Text");
}
