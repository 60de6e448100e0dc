#include "platform/WindowFront.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
/** Only a window manager raises and focuses windows on request; a bare X server leaves them be.
    A window manager that follows the desktop conventions names itself on the root window. */
bool windowManagerRuns()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;

    if (check != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                &count, &remaining, &data) == Success)
            found = type == XA_WINDOW && count == 1;

        if (data != nullptr)
            XFree (data);
    }

    XCloseDisplay (display);
    return found;
}
}

juce::String bringToFront (juce::Component* component)
{
    if (component == nullptr)
        return "Component null";

    auto* window = component->isOnDesktop() ? component : component->getTopLevelComponent();

    if (window == nullptr || ! window->isOnDesktop())
        return "Component is not on the desktop";

    window->toFront (true);

    return windowManagerRuns() ? juce::String() : juce::String ("No window manager to bring the window to the front");
}
