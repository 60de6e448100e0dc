/*
 * Colours shader source by handing tokenising to JUCE's C++ token rules. The colour scheme names
 * each of their token types, in the same order.
 */
#include "views/GLSLTokeniser.h"

int GLSLTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    return juce::CppTokeniserFunctions::readNextToken (source);
}

juce::CodeEditorComponent::ColourScheme GLSLTokeniser::getDefaultColourScheme()
{
    struct Type
    {
        const char* name;
        juce::uint32 colour;
    };

    // In the order of the token types that readNextToken returns.
    static constexpr Type types[] = {
        { "Error", 0xffff5555 },
        { "Comment", 0xff00ff00 },
        { "Keyword", 0xff5555ff },
        { "Operator", 0xffffffff },
        { "Identifier", 0xff9999ff },
        { "Integer", 0xffff0000 },
        { "Float", 0xffff00ff },
        { "String", 0xffffffff },
        { "Bracket", 0xffdddddd },
        { "Punctuation", 0xffdddddd },
        { "Preprocessor Text", 0xffaaaaaa },
    };

    juce::CodeEditorComponent::ColourScheme scheme;

    // ColourScheme::set appends each new name, so a type's position in the array becomes the index
    // that readNextToken's result selects. Reordering the array would recolour the tokens.
    for (const auto& type : types)
        scheme.set (type.name, juce::Colour (type.colour));

    return scheme;
}
