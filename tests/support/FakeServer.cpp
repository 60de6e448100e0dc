/*
 * Implements a scripted HTTP or HTTPS test server on top of cpp-httplib. A single catch-all
 * handler, registered for every method, records each request under the mutex and picks the route
 * for its exact method and path, or a 404. It streams the reply body through a content provider
 * that can hold back or cut the body at set offsets. The in-flight and stalled counters share one
 * lock with the routes and recordings. A condition variable wakes stalled replies when
 * releaseStalls runs, and the destructor calls it before stopping so no worker stays blocked.
 */
#include "tests/support/FakeServer.h"

#include "tests/support/TestCertificate.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace zentrova::test
{
namespace
{
// Size of the worker pool; it bounds how many requests, stalled ones included, can be served at
// once.
constexpr int serverThreads = 16;
constexpr size_t requestsPerConnection = 100000;
constexpr time_t firstRequestWaitSeconds = 10;

std::string lowerCase (std::string text)
{
    // Converting to unsigned char first keeps tolower defined for bytes above 127.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// Splits an urlencoded body on '&' and each field on its first '='. A field without '=' gets an
// empty value, and names and values are decoded with '+' read as a space. For "a=1&b" the result
// is (a,1),(b,""); an empty body gives an empty list.
std::vector<std::pair<std::string, std::string>> parseForm (const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> form;
    size_t start = 0;

    while (start < body.size())
    {
        auto end = body.find ('&', start);
        if (end == std::string::npos)
            end = body.size();

        const auto field = body.substr (start, end - start);
        const auto equals = field.find ('=');
        const auto name = field.substr (0, equals);
        const auto value = equals == std::string::npos ? std::string() : field.substr (equals + 1);
        form.emplace_back (httplib::detail::decode_url (name, true), httplib::detail::decode_url (value, true));
        start = end + 1;
    }

    return form;
}

RecordedRequest record (const httplib::Request& request)
{
    RecordedRequest r;
    r.method = request.method;
    r.path = request.path;
    r.body = request.body;
    r.clientPort = request.remote_port;

    // The raw query is kept from the target so tests can check the encoding as sent, while
    // request.params supplies the decoded pairs.
    const auto question = request.target.find ('?');
    if (question != std::string::npos)
        r.rawQuery = request.target.substr (question + 1);

    for (const auto& [name, value] : request.params)
        r.query.emplace (name, value);

    // Header names are stored in lower case, which is what lets header() and hasHeader() match
    // names in any case.
    for (const auto& [name, value] : request.headers)
        r.headers.emplace (lowerCase (name), value);

    // The content type is compared in lower case and by substring, so a charset suffix still
    // matches.
    if (lowerCase (request.get_header_value ("Content-Type")).find ("application/x-www-form-urlencoded") != std::string::npos)
        r.form = parseForm (request.body);

    return r;
}
}

std::string RecordedRequest::header (const std::string& name) const
{
    const auto found = headers.find (lowerCase (name));
    return found == headers.end() ? std::string() : found->second;
}

bool RecordedRequest::hasHeader (const std::string& name) const
{
    return headers.count (lowerCase (name)) > 0;
}

std::string RecordedRequest::queryValue (const std::string& name) const
{
    const auto found = query.find (name);
    return found == query.end() ? std::string() : found->second;
}

FakeReply FakeReply::json (const std::string& body, int status)
{
    FakeReply reply;
    reply.body = body;
    reply.status = status;
    return reply;
}

FakeReply FakeReply::text (const std::string& body, const std::string& contentType, int status)
{
    FakeReply reply;
    reply.body = body;
    reply.status = status;
    reply.contentType = contentType;
    return reply;
}

FakeReply FakeReply::redirect (const std::string& location, int status)
{
    FakeReply reply;
    reply.status = status;
    // A redirect has no body, so install answers it through the empty-body branch, without a
    // content provider.
    reply.headers.emplace_back ("Location", location);
    reply.contentType = "text/plain";
    return reply;
}

FakeServer::FakeServer() : server (std::make_unique<httplib::Server>())
{
    start();
}

FakeServer::FakeServer (std::string loopbackAddress)
    : server (std::make_unique<httplib::Server>()), address (std::move (loopbackAddress))
{
    start();
}

FakeServer::FakeServer (const TestCertificate& certificate)
    : server (std::make_unique<httplib::SSLServer> (certificate.certificate(), certificate.key())),
      scheme ("https")
{
    start();
}

void FakeServer::start()
{
    // Replaces the library's default pool, so up to serverThreads requests can be handled, and
    // held, at the same time.
    server->new_task_queue = [] { return new httplib::ThreadPool (serverThreads); };
    // Without it, a reply on a reused connection waits for the client's delayed acknowledgement.
    server->set_tcp_nodelay (true);
    // One request per connection unless a test keeps them: the server waits for a connection's
    // first request as long as a busy machine may delay it (the framework's default of waiting a
    // moment drops the request unanswered when the client is late), but keeps no idle connection,
    // which would hold a server thread and delay the server's end for as long as it is kept.
    server->set_keep_alive_max_count (1);
    server->set_keep_alive_timeout (firstRequestWaitSeconds);
    install();
    // Binding before listening makes the port known at once, so url() is valid as soon as the
    // constructor returns.
    boundPort = server->bind_to_any_port (address);
    thread = std::thread ([this] { server->listen_after_bind(); });
    // Spinning until the server is running means no client can connect before it accepts.
    while (! server->is_running())
        std::this_thread::yield();
}

FakeServer::~FakeServer()
{
    // Stalled replies block worker threads, so they are released before stopping; otherwise the
    // listening thread could not end and be joined.
    releaseStalls();
    server->stop();
    thread.join();
}

std::string FakeServer::url() const
{
    return scheme + "://" + address + ":" + std::to_string (boundPort);
}

void FakeServer::on (const std::string& method, const std::string& path, FakeReply reply)
{
    on (method, path, [reply] (const RecordedRequest&) { return reply; });
}

void FakeServer::on (const std::string& method, const std::string& path, Handler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Registering the same method and path again replaces the earlier route instead of adding a
    // second one.
    routes.erase (std::remove_if (routes.begin(), routes.end(),
                                  [&] (const Route& r) { return r.method == method && r.path == path; }),
                  routes.end());
    routes.push_back ({ method, path, std::move (handler) });
}

std::vector<RecordedRequest> FakeServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recorded;
}

size_t FakeServer::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recorded.size();
}

void FakeServer::clearRequests()
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.clear();
}

int FakeServer::inFlight() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return currentInFlight;
}

int FakeServer::maxInFlight() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return peakInFlight;
}

int FakeServer::stalled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return currentStalled;
}

void FakeServer::keepIdleConnectionsFor (int seconds)
{
    // Reverses the default of one request per connection that start sets.
    server->set_keep_alive_max_count (requestsPerConnection);
    server->set_keep_alive_timeout (seconds);
}

void FakeServer::releaseStalls()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The flag stays set, so any reply that reaches its stall point after this call passes
        // straight through.
        stallsReleased = true;
    }
    stallReleased.notify_all();
}

FakeReply FakeServer::dispatch (const RecordedRequest& request) const
{
    Handler handler;
    {
        // The handler is copied out under the lock and called after the lock is released, so a
        // handler may call on() or requests() without deadlocking.
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& route : routes)
            if (route.method == request.method && route.path == request.path)
                handler = route.handler;
    }

    if (handler == nullptr)
        return FakeReply::text ("not found", "text/plain", 404);

    return handler (request);
}

void FakeServer::waitWhileStalled()
{
    std::unique_lock<std::mutex> guard (lock);
    // The reply counts as stalled for as long as it waits; stalled() reports this to tests that
    // wait for the hold to begin.
    ++currentStalled;
    stallReleased.wait (guard, [this] { return stallsReleased; });
    --currentStalled;
}

void FakeServer::install()
{
    const auto handle = [this] (const httplib::Request& request, httplib::Response& response)
    {
        // Recorded before dispatch, so the request is counted even when its handler blocks or the
        // reply is later cut.
        const auto recordedRequest = record (request);
        {
            const std::lock_guard<std::mutex> guard (lock);
            recorded.push_back (recordedRequest);
            // The peak is updated on each increment: three overlapping replies leave it at 3 even
            // after they finish.
            peakInFlight = std::max (peakInFlight, ++currentInFlight);
        }

        // Held in a shared_ptr because the provider lambdas outlive this call and clear stallAfter
        // once the hold has passed.
        auto reply = std::make_shared<FakeReply> (dispatch (recordedRequest));
        response.status = reply->status;

        for (const auto& [name, value] : reply->headers)
            response.set_header (name, value);

        // Passed to the library as the provider's release callback, and called directly for an
        // empty body, to balance the in-flight increment above.
        const auto finished = [this] (bool)
        {
            const std::lock_guard<std::mutex> guard (lock);
            --currentInFlight;
        };

        // Writes the next piece from offset; returns the offset after it, or nothing to drop the connection.
        const auto provide = [this, reply] (size_t offset, httplib::DataSink& sink) -> std::optional<size_t>
        {
            // Once the offset reaches stallAfter the provider blocks, then clears the limit so
            // later calls stream on.
            if (reply->stallAfter && offset >= *reply->stallAfter)
            {
                waitWhileStalled();
                reply->stallAfter.reset();
            }

            if (reply->stopAfter && offset >= *reply->stopAfter)
                return std::nullopt;

            // Example: for a 4112-byte body with stallAfter 16, the first call writes bytes 0 to
            // 16 only. The next call, at offset 16, waits and then writes up to min(4112, 16 +
            // pieceSize).
            auto end = std::min (reply->body.size(), offset + reply->pieceSize);
            if (reply->stallAfter)
                end = std::min (end, std::max (offset, *reply->stallAfter));
            // Ends the body at stopAfter; the next call then returns nothing, which drops the
            // connection short of the promised length.
            if (reply->stopAfter)
                end = std::min (end, *reply->stopAfter);

            if (end > offset && ! sink.write (reply->body.data() + offset, end - offset))
                return std::nullopt;

            // A chunked reply has no length, so the provider marks its end once the whole body is
            // out and no stall is pending.
            if (reply->transfer == FakeReply::Transfer::chunked && end >= reply->body.size() && ! reply->stallAfter)
                sink.done();

            return end;
        };

        if (reply->transfer == FakeReply::Transfer::chunked)
        {
            // The offset passed in is ignored; the position lives in shared state and advances by
            // what provide actually wrote.
            auto offset = std::make_shared<size_t> (0);
            response.set_chunked_content_provider (reply->contentType,
                [provide, offset] (size_t, httplib::DataSink& sink)
                {
                    const auto next = provide (*offset, sink);
                    if (! next)
                        return false;
                    *offset = *next;
                    return true;
                },
                finished);
        }
        else if (reply->body.empty())
        {
            // An empty body gets no provider, so finished is called here to undo the in-flight
            // count at once.
            response.set_content ("", reply->contentType);
            finished (true);
        }
        else
        {
            response.set_content_provider (reply->body.size(), reply->contentType,
                [provide] (size_t offset, size_t, httplib::DataSink& sink) { return provide (offset, sink).has_value(); },
                finished);
        }
    };

    // Every path reaches the same handler and routing happens in dispatch, which is why unknown
    // paths are still recorded before their 404.
    server->Get (".*", handle);
    server->Post (".*", handle);
    server->Put (".*", handle);
    server->Delete (".*", handle);
    server->Patch (".*", handle);
}
}
