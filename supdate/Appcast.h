#pragma once

#include "supdate/UpdateItem.h"

#include <juce_core/juce_core.h>

namespace supdate
{
/** The items of an appcast (RSS 2.0 with "sparkle:" enclosure attributes), in document order.
    A null root, or one without a channel, gives no items. */
UpdateItems parseAppcast (const juce::XmlElement* root);
}
