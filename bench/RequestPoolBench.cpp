// Round trips over http and https and a large download through the request pool against loopback
// servers, beside two anchors that make the same transfers over libcurl handles kept for the whole
// run, so that every side reuses its connection and TLS session:
//  - libcurl alone, called on the message thread: the transfer itself;
//  - the pool's design with one worker: a thread pool of one thread whose job makes the transfer,
//    hands the result to the message thread through an asynchronous update and waits until it was
//    taken, the next transfer started from there. Beside libcurl alone it shows what the thread
//    hand-offs cost; the pool beside it shows the pool's own cost (requests, streams, checks).
// Series of the three alternate run by run; each figure is min / median / max over the runs, the
// ratios taken run by run. Downloads go into a temporary folder. Run by hand, never by CTest.

#include "bench/Figures.h"
#include "service/CurlSession.h"
#include "service/Request.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestCertificate.h"

#include <curl/curl.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;

constexpr int roundTrips = 200;
constexpr int roundTripRuns = 15;
constexpr size_t downloadBytes = 64 * 1024 * 1024;
constexpr size_t downloadPieceBytes = 256 * 1024;
constexpr int downloadRuns = 7;
constexpr double bytesPerMebibyte = 1024.0 * 1024.0;
constexpr double millisecondsPerSecond = 1000.0;
constexpr int deliveryWaitStepMs = 10;
// Each of the pool's workers keeps a connection of its own, idle while the others take their turn.
constexpr int idleConnectionSeconds = 30;

size_t toText (char* data, size_t size, size_t count, void* text)
{
    static_cast<std::string*> (text)->append (data, size * count);
    return size * count;
}

size_t toFile (char* data, size_t size, size_t count, void* file)
{
    return std::fwrite (data, size, count, static_cast<FILE*> (file)) * size;
}

/** One libcurl handle kept for every transfer it makes, so its connection and TLS session are reused. */
class CurlClient
{
public:
    explicit CurlClient (const std::string& authority) : curl (curl_easy_init())
    {
        if (! authority.empty())
        {
            curl_blob blob { const_cast<char*> (authority.data()), authority.size(), CURL_BLOB_COPY };
            curl_easy_setopt (curl, CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    ~CurlClient() { curl_easy_cleanup (curl); }

    /** One transfer, its body kept in memory as the pool keeps a reply, or written to the target. */
    void transfer (const std::string& url, const juce::File* target)
    {
        std::string body;
        FILE* out = target != nullptr ? std::fopen (target->getFullPathName().toRawUTF8(), "wb") : nullptr;
        curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, out != nullptr ? toFile : toText);
        curl_easy_setopt (curl, CURLOPT_WRITEDATA, out != nullptr ? (void*) out : (void*) &body);

        if (curl_easy_perform (curl) != CURLE_OK)
            std::fprintf (stderr, "curl transfer failed\n");

        if (out != nullptr)
            std::fclose (out);
    }

private:
    CURL* curl;

    JUCE_DECLARE_NON_COPYABLE (CurlClient)
};

/** The pool's design with one worker: a job per transfer that hands its end to the message thread
    and waits there until it was taken. */
class HandOffJob final : public juce::ThreadPoolJob,
                         private juce::AsyncUpdater
{
public:
    HandOffJob (CurlClient& clientToUse, std::string urlToFetch, const juce::File* targetFile, std::function<void()> onDelivered)
        : juce::ThreadPoolJob ({}), client (clientToUse), url (std::move (urlToFetch)), target (targetFile),
          delivered (std::move (onDelivered))
    {
    }

    ~HandOffJob() override { cancelPendingUpdate(); }

    JobStatus runJob() override
    {
        client.transfer (url, target);
        triggerAsyncUpdate();

        while (! taken.wait (deliveryWaitStepMs))
            if (shouldExit())
                break;

        cancelPendingUpdate();
        return jobHasFinished;
    }

private:
    void handleAsyncUpdate() override
    {
        delivered();
        taken.signal();
    }

    CurlClient& client;
    const std::string url;
    const juce::File* target;
    std::function<void()> delivered;
    juce::WaitableEvent taken;
};

/** How a series' transfers are made. */
enum class Way
{
    pool,
    handOff,
    direct
};

/** A series of transfers of one address, each started by the end of the one before. */
struct Series
{
    Way way = Way::pool;
    std::string url;
    CurlClient* client = nullptr;
    const juce::File* target = nullptr;
    int transfers = 0;
    double* elapsedMs = nullptr;
};

/** Drives the pool as the program does: each next request is started from requestFinished inside
    the message loop, and the loop stops after the last one. The hand-off anchor is driven the same
    way; the libcurl series run on the message thread in between, so that all see the same load. */
class Driver : public Request::Listener
{
public:
    Driver (RequestPool& poolToUse, std::vector<Series> seriesToRun) : pool (poolToUse), series (std::move (seriesToRun)) {}

    void run()
    {
        juce::MessageManager::callAsync ([this] { startSeries(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override
    {
        request->removeListener (this);

        if (! response->isOk())
            std::fprintf (stderr, "pool transfer failed: %s\n", response->getErrorMessage().toRawUTF8());

        transferDone();
    }

private:
    void startSeries()
    {
        const auto& current = series[next];
        done = 0;
        started = bench::nowMs();

        if (current.way != Way::direct)
        {
            startTransfer();
            return;
        }

        for (int i = 0; i < current.transfers; ++i)
            current.client->transfer (current.url, current.target);

        endSeries();
    }

    void transferDone()
    {
        if (++done < series[next].transfers)
            startTransfer();
        else
            endSeries();
    }

    void endSeries()
    {
        *series[next].elapsedMs = bench::nowMs() - started;

        if (++next < series.size())
            startSeries();
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    void startTransfer()
    {
        const auto& current = series[next];

        if (current.way == Way::handOff)
        {
            oneWorker.addJob (new HandOffJob (*current.client, current.url, current.target, [this] { transferDone(); }), true);
            return;
        }

        auto request = pool.createRequest (juce::URL (current.url));
        request->setResponseKind (current.target != nullptr ? Request::File : Request::Text);

        if (current.target != nullptr)
            request->setTargetFile (*current.target, false);

        request->addListener (this)->start();
    }

    RequestPool& pool;
    juce::ThreadPool oneWorker { 1 };
    std::vector<Series> series;
    size_t next = 0;
    int done = 0;
    double started = 0;
};

/** The times of the runs of one kind of transfer, run i of each seeing the same moment's load. */
struct Figures
{
    explicit Figures (int runs) : pool ((size_t) runs), handOff ((size_t) runs), direct ((size_t) runs) {}

    std::vector<double> pool, handOff, direct;
};

void printRatios (const Figures& figures)
{
    std::printf ("  pool / libcurl alone: %s\n  one-worker hand-off / libcurl alone (the hand-offs): %s\n"
                 "  pool / one-worker hand-off (the pool's own cost): %s\n",
                 bench::spread (bench::ratios (figures.pool, figures.direct)).c_str(),
                 bench::spread (bench::ratios (figures.handOff, figures.direct)).c_str(),
                 bench::spread (bench::ratios (figures.pool, figures.handOff)).c_str());
}

std::vector<double> perTransfer (std::vector<double> times)
{
    for (auto& t : times)
        t /= roundTrips;

    return times;
}

void printRoundTrips (const char* name, const Figures& figures)
{
    std::printf ("round trip %s, %d alternated runs of %d, min / median / max:\n  ms per round trip: pool %s, hand-off %s, libcurl %s\n",
                 name, roundTripRuns, roundTrips, bench::spread (perTransfer (figures.pool), 3).c_str(),
                 bench::spread (perTransfer (figures.handOff), 3).c_str(), bench::spread (perTransfer (figures.direct), 3).c_str());
    printRatios (figures);
}

std::vector<double> throughput (std::vector<double> times)
{
    for (auto& t : times)
        t = downloadBytes / bytesPerMebibyte / (t / millisecondsPerSecond);

    return times;
}

void printDownload (const Figures& figures)
{
    std::printf ("download of %.0f MiB, %d alternated runs, min / median / max:\n  MiB/s: pool %s, hand-off %s, libcurl %s\n",
                 downloadBytes / bytesPerMebibyte, downloadRuns, bench::spread (throughput (figures.pool), 0).c_str(),
                 bench::spread (throughput (figures.handOff), 0).c_str(), bench::spread (throughput (figures.direct), 0).c_str());
    std::printf ("  times as ratios:\n");
    printRatios (figures);
}
}

int main()
{
    const auto home = zentrova::test::makeTemporaryHome();

    {
        juce::ScopedJuceInitialiser_GUI juce;

        const zentrova::test::TestCertificate certificate;
        const auto authority = certificate.pem();
        CurlSession::setCertificateAuthorityForTesting (authority);

        FakeServer plain;
        FakeServer secure (certificate);
        FakeReply big = FakeReply::text (std::string (downloadBytes, 'z'), "application/zip");
        big.pieceSize = downloadPieceBytes;

        for (auto* server : { &plain, &secure })
        {
            server->keepIdleConnectionsFor (idleConnectionSeconds);
            server->on ("GET", "/small", FakeReply::json (R"({"data":[1,2,3]})"));
            server->on ("GET", "/big", big);
        }

        setenv ("ZENTROVA_API_URL", plain.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();

        auto pool = std::make_shared<RequestPool>();
        const auto target = home.getChildFile ("download.zip");
        const auto plainSmall = plain.url() + "/small";
        const auto secureSmall = secure.url() + "/small";
        const auto large = plain.url() + "/big";

        // Each side keeps its own handles, as each thread of the pool keeps its connections.
        CurlClient directPlain ({}), directSecure (authority), handOffPlain ({}), handOffSecure (authority);
        Figures http (roundTripRuns), https (roundTripRuns), download (downloadRuns);
        double warmUp = 0;
        std::vector<Series> series;

        const auto addRun = [&] (const std::string& url, CurlClient& direct, CurlClient& handOff, const juce::File* file, int transfers,
                                 Figures& figures, size_t run)
        {
            series.push_back ({ Way::pool, url, nullptr, file, transfers, &figures.pool[run] });
            series.push_back ({ Way::handOff, url, &handOff, file, transfers, &figures.handOff[run] });
            series.push_back ({ Way::direct, url, &direct, file, transfers, &figures.direct[run] });
        };

        // The first series of each side opens its connections and is not counted.
        for (auto* figures : { &http, &https })
        {
            const auto secureSide = figures == &https;
            const auto& url = secureSide ? secureSmall : plainSmall;
            auto& direct = secureSide ? directSecure : directPlain;
            auto& handOff = secureSide ? handOffSecure : handOffPlain;
            series.push_back ({ Way::pool, url, nullptr, nullptr, roundTrips, &warmUp });
            series.push_back ({ Way::handOff, url, &handOff, nullptr, roundTrips, &warmUp });
            series.push_back ({ Way::direct, url, &direct, nullptr, roundTrips, &warmUp });
        }

        for (size_t run = 0; run < (size_t) roundTripRuns; ++run)
        {
            addRun (plainSmall, directPlain, handOffPlain, nullptr, roundTrips, http, run);
            addRun (secureSmall, directSecure, handOffSecure, nullptr, roundTrips, https, run);
        }

        for (size_t run = 0; run < (size_t) downloadRuns; ++run)
            addRun (large, directPlain, handOffPlain, &target, 1, download, run);

        Driver (*pool, series).run();

        printRoundTrips ("http", http);
        printRoundTrips ("https", https);
        printDownload (download);

        pool.reset();
    }

    home.deleteRecursively();
    return 0;
}
