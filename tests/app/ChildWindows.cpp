/*
 * Counts the direct child windows of an X window through its own display connection, returning -1
 * when the display fails to open or the query fails.
 */
#include "tests/app/ChildWindows.h"

#include <X11/Xlib.h>

#include <memory>

namespace zentrova::test
{
int countChildWindows (unsigned long window)
{
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;

    if (display == nullptr || XQueryTree (display.get(), window, &root, &parent, &children, &count) == 0)
        return -1;

    // The child list is freed; only its size is needed.
    if (children != nullptr)
        XFree (children);

    return (int) count;
}
}
