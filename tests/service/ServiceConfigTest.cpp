#include "service/ServiceConfig.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using zentrova::test::ScopedVariable;

constexpr const char* apiVariable = "ZENTROVA_API_URL";

juce::String apiUrlWith (const std::optional<std::string>& value)
{
    const ScopedVariable api (apiVariable, value);
    ServiceConfig::reloadFromEnvironment();
    return ServiceConfig::get().getApiBaseUrl().toString (false);
}

TEST (ServiceConfig, PlainHttpOnlyToLiteralLoopbackHosts)
{
    const auto builtIn = apiUrlWith (std::nullopt);

    struct Case
    {
        const char* url;
        bool accepted;
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080", true },
        { "http://127.12.0.3", true },
        { "http://localhost:9000", true },
        { "http://[::1]:9000", true },
        { "https://127.0.0.1.example.net", true },
        { "http://127.0.0.1.example.net", false },
        { "http://127.0.0.1.example.net:8080", false },
        { "http://127.evil.com", false },
        { "http://user@127.0.0.1.example.net", false },
        { "http://10.0.0.1", false },
        { "ftp://127.0.0.1", false },
        // The host is read as browsers read it: what follows "?", "#" or "\\" is no authority.
        { "http://a?@127.0.0.1", false },
        { "http://a#@127.0.0.1", false },
        { "http://a\\@127.0.0.1", false },
        { "http://a?@127.0.0.1:8080", false },
        { "http://127.0.0.1@a", false },
        { "http://user@127.0.0.1:8080", true },
        { "HTTP://LOCALHOST:9000", true },
        { "http://[0:0:0:0:0:0:0:1]:9000", true },
        { "http://127.1:9000", false },
        { "https://", false },
        { "https://:443", false },
        { "127.0.0.1:9000", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ServiceConfig::isAcceptableServiceUrl (c.url), c.accepted) << c.url;
        EXPECT_EQ (apiUrlWith (c.url), c.accepted ? juce::String (c.url) : builtIn) << c.url;
    }

    ServiceConfig::reloadFromEnvironment();
}

TEST (ServiceConfig, StorePagesAndTheApiAreComparedByOrigin)
{
    const ScopedVariable api (apiVariable, std::string ("http://127.0.0.1:4567"));
    const ScopedVariable web ("ZENTROVA_WEB_URL", std::string ("https://www.Zentrova.com"));
    ServiceConfig::reloadFromEnvironment();
    const auto& config = ServiceConfig::get();

    struct Case
    {
        const char* address;
        bool storePage, api, httpsOrApi;
    };

    const Case cases[] = {
        { "https://zentrova.com/account", true, false, true },
        { "https://SHOP.zentrova.com:8443/", true, false, true },
        { "https://www.zentrova.com/", true, false, true },
        { "http://zentrova.com/account", false, false, false },
        { "https://zentrova.com.evil.example/", false, false, true },
        { "https://evilzentrova.com/", false, false, true },
        { "https://evil.example?@zentrova.com/", false, false, true },
        { "https://evil.example\\@zentrova.com/", false, false, false },
        { "http://127.0.0.1:4567/v1/user", false, true, true },
        { "HTTP://127.0.0.1:4567", false, true, true },
        { "http://127.0.0.1:4568/v1/user", false, false, false },
        { "https://127.0.0.1:4567/v1/user", false, false, true },
        { "http://localhost:4567/v1/user", false, false, false },
        { "http://x?@127.0.0.1:4567/", false, false, false },
        { "http://127.0.0.1:4567\\@evil.example/", false, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (config.isStorePage (c.address), c.storePage) << c.address;
        EXPECT_EQ (config.isApiOrigin (juce::URL::createWithoutParsing (c.address)), c.api) << c.address;
        EXPECT_EQ (config.isHttpsOrApi (juce::URL::createWithoutParsing (c.address)), c.httpsOrApi) << c.address;
    }

    ServiceConfig::reloadFromEnvironment();
}

TEST (ServiceConfig, AReloadLeavesAConfigurationTakenBeforeItReadable)
{
    const ScopedVariable api (apiVariable, "http://127.0.0.1:1001");
    ServiceConfig::reloadFromEnvironment();
    const auto& taken = ServiceConfig::get();

    setenv (apiVariable, "http://127.0.0.1:1002", 1);
    ServiceConfig::reloadFromEnvironment();

    EXPECT_EQ (taken.getApiBaseUrl().toString (false), "http://127.0.0.1:1001");
    EXPECT_EQ (ServiceConfig::get().getApiBaseUrl().toString (false), "http://127.0.0.1:1002");
}

TEST (ServiceConfig, RequestThreadsReadWhileATestReloads)
{
    constexpr int readers = 4;
    constexpr int reloads = 200;
    const juce::StringArray addresses { "http://127.0.0.1:2001", "http://127.0.0.1:2002" };
    const ScopedVariable api (apiVariable, addresses[0].toStdString());
    ServiceConfig::reloadFromEnvironment();

    std::atomic<bool> reloading { true };
    std::atomic<int> unexpected { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < readers; ++i)
        threads.emplace_back ([&]
        {
            while (reloading)
            {
                const auto& config = ServiceConfig::get();
                std::this_thread::yield();

                if (! addresses.contains (config.getApiBaseUrl().toString (false)))
                    ++unexpected;
            }
        });

    for (int i = 0; i < reloads; ++i)
    {
        setenv (apiVariable, addresses[i % 2].toRawUTF8(), 1);
        ServiceConfig::reloadFromEnvironment();
    }

    reloading = false;

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (unexpected, 0);
}
}
