// Reading and merging the store's catalogue reply as the program does (its own JSON reader on a
// worker thread, then the catalogue manager's merge on the message thread), measured against the same reader's bare parse of the same text in
// a fresh process, whose heap holds no catalogue. The reply is the demo store's for its generated
// catalogue of 2,000 assets. Runs alternate: an anchor process, then the first reply (into an empty
// catalogue) and the second reply (into the full one) here; each figure is min / median / max of
// the runs' own ratios. The times are the thread's processor time, so that other programs on a
// shared machine that take the processor away do not count. Run by hand, never by CTest.

#include "bench/DemoCatalogueReply.h"
#include "bench/Figures.h"
#include "catalogue/PluginManager.h"
#include "service/JsonReader.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int runs = 11;
constexpr const char* bareParseOption = "--bare-parse";
/** Parses in an anchor process: the first only brings the heap to the size a parse needs, as the
    program's earlier replies have; the median of the others is the anchor. */
constexpr int anchorParses = 6;
constexpr int anchorWaitMs = 120000;

long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Parse
{
    double ms = 0;
    long faults = 0;
};

Parse timedParse (const juce::String& text, juce::var& result)
{
    const auto faults = minorFaults();
    const auto start = bench::threadMs();

    if (JsonReader::parse (text, result).failed())
        std::abort();

    return { bench::threadMs() - start, minorFaults() - faults };
}

/** The anchor process: parses the text of the file and prints the median time. */
int runBareParse (const juce::File& file)
{
    const auto text = Utf8Text::readFile (file);
    std::vector<double> times, faults;

    for (int i = 0; i < anchorParses; ++i)
    {
        juce::var reply;
        const auto parse = timedParse (text, reply);

        if (i > 0)
        {
            times.push_back (parse.ms);
            faults.push_back ((double) parse.faults);
        }
    }

    std::cout << bench::median (times) << " " << bench::median (faults) << "\n";
    return 0;
}

/** One bare parse in a process of its own; negative when it failed. */
Parse anchorParse (const juce::File& text)
{
    juce::ChildProcess anchor;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! anchor.start (juce::StringArray { self, bareParseOption, text.getFullPathName() }))
        return { -1.0, 0 };

    const auto output = juce::StringArray::fromTokens (anchor.readAllProcessOutput().trim(), false);

    if (! anchor.waitForProcessToFinish (anchorWaitMs) || anchor.getExitCode() != 0 || output.size() != 2)
        return { -1.0, 0 };

    return { output[0].getDoubleValue(), output[1].getLargeIntValue() };
}

struct Reply
{
    Parse parse;
    double mergeMs = 0;
    double total() const { return parse.ms + mergeMs; }
};

/** The program's road from a reply's text to the merged catalogue: parsed on a worker of the pool,
    so in that thread's part of the heap, and merged on the message thread. */
Reply readReply (const juce::String& text, PluginManager& catalogue, juce::ThreadPool& worker)
{
    Reply times;
    juce::var reply;
    juce::WaitableEvent parsed;
    worker.addJob ([&]
    {
        times.parse = timedParse (text, reply);
        parsed.signal();
    });
    parsed.wait();
    const auto start = bench::threadMs();
    catalogue.mergeCatalogue (reply);
    times.mergeMs = bench::threadMs() - start;
    return times;
}
}

int main (int argc, char* argv[])
{
    if (argc == 3 && std::string (argv[1]) == bareParseOption)
        return runBareParse (juce::File (argv[2]));

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto text = bench::fetchDemoCatalogueText();

    if (text.isEmpty())
    {
        std::cerr << "the demo store did not start or send its catalogue\n";
        return 1;
    }

    const juce::TemporaryFile textFile ("json");

    if (! textFile.getFile().replaceWithText (text))
        return 1;

    juce::ThreadPool worker { 1 };
    std::vector<double> anchors, firstReplies, firstParses, firstMerges, firstFaults, secondReplies, secondParses, secondMerges,
        anchorFaults, secondFaults;
    size_t held = 0;

    for (int run = 0; run < runs; ++run)
    {
        const auto anchor = anchorParse (textFile.getFile());

        if (anchor.ms <= 0)
        {
            std::cerr << "the anchor process failed\n";
            return 1;
        }

        auto catalogue = std::make_unique<PluginManager>();
        const auto first = readReply (text, *catalogue, worker);
        const auto second = readReply (text, *catalogue, worker);
        held = catalogue->getPlugins().size();

        anchors.push_back (anchor.ms);
        anchorFaults.push_back ((double) anchor.faults);
        firstReplies.push_back (first.total());
        firstParses.push_back (first.parse.ms);
        firstFaults.push_back ((double) first.parse.faults);
        firstMerges.push_back (first.mergeMs);
        secondReplies.push_back (second.total());
        secondParses.push_back (second.parse.ms);
        secondFaults.push_back ((double) second.parse.faults);
        secondMerges.push_back (second.mergeMs);
    }

    const auto bytes = text.getNumBytesAsUTF8();
    std::cout << "demo store catalogue: " << bench::assetCount << " assets, " << bytes << " bytes ("
              << bytes / bench::assetCount << " per asset); " << runs << " alternated runs, min / median / max\n"
              << "bare parse in a fresh process (the anchor): " << bench::spread (anchors) << " ms\n"
              << "first reply, parse + merge into an empty catalogue: " << bench::spread (firstReplies) << " ms, ratio "
              << bench::spread (bench::ratios (firstReplies, anchors)) << "\n"
              << "  of which the parse on the worker: ratio " << bench::spread (bench::ratios (firstParses, anchors))
              << ", minor page faults " << bench::spread (firstFaults, 0) << "\n"
              << "  of which the merge into the empty catalogue: ratio " << bench::spread (bench::ratios (firstMerges, anchors)) << "\n"
              << "second reply, parse + merge into the full catalogue: " << bench::spread (secondReplies) << " ms, ratio "
              << bench::spread (bench::ratios (secondReplies, anchors)) << "\n"
              << "  of which the parse on the worker beside the held catalogue: ratio " << bench::spread (bench::ratios (secondParses, anchors))
              << "\n"
              << "  minor page faults per parse: anchor " << bench::spread (anchorFaults, 0) << ", beside the held catalogue "
              << bench::spread (secondFaults, 0) << "\n"
              << "  of which the merge: ratio " << bench::spread (bench::ratios (secondMerges, anchors)) << "\n"
              << "assets held: " << held << "\n";
    return held == (size_t) bench::assetCount ? 0 : 1;
}
