#include "service/XmlRequest.h"

namespace
{
constexpr int httpOk = 200;
}

void XmlRequest::perform (ProgressCallback* callback)
{
    Request::perform (callback);

    if (response->getStatus() == httpOk)
        xml = juce::parseXML (response->getBody());
}
