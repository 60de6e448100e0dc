/*
 * Downloads a word list once and completes prefixes from it. Completions stay empty until the
 * reply arrives, and stay empty after a failed reply.
 */
#include "catalogue/AutoComplete.h"

#include "catalogue/CatalogueJson.h"
#include "service/Endpoints.h"

namespace
{
constexpr int httpOk = 200;
}

AutoComplete::AutoComplete()
{
    wordRequest = endpoints::createAutoCompleteRequest();
    wordRequest->addListener (this)->start();
}

AutoComplete::~AutoComplete()
{
    if (wordRequest != nullptr)
        wordRequest->removeListener (this);
}

juce::String AutoComplete::complete (const juce::String& prefix) const
{
    if (prefix.isEmpty())
        return {};

    for (const auto& word : words)
        if (word.startsWith (prefix))
            return word;

    return {};
}

void AutoComplete::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    if (request != wordRequest)
        return;

    // The request is dropped before the status is checked. A failed reply therefore also ends it,
    // and the destructor no longer unregisters.
    wordRequest.reset();

    if (response != nullptr && response->isOk() && response->getStatus() == httpOk)
        words = stringArrayFromVar (response->getJson());
}
