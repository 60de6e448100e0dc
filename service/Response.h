#pragma once

#include <juce_core/juce_core.h>

/** The outcome of one request: body, parsed JSON or downloaded bytes, headers, HTTP status and the
    error that ended it. Callers judge success by status 200 together with isOk(). */
class Response
{
public:
    enum ErrorKind
    {
        none = 0,
        cancelled = 1,
        failed = 3
        // any other value is the system's error code of a failed connection, -1 when it gave none
    };

    const juce::String& getBody() const { return body; }
    const juce::var& getJson() const { return json; }
    const juce::MemoryBlock& getData() const { return data; }
    const juce::StringPairArray& getHeaders() const { return headers; }
    int getStatus() const { return status; }
    int getPreviousStatus() const { return previousStatus; }
    int getErrorKind() const { return errorKind; }
    juce::String getErrorMessage() const { return isOk() ? juce::String() : errorMessage; }
    bool isOk() const { return errorKind == none; }

private:
    friend class Request;

    juce::String body;
    juce::var json;
    juce::MemoryBlock data;
    juce::StringPairArray headers;
    int status = 0;
    int previousStatus = 0;
    int errorKind = none;
    juce::String errorMessage;
};
