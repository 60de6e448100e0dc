#pragma once

#include "platform/CrashDsn.h"

/** Sends the report envelopes waiting in the database folder to the crash-report service. An
    envelope is deleted only after the service accepted it with a 2xx answer; otherwise it stays for
    the next pass. */
class EnvelopeUploader
{
public:
    /** What one pass did. */
    struct Outcome
    {
        int sent = 0;
        int kept = 0;
    };

    static constexpr const char* envelopeSuffix = ".envelope";
    static constexpr const char* contentType = "application/x-sentry-envelope";
    static constexpr int timeoutMs = 15000;

    EnvelopeUploader (const juce::File& databaseFolder, const CrashDsn& dsn);

    /** Tries every pending envelope, oldest first. When the service cannot be reached the pass stops
        and keeps the rest. */
    Outcome sendPending();

    /** The pending envelopes, oldest first. */
    juce::Array<juce::File> findPending() const;

private:
    enum class Delivery
    {
        accepted,
        refused,
        unreachable
    };

    Delivery send (const juce::File& envelope) const;

    const juce::File folder;
    const CrashDsn dsn;
};
