#pragma once

#include "service/HttpStream.h"
#include "service/Response.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class RequestPool;

/** One HTTP exchange: configured on the main thread, performed on a worker of the RequestPool,
    and delivered to its listeners on the main thread. Made only by the pool's factories. */
class Request : public std::enable_shared_from_this<Request>
{
public:
    enum Method
    {
        Get = 0,
        Post = 1
    };

    enum ResponseKind
    {
        Text = 0,
        Json = 1,
        File = 2
    };

    /** Everything that waits for a request. Both calls come on the main thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Only for downloads into a file. */
        virtual void requestProgress (std::shared_ptr<Request>, juce::int64 /*bytesDone*/, juce::int64 /*bytesTotal*/) {}
        /** Exactly once per start. */
        virtual void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response>) {}
    };

    /** Told by perform before each download chunk; runs on the worker thread. */
    class ProgressCallback
    {
    public:
        virtual ~ProgressCallback() = default;
        virtual void progress (juce::int64 bytesDone, juce::int64 bytesTotal) = 0;
    };

    static constexpr int defaultTimeoutMs = 5000;
    static constexpr int chunkSize = 32768;

    Request (std::weak_ptr<RequestPool> pool, const juce::URL& url);
    virtual ~Request();

    /** Runs on a worker thread: performs the exchange into the response. */
    virtual void perform (ProgressCallback* callback);

    void setMethod (int newMethod) { method = newMethod; }
    void setResponseKind (int kind) { responseKind = kind; }
    void setMaxRedirects (int redirects) { maxRedirects = redirects; }
    void setTimeoutMs (int ms) { timeoutMs = ms; }
    void setUrl (const juce::URL& newUrl) { url = newUrl; }
    void addParameter (const juce::String& name, const juce::String& value);
    /** Appends "name: value" (no de-duplication). */
    void addHeader (const juce::String& name, const juce::String& value);
    void setTargetFile (const juce::File& file, bool keepInMemory);

    int getMethod() const { return method; }
    int getResponseKind() const { return responseKind; }
    int getMaxRedirects() const { return maxRedirects; }
    int getTimeoutMs() const { return timeoutMs; }
    const juce::URL& getUrl() const { return url; }
    const juce::StringArray& getHeaders() const { return headers; }
    const juce::File& getTargetFile() const { return targetFile; }
    std::shared_ptr<Response> getResponse() const { return response; }
    bool isCancelled() const { return cancelled; }

    std::shared_ptr<Request> addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Queues the request on its pool; nothing happens when the pool is gone. */
    std::shared_ptr<Request> start();

    /** Asks the request to end; its result is still delivered. Any thread. */
    void cancel();

    /** Records an error over the current status. */
    void setError (int kind, const juce::String& message);

    /** Main thread: called by the job that performed the request. */
    void notifyProgress (juce::int64 bytesDone, juce::int64 bytesTotal);
    void notifyFinished();

    /** The address as a log may show it: parameter names without their values. */
    juce::String describeForLog() const;

protected:
    std::shared_ptr<Response> response;
    juce::File targetFile;
    bool keepInMemory = false;
    ProgressCallback* progressCallback = nullptr;

private:
    /** Connects, following allowed redirects; the stream stays owned by the request. */
    HttpStream* openStream();
    juce::String headerLinesFor (const juce::URL& target) const;
    void publishStream (std::unique_ptr<HttpStream> newStream);
    void recordConnectionFailure (int systemErrorCode);
    void readBody (juce::InputStream& input);
    void download (HttpStream& input);
    bool readChunks (HttpStream& input, juce::OutputStream& file, juce::MemoryOutputStream* memory,
                     juce::int64 total, juce::int64& done);
    void readLocalFile();

    std::weak_ptr<RequestPool> pool;
    juce::CriticalSection streamLock;
    std::unique_ptr<HttpStream> stream;
    std::atomic<bool> cancelled { false };
    juce::StringArray headers;
    int timeoutMs = defaultTimeoutMs;
    juce::URL url;
    int method = Get;
    int responseKind = Json;
    int maxRedirects = -1;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (Request)
};
