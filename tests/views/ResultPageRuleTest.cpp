#include "views/ResultPageRule.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
const juce::StringArray resultKeys { "jc", "je" };

/** Whether one of the engine's filters matches, read as the engine reads them: ECMAScript
    expressions matched case-sensitively. */
bool filtersMatch (const ResultPageRule& rule, const juce::String& address)
{
    for (const auto& filter : rule.getFilters())
        if (std::regex_search (address.toStdString(), std::regex (filter.toStdString(), std::regex::ECMAScript)))
            return true;

    return false;
}

TEST (ResultPageRule, TheFiltersAndTheCheckAgreeOnAddressesAsTheEngineWritesThem)
{
    struct Case
    {
        const char* pagesBase;
        const char* address;
        bool result;
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp/done?jc=1", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/account/inapp?a=1&JE=x#top", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?jC", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?je&x", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?%6Ac=1", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?%4a%43", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?j%65=x", true },
        { "http://127.0.0.1:8080", "http://user:pw@127.0.0.1:8080/inapp?jc=1", true },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/INAPP?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/in%61pp?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?jcx=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?xjc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?jc%3D1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?%6A%6A=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?%6=jc", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp?a=1?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/inapp#?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/done?inapp&jc", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080?jc=1", false },
        { "http://127.0.0.1:8080", "http://localhost:8080/inapp?jc=1", false },
        { "http://127.0.0.1:8080", "http://[::ffff:7f00:1]:8080/inapp?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8081/inapp?jc=1", false },
        { "http://127.0.0.1:8080", "https://127.0.0.1:8080/inapp?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080.evil.example/inapp?jc=1", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080@evil.example/inapp?jc=1", false },
        { "http://LocalHost:8080", "http://localhost:8080/inapp?jc=1", true },
        { "https://App.Zentrova.com:443", "https://app.zentrova.com/inapp?jc=1", true },
        { "https://app.zentrova.com", "https://app.zentrova.com:8443/inapp?jc=1", false },
        { "https://app.zentrova.com", "https://appxzentrova.com/inapp?jc=1", false },
        { "http://[::1]:8080", "http://[::1]:8080/inapp?jc=1", true },
        { "ftp://127.0.0.1", "ftp://127.0.0.1/inapp?jc=1", false },
    };

    for (const auto& c : cases)
    {
        const ResultPageRule rule (juce::URL (c.pagesBase), resultKeys);
        EXPECT_EQ (rule.matches (c.address), c.result) << c.pagesBase << " " << c.address;
        EXPECT_EQ (filtersMatch (rule, c.address), c.result) << c.pagesBase << " " << c.address;
    }
}

TEST (ResultPageRule, TheOriginFilterTakesEveryAddressOfThePagesOriginAndNoOther)
{
    struct Case
    {
        const char* address;
        bool onTheOrigin;
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080/", true },
        { "http://127.0.0.1:8080/register?email=a@b", true },
        { "http://user:pw@127.0.0.1:8080/login", true },
        { "http://127.0.0.1:80801/register", false },
        { "http://127.0.0.1:8081/register", false },
        { "https://127.0.0.1:8080/register", false },
        { "http://127.0.0.1:8080.evil.example/register", false },
        { "http://127.0.0.1:8080@evil.example/register", false },
        { "http://evil.example/?http://127.0.0.1:8080/", false },
    };

    const auto filter = ResultPageRule (juce::URL ("http://127.0.0.1:8080"), resultKeys).getOriginFilter().toStdString();

    for (const auto& c : cases)
        EXPECT_EQ (std::regex_search (c.address, std::regex (filter, std::regex::ECMAScript)), c.onTheOrigin) << c.address;

    EXPECT_TRUE (ResultPageRule (juce::URL ("file:///pages"), resultKeys).getOriginFilter().isEmpty());
}

TEST (ResultPageRule, TheSocketFilterTakesEveryWebSocketOfThePagesHostAndPortAndNoOther)
{
    struct Case
    {
        const char* pagesBase;
        const char* address;
        bool onTheOrigin;
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080", "ws://127.0.0.1:8080/login", true },
        { "http://127.0.0.1:8080", "ws://user:pw@127.0.0.1:8080/", true },
        { "http://127.0.0.1:8080", "wss://127.0.0.1:8080/login", false },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/login", false },
        { "http://127.0.0.1:8080", "ws://127.0.0.1:80801/login", false },
        { "http://127.0.0.1:8080", "ws://127.0.0.1:8081/login", false },
        { "http://127.0.0.1:8080", "ws://127.0.0.1:8080.evil.example/login", false },
        { "http://127.0.0.1:8080", "ws://evil.example/?ws://127.0.0.1:8080/", false },
        { "https://app.zentrova.com", "wss://app.zentrova.com/socket", true },
        { "https://app.zentrova.com", "ws://app.zentrova.com/socket", false },
        { "https://app.zentrova.com", "wss://app.zentrova.com:444/socket", false },
    };

    for (const auto& c : cases)
    {
        const auto filter = ResultPageRule (juce::URL (c.pagesBase), resultKeys).getSocketFilter().toStdString();
        EXPECT_EQ (std::regex_search (c.address, std::regex (filter, std::regex::ECMAScript)), c.onTheOrigin) << c.pagesBase << " " << c.address;
    }

    EXPECT_TRUE (ResultPageRule (juce::URL ("file:///pages"), resultKeys).getSocketFilter().isEmpty());
}

TEST (ResultPageRule, TheCheckReadsAddressesAsTheEngineWritesThem)
{
    const ResultPageRule rule (juce::URL ("http://127.0.0.1:8080"), resultKeys);

    EXPECT_TRUE (rule.matches ("HTTP://127.0.0.1:8080/inapp?jc=1"));
    EXPECT_FALSE (rule.matches ("http://a?@127.0.0.1:8080/inapp?jc=1"));
    EXPECT_FALSE (rule.matches ("http://a\\@127.0.0.1:8080/inapp?jc=1"));
    EXPECT_EQ (ResultPageRule (juce::URL ("https://app.zentrova.com:443"), resultKeys).getFilters()[0],
               "^https://([-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._~!$&'()*+,;=:%]*@)?app\\.zentrova\\.com"
               "/[^?#]*inapp[^?#]*\\?([^#]*&)?[jJ][cC]([=&#].*)?$");
    EXPECT_EQ (rule.getFilters().size(), 8);
    EXPECT_TRUE (ResultPageRule (juce::URL ("file:///pages"), resultKeys).getFilters().isEmpty());
}
}
