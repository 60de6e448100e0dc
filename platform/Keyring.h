#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The desktop's store of secrets, holding texts under keys of this program. The real one talks
    to the Secret Service; tests use a fake. Every call answers within a short time: a keyring that
    is missing or slow counts as unavailable. Main thread only. */
class Keyring
{
public:
    virtual ~Keyring() = default;

    /** Whether a keyring answers. */
    virtual bool isAvailable() = 0;

    /** Keeps the secret under the key, replacing an earlier one. The label is what the desktop's
        keyring manager shows. */
    virtual bool store (const juce::String& key, const juce::String& label, const juce::String& secret) = 0;

    /** The secret under the key; nothing when there is none or the keyring did not answer. */
    virtual std::optional<juce::String> lookup (const juce::String& key) = 0;

    /** Removes the secret under the key; true also when there was none. */
    virtual bool remove (const juce::String& key) = 0;
};
