#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Brings a component's window to the front of the desktop. An error text, empty on success. */
juce::String bringToFront (juce::Component* component);
