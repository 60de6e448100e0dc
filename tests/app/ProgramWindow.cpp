/*
 * Finds a started program's main window on the test's X display and reads its pixels and size or
 * clicks into it. It looks at top-level windows whose _NET_WM_PID property matches the process and
 * takes the largest viewable one. Each call searches again through findWindow, so a window the
 * framework replaced in the meantime is followed. waitForWindow must come first: it sets the
 * process id, and until then findWindow returns None. The Connection owns the display opened at
 * construction and keeps an error handler installed that ignores errors, restoring the previous
 * handler when it is destroyed.
 */
#include "tests/app/ProgramWindow.h"

#include "tests/support/TestEnvironment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace zentrova::test
{
namespace
{
/** A window may go between finding it and using it; the default handler would end the process. */
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

pid_t readProcessId (Display* display, Window window)
{
    // True asks only for an existing atom: None means no client has set this property, so no
    // window can carry a pid.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);

    if (pidAtom == None)
        return -1;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t result = -1;

    // Xlib returns format-32 data as longs, hence the unsigned long read; any other type, format
    // or count leaves -1.
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && type == XA_CARDINAL && format == 32 && count == 1)
        result = (pid_t) *reinterpret_cast<unsigned long*> (data);

    // Freed even when the property did not match.
    if (data != nullptr)
        XFree (data);

    return result;
}

/** The area of a shown window; 0 for a window that is not shown. */
long shownArea (Display* display, Window window)
{
    XWindowAttributes attributes {};

    // Failed queries and windows that are not viewable give 0, which findWindow never picks, since
    // largest starts at 0.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;

    // Multiplied as long, e.g. 1280 by 800 gives 1024000.
    return (long) attributes.width * attributes.height;
}

/** Where a point of the window lies on the screen. */
juce::Point<int> toScreen (Display* display, Window window, juce::Point<int> position)
{
    int x = 0, y = 0;
    Window child = None;
    // Converts window coordinates to the root's, which is where XTest motion events are placed.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), position.x, position.y, &x, &y, &child);
    return { x, y };
}
}

struct ProgramWindow::Connection
{
    // XOpenDisplay(nullptr) uses the DISPLAY variable; the handler swap is in effect for the
    // connection's whole life.
    Connection() : display (XOpenDisplay (nullptr)), previousHandler (XSetErrorHandler (ignoreError)) {}

    ~Connection()
    {
        // The previous handler comes back before the display closes.
        XSetErrorHandler (previousHandler);

        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display;
    const XErrorHandler previousHandler;
};

ProgramWindow::ProgramWindow() : connection (std::make_unique<Connection>())
{
}

ProgramWindow::~ProgramWindow() = default;

unsigned long ProgramWindow::findWindow() const
{
    auto* display = connection->display;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    long largest = 0;

    // None when the display did not open, no process id was set yet, or the tree query failed.
    if (display == nullptr || processId <= 0
        || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;

    // Only direct children of the root are examined.
    for (unsigned int i = 0; i < count; ++i)
    {
        if (readProcessId (display, children[i]) != processId)
            continue;

        // A strictly larger area wins, so of two equal windows the first found is kept.
        if (const auto area = shownArea (display, children[i]); area > largest)
        {
            largest = area;
            found = children[i];
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

bool ProgramWindow::waitForWindow (pid_t pid, int timeoutMs)
{
    // Kept for every later findWindow.
    processId = pid;
    return waitUntil ([this] { return findWindow() != None; }, timeoutMs);
}

juce::Colour ProgramWindow::getPixel (juce::Point<int> position) const
{
    const auto window = findWindow();
    // A 1 by 1 image at the point; with no window or no image the default colour is returned.
    auto* image = window != None ? XGetImage (connection->display, window, position.x, position.y, 1, 1, AllPlanes, ZPixmap) : nullptr;

    if (image == nullptr)
        return {};

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    // The pixel value is taken as RGB in the low bits, with alpha forced to opaque.
    return juce::Colour ((juce::uint32) pixel).withAlpha (1.0f);
}

juce::Rectangle<int> ProgramWindow::getBounds() const
{
    XWindowAttributes attributes {};
    const auto window = findWindow();

    if (window == None || XGetWindowAttributes (connection->display, window, &attributes) == 0)
        return {};

    // Only the size; the origin is always 0, 0.
    return { attributes.width, attributes.height };
}

void ProgramWindow::click (juce::Point<int> position)
{
    const auto window = findWindow();

    if (window == None)
        return;

    // Input of the test's own display, as a user's would arrive: the framework asks the server
    // where the pointer is when a button is released, so events sent to the window alone fall short.
    auto* display = connection->display;
    const auto onScreen = toScreen (display, window, position);
    XTestFakeMotionEvent (display, DefaultScreen (display), onScreen.x, onScreen.y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    // XSync waits until the server has handled the three fake events.
    XSync (display, False);
}
}
