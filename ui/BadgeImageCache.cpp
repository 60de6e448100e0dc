/*
 * Keeps ribbon images in one function-local static hash map keyed by ribbon text, created on first
 * use with initialSlots buckets; every method forwards to it.
 */
#include "ui/BadgeImageCache.h"

namespace
{
juce::HashMap<juce::String, juce::Image>& images()
{
    static juce::HashMap<juce::String, juce::Image> map (BadgeImageCache::initialSlots);
    return map;
}
}

bool BadgeImageCache::contains (const juce::String& text)
{
    return images().contains (text);
}

juce::Image BadgeImageCache::get (const juce::String& text)
{
    // A text that is not present yields a default, null image.
    return images()[text];
}

void BadgeImageCache::set (const juce::String& text, const juce::Image& image)
{
    images().set (text, image);
}

void BadgeImageCache::clear()
{
    images().clear();
}

int BadgeImageCache::size()
{
    return images().size();
}
