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
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ServiceConfig::isAcceptableServiceUrl (c.url), c.accepted) << c.url;
        EXPECT_EQ (apiUrlWith (c.url), c.accepted ? juce::String (c.url) : builtIn) << c.url;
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
