// Round trips over http and https and a large download through the request pool against loopback
// servers, beside the same transfers made with libcurl directly over one reused handle. Prints the
// medians of several runs and their ratios; run by hand, never by CTest.

#include "service/CurlSession.h"
#include "service/Request.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestCertificate.h"

#include <curl/curl.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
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
// Each of the pool's workers keeps a connection of its own, idle while the others take their turn.
constexpr int idleConnectionSeconds = 5;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** A series of transfers of one address, each started by the end of the one before: through the
    pool, or with libcurl directly when direct is set. */
struct Series
{
    std::string url;
    const juce::File* target = nullptr;
    int transfers = 0;
    double* elapsedMs = nullptr;
    std::function<double()> direct;
};

/** Drives the pool as the program does: each next request is started from requestFinished inside
    the message loop, and the loop stops after the last one. The libcurl series run in between, on
    the message thread, so that both see the same load on the machine. */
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

        if (++done < series[next].transfers)
            startTransfer();
        else
            endSeries (nowMs() - started);
    }

private:
    void startSeries()
    {
        if (series[next].direct != nullptr)
        {
            endSeries (series[next].direct());
            return;
        }

        done = 0;
        started = nowMs();
        startTransfer();
    }

    void endSeries (double elapsedMs)
    {
        *series[next].elapsedMs = elapsedMs;

        if (++next < series.size())
            startSeries();
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    void startTransfer()
    {
        const auto& current = series[next];
        auto request = pool.createRequest (juce::URL (current.url));
        request->setResponseKind (current.target != nullptr ? Request::File : Request::Text);

        if (current.target != nullptr)
            request->setTargetFile (*current.target, false);

        request->addListener (this)->start();
    }

    RequestPool& pool;
    std::vector<Series> series;
    size_t next = 0;
    int done = 0;
    double started = 0;
};

size_t discard (char*, size_t size, size_t count, void*) { return size * count; }

size_t toFile (char* data, size_t size, size_t count, void* file)
{
    return std::fwrite (data, size, count, static_cast<FILE*> (file)) * size;
}

/** libcurl with one handle kept for every transfer of the series, so its connection is reused. */
double curlSeries (const std::string& url, const std::string& authority, const juce::File* target, int transfers)
{
    auto* curl = curl_easy_init();
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());

    if (! authority.empty())
    {
        curl_blob blob { const_cast<char*> (authority.data()), authority.size(), CURL_BLOB_COPY };
        curl_easy_setopt (curl, CURLOPT_CAINFO_BLOB, &blob);
    }

    const auto start = nowMs();

    for (int i = 0; i < transfers; ++i)
    {
        FILE* out = target != nullptr ? std::fopen (target->getFullPathName().toRawUTF8(), "wb") : nullptr;
        curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, out != nullptr ? toFile : discard);
        curl_easy_setopt (curl, CURLOPT_WRITEDATA, out);

        if (curl_easy_perform (curl) != CURLE_OK)
            std::fprintf (stderr, "curl transfer failed\n");

        if (out != nullptr)
            std::fclose (out);
    }

    const auto elapsed = nowMs() - start;
    curl_easy_cleanup (curl);
    return elapsed;
}

/** The times of the runs, pool first, libcurl second; run i of both saw the same moment's load. */
struct Figures
{
    std::vector<double> pool, curl;

    /** The median of the runs' own ratios, which the machine's changing load shifts the least. */
    double ratio (bool poolOverCurl) const
    {
        std::vector<double> ratios;

        for (size_t i = 0; i < pool.size(); ++i)
            ratios.push_back (poolOverCurl ? pool[i] / curl[i] : curl[i] / pool[i]);

        return median (ratios);
    }
};

void printRoundTrips (const char* name, const Figures& figures)
{
    std::printf ("round trip %-5s (%d runs of %d): pool %.3f ms, libcurl %.3f ms, ratio %.2f\n", name,
                 roundTripRuns, roundTrips, median (figures.pool) / roundTrips, median (figures.curl) / roundTrips,
                 figures.ratio (true));
}

void printDownload (const Figures& figures)
{
    const auto mib = downloadBytes / bytesPerMebibyte;
    std::printf ("download %.0f MiB (%d runs): pool %.0f MiB/s, libcurl %.0f MiB/s, ratio %.2f\n", mib, downloadRuns,
                 mib / (median (figures.pool) / millisecondsPerSecond), mib / (median (figures.curl) / millisecondsPerSecond),
                 figures.ratio (false));
}
}

int main()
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
    // Downloads land where the program puts them, on the disk that holds the user's data.
    const auto target = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getNonexistentChildFile ("zentrova-bench", ".zip");
    const auto plainSmall = plain.url() + "/small";
    const auto secureSmall = secure.url() + "/small";
    const auto large = plain.url() + "/big";

    Figures http, https, download;
    http.pool.resize (roundTripRuns);
    http.curl.resize (roundTripRuns);
    https.pool.resize (roundTripRuns);
    https.curl.resize (roundTripRuns);
    download.pool.resize (downloadRuns);
    download.curl.resize (downloadRuns);
    double warmUp = 0;

    const auto curlRoundTrips = [&] (const std::string& url, const std::string& trusted)
    {
        return [url, trusted] { return curlSeries (url, trusted, nullptr, roundTrips); };
    };

    // The first series of each kind opens the connections and is not counted.
    std::vector<Series> series { { plainSmall, nullptr, roundTrips, &warmUp, {} },
                                 { secureSmall, nullptr, roundTrips, &warmUp, {} } };

    for (size_t run = 0; run < (size_t) roundTripRuns; ++run)
    {
        series.push_back ({ plainSmall, nullptr, roundTrips, &http.pool[run], {} });
        series.push_back ({ {}, nullptr, 0, &http.curl[run], curlRoundTrips (plainSmall, {}) });
        series.push_back ({ secureSmall, nullptr, roundTrips, &https.pool[run], {} });
        series.push_back ({ {}, nullptr, 0, &https.curl[run], curlRoundTrips (secureSmall, authority) });
    }

    for (size_t run = 0; run < (size_t) downloadRuns; ++run)
    {
        series.push_back ({ large, &target, 1, &download.pool[run], {} });
        series.push_back ({ {}, nullptr, 0, &download.curl[run], [&] { return curlSeries (large, {}, &target, 1); } });
    }

    Driver (*pool, series).run();

    printRoundTrips ("http", http);
    printRoundTrips ("https", https);
    printDownload (download);

    target.deleteFile();
    pool.reset();
    return 0;
}
