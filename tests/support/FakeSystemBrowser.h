#pragma once

#include "platform/SystemBrowser.h"

/** Records the addresses the program hands to the user's browser, with the real scheme rule; it is
    the program's browser while it lives. */
class FakeSystemBrowser : public SystemBrowser
{
public:
    bool open (const juce::URL& address) override
    {
        if (! isOpenable (address))
        {
            refused.add (address.toString (true));
            return false;
        }

        opened.add (address.toString (true));
        return true;
    }

    juce::StringArray opened, refused;

private:
    SystemBrowser::ScopedOverride scope { *this };
};
