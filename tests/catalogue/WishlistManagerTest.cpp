/*
 * Tests that WishlistManager keeps ids as text joined by '|', and that it reads that file back
 * byte for byte. Each change through add, remove, clear or reload notifies listeners, and add and
 * remove save even when they change nothing. Invalid ids are refused. A folder at the file's path
 * is left alone. Saving goes through a temporary file renamed over the list, so a crash before the
 * rename, or a reader that opened the old file, still sees the old list whole.
 */
#include "catalogue/WishlistManager.h"
#include "service/AppDataFolder.h"
#include "service/FileReplacement.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Counts wishlistChanged calls so a test can check how many notifications a sequence of calls
// produced.
class ChangeCounter final : public WishlistManager::Listener
{
public:
    void wishlistChanged() override { ++changes; }
    int changes = 0;
};

// The file's raw content as a String, so a test compares exactly what save wrote.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

class Wishlist : public ::testing::Test
{
protected:
    juce::File folder = zentrova::test::makeTempFolder ("wishlist");
    // Each test's list file is named by WishlistManager::fileName inside a folder from the test
    // helper.
    juce::File file = folder.getChildFile (WishlistManager::fileName);
};
}

TEST_F (Wishlist, FileRoundTripsByteForByte)
{
    // Empty ids before, between or after separators survive reading, though add refuses an empty
    // id; each case must also save back to the same bytes.
    struct Case { const char* bytes; juce::StringArray ids; };
    const Case cases[] = {
        { "101|102", { "101", "102" } },
        { "", {} },
        { "7", { "7" } },
        { "a||b", { "a", "", "b" } },
        { "a|", { "a", "" } },
        { "|a", { "", "a" } },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.bytes, false, false, nullptr));
        WishlistManager wishlist (file);
        EXPECT_EQ (wishlist.getIds(), c.ids) << c.bytes;

        // Deleting first means the bytes checked below can only have come from save.
        file.deleteFile();
        wishlist.save();
        EXPECT_EQ (bytesOf (file), c.bytes);
        // The size equals the text length, so save adds no byte-order mark or line end.
        EXPECT_EQ (file.getSize(), (juce::int64) strlen (c.bytes));
    }
}

TEST_F (Wishlist, AFileThatIsNotUtf8ReadsAsEightBitTextAndReadsBackTheSame)
{
    // An overlong four-byte form that the framework's own check lets through, a zero byte, Latin-1.
    const char bytes[] = "\xf0\x8e\xaa\x8e" "A|gr\xfc\xdf|a\0b";
    // Subtracting one drops the literal's closing terminator but keeps the zero byte inside the
    // data.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    WishlistManager wishlist (file);
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    juce::StringArray expected;
    expected.add (utf8 ("\xc3\xb0\xc2\x8e\xc2\xaa\xc2\x8e" "A"));
    expected.add (utf8 ("gr\xc3\xbc\xc3\x9f"));
    expected.add (utf8 ("a\xef\xbf\xbd" "b"));
    EXPECT_EQ (wishlist.getIds(), expected);

    wishlist.add ("101");
    // After add saves, a fresh manager reads back the same ids, including those first read as
    // eight-bit text.
    EXPECT_EQ (WishlistManager (file).getIds(), wishlist.getIds());
}

TEST_F (Wishlist, MissingFileGivesAnEmptyList)
{
    WishlistManager wishlist (file);
    EXPECT_EQ (wishlist.size(), 0);
    // Loading a missing file creates nothing.
    EXPECT_FALSE (file.exists());
}

TEST_F (Wishlist, AddOfAnExistingIdKeepsOneEntryButSavesAndNotifies)
{
    WishlistManager wishlist (file);
    ChangeCounter counter;
    wishlist.addListener (&counter);

    wishlist.add ("101");
    wishlist.add ("102");
    file.deleteFile();
    // The file is deleted before the repeated add, so the byte check below proves that this add
    // saved again.
    wishlist.add ("101");

    EXPECT_EQ (wishlist.getIds(), juce::StringArray ({ "101", "102" }));
    // Three adds give three notifications, though only two ids are stored.
    EXPECT_EQ (counter.changes, 3);
    EXPECT_EQ (bytesOf (file), "101|102");
    EXPECT_TRUE (wishlist.contains ("101"));
    // contains matches whole ids: "10" is a prefix of "101" yet is not found.
    EXPECT_FALSE (wishlist.contains ("10"));
    wishlist.removeListener (&counter);
}

TEST_F (Wishlist, EmptyIdOrIdHoldingTheSeparatorOrALoneSurrogateIsNotStored)
{
    WishlistManager wishlist (file);
    ChangeCounter counter;
    wishlist.addListener (&counter);

    // A lone surrogate, as an escape in a reply can give.
    constexpr juce::juce_wchar loneSurrogate = 0xd800;

    wishlist.add ("101");
    wishlist.add ("7|8");
    wishlist.add ("");
    wishlist.add ("10" + juce::String::charToString (loneSurrogate) + "1");

    EXPECT_EQ (wishlist.getIds(), juce::StringArray ({ "101" }));
    EXPECT_EQ (WishlistManager (file).getIds(), juce::StringArray ({ "101" }));
    EXPECT_EQ (bytesOf (file), "101");
    // Four adds but one notification: only the valid id notified.
    EXPECT_EQ (counter.changes, 1);
    wishlist.removeListener (&counter);
}

TEST_F (Wishlist, RemoveTakesEveryEqualEntryAndAnAbsentIdStillSaves)
{
    ASSERT_TRUE (file.replaceWithText ("a|b|a|A", false, false, nullptr));
    WishlistManager wishlist (file);
    ChangeCounter counter;
    wishlist.addListener (&counter);

    // Both "a" entries go while "A" stays, so removal compares case-sensitively.
    wishlist.remove ("a");
    EXPECT_EQ (bytesOf (file), "b|A");

    // With the file deleted, removing an id that is absent still writes the file again; both
    // removes notify.
    file.deleteFile();
    wishlist.remove ("zzz");
    EXPECT_EQ (bytesOf (file), "b|A");
    EXPECT_EQ (counter.changes, 2);
    wishlist.removeListener (&counter);
}

TEST_F (Wishlist, ClearDeletesTheFileAndNotifies)
{
    WishlistManager wishlist (file);
    wishlist.add ("101");
    ChangeCounter counter;
    wishlist.addListener (&counter);

    wishlist.clear();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (wishlist.size(), 0);
    EXPECT_EQ (counter.changes, 1) << "what shows the list must hear that it is empty";
    // A fresh manager finds no file and so an empty list.
    EXPECT_EQ (WishlistManager (file).size(), 0);
    wishlist.removeListener (&counter);
}

TEST_F (Wishlist, ReloadReadsTheFileAgainAndNotifies)
{
    WishlistManager wishlist (file);
    ChangeCounter counter;
    wishlist.addListener (&counter);
    ASSERT_TRUE (file.replaceWithText ("x|y", false, false, nullptr));

    wishlist.reload();
    EXPECT_EQ (wishlist.getIds(), juce::StringArray ({ "x", "y" }));
    EXPECT_EQ (counter.changes, 1);
    wishlist.removeListener (&counter);
}

TEST_F (Wishlist, FolderInThePlaceOfTheFileIsNeitherReadNorReplaced)
{
    // A directory, holding a file of its own, sits where the list file belongs.
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("keep").replaceWithText ("mine"));

    WishlistManager wishlist (file);
    EXPECT_EQ (wishlist.size(), 0);
    wishlist.add ("101");
    wishlist.clear();

    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (file.getChildFile ("keep").loadFileAsString(), "mine");
    // No temporary file is left beside the directory after add and clear.
    EXPECT_FALSE (FileReplacement::temporaryFileFor (file).exists());
}

TEST_F (Wishlist, CrashBetweenWriteAndRenameLosesNothing)
{
    ASSERT_TRUE (file.replaceWithText ("101|102", false, false, nullptr));

    {
        // The new list is written beside the file; the program dies before the rename.
        FileReplacement interrupted (file);
        // 11 is the length of "101|102|103"; the temporary file is written but never renamed over
        // the list.
        ASSERT_TRUE (interrupted.write ("101|102|103", 11));
        EXPECT_EQ (bytesOf (file), "101|102");
        EXPECT_EQ (WishlistManager (file).getIds(), juce::StringArray ({ "101", "102" }));
    }

    // A crash leaves the temporary file behind: the next start ignores it, the next save replaces it.
    const auto leftover = FileReplacement::temporaryFileFor (file);
    // The leftover holds ids the list lacks, so the check below shows that loading reads only the
    // list file.
    ASSERT_TRUE (leftover.replaceWithText ("101|102|1", false, false, nullptr));

    WishlistManager wishlist (file);
    EXPECT_EQ (wishlist.getIds(), juce::StringArray ({ "101", "102" }));
    wishlist.add ("104");
    EXPECT_EQ (bytesOf (file), "101|102|104");
    EXPECT_FALSE (leftover.exists());
}

TEST_F (Wishlist, SaveReplacesTheFileInOneRename)
{
    ASSERT_TRUE (file.replaceWithText ("old", false, false, nullptr));
    // Opened before the save, this stream refers to the old file.
    juce::FileInputStream openedBefore (file);
    ASSERT_TRUE (openedBefore.openedOk());

    WishlistManager wishlist (file);
    wishlist.add ("new");

    // A reader that opened the old file still reads the whole old text: the file was not rewritten
    // in place.
    EXPECT_EQ (openedBefore.readEntireStreamAsString(), "old");
    EXPECT_EQ (bytesOf (file), "old|new");
}

TEST (WishlistDefaultFile, LivesInTheDataFolder)
{
    // The default constructor uses "wishlist.data" in the app data folder; deleting it first keeps
    // earlier runs out of the test, and deleting it at the end leaves nothing behind.
    const auto file = getAppDataFolder().getChildFile ("wishlist.data");
    file.deleteFile();

    {
        WishlistManager wishlist;
        EXPECT_EQ (wishlist.getFile(), file);
        wishlist.add ("9");
    }

    // A second default manager reads back the id the first one saved.
    EXPECT_EQ (WishlistManager().getIds(), juce::StringArray ({ "9" }));
    file.deleteFile();
}
