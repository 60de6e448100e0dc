/*
 * Maps the characters XML 1.0 cannot carry to the replacement character, in single strings or
 * across a copy of a whole element tree, before the document is written through FileReplacement.
 */
#include "service/XmlWriter.h"

#include "service/FileReplacement.h"

namespace
{
constexpr juce::juce_wchar firstPlainCharacter = 0x20;
constexpr juce::juce_wchar surrogateFirst = 0xd800;
constexpr juce::juce_wchar surrogateLast = 0xdfff;
constexpr juce::juce_wchar firstNonCharacter = 0xfffe;
constexpr juce::juce_wchar lastNonCharacter = 0xffff;
constexpr juce::juce_wchar lastCodePoint = 0x10ffff;

bool isXmlCharacter (juce::juce_wchar c)
{
    if (c < firstPlainCharacter)
        return c == '\t' || c == '\n' || c == '\r';

    // Above 0x1F, everything up to 0x10FFFF passes except 0xD800–0xDFFF and 0xFFFE–0xFFFF.
    return (c < surrogateFirst || c > surrogateLast) && (c < firstNonCharacter || c > lastNonCharacter) && c <= lastCodePoint;
}

bool holdsOnlyXmlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! isXmlCharacter (p.getAndAdvance()))
            return false;

    return true;
}

void mapTree (juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        element.setText (XmlWriter::mapText (element.getText()));
        return;
    }

    // Setting an existing attribute name replaces its value in place, so the indices stay valid
    // during the loop.
    for (int i = 0; i < element.getNumAttributes(); ++i)
        element.setAttribute (element.getAttributeName (i), XmlWriter::mapText (element.getAttributeValue (i)));

    for (auto* child : element.getChildIterator())
        mapTree (*child);
}
}

juce::String XmlWriter::mapText (const juce::String& text)
{
    // The common case returns the text unchanged without building a copy.
    if (holdsOnlyXmlCharacters (text))
        return text;

    juce::String mapped;
    mapped.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // For example, a, U+0001, b becomes a, U+FFFD, b: the text is still three characters long.
        mapped += isXmlCharacter (c) ? c : replacementCharacter;
    }

    return mapped;
}

juce::String XmlWriter::createDocument (const juce::XmlElement& root)
{
    // The mapping works on a copy, so the caller's tree keeps its original text.
    juce::XmlElement mapped (root);
    mapTree (mapped);
    return mapped.toString();
}

bool XmlWriter::writeFile (const juce::XmlElement& root, const juce::File& file)
{
    const auto text = createDocument (root);
    return FileReplacement::replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
