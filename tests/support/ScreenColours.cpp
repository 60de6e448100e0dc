/*
 * Counts the screen pixels of an exact colour in a region grabbed from the root window over a
 * connection opened per call; screenMostlyShows compares that count with half the area's size.
 */
#include "tests/support/ScreenColours.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace zentrova::test
{
namespace
{
constexpr unsigned long rgbMask = 0xffffff;
// Half the area: a 10×7 area needs 70 / 2 = 35 matching pixels, with the division rounding down.
constexpr int mostDivisor = 2;

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};
}

int countScreenPixels (juce::Rectangle<int> area, juce::Colour colour)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));

    // No display counts as no pixels, so screenMostlyShows answers false.
    if (display == nullptr)
        return 0;

    const auto screen = DefaultScreen (display.get());
    // Parts off the screen count as no match, while screenMostlyShows divides the unclipped size,
    // so an area partly off screen needs a larger share of its visible part.
    area = area.getIntersection ({ DisplayWidth (display.get(), screen), DisplayHeight (display.get(), screen) });

    if (area.isEmpty())
        return 0;

    const std::unique_ptr<XImage, ImageDestroyer> image (XGetImage (display.get(), RootWindow (display.get(), screen), area.getX(), area.getY(),
                                                                    (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap));

    if (image == nullptr)
        return 0;

    const auto wanted = (unsigned long) colour.getARGB() & rgbMask;
    int count = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            count += (XGetPixel (image.get(), x, y) & rgbMask) == wanted ? 1 : 0;

    return count;
}

bool screenMostlyShows (juce::Rectangle<int> area, juce::Colour colour)
{
    // The empty check comes first, since otherwise 0 pixels would reach the threshold 0 and count
    // as mostly shown.
    return ! area.isEmpty() && countScreenPixels (area, colour) >= area.getWidth() * area.getHeight() / mostDivisor;
}
}
