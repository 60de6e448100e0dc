/*
 * Parses XML bytes or text with expat into a juce::XmlElement tree, turning any grammar, encoding
 * or policy failure into null and an error text that ends with the line number. parseWithEncoding
 * makes one parser per call and hands it to a TreeBuilder, which registers itself as expat's user
 * data; the whole input then goes through a single XML_Parse call. TreeBuilder keeps a stack of
 * the open elements, whose storage the root owns, and gathers character data until an element or
 * CDATA boundary flushes it. A handler that refuses input stops the parser and records its own
 * reason.
 */
#include "service/XmlReader.h"

#include "service/UnreadableFile.h"

#include <expat.h>
#include <spdlog/spdlog.h>

#include <climits>
#include <cstring>
#include <vector>

namespace
{
// Only the four whitespace characters of the XML grammar count here; text made of these alone is
// dropped unless it came from CDATA.
bool isXmlWhitespace (XML_Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Builds the element tree from expat's callbacks. */
class TreeBuilder
{
public:
    // The handlers must be set before XML_Parse runs; under Markup::any no doctype or
    // processing-instruction handler is set, so expat skips those silently.
    TreeBuilder (XML_Parser p, XmlReader::Markup markup) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetSkippedEntityHandler (parser, skippedEntity);

        if (markup == XmlReader::Markup::plain)
        {
            XML_SetStartDoctypeDeclHandler (parser, doctype);
            XML_SetProcessingInstructionHandler (parser, instruction);
        }
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }
    const juce::String& getFailure() const { return failure; }

private:
    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    static juce::String fromExpat (const XML_Char* text, int length = -1)
    {
        return length < 0 ? juce::String::fromUTF8 (text) : juce::String::fromUTF8 (text, length);
    }

    static void startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);
        self.flushText();

        // With maxDepth 256, elements nested 256 deep are kept and the 257th is refused, so
        // recursive walkers of the tree stay within bounds.
        if ((int) self.open.size() >= XmlReader::maxDepth)
        {
            self.fail ("elements nested too deeply");
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (fromExpat (name));

        for (auto** a = attributes; a[0] != nullptr; a += 2)
            element->setAttribute (fromExpat (a[0]), fromExpat (a[1]));

        auto* raw = element.get();

        // The first element becomes the owned root; every later one is owned by its parent, and
        // open keeps only raw pointers into that tree.
        if (self.open.empty())
            self.root = std::move (element);
        else
            self.open.back()->addChildElement (element.release());

        self.open.push_back (raw);
    }

    static void endElement (void* userData, const XML_Char*)
    {
        auto& self = of (userData);
        self.flushText();
        self.open.pop_back();
    }

    static void characters (void* userData, const XML_Char* text, int length)
    {
        auto& self = of (userData);

        if (self.open.empty())
            return;

        // Expat may split one run of text over several calls, so the pieces are joined here and
        // emitted once by flushText.
        self.text.append (text, (size_t) length);

        if (! self.inCdata)
            for (int i = 0; i < length; ++i)
                self.textHasContent = self.textHasContent || ! isXmlWhitespace (text[i]);
    }

    static void startCdata (void* userData)
    {
        auto& self = of (userData);
        self.flushText();
        self.inCdata = true;
    }

    static void endCdata (void* userData)
    {
        auto& self = of (userData);
        // Marking the content forces the section out as its own text element even if it holds only
        // whitespace, and flushing here keeps it apart from the text after it.
        self.textHasContent = true;
        self.flushText();
        self.inCdata = false;
    }

    // An entity declared only in an external document, which is never loaded.
    static void skippedEntity (void* userData, const XML_Char*, int)
    {
        of (userData).fail ("undefined entity");
    }

    static void doctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).fail ("document type declaration");
    }

    static void instruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).fail ("processing instruction");
    }

    void fail (const char* text)
    {
        // This is a non-resumable stop: XML_Parse then returns an error, and parseWithEncoding
        // prefers this text over expat's generic abort message.
        failure = text;
        XML_StopParser (parser, XML_FALSE);
    }

    void flushText()
    {
        // Text without content (only whitespace outside CDATA) is discarded but still cleared, so
        // it never joins the next run.
        if (textHasContent && ! open.empty())
            open.back()->addChildElement (juce::XmlElement::createTextElement (fromExpat (text.data(), (int) text.size())));

        text.clear();
        textHasContent = false;
    }

    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    std::string text;
    bool textHasContent = false;
    bool inCdata = false;
    juce::String failure;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

/** With no encoding given, the document's declaration or byte-order mark decides. */
std::unique_ptr<juce::XmlElement> parseWithEncoding (const void* data, size_t size, const XML_Char* encoding,
                                                     XmlReader::Markup markup, juce::String& error)
{
    error.clear();

    if (data == nullptr || size == 0)
    {
        error = "no XML content";
        return {};
    }

    // XML_Parse takes an int length, so larger inputs cannot be passed in one call.
    if (size > (size_t) INT_MAX)
    {
        error = "XML content too large";
        return {};
    }

    // The parser is declared before the builder, so it is destroyed after it; the deleter frees
    // the expat parser on every return path.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate (encoding));

    if (parser == nullptr)
    {
        error = "out of memory";
        return {};
    }

    TreeBuilder builder (parser.get(), markup);

    // XML_TRUE marks this as the final buffer, so an unclosed element is reported as an error
    // here.
    if (XML_Parse (parser.get(), static_cast<const char*> (data), (int) size, XML_TRUE) != XML_STATUS_OK)
    {
        const auto reason = builder.getFailure().isNotEmpty() ? builder.getFailure()
                                                              : juce::String (XML_ErrorString (XML_GetErrorCode (parser.get())));
        error = reason + " at line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get()));
        return {};
    }

    return builder.takeRoot();
}
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const void* data, size_t size, juce::String& error)
{
    return parseWithEncoding (data, size, nullptr, XmlReader::Markup::any, error);
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const void* data, size_t size)
{
    juce::String ignored;
    return parse (data, size, ignored);
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text, juce::String& error)
{
    // The text is already decoded: a declared encoding no longer describes its bytes.
    const auto utf8 = text.toRawUTF8();
    // The encoding passed here overrides any that the document declares, so text declaring
    // ISO-8859-1 is still read as the UTF-8 bytes it now is; an empty string gives "no XML
    // content".
    return parseWithEncoding (utf8, std::strlen (utf8), "UTF-8", Markup::any, error);
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text)
{
    juce::String ignored;
    return parse (text, ignored);
}

std::unique_ptr<juce::XmlElement> XmlReader::parseFile (const juce::File& file, juce::String& error, Markup markup)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }

    return parseWithEncoding (bytes.getData(), bytes.getSize(), nullptr, markup, error);
}

std::unique_ptr<juce::XmlElement> XmlReader::parseFile (const juce::File& file)
{
    juce::String ignored;
    return parseFile (file, ignored);
}

std::unique_ptr<juce::XmlElement> XmlReader::parseOwnFile (const juce::File& file, const juce::String& rootTag, Markup markup)
{
    // A missing file is not an error: the method returns null without logging or moving anything.
    if (! file.existsAsFile())
        return {};

    juce::String error;
    auto xml = parseFile (file, error, markup);

    // An empty rootTag accepts any root; a mismatch is treated like a parse failure, and the file
    // is set aside.
    if (xml != nullptr && rootTag.isNotEmpty() && ! xml->hasTagName (rootTag))
    {
        error = "the root element is " + xml->getTagName() + ", not " + rootTag;
        xml.reset();
    }

    if (xml != nullptr)
        return xml;

    const auto aside = UnreadableFile::setAside (file);

    // An empty File from setAside means the move failed; the file then stays in place and is
    // logged as an error.
    if (aside != juce::File())
        spdlog::warn ("{} could not be read ({}); kept as {}", file.getFullPathName().toStdString(), error.toStdString(),
                      aside.getFullPathName().toStdString());
    else
        spdlog::error ("{} could not be read ({}) nor moved aside", file.getFullPathName().toStdString(), error.toStdString());

    return {};
}
