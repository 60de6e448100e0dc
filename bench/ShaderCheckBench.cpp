// The shader check: time from handing a text to the checker to its outcome on the message thread,
// for a text that compiles and one that does not, and the processor time the checker takes while it
// waits, repainting continuously. Needs an X display (run it under xvfb-run); run by hand, never by
// CTest.

#include "views/EditorView.h"
#include "views/ShaderErrorChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr int runs = 21;
constexpr int idleMs = 3000;
constexpr int waitLimitMs = 10000;
constexpr int checkerSize = 2;
constexpr int windowSize = 64;
constexpr const char* brokenShader = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4 (1.0 }\n";

double processSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

bool runUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + waitLimitMs;

    while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return condition();
}

double medianMs (ShaderErrorChecker& checker, int& outcomes, const juce::String& text)
{
    std::vector<double> times;

    for (int i = 0; i < runs; ++i)
    {
        const auto before = outcomes;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.setCode (text + "\n// " + juce::String (i));

        if (! runUntil ([&] { return outcomes > before; }))
            return -1.0;

        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    // A bare X server lacks window-manager atoms; the program's framework ignores such errors.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    int outcomes = 0;

    {
        juce::Component window;
        window.setSize (windowSize, windowSize);
        ShaderErrorChecker checker;
        checker.onResult = [&] (juce::Result) { ++outcomes; };
        checker.setBounds (0, windowSize - checkerSize, checkerSize, checkerSize);
        window.addAndMakeVisible (checker);
        window.addToDesktop (0);
        window.setVisible (true);

        if (! runUntil ([&] { return outcomes > 0; }))
        {
            std::cerr << "no OpenGL context\n";
            return 1;
        }

        std::cout << "compiles, median ms:      " << medianMs (checker, outcomes, EditorView::getDefaultText()) << "\n";
        std::cout << "fails, median ms:         " << medianMs (checker, outcomes, brokenShader) << "\n";

        const auto before = processSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (idleMs);
        std::cout << "idle processor s per s:   " << (processSeconds() - before) * 1000.0 / idleMs << "\n";

    }

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
