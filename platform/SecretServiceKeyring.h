#pragma once

#include "platform/Keyring.h"

#include <memory>

/** The desktop keyring through libsecret's Secret Service client. Each call waits for the service
    at most answerTimeoutMs on a main context of its own, so a missing or hanging service never
    holds the interface for long; after a call without answer the keyring counts as unavailable for
    the rest of the run. No session bus in the environment means no keyring: a bus is never started
    on demand. */
class SecretServiceKeyring : public Keyring
{
public:
    static constexpr int answerTimeoutMs = 1000;

    SecretServiceKeyring();
    ~SecretServiceKeyring() override;

    bool isAvailable() override;
    bool store (const juce::String& key, const juce::String& label, const juce::String& secret) override;
    std::optional<juce::String> lookup (const juce::String& key) override;
    bool remove (const juce::String& key) override;

    /** Whether the environment names a session bus: DBUS_SESSION_BUS_ADDRESS, or the socket "bus"
        in XDG_RUNTIME_DIR. */
    static bool hasSessionBus();

private:
    class Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (SecretServiceKeyring)
};
