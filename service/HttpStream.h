#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** One HTTP exchange over libcurl, read as a stream on the thread that performs it, over a
    connection of that thread's CurlSession when one to the same server is open. Redirects are never
    followed here: the caller decides each hop. cancel() may come from any thread and makes a
    blocked connect or read return at once. */
class HttpStream final : public juce::InputStream
{
public:
    HttpStream (const juce::String& address, bool usePost, const juce::MemoryBlock& postBody,
                const juce::String& headerLines, int timeoutMs);
    ~HttpStream() override;

    /** Sends the request and waits for the reply's status and headers. False when no reply came. */
    bool connect();

    int getStatusCode() const { return statusCode; }
    const juce::StringPairArray& getResponseHeaders() const { return responseHeaders; }

    /** The system's error code of a failed connection, 0 when it gave none. */
    int getSystemErrorCode() const { return systemErrorCode; }

    /** The transfer ended in an error, or was cancelled. */
    bool isError() const;
    void cancel();

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

private:
    static size_t writeCallback (char* data, size_t size, size_t count, void* self);
    static size_t headerCallback (char* data, size_t size, size_t count, void* self);
    size_t receiveBody (const char* data, size_t size);
    void receiveHeaderLine (const juce::String& line);
    void configure (const juce::String& address, bool usePost, const juce::MemoryBlock& postBody, int timeoutMs);
    void step();
    void collectResult();
    void resumeIfDrained();

    void* easy = nullptr;
    void* multi = nullptr;  // the thread's CurlSession's, which keeps the connection afterwards
    void* headerList = nullptr;

    juce::MemoryBlock buffer;
    size_t bufferStart = 0, bufferEnd = 0;
    bool paused = false;

    bool headersComplete = false;
    bool finished = false;
    int resultCode = 0;
    int systemErrorCode = 0;
    std::atomic<bool> cancelled { false };

    int statusCode = 0;
    juce::StringPairArray responseHeaders;
    juce::int64 totalLength = -1;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (HttpStream)
};
