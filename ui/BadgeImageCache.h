#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rendered ribbons, one per distinct ribbon text, shared by every badge of the run. Cleared
    by the application at shutdown. Main thread. */
class BadgeImageCache
{
public:
    static constexpr int initialSlots = 101;

    static bool contains (const juce::String& text);
    static juce::Image get (const juce::String& text);
    static void set (const juce::String& text, const juce::Image& image);
    static void clear();
    static int size();
};
