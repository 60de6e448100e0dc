/*
 * Runs one installer download, from the refusal checks through to verification, and gives the
 * outcome to the listener on the message thread. start checks the feed item, creates a randomly
 * named folder and launches an InstallerTransfer, whose thread calls progress and finished;
 * finished checks the reply status, size and signature on that thread. Both threads change status,
 * the counts and transferEnded only under lock and then trigger an async update. handleAsyncUpdate
 * reads a snapshot under the same lock, so repeated triggers become progress reports and at most
 * one final report.
 */
#include "supdate/DownloadRequest.h"

#include "service/ServiceConfig.h"
#include "supdate/Diagnostics.h"
#include "supdate/DownloadFileName.h"
#include "supdate/EdSignature.h"
#include "supdate/InstallerTransfer.h"

namespace supdate
{
namespace
{
constexpr int firstSuccessStatus = 200;
constexpr int lastSuccessStatus = 299;

/** A fresh random name: 32 lower-case hexadecimal digits. */
juce::String makeFolderName()
{
    return juce::Uuid().toString();
}
}

DownloadRequest::DownloadRequest (const UpdateItem& itemToDownload, const juce::File& base, const juce::String& key)
    : baseFolder (base), item (itemToDownload), publicKey (key)
{
}

DownloadRequest::~DownloadRequest()
{
    // Destroying the transfer first stops and joins its thread, so no progress or finished call
    // can arrive after the pending async update is cancelled.
    task.reset();
    cancelPendingUpdate();
}

bool DownloadRequest::isAcceptableInstallerUrl (const juce::URL& url)
{
    return ServiceConfig::get().isHttpsOrApi (url);
}

void DownloadRequest::start()
{
    if (started)
        return;

    started = true;

    // Refusals happen before any folder or traffic exists, so fail gets no folder to remove.
    if (const auto refusal = checkItem(); refusal != downloaded)
    {
        fail (refusal, {});
        return;
    }

    // Named once: finding the name may log a warning about it.
    const auto fileName = getDownloadFileName (item.url);
    // Each download gets a fresh random folder, so two downloads with the same file name never
    // share or overwrite a file.
    const auto folder = baseFolder.getChildFile (makeFolderName());

    if (const auto failure = prepareFolder (folder, fileName); failure != downloaded)
    {
        fail (failure, folder);
        return;
    }

    // item.file must be set before the transfer is created, because finished reads it on the
    // transfer's thread.
    item.file = folder.getChildFile (fileName);
    item.dataDirectory = folder;
    logInfo ("Downloading to: " + item.file.getFullPathName());

    task = std::make_unique<InstallerTransfer> (item.url, item.file, RequestOptions(), this);
}

int DownloadRequest::checkItem() const
{
    if (! isAcceptableInstallerUrl (item.url))
    {
        logError ("Refused installer address: " + item.url.getScheme() + " to " + item.url.getDomain());
        return insecureAddress;
    }

    if (item.signatureType != UpdateItem::edDsaSignature || item.signature.isEmpty())
    {
        logError ("Refused installer without an Ed25519 signature");
        return unsignedItem;
    }

    if (item.length <= 0)
    {
        logError ("Refused installer without a length");
        return invalidLength;
    }

    return downloaded;
}

int DownloadRequest::prepareFolder (const juce::File& folder, const juce::String& fileName)
{
    if (folder.createDirectory().failed())
    {
        logError ("Failed to create data directory");
        return folderNotCreated;
    }

    const auto freeBytes = folder.getBytesFreeOnVolume();

    // A negative free-space answer counts as zero. With 5000000 bytes free and a stated length of
    // 8000000, the result is notEnoughSpace.
    if ((juce::uint64) juce::jmax<juce::int64> (0, freeBytes) < (juce::uint64) item.length)
        return notEnoughSpace;

    if (fileName.isEmpty())
    {
        logError ("Failed to get file name");
        return noFileName;
    }

    return downloaded;
}

void DownloadRequest::fail (int code, const juce::File& folder)
{
    {
        const juce::ScopedLock guard (lock);
        // status becomes non-zero here, and handleAsyncUpdate takes that as the final report even
        // though no transfer ended.
        status = code;
    }

    if (folder != juce::File() && folder.isDirectory())
        folder.deleteRecursively();

    triggerAsyncUpdate();
}

void DownloadRequest::progress (juce::URL::DownloadTask*, juce::int64 done, juce::int64 total)
{
    {
        const juce::ScopedLock guard (lock);

        // Progress that arrives after the end was recorded is dropped, so it cannot overwrite the
        // counts of the final report.
        if (transferEnded)
            return;

        bytesDownloaded = done;
        totalLength = total;
    }

    triggerAsyncUpdate();
}

void DownloadRequest::finished (juce::URL::DownloadTask* endedTask, bool success)
{
    // The checks run here, on the transfer's thread, so that hashing a large installer never
    // holds up the message thread.
    const auto result = success ? checkInstaller (*endedTask) : (int) transferFailed;

    // A refused or broken installer is not left lying where it could be mistaken for a good one.
    if (result != downloaded)
        item.file.deleteFile();

    {
        const juce::ScopedLock guard (lock);
        transferEnded = true;
        status = result;
    }

    triggerAsyncUpdate();
}

int DownloadRequest::checkInstaller (const juce::URL::DownloadTask& endedTask) const
{
    const auto httpStatus = endedTask.statusCode();

    // Only 200 through 299 pass; a 404, for example, gives badReplyStatus before the file is
    // measured.
    if (httpStatus < firstSuccessStatus || httpStatus > lastSuccessStatus)
    {
        logError ("Installer download answered " + juce::String (httpStatus));
        return badReplyStatus;
    }

    const auto size = item.file.getSize();

    // The size must equal the feed's length exactly, so a shorter or longer file is refused before
    // the costly signature check.
    if (size != item.length)
    {
        logError ("Installer has " + juce::String (size) + " bytes, the feed states " + juce::String (item.length));
        return sizeMismatch;
    }

    if (const auto error = verifyEdSignature (item.file, item.signature, publicKey); error.isNotEmpty())
    {
        logError (error);
        return badSignature;
    }

    return downloaded;
}

void DownloadRequest::handleAsyncUpdate()
{
    // Without a listener nothing is read or marked, so delivered stays false.
    if (listener == nullptr)
        return;

    int code = downloaded;
    juce::int64 done = 0, total = 0;
    bool finalReport = false;

    {
        const juce::ScopedLock guard (lock);
        if (delivered)
            return;

        // A non-zero status without an ended transfer can only come from fail, so either case ends
        // the request.
        finalReport = transferEnded || status != downloaded;

        // Setting transferEnded here also silences later progress calls, and delivered makes every
        // later trigger return at once.
        if (finalReport)
            transferEnded = delivered = true;

        code = status;
        done = bytesDownloaded;
        total = totalLength;
    }

    // The listener may delete this request from the final report: nothing of it is touched after.
    if (finalReport)
        listener->downloadFinished (code, item);
    else
        listener->downloadProgress (item, done, total);
}
}
