#pragma once

#include "service/Request.h"
#include "supdate/RequestOptions.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace supdate
{
/** Downloads one URL into a file on a thread of its own, through the program's request engine:
    redirects lead only to https or back to the API, and a reply without its full length fails.
    Reports to a framework download-task listener from that thread; the listener is called with
    finished exactly once, also when the connection could not be made. */
class InstallerTransfer : public juce::URL::DownloadTask,
                          private juce::Thread,
                          private Request::ProgressCallback
{
public:
    InstallerTransfer (const juce::URL& url, const juce::File& targetFile, const RequestOptions& options,
                       juce::URL::DownloadTaskListener* listener);

    /** Stops the transfer and waits for the thread. */
    ~InstallerTransfer() override;

private:
    void run() override;
    void progress (juce::int64 bytesDone, juce::int64 bytesTotal) override;

    std::shared_ptr<Request> request;
    juce::URL::DownloadTaskListener* const listener;

    JUCE_DECLARE_NON_COPYABLE (InstallerTransfer)
};
}
