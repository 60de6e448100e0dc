#pragma once

#include <juce_core/juce_core.h>

/** The one reader of an address's scheme, userinfo, host and port, by RFC 3986: every place that
    compares hosts or origins reads addresses through it.

    The authority follows "scheme://" and ends at the first "/", "?", "#" or "\"; userinfo is what
    stands before an "@" inside it; an IPv6 host stands in brackets. Scheme and host are kept in
    lower case, an IPv6 host in its shortest form ("[::ffff:7f00:1]"), as browsers write them.

    An address that browsers and RFC 3986 readers (such as the request engine's) might read as two
    different hosts is not taken at all: it is refused, and a refused address has no scheme, host
    or origin. Refused are: no "scheme://", a "\" that ends the authority (browsers end it there,
    RFC 3986 readers read on), more than one "@", an empty host, a host with other characters than
    letters, digits, ".", "-" and "_" (so no percent-escapes and no text outside ASCII), a host that
    browsers would read as a number but is not written as four decimal numbers ("127.1",
    "0x7f.0.0.1", "2130706433"), a bracketed host that is no IPv6 address, a port that is no number
    of 0 to 65535, and control characters anywhere. */
class WebAddress
{
public:
    explicit WebAddress (const juce::String& text);
    /** Reads the URL's text without its parameters. */
    explicit WebAddress (const juce::URL& url);

    bool isValid() const { return valid; }

    /** Lower case; empty when refused. */
    const juce::String& getScheme() const { return scheme; }
    /** As written, without the "@". */
    const juce::String& getUserInfo() const { return userInfo; }
    /** Lower case, IPv6 in brackets; empty when refused. */
    const juce::String& getHost() const { return host; }
    /** The port written, else the scheme's default (80 for http, 443 for https), else 0. */
    int getPort() const { return port; }
    /** Path, query and anchor as written, from the end of the authority on. */
    const juce::String& getPathAndRest() const { return rest; }

    /** http or https, and not refused. */
    bool isWeb() const;

    /** "scheme://host:port" with the port always written; empty unless a web address. */
    juce::String getOrigin() const;
    /** The origin as browsers write it, without the scheme's default port; empty unless a web
        address. */
    juce::String getWrittenOrigin() const;
    /** The whole address with scheme, host and port as browsers write them: the written origin,
        with the userinfo before the host, followed by the rest as it was; empty unless a web
        address. */
    juce::String getWrittenAddress() const;

    /** Both web addresses of the same scheme, host and port. */
    bool hasSameOrigin (const WebAddress& other) const;

    /** Whether the host is this machine's own (see LoopbackAddress). */
    bool isLoopback() const;

    /** Whether the text starts with a scheme and its ":" (a letter, then letters, digits, "+", "-"
        or "."), as an absolute address does and a relative one, such as "/next?u=http://x", does
        not. */
    static bool startsWithScheme (const juce::String& text);

    /** The characters a userinfo may hold. */
    static constexpr const char* userInfoCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=:%";

    static constexpr int httpPort = 80;
    static constexpr int httpsPort = 443;

private:
    void read (const std::string& text);
    bool readHostAndPort (const std::string& hostAndPort);
    bool readPort (const std::string& digits);
    static bool readRegisteredName (const std::string& name, std::string& lowered);
    static bool readIPv6 (const std::string& inside, std::string& written);
    static bool endsInANumber (const std::string& name);
    static bool isDottedDecimal (const std::string& name);

    bool valid = false;
    juce::String scheme, userInfo, host, rest;
    int port = 0;
};
