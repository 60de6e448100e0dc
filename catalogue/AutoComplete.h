#pragma once

#include "service/Request.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Completes what the user types into the search box: downloads the store's word list once, then
    completes a prefix to the first word of that list that starts with it. Main thread only. */
class AutoComplete : public Request::Listener
{
public:
    /** Starts the word-list request. */
    AutoComplete();
    ~AutoComplete() override;

    /** The first word that starts with the prefix (case-sensitive), or "" when there is none, the
        prefix is empty or the words have not arrived. */
    juce::String complete (const juce::String& prefix) const;

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;

private:
    juce::StringArray words;
    std::shared_ptr<Request> wordRequest;

    JUCE_DECLARE_NON_COPYABLE (AutoComplete)
};
