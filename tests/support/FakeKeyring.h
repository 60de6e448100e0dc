/*
 * Keeps secrets in a map keyed by the first argument and ignores the second. Setting available to
 * false makes every operation fail: store and remove return false, and lookup returns nothing even
 * for keys already stored.
 */
#pragma once

#include "platform/Keyring.h"

#include <map>

namespace zentrova::test
{
/** A keyring in memory that answers or stays silent as the test says. */
class FakeKeyring final : public Keyring
{
public:
    bool isAvailable() override { return available; }

    bool store (const juce::String& key, const juce::String&, const juce::String& secret) override
    {
        if (! available)
            return false;

        secrets[key] = secret;
        return true;
    }

    std::optional<juce::String> lookup (const juce::String& key) override
    {
        const auto found = secrets.find (key);

        if (! available || found == secrets.end())
            return {};

        return found->second;
    }

    bool remove (const juce::String& key) override
    {
        if (! available)
            return false;

        /* Removing a key that is absent still reports success. */
        secrets.erase (key);
        return true;
    }

    bool available = true;
    std::map<juce::String, juce::String> secrets;
};
}
