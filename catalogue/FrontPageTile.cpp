/*
 * Turns the element children of a front-page XML root into tiles. readAll walks the root's
 * elements and counts each one toward maxTiles, then hands it to read. read picks the kind from
 * the type field and pulls the other fields through readField.
 */
#include "catalogue/FrontPageTile.h"

FrontPageTile::FrontPageTile (Kind kindToUse, juce::String titleText, juce::String tagText, juce::String url, juce::String poster)
    : kind (kindToUse),
      title (std::move (titleText)),
      tag (std::move (tagText)),
      mediaUrl (std::move (url)),
      posterUrl (std::move (poster))
{
}

std::vector<FrontPageTile> FrontPageTile::readAll (const juce::XmlElement& root)
{
    std::vector<FrontPageTile> tiles;
    int read = 0;

    for (const auto* element : root.getChildIterator())
    {
        // Text nodes, such as whitespace between elements, neither count toward the limit nor
        // become tiles.
        if (element->isTextElement())
            continue;

        // The count rises for every element, even one that read rejects, so with maxTiles 5 only
        // the first five elements are looked at: if the third has an unknown type, four tiles come
        // back.
        if (read++ == maxTiles)
            break;

        if (auto tile = FrontPageTile::read (*element))
            tiles.push_back (std::move (*tile));
    }

    return tiles;
}

std::optional<FrontPageTile> FrontPageTile::read (const juce::XmlElement& element)
{
    const auto type = readField (element, "type");
    const auto title = readField (element, "title");
    const auto tag = readField (element, "tag");

    // The type match ignores case, so "Video" counts. A video takes its address from vid and its
    // poster from img, while an image takes its address from img.
    if (type.equalsIgnoreCase ("video"))
        return FrontPageTile (Kind::video, title, tag, readField (element, "vid"), readField (element, "img"));

    if (type.equalsIgnoreCase ("image"))
        return FrontPageTile (Kind::image, title, tag, readField (element, "img"));

    return std::nullopt;
}

juce::String FrontPageTile::readField (const juce::XmlElement& element, const juce::String& name)
{
    // Only direct children are searched and the first match wins; getAllSubText gathers the text
    // of everything nested inside it.
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child->getAllSubText();

    return {};
}
