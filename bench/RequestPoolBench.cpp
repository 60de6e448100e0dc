// Round-trip latency and download throughput through the request pool against a loopback server,
// beside the same transfers made with libcurl directly.

#include "service/Request.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"

#include <curl/curl.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;

constexpr int roundTrips = 40;
constexpr size_t downloadBytes = 64 * 1024 * 1024;
constexpr int downloads = 3;
constexpr double bytesPerMebibyte = 1024.0 * 1024.0;

class Done : public Request::Listener
{
public:
    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response> r) override
    {
        ok = r->isOk();
        finished = true;
    }
    bool finished = false, ok = false;
};

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

double poolTransfer (RequestPool& pool, const std::string& url, const juce::File* target)
{
    Done done;
    auto request = pool.createRequest (juce::URL (url));
    request->setResponseKind (target != nullptr ? Request::File : Request::Text);
    if (target != nullptr)
        request->setTargetFile (*target, false);

    const auto start = nowMs();
    request->addListener (&done)->start();
    // Pumps in the finest slices the loop allows, so the figure is the engine's and not the pump's.
    while (! done.finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    const auto elapsed = nowMs() - start;
    request->removeListener (&done);

    if (! done.ok)
        std::fprintf (stderr, "pool transfer failed\n");
    return elapsed;
}

size_t discard (char*, size_t size, size_t count, void*) { return size * count; }

size_t toFile (char* data, size_t size, size_t count, void* file)
{
    return std::fwrite (data, size, count, static_cast<FILE*> (file)) * size;
}

double curlTransfer (const std::string& url, const juce::File* target)
{
    auto* curl = curl_easy_init();
    FILE* out = target != nullptr ? std::fopen (target->getFullPathName().toRawUTF8(), "wb") : nullptr;
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, out != nullptr ? toFile : discard);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, out);

    const auto start = nowMs();
    const auto result = curl_easy_perform (curl);
    const auto elapsed = nowMs() - start;

    if (result != CURLE_OK)
        std::fprintf (stderr, "curl transfer failed\n");
    if (out != nullptr)
        std::fclose (out);
    curl_easy_cleanup (curl);
    return elapsed;
}

template <typename Transfer>
double average (int runs, Transfer transfer)
{
    double total = 0;
    for (int i = 0; i < runs; ++i)
        total += transfer();
    return total / runs;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    curl_global_init (CURL_GLOBAL_DEFAULT);

    FakeServer server;
    server.on ("GET", "/small", FakeReply::json (R"({"data":[1,2,3]})"));
    FakeReply big = FakeReply::text (std::string (downloadBytes, 'z'), "application/zip");
    big.pieceSize = 256 * 1024;
    server.on ("GET", "/big", big);
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    ServiceConfig::reloadFromEnvironment();

    auto pool = std::make_shared<RequestPool>();
    const auto target = juce::File::createTempFile ("bench");
    const auto small = server.url() + "/small";
    const auto large = server.url() + "/big";

    poolTransfer (*pool, small, nullptr);
    curlTransfer (small, nullptr);

    const auto poolLatency = average (roundTrips, [&] { return poolTransfer (*pool, small, nullptr); });
    const auto curlLatency = average (roundTrips, [&] { return curlTransfer (small, nullptr); });
    const auto poolDownload = average (downloads, [&] { return poolTransfer (*pool, large, &target); });
    const auto curlDownload = average (downloads, [&] { return curlTransfer (large, &target); });

    const auto mib = downloadBytes / bytesPerMebibyte;
    std::printf ("round trip (%d requests): pool %.2f ms, libcurl %.2f ms, ratio %.1f\n", roundTrips, poolLatency,
                 curlLatency, poolLatency / curlLatency);
    std::printf ("download %.0f MiB (%d runs): pool %.0f MiB/s, libcurl %.0f MiB/s, ratio %.2f\n", mib, downloads,
                 mib / (poolDownload / 1000.0), mib / (curlDownload / 1000.0), curlDownload / poolDownload);

    target.deleteFile();
    pool.reset();
    curl_global_cleanup();
    return 0;
}
