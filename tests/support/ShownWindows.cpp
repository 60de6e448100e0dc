/*
 * Lists the windows the X server shows by walking one level of the window tree: the viewable,
 * drawing children of a given window or of a component's native window, or the top-level windows
 * other than the component's own that touch the screen. Bounds are taken as XGetWindowAttributes
 * reports them, relative to the parent window; coversAny tests them against an area and boundsText
 * formats them for failure messages.
 */
#include "tests/support/ShownWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>

namespace zentrova::test
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

// IsViewable means mapped with every ancestor mapped; InputOnly windows draw nothing and are left
// out.
bool isShownAndDraws (Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
           && attributes.c_class == InputOutput;
}

/** The shown children of the window other than the one left out; with no display, none. */
std::vector<juce::Rectangle<int>> shownChildren (Display* display, Window window, Window leftOut)
{
    std::vector<juce::Rectangle<int>> shown;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;

    // A window of None, as for a component without a peer, or a failed query gives an empty list.
    if (display == nullptr || window == None || XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return shown;

    for (unsigned int i = 0; i < count; ++i)
        if (XWindowAttributes attributes {}; children[i] != leftOut && isShownAndDraws (display, children[i], attributes))
            shown.push_back ({ attributes.x, attributes.y, attributes.width, attributes.height });

    // XQueryTree allocates the list of children, so it is freed here.
    if (children != nullptr)
        XFree (children);

    return shown;
}

unsigned long windowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    // Without a peer the handle is 0, which X treats as None.
    return peer != nullptr ? (unsigned long) peer->getNativeHandle() : 0ul;
}
}

std::vector<juce::Rectangle<int>> shownWindowsInside (unsigned long window)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    return shownChildren (display.get(), window, None);
}

std::vector<juce::Rectangle<int>> shownWindowsInside (const juce::Component& component)
{
    return shownWindowsInside (windowOf (component));
}

std::vector<juce::Rectangle<int>> shownTopLevelWindowsBesides (const juce::Component& component)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return {};

    // A window wholly off the screen (the toolkits keep small ones there) shows nothing.
    const auto screen = DefaultScreen (display.get());
    const juce::Rectangle<int> screenArea (DisplayWidth (display.get(), screen), DisplayHeight (display.get(), screen));
    // Children of the root have screen coordinates; the component's own top-level window is
    // excluded.
    auto shown = shownChildren (display.get(), DefaultRootWindow (display.get()), windowOf (*component.getTopLevelComponent()));
    shown.erase (std::remove_if (shown.begin(), shown.end(), [&] (const auto& bounds) { return ! bounds.intersects (screenArea); }), shown.end());
    return shown;
}

bool coversAny (const juce::Component& component, juce::Rectangle<int> area)
{
    const auto shown = shownWindowsInside (component);
    // The area must be in the coordinates of the component's native window, as the child bounds
    // are.
    return std::any_of (shown.begin(), shown.end(), [area] (const auto& window) { return window.intersects (area); });
}

juce::String boundsText (const std::vector<juce::Rectangle<int>>& windows)
{
    juce::StringArray texts;

    for (const auto& bounds : windows)
        texts.add (bounds.toString());

    // Two windows give, for example, "0 0 100 50; 10 10 20 20", each as x, y, width and height.
    return texts.joinIntoString ("; ");
}
}
