// Start-up of the built program against the demo store, signed in as the demo account: the time
// from starting the program to its first painted main window, and to its first painted catalogue
// grid (the sidebar's "Browse" is clicked as soon as the window is there), for the demo catalogue
// and for the generated one of 2,000 assets; and the program's peak memory (VmHWM) once the grid
// was painted. Each start has a fresh profile. Starts are made in pairs, in turns: one with a fresh
// cache folder (XDG_CACHE_HOME), as a user's first start or any start after the system's GStreamer
// plug-ins changed, whose video engine builds its plug-in registry; one with a cache folder whose
// registry an earlier start built. The paint times are those of the program's own log lines, so the
// log's periodic flush adds nothing. A start whose first click on "Browse" went unnoticed, which
// is a fault of the program, is clicked again after a wait; its grid time holds that wait, so such
// starts are reported apart and their pairs left out of the figures. Run under xvfb-run -a; never
// by CTest.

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

/** Pairs of starts, one with a fresh cache folder and one with a warm one. */
constexpr int runs = 7;
/** Pairs made at most for one catalogue, those with a lost first click included. */
constexpr int maxPairs = 2 * runs;
constexpr int warmUpRuns = 1;
constexpr int startWaitMs = 60000;
constexpr int exitWaitMs = 30000;
constexpr int kilobytesPerMegabyte = 1024;
constexpr const char* demoEmail = "demo@zentrova.example";
constexpr const char* demoPassword = "zentrova-demo";
constexpr const char* windowLine = "Main window painted";
constexpr const char* gridLine = "Catalogue grid painted, tiles=";
constexpr const char* engineLine = "Video engine started in ";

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
    /** How long the video engine's worker took to start GStreamer, by the program's log. */
    double engineMs = 0;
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
    // to it, so that a click that went unnoticed shows in the figures without ending the run.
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
                    log.fromFirstOccurrenceOf (engineLine, false, false).getDoubleValue(),
                    log.fromFirstOccurrenceOf (gridLine, false, false).getIntValue(), clicks };
}

/** One start in a fresh profile whose cache folder is the one given; nothing when it did not get
    as far as the grid. */
std::optional<Sample> runOnce (const DemoStoreProcess& store, const juce::String& token, const juce::File& cacheFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zentrova-startup", {}, false);
    const auto origin = store.getOrigin().toStdString();
    std::optional<Sample> sample;

    if (home.createDirectory() && juce::File (ZENTROVA_DEMO_PROFILE_DIR).copyDirectoryTo (home)
        && ProgramRun::writeStoredSignIn (home, token, demoEmail))
    {
        ProgramRun run (home, { { "ZENTROVA_API_URL", origin }, { "ZENTROVA_PAGES_URL", origin }, { "ZENTROVA_WEB_URL", origin },
                                { "ZENTROVA_ANALYTICS_URL", origin + "/batch" }, { "ZENTROVA_CRASH_DSN", "" },
                                { "XDG_CACHE_HOME", cacheFolder.getFullPathName().toStdString() } });
        sample = measureStart (run);
    }

    home.deleteRecursively();
    return sample;
}

/** A start whose cache folder is new and removed afterwards. */
std::optional<Sample> runWithFreshCache (const DemoStoreProcess& store, const juce::String& token)
{
    const auto cache = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zentrova-cache", {}, false);
    const auto sample = cache.createDirectory() ? runOnce (store, token, cache) : std::nullopt;
    cache.deleteRecursively();
    return sample;
}

void printFigures (const juce::String& what, const std::vector<double>& values, const char* unit)
{
    std::cout << "  " << what << " (min / median / max): " << bench::spread (values, 0) << " " << unit << "\n";
}

/** The figures of the starts of one kind. */
struct Starts
{
    std::vector<double> windowTimes, gridTimes, peaks, engineTimes;

    void add (const Sample& sample)
    {
        engineTimes.push_back (sample.engineMs);
        windowTimes.push_back (sample.windowMs);
        gridTimes.push_back (sample.gridMs);
        peaks.push_back (sample.peakMegabytes);
    }
};

void printRatio (const juce::String& what, const std::vector<double>& fresh, const std::vector<double>& warm)
{
    std::cout << "  " << what << ", fresh / warm registry: pairs " << bench::spread (bench::ratios (fresh, warm))
              << "; medians " << juce::String (bench::median (fresh) / bench::median (warm), 2) << "\n";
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

    const auto warmCache = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zentrova-cache", {}, false);

    if (! warmCache.createDirectory())
        return false;

    // The warm-up starts build the warm folder's registry; pairs are then made until the figures
    // have their number of pairs whose first clicks took.
    Starts fresh, warm;
    juce::StringArray lostClicks;
    int pairs = 0, tiles = 0;
    auto ok = true;

    for (int i = 0; i < warmUpRuns && ok; ++i)
        ok = runOnce (store, token, warmCache).has_value();

    for (int i = 0; ok && (int) fresh.gridTimes.size() < runs && pairs < maxPairs; ++i)
    {
        const auto freshSample = runWithFreshCache (store, token);
        const auto warmSample = freshSample ? runOnce (store, token, warmCache) : std::nullopt;
        ok = warmSample.has_value();

        if (! ok)
            break;

        ++pairs;
        tiles = warmSample->tiles;

        for (const auto* sample : { &*freshSample, &*warmSample })
            if (sample->clicks > 1)
                lostClicks.add (juce::String (sample->gridMs, 0) + " ms (" + juce::String (sample->clicks) + " clicks)");

        if (freshSample->clicks > 1 || warmSample->clicks > 1)
            continue;

        fresh.add (*freshSample);
        warm.add (*warmSample);
    }

    warmCache.deleteRecursively();

    if (! ok)
        return false;

    std::cout << name << ", " << pairs << " pairs of starts (fresh cache folder, then one with a built registry), " << tiles
              << " tiles painted first; " << fresh.gridTimes.size() << " pairs whose first clicks on Browse took:\n";
    printFigures ("the video engine's start on its worker, warm registry", warm.engineTimes, "ms");
    printFigures ("the video engine's start on its worker, fresh registry", fresh.engineTimes, "ms");
    printFigures ("start to painted window, warm registry", warm.windowTimes, "ms");
    printFigures ("start to painted window, fresh registry", fresh.windowTimes, "ms");
    printRatio ("start to painted window", fresh.windowTimes, warm.windowTimes);
    printFigures ("start to painted catalogue grid, warm registry", warm.gridTimes, "ms");
    printFigures ("start to painted catalogue grid, fresh registry", fresh.gridTimes, "ms");
    printRatio ("start to painted catalogue grid", fresh.gridTimes, warm.gridTimes);
    printFigures ("peak memory (VmHWM) with the grid shown, warm registry", warm.peaks, "MiB");
    printFigures ("peak memory (VmHWM) with the grid shown, fresh registry", fresh.peaks, "MiB");
    std::cout << "  starts whose first click went unnoticed, apart with their pairs: " << lostClicks.size()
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
