#include "tests/support/ScreenClick.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace zentrova::test::screenclick
{
namespace
{
constexpr unsigned long rgbMask = 0xffffff;
/** The level of a key that Shift gives. */
constexpr int shiftedLevel = 1;

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using Connection = std::unique_ptr<Display, DisplayCloser>;

/** Where the screen shows an area of the colour inside the area, and at how many pixels. */
juce::Rectangle<int> findColour (Display* display, juce::Rectangle<int> area, juce::Colour colour, int& pixels)
{
    const auto screen = DefaultScreen (display);
    area = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
    pixels = 0;

    if (area.isEmpty())
        return {};

    auto* image = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    const auto wanted = (unsigned long) colour.getARGB() & rgbMask;
    const auto isWanted = [&] (int x, int y) { return (XGetPixel (image, x, y) & rgbMask) == wanted; };
    // Only the inside of an area of the colour counts: the edges of text drawn in other colours
    // have stray pixels of it, which would move the middle off the area.
    const auto isInside = [&] (int x, int y)
    {
        return isWanted (x, y) && isWanted (x - 1, y) && isWanted (x + 1, y) && isWanted (x, y - 1) && isWanted (x, y + 1);
    };
    juce::Rectangle<int> found;

    for (int y = 1; y < area.getHeight() - 1; ++y)
        for (int x = 1; x < area.getWidth() - 1; ++x)
            if (isInside (x, y))
            {
                found = found.getUnion ({ area.getX() + x, area.getY() + y, 1, 1 });
                ++pixels;
            }

    XDestroyImage (image);
    return found;
}

void click (Display* display, juce::Point<int> target)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), target.x, target.y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XSync (display, False);
}

void pressKey (Display* display, KeyCode key)
{
    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XTestFakeKeyEvent (display, key, False, CurrentTime);
}

void typeCharacter (Display* display, juce::juce_wchar character)
{
    const auto symbol = (KeySym) character;
    const auto key = XKeysymToKeycode (display, symbol);

    if (key == 0)
        return;

    const bool shifted = XkbKeycodeToKeysym (display, key, 0, 0) != symbol
                         && XkbKeycodeToKeysym (display, key, 0, shiftedLevel) == symbol;
    const auto shift = XKeysymToKeycode (display, XK_Shift_L);

    if (shifted)
        XTestFakeKeyEvent (display, shift, True, CurrentTime);

    pressKey (display, key);

    if (shifted)
        XTestFakeKeyEvent (display, shift, False, CurrentTime);
}
}

bool clickColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels)
{
    const Connection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    int pixels = 0;
    const auto target = findColour (display.get(), area, colour, pixels).getCentre();
    const auto clicked = pixels >= minimumPixels;

    if (clicked)
        click (display.get(), target);

    return clicked;
}

void clickAt (juce::Point<int> screenPosition)
{
    if (const Connection display (XOpenDisplay (nullptr)); display != nullptr)
        click (display.get(), screenPosition);
}

void typeText (const juce::String& text)
{
    const Connection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return;

    for (const auto character : text)
        typeCharacter (display.get(), character);

    XSync (display.get(), False);
}
}
