/*
 * Hosts a component alone in a window sized to it, with the component moved to the origin, and
 * sends it clicks through the window's peer. The destructor takes the component back out of the
 * window.
 */
#include "tests/ui/PointerClicks.h"

namespace zentrova::test
{
PointerClicks::PointerClicks (juce::Component& clicked) : component (clicked)
{
    window.setBounds (component.getLocalBounds());
    component.setTopLeftPosition (0, 0);
    window.addAndMakeVisible (component);
    window.show();
}

PointerClicks::~PointerClicks()
{
    window.removeChildComponent (&component);
}

void PointerClicks::clickAt (juce::int64 timeMs)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);
    const auto centre = component.getBounds().getCentre().toFloat();

    // Two events at the same point and time: first with the left button down, then with no
    // buttons, which makes a press followed by a release.
    for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, timeMs);
}
}
