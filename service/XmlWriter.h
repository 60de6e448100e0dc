#pragma once

#include <juce_core/juce_core.h>

/** The one way the program writes its XML files: the installed-bundle record, the settings, a
    host's preferences and the saved analytics events. The document keeps the framework's default
    text format, but every character that XML 1.0 cannot carry is mapped first: the framework
    writes such a character as a reference ("&#1;") that every XML 1.0 reader, ours included,
    refuses, so one such character in one value made the whole file unreadable at the next start. */
class XmlWriter
{
public:
    /** What each character that XML 1.0 cannot carry becomes.

        Replaced rather than dropped: the text keeps its length and shows that something stood
        there, and two values that differ only in such characters stay two values (dropped, an id
        "a" followed by a control character would read back as the id "a"). */
    static constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    /** The text with each character that XML 1.0 cannot carry replaced: the control characters
        other than tab, line feed and carriage return, the surrogates (which a valid text only
        holds in pairs of its UTF-16 form, never as characters) and U+FFFE and U+FFFF. */
    static juce::String mapText (const juce::String& text);

    /** The document in the framework's default text format (UTF-8 declaration, "\r\n" line ends,
        attribute lists wrapped at 60 characters), with every attribute value and text mapped. */
    static juce::String createDocument (const juce::XmlElement& root);

    /** Writes the document and replaces the file with it atomically; false when that failed. */
    static bool writeFile (const juce::XmlElement& root, const juce::File& file);
};
