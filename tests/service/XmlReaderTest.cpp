#include "service/XmlReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes, juce::String& error)
{
    return XmlReader::parse (bytes.data(), bytes.size(), error);
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// The framework's parser is safe on these well-formed texts; the tree we build must equal its own.
TEST (XmlReader, WellFormedTextGivesTheTreeTheFrameworkWouldBuild)
{
    const char* const cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root a=\"1\" b='two' c=\"&lt;&amp;&gt;&quot;&apos;\"/>",
        "<root>\n  <child>  text with spaces  </child>\n  <empty/>\n</root>",
        "<root>one<!-- comment -->two<!-- another -->three</root>",
        "<root>a<![CDATA[<not> &amp; a tag]]>b<![CDATA[]]></root>",
        "<root>&#65;&#x42;&#x20AC; caf\xc3\xa9 &#x1F600;</root>",
        "<rss xmlns:sparkle=\"http://x\"><sparkle:item sparkle:version=\"1.2\"/></rss>",
        "<!DOCTYPE root [<!ENTITY who \"world\">]><root>hello &who;</root>",
        "<root>line\r\nbreak\rhere</root>",
        "<PROPERTIES>\n  <VALUE name=\"token\" val=\"a b\"/>\n</PROPERTIES>\n",
    };

    for (const auto* text : cases)
    {
        juce::String error;
        const auto ours = XmlReader::parse (juce::String::fromUTF8 (text), error);
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (nullptr, theirs) << text;
        ASSERT_NE (nullptr, ours) << text << " " << error;
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << text << "\n" << ours->toString() << "\n" << theirs->toString();
        EXPECT_EQ ("", error);
    }
}

TEST (XmlReader, BrokenOrHostileBytesAreRefusedWithAnError)
{
    const std::string cases[] = {
        "",
        "not xml",
        "<root><child></root>",
        "<root a=\"1\" a=\"2\"/>",
        "<s><??>e",
        std::string ("<n>\xff", 4),
        std::string ("<a><?x?>\xc3</a>"),
        std::string ("<a>\xed\xa0\x80</a>"),
        std::string ("<a>&#0;</a>"),
        std::string ("<a>x\0y</a>", 9),
        "<!DOCTYPE a [<!ENTITY b \"&b;\">]><a>&b;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/hostname\"><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY l0 \"xxxxxxxxxx\"><!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
        "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\"><!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
        "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\"><!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
        "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\"><!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
        "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">]><a>&l8;</a>",
        nested (XmlReader::maxDepth + 1),
    };

    for (const auto& bytes : cases)
    {
        juce::String error;
        EXPECT_EQ (nullptr, parseBytes (bytes, error)) << bytes;
        EXPECT_NE ("", error) << bytes;
    }

    juce::String error;
    EXPECT_NE (nullptr, parseBytes (nested (XmlReader::maxDepth), error)) << error;
}

TEST (XmlReader, FilesAreReadFromTheirBytesInTheirEncoding)
{
    const auto folder = zentrova::test::makeTempFolder ("xmlreader");
    const auto utf16 = folder.getChildFile ("utf16.xml");
    const char16_t text[] = u"\xfeff<root name=\"caf\x00e9\"/>";
    utf16.replaceWithData (text, sizeof (text) - sizeof (char16_t));
    const auto latin1 = folder.getChildFile ("latin1.xml");
    const std::string latin1Bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root name=\"caf\xe9\"/>";
    latin1.replaceWithData (latin1Bytes.data(), latin1Bytes.size());

    for (const auto& file : { utf16, latin1 })
    {
        const auto xml = XmlReader::parseFile (file);
        ASSERT_NE (nullptr, xml) << file.getFileName();
        EXPECT_EQ (juce::String::fromUTF8 ("caf\xc3\xa9"), xml->getStringAttribute ("name"));
    }

    const auto declared = folder.getChildFile ("declared.xml");
    declared.replaceWithText ("<!DOCTYPE root [<!ENTITY e \"1\">]><root>&e;<?pi?></root>");
    juce::String error;
    EXPECT_NE (nullptr, XmlReader::parseFile (declared, error));
    EXPECT_EQ (nullptr, XmlReader::parseFile (declared, error, XmlReader::Markup::plain));
    EXPECT_NE ("", error);

    EXPECT_EQ (nullptr, XmlReader::parseFile (folder.getChildFile ("missing.xml"), error));
    EXPECT_NE ("", error);
    EXPECT_EQ (nullptr, XmlReader::parseFile (folder, error));
}

// Found unreadable again and again, a file of ours is kept each time beside the copies set aside
// before, which keep their bytes; a name already taken, even by a link to a file elsewhere, is
// passed over and left as it is.
TEST (XmlReader, AnOwnFileFoundUnreadableAgainIsKeptBesideEveryEarlierCopy)
{
    const auto folder = zentrova::test::makeTempFolder ("own-file");
    const auto file = folder.getChildFile ("records.xml");
    const auto elsewhere = zentrova::test::makeTempFolder ("elsewhere").getChildFile ("records.xml");
    const std::string elsewhereBytes = "<records>elsewhere</records>";
    ASSERT_TRUE (elsewhere.replaceWithData (elsewhereBytes.data(), elsewhereBytes.size()));

    const struct
    {
        const char* what;
        std::string bytes;
        const char* linkedAt;   ///< a name taken by a link to the file elsewhere before the read
        const char* keptAs;
    } cases[] = {
        { "does not parse", "<records><a>", nullptr, "records.xml.unreadable" },
        { "another root", "<other/>", nullptr, "records.xml.unreadable-2" },
        { "not UTF-8", "<records>\xff</records>", "records.xml.unreadable-3", "records.xml.unreadable-4" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        if (c.linkedAt != nullptr)
        {
            ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile (c.linkedAt), false));
        }

        zentrova::test::LogCapture log;
        EXPECT_EQ (nullptr, XmlReader::parseOwnFile (file, "records"));
        EXPECT_FALSE (file.exists());
        EXPECT_NE (log.text().find ("; kept as " + folder.getChildFile (c.keptAs).getFullPathName().toStdString()), std::string::npos)
            << log.text();

        for (size_t j = 0; j <= i; ++j)
            EXPECT_EQ (bytesOf (folder.getChildFile (cases[j].keptAs)), cases[j].bytes) << cases[j].keptAs;
    }

    EXPECT_EQ (folder.getChildFile ("records.xml.unreadable-3").getLinkedTarget(), elsewhere);
    EXPECT_EQ (bytesOf (elsewhere), elsewhereBytes);
}
}
