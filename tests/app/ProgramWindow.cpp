#include "tests/app/ProgramWindow.h"

#include "tests/support/TestEnvironment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zentrova::test
{
namespace
{
/** A window may go between finding it and using it; the default handler would end the process. */
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
}

struct ProgramWindow::Connection
{
    Connection() : display (XOpenDisplay (nullptr)), previousHandler (XSetErrorHandler (ignoreError)) {}

    ~Connection()
    {
        XSetErrorHandler (previousHandler);

        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display;
    const XErrorHandler previousHandler;
};

namespace
{
pid_t readProcessId (Display* display, Window window)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);

    if (pidAtom == None)
        return -1;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t result = -1;

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && type == XA_CARDINAL && format == 32 && count == 1)
        result = (pid_t) *reinterpret_cast<unsigned long*> (data);

    if (data != nullptr)
        XFree (data);

    return result;
}

/** The area of a shown window; 0 for a window that is not shown. */
long shownArea (Display* display, Window window)
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;

    return (long) attributes.width * attributes.height;
}

/** Fills the fields that pointer events share; the motion and button events lay them out alike. */
template <typename PointerEvent>
void place (PointerEvent& event, Display* display, Window window, juce::Point<int> position)
{
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow (display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = position.x;
    event.y = position.y;
    event.same_screen = True;

    Window child = None;
    XTranslateCoordinates (display, window, event.root, position.x, position.y, &event.x_root, &event.y_root, &child);
}

/** The framework sends a press to the component that the last motion found under the pointer. */
void sendMotion (Display* display, Window window, juce::Point<int> position)
{
    XEvent event {};
    event.xmotion.type = MotionNotify;
    place (event.xmotion, display, window, position);
    XSendEvent (display, window, True, PointerMotionMask, &event);
}

void sendButton (Display* display, Window window, int type, juce::Point<int> position)
{
    XEvent event {};
    event.xbutton.type = type;
    place (event.xbutton, display, window, position);
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent (display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}
}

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

    if (display == nullptr || processId <= 0
        || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;

    for (unsigned int i = 0; i < count; ++i)
    {
        if (readProcessId (display, children[i]) != processId)
            continue;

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
    processId = pid;
    return waitUntil ([this] { return findWindow() != None; }, timeoutMs);
}

bool ProgramWindow::waitUntilPaintedAt (juce::Point<int> position, int timeoutMs)
{
    return waitUntil ([&]
    {
        const auto window = findWindow();
        auto* image = window != None ? XGetImage (connection->display, window, position.x, position.y, 1, 1, AllPlanes, ZPixmap) : nullptr;

        if (image == nullptr)
            return false;

        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return pixel != 0;
    }, timeoutMs);
}

juce::Rectangle<int> ProgramWindow::getBounds() const
{
    XWindowAttributes attributes {};
    const auto window = findWindow();

    if (window == None || XGetWindowAttributes (connection->display, window, &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}

void ProgramWindow::click (juce::Point<int> position)
{
    const auto window = findWindow();

    if (window == None)
        return;

    sendMotion (connection->display, window, position);
    sendButton (connection->display, window, ButtonPress, position);
    sendButton (connection->display, window, ButtonRelease, position);
    XFlush (connection->display);
}
}
