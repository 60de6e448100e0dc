#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the account pages (settings, sign-in wizard, checkout) share. */
namespace accountpage
{
constexpr juce::uint32 hintColour = 0xffa9a6b1;
constexpr juce::uint32 fieldBackground = 0xff303030;

/** Opens a page of the store's web site ("/help", "/account"...) in the user's own browser. */
bool openStorePage (const juce::String& path);

/** An input field: regular type of the height, left and vertically centred, the hint in grey while
    it is empty, on a dark fill. */
void styleField (juce::TextEditor& field, float fontHeight, const juce::String& hint);

/** A wizard page's large title, centred across the page above its fields. */
void drawPageTitle (juce::Graphics& g, const juce::String& title, int width);

/** A read-only line of centred text on a transparent background. */
void styleCaption (juce::TextEditor& caption, float fontHeight, bool multiLine);

/** The colour with red, green and blue scaled by the factor and truncated; alpha kept. */
juce::Colour scaleBrightness (juce::Colour colour, float factor);
}
