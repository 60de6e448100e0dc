/*
 * Keeps one paragraph as styled text plus a cached layout: setText restyles the text and marks the
 * layout stale, setWidth lays it out only for a changed width, and paint draws the last layout.
 */
#include "views/SimpleText.h"

#include "ui/Fonts.h"

void SimpleText::setText (const juce::String& text)
{
    attributed = {};
    attributed.append (text, Fonts::light (fontHeight, kerning), juce::Colour (textColour));
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (lineSpacing);
    // Makes the next setWidth lay out the new text even when the width has not changed.
    layoutWidth = -1.0f;
}

void SimpleText::setWidth (float width)
{
    if (width == layoutWidth)
        return;

    layoutWidth = width;
    layout.createLayout (attributed, width, maxHeight);
}

void SimpleText::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}
