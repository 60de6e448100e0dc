/*
 * Runs the base request, then parses the body as XML only for status 200; otherwise xml stays
 * null.
 */
#include "service/XmlRequest.h"

#include "service/XmlReader.h"

namespace
{
constexpr int httpOk = 200;
}

void XmlRequest::perform (ProgressCallback* callback)
{
    Request::perform (callback);

    if (response->getStatus() == httpOk)
        xml = XmlReader::parse (response->getBody());
}
