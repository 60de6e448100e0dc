#include "platform/CrashDsn.h"

#include "platform/LoopbackAddress.h"

namespace
{
constexpr const char* protocolVersion = "7";
constexpr const char* clientName = "zentrova-crash-handler/1.0";

// Bracketed hosts keep their closing bracket, so "[::1]:9000" gives "[::1]"; other hosts end at
// the first colon, so "host:9000" gives "host".
juce::String hostWithoutPort (const juce::String& hostAndPort)
{
    if (hostAndPort.startsWithChar ('['))
        return hostAndPort.upToFirstOccurrenceOf ("]", true, false);

    return hostAndPort.upToFirstOccurrenceOf (":", false, false);
}

bool isPlainHost (const juce::String& host)
{
    if (host.startsWithChar ('['))
        return host.endsWithChar (']') && host.length() > 2 && host.substring (1, host.length() - 1).containsOnly ("0123456789abcdef:.");

    return host.isNotEmpty() && host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-");
}

// Whatever follows the host must be empty or a colon followed by at least one digit: ":9000"
// passes, while ":" or ":9a" fail.
bool isValidPort (const juce::String& hostAndPort, const juce::String& host)
{
    const auto rest = hostAndPort.substring (host.length());

    if (rest.isEmpty())
        return true;

    const auto digits = rest.substring (1);
    return rest.startsWithChar (':') && digits.isNotEmpty() && digits.containsOnly ("0123456789");
}
}

CrashDsn::CrashDsn (const juce::String& dsn)
{
    const auto scheme = dsn.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto rest = dsn.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto projectId = rest.fromFirstOccurrenceOf ("/", false, false);
    // Without an "@", this would take the whole authority as the key, which is why the check below
    // tests for the character explicitly.
    const auto key = authority.upToFirstOccurrenceOf ("@", false, false);
    const auto hostAndPort = authority.fromFirstOccurrenceOf ("@", false, false).toLowerCase();
    const auto host = hostWithoutPort (hostAndPort);

    const auto schemeAccepted = scheme == "https" || (scheme == "http" && LoopbackAddress::isLoopbackHost (host));

    if (! schemeAccepted || ! authority.containsChar ('@') || ! isPlainToken (key) || ! isPlainToken (projectId)
        || ! isPlainHost (host) || ! isValidPort (hostAndPort, host))
        return;

    publicKey = key;
    endpoint = scheme + "://" + hostAndPort + "/api/" + projectId + "/envelope/";
}

juce::String CrashDsn::getAuthHeader() const
{
    return juce::String ("Sentry sentry_version=") + protocolVersion + ", sentry_key=" + publicKey
           + ", sentry_client=" + clientName;
}

bool CrashDsn::isPlainToken (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
}
