#include "tests/support/ShownWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <memory>

namespace zentrova::test
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

bool isShownAndDraws (Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
           && attributes.c_class == InputOutput;
}
}

std::vector<juce::Rectangle<int>> shownWindowsInside (unsigned long window)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    std::vector<juce::Rectangle<int>> shown;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;

    if (display == nullptr || window == 0 || XQueryTree (display.get(), window, &root, &parent, &children, &count) == 0)
        return shown;

    for (unsigned int i = 0; i < count; ++i)
        if (XWindowAttributes attributes {}; isShownAndDraws (display.get(), children[i], attributes))
            shown.push_back ({ attributes.x, attributes.y, attributes.width, attributes.height });

    if (children != nullptr)
        XFree (children);

    return shown;
}

std::vector<juce::Rectangle<int>> shownWindowsInside (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return shownWindowsInside (peer != nullptr ? (unsigned long) peer->getNativeHandle() : 0ul);
}

juce::String boundsText (const std::vector<juce::Rectangle<int>>& windows)
{
    juce::StringArray texts;

    for (const auto& bounds : windows)
        texts.add (bounds.toString());

    return texts.joinIntoString ("; ");
}
}
