/*
 * Draws an optional grey prefix followed by the link text on one line, and measures that pair for
 * layout. setSearchLink registers the button as its own click listener once; a click then passes
 * the stored search text to the nearest SearchTarget ancestor.
 */
#include "ui/FlatTextButton.h"

#include "ui/Fonts.h"
#include "ui/SearchTarget.h"

#include <cmath>

namespace
{
constexpr juce::uint32 greyText = 0xff919191;
constexpr juce::uint32 hoverText = 0xfff9a85f;

int widthOf (const juce::Font& font, const juce::String& text)
{
    // Rounding up keeps a measured width from falling short and clipping the last glyph.
    return juce::jmax (0, (int) std::ceil (font.getStringWidthFloat (text)));
}
}

FlatTextButton::FlatTextButton (const juce::String& prefixText, const juce::String& linkText, int fontHeight)
    : juce::Button (linkText), prefix (prefixText), text (linkText),
      font (Fonts::light ((float) fontHeight, fontKerning))
{
}

FlatTextButton::~FlatTextButton()
{
    // The listener was added only by setSearchLink, so it is removed only in that case.
    if (listening)
        removeListener (this);
}

int FlatTextButton::getIdealWidth() const
{
    const auto gap = prefix.isNotEmpty() && text.isNotEmpty() ? prefixGap : 0;
    return widthOf (font, prefix) + gap + widthOf (font, text);
}

void FlatTextButton::setText (const juce::String& newText)
{
    text = newText;
    setButtonText (newText);
    repaint();
}

void FlatTextButton::setSearchLink (const juce::String& newSearchText)
{
    searchText = newSearchText;

    // The flag keeps repeated setSearchLink calls from registering the listener more than once.
    if (! listening)
    {
        addListener (this);
        listening = true;
    }
}

void FlatTextButton::buttonClicked (juce::Button*)
{
    // With no SearchTarget ancestor a click does nothing.
    if (auto* target = findParentComponentOfClass<SearchTarget>())
        target->search (searchText);
}

void FlatTextButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto placement = juce::Justification (justification);
    auto x = 0;

    g.setFont (font);

    if (prefix.isNotEmpty())
    {
        g.setColour (juce::Colour (greyText));
        g.drawText (prefix, 0, 0, w, h, placement, true);
        // The link starts after the prefix and gap: a prefix measuring 40.2 px rounds to 41, so
        // the text starts at x 43.
        x = widthOf (font, prefix) + prefixGap;
        g.setColour (highlighted ? juce::Colour (hoverText) : juce::Colours::white);
    }
    else
    {
        // Without a prefix the link itself is grey until the pointer is over it.
        g.setColour (juce::Colour (highlighted ? hoverText : greyText));
    }

    if (text.isNotEmpty())
        g.drawText (text, x, 0, w - x, h, placement, true);
}
