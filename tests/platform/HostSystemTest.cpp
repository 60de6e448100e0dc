#include "platform/ProcFsProcessFinder.h"
#include "platform/XdgFileRevealer.h"
#include "platform/XdgSystemBrowser.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using zentrova::test::makeTempFolder;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

namespace
{
/** A process folder of its own: one entry per process id with the kernel's name file and, for the
    processes we may inspect, the link to the program. */
class FakeProcessFolder
{
public:
    // Every entry gets a newline-ended name file; only inspectable ones get an exe link, whose
    // target need not exist.
    void add (const juce::String& pid, const juce::String& name, bool inspectable)
    {
        const auto entry = folder.getChildFile (pid);
        entry.createDirectory();
        entry.getChildFile ("comm").replaceWithText (name + "\n");

        if (inspectable)
            juce::File::createSymbolicLink (entry.getChildFile ("exe"), "/opt/host/" + name, true);
    }

    juce::File folder = makeTempFolder ("proc");
};

/** A stand-in for xdg-open that writes its arguments and the files it inherited, then ends. */
juce::File writeOpener (const juce::File& folder, const juce::File& report)
{
    const auto script = folder.getChildFile ("opener");
    // $# and $1 give the argument count and first argument, and readlink lists the files open in
    // the script's own process; writing to .part and then moving it makes the report appear only
    // when whole.
    script.replaceWithText ("#!/bin/sh\n"
                            "{ echo \"$#\"; echo \"$1\"; readlink /proc/$$/fd/*; } > '" + report.getFullPathName() + ".part'\n"
                            "mv '" + report.getFullPathName() + ".part' '" + report.getFullPathName() + "'\n",
                            false, false, "\n");
    // The script is run directly, so it must be executable.
    script.setExecutePermission (true);
    return script;
}
}

TEST (ProcessFinder, MatchesInspectableProcessesByNameIgnoringCase)
{
    FakeProcessFolder proc;
    proc.add ("101", "Arena", true);
    proc.add ("102", "Avenue", false);
    // This entry is not named by a number, and the cases expect its process not to be found.
    proc.add ("self", "Wire", true);
    ProcFsProcessFinder finder (proc.folder);

    struct Case { const char* text; bool running; };
    const Case cases[] = {
        { "Arena", true },
        { "arena", true },
        { "ren", true },
        { "", true },
        { "Avenue", false },
        { "Wire", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (finder.isProcessRunning (c.text), c.running) << c.text;
}

TEST (ProcessFinder, ANameThatIsNoTextIsReadByteByByte)
{
    FakeProcessFolder proc;
    proc.add ("103", "placeholder", true);
    const char name[] = "Ar\xf0\x9f\n";
    // Written raw, without the string's terminating zero, so the name file holds exactly these
    // bytes.
    ASSERT_TRUE (proc.folder.getChildFile ("103").getChildFile ("comm").replaceWithData (name, sizeof (name) - 1));

    ProcFsProcessFinder finder (proc.folder);
    EXPECT_TRUE (finder.isProcessRunning ("Ar"));
    EXPECT_TRUE (finder.isProcessRunning (juce::String ("Ar") + juce::String::charToString (0xf0)));
    EXPECT_FALSE (finder.isProcessRunning ("Arena"));
}

TEST (ProcessFinder, NothingInspectableMeansNothingRuns)
{
    FakeProcessFolder proc;
    // The only entry has no exe link, so even the empty text finds nothing.
    proc.add ("7", "Arena", false);
    EXPECT_FALSE (ProcFsProcessFinder (proc.folder).isProcessRunning (""));
}

TEST (ProcessFinder, FindsThisTestInTheSystemsProcessTable)
{
    ProcFsProcessFinder finder;
    // The running test binary is expected to carry this text in its process name.
    EXPECT_TRUE (finder.isProcessRunning ("TEST_PLATFORM"));
    EXPECT_FALSE (finder.isProcessRunning ("no-such-process-zentrova"));
}

TEST (FileRevealer, HandsTheFolderOverAsOneArgumentAndNoOpenFiles)
{
    const auto root = makeTempFolder ("reveal");
    const auto report = root.getChildFile ("report.txt");
    // The quotes, semicolon and command substitution would act only if a shell read the name; the
    // test expects them to arrive verbatim.
    const auto folder = root.getChildFile ("Footage $(touch pwned) 'x'; rm -rf ~");
    folder.getChildFile ("pack.zip").create();
    const auto held = root.getChildFile ("held-open.txt");
    held.create();
    // Held open across the reveal; the opener's report must not list it.
    const int descriptor = open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (descriptor, 0);

    XdgFileRevealer revealer (writeOpener (root, report).getFullPathName());
    // The file inside is passed in, and the opener is expected to receive its folder.
    ASSERT_TRUE (revealer.reveal (folder.getChildFile ("pack.zip")));
    ASSERT_TRUE (waitUntil ([&] { return report.existsAsFile(); }, webWaitMs));
    close (descriptor);

    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], folder.getFullPathName());
    EXPECT_FALSE (lines.contains (held.getFullPathName()));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_TRUE (waitUntil ([&] { return revealer.getNumRunningOpeners() == 0; }, webWaitMs));
}

TEST (FileRevealer, MissingOpenerReportsFailure)
{
    XdgFileRevealer revealer ("/nonexistent/zentrova-opener");
    EXPECT_FALSE (revealer.reveal (makeTempFolder ("reveal-missing")));
}

TEST (SystemBrowser, HandsOnlyWebAddressesOverAsOneArgument)
{
    const auto root = makeTempFolder ("browser");
    const auto report = root.getChildFile ("report.txt");
    XdgSystemBrowser browser (writeOpener (root, report).getFullPathName());

    // Non-web schemes, an http address with no host, and the empty address are all refused.
    for (const auto* refused : { "file:///etc/passwd", "javascript:alert(1)", "zentrova://assets/x",
                                 "ftp://example.com/a", "http://", "" })
        EXPECT_FALSE (browser.open (juce::URL (refused))) << refused;

    // No refused address reached the opener.
    EXPECT_FALSE (report.exists());

    const juce::String page ("https://example.com/a b?q=$(touch pwned)&x='1'");
    ASSERT_TRUE (browser.open (juce::URL (page)));
    ASSERT_TRUE (waitUntil ([&] { return report.existsAsFile(); }, webWaitMs));

    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    EXPECT_EQ (lines[0], "1");
    // Expected in the form juce::URL gives with its parameters included.
    EXPECT_EQ (lines[1], juce::URL (page).toString (true));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_TRUE (waitUntil ([&] { return browser.getNumRunningOpeners() == 0; }, webWaitMs));
}
