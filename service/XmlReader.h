#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way the program reads XML from outside: store replies, the update feed and files on
    disk. The text is parsed by expat, which checks the encoding and the grammar, and built into
    the framework's element tree the callers use. Broken input gives null and an error text; the
    framework's own parser never sees it.

    The tree matches what the framework's parser gives for well-formed input: text made only of
    whitespace is dropped, other text is kept with its whitespace, each CDATA section is a text
    element of its own, comments and processing instructions are skipped. */
class XmlReader
{
public:
    /** Deeper documents are refused: the element tree is walked recursively by its users. */
    static constexpr int maxDepth = 256;

    enum class Markup
    {
        /** Any well-formed document, with its own entity declarations. */
        any,
        /** No document type declaration and no processing instruction, as in the files the
            framework writes itself; text that passes is also safe for the framework's parser. */
        plain
    };

    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, juce::String& error);
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
    /** Null also when the file is missing or cannot be read. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String& error,
                                                        Markup markup = Markup::any);
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** Reads a file of the program's own. One that exists but does not parse, or whose root is not
        named rootTag (when one is given), is moved aside as UnreadableFile does it (NAME.unreadable,
        or NAME.unreadable-2 and so on beside earlier copies, which are all kept), so that the next
        save cannot overwrite what it held; the log says which file and why. Null for such a file
        and for a missing one. */
    static std::unique_ptr<juce::XmlElement> parseOwnFile (const juce::File& file, const juce::String& rootTag = {},
                                                           Markup markup = Markup::any);
};
