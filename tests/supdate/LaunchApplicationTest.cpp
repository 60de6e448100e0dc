/*
 * Tests that launching a program hands it each argument untouched, with no shell pass over them,
 * and that a missing or unrunnable program yields a message instead of a process. A shell script
 * written into a per-test temporary folder records its arguments to a file. The fixture puts that
 * file's path in an environment variable during SetUp, and the tests poll until the file appears.
 * The last test checks the quoting used only when describing a command line in the diagnostics.
 */
#include "supdate/LaunchApplication.h"
#include "tests/supdate/SigningSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zentrova::test::waitUntil;

/** A program that writes its arguments, one per line, into the file named by an environment
    variable, and renames it into place when complete. */
juce::File writeArgumentRecorder (const juce::File& folder, const juce::String& name)
{
    // The script writes a .part file and then renames it, so the polling in waitForArguments never
    // reads a half-written list. printf with "$@" prints each argument intact on a line of its
    // own.
    const auto script = folder.getChildFile (name);
    script.replaceWithText ("#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > \"$ZENTROVA_TEST_ARGUMENTS.part\"\n"
                            "mv \"$ZENTROVA_TEST_ARGUMENTS.part\" \"$ZENTROVA_TEST_ARGUMENTS\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

class LaunchApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before each test and removed in TearDown, so the launched child inherits the path of
        // this test's own record file.
        setenv ("ZENTROVA_TEST_ARGUMENTS", recorded.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { unsetenv ("ZENTROVA_TEST_ARGUMENTS"); }

    juce::StringArray waitForArguments() const
    {
        // The launch returns before the child has run, so the test polls until the rename lands.
        // trimEnd drops printf's final newline before the text is split into lines.
        EXPECT_TRUE (waitUntil ([this] { return recorded.existsAsFile(); }, zentrova::test::webWaitMs));
        return juce::StringArray::fromLines (recorded.loadFileAsString().trimEnd());
    }

    juce::File folder = zentrova::test::makeTempFolder ("launch folder");
    juce::File recorded = folder.getChildFile ("arguments.txt");
};

TEST_F (LaunchApplicationTest, TheProgramReceivesEachArgumentUnchangedAndInOrder)
{
    zentrova::test::CapturedDiagnostics diagnostics;
    const auto program = writeArgumentRecorder (folder, "Helper With Blanks.exe");
    // Blanks, embedded quotes, a command substitution and a separator: any shell pass over these
    // would split, strip or execute them.
    const juce::StringArray arguments { "/path with blanks/Zentrova", "\"already quoted\"", "$(touch injected)", "a;b" };

    EXPECT_EQ ("", supdate::launchApplication (program, arguments));

    EXPECT_EQ (arguments, waitForArguments());
    // Had anything run the arguments through a shell, $(touch injected) would have created this
    // file in the working directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    // Each part is wrapped in double quotes exactly once; the argument that already has quotes
    // keeps them and is not wrapped again.
    EXPECT_TRUE (diagnostics.contains ("[INFO] Launching application: \"" + program.getFullPathName()
                                       + "\" \"/path with blanks/Zentrova\" \"already quoted\" \"$(touch injected)\" \"a;b\""))
        << diagnostics.text();
    EXPECT_TRUE (diagnostics.contains ("[INFO] Waiting for input"));
    EXPECT_TRUE (diagnostics.contains ("[INFO] Input ready, process is launched"));
}

TEST_F (LaunchApplicationTest, AProgramThatDoesNotExistOrCannotRunIsNotStarted)
{
    EXPECT_EQ ("Application to launch doesn't exist", supdate::launchApplication (folder.getChildFile ("absent"), {}));
    EXPECT_EQ ("Application to launch doesn't exist", supdate::launchApplication (juce::File(), {}));

    const auto notExecutable = writeArgumentRecorder (folder, "plain.exe");
    notExecutable.setExecutePermission (false);
    // The script exists but has no execute permission, so process creation itself fails and the
    // system's error text is appended to the message.
    EXPECT_EQ ("Failed to create process: Permission denied", supdate::launchApplication (notExecutable, {}));

    const auto badInterpreter = folder.getChildFile ("broken.exe");
    badInterpreter.replaceWithText ("#!/nonexistent/interpreter\n", false, false, "\n");
    badInterpreter.setExecutePermission (true);
    // With an interpreter line that names a missing path, the exec reports no such file even
    // though the script itself exists.
    EXPECT_EQ ("Failed to create process: No such file or directory", supdate::launchApplication (badInterpreter, {}));

    // None of the failed launches may have run the recorder.
    EXPECT_FALSE (recorded.exists());
}

TEST (LaunchCommandLine, QuotesEachPartOnceForTheDiagnostics)
{
    EXPECT_EQ ("\"a b\"", supdate::quoteArgument ("a b"));
    EXPECT_EQ ("\"quoted\"", supdate::quoteArgument ("\"quoted\""));
    // An empty argument still becomes a pair of quotes, so it stays visible as a separate part.
    EXPECT_EQ ("\"\"", supdate::quoteArgument (""));
    EXPECT_EQ ("\"/bin/x\" \"1\" \"\"", supdate::describeCommandLine (juce::File ("/bin/x"), { "1", "" }));
}
}
