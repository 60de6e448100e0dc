#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** One promotional tile of the store's front page as frontpage.xml describes it: what it shows,
    the title over it and the search a click runs. Reading the file needs no display, so the page
    and the fuzz target share it. */
class FrontPageTile
{
public:
    enum class Kind
    {
        image,
        video
    };

    /** Only the root's first elements describe tiles; one of a type that shows nothing still counts. */
    static constexpr int maxTiles = 5;

    /** The tiles of a document, in file order. */
    static std::vector<FrontPageTile> readAll (const juce::XmlElement& root);

    /** The tile one element describes; none for a type that shows nothing. */
    static std::optional<FrontPageTile> read (const juce::XmlElement& element);

    /** The text of the first child whose name matches ignoring case; empty when there is none. */
    static juce::String readField (const juce::XmlElement& element, const juce::String& name);

    Kind getKind() const { return kind; }
    const juce::String& getTitle() const { return title; }
    const juce::String& getTag() const { return tag; }
    /** The picture's address for an image, the video's for a video; may be empty. */
    const juce::String& getMediaUrl() const { return mediaUrl; }
    /** For a video, the picture shown until it plays (the tile's `img`); may be empty. */
    const juce::String& getPosterUrl() const { return posterUrl; }

private:
    FrontPageTile (Kind kind, juce::String title, juce::String tag, juce::String mediaUrl, juce::String posterUrl = {});

    Kind kind;
    juce::String title, tag, mediaUrl, posterUrl;
};
