/*
 * Checks the spdlog setup: initLogging creates the logs folder under the app data folder and
 * writes a first "Started" line that reaches disk without a manual flush, at info level on a
 * logger named default; createFileLogger rotates at rotationBytes into a single backup; and a bad
 * name or folder returns an error text while the existing default logger stays in place. The tests
 * read the files back from disk, polling with waitUntil where no flush is requested.
 */
#include "service/AppDataFolder.h"
#include "service/Logging.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace
{
// 5 × 1024 × 1024 bytes, the size at which the log file is expected to rotate.
constexpr juce::int64 rotationBytes = 5242880;

juce::String readAll (const juce::File& file)
{
    // A missing file reads as empty, so polls made before the file exists just keep waiting.
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

/** About 5.5 MB of lines of 1 KB: more than one file's worth, less than two. */
void writeOneRotationOfLines()
{
    // 5300 lines of 1000 characters is 5,300,000 bytes before prefixes, above the 5,242,880-byte
    // limit and below twice it, so exactly one rotation happens.
    constexpr int lineCount = 5300;
    const std::string line (1000, 'x');

    for (int i = 0; i < lineCount; ++i)
        spdlog::info ("{}", line);

    // Flushing makes the file sizes checked afterwards include every line.
    spdlog::default_logger()->flush();
}
}

TEST (Logging, StartUpCreatesTheLogFolderAndTheStartedLineReachesTheDiskWithoutAnExplicitFlush)
{
    const auto logs = getAppDataFolder().getChildFile ("logs");
    // Deleting the folder first shows that initLogging creates it.
    logs.deleteRecursively();

    // An empty string means no error.
    EXPECT_EQ (initLogging(), "");

    const auto file = logs.getChildFile ("Zentrova.log");
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return readAll (file).contains ("Started"); }));

    const auto firstLine = readAll (file).upToFirstOccurrenceOf ("\n", false, false);
    // The first line must be the Started message, with the logger name and level just before it.
    EXPECT_TRUE (firstLine.endsWith ("[default] [info] Started")) << firstLine;
    EXPECT_EQ (spdlog::default_logger()->name(), "default");
    EXPECT_EQ (spdlog::get_level(), spdlog::level::info);
    EXPECT_EQ (spdlog::default_logger()->level(), spdlog::level::info);

    spdlog::debug ("below the level");
    spdlog::info ("a later line");
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return readAll (file).contains ("a later line"); }));
    // The debug line was logged before the later line that has already arrived, so its absence
    // shows info is the cutoff.
    EXPECT_FALSE (readAll (file).contains ("below the level"));
}

TEST (Logging, TheFileRotatesAtFiveMebibytesIntoOneBackupThatIsReplacedEachTime)
{
    const auto folder = zentrova::test::makeTempFolder ("rotation");
    const auto file = folder.getChildFile ("Zentrova.log");
    const auto backup = folder.getChildFile ("Zentrova.1.log");
    // On success this becomes the default logger, which is why the plain spdlog::info calls below
    // write into the temp folder.
    ASSERT_EQ (createFileLogger ({ "Zentrova", folder }), "");

    spdlog::info ("first generation");
    writeOneRotationOfLines();

    // After the first batch, the line written before it has moved into the backup, which stays
    // within the limit while the live file holds less than half of it.
    EXPECT_TRUE (readAll (backup).contains ("first generation"));
    EXPECT_LE (backup.getSize(), rotationBytes);
    EXPECT_LT (file.getSize(), rotationBytes / 2);

    spdlog::info ("second generation");
    writeOneRotationOfLines();

    const auto backupText = readAll (backup);
    EXPECT_TRUE (backupText.contains ("second generation"));
    // The second rotation replaces the backup instead of adding another, so the first generation
    // is gone and only two files exist.
    EXPECT_FALSE (backupText.contains ("first generation"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (Logging, AFolderThatCannotHoldTheLogGivesAnErrorTextAndKeepsTheLoggerThatWasThere)
{
    const auto base = zentrova::test::makeTempFolder ("unwritable");
    const auto fileInTheWay = base.getChildFile ("occupied");
    ASSERT_TRUE (fileInTheWay.replaceWithText ("not a folder"));
    const auto folderWithLogFolder = base.getChildFile ("taken");
    // A directory with the log file's name makes opening the file fail even though its folder
    // exists.
    ASSERT_TRUE (folderWithLogFolder.getChildFile ("Zentrova.log").createDirectory().wasOk());

    const auto before = spdlog::default_logger();

    struct Case
    {
        LoggerOptions options;
        juce::String expectedStart;
    };

    // In order: an empty name fails before any folder is made, a folder under a plain file and the
    // plain file itself cannot be created as folders, and a folder whose log path is a directory
    // cannot open the file.
    const Case cases[] = {
        { { "", base.getChildFile ("unnamed") }, "Name not set." },
        { { "Zentrova", fileInTheWay.getChildFile ("logs") }, "Failed to create log directory: " },
        { { "Zentrova", fileInTheWay }, "Failed to create log directory: " },
        { { "Zentrova", folderWithLogFolder }, "Failed to open log file: " },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        // Errors come back as text: nothing may throw, and the default logger must still be the
        // very same object.
        EXPECT_NO_THROW (error = createFileLogger (c.options));
        EXPECT_TRUE (error.startsWith (c.expectedStart)) << error;
        EXPECT_EQ (spdlog::default_logger(), before);
    }

    // The empty-name case must be rejected before its folder is created.
    EXPECT_FALSE (base.getChildFile ("unnamed").exists());
}
