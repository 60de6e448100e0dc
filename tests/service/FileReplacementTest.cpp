/*
 * Tests that FileReplacement::replace writes the target even when a symbolic link sits at its
 * temporary path. lstatMode inspects paths without following links. Each case plants a link at
 * temporaryFileFor(target), dangling or pointing at another file. After the replace, the target
 * must be a regular 0600 file with the new bytes, the temporary path must be gone, and the link's
 * target must be neither created nor changed.
 */
#include "service/FileReplacement.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** Type and permission bits of the file itself, not of what a link points to; 0 when there is none. */
mode_t lstatMode (const juce::File& file)
{
    struct stat info {};
    // lstat reports on a link itself rather than what it points to; a failed call, as for a
    // missing path, gives 0.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

TEST (FileReplacement, ALinkAtTheTemporaryPathIsReplacedNotFollowed)
{
    struct Case
    {
        const char* what;
        bool linkTargetExists;
    };

    const Case cases[] = {
        { "a dangling link", false },
        { "a link to a file of someone else's", true },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto target = zentrova::test::makeTempFolder ("replaced").getChildFile ("owned.txt");
        const auto linkTarget = zentrova::test::makeTempFolder ("elsewhere").getChildFile ("theirs.txt");
        ASSERT_TRUE (target.replaceWithText ("old", false, false, nullptr));

        if (row.linkTargetExists)
        {
            ASSERT_TRUE (linkTarget.replaceWithText ("theirs", false, false, nullptr));
        }

        // Creates the link at the temporary path, pointing to linkTarget, overwriting anything
        // already there.
        ASSERT_TRUE (linkTarget.createSymbolicLink (FileReplacement::temporaryFileFor (target), true));

        const std::string bytes = "new secret";
        EXPECT_TRUE (FileReplacement::replace (target, bytes.data(), bytes.size()));

        EXPECT_EQ (target.loadFileAsString(), "new secret");
        EXPECT_EQ (lstatMode (target) & S_IFMT, (mode_t) S_IFREG);
        EXPECT_EQ (lstatMode (target) & 0777, 0600u) << "the file may hold secrets";
        // 0 means nothing, not even a link, is left at the temporary path.
        EXPECT_EQ (lstatMode (FileReplacement::temporaryFileFor (target)), 0u);
        // A dangling link's target must not be created by the write, and an existing one must
        // still be there.
        EXPECT_EQ (linkTarget.existsAsFile(), row.linkTargetExists);

        if (row.linkTargetExists)
        {
            EXPECT_EQ (linkTarget.loadFileAsString(), "theirs");
        }
    }
}
}
