/*
 * Runs one file download through a Request on a thread of its own and passes the outcome to the
 * framework's DownloadTask fields and listener calls. The thread starts in the constructor.
 * Progress is forwarded as it arrives, and finished is reported once perform returns, unless the
 * object is being destroyed.
 */
#include "supdate/InstallerTransfer.h"

namespace supdate
{
InstallerTransfer::InstallerTransfer (const juce::URL& url, const juce::File& targetFile,
                                      const RequestOptions& options, juce::URL::DownloadTaskListener* taskListener)
    : juce::Thread ("InstallerDownload"), listener (taskListener)
{
    targetLocation = targetFile;
    request = std::make_shared<Request> (std::weak_ptr<RequestPool>(), url);
    request->setResponseKind (Request::File);
    request->setTargetFile (targetFile, false);
    addHeaders (*request, options);

    startThread();
}

InstallerTransfer::~InstallerTransfer()
{
    // Cancelling the request makes perform return, and the unbounded stopThread then waits until
    // run has left.
    signalThreadShouldExit();
    request->cancel();
    stopThread (-1);
}

void InstallerTransfer::run()
{
    request->perform (this);

    const auto response = request->getResponse();
    httpCode = response->getStatus();
    error = ! response->isOk();
    // httpCode, error and finished are all set before the listener is called, so statusCode() is
    // already valid inside finished.
    finished = true;

    // A transfer that is being destroyed reports no finish to its listener.
    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ! error);
}

void InstallerTransfer::progress (juce::int64 bytesDone, juce::int64 bytesTotal)
{
    downloaded = bytesDone;
    contentLength = bytesTotal;

    if (listener != nullptr)
        listener->progress (this, bytesDone, bytesTotal);
}
}
