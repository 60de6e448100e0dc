#pragma once

#include "supdate/RequestOptions.h"
#include "supdate/UpdateItem.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

class Request;

namespace supdate
{
/** Reads an appcast feed once on its own thread and reports the items on the message thread.
    The owner sets the listener and starts the thread. */
class UpdateRequest : public juce::AsyncUpdater,
                      public juce::Thread
{
public:
    enum Status
    {
        ok = 0,
        noStream = 3,
        notXml = 4
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateRequestFinished (int /*status*/, const UpdateItems& /*items*/) {}
    };

    static constexpr int defaultTimeoutMs = 5000;
    static constexpr int stopGraceMs = 1000;

    UpdateRequest (const juce::URL& url, const RequestOptions& options);
    ~UpdateRequest() override;

    void setListener (Listener* newListener) { listener = newListener; }

    void run() override;
    void handleAsyncUpdate() override;

private:
    void finish (int newStatus);

    juce::URL url;
    RequestOptions options;
    Listener* listener = nullptr;
    int timeoutMs = defaultTimeoutMs;
    int status = ok;
    UpdateItems items;
    std::shared_ptr<Request> transfer;

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};
}
