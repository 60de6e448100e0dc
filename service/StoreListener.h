#pragma once

#include <juce_core/juce_core.h>

/** Everything that follows which assets the signed-in user owns. Main thread. */
class StoreListener
{
public:
    virtual ~StoreListener() = default;

    /** A new owned-asset list arrived: every owned id in the list's order, the ids new in it, and
        the ids of the previous list that it no longer has. Also sent when nothing changed. */
    virtual void storeChanged (const juce::StringArray& /*ownedIds*/, const juce::StringArray& /*addedIds*/,
                               const juce::StringArray& /*removedIds*/) {}
};
