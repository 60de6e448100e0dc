/*
 * Provides a blocking HTTP stream over one libcurl easy handle, driven through a multi handle
 * taken from CurlSession for the current thread. The constructor builds the header list and
 * configures the transfer; connect and read then pump the multi handle through step until headers
 * arrive or body bytes are buffered. Body bytes gather in a buffer between bufferStart and
 * bufferEnd; once 1 MiB lies unread the write callback pauses the transfer, and read resumes it
 * after draining. cancel sets a flag and wakes the poll, so any wait ends on its next pass.
 */
#include "service/HttpStream.h"

#include "service/CurlSession.h"

#include <curl/curl.h>

namespace
{
// Each wait is at most 100 ms, so the loops recheck their flags often.
constexpr int pollSliceMs = 100;
constexpr size_t pauseThreshold = 1024 * 1024;
constexpr long lowSpeedLimitBytes = 1;
constexpr int millisecondsPerSecond = 1000;

CURL* asEasy (void* p) { return static_cast<CURL*> (p); }
CURLM* asMulti (void* p) { return static_cast<CURLM*> (p); }
}

HttpStream::HttpStream (const juce::String& address, bool usePost, const juce::MemoryBlock& postBody,
                        const juce::String& headerLines, int timeoutMs)
{
    multi = CurlSession::forThisThread().getMulti();
    easy = curl_easy_init();
    CurlSession::attach (easy);

    // Each non-empty line becomes one header; the list is kept until the destructor because curl
    // uses it during the transfer.
    auto* list = static_cast<curl_slist*> (nullptr);
    for (const auto& line : juce::StringArray::fromLines (headerLines))
        if (line.isNotEmpty())
            list = curl_slist_append (list, line.toRawUTF8());
    headerList = list;

    configure (address, usePost, postBody, timeoutMs);
}

HttpStream::~HttpStream()
{
    // The easy handle leaves the multi handle before it is cleaned up; the multi handle itself is
    // not owned here.
    curl_multi_remove_handle (asMulti (multi), asEasy (easy));
    curl_easy_cleanup (asEasy (easy));
    curl_slist_free_all (static_cast<curl_slist*> (headerList));
}

void HttpStream::configure (const juce::String& address, bool usePost, const juce::MemoryBlock& postBody, int timeoutMs)
{
    auto* handle = asEasy (easy);
    curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt (handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*> (headerList));

    if (timeoutMs > 0)
    {
        // A connection that cannot be made, or a body that stops arriving, ends after the time-out.
        curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs);
        curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimitBytes);
        curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, (long) juce::jmax (1, timeoutMs / millisecondsPerSecond));
    }

    if (usePost)
    {
        curl_easy_setopt (handle, CURLOPT_POST, 1L);
        curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postBody.getSize());
        // The size is set first so that the copy takes exactly that many bytes, zeros included; an
        // empty body passes "" rather than a possibly null pointer.
        curl_easy_setopt (handle, CURLOPT_COPYPOSTFIELDS, postBody.isEmpty() ? "" : static_cast<const char*> (postBody.getData()));
    }

    curl_multi_add_handle (asMulti (multi), handle);
}

size_t HttpStream::writeCallback (char* data, size_t size, size_t count, void* self)
{
    // curl ends the transfer unless the full byte count or the pause value comes back.
    return static_cast<HttpStream*> (self)->receiveBody (data, size * count);
}

size_t HttpStream::headerCallback (char* data, size_t size, size_t count, void* self)
{
    auto* stream = static_cast<HttpStream*> (self);
    // Header lines arrive with their line ending, which is trimmed; the full count is returned so
    // curl goes on.
    stream->receiveHeaderLine (juce::String::fromUTF8 (data, (int) (size * count)).trimEnd());
    return size * count;
}

size_t HttpStream::receiveBody (const char* data, size_t size)
{
    // Holding back a body nobody reads keeps memory bounded on large downloads.
    if (bufferEnd - bufferStart >= pauseThreshold)
    {
        paused = true;
        // After a pause curl delivers the same bytes again, so nothing is lost.
        return CURL_WRITEFUNC_PAUSE;
    }

    // A fully drained buffer starts again at offset zero; otherwise bytes are appended and the
    // buffer grows.
    if (bufferStart > 0 && bufferStart == bufferEnd)
        bufferStart = bufferEnd = 0;

    if (buffer.getSize() < bufferEnd + size)
        buffer.setSize (bufferEnd + size);

    buffer.copyFrom (data, bufferEnd, size);
    bufferEnd += size;
    return size;
}

void HttpStream::receiveHeaderLine (const juce::String& line)
{
    if (line.startsWithIgnoreCase ("HTTP/"))
    {
        // A new status line (after an interim 100 reply) starts the headers afresh.
        responseHeaders.clear();
        // Example: "HTTP/1.1 200 OK" gives 200.
        statusCode = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        return;
    }

    if (line.isEmpty())
    {
        // Only a final reply completes the headers; 0 covers a status line that did not parse.
        if (statusCode >= 200 || statusCode == 0)
            headersComplete = true;
        return;
    }

    const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
    const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
    const auto previous = responseHeaders[name];
    // Repeated headers are joined: "X: a" then "X: b" gives "a,b".
    responseHeaders.set (name, previous.isEmpty() ? value : previous + "," + value);
}

bool HttpStream::connect()
{
    // A transfer that ends or is cancelled before its headers makes connect fail.
    while (! headersComplete && ! finished && ! cancelled)
        step();

    if (! headersComplete)
        return false;

    curl_off_t length = -1;
    // curl reports -1 when the length is unknown.
    if (curl_easy_getinfo (asEasy (easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        totalLength = length;

    return true;
}

void HttpStream::step()
{
    int running = 0;
    curl_multi_perform (asMulti (multi), &running);
    collectResult();

    // The poll runs only with nothing buffered, so a reader with data waiting returns at once.
    if (! finished && ! cancelled && bufferStart == bufferEnd)
        curl_multi_poll (asMulti (multi), nullptr, 0, pollSliceMs, nullptr);
}

void HttpStream::collectResult()
{
    int left = 0;

    while (auto* message = curl_multi_info_read (asMulti (multi), &left))
    {
        // Messages for other transfers on the shared multi handle are passed over.
        if (message->msg != CURLMSG_DONE || message->easy_handle != easy)
            continue;

        finished = true;
        resultCode = message->data.result;

        long osError = 0;
        if (resultCode != CURLE_OK && curl_easy_getinfo (asEasy (easy), CURLINFO_OS_ERRNO, &osError) == CURLE_OK)
            systemErrorCode = (int) osError;
    }
}

void HttpStream::cancel()
{
    cancelled = true;
    // Waking the multi handle ends a poll already in progress.
    curl_multi_wakeup (asMulti (multi));
}

bool HttpStream::isError() const
{
    return cancelled || (finished && resultCode != CURLE_OK);
}

bool HttpStream::isExhausted()
{
    return bufferStart == bufferEnd && (finished || cancelled);
}

void HttpStream::resumeIfDrained()
{
    if (paused && bufferEnd - bufferStart < pauseThreshold)
    {
        paused = false;
        curl_easy_pause (asEasy (easy), CURLPAUSE_CONT);
    }
}

int HttpStream::read (void* destBuffer, int maxBytesToRead)
{
    while (bufferStart == bufferEnd && ! finished && ! cancelled)
    {
        resumeIfDrained();
        step();
    }

    if (cancelled)
        return -1;

    // A negative request reads nothing; at most the buffered bytes are copied.
    const auto count = juce::jmin ((size_t) juce::jmax (0, maxBytesToRead), bufferEnd - bufferStart);

    // An empty body has no buffer at all, and memcpy must not see its null pointer.
    if (count > 0)
        std::memcpy (destBuffer, static_cast<const char*> (buffer.getData()) + bufferStart, count);

    bufferStart += count;
    position += (juce::int64) count;
    // Resuming after a read lets the next step refill the buffer.
    resumeIfDrained();
    return (int) count;
}
