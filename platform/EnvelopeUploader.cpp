/*
 * Lists the folder's envelope files, oldest first by modification time with the file name breaking
 * ties, and posts each in turn to the DSN's endpoint. Each send sorts its answer into accepted,
 * refused or unreachable. sendPending deletes accepted files, counts refused ones as kept and goes
 * on, and at the first unreachable answer counts every remaining file as kept and stops.
 */
#include "platform/EnvelopeUploader.h"

namespace
{
constexpr int firstSuccessStatus = 200;
constexpr int firstNonSuccessStatus = 300;

int compareByAge (const juce::File& a, const juce::File& b)
{
    const auto ta = a.getLastModificationTime(), tb = b.getLastModificationTime();

    // Equal times fall back to the name, so the order is the same on every pass.
    if (ta != tb)
        return ta < tb ? -1 : 1;

    return a.getFileName().compare (b.getFileName());
}
}

EnvelopeUploader::EnvelopeUploader (const juce::File& databaseFolder, const CrashDsn& crashDsn)
    : folder (databaseFolder), dsn (crashDsn)
{
}

juce::Array<juce::File> EnvelopeUploader::findPending() const
{
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, juce::String ("*") + envelopeSuffix);

    struct Comparator
    {
        static int compareElements (const juce::File& a, const juce::File& b) { return compareByAge (a, b); }
    } comparator;

    files.sort (comparator);
    return files;
}

EnvelopeUploader::Outcome EnvelopeUploader::sendPending()
{
    Outcome outcome;
    const auto pending = findPending();

    // Without a valid DSN nothing is sent, and every pending file counts as kept.
    if (! dsn.isValid())
    {
        outcome.kept = pending.size();
        return outcome;
    }

    for (int i = 0; i < pending.size(); ++i)
    {
        const auto delivery = send (pending.getReference (i));

        if (delivery == Delivery::accepted)
        {
            pending.getReference (i).deleteFile();
            ++outcome.sent;
            continue;
        }

        ++outcome.kept;

        if (delivery == Delivery::unreachable)
        {
            // Adds the files after this one: with 5 pending and the failure at i = 1, this one is
            // counted above and 3 more here.
            outcome.kept += pending.size() - i - 1;
            break;
        }
    }

    return outcome;
}

EnvelopeUploader::Delivery EnvelopeUploader::send (const juce::File& envelope) const
{
    juce::MemoryBlock body;

    // An unreadable file counts as refused, not unreachable, so the pass goes on to the next file.
    if (! envelope.loadFileAsData (body))
        return Delivery::refused;

    const auto url = juce::URL (dsn.getEndpoint()).withPOSTData (body);
    const auto headers = juce::String ("Content-Type: ") + contentType + "\r\n" + CrashDsn::authHeaderName + ": "
                         + dsn.getAuthHeader();

    juce::WebInputStream stream (url, true);
    // With no redirect followed, a 3xx answer falls outside 200 to 299 and counts as refused.
    stream.withExtraHeaders (headers).withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);

    if (! stream.connect (nullptr))
        return Delivery::unreachable;

    const auto status = stream.getStatusCode();

    // A zero status is handled like a failed connection, so it also stops the pass.
    if (status == 0)
        return Delivery::unreachable;

    return status >= firstSuccessStatus && status < firstNonSuccessStatus ? Delivery::accepted : Delivery::refused;
}
