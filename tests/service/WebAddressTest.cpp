#include "service/WebAddress.h"

#include <gtest/gtest.h>

namespace
{
struct Reading
{
    const char* text;
    const char* scheme;  ///< empty when refused
    const char* userInfo;
    const char* host;
    int port;
    const char* rest;
};

/** Every field the reader takes, or "refused". */
juce::String describe (const WebAddress& address)
{
    if (! address.isValid())
        return "refused";

    return address.getScheme() + " [" + address.getUserInfo() + "] " + address.getHost() + " " + juce::String (address.getPort()) + " "
           + address.getPathAndRest();
}

juce::String describe (const Reading& r)
{
    if (*r.scheme == '\0')
        return "refused";

    return juce::String (r.scheme) + " [" + r.userInfo + "] " + r.host + " " + juce::String (r.port) + " " + r.rest;
}

TEST (WebAddress, ReadsSchemeUserInfoHostAndPortAsBrowsersAndRfc3986ReadersAgree)
{
    const Reading readings[] = {
        // The authority ends at the first "/", "?" or "#": what follows an "@" there is no host.
        { "http://a?@127.0.0.1", "http", "", "a", 80, "?@127.0.0.1" },
        { "http://a#@127.0.0.1", "http", "", "a", 80, "#@127.0.0.1" },
        { "http://a/@127.0.0.1", "http", "", "a", 80, "/@127.0.0.1" },
        // Browsers end it at a backslash too, RFC 3986 readers do not: such an address is refused.
        { "http://a\\@127.0.0.1", "", "", "", 0, "" },
        { "https://zentrova.com\\x", "", "", "", 0, "" },
        // Userinfo stands before the one "@".
        { "http://user:secret@127.0.0.1:8080/p", "http", "user:secret", "127.0.0.1", 8080, "/p" },
        { "https://127.0.0.1@evil.example/", "https", "127.0.0.1", "evil.example", 443, "/" },
        { "http://@127.0.0.1/", "http", "", "127.0.0.1", 80, "/" },
        { "http://a@b@127.0.0.1/", "", "", "", 0, "" },
        { "http://us er@127.0.0.1/", "", "", "", 0, "" },
        // Scheme and host in lower case; the path as written.
        { "HTTPS://App.Zentrova.COM/InApp?JC=1", "https", "", "app.zentrova.com", 443, "/InApp?JC=1" },
        // IPv6 in brackets, in its shortest form.
        { "http://[::1]:9000/x", "http", "", "[::1]", 9000, "/x" },
        { "http://[0:0:0:0:0:0:0:1]/", "http", "", "[::1]", 80, "/" },
        { "http://[::FFFF:127.0.0.1]:8080", "http", "", "[::ffff:7f00:1]", 8080, "" },
        { "http://[2001:DB8:0:0:1:0:0:1]/", "http", "", "[2001:db8::1:0:0:1]", 80, "/" },
        { "http://[1:0:0:2::3:0]/", "http", "", "[1::2:0:0:3:0]", 80, "/" },
        { "http://[::1%25lo]/", "", "", "", 0, "" },
        { "http://[::1/", "", "", "", 0, "" },
        { "http://[127.0.0.1]/", "", "", "", 0, "" },
        { "http://[::1]x/", "", "", "", 0, "" },
        { "http://[1:2:3:4:5:6:7:8:9]/", "", "", "", 0, "" },
        { "http://[v1.x]/", "", "", "", 0, "" },
        // Ports: the scheme's default unless written; a number of 0 to 65535.
        { "https://h.example:8443/", "https", "", "h.example", 8443, "/" },
        { "https://h.example:443/", "https", "", "h.example", 443, "/" },
        { "http://h.example:/", "http", "", "h.example", 80, "/" },
        { "http://h.example:0080/", "http", "", "h.example", 80, "/" },
        { "http://h.example:65536/", "", "", "", 0, "" },
        { "http://h.example:8o/", "", "", "", 0, "" },
        { "http://h.example:80:80/", "", "", "", 0, "" },
        { "ftp://h.example/f", "ftp", "", "h.example", 0, "/f" },
        // Empty hosts.
        { "http://", "", "", "", 0, "" },
        { "http:///127.0.0.1/", "", "", "", 0, "" },
        { "http://user@/", "", "", "", 0, "" },
        { "http://:80/", "", "", "", 0, "" },
        // Missing schemes.
        { "127.0.0.1:8080/x", "", "", "", 0, "" },
        { "//127.0.0.1/x", "", "", "", 0, "" },
        { "http:127.0.0.1", "", "", "", 0, "" },
        { "http:/127.0.0.1", "", "", "", 0, "" },
        { "/redirect?to=http://127.0.0.1", "", "", "", 0, "" },
        { "", "", "", "", 0, "" },
        // Hosts that browsers read as a number are taken only as four decimal numbers.
        { "http://127.0.0.1./", "", "", "", 0, "" },
        { "http://127.1/", "", "", "", 0, "" },
        { "http://0x7f.0.0.1/", "", "", "", 0, "" },
        { "http://2130706433/", "", "", "", 0, "" },
        { "http://127.0.0.01/", "", "", "", 0, "" },
        { "http://127.0.0.1.example.net/", "http", "", "127.0.0.1.example.net", 80, "/" },
        // No escapes, text outside ASCII or control characters in a host.
        { "http://127%2e0.0.1/", "", "", "", 0, "" },
        { "http://z\xc3\xa9ntrova.com/", "", "", "", 0, "" },
        { "http://127.0.0.1\t/", "", "", "", 0, "" },
        { "http://a\n@127.0.0.1/", "", "", "", 0, "" },
    };

    for (const auto& r : readings)
    {
        const WebAddress address (juce::String::fromUTF8 (r.text));
        EXPECT_EQ (describe (address), describe (r)) << r.text;

        if (! address.isValid())
        {
            EXPECT_EQ (address.getOrigin() + address.getHost() + address.getScheme(), "") << r.text;
        }
    }
}

TEST (WebAddress, OriginsAreComparedBySchemeHostAndPort)
{
    struct Case
    {
        const char* address;
        const char* origin;
        const char* written;
    };

    const Case cases[] = {
        { "HTTP://LocalHost:80/x?y#z", "http://localhost:80", "http://localhost/x?y#z" },
        { "https://u:p@App.example:8443", "https://app.example:8443", "https://u:p@app.example:8443" },
        { "https://u:@app.example/", "https://app.example:443", "https://u@app.example/" },
        { "http://[::FFFF:127.0.0.1]:81/", "http://[::ffff:7f00:1]:81", "http://[::ffff:7f00:1]:81/" },
        { "ftp://app.example/", "", "" },
        { "http://a\\@127.0.0.1", "", "" },
    };

    for (const auto& c : cases)
    {
        const WebAddress address (c.address);
        EXPECT_EQ (address.getOrigin(), c.origin) << c.address;
        EXPECT_EQ (address.getWrittenAddress(), c.written) << c.address;
    }

    const WebAddress pages ("https://app.example");
    EXPECT_TRUE (pages.hasSameOrigin (WebAddress ("HTTPS://APP.example:443/inapp")));
    EXPECT_FALSE (pages.hasSameOrigin (WebAddress ("https://app.example:8443/")));
    EXPECT_FALSE (pages.hasSameOrigin (WebAddress ("http://app.example/")));
    EXPECT_FALSE (pages.hasSameOrigin (WebAddress ("https://app.example.evil/")));
    EXPECT_FALSE (WebAddress ("").hasSameOrigin (WebAddress ("")));

    // A parsed URL is read without its parameters, which the framework took off at the first "?".
    EXPECT_EQ (WebAddress (juce::URL ("http://a?@127.0.0.1")).getHost(), "a");
}

TEST (WebAddress, LoopbackHostsAsTheOneLoopbackRuleSaysOfTheHostRead)
{
    for (const auto* text : { "http://127.0.0.1:1/", "http://LOCALHOST/", "http://[::1]/", "http://[0::1]:8/", "http://x@127.0.0.9/" })
        EXPECT_TRUE (WebAddress (text).isLoopback()) << text;

    for (const auto* text : { "http://a?@127.0.0.1", "http://a#@127.0.0.1", "http://a\\@127.0.0.1", "http://127.0.0.1@a/",
                              "http://127.1/", "http://[::ffff:127.0.0.1]/", "http://127.0.0.1.example.net/" })
        EXPECT_FALSE (WebAddress (text).isLoopback()) << text;
}
}
