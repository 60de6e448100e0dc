/*
 * Drives Request, Response and RequestPool end to end against FakeServer, which records every
 * request and can stall, cut short or chunk its replies. The fixture points ZENTROVA_API_URL at
 * the fake server before each test so that it counts as the API origin, and make plus run give the
 * usual path: create a request from the pool, attach a RecordingListener, start, wait for the
 * single finish and read the Response. Other tests attach listeners by hand to watch progress,
 * cancel mid-transfer, fill every worker or drop the pool, and some swap spdlog's default logger
 * or the certificate authority and put them back afterwards.
 */
#include "service/CurlSession.h"
#include "service/ServiceConfig.h"
#include "tests/service/RequestTestSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestCertificate.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <set>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::RecordingListener;
using zentrova::test::waitUntil;

// 300 KiB, large enough that a download reports progress before it finishes.
constexpr size_t downloadSize = 300 * 1024;
// How long FakeServer keeps an idle connection open in the keep-alive test.
constexpr int idleConnectionSeconds = 30;

// Byte i is the letter at (i * 7) mod 26: i = 0 gives 'a', 1 gives 'h', 4 gives 'c'. The pattern
// repeats only every 26 bytes, so shifted or lost data shows up in comparisons.
std::string makeBody (size_t size)
{
    std::string body (size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = (char) ('a' + (i * 7) % 26);
    return body;
}

class RequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setenv replaces any earlier value and reloadFromEnvironment makes ServiceConfig read it,
        // so the fake server's origin is the API origin for this test.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        target = zentrova::test::makeTempFolder ("download").getChildFile ("file.bin");
    }

    std::shared_ptr<Request> make (const std::string& path)
    {
        // Every request comes from the fixture's pool unless a test builds its own.
        return pool->createRequest (juce::URL (server.url() + path));
    }

    std::shared_ptr<Response> run (const std::shared_ptr<Request>& request)
    {
        // The listener lives in this frame and is removed before returning, so the request never
        // keeps a pointer to it; the returned shared_ptr keeps the response alive after that.
        RecordingListener listener;
        request->addListener (&listener)->start();
        EXPECT_TRUE (listener.waitForFinish());
        request->removeListener (&listener);
        return listener.response;
    }

    // Declared before pool, so the pool is destroyed first and its requests end while the server
    // is still up.
    FakeServer server;
    std::shared_ptr<RequestPool> pool = std::make_shared<RequestPool>();
    juce::File target;
};

TEST_F (RequestTest, JsonTextAndFileKindsDeliverTheirBodies)
{
    server.on ("GET", "/json", FakeReply::json (R"({"data":[1,2,3],"name":"x"})"));
    server.on ("GET", "/text", FakeReply::text ("plain words"));
    server.on ("GET", "/file", FakeReply::text (makeBody (downloadSize), "application/zip"));

    const auto json = run (make ("/json"));
    // JSON is the kind used when none is set.
    ASSERT_TRUE (json->isOk());
    EXPECT_EQ (200, json->getStatus());
    EXPECT_EQ (3, json->getJson()["data"].size());
    EXPECT_EQ ("x", json->getJson()["name"].toString());

    auto textRequest = make ("/text");
    textRequest->setResponseKind (Request::Text);
    const auto text = run (textRequest);
    EXPECT_EQ ("plain words", text->getBody());
    // A Text request keeps the body as a string and leaves the JSON void.
    EXPECT_TRUE (text->getJson().isVoid());

    auto fileRequest = make ("/file");
    fileRequest->setResponseKind (Request::File);
    fileRequest->setTargetFile (target, true);
    const auto file = run (fileRequest);
    ASSERT_TRUE (file->isOk()) << file->getErrorMessage();
    juce::MemoryBlock onDisk;
    target.loadFileAsData (onDisk);
    EXPECT_EQ (makeBody (downloadSize), onDisk.toString().toStdString());
    // The File kind both writes the target and keeps the bytes in the response.
    EXPECT_EQ (onDisk, file->getData());
}

TEST_F (RequestTest, BodiesBecomeTextOnlyThroughTheUtf8Check)
{
    struct Case
    {
        const char* name;
        std::string body;
        juce::String text;
    };

    // Valid UTF-8 decodes and a leading byte-order mark is removed; a body that fails the check,
    // from a cut-off sequence to an overlong form, becomes text with one character per byte of
    // that byte's value.
    const Case cases[] {
        { "UTF-8", "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
        { "byte-order mark dropped", "\xef\xbb\xbf{}", "{}" },
        { "truncated sequence at the end", "ab\xf0\x9f", juce::String::charToString (0x61) + "b" + juce::String::charToString (0xf0) + juce::String::charToString (0x9f) },
        { "overlong form", "\xc0\xaf", juce::String::charToString (0xc0) + juce::String::charToString (0xaf) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The route is registered again for each case before its request goes out.
        server.on ("GET", "/bytes", FakeReply::text (c.body));
        auto request = make ("/bytes");
        request->setResponseKind (Request::Text);
        EXPECT_EQ (run (request)->getBody(), c.text);
    }
}

TEST_F (RequestTest, GetSendsParametersInTheQueryAndPostInAFormBody)
{
    server.on ("GET", "/get", FakeReply::json ("{}"));
    server.on ("POST", "/post", FakeReply::json ("{}"));

    auto get = make ("/get");
    get->addParameter ("a b", "c&d");
    get->addHeader ("X-Thing", "one");
    run (get);

    auto post = make ("/post");
    post->setMethod (Request::Post);
    post->addParameter ("user", "me@example.com");
    post->addParameter ("pass", "x y+z");
    run (post);

    const auto requests = server.requests();
    ASSERT_EQ (2u, requests.size());
    // The server decodes the query, so the space and & in the name and value must arrive intact.
    EXPECT_EQ ("c&d", requests[0].queryValue ("a b"));
    EXPECT_EQ ("one", requests[0].header ("X-Thing"));
    EXPECT_EQ ("POST", requests[1].method);
    EXPECT_TRUE (requests[1].rawQuery.empty());
    const std::vector<std::pair<std::string, std::string>> form { { "user", "me@example.com" }, { "pass", "x y+z" } };
    // POST parameters arrive in the form body in the order added, with nothing in the query.
    EXPECT_EQ (form, requests[1].form);
}

TEST_F (RequestTest, HttpErrorsAndBrokenBodiesEndWithTheRightKinds)
{
    server.on ("GET", "/html500", FakeReply::text ("<html><body>Oops</body></html>", "text/html", 500));
    server.on ("GET", "/json401", FakeReply::json (R"({"message":"no"})", 401));

    const auto html = run (make ("/html500"));
    // A non-JSON body fails parsing: the kind is failed, the status is reset to 0 and the 500
    // moves to getPreviousStatus.
    EXPECT_EQ (Response::failed, html->getErrorKind());
    EXPECT_EQ ("Failed to parse server response.", html->getErrorMessage());
    EXPECT_EQ (0, html->getStatus());
    EXPECT_EQ (500, html->getPreviousStatus());

    const auto unauthorised = run (make ("/json401"));
    // An HTTP error with a JSON body is not a failure: status and body are kept and no error
    // message is set.
    EXPECT_TRUE (unauthorised->isOk());
    EXPECT_EQ (401, unauthorised->getStatus());
    EXPECT_EQ ("no", unauthorised->getJson()["message"].toString());
    EXPECT_TRUE (unauthorised->getErrorMessage().isEmpty());
}

TEST_F (RequestTest, AnUnreachablePortReportsTheSystemError)
{
    // The server is destroyed at the end of this block, so nothing listens on its port when the
    // request runs.
    int closedPort;
    {
        FakeServer gone;
        closedPort = gone.port();
    }

    const auto response = run (pool->createRequest (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/x")));
    // The kind must differ from none, cancelled and failed, and the message must say something.
    EXPECT_NE (Response::none, response->getErrorKind());
    EXPECT_NE (Response::cancelled, response->getErrorKind());
    EXPECT_NE (Response::failed, response->getErrorKind());
    EXPECT_EQ (0, response->getStatus());
    EXPECT_TRUE (response->getErrorMessage().isNotEmpty());
}

TEST_F (RequestTest, DownloadFailuresHaveTheirTextsAndLeaveNoFile)
{
    // Chunked transfer sends no Content-Length, so the download sees a length of -1 and fails.
    FakeReply chunked = FakeReply::text (makeBody (downloadSize), "application/zip");
    chunked.transfer = FakeReply::Transfer::chunked;
    server.on ("GET", "/chunked", chunked);

    FakeReply early = FakeReply::text (makeBody (downloadSize), "application/zip");
    // The server stops after a third of the body although the header announced all of it.
    early.stopAfter = downloadSize / 3;
    server.on ("GET", "/early", early);

    struct Case
    {
        const char* path;
        int kind;
        const char* message;
        bool fileRemains;
    };

    const Case cases[] = {
        { "/chunked", Response::failed, "Invalid content length (-1)", true },
        { "/early", Response::failed, "Failed to download all data", false },
        { "/missing", Response::none, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Old content is written first so each case can show whether the target is kept or
        // deleted.
        target.replaceWithText ("old");
        RecordingListener listener;
        auto request = make (c.path);
        request->setResponseKind (Request::File);
        request->setTargetFile (target, false);
        request->addListener (&listener)->start();
        ASSERT_TRUE (listener.waitForFinish());

        EXPECT_EQ (c.kind, listener.response->getErrorKind());
        EXPECT_EQ (juce::String (c.message), listener.response->getErrorMessage());
        // The unregistered path ends with no error kind and an empty message, so the file check
        // applies only to the two failures.
        if (c.kind != Response::none)
        {
            EXPECT_EQ (c.fileRemains, target.existsAsFile());
        }
        if (std::string (c.path) == "/chunked")
        {
            // With no length known, no progress is ever reported.
            EXPECT_TRUE (listener.progress.empty());
        }
    }
}

TEST_F (RequestTest, ADownloadReportsProgressThenFinishesOnceOnTheMessageThread)
{
    server.on ("GET", "/big", FakeReply::text (makeBody (downloadSize), "application/zip"));
    RecordingListener listener;
    auto request = make ("/big");
    request->setResponseKind (Request::File);
    request->setTargetFile (target, false);
    request->addListener (&listener)->start();
    ASSERT_TRUE (listener.waitForFinish());
    // Pumping after the finish lets any callback still queued run before the counts are checked.
    zentrova::test::pumpMessages();

    EXPECT_TRUE (listener.response->isOk());
    EXPECT_EQ (1, listener.finishedCount);
    EXPECT_TRUE (listener.allOnMessageThread);
    ASSERT_FALSE (listener.progress.empty());
    // Every progress event arrived before the finish.
    EXPECT_EQ (listener.progress.size(), listener.progressBeforeFinish);

    for (size_t i = 0; i < listener.progress.size(); ++i)
    {
        EXPECT_EQ ((juce::int64) downloadSize, listener.progress[i].total);
        // done stays below total and never decreases; the final full amount is not sent as
        // progress.
        EXPECT_LT (listener.progress[i].done, (juce::int64) downloadSize);
        if (i > 0)
        {
            EXPECT_GE (listener.progress[i].done, listener.progress[i - 1].done);
        }
    }
}

TEST_F (RequestTest, CancellingAStalledDownloadEndsItAndDeletesTheFile)
{
    FakeReply stalling = FakeReply::text (makeBody (downloadSize), "application/zip");
    // The server stops sending after two chunks, so the request is mid-body when it is cancelled.
    stalling.stallAfter = 2 * Request::chunkSize;
    server.on ("GET", "/stall", stalling);

    RecordingListener listener;
    auto request = make ("/stall");
    request->setResponseKind (Request::File);
    request->setTargetFile (target, false);
    request->addListener (&listener)->start();

    // Waiting for both the stall and a first progress event puts the cancel inside the transfer.
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1 && ! listener.progress.empty(); }));
    request->cancel();
    ASSERT_TRUE (listener.waitForFinish());

    EXPECT_NE (Response::none, listener.response->getErrorKind());
    // Cancelling deletes the partly written file.
    EXPECT_FALSE (target.existsAsFile());
    // Progress never passed what the server sent before stalling.
    EXPECT_LE (listener.progress.back().done, (juce::int64) (2 * Request::chunkSize));
}

TEST_F (RequestTest, AJsonReplyCancelledMidBodyEndsAsCancelled)
{
    // A long run of spaces inside the array makes the reply longer than one chunk, so the stall
    // lands mid-body.
    FakeReply stalling = FakeReply::json ("{\"data\": [" + std::string (downloadSize, ' ') + "]}");
    stalling.stallAfter = Request::chunkSize;
    server.on ("GET", "/stall", stalling);

    RecordingListener listener;
    auto request = make ("/stall");
    request->addListener (&listener)->start();
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    request->cancel();
    ASSERT_TRUE (listener.waitForFinish());

    EXPECT_EQ (Response::cancelled, listener.response->getErrorKind());
    // A cancel is reported with its own kind and message, not as a parse failure of the partial
    // JSON.
    EXPECT_EQ ("Request canceled", listener.response->getErrorMessage());
}

TEST_F (RequestTest, ARequestCancelledBeforeItsWorkerStartsNeverReachesTheNetwork)
{
    FakeReply stalling = FakeReply::text (makeBody (downloadSize), "application/zip");
    stalling.stallAfter = 1;
    server.on ("GET", "/busy", stalling);
    server.on ("GET", "/late", FakeReply::json ("{}"));

    std::vector<std::shared_ptr<Request>> busy;
    // Each worker gets a request whose reply stalls after one byte, so all numWorkers workers are
    // occupied.
    for (int i = 0; i < RequestPool::numWorkers; ++i)
    {
        auto r = make ("/busy");
        r->setResponseKind (Request::Text);
        busy.push_back (r->start());
    }
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == RequestPool::numWorkers; }));

    RecordingListener listener;
    auto late = make ("/late");
    // With every worker busy, the late request waits in the queue and is cancelled there.
    late->addListener (&listener)->start();
    late->cancel();
    // Releasing the stalls frees a worker, which must end the late request as cancelled without
    // sending it.
    server.releaseStalls();
    ASSERT_TRUE (listener.waitForFinish());

    EXPECT_EQ (Response::cancelled, listener.response->getErrorKind());
    EXPECT_EQ ("Request canceled", listener.response->getErrorMessage());
    for (const auto& r : server.requests())
        EXPECT_NE ("/late", r.path);
}

TEST_F (RequestTest, NoMoreThanFourRequestsPerformAtOnce)
{
    FakeReply stalling = FakeReply::text (makeBody (1024), "text/plain");
    stalling.stallAfter = 1;
    server.on ("GET", "/slow", stalling);

    // Seven requests for numWorkers workers, so the extra ones must queue.
    constexpr int started = 7;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (int i = 0; i < started; ++i)
    {
        listeners.push_back (std::make_unique<RecordingListener>());
        auto r = make ("/slow");
        r->setResponseKind (Request::Text);
        r->addListener (listeners.back().get())->start();
    }

    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == RequestPool::numWorkers; }));
    // While all workers stall, only numWorkers requests have reached the server.
    EXPECT_EQ ((size_t) RequestPool::numWorkers, server.requestCount());
    server.releaseStalls();

    ASSERT_TRUE (waitUntil ([&] {
        for (auto& l : listeners)
            if (l->finishedCount == 0)
                return false;
        return true;
    }));
    // The most requests the server saw in flight at once equals numWorkers, and each listener
    // heard exactly one finish.
    EXPECT_EQ (RequestPool::numWorkers, server.maxInFlight());
    for (auto& l : listeners)
        EXPECT_EQ (1, l->finishedCount);
}

TEST_F (RequestTest, ConnectionsStayOpenForTheNextRequestOverHttpAndVerifiedHttps)
{
    // A generated certificate, so the HTTPS server is trusted only after its PEM is installed as
    // the certificate authority.
    const zentrova::test::TestCertificate certificate;
    FakeServer secure (certificate);
    constexpr int requests = 12;

    for (auto* each : { &server, &secure })
    {
        // Both servers keep idle connections open so the pool's workers can reuse them.
        each->keepIdleConnectionsFor (idleConnectionSeconds);
        each->on ("GET", "/n", FakeReply::json (R"({"n":1})"));
    }

    // Ended before the servers, so that its workers close their connections first.
    auto reusing = std::make_shared<RequestPool>();
    const auto fetch = [this, &reusing] (const FakeServer& from)
    {
        return run (reusing->createRequest (juce::URL (from.url() + "/n")));
    };

    // A certificate nobody vouches for is refused.
    EXPECT_FALSE (fetch (secure)->isOk());
    CurlSession::setCertificateAuthorityForTesting (certificate.pem());
    // The refused attempt is dropped from the record so that only the twelve counted requests
    // remain.
    secure.clearRequests();

    for (auto* each : { &server, &secure })
    {
        for (int i = 0; i < requests; ++i)
            EXPECT_TRUE (fetch (*each)->isOk()) << each->url();

        // Client ports identify connections: twelve requests over no more than numWorkers ports
        // means connections were reused.
        std::set<int> connections;
        for (const auto& r : each->requests())
            connections.insert (r.clientPort);

        EXPECT_EQ ((size_t) requests, each->requestCount());
        EXPECT_LE (connections.size(), (size_t) RequestPool::numWorkers) << each->url();
    }

    // Restores the default authority so later tests do not trust the test certificate.
    CurlSession::setCertificateAuthorityForTesting ({});
    reusing.reset();
}

TEST_F (RequestTest, RedirectsFollowTheLimitAndStayOnAllowedOrigins)
{
    server.on ("GET", "/target", FakeReply::json (R"({"arrived":true})"));
    // Each route tests one rule: a same-origin hop, a hop to another origin, a self-loop, and a
    // relative location whose query holds a full address.
    server.on ("GET", "/hop", FakeReply::redirect ("/target"));
    server.on ("GET", "/away", FakeReply::redirect ("http://127.0.0.2:9/elsewhere"));
    server.on ("GET", "/loop", FakeReply::redirect ("/loop"));
    server.on ("GET", "/onwards", FakeReply::redirect ("/target?u=http://127.0.0.2:9/elsewhere"));

    auto followed = make ("/hop");
    followed->addHeader ("Authorization", "Bearer secret");
    const auto arrived = run (followed);
    EXPECT_TRUE (arrived->getJson()["arrived"]);

    // An address in the query does not make the location absolute.
    auto relative = make ("/onwards");
    relative->setResponseKind (Request::Text);
    const auto onwards = run (relative);
    EXPECT_EQ (200, onwards->getStatus());
    EXPECT_EQ ("/target", server.requests().back().path);
    EXPECT_EQ ("http://127.0.0.2:9/elsewhere", server.requests().back().queryValue ("u"));

    auto unfollowed = make ("/hop");
    unfollowed->setMaxRedirects (0);
    unfollowed->setResponseKind (Request::Text);
    const auto stopped = run (unfollowed);
    // With no redirects allowed, the 302 and its Location come back as they are.
    EXPECT_EQ (302, stopped->getStatus());
    EXPECT_EQ ("/target", stopped->getHeaders()["Location"]);

    auto away = make ("/away");
    away->setResponseKind (Request::Text);
    // A redirect to another origin is not followed, so the 302 is returned.
    EXPECT_EQ (302, run (away)->getStatus());

    const auto before = server.requestCount();
    auto loop = make ("/loop");
    loop->setResponseKind (Request::Text);
    EXPECT_EQ (302, run (loop)->getStatus());
    // Six requests reach the server for the loop: the first one and five followed hops, after
    // which the 302 is returned.
    EXPECT_EQ (before + 6, server.requestCount());

    const auto requests = server.requests();
    // requests[1] is the followed /target request of the first call, which kept its Authorization
    // header on the same origin.
    EXPECT_EQ ("Bearer secret", requests[1].header ("Authorization"));
}

TEST_F (RequestTest, TheTokenNeverLeavesTheApiOrigin)
{
    // A second server, whose origin differs from the API origin set in SetUp.
    FakeServer other;
    other.on ("GET", "/media", FakeReply::json ("{}"));
    auto request = pool->createRequest (juce::URL (other.url() + "/media"));
    request->addHeader ("Authorization", "Bearer secret");
    request->addHeader ("App-Version", "1.0.103");
    run (request);

    ASSERT_EQ (1u, other.requestCount());
    // Authorization is stripped for a non-API origin while other headers still go out.
    EXPECT_FALSE (other.requests()[0].hasHeader ("Authorization"));
    EXPECT_EQ ("1.0.103", other.requests()[0].header ("App-Version"));
}

TEST_F (RequestTest, EveryStartGetsOneFinishEvenWithoutListeners)
{
    server.on ("GET", "/json", FakeReply::json ("{}"));

    struct SelfRemovingListener : Request::Listener
    {
        // Removing itself while being notified must not stop the other listener from being told.
        void requestFinished (std::shared_ptr<Request> r, std::shared_ptr<Response>) override
        {
            ++calls;
            r->removeListener (this);
        }
        int calls = 0;
    };

    SelfRemovingListener selfRemoving;
    RecordingListener witness;
    auto request = make ("/json");
    request->addListener (&selfRemoving)->addListener (&witness)->start();
    ASSERT_TRUE (witness.waitForFinish());
    EXPECT_EQ (1, selfRemoving.calls);

    RecordingListener removedEarly;
    std::weak_ptr<Request> orphan;
    {
        // Started, then its only listener removed, and the last outside reference dropped at the
        // end of the block.
        auto lonely = make ("/json");
        lonely->addListener (&removedEarly)->start();
        lonely->removeListener (&removedEarly);
        orphan = lonely;
    }
    // The request still reaches the server and is then released, as the expiring weak pointer
    // shows, while the removed listener hears nothing.
    ASSERT_TRUE (waitUntil ([&] { return orphan.expired(); }));
    EXPECT_EQ (0, removedEarly.finishedCount);
    EXPECT_EQ (2u, server.requestCount());
}

TEST_F (RequestTest, ReleasingThePoolWithRequestsInFlightEndsThem)
{
    FakeReply stalling = FakeReply::text (makeBody (downloadSize), "application/zip");
    stalling.stallAfter = Request::chunkSize;
    server.on ("GET", "/stall", stalling);

    std::weak_ptr<Request> inFlight;
    {
        auto r = make ("/stall");
        r->setResponseKind (Request::File);
        r->setTargetFile (target, false);
        // start returns the shared request, kept here only as a weak pointer.
        inFlight = r->start();
    }
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));

    // Releasing the pool ends the stalled request at once, so by the next line nothing holds it.
    pool.reset();
    EXPECT_TRUE (inFlight.expired());

    // A request whose pool is gone before it starts; starting must return, and releasing the
    // stalls lets the server's held reply finish before the fixture ends.
    auto poolGone = std::make_shared<RequestPool>();
    auto request = poolGone->createRequest (juce::URL (server.url() + "/stall"));
    poolGone.reset();
    request->start();
    server.releaseStalls();
}

TEST_F (RequestTest, TheFailureLogLineCarriesNoFormValues)
{
    // Holds the last 16 formatted lines; the previous default logger is put back before any
    // assertion can end the test early.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (16);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger (std::make_shared<spdlog::logger> ("capture", sink));

    server.on ("POST", "/v1/desktop/token", FakeReply::json (R"({"message":"Wrong"})", 401));
    server.on ("GET", "/ok", FakeReply::json ("{}", 204));
    auto login = make ("/v1/desktop/token");
    login->setMethod (Request::Post);
    login->addParameter ("username", "someone@example.com");
    login->addParameter ("password", "hunter2-secret");
    run (login);
    run (make ("/ok"));

    const auto lines = sink->last_formatted();
    spdlog::set_default_logger (previous);

    // Only the 401 login is logged, in two lines: the first names the form fields without their
    // values, the second carries the reply body; the successful request adds nothing.
    ASSERT_EQ (2u, lines.size());
    EXPECT_NE (std::string::npos, lines[0].find ("executed: '" + server.url() + "/v1/desktop/token?username&password' in: "));
    EXPECT_NE (std::string::npos, lines[0].find ("status: ok, http_code: 401"));
    EXPECT_NE (std::string::npos, lines[1].find ("data: {\"message\":\"Wrong\"}"));
    for (const auto& line : lines)
    {
        EXPECT_EQ (std::string::npos, line.find ("hunter2-secret"));
        EXPECT_EQ (std::string::npos, line.find ("someone@example.com"));
    }
}

TEST_F (RequestTest, LocalFilesAreReadWithoutTheNetwork)
{
    // The target holds JSON so that a file URL can be read as a request without the fake server.
    target.replaceWithText ("{\"local\":1}");

    auto json = pool->createRequest (juce::URL (target));
    EXPECT_EQ (1, (int) run (json)->getJson()["local"]);

    auto file = pool->createRequest (juce::URL (target));
    file->setResponseKind (Request::File);
    // The File kind still returns the local file's bytes as the response data.
    file->setTargetFile (target.getSiblingFile ("unused"), true);
    const auto response = run (file);
    EXPECT_EQ ("{\"local\":1}", response->getData().toString());

    auto missing = pool->createRequest (juce::URL (target.getSiblingFile ("nothing")));
    missing->setResponseKind (Request::File);
    // A missing local file fails with this fixed message.
    EXPECT_EQ ("File doesn't exist", run (missing)->getErrorMessage());
}
}
