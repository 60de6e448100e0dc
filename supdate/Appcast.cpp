/*
 * Turns a parsed Sparkle-style appcast tree into update items. Each item element under the channel
 * that has an enclosure yields one UpdateItem, read from the item's title and release-notes link
 * and from the enclosure's attributes.
 */
#include "supdate/Appcast.h"

#include "supdate/Diagnostics.h"
#include "supdate/VersionText.h"

#include <limits>

namespace supdate
{
namespace
{
constexpr const char* windowsOsName = "windows-x64";
constexpr const char* macOsName = "macos";

// Returns the first matching child, so any duplicate tags after it are ignored.
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::String childText (const juce::XmlElement& parent, const juce::String& tag)
{
    const auto* child = findChildIgnoringCase (parent, tag);
    return child != nullptr ? child->getAllSubText() : juce::String();
}

/** The leading decimal number: blanks skipped, an optional sign, digits up to the first other
    character; 0 when there is none. Read in 64 bits, so that large installers keep their size. */
juce::int64 readLength (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    // Only the first character after the blanks may be a sign; " -12kB" reads as -12.
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (juce::int64) (*p - '0');

        // Overflow returns 0 rather than a wrapped value, so a length past the 64-bit maximum is
        // treated as absent.
        if (value > (std::numeric_limits<juce::int64>::max() - digit) / 10)
            return 0;

        value = value * 10 + digit;
    }

    return negative ? -value : value;
}

int readOs (const juce::String& osText, const juce::URL& url)
{
    if (osText == macOsName)
        return UpdateItem::macOs;

    if (osText == windowsOsName)
        return UpdateItem::windowsX64;

    // Without a known os attribute, the installer's extension decides; a path ending in neither
    // .exe nor .dmg falls back to windowsX64.
    const auto path = url.getSubPath (false);
    const auto os = path.endsWith (".exe") ? UpdateItem::windowsX64
                  : path.endsWith (".dmg") ? UpdateItem::macOs
                                           : UpdateItem::windowsX64;
    logWarning ("Couldn't find sparlke:os assuming os: " + juce::String (os));
    return os;
}

/** The Ed25519 signature wins: it is the only kind the program can verify. */
void readSignature (const juce::XmlElement& enclosure, UpdateItem& item)
{
    const auto ed = enclosure.getStringAttribute ("sparkle:edSignature");
    const auto dsa = enclosure.getStringAttribute ("sparkle:dsaSignature");

    // With neither attribute set, the item's signature fields keep their defaults.
    if (ed.isNotEmpty())
    {
        item.signature = ed;
        item.signatureType = UpdateItem::edDsaSignature;
    }
    else if (dsa.isNotEmpty())
    {
        item.signature = dsa;
        item.signatureType = UpdateItem::dsaSignature;
    }
}

UpdateItem readItem (const juce::XmlElement& element, const juce::XmlElement& enclosure)
{
    UpdateItem item;
    item.title = childText (element, "title");
    item.releaseNotesUrl = juce::URL (childText (element, "sparkle:releaseNotesLink"));
    item.url = juce::URL (enclosure.getStringAttribute ("url"));
    item.version = parseVersion (enclosure.getStringAttribute ("sparkle:version"));
    item.shortVersion = enclosure.getStringAttribute ("sparkle:shortVersionString");
    item.installerArguments = enclosure.getStringAttribute ("installerArguments");
    item.length = readLength (enclosure.getStringAttribute ("length"));
    readSignature (enclosure, item);
    item.os = readOs (enclosure.getStringAttribute ("sparkle:os"), item.url);
    return item;
}
}

UpdateItems parseAppcast (const juce::XmlElement* root)
{
    UpdateItems items;

    // A null root, as XmlReader gives for broken input, yields an empty list.
    if (root == nullptr)
        return items;

    const auto* channel = findChildIgnoringCase (*root, "channel");

    if (channel == nullptr)
        return items;

    for (auto* element : channel->getChildIterator())
    {
        // Items are matched by exact tag name, while channel and enclosure are matched ignoring
        // case.
        if (element->getTagName() != "item")
            continue;

        // An item without an enclosure is skipped, since its url, version and length all come from
        // the enclosure.
        if (const auto* enclosure = findChildIgnoringCase (*element, "enclosure"))
            items.push_back (readItem (*element, *enclosure));
    }

    return items;
}
}
