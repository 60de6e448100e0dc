#pragma once

#include <juce_events/juce_events.h>

namespace zentrova::test
{
/** Lets a test make the program's application object itself. The framework takes such an object
    only in a program that named the function making it, as the program's entry does before it
    starts the framework; here the function is never called. */
inline void actAsStandaloneApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}
}
