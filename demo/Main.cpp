// The Zentrova demo store: serves the store's API, media files and in-app pages on 127.0.0.1 for a
// demo catalogue and one demo account, so the client can be tried without the real store.
//   ZentrovaDemoStore [--port N] [--assets N] [--state FILE]
// With --state, accounts, tokens, orders and ownership are kept in FILE from one run to the next;
// without it they live for the run. One store keeps a FILE at a time: a second one on the same FILE
// ends with status 3 before it reads or writes it, its line naming the first one's origin.
// Every line on stdout is the demo store's own, marked "[demo store] "; the first is
// "[demo store] port N" with the bound port, unless it ends at once, saying why. (A debug build of
// the framework writes its banner to stderr before it.)
#include "demo/DemoStateLock.h"
#include "demo/DemoStore.h"

#include <csignal>
#include <iostream>
#include <thread>

namespace
{
constexpr int maxGeneratedAssets = 100000;
constexpr int failedExitCode = 1;
constexpr int usageExitCode = 2;
constexpr int stateKeptElsewhereExitCode = 3;

struct Options
{
    int port = 0;
    int generatedAssets = 0;   ///< 0: the hand-picked catalogue
    juce::String stateFile;    ///< empty: nothing is kept after the run
    bool valid = true;
};

Options parse (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String name (argv[i]);

        if (name == "--state" && i + 1 < argc && juce::String (argv[i + 1]).isNotEmpty())
        {
            options.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]).getFullPathName();
            continue;
        }

        const auto hasValue = i + 1 < argc && juce::String (argv[i + 1]).containsOnly ("0123456789");
        const auto value = hasValue ? juce::String (argv[++i]).getIntValue() : -1;

        if (name == "--port" && hasValue && value <= 65535)
            options.port = value;
        else if (name == "--assets" && hasValue && value > 0 && value <= maxGeneratedAssets)
            options.generatedAssets = value;
        else
            options.valid = false;
    }

    return options;
}

/** Takes the state file's lock and tells later stores this one's origin; returns 0, or the exit code
    of a store that must end without touching the file, having said why. */
int keepStateToThisStore (DemoStateLock& lock, const juce::String& stateFile, const juce::String& origin)
{
    const auto result = lock.take();

    if (result == DemoStateLock::Result::held)
    {
        const auto holder = lock.readHolderOrigin();
        DemoStore::log ("state: " + stateFile + " is kept by another demo store"
                        + (holder.isNotEmpty() ? " at " + holder : juce::String()) + "; ending without touching it");
        return stateKeptElsewhereExitCode;
    }

    if (result == DemoStateLock::Result::failed)
    {
        DemoStore::log ("state: " + lock.getError() + "; ending without touching " + stateFile);
        return failedExitCode;
    }

    if (! lock.announce (origin))
        DemoStore::log ("state: the lock cannot say where this store serves; a later store will not name it");

    return 0;
}

/** Waits on its own thread for Ctrl+C or a termination request, then stops the server. */
std::thread stopOnSignal (DemoStore& store, sigset_t signals)
{
    return std::thread ([&store, signals]
    {
        int received = 0;
        sigwait (&signals, &received);
        DemoStore::log ("stopping (signal " + juce::String (received) + ")");
        store.stop();
    });
}
}

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);

    if (! options.valid)
    {
        std::cerr << "usage: ZentrovaDemoStore [--port N] [--assets N] [--state FILE]\n";
        return usageExitCode;
    }

    // Blocked before any thread starts, so only the waiting thread ever receives them.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    // Made before the store, so that it goes after it: released only once the last change is written.
    std::unique_ptr<DemoStateLock> stateLock;

    if (options.stateFile.isNotEmpty())
        stateLock = std::make_unique<DemoStateLock> (juce::File (options.stateFile));

    DemoStore store (options.generatedAssets > 0 ? DemoCatalogue::makeGenerated (options.generatedAssets)
                                                 : DemoCatalogue::makeShowcase());
    const auto port = store.bind (options.port);

    if (port < 0)
    {
        std::cerr << "demo store: cannot listen on 127.0.0.1:" << options.port << "\n";
        return failedExitCode;
    }

    if (stateLock != nullptr)
    {
        const auto exitCode = keepStateToThisStore (*stateLock, options.stateFile, store.getOrigin());

        if (exitCode != 0)
            return exitCode;
    }

    DemoStore::log (DemoStore::portLinePrefix + juce::String (port));
    DemoStore::log ("Zentrova DEMO store (not the real store, nothing is charged) on " + store.getOrigin()
                    + "; demo account " + DemoAccounts::demoEmail);

    if (options.stateFile.isNotEmpty())
        store.keepStateIn (juce::File (options.stateFile));

    auto waiter = stopOnSignal (store, signals);
    const auto served = store.run();

    if (! served)
    {
        // Wakes the waiting thread, which is blocked on these signals alone.
        pthread_kill (waiter.native_handle(), SIGTERM);
    }

    waiter.join();
    // The artwork's drawing made the framework's font cache, which must go before the exit
    // handlers run, as the framework's own shutdown would release it.
    juce::DeletedAtShutdown::deleteAll();
    DemoStore::log ("stopped");
    return served ? 0 : failedExitCode;
}
