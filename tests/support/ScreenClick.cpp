/*
 * Reads and drives the test's X server. A region of the root window is grabbed, pixels of the
 * exact colour whose four neighbours match too are marked, and a flood fill finds the largest
 * connected marked region, which counts only when two scans in a row agree. Clicks, pointer moves
 * and key presses are faked through XTest on a display connection each public call opens and
 * closes. Typing maps each character to a key symbol and keycode, holding Left Shift for symbols
 * on the shifted level.
 */
#include "tests/support/ScreenClick.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zentrova::test::screenclick
{
namespace
{
// Keeps red, green and blue only; for example 0xff336699 from a juce ARGB becomes 0x336699, and
// the high bits of an X pixel are dropped likewise.
constexpr unsigned long rgbMask = 0xffffff;
/** The level of a key that Shift gives. */
constexpr int shiftedLevel = 1;

// Lets unique_ptr close the connection on every return path.
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using Connection = std::unique_ptr<Display, DisplayCloser>;

/** The largest region of neighbouring pixels that the mask holds, and its size. */
juce::Rectangle<int> largestRegion (const std::vector<bool>& mask, int width, int height, int& pixels)
{
    // An iterative flood fill with an explicit stack; pixels are marked seen when pushed, so each
    // is visited once.
    std::vector<bool> seen (mask.size(), false);
    juce::Rectangle<int> largest;
    pixels = 0;

    for (int start = 0; start < (int) mask.size(); ++start)
    {
        if (! mask[(size_t) start] || seen[(size_t) start])
            continue;

        std::vector<int> open { start };
        seen[(size_t) start] = true;
        juce::Rectangle<int> region;
        int size = 0;

        while (! open.empty())
        {
            const auto at = open.back();
            open.pop_back();
            // For width 10, index 23 is x 3, y 2.
            const auto x = at % width, y = at / width;
            region = region.getUnion ({ x, y, 1, 1 });
            ++size;

            for (const auto [nx, ny] : { std::pair (x - 1, y), std::pair (x + 1, y), std::pair (x, y - 1), std::pair (x, y + 1) })
            {
                const auto next = ny * width + nx;

                // Next may land on another row when nx is out of range, so the bounds checks come
                // first and short-circuit before the mask is read.
                if (nx >= 0 && nx < width && ny >= 0 && ny < height && mask[(size_t) next] && ! seen[(size_t) next])
                {
                    seen[(size_t) next] = true;
                    open.push_back (next);
                }
            }
        }

        // Strictly larger, so among equal regions the first in row order wins; with no marked
        // pixel the result is empty and pixels 0.
        if (size > pixels)
        {
            pixels = size;
            largest = region;
        }
    }

    return largest;
}

/** Where the screen shows the largest area of the colour inside the area (screen coordinates),
    and at how many pixels. */
juce::Rectangle<int> findColour (Display* display, juce::Rectangle<int> area, juce::Colour colour, int& pixels)
{
    const auto screen = DefaultScreen (display);
    // The rectangle from width and height starts at 0,0, so the area is clipped to the screen
    // before the grab.
    area = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
    pixels = 0;

    if (area.isEmpty())
        return {};

    auto* image = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    const auto width = area.getWidth(), height = area.getHeight();
    const auto wanted = (unsigned long) colour.getARGB() & rgbMask;
    const auto isWanted = [&] (int x, int y)
    {
        return x >= 0 && y >= 0 && x < width && y < height && (XGetPixel (image, x, y) & rgbMask) == wanted;
    };
    // Only the inside of an area of the colour counts: the edges of text drawn in other colours
    // have stray pixels of it, which would move the middle off the area.
    std::vector<bool> inside ((size_t) (width * height), false);

    // isWanted is false outside the image, so pixels on the edge of the area never count; a solid
    // 10×10 block gives an 8×8 inside of 64 pixels with the same centre.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            inside[(size_t) (y * width + x)] = isWanted (x, y) && isWanted (x - 1, y) && isWanted (x + 1, y)
                                               && isWanted (x, y - 1) && isWanted (x, y + 1);

    XDestroyImage (image);
    // Region coordinates are relative to the grab and are shifted to screen coordinates.
    return largestRegion (inside, width, height, pixels) + area.getPosition();
}

/** The middle of the largest area of the colour inside the area, once two looks agree: the page
    may still be moving into place. None while the screen shows fewer than minimumPixels of it. */
std::optional<juce::Point<int>> steadyCentreOf (Display* display, juce::Rectangle<int> area, juce::Colour colour, int minimumPixels)
{
    int pixels = 0, pixelsAgain = 0;
    const auto found = findColour (display, area, colour, pixels);
    const auto foundAgain = findColour (display, area, colour, pixelsAgain);

    // Counts are compared as well as bounds, since a region can change inside the same box; with
    // minimumPixels 100, a region of 64 yields none.
    if (pixels >= minimumPixels && found == foundAgain && pixels == pixelsAgain)
        return found.getCentre();

    return std::nullopt;
}

void moveTo (Display* display, juce::Point<int> target)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), target.x, target.y, CurrentTime);
    // XSync waits until the server has processed the requests, so the call returns once the input
    // is taken.
    XSync (display, False);
}

void click (Display* display, juce::Point<int> target, Button button = Button::left)
{
    // Anything but right maps to the first button.
    const auto number = button == Button::right ? Button3 : Button1;
    XTestFakeMotionEvent (display, DefaultScreen (display), target.x, target.y, CurrentTime);
    XTestFakeButtonEvent (display, number, True, CurrentTime);
    XTestFakeButtonEvent (display, number, False, CurrentTime);
    XSync (display, False);
}

// No sync here; typeText syncs once after all the keys.
void pressKey (Display* display, KeyCode key)
{
    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XTestFakeKeyEvent (display, key, False, CurrentTime);
}

/** Tab and Return have keys of their own; every other character is its own key symbol. */
KeySym symbolOf (juce::juce_wchar character)
{
    if (character == '\t')
        return XK_Tab;

    if (character == '\n')
        return XK_Return;

    // Latin-1 key symbols equal their code points, so 'a' is 0x61.
    return (KeySym) character;
}

void typeCharacter (Display* display, juce::juce_wchar character)
{
    const auto symbol = symbolOf (character);
    const auto key = XKeysymToKeycode (display, symbol);

    // Keycode 0 means no key gives the symbol; the character is skipped silently.
    if (key == 0)
        return;

    // Shift is held only when the key's first level is not the symbol but its shifted level is, as
    // for 'A' on a key whose first level is 'a'; only the first group is looked at.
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

bool clickColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels, Button button)
{
    const Connection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    const auto centre = steadyCentreOf (display.get(), area, colour, minimumPixels);

    if (centre.has_value())
        click (display.get(), *centre, button);

    // True exactly when a click was sent.
    return centre.has_value();
}

bool pointAtColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels)
{
    const Connection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    const auto centre = steadyCentreOf (display.get(), area, colour, minimumPixels);

    if (centre.has_value())
        moveTo (display.get(), *centre);

    return centre.has_value();
}

void clickAt (juce::Point<int> screenPosition)
{
    // Without a display nothing happens and nothing is reported.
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
