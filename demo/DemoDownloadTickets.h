#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

/** Short-lived, unguessable download addresses. The store answers a bundle request (which carries
    the bearer token) with a redirect to a ticket; the client follows it without the token, so the
    ticket alone must stand for the right to download. Any thread may call. */
class DemoDownloadTickets
{
public:
    static constexpr juce::int64 lifetimeMs = 10 * 60 * 1000;

    /** A new ticket for the asset's bundle. */
    juce::String issue (const juce::String& assetId);
    /** The asset of a valid ticket; empty when it is unknown or expired. */
    juce::String redeem (const juce::String& ticket);

private:
    struct Ticket
    {
        juce::String assetId;
        juce::int64 expiresAtMs = 0;
    };

    void dropExpired (juce::int64 nowMs);

    std::mutex lock;
    std::map<juce::String, Ticket> tickets;
};
