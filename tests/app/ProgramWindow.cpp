#include "tests/app/ProgramWindow.h"

#include "tests/support/TestEnvironment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zentrova::test
{
struct ProgramWindow::Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display;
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

bool isMapped (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void sendButton (Display* display, Window window, int type, juce::Point<int> position)
{
    XEvent event {};
    auto& button = event.xbutton;
    button.type = type;
    button.display = display;
    button.window = window;
    button.root = DefaultRootWindow (display);
    button.subwindow = None;
    button.time = CurrentTime;
    button.x = position.x;
    button.y = position.y;
    button.button = Button1;
    button.state = type == ButtonRelease ? Button1Mask : 0;
    button.same_screen = True;

    Window child = None;
    XTranslateCoordinates (display, window, button.root, position.x, position.y, &button.x_root, &button.y_root, &child);

    const auto mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    XSendEvent (display, window, True, mask, &event);
}
}

ProgramWindow::ProgramWindow() : connection (std::make_unique<Connection>())
{
}

ProgramWindow::~ProgramWindow() = default;

unsigned long ProgramWindow::findWindow (pid_t pid) const
{
    auto* display = connection->display;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;

    for (unsigned int i = 0; i < count && found == None; ++i)
        if (readProcessId (display, children[i]) == pid && isMapped (display, children[i]))
            found = children[i];

    if (children != nullptr)
        XFree (children);

    return found;
}

bool ProgramWindow::waitForWindow (pid_t pid, int timeoutMs)
{
    if (connection->display == nullptr)
        return false;

    return waitUntil ([&] { return (window = findWindow (pid)) != None; }, timeoutMs);
}

juce::Rectangle<int> ProgramWindow::getBounds() const
{
    XWindowAttributes attributes {};

    if (window == None || XGetWindowAttributes (connection->display, window, &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}

void ProgramWindow::click (juce::Point<int> position)
{
    if (window == None)
        return;

    sendButton (connection->display, window, ButtonPress, position);
    sendButton (connection->display, window, ButtonRelease, position);
    XFlush (connection->display);
}
}
