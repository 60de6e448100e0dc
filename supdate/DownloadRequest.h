#pragma once

#include "supdate/UpdateItem.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace supdate
{
/** Downloads the installer of one feed item into a fresh folder of its own below a base folder and
    proves it genuine before it reports success: it came over https (or from the API), answered 2xx,
    has exactly the feed's length and carries an Ed25519 signature that the public key verifies.
    Reports progress and the one result to its listener on the message thread. */
class DownloadRequest : public juce::AsyncUpdater,
                        public juce::URL::DownloadTaskListener
{
public:
    enum Status
    {
        downloaded = 0,
        transferFailed = 2,
        noFileName = 4,
        folderNotCreated = 6,
        notEnoughSpace = 9,
        insecureAddress = 10,   ///< neither https nor the API: refused before any traffic
        unsignedItem = 11,      ///< no Ed25519 signature: refused before any traffic
        invalidLength = 12,     ///< the feed states no positive length: refused before any traffic
        badReplyStatus = 13,    ///< the reply was not 2xx
        sizeMismatch = 14,      ///< the file's size differs from the feed's length
        badSignature = 15       ///< the signature does not verify
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void downloadProgress (const UpdateItem& /*item*/, juce::int64 /*done*/, juce::int64 /*total*/) {}
        virtual void downloadFinished (int /*status*/, const UpdateItem& /*item*/) {}
    };

    /** publicKey: the base64 Ed25519 key that installers must be signed with. */
    DownloadRequest (const UpdateItem& item, const juce::File& baseFolder, const juce::String& publicKey);

    /** Stops a running transfer and waits for it. */
    ~DownloadRequest() override;

    void setListener (Listener* newListener) { listener = newListener; }

    /** Begins the download; does nothing when it already began. Main thread. */
    void start();

    const UpdateItem& getItem() const { return item; }

    /** Where the downloads of the item may come from: https, or the API itself. */
    static bool isAcceptableInstallerUrl (const juce::URL& url);

    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void handleAsyncUpdate() override;

private:
    int checkItem() const;
    int prepareFolder (const juce::File& folder, const juce::String& fileName);
    int checkInstaller (const juce::URL::DownloadTask& task) const;
    void fail (int code, const juce::File& folder);

    juce::File baseFolder;
    UpdateItem item;
    const juce::String publicKey;
    Listener* listener = nullptr;
    std::unique_ptr<juce::URL::DownloadTask> task;
    bool started = false;

    juce::CriticalSection lock;
    int status = downloaded;
    bool transferEnded = false;
    bool delivered = false;
    juce::int64 bytesDownloaded = 0;
    juce::int64 totalLength = 0;

    JUCE_DECLARE_NON_COPYABLE (DownloadRequest)
};
}
