/*
 * One desktop browser, made on first use, and a static pointer that each ScopedOverride sets and
 * restores, so nested overrides unwind in order.
 */
#include "platform/SystemBrowser.h"

#include "platform/XdgSystemBrowser.h"

SystemBrowser* SystemBrowser::overridden = nullptr;

bool SystemBrowser::isOpenable (const juce::URL& address)
{
    const auto scheme = address.getScheme().toLowerCase();
    // A mailto address or one without a host fails.
    return (scheme == "http" || scheme == "https") && address.getDomain().isNotEmpty();
}

SystemBrowser& SystemBrowser::get()
{
    static XdgSystemBrowser desktop;
    return overridden != nullptr ? *overridden : desktop;
}

SystemBrowser::ScopedOverride::ScopedOverride (SystemBrowser& replacement) : previous (overridden)
{
    overridden = &replacement;
}

SystemBrowser::ScopedOverride::~ScopedOverride()
{
    overridden = previous;
}
