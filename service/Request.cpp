/*
 * Performs one request on a pool worker and fills the shared Response that listeners receive.
 * perform chooses the path: a local file is read directly; otherwise openStream connects and
 * follows the allowed redirects hop by hop, then readBody decodes text or JSON, or download
 * streams the body in chunks into the target file. The live HttpStream is shared with cancel
 * through streamLock and publishStream, so a cancel from any thread reaches whichever stream is
 * current. The atomic cancelled flag is checked at each stage and turns the outcome into a
 * cancelled error.
 */
#include "service/Request.h"

#include "platform/SystemError.h"
#include "platform/Utf8Text.h"
#include "service/JsonReader.h"
#include "service/RequestJob.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "service/WebAddress.h"

#include <cstring>

namespace
{
// Hops followed when maxRedirects is left negative, as its initial -1 is; a setting of 0 follows
// none.
constexpr int defaultRedirectLimit = 5;
constexpr const char* canceledText = "Request canceled";
constexpr const char* authorizationHeader = "authorization:";
// Passed as the FileOutputStream buffer size, so each write goes straight to the file, as download
// explains.
constexpr size_t unbufferedStream = 0;

/** A reply body is outside bytes: only the one UTF-8 check turns it into text, so no malformed
    sequence reaches the framework's string functions. A leading UTF-8 byte-order mark is no text. */
juce::String decodeBody (const juce::MemoryBlock& bytes)
{
    static constexpr unsigned char byteOrderMark[] { 0xef, 0xbb, 0xbf };
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    // The size check comes before the compare so a body shorter than the mark is never read past
    // its end; only the mark is skipped and the rest goes to Utf8Text::decode.
    if (size >= sizeof (byteOrderMark) && std::memcmp (data, byteOrderMark, sizeof (byteOrderMark)) == 0)
    {
        data += sizeof (byteOrderMark);
        size -= sizeof (byteOrderMark);
    }

    return Utf8Text::decode (data, size);
}

bool isRedirectStatus (int status)
{
    // Only these statuses count as redirects; any other 3xx, such as 304, comes back to the caller
    // as the reply.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** The absolute address a Location header points to, seen from the URL that answered it. */
juce::URL resolveLocation (const juce::URL& from, const juce::String& location)
{
    if (WebAddress::startsWithScheme (location))
        return juce::URL (location);

    const auto origin = ServiceConfig::getOrigin (from);

    if (location.startsWith ("//"))
        return juce::URL (from.getScheme() + ":" + location);

    if (location.startsWithChar ('/'))
        return juce::URL (origin + location);

    const auto path = from.toString (false).fromFirstOccurrenceOf ("://", false, false)
                          .fromFirstOccurrenceOf ("/", true, false);
    return juce::URL (origin + path.upToLastOccurrenceOf ("/", true, false) + location);
}

/** The parameters of a POST, form-encoded as the address would carry them. */
juce::MemoryBlock formBody (const juce::URL& address)
{
    // getQueryString carries a leading "?" that a form body must not have, e.g. "?a=1&b=2" is sent
    // as "a=1&b=2"; the size is the UTF-8 byte count, not the character count.
    const auto encoded = address.getQueryString().fromFirstOccurrenceOf ("?", false, false);
    return { encoded.toRawUTF8(), encoded.getNumBytesAsUTF8() };
}

/** Redirects lead only to https, or back to the API, as WebAddress reads the address. */
bool mayFollowRedirectTo (const juce::URL& target)
{
    return ServiceConfig::get().isHttpsOrApi (target);
}
}

// The Response exists from construction, so getResponse never returns null; the pool is held
// weakly so a request never keeps it alive.
Request::Request (std::weak_ptr<RequestPool> poolToUse, const juce::URL& address)
    : response (std::make_shared<Response>()), pool (std::move (poolToUse)), url (address)
{
}

Request::~Request() = default;

void Request::addParameter (const juce::String& name, const juce::String& value)
{
    // withParameter returns a new URL, so the address is replaced; a GET later sends the
    // parameters in the address, a POST sends them through formBody.
    url = url.withParameter (name, value);
}

void Request::addHeader (const juce::String& name, const juce::String& value)
{
    headers.add (name + ": " + value);
}

void Request::setTargetFile (const juce::File& file, bool keep)
{
    targetFile = file;
    keepInMemory = keep;
}

std::shared_ptr<Request> Request::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);

    // shared_from_this needs the request to be owned by a shared_ptr already, which the pool's
    // factories ensure; returning it lets calls be chained.
    return shared_from_this();
}

void Request::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

std::shared_ptr<Request> Request::start()
{
    // The job holds a shared_ptr to the request, so the request stays alive while it runs; without
    // a pool the request is returned unstarted and no listener hears of it.
    if (auto owner = pool.lock())
        owner->addJob (new RequestJob (shared_from_this()));

    return shared_from_this();
}

void Request::cancel()
{
    // The flag is set before the lock is taken: either this call sees the stream, or publishStream
    // sees the flag when it publishes one later, so no stream escapes a cancel.
    cancelled = true;
    const juce::ScopedLock guard (streamLock);

    if (stream != nullptr)
        stream->cancel();
}

void Request::setError (int kind, const juce::String& message)
{
    // The replaced status is kept, e.g. a 200 whose body fails to parse ends with status 0 and
    // previousStatus 200.
    response->previousStatus = response->status;
    response->status = 0;
    response->errorKind = kind;
    response->errorMessage = message;
}

void Request::notifyProgress (juce::int64 bytesDone, juce::int64 bytesTotal)
{
    // self keeps the request alive while listeners run, even if one of them drops the last other
    // reference.
    auto self = shared_from_this();
    listeners.call ([&] (Listener& l) { l.requestProgress (self, bytesDone, bytesTotal); });
}

void Request::notifyFinished()
{
    auto self = shared_from_this();
    auto result = response;
    listeners.call ([&] (Listener& l) { l.requestFinished (self, result); });
}

juce::String Request::describeForLog() const
{
    // Values may hold secrets, so only names are logged, e.g. parameters a=1 and token=x log as
    // "...?a&token".
    const auto names = url.getParameterNames();
    if (names.isEmpty())
        return url.toString (false);

    return url.toString (false) + "?" + names.joinIntoString ("&");
}

void Request::perform (ProgressCallback* callback)
{
    // Kept for readChunks, which reports to it before each chunk.
    progressCallback = callback;

    // A request cancelled before it ran ends without touching the network.
    if (cancelled)
    {
        setError (Response::cancelled, canceledText);
        return;
    }

    // A local file address skips HTTP, redirects and headers altogether.
    if (url.isLocalFile())
    {
        readLocalFile();
        return;
    }

    auto* input = openStream();

    // openStream has already recorded the error in the response.
    if (input == nullptr)
        return;

    if (responseKind == File)
        download (*input);
    else
        readBody (*input);

    // Dropping the stream under the lock closes the connection once the body is read, and a later
    // cancel finds no stream.
    publishStream (nullptr);
}

juce::String Request::headerLinesFor (const juce::URL& target) const
{
    // The access token belongs to the API alone: another host never sees it.
    const auto sendAuthorization = ServiceConfig::get().isApiOrigin (target);
    juce::StringArray lines;

    // Matching is done on the lower-cased line, so an authorization header added in any case is
    // dropped for a host outside the API.
    for (const auto& line : headers)
        if (sendAuthorization || ! line.toLowerCase().startsWith (authorizationHeader))
            lines.add (line);

    return lines.joinIntoString ("\r\n");
}

void Request::publishStream (std::unique_ptr<HttpStream> newStream)
{
    // old is declared before the guard and so destroyed after it: the previous stream is closed
    // outside the lock, and cancel never waits on that teardown.
    std::unique_ptr<HttpStream> old;
    const juce::ScopedLock guard (streamLock);
    old = std::move (stream);
    stream = std::move (newStream);

    // Covers a cancel that set the flag before this stream was published and therefore found no
    // stream to cancel.
    if (stream != nullptr && cancelled)
        stream->cancel();
}

HttpStream* Request::openStream()
{
    // Redirects are followed here rather than inside the transport, so that each hop is checked
    // and the token is dropped when the hop leaves the API.
    auto current = url;
    auto usePost = method == Post;
    auto redirectsLeft = maxRedirects < 0 ? defaultRedirectLimit : maxRedirects;

    for (;;)
    {
        // toString (! usePost) puts the parameters into the address only for a GET; a POST carries
        // them in the form body instead.
        auto input = std::make_unique<HttpStream> (current.toString (! usePost), usePost,
                                                   usePost ? formBody (current) : juce::MemoryBlock(),
                                                   headerLinesFor (current), timeoutMs);
        auto* raw = input.get();
        // Published before connecting, so a cancel during a slow connect reaches this stream.
        publishStream (std::move (input));

        if (! raw->connect())
        {
            // The failure is recorded while the stream still exists, so its system error code can
            // be read first.
            recordConnectionFailure (raw->getSystemErrorCode());
            publishStream (nullptr);
            return nullptr;
        }

        const auto status = raw->getStatusCode();
        const auto replyHeaders = raw->getResponseHeaders();
        const auto location = replyHeaders["Location"];

        // A redirect without a Location, or one that comes once the hops are spent, is returned as
        // the reply with its 3xx status; e.g. with maxRedirects 2, a third redirect in a row comes
        // back as it is.
        if (isRedirectStatus (status) && location.isNotEmpty() && redirectsLeft > 0)
        {
            const auto target = resolveLocation (current, location);

            if (mayFollowRedirectTo (target))
            {
                --redirectsLeft;
                // A 303 always continues as a GET without a body, and so do a 301 or 302 after a
                // POST; a 307 or 308 keeps the method and the body.
                if (status == 303 || ((status == 301 || status == 302) && usePost))
                    usePost = false;
                // Headers are built again for the next hop, so the token is left out as soon as a
                // hop leaves the API origin.
                current = target;
                continue;
            }
        }

        // Only the final hop's status and headers reach the response.
        response->status = status;
        response->headers = replyHeaders;
        return raw;
    }
}

void Request::recordConnectionFailure (int code)
{
    // A connect that failed because cancel reached the stream counts as a cancel, not as a network
    // error.
    if (cancelled)
    {
        setError (Response::cancelled, canceledText);
        return;
    }

    auto text = getErrorText (code);

    if (text.isEmpty())
        text = "Failed to connect to server.";

    // A code of 0 means the system gave none; -1 is stored instead so the error kind never reads
    // as none.
    setError (code == 0 ? -1 : code, text);
}

void Request::readBody (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    // Reads to the end of the stream; a cancel cuts that read short.
    input.readIntoMemoryBlock (bytes);
    response->body = decodeBody (bytes);

    // A body cut short by cancel is no reply to judge, nor a failure worth a log line.
    if (cancelled)
    {
        setError (Response::cancelled, canceledText);
        return;
    }

    // A Text reply ends here with only its body.
    if (responseKind != Json)
        return;

    // An empty body parses as a void value: callers that need data check for it.
    if (JsonReader::parse (response->body, response->json).failed())
        setError (Response::failed, "Failed to parse server response.");
}

void Request::download (HttpStream& input)
{
    // FileOutputStream writes after any content the file already has, so an earlier file is
    // deleted first; otherwise the new bytes would be appended to it.
    targetFile.deleteFile();

    // A download is unpacked at once and fetched again on any failure, so it needs no disk sync:
    // each chunk goes straight to the file, where a failed write shows at once, and closing the
    // stream leaves no buffer whose flush would sync.
    auto file = std::make_unique<juce::FileOutputStream> (targetFile, unbufferedStream);
    std::unique_ptr<juce::MemoryOutputStream> memory;

    // false makes the memory stream write from the start of response->data rather than after its
    // content.
    if (keepInMemory)
        memory = std::make_unique<juce::MemoryOutputStream> (response->data, false);

    if (file->failedToOpen())
    {
        setError (Response::failed, "Failed to create file stream");
        return;
    }

    const auto total = input.getTotalLength();

    // A reply of unknown length (a negative total) or of zero bytes is refused, since progress and
    // completeness are both judged against the total.
    if (total <= 0)
    {
        setError (Response::failed, "Invalid content length (" + juce::String (total) + ")");
        return;
    }

    juce::int64 done = 0;
    readChunks (input, *file, memory.get(), total, done);

    // flush trims response->data to the bytes actually written.
    if (memory != nullptr)
        memory->flush();

    // These checks run in order and each setError overwrites the one before, so the last one that
    // applies is what the response reports.
    if (cancelled)
        setError (Response::cancelled, canceledText);
    if (input.isError())
        setError (Response::failed, "Stream encountered an error");
    if (done < total)
        setError (Response::failed, "Failed to download all data");

    // Both streams are closed before the file is deleted on error.
    file.reset();
    memory.reset();

    // Any error leaves no partial file behind.
    if (response->errorKind != Response::none)
        targetFile.deleteFile();
}

bool Request::readChunks (HttpStream& input, juce::OutputStream& file, juce::MemoryOutputStream* memory,
                          juce::int64 total, juce::int64& done)
{
    // One buffer of chunkSize bytes, 32768, is reused for every read.
    juce::HeapBlock<char> buffer (chunkSize);

    if (input.isExhausted())
        return true;

    while (! input.isError() && ! cancelled)
    {
        // The report comes before each read, so it never shows the final count; e.g. a 70000-byte
        // body reports 0, 32768 and 65536.
        if (progressCallback != nullptr)
            progressCallback->progress (done, total);

        // The last read asks only for what remains, e.g. with total 100000 and done 98304 it asks
        // for 1696 bytes.
        const auto wanted = (int) juce::jmin<juce::int64> (total - done, chunkSize);
        const auto count = input.read (buffer, wanted);

        // A failed read, a cancel or a stream error ends the loop as a cancel, and the stream is
        // cancelled as well.
        if (count < 0 || cancelled || input.isError())
        {
            input.cancel();
            setError (Response::cancelled, canceledText);
            return false;
        }

        // The memory copy is written before the file, and either failure stops the download.
        if (memory != nullptr && ! memory->write (buffer, (size_t) count))
        {
            setError (Response::failed, "Failed to write to memory");
            return false;
        }

        if (! file.write (buffer, (size_t) count))
        {
            setError (Response::failed, "Failed to write data to disk");
            return false;
        }

        done += count;

        // A stream that runs out early leaves done below total, which download then reports.
        if (done == total || input.isExhausted())
            return true;
    }

    return true;
}

void Request::readLocalFile()
{
    const auto local = url.getLocalFile();

    if (! local.existsAsFile())
    {
        setError (Response::failed, "File doesn't exist");
        return;
    }

    // For a File request a local source is never copied to targetFile; its bytes are loaded only
    // when keepInMemory is set.
    if (responseKind == File)
    {
        if (keepInMemory)
            local.loadFileAsData (response->data);
        return;
    }

    // Text and Json go through the same readBody, so the byte-order mark is stripped and JSON is
    // parsed as for a network reply.
    juce::FileInputStream input (local);
    readBody (input);
}
