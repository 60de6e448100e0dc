#pragma once

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/Plugin.h"

#include <memory>

/** Warns before a Wire asset is tried, bought or installed for a host version that cannot run it.
    Each returns true when the user declined, false when they agreed or nothing needed asking. */

/** Asks when the best bundle for the active host names a lowest host version above the host's. The
    action ("try", "update", "install", "purchase", "download") is part of the question. */
bool confirmWireVersion (const juce::String& action, const std::shared_ptr<Plugin>& plugin,
                         const ActiveHostProvider& host);

/** Asks when the active host is a generation 7 older than 7.4, which loads no Wire patch. */
bool confirmWirePurchase (const std::shared_ptr<Plugin>& plugin, const ActiveHostProvider& host);
