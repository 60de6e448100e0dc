/*
 * Checks the GLSL tokeniser's default colour scheme, eleven named token types in a fixed order,
 * each with a fixed ARGB colour, and then tokenises one short sample to check how C-like tokens
 * are classified. readNextToken's result indexes the scheme's types.
 */
#include "tests/support/JuceGtest.h"
#include "views/GLSLTokeniser.h"

#include <gtest/gtest.h>

#include <string>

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
    // Traced: "float" is a keyword, "// 0.3" is read as one comment up to the line end, and
    // "#version 410 core" is read as one preprocessor token.
    document.replaceAllContent ("float zoom = 2 * 0.3; // 0.3\n#version 410 core");
    juce::CodeDocument::Iterator source (document);
    juce::StringArray types;

    // Whitespace is skipped before each read, and EOF is checked again afterwards so trailing
    // whitespace never adds a token.
    while (! source.isEOF())
    {
        source.skipWhitespace();
        if (! source.isEOF())
            types.add (scheme.types[tokeniser.readNextToken (source)].name);
    }

    EXPECT_EQ (types.joinIntoString (","),
               "Keyword,Identifier,Operator,Integer,Operator,Float,Punctuation,Comment,Preprocessor Text");
}
