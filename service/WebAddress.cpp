/*
 * Reads an absolute address as browsers read its scheme and authority, and refuses any text that
 * they and RFC 3986 readers could read differently. read checks the whole text, splits off the
 * scheme, userinfo and host-and-port, and keeps the rest as written. readHostAndPort lowers a
 * registered name or rewrites an IPv6 literal in the browsers' form, then fills in the port. A
 * refused text leaves valid false and scheme, userinfo, host and port empty, so the origin and
 * written-address methods return empty texts.
 */
#include "service/WebAddress.h"

#include "platform/LoopbackAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr const char* schemeSeparator = "://";
constexpr const char* schemeCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
constexpr const char* hostCharacters = "abcdefghijklmnopqrstuvwxyz0123456789.-_";
constexpr const char* hexDigits = "0123456789abcdef";
constexpr size_t ipv6Pieces = 8;
constexpr int bitsPerByte = 8;
constexpr int maxPort = 65535;
constexpr size_t maxPortDigits = 5;

bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isControl (char c) { return (unsigned char) c < 0x20 || c == 0x7f; }

char lowered (char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

bool containsOnly (const std::string& text, const char* characters)
{
    return text.find_first_not_of (characters) == std::string::npos;
}

// Always returns at least one part: "" gives one empty part, and "a..b" gives a, "" and b.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;

    for (;;)
    {
        const auto end = text.find (separator, start);
        parts.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));

        if (end == std::string::npos)
            return parts;

        start = end + 1;
    }
}

juce::String fromAscii (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** Where the scheme that the text starts with ends, at its ":"; npos when it starts with none. */
size_t schemeEnd (const std::string& text)
{
    if (text.empty() || ! isAsciiLetter (text[0]))
        return std::string::npos;

    const auto end = text.find_first_not_of (schemeCharacters);
    return end != std::string::npos && text[end] == ':' ? end : std::string::npos;
}

int defaultPortOf (const juce::String& scheme)
{
    if (scheme == "http")
        return WebAddress::httpPort;

    return scheme == "https" ? WebAddress::httpsPort : 0;
}
}

WebAddress::WebAddress (const juce::String& text)
{
    read (text.toStdString());
}

WebAddress::WebAddress (const juce::URL& url)
    : WebAddress (url.toString (false))
{
}

void WebAddress::read (const std::string& text)
{
    // One control character anywhere, tab and newline included, refuses the whole text.
    if (std::any_of (text.begin(), text.end(), isControl))
        return;

    const auto separator = schemeEnd (text);

    // A scheme followed by anything other than "://", as in "mailto:x", is refused.
    if (separator == std::string::npos || text.compare (separator, std::char_traits<char>::length (schemeSeparator), schemeSeparator) != 0)
        return;

    std::string schemeText;

    for (size_t i = 0; i < separator; ++i)
        schemeText += lowered (text[i]);

    const auto start = separator + std::char_traits<char>::length (schemeSeparator);
    const auto end = std::min (text.find_first_of ("/?#\\", start), text.size());

    // Browsers end the authority at a backslash; RFC 3986 readers read on, to another host.
    if (end < text.size() && text[end] == '\\')
        return;

    const auto authority = text.substr (start, end - start);
    // The last "@" divides userinfo from host, and an earlier one refuses the text, so "a@b@c" is
    // read with neither host.
    const auto at = authority.rfind ('@');
    auto hostAndPort = authority;

    if (at != std::string::npos)
    {
        const auto info = authority.substr (0, at);

        if (info.find ('@') != std::string::npos || ! containsOnly (info, userInfoCharacters))
            return;

        userInfo = fromAscii (info);
        hostAndPort = authority.substr (at + 1);
    }

    scheme = fromAscii (schemeText);

    if (! readHostAndPort (hostAndPort))
    {
        scheme.clear();
        userInfo.clear();
        host.clear();
        port = 0;
        return;
    }

    // rest keeps path, query and fragment exactly as written, starting at the character that ended
    // the authority.
    rest = juce::String::fromUTF8 (text.data() + end, (int) (text.size() - end));
    valid = true;
}

bool WebAddress::readHostAndPort (const std::string& hostAndPort)
{
    std::string hostText, portText;
    bool hasPort = false;

    if (! hostAndPort.empty() && hostAndPort[0] == '[')
    {
        const auto close = hostAndPort.find (']');

        // The substring from 1 of length close - 1 is what lies between the brackets: for
        // "[::1]:8080" that is "::1".
        if (close == std::string::npos || ! readIPv6 (hostAndPort.substr (1, close - 1), hostText))
            return false;

        hostText = "[" + hostText + "]";
        const auto after = hostAndPort.substr (close + 1);

        if (! after.empty() && after[0] != ':')
            return false;

        hasPort = ! after.empty();
        portText = hasPort ? after.substr (1) : std::string();
    }
    else
    {
        const auto colon = hostAndPort.find (':');
        hasPort = colon != std::string::npos;
        portText = hasPort ? hostAndPort.substr (colon + 1) : std::string();

        // With no colon the whole text is the name, since substr takes npos as the rest.
        if (! readRegisteredName (hostAndPort.substr (0, colon), hostText))
            return false;
    }

    host = fromAscii (hostText);
    // Set before readPort, so "host" and "host:" keep this default and a given port overwrites it;
    // a scheme other than http or https gets 0.
    port = defaultPortOf (scheme);
    return ! hasPort || readPort (portText);
}

bool WebAddress::readPort (const std::string& digits)
{
    // "host:" is the scheme's default port, as RFC 3986 and browsers read it.
    if (digits.empty())
        return true;

    if (! containsOnly (digits, "0123456789"))
        return false;

    // Leading zeros are dropped but one digit is always kept: "0080" becomes "80" and "000"
    // becomes "0", so a zero-padded port still passes the five-digit test, which runs before stoi
    // ever sees the digits.
    const auto significant = digits.substr (std::min (digits.find_first_not_of ('0'), digits.size() - 1));

    if (significant.size() > maxPortDigits || std::stoi (significant) > maxPort)
        return false;

    port = std::stoi (significant);
    return true;
}

bool WebAddress::readRegisteredName (const std::string& name, std::string& lower)
{
    lower.clear();

    for (const auto c : name)
        lower += lowered (c);

    // Checked after lowering, so upper-case letters pass, while any other character outside the
    // set, such as a percent sign or a non-ASCII byte, refuses the host.
    if (lower.empty() || ! containsOnly (lower, hostCharacters))
        return false;

    // Browsers read a name that ends in a number as an IPv4 address in any of several forms.
    return ! endsInANumber (lower) || isDottedDecimal (lower);
}

bool WebAddress::endsInANumber (const std::string& name)
{
    auto labels = split (name, '.');

    // A trailing dot is ignored once: "example.com." is judged by "com", and "1.2.3.4." by "4".
    if (labels.back().empty())
    {
        if (labels.size() == 1)
            return false;

        labels.pop_back();
    }

    const auto& last = labels.back();

    if (! last.empty() && containsOnly (last, "0123456789"))
        return true;

    // Hexadecimal labels match only in lower case, which readRegisteredName has already made them;
    // "0x7f" counts, and so does "0x" alone.
    return last.size() >= 2 && last[0] == '0' && last[1] == 'x' && containsOnly (last.substr (2), hexDigits);
}

bool WebAddress::isDottedDecimal (const std::string& name)
{
    // Four decimal numbers of 0 to 255 without leading zeros, and nothing else.
    in_addr parsed {};
    return inet_pton (AF_INET, name.c_str(), &parsed) == 1;
}

bool WebAddress::readIPv6 (const std::string& inside, std::string& written)
{
    std::array<unsigned char, sizeof (in6_addr)> bytes {};

    // The system's reader takes the forms browsers take, and no zone id.
    if (inet_pton (AF_INET6, inside.c_str(), bytes.data()) != 1)
        return false;

    std::array<uint16_t, ipv6Pieces> pieces {};

    for (size_t i = 0; i < ipv6Pieces; ++i)
        pieces[i] = (uint16_t) (bytes[2 * i] << bitsPerByte | bytes[2 * i + 1]);

    // Written as browsers write it: the first longest run of two or more zero pieces as "::", and an
    // embedded IPv4 address in hexadecimal too ("::ffff:7f00:1"), which the system's writer keeps
    // dotted.
    int runStart = -1, runLength = 0;

    for (size_t i = 0; i < ipv6Pieces;)
    {
        size_t j = i;

        while (j < ipv6Pieces && pieces[j] == 0)
            ++j;

        // The strict comparison keeps the first run when two are equally long: 1:0:0:2:0:0:3:4 is
        // written "1::2:0:0:3:4".
        if (j - i > 1 && (int) (j - i) > runLength)
        {
            runStart = (int) i;
            runLength = (int) (j - i);
        }

        i = j == i ? i + 1 : j;
    }

    written.clear();

    for (size_t i = 0; i < ipv6Pieces; ++i)
    {
        if (runStart >= 0 && (int) i >= runStart && (int) i < runStart + runLength)
        {
            // The piece before the run has already written its ":", so one more makes "::". A run
            // at the start writes both colons, and a run at the end leaves a text such as "1::".
            if ((int) i == runStart)
                written += i == 0 ? "::" : ":";

            continue;
        }

        std::string digits;

        // Runs at least once, so a zero piece is written "0"; the digits are lower-case
        // hexadecimal without leading zeros.
        for (auto value = pieces[i]; digits.empty() || value != 0; value = (uint16_t) (value >> 4))
            digits.insert (digits.begin(), hexDigits[value & 0xf]);

        written += digits;

        if (i != ipv6Pieces - 1)
            written += ":";
    }

    return true;
}

bool WebAddress::startsWithScheme (const juce::String& text)
{
    return schemeEnd (text.toStdString()) != std::string::npos;
}

bool WebAddress::isWeb() const
{
    return valid && (scheme == "http" || scheme == "https");
}

juce::String WebAddress::getOrigin() const
{
    return isWeb() ? scheme + "://" + host + ":" + juce::String (port) : juce::String();
}

juce::String WebAddress::getWrittenOrigin() const
{
    if (! isWeb())
        return {};

    return scheme + "://" + host + (port == defaultPortOf (scheme) ? juce::String() : ":" + juce::String (port));
}

juce::String WebAddress::getWrittenAddress() const
{
    if (! isWeb())
        return {};

    // Browsers leave out an empty password, and an empty userinfo altogether.
    const auto info = userInfo.endsWithChar (':') ? userInfo.dropLastCharacters (1) : userInfo;
    const auto origin = getWrittenOrigin();
    const auto afterScheme = scheme.length() + 3;
    return origin.substring (0, afterScheme) + (info.isEmpty() ? juce::String() : info + "@") + origin.substring (afterScheme) + rest;
}

bool WebAddress::hasSameOrigin (const WebAddress& other) const
{
    // An address that is not http or https has an empty origin, so it matches nothing, itself
    // included.
    return isWeb() && getOrigin() == other.getOrigin();
}

bool WebAddress::isLoopback() const
{
    return valid && LoopbackAddress::isLoopbackHost (host);
}
