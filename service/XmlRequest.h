#pragma once

#include "service/Request.h"

#include <memory>

/** A request whose successful reply is parsed as XML on the worker thread. */
class XmlRequest : public Request
{
public:
    using Request::Request;

    void perform (ProgressCallback* callback) override;

    /** Hands the parsed element over; null when there is none. */
    std::unique_ptr<juce::XmlElement> takeXml() { return std::move (xml); }

private:
    std::unique_ptr<juce::XmlElement> xml;
};
