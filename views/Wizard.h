#pragma once

#include <juce_core/juce_core.h>

/** The host of a page sequence: pages report their outcome and ask to go back or to end. */
class Wizard
{
public:
    static constexpr const char* userFound = "user.found";
    static constexpr const char* userNotFound = "user.not_found";

    virtual ~Wizard() = default;

    virtual void next (const juce::String& /*outcome*/) {}
    virtual void back() {}
    virtual void finish() {}
};
