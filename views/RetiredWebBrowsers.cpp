#include "views/RetiredWebBrowsers.h"

#include "views/ZentrovaWebBrowser.h"

#include <algorithm>

namespace juce
{
/** The framework's own step of its message loop, which also runs after the loop has been told to
    quit, as it has when the program shuts down. */
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** How long a retired view must have sent no event before it is deleted. */
constexpr juce::uint32 settleMs = 250;

/** A view whose helper never finishes the blank page (it died, or never started) goes after this. */
constexpr juce::uint32 longestWaitMs = 15000;

constexpr int checkIntervalMs = 50;
constexpr int idleSleepMs = 5;

bool overdue (juce::uint32 since)
{
    return juce::Time::getMillisecondCounter() - since >= longestWaitMs;
}
}

JUCE_IMPLEMENT_SINGLETON (RetiredWebBrowsers)

RetiredWebBrowsers::RetiredWebBrowsers() = default;

RetiredWebBrowsers::~RetiredWebBrowsers()
{
    releaseAll();
    clearSingletonInstance();
}

void RetiredWebBrowsers::retire (std::unique_ptr<ZentrovaWebBrowser> browser)
{
    if (browser == nullptr)
        return;

    if (auto* parent = browser->getParentComponent())
        parent->removeChildComponent (browser.get());

    browser->setVisible (false);
    browser->retire();
    retired.push_back ({ std::move (browser), juce::Time::getMillisecondCounter() });
    startTimer (checkIntervalMs);
}

void RetiredWebBrowsers::releaseAll()
{
    stopTimer();

    while (! retired.empty())
    {
        bool ranAny = false;

        while (juce::dispatchNextMessageOnSystemQueue (true))
            ranAny = true;

        if (! deleteOneReady() && ! ranAny)
            juce::Thread::sleep (idleSleepMs);
    }
}

void RetiredWebBrowsers::timerCallback()
{
    deleteOneReady();

    if (retired.empty())
        stopTimer();
}

bool RetiredWebBrowsers::deleteOneReady()
{
    const auto ready = std::find_if (retired.begin(), retired.end(), [] (const Retired& r)
    {
        return r.browser->hasBeenQuietFor (settleMs) || overdue (r.since);
    });

    if (ready == retired.end())
        return false;

    // Out of the list first: deleting runs no messages, but nothing may find a half-deleted view.
    auto browser = std::move (ready->browser);
    retired.erase (ready);
    browser.reset();
    return true;
}
