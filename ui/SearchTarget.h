#pragma once

#include <juce_core/juce_core.h>

/** What runs a catalogue search for the widgets inside it: the main component implements it, and
    search links find it among their parents. */
class SearchTarget
{
public:
    virtual ~SearchTarget() = default;
    virtual void search (const juce::String& text) = 0;
};
