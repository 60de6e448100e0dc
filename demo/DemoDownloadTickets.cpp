/*
 * Tickets map random hex text to an asset id and an expiry time. issue and redeem each take the
 * mutex and first drop expired tickets, so the map holds only tickets still within their lifetime.
 */
#include "demo/DemoDownloadTickets.h"

#include "demo/DemoSecrets.h"

namespace
{
constexpr int ticketBytes = 24;
}

juce::String DemoDownloadTickets::issue (const juce::String& assetId)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto ticket = demosecrets::randomHex (ticketBytes);
    const std::lock_guard<std::mutex> guard (lock);
    dropExpired (now);
    tickets[ticket] = { assetId, now + lifetimeMs };
    return ticket;
}

juce::String DemoDownloadTickets::redeem (const juce::String& ticket)
{
    const std::lock_guard<std::mutex> guard (lock);
    dropExpired (juce::Time::currentTimeMillis());
    const auto found = tickets.find (ticket);
    // Redeeming does not remove the ticket, so it works for repeated requests until it expires.
    return found != tickets.end() ? found->second.assetId : juce::String();
}

void DemoDownloadTickets::dropExpired (juce::int64 nowMs)
{
    for (auto it = tickets.begin(); it != tickets.end();)
        it = it->second.expiresAtMs <= nowMs ? tickets.erase (it) : std::next (it);
}
