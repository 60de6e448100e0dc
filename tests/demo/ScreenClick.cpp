/*
 * Finds the pixels of one exact colour in a screen area by reading the root window's image through
 * the X server, then clicks the middle of their bounding box with XTest by moving the pointer and
 * pressing and releasing the first button. Each call opens and closes its own display connection.
 */
#include "tests/demo/ScreenClick.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace zentrova::test::screenclick
{
namespace
{
// Only the low 24 bits of a pixel and of the colour are compared, so the alpha byte of the ARGB
// value plays no part.
constexpr unsigned long rgbMask = 0xffffff;

/** Where the screen shows the colour inside the area, and at how many pixels. */
juce::Rectangle<int> findColour (Display* display, juce::Rectangle<int> area, juce::Colour colour, int& pixels)
{
    const auto screen = DefaultScreen (display);
    // The area is clipped to the screen before XGetImage reads it. An area that lies wholly off
    // screen ends here with zero pixels and an empty rectangle.
    area = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
    pixels = 0;

    if (area.isEmpty())
        return {};

    auto* image = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    const auto wanted = (unsigned long) colour.getARGB() & rgbMask;
    juce::Rectangle<int> found;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if ((XGetPixel (image, x, y) & rgbMask) == wanted)
            {
                // The box grows pixel by pixel. For example, matches at (10,5) and (12,9) give x
                // 10..12 and y 5..9, whether or not the pixels touch.
                found = found.getUnion ({ area.getX() + x, area.getY() + y, 1, 1 });
                ++pixels;
            }

    XDestroyImage (image);
    return found;
}
}

bool clickColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int pixels = 0;
    const auto target = findColour (display, area, colour, pixels).getCentre();
    // Only the count decides whether to click, so a few stray matches below minimumPixels click
    // nothing.
    const auto clicked = pixels >= minimumPixels;

    if (clicked)
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), target.x, target.y, CurrentTime);
        // The press and the release at the point the pointer just moved to make one click. XFlush
        // then sends the queued fake events before the display is closed.
        XTestFakeButtonEvent (display, Button1, True, CurrentTime);
        XTestFakeButtonEvent (display, Button1, False, CurrentTime);
        XFlush (display);
    }

    XCloseDisplay (display);
    return clicked;
}
}
