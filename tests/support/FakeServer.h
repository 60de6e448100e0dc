#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib
{
class Server;
}

namespace zentrova::test
{
/** One request as the fake server received it. */
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string rawQuery;
    std::multimap<std::string, std::string> query;    ///< decoded
    std::multimap<std::string, std::string> headers;   ///< names in lower case
    std::string body;
    std::vector<std::pair<std::string, std::string>> form;  ///< decoded form body, in order
    int clientPort = 0;  ///< tells the client's connections apart

    std::string header (const std::string& name) const;
    bool hasHeader (const std::string& name) const;
    std::string queryValue (const std::string& name) const;
};

/** A scripted answer. */
struct FakeReply
{
    enum class Transfer
    {
        fixedLength,   ///< Content-Length header, body streamed in pieces
        chunked        ///< chunked transfer encoding, no length
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";
    Transfer transfer = Transfer::fixedLength;

    /** Closes the connection after this many body bytes, although the length promised more. */
    std::optional<size_t> stopAfter;

    /** Holds the body back after this many bytes until releaseStalls() or the server ends. */
    std::optional<size_t> stallAfter;

    /** Size of each piece the body is written in. */
    size_t pieceSize = 16 * 1024;

    static FakeReply json (const std::string& body, int status = 200);
    static FakeReply text (const std::string& body, const std::string& contentType = "text/plain", int status = 200);
    static FakeReply redirect (const std::string& location, int status = 302);
};

class TestCertificate;

/** An HTTP server on 127.0.0.1 with a port of its own, answering from a script and recording every
    request. Routes match method and path exactly; anything else answers 404. Connections stay open
    between requests, as a real server's do. */
class FakeServer
{
public:
    using Handler = std::function<FakeReply (const RecordedRequest&)>;

    FakeServer();
    /** An http server on another loopback address ("127.0.0.2"): a site of another origin. */
    explicit FakeServer (std::string loopbackAddress);
    /** An https server with the certificate given. */
    explicit FakeServer (const TestCertificate& certificate);
    ~FakeServer();

    int port() const { return boundPort; }
    /** "http://127.0.0.1:<port>", or https, or the other loopback address */
    std::string url() const;

    void on (const std::string& method, const std::string& path, FakeReply reply);
    void on (const std::string& method, const std::string& path, Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    void clearRequests();

    /** Requests whose replies are being sent right now. */
    int inFlight() const;
    /** The largest number of replies that were being sent at the same time. */
    int maxInFlight() const;
    /** Replies that are held by stallAfter right now. */
    int stalled() const;

    void releaseStalls();

    /** Keeps an idle connection open this long for the client's next request, as a real server
        does; by default a connection closes after its first request. */
    void keepIdleConnectionsFor (int seconds);

private:
    struct Route
    {
        std::string method, path;
        Handler handler;
    };

    void start();
    void install();
    FakeReply dispatch (const RecordedRequest& request) const;
    void waitWhileStalled();

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;
    std::string scheme = "http";
    std::string address = "127.0.0.1";

    mutable std::mutex lock;
    std::condition_variable stallReleased;
    std::vector<Route> routes;
    std::vector<RecordedRequest> recorded;
    int currentInFlight = 0, peakInFlight = 0, currentStalled = 0;
    bool stallsReleased = false;
};
}
