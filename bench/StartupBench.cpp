// Start-up of the built program against the demo store, signed in as the demo account: the time
// from starting the program to its first painted main window, and to its first painted catalogue
// grid (the sidebar's "Browse" is clicked as soon as the window is there), for the demo catalogue
// and for the generated one of 2,000 assets; and the program's peak memory (VmHWM) once the grid
// was painted. The paint times are those of the program's own log lines, so the log's periodic
// flush adds nothing. A start whose first click on "Browse" went unnoticed (the program's first
// moments) is clicked again after a wait; its grid time holds that wait, so such starts are
// reported apart and left out of the figures. Run under xvfb-run -a; never by CTest.

#include "app/Sidebar.h"
#include "bench/Figures.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/ProgramWindow.h"
#include "tests/demo/DemoStoreProcess.h"
#include "tests/support/TestEnvironment.h"

#include <httplib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <signal.h>

#include <iostream>
#include <optional>
#include <vector>

namespace
{
using zentrova::test::DemoStoreProcess;
using zentrova::test::ProgramRun;
using zentrova::test::ProgramWindow;
using zentrova::test::waitUntil;

constexpr int runs = 7;
/** Starts made at most for one catalogue, those with a lost first click included. */
constexpr int maxStarts = 2 * runs;
constexpr int warmUpRuns = 1;
constexpr int startWaitMs = 60000;
constexpr int exitWaitMs = 30000;
constexpr int kilobytesPerMegabyte = 1024;
constexpr const char* demoEmail = "demo@zentrova.example";
constexpr const char* demoPassword = "zentrova-demo";
constexpr const char* windowLine = "Main window painted";
constexpr const char* gridLine = "Catalogue grid painted, tiles=";

/** The main window is never narrower; a smaller window of the program is one it replaces as it starts. */
constexpr int mainWindowMinimumWidth = 850;

/** Inside the sidebar's first item, "Browse". */
const juce::Point<int> browseItem { Sidebar::width / 2, Sidebar::headerHeight + 10 };

/** On the accent bar of the sidebar's marker once it rests beside "Browse". */
const juce::Point<int> browseMarker { 1, Sidebar::headerHeight + 25 };
constexpr int markerWaitMs = 1000;
constexpr juce::uint8 accentRed = 0xc0;

struct Sample
{
    double windowMs = 0, gridMs = 0, peakMegabytes = 0;
    int tiles = 0;
    int clicks = 0;
};

/** A token of the demo account, as the sign-in page would hand it to the program. */
juce::String signIn (const DemoStoreProcess& store)
{
    httplib::Client client ("127.0.0.1", store.getPort());
    const auto reply = client.Post ("/v1/desktop/token", httplib::Params { { "username", demoEmail }, { "password", demoPassword } });

    if (! reply || reply->status != 200)
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (reply->body.data(), (int) reply->body.size()))["access_token"].toString();
}

/** The moment of a log line, from the logger's "[YYYY-MM-DD HH:MM:SS.mmm]" stamp in local time. */
std::optional<juce::int64> findLineTime (const juce::String& log, const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (log))
    {
        if (! line.contains (text) || ! line.startsWithChar ('['))
            continue;

        const auto stamp = line.substring (1, line.indexOfChar (']'));
        const auto date = juce::StringArray::fromTokens (stamp.upToFirstOccurrenceOf (" ", false, false), "-", {});
        const auto clock = juce::StringArray::fromTokens (stamp.fromFirstOccurrenceOf (" ", false, false), ":.", {});

        if (date.size() == 3 && clock.size() == 4)
            return juce::Time (date[0].getIntValue(), date[1].getIntValue() - 1, date[2].getIntValue(), clock[0].getIntValue(),
                               clock[1].getIntValue(), clock[2].getIntValue(), clock[3].getIntValue(), true)
                .toMilliseconds();
    }

    return std::nullopt;
}

double readPeakMegabytes (pid_t pid)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmHWM:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getLargeIntValue() / (double) kilobytesPerMegabyte;
}

/** One start of the program in a fresh profile; nothing when it did not get as far as the grid. */
std::optional<Sample> measureStart (ProgramRun& run)
{
    ProgramWindow window;
    const auto started = juce::Time::currentTimeMillis();

    // The user clicks "Browse" as soon as it can be seen, and again while the marker has not moved
    // to it: a click in the program's first moments can go unnoticed.
    if (! run.start() || ! window.waitForWindow (run.getProcessId(), startWaitMs)
        || ! waitUntil ([&] { return window.getBounds().getWidth() >= mainWindowMinimumWidth
                                     && window.getPixel (browseItem) != juce::Colours::black; }, startWaitMs))
    {
        std::cerr << "the program showed no window\n";
        return std::nullopt;
    }

    int clicks = 0;

    do
    {
        window.click (browseItem);
        ++clicks;
    }
    while (! waitUntil ([&] { return window.getPixel (browseMarker).getRed() >= accentRed; }, markerWaitMs) && run.isRunning());

    if (! waitUntil ([&] { return run.readLog().contains (gridLine); }, startWaitMs))
    {
        std::cerr << "the program painted no catalogue grid; its log:\n" << run.readLog() << "\n";
        return std::nullopt;
    }

    const auto peak = readPeakMegabytes (run.getProcessId());
    run.signal (SIGTERM);
    run.waitForExit (exitWaitMs);

    const auto log = run.readLog();
    const auto windowTime = findLineTime (log, windowLine);
    const auto gridTime = findLineTime (log, gridLine);

    if (! windowTime || ! gridTime)
        return std::nullopt;

    return Sample { (double) (*windowTime - started), (double) (*gridTime - started), peak,
                    log.fromFirstOccurrenceOf (gridLine, false, false).getIntValue(), clicks };
}

std::optional<Sample> runOnce (const DemoStoreProcess& store, const juce::String& token)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zentrova-startup", {}, false);
    const auto origin = store.getOrigin().toStdString();
    std::optional<Sample> sample;

    if (home.createDirectory() && juce::File (ZENTROVA_DEMO_PROFILE_DIR).copyDirectoryTo (home)
        && ProgramRun::writeStoredSignIn (home, token, demoEmail))
    {
        ProgramRun run (home, { { "ZENTROVA_API_URL", origin }, { "ZENTROVA_PAGES_URL", origin }, { "ZENTROVA_WEB_URL", origin },
                                { "ZENTROVA_ANALYTICS_URL", origin + "/batch" }, { "ZENTROVA_CRASH_DSN", "" } });
        sample = measureStart (run);
    }

    home.deleteRecursively();
    return sample;
}

void printFigures (const juce::String& what, const std::vector<double>& values, const char* unit)
{
    std::cout << "  " << what << " (min / median / max): " << bench::spread (values, 0) << " " << unit << "\n";
}

bool measure (const juce::String& name, const juce::StringArray& storeArguments)
{
    DemoStoreProcess store (storeArguments);
    const auto token = store.waitUntilListening() ? signIn (store) : juce::String();

    if (token.isEmpty())
    {
        std::cerr << "the demo store did not start or refused the demo account\n";
        return false;
    }

    // Starts are made until the figures have their number of starts whose first click took.
    std::vector<double> windowTimes, gridTimes, peaks;
    juce::StringArray lostClicks;
    int starts = 0, tiles = 0;

    for (int i = 0; (int) gridTimes.size() < runs && starts < maxStarts; ++i)
    {
        const auto sample = runOnce (store, token);

        if (! sample)
            return false;

        if (i < warmUpRuns)
            continue;

        ++starts;
        tiles = sample->tiles;

        if (sample->clicks > 1)
        {
            lostClicks.add (juce::String (sample->gridMs, 0) + " ms (" + juce::String (sample->clicks) + " clicks)");
            continue;
        }

        windowTimes.push_back (sample->windowMs);
        gridTimes.push_back (sample->gridMs);
        peaks.push_back (sample->peakMegabytes);
    }

    std::cout << name << ", " << starts << " starts, " << tiles << " tiles painted first; " << gridTimes.size()
              << " starts whose first click on Browse took:\n";
    printFigures ("start to painted window", windowTimes, "ms");
    printFigures ("start to painted catalogue grid", gridTimes, "ms");
    printFigures ("peak memory (VmHWM) with the grid shown", peaks, "MiB");
    std::cout << "  starts whose first click went unnoticed, apart: " << lostClicks.size()
              << (lostClicks.isEmpty() ? juce::String() : ", grid painted after " + lostClicks.joinIntoString (", ")) << "\n";
    return true;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto ok = measure ("demo catalogue", {}) && measure ("generated catalogue of 2000 assets", { "--assets", "2000" });
    return ok ? 0 : 1;
}
