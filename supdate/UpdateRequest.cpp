#include "supdate/UpdateRequest.h"

#include "service/Request.h"
#include "service/XmlReader.h"
#include "supdate/Appcast.h"
#include "supdate/Diagnostics.h"

namespace supdate
{
UpdateRequest::UpdateRequest (const juce::URL& feedUrl, const RequestOptions& requestOptions)
    : juce::Thread ("UpdateRequest"), url (feedUrl), options (requestOptions)
{
    // The shared request engine follows redirects only to https or back to the API, which keeps
    // the feed on the same footing as every other request of the program.
    transfer = std::make_shared<Request> (std::weak_ptr<RequestPool>(), url);
    transfer->setResponseKind (Request::Text);
    transfer->setTimeoutMs (timeoutMs);
    addHeaders (*transfer, options);
}

UpdateRequest::~UpdateRequest()
{
    signalThreadShouldExit();
    transfer->cancel();
    stopThread (timeoutMs + stopGraceMs);
    cancelPendingUpdate();
}

void UpdateRequest::run()
{
    transfer->perform (nullptr);
    const auto response = transfer->getResponse();

    if (! response->isOk())
    {
        finish (noStream);
        return;
    }

    juce::String error;
    const auto root = XmlReader::parse (response->getBody(), error);

    if (root == nullptr)
    {
        logInfo ("Failed to parse XML: " + error);
        finish (notXml);
        return;
    }

    items = parseAppcast (root.get());
    finish (ok);
}

void UpdateRequest::finish (int newStatus)
{
    status = newStatus;
    triggerAsyncUpdate();
}

void UpdateRequest::handleAsyncUpdate()
{
    if (listener != nullptr)
        listener->updateRequestFinished (status, items);
}
}
