#include "platform/XdgSystemBrowser.h"

#include <spdlog/spdlog.h>

XdgSystemBrowser::XdgSystemBrowser (const juce::String& opener) : launcher (opener)
{
}

bool XdgSystemBrowser::open (const juce::URL& address)
{
    if (! isOpenable (address))
    {
        // Only the scheme is logged: the rest of a refused address may carry anything.
        spdlog::warn ("Refused to open a '{}' address in the browser", address.getScheme().toStdString());
        return false;
    }

    return launcher.launch (address.toString (true));
}
