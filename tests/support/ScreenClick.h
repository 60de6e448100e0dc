#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zentrova::test
{
/** Input as a user of the test's own X server gives it, for windows of other processes (an
    embedded web page) that no component of the test can reach, and to find out what a real click
    or key reaches: the screen is read, clicked and typed at through the server (XTest). Each call
    returns once the server has taken the input. */
namespace screenclick
{
enum class Button
{
    left,
    right
};

/** Clicks the middle of the largest area that the screen shows in exactly this colour inside the
    area (screen coordinates), counting only pixels whose four neighbours have the colour too;
    false, clicking nothing, while it shows fewer than minimumPixels of it or while it moves. */
bool clickColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels, Button button = Button::left);

/** Moves the pointer to where clickColour would click, and leaves it resting there unclicked;
    false, moving nothing, where clickColour would click nothing. */
bool pointAtColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels);

/** A left click at a point of the screen, on whatever window shows there. */
void clickAt (juce::Point<int> screenPosition);

/** Presses and releases the keys of the text, with Shift where the keyboard needs it, on whatever
    window has the keyboard; only characters the keyboard has a key for, '\t' for Tab and '\n' for
    Return. */
void typeText (const juce::String& text);
}
}
