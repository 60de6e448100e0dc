#include "platform/GraphicalDisplay.h"

#include "platform/Utf8Text.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

juce::String GraphicalDisplay::findProblem()
{
    return findProblem (std::getenv (variable));
}

juce::String GraphicalDisplay::findProblem (const char* displayName)
{
    // The framework would fall back to display ":0.0" here, which may be someone else's screen.
    if (displayName == nullptr || *displayName == 0)
        return juce::String (variable) + " is not set";

    auto* display = XOpenDisplay (displayName);

    if (display == nullptr)
        return "cannot open display " + Utf8Text::decode (displayName, std::strlen (displayName)).quoted();

    XCloseDisplay (display);
    return {};
}
