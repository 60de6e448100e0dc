/*
 * Downloads a badges XML document through an XmlRequest, turns each child of its root into an
 * Entry of tag, label and colour, and tells the listeners once the list is replaced. A request is
 * made only while none is held; nothing shown resets it, so a second fetchBadges does nothing. The
 * entries are cleared when the download starts, so createBadge returns null until a response has
 * been parsed. createBadge looks up the stored entries by exact tag and builds a Badge from the
 * first match.
 */
#include "ui/BadgeManager.h"

#include "service/Endpoints.h"

namespace
{
constexpr int bitsPerHexDigit = 4;

// Tag names match whatever their case, so "Color" or "COLOR" is found as "color"; the first
// matching child wins.
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const char* name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}
}

BadgeManager::BadgeManager() = default;

BadgeManager::~BadgeManager()
{
    // Detaches so that a request finishing later cannot call back into a destroyed manager.
    if (request != nullptr)
        request->removeListener (this);
}

void BadgeManager::fetchBadges()
{
    if (request != nullptr)
        return;

    entries.clear();
    request = endpoints::createBadgesRequest();
    request->addListener (this);
    request->start();
}

std::unique_ptr<Badge> BadgeManager::createBadge (const juce::String& tag) const
{
    for (const auto& entry : entries)
        if (entry.tag == tag)
            return std::make_unique<Badge> (entry.label, juce::Colour (entry.colour));

    return nullptr;
}

void BadgeManager::addListener (Listener* listener)
{
    // The framework's list takes no null listener; none is added.
    if (listener != nullptr)
        listeners.add (listener);
}

void BadgeManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void BadgeManager::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response>)
{
    // Callbacks for any request other than the one this manager started are ignored.
    if (finished.get() != request.get())
        return;

    const auto document = request->takeXml();

    // With no XML document the old list stays empty and no listener is told.
    if (document == nullptr)
        return;

    entries = parse (*document);
    listeners.call ([] (Listener& l) { l.badgesChanged(); });
}

std::vector<BadgeManager::Entry> BadgeManager::parse (const juce::XmlElement& root)
{
    std::vector<Entry> parsed;

    for (const auto* badge : root.getChildIterator())
    {
        const auto* tag = findChildIgnoringCase (*badge, "tag");
        const auto* colour = findChildIgnoringCase (*badge, "color");
        const auto* label = findChildIgnoringCase (*badge, "label");

        if (tag == nullptr || colour == nullptr)
            continue;

        // A badge without a label still counts, with an empty label.
        parsed.push_back ({ tag->getAllSubText(), label != nullptr ? label->getAllSubText() : juce::String(),
                            parseColour (colour->getAllSubText()) });
    }

    return parsed;
}

juce::uint32 BadgeManager::parseColour (const juce::String& text)
{
    juce::uint32 value = 0;

    // Non-hex characters are skipped: "#FF8800" gives 0x00FF8800, with alpha 0, and "ff112233"
    // gives 0xFF112233; with more than eight digits the earliest ones are shifted out.
    for (const auto character : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (character);

        if (digit >= 0)
            value = (value << bitsPerHexDigit) | (juce::uint32) digit;
    }

    return value;
}
