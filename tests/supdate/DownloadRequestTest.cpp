/*
 * Drives supdate::DownloadRequest against a local FakeServer and checks what reaches the listener
 * and the download folder. The fixture points ZENTROVA_API_URL at the server, serves a generated
 * installer, and builds items signed with a test key pair. download() starts a request and waits
 * for its finish report. It then pumps messages, so a second report or a late progress call would
 * be seen before the counts are checked. A table of refusal cases checks that each tampered item
 * gives its status and leaves no file behind. The last tests cover getDownloadFileName and
 * isPlainFileName directly.
 */
#include "service/ServiceConfig.h"
#include "supdate/DownloadFileName.h"
#include "supdate/DownloadRequest.h"
#include "tests/supdate/SigningSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

// 100,000 bytes keeps the transfer quick while leaving room to stop or stall it partway through.
constexpr size_t installerBytes = 100 * 1000;
// 2^62 bytes, used as a stated length no free-space check can satisfy.
constexpr juce::int64 moreThanAnyDisk = juce::int64 (1) << 62;

std::string makeInstallerBytes()
{
    // Each byte is (i * 7919) % 251, a value from 0 to 250, so the content varies and a truncated
    // or reordered copy fails the comparison. For example, i = 1 gives 7919 - 31 * 251 = 138.
    std::string bytes (installerBytes, '\0');

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) ((i * 7919) % 251);

    return bytes;
}

class RecordingDownloadListener : public supdate::DownloadRequest::Listener
{
public:
    void downloadProgress (const supdate::UpdateItem&, juce::int64, juce::int64) override
    {
        // This is sticky: once a progress call arrives after any finish report, it stays true for
        // the rest of the run.
        progressAfterFinish = progressAfterFinish || finishedCalls > 0;
        ++progressCalls;
    }

    void downloadFinished (int newStatus, const supdate::UpdateItem& newItem) override
    {
        ++finishedCalls;
        status = newStatus;
        item = newItem;
        // Recorded at the moment of the report, so tests can require finish reports to be
        // delivered on the message thread.
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int progressCalls = 0;
    int finishedCalls = 0;
    bool progressAfterFinish = false;
    // Stays at -1 until downloadFinished stores a status.
    int status = -1;
    supdate::UpdateItem item;
    bool onMessageThread = false;
};

class DownloadRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable must be set before reloadFromEnvironment, or the configuration keeps the
        // old address. The insecure-address and redirect cases below both rely on this server
        // being the configured API.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        server.on ("GET", "/files/Setup-1.0.104.exe", FakeReply::text (installer, "application/octet-stream"));
    }

    /** An item for the served installer, signed with the test key. */
    supdate::UpdateItem makeItem (const std::string& path = "/files/Setup-1.0.104.exe") const
    {
        supdate::UpdateItem item;
        item.url = juce::URL (server.url() + path);
        item.version = { 1, 0, 104 };
        item.os = supdate::UpdateItem::windowsX64;
        item.length = (juce::int64) installer.size();
        // The signature covers exactly the served bytes and the length matches their size, so an
        // unaltered item passes every check. Each refusal case changes one of these.
        item.signature = keys.sign (installer);
        item.signatureType = supdate::UpdateItem::edDsaSignature;
        return item;
    }

    void startDownload (const supdate::UpdateItem& item)
    {
        // Assigning a new request destroys any previous one. The test on deleting a running
        // download shows that destroying a request stops it without a report.
        request = std::make_unique<supdate::DownloadRequest> (item, base, keys.getPublicKey());
        request->setListener (&listener);
        request->start();
    }

    void download (const supdate::UpdateItem& item)
    {
        startDownload (item);
        // The finish report arrives asynchronously, so this waits for it. If the wait fails, the
        // ASSERT ends the helper before the counts below are read.
        ASSERT_TRUE (waitUntil ([this] { return listener.finishedCalls > 0; }));
        // Pumping after the first report lets any further queued callback arrive, so the checks
        // that follow would catch a duplicate finish or a late progress call.
        zentrova::test::pumpMessages();
        EXPECT_EQ (1, listener.finishedCalls);
        EXPECT_FALSE (listener.progressAfterFinish);
        EXPECT_TRUE (listener.onMessageThread);
    }

    juce::Array<juce::File> filesBelowBase() const
    {
        // Searches recursively and counts files only, so empty folders left under base are not
        // counted.
        return base.findChildFiles (juce::File::findFiles, true);
    }

    const std::string installer = makeInstallerBytes();
    const zentrova::test::TestKeyPair keys;
    FakeServer server;
    juce::File base = zentrova::test::makeTempFolder ("application_downloads");
    RecordingDownloadListener listener;
    std::unique_ptr<supdate::DownloadRequest> request;
};

TEST_F (DownloadRequestTest, ASignedInstallerOfTheStatedLengthLandsInAFreshFolderOfItsOwn)
{
    zentrova::test::CapturedDiagnostics diagnostics;
    download (makeItem());

    ASSERT_EQ (supdate::DownloadRequest::downloaded, listener.status);
    const auto folder = listener.item.dataDirectory;
    EXPECT_EQ (base, folder.getParentDirectory());
    EXPECT_TRUE (folder.getFileName().matchesWildcard ("????????????????????????????????", false));
    EXPECT_TRUE (folder.getFileName().containsOnly ("0123456789abcdef")) << folder.getFileName();
    EXPECT_EQ (folder.getChildFile ("Setup-1.0.104.exe"), listener.item.file);

    juce::MemoryBlock written;
    ASSERT_TRUE (listener.item.file.loadFileAsData (written));
    EXPECT_EQ (installer, std::string (static_cast<const char*> (written.getData()), written.getSize()));
    EXPECT_TRUE (diagnostics.contains ("[INFO] Downloading to: " + listener.item.file.getFullPathName()));
    // The no-extension warning, matched by its exact wording, must not appear for a name that
    // already ends in .exe.
    EXPECT_FALSE (diagnostics.contains ("downlaod"));
}

TEST_F (DownloadRequestTest, AnInstallerWithoutExtensionIsSavedAsExeWithOneWarning)
{
    server.on ("GET", "/files/Setup", FakeReply::text (installer, "application/octet-stream"));
    zentrova::test::CapturedDiagnostics diagnostics;
    download (makeItem ("/files/Setup"));

    ASSERT_EQ (supdate::DownloadRequest::downloaded, listener.status);
    EXPECT_EQ (listener.item.dataDirectory.getChildFile ("Setup.exe"), listener.item.file);
    const auto text = diagnostics.text();
    const juce::String warning ("[WARNING] No valid downlaod extension found on: Setup using: .exe");
    EXPECT_TRUE (text.contains (warning)) << text;
    // Since the text contains the warning, equal first and last positions mean it was logged
    // exactly once.
    EXPECT_EQ (text.indexOf (warning), text.lastIndexOf (warning)) << text;
}

TEST_F (DownloadRequestTest, EveryDownloadGetsAFolderOfItsOwn)
{
    download (makeItem());
    const auto first = listener.item.dataDirectory;
    // Resets the counts on the same listener object the new request will be given.
    listener = {};
    download (makeItem());

    EXPECT_EQ (supdate::DownloadRequest::downloaded, listener.status);
    EXPECT_NE (first, listener.item.dataDirectory);
    // One installer in each of the two folders gives exactly two files.
    EXPECT_EQ (2, filesBelowBase().size());
}

struct RefusalCase
{
    const char* name;
    // arrange alters the valid item from makeItem and may add server routes, so that exactly one
    // check fails.
    std::function<void (supdate::UpdateItem&, FakeServer&, const zentrova::test::TestKeyPair&)> arrange;
    int expectedStatus;
    // Whether any request should reach the server. False means the item must be refused before a
    // connection is made.
    bool reachesServer;
};

const std::vector<RefusalCase> refusalCases = {
    { "a signature over other bytes",
      [] (auto& item, auto&, const auto& keys) { item.signature = keys.sign ("something else"); },
      supdate::DownloadRequest::badSignature, true },
    { "a signature by another key",
      [] (auto& item, auto&, const auto&) { item.signature = zentrova::test::TestKeyPair().sign (makeInstallerBytes()); },
      supdate::DownloadRequest::badSignature, true },
    { "a signature that is no base64",
      [] (auto& item, auto&, const auto&) { item.signature = "not a signature"; },
      supdate::DownloadRequest::badSignature, true },
    { "no signature",
      [] (auto& item, auto&, const auto&) { item.signature = {}; item.signatureType = supdate::UpdateItem::noSignature; },
      supdate::DownloadRequest::unsignedItem, false },
    { "a DSA signature only",
      [] (auto& item, auto&, const auto&) { item.signatureType = supdate::UpdateItem::dsaSignature; },
      supdate::DownloadRequest::unsignedItem, false },
    { "a size that differs from the feed's length",
      [] (auto& item, auto&, const auto&) { item.length += 1; },
      supdate::DownloadRequest::sizeMismatch, true },
    { "a 404 with an HTML page",
      [] (auto& item, auto& server, const auto&)
      {
          // The 404 reply carries a body, so the status code alone has to cause the refusal.
          server.on ("GET", "/files/Missing.exe", FakeReply::text ("<html><body>Not found</body></html>", "text/html", 404));
          item.url = juce::URL (server.url() + "/files/Missing.exe");
      },
      supdate::DownloadRequest::badReplyStatus, true },
    { "a redirect to plain http on another host",
      [] (auto& item, auto& server, const auto&)
      {
          // The redirect goes to the same port under the name localhost, which counts as another
          // host and uses plain http. Following it is reported as a failed transfer.
          server.on ("GET", "/files/Moved.exe",
                     FakeReply::redirect ("http://localhost:" + std::to_string (server.port()) + "/files/Setup-1.0.104.exe"));
          item.url = juce::URL (server.url() + "/files/Moved.exe");
      },
      supdate::DownloadRequest::transferFailed, true },
    { "an http URL to another host",
      [] (auto& item, auto& server, const auto&)
      { item.url = juce::URL ("http://localhost:" + std::to_string (server.port()) + "/files/Setup-1.0.104.exe"); },
      supdate::DownloadRequest::insecureAddress, false },
    { "a local file URL",
      [] (auto& item, auto&, const auto&) { item.url = juce::URL ("file:///etc/hostname"); },
      supdate::DownloadRequest::insecureAddress, false },
    { "a negative length", [] (auto& item, auto&, const auto&) { item.length = -1; },
      supdate::DownloadRequest::invalidLength, false },
    { "no length", [] (auto& item, auto&, const auto&) { item.length = 0; },
      supdate::DownloadRequest::invalidLength, false },
    { "a length beyond the free space", [] (auto& item, auto&, const auto&) { item.length = moreThanAnyDisk; },
      supdate::DownloadRequest::notEnoughSpace, false },
    { "a URL without a path",
      [] (auto& item, auto& server, const auto&) { item.url = juce::URL (server.url()); },
      supdate::DownloadRequest::noFileName, false },
    { "a transfer that breaks off",
      [] (auto& item, auto& server, const auto& keys)
      {
          auto reply = FakeReply::text (makeInstallerBytes(), "application/octet-stream");
          // The reply stops after 50,000 of the 100,000 bytes.
          reply.stopAfter = installerBytes / 2;
          server.on ("GET", "/files/Broken.exe", reply);
          item.url = juce::URL (server.url() + "/files/Broken.exe");
          // The signature covers the full bytes, so the broken transfer is the only fault in this
          // case.
          item.signature = keys.sign (makeInstallerBytes());
      },
      supdate::DownloadRequest::transferFailed, true },
};

TEST_F (DownloadRequestTest, InstallersThatCannotBeProvenGenuineAreRefusedAndRemoved)
{
    for (const auto& refusal : refusalCases)
    {
        SCOPED_TRACE (refusal.name);
        // Each case starts from an empty request log, a reset listener and an empty base folder,
        // so the checks see only this case's effects.
        server.clearRequests();
        listener = {};
        base.deleteRecursively();
        base.createDirectory();

        auto item = makeItem();
        refusal.arrange (item, server, keys);
        download (item);

        EXPECT_EQ (refusal.expectedStatus, listener.status);
        EXPECT_EQ (refusal.reachesServer, server.requestCount() > 0);
        // On failure, the message prints the first leftover file.
        EXPECT_TRUE (filesBelowBase().isEmpty()) << filesBelowBase()[0].getFullPathName();

        // Cases refused before any request must leave no folder either. Cases that reached the
        // server are only checked for files.
        if (! refusal.reachesServer)
        {
            EXPECT_TRUE (base.findChildFiles (juce::File::findDirectories, false).isEmpty());
        }
    }
}

TEST_F (DownloadRequestTest, ARedirectBackToTheApiIsFollowed)
{
    // A relative redirect to the served installer on the same server is followed.
    server.on ("GET", "/files/latest.exe", FakeReply::redirect ("/files/Setup-1.0.104.exe"));
    download (makeItem ("/files/latest.exe"));

    EXPECT_EQ (supdate::DownloadRequest::downloaded, listener.status);
    // The file is named after the item's URL, not the redirect target, and the redirect costs a
    // second request.
    EXPECT_EQ ("latest.exe", listener.item.file.getFileName());
    EXPECT_EQ (2u, server.requestCount());
}

TEST_F (DownloadRequestTest, ARefusedConnectionIsReportedAsAFailedTransfer)
{
    std::string closedUrl;
    {
        // The server is destroyed at the end of this block, so its address no longer accepts
        // connections.
        FakeServer gone;
        closedUrl = gone.url();
    }

    // Both the configured API address and the item's URL point at the closed port, so the refusal
    // comes from the connection, not from the address check.
    setenv ("ZENTROVA_API_URL", closedUrl.c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    auto item = makeItem();
    item.url = juce::URL (closedUrl + "/files/Setup-1.0.104.exe");
    download (item);

    EXPECT_EQ (supdate::DownloadRequest::transferFailed, listener.status);
}

TEST_F (DownloadRequestTest, StartingTwiceStartsOneTransfer)
{
    startDownload (makeItem());
    // A second start on the same request must still give one report, one server request and one
    // file.
    request->start();
    ASSERT_TRUE (waitUntil ([this] { return listener.finishedCalls > 0; }));
    zentrova::test::pumpMessages();

    EXPECT_EQ (1, listener.finishedCalls);
    EXPECT_EQ (1u, server.requestCount());
    EXPECT_EQ (1, filesBelowBase().size());
}

TEST_F (DownloadRequestTest, DeletingARunningDownloadStopsItWithoutAReport)
{
    auto reply = FakeReply::text (installer, "application/octet-stream");
    // The reply pauses after 25,000 bytes. Waiting for the server's stall count makes sure the
    // request is mid-transfer when it is destroyed.
    reply.stallAfter = installerBytes / 4;
    server.on ("GET", "/files/Slow.exe", reply);
    startDownload (makeItem ("/files/Slow.exe"));
    ASSERT_TRUE (waitUntil ([this] { return server.stalled() > 0; }));

    // The request is destroyed before the stall is released, so the transfer cannot finish.
    // Pumping afterwards shows that no report was queued.
    request.reset();
    server.releaseStalls();
    zentrova::test::pumpMessages();
    EXPECT_EQ (0, listener.finishedCalls);
}

TEST (DownloadFileName, TakesTheLastPieceOfThePathAsOnePlainName)
{
    // A query is not part of the name, so "download?id=7" becomes download.exe. ".EXE" is not
    // taken as the extension, so it gains ".exe". Percent escapes stay as they are. A URL with no
    // path, or only "/", gives an empty name. A trailing slash, "..", a leading dot or a backslash
    // falls back to installer.exe.
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "https://e.com/files/Setup-1.0.104.exe", "Setup-1.0.104.exe" },
        { "https://e.com/files/Zentrova.dmg", "Zentrova.dmg" },
        { "https://e.com/download?id=7", "download.exe" },
        { "https://e.com/files/Setup.EXE", "Setup.EXE.exe" },
        { "https://e.com/a%2F..%2Fb.exe", "a%2F..%2Fb.exe" },
        { "https://e.com", "" },
        { "https://e.com/", "" },
        { "https://e.com/files/", "installer.exe" },
        { "https://e.com/files/..", "installer.exe" },
        { "https://e.com/.profile.exe", "installer.exe" },
        { "https://e.com/a\\b.exe", "installer.exe" },
    };

    for (const auto& [url, expected] : cases)
        EXPECT_EQ (juce::String (expected), supdate::getDownloadFileName (juce::URL (url))) << url;
}

TEST (DownloadFileName, WarnsWhenItAddsTheExtension)
{
    zentrova::test::CapturedDiagnostics diagnostics;
    supdate::getDownloadFileName (juce::URL ("https://e.com/download?id=7"));
    // Only the name taken from the path appears in the warning; the query is left out.
    EXPECT_TRUE (diagnostics.contains ("[WARNING] No valid downlaod extension found on: download using: .exe"))
        << diagnostics.text();
}

TEST (DownloadFileName, PlainNamesHaveNoSeparatorsLeadingDotsOrControlCharacters)
{
    // Inner dots and spaces are allowed.
    for (const auto* plain : { "Setup.exe", "a b.exe", "x..y" })
        EXPECT_TRUE (supdate::isPlainFileName (plain)) << plain;

    // Empty names, dot-only names, names with a leading dot, either slash, or control characters
    // such as a newline or tab are rejected.
    for (const auto* unsafe : { "", ".", "..", ".hidden", "a/b", "a\\b", "a\nb", "a\tb" })
        EXPECT_FALSE (supdate::isPlainFileName (unsafe)) << unsafe;
}
}
