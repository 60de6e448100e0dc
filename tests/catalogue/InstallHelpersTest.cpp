/*
 * Tests the helpers an install is built from: path-component and containment checks, zip unpacking
 * that either writes every entry or nothing, placing unpacked files into a plug-in folder by copy
 * or move, self-removing download folders, and the rules for download addresses and redirects.
 * Each fixture works in its own folder from makeTempFolder, and treeOf lists a folder's contents
 * as sorted relative paths for exact comparisons.
 */
#include "catalogue/ArchiveUnpacker.h"
#include "catalogue/DownloadAddress.h"
#include "catalogue/DownloadFolder.h"
#include "catalogue/FilePlacement.h"
#include "catalogue/PathSafety.h"
#include "service/ServiceConfig.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/catalogue/ZipFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using zentrova::test::makeTempFolder;
using zentrova::test::treeOf;
using zentrova::test::writeZip;
using zentrova::test::ZipEntryRecipe;

TEST (PathSafety, OnlyPlainComponentsPass)
{
    struct Case { juce::String name; bool plain; bool inArchive; };
    // The two checks differ only on names with a leading dot, such as ".hidden", "._x" and "...":
    // an archive entry may carry them, a plain component may not. Both accept inner dots as in
    // "a.b..c". Both refuse empty, "." and "..", either separator, and control characters,
    // including BEL (7) and the C1 character 0x85.
    const Case cases[] = {
        { "kaleido-bloom", true, true },
        { "Asset 12.zip", true, true },
        { "a.b..c", true, true },
        { "", false, false },
        { ".", false, false },
        { "..", false, false },
        { "../x", false, false },
        { "a/b", false, false },
        { "a\\b", false, false },
        { ".hidden", false, true },
        { "._x", false, true },
        { "...", false, true },
        { "tab\there", false, false },
        { "line\nbreak", false, false },
        { juce::String ("bell") + juce::String::charToString (7), false, false },
        { juce::String ("c1") + juce::String::charToString (0x85), false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isPlainPathComponent (c.name), c.plain) << c.name;
        EXPECT_EQ (isSafeArchiveComponent (c.name), c.inArchive) << c.name;
    }
}

TEST (PathSafety, InsideMeansStrictlyBelowAfterResolvingDotsAndLinks)
{
    const auto root = makeTempFolder ("inside");
    const auto data = root.getChildFile ("data");
    const auto outside = root.getChildFile ("outside");
    data.getChildFile ("kept").createDirectory();
    outside.createDirectory();
    juce::File::createSymbolicLink (data.getChildFile ("escape"), outside.getFullPathName(), true);

    // A path that does not exist yet still counts as inside, while the folder itself does not.
    EXPECT_TRUE (liesInside (data.getChildFile ("kept"), data));
    EXPECT_TRUE (liesInside (data.getChildFile ("not-yet/made"), data));
    EXPECT_FALSE (liesInside (data, data));
    // Dots are resolved before comparing, so this path ends in the sibling outside.
    EXPECT_FALSE (liesInside (juce::File (data.getFullPathName() + "/kept/../../outside"), data));
    // The link lies in data by name but resolves to outside, so it is refused.
    EXPECT_FALSE (liesInside (data.getChildFile ("escape"), data));
    // A sibling whose name merely starts with the folder's name is not inside.
    EXPECT_FALSE (liesInside (root.getChildFile ("data-other"), data));
}

// gtest builds a new fixture for each test, so each one gets its own paths. target is never
// created here, which lets tests check whether the unpacker made it.
class Unpacking : public ::testing::Test
{
protected:
    juce::File root = makeTempFolder ("unpack");
    juce::File archive = root.getChildFile ("asset.zip");
    juce::File target = root.getChildFile ("target");
};

TEST_F (Unpacking, WritesEveryEntryWithItsFolders)
{
    writeZip (archive, { { "Bloom/", "" }, { "Bloom/Bloom.dll", "binary" }, { "Bloom/presets/a.xml", "<a/>" },
                         { "readme.txt", "hello" } });
    ArchiveUnpacker unpacker (archive);

    // The explicit "Bloom/" folder entry counts, giving 4 entries.
    ASSERT_EQ (unpacker.getNumEntries(), 4);
    ASSERT_TRUE (unpacker.unpackInto (target).wasOk());
    // "Bloom/presets" has no entry of its own, yet it is created for the file under it.
    EXPECT_EQ (treeOf (target), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Bloom/presets", "Bloom/presets/a.xml", "readme.txt" }));
    EXPECT_EQ (target.getChildFile ("Bloom/presets/a.xml").loadFileAsString(), "<a/>");
}

TEST_F (Unpacking, UnsafeEntriesRefuseTheWholeArchiveBeforeAnythingIsWritten)
{
    struct Case { std::vector<ZipEntryRecipe> entries; const char* why; };
    // Each case mixes a harmful entry with, in most cases, a harmless one ahead of it. The test
    // expects that not even ok.txt is written, so every name is checked before the first write.
    const Case cases[] = {
        { { { "ok.txt", "fine" }, { "../escaped.txt", "bad" } }, "parent step" },
        { { { "ok.txt", "fine" }, { "a/../../escaped.txt", "bad" } }, "parent step inside" },
        { { { "..\\escaped.txt", "bad" } }, "parent step with backslash" },
        { { { "/tmp/escaped.txt", "bad" } }, "absolute" },
        { { { "ok.txt", "fine" }, { "link", "/etc/passwd", true } }, "symbolic link" },
        { { { "a//b.txt", "bad" } }, "empty component" },
        { { { "./b.txt", "bad" } }, "dot component" },
        { { { "a/b\x01.txt", "bad" } }, "control character" },
    };

    for (const auto& c : cases)
    {
        // The same archive file is rewritten for each case, and the earlier case left nothing
        // behind.
        writeZip (archive, c.entries);
        ArchiveUnpacker unpacker (archive);

        EXPECT_TRUE (unpacker.unpackInto (target).failed()) << c.why;
        EXPECT_FALSE (target.exists()) << c.why;
        // Only the archive remains: no target folder and no part of it.
        EXPECT_EQ (treeOf (root), juce::StringArray ({ "asset.zip" })) << c.why;
        EXPECT_FALSE (juce::File ("/tmp/escaped.txt").exists()) << c.why;
    }
}

TEST_F (Unpacking, BackslashesAreSeparatorsAndTheNameTheyMakeMeetsEveryRule)
{
    // Windows tools write backslashes, and the Windows client reads them as separators.
    writeZip (archive, { { "Bloom\\", "" }, { "Bloom\\Bloom.dll", "binary" }, { "Bloom\\presets\\a.xml", "<a/>" },
                         { "__MACOSX\\Bloom/._Bloom.dll", "fork" } });
    // Backslashes split names into folders, as "Bloom\presets\a.xml" becomes Bloom/presets/a.xml.
    // A name may mix both separators, as the __MACOSX entry does.
    ArchiveUnpacker accepted (archive);

    ASSERT_TRUE (accepted.unpackInto (target).wasOk());
    EXPECT_EQ (treeOf (target), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Bloom/presets", "Bloom/presets/a.xml",
                                                     "__MACOSX", "__MACOSX/Bloom", "__MACOSX/Bloom/._Bloom.dll" }));
    EXPECT_EQ (target.getChildFile ("Bloom/presets/a.xml").loadFileAsString(), "<a/>");
    // Cleared so the refused cases below start with no target folder.
    FilePlacement::removeTree (target);

    struct Case { ZipEntryRecipe entry; const char* why; };
    const Case cases[] = {
        { { "\\tmp\\escaped.txt", "bad" }, "absolute" },
        { { "\\\\server\\share\\escaped.txt", "bad" }, "network share" },
        { { "a\\..\\..\\escaped.txt", "bad" }, "parent step" },
        { { "a/..\\..\\escaped.txt", "bad" }, "parent step between both separators" },
        { { "a\\\\b.txt", "bad" }, "empty part" },
        { { "\\", "" }, "no name" },
        { { ".\\b.txt", "bad" }, "dot part" },
        { { "a\\b\x01.txt", "bad" }, "control character" },
        { { "Bloom\\link", "/etc/passwd", true }, "symbolic link" },
    };

    for (const auto& c : cases)
    {
        // ok.txt goes first each time, so the refusal must come before it is written.
        writeZip (archive, { { "ok.txt", "fine" }, c.entry });
        ArchiveUnpacker unpacker (archive);

        EXPECT_TRUE (unpacker.unpackInto (target).failed()) << c.why;
        EXPECT_EQ (treeOf (root), juce::StringArray ({ "asset.zip" })) << c.why;
        EXPECT_FALSE (juce::File ("/tmp/escaped.txt").exists()) << c.why;
    }
}

TEST_F (Unpacking, NamesWithLeadingDotsFromAMacStayInsideTheFolder)
{
    // Leading-dot names are accepted in archives, and "..more" is an ordinary name rather than a
    // parent step.
    writeZip (archive, { { "Bloom/Bloom.dll", "binary" }, { "__MACOSX/Bloom/._Bloom.dll", "fork" },
                         { ".DS_Store", "finder" }, { ".hidden/readme", "hi" }, { "Bloom/..more", "dots" } });
    ArchiveUnpacker unpacker (archive);

    ASSERT_TRUE (unpacker.unpackInto (target).wasOk());
    EXPECT_EQ (treeOf (target), juce::StringArray ({ ".DS_Store", ".hidden", ".hidden/readme", "Bloom", "Bloom/..more",
                                                     "Bloom/Bloom.dll", "__MACOSX", "__MACOSX/Bloom",
                                                     "__MACOSX/Bloom/._Bloom.dll" }));
    EXPECT_EQ (target.getChildFile ("__MACOSX/Bloom/._Bloom.dll").loadFileAsString(), "fork");
    // root lists asset.zip and target besides target's contents, so 9 entries in target make 11 in
    // root.
    EXPECT_EQ (treeOf (root).size(), treeOf (target).size() + 2) << "nothing beside the archive and the folder";
}

TEST_F (Unpacking, NamesWithoutTheUtf8FlagAreCodePage437)
{
    // Windows tools write the name in the machine's code page with the flag clear: 0xbb is "»" in
    // code page 1252 and a box corner in 437, 0x82 is "é" in 437.
    const auto data = zentrova::test::makeRawZip ({ { "Intro \xbb Loop.mov", "video" },
                                                    { "caf\x82/n\x94te.txt", "note" },
                                                    { "\xc3\x9c" "ber/\xe5\x90\x8d.txt", "utf8", true } });
    // The raw bytes are written as is. The last entry has the UTF-8 flag set, and the others have
    // it clear.
    archive.replaceWithData (data.getData(), data.getSize());
    ArchiveUnpacker unpacker (archive);

    ASSERT_EQ (unpacker.getNumEntries(), 3);
    ASSERT_TRUE (unpacker.unpackInto (target).wasOk());
    // Names without the flag are read as code page 437 and written to disk as UTF-8. The flagged
    // name is kept as the UTF-8 it already is.
    EXPECT_EQ (target.getChildFile (juce::CharPointer_UTF8 ("Intro \xe2\x95\x97 Loop.mov")).loadFileAsString(), "video");
    EXPECT_EQ (target.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9/n\xc3\xb6te.txt")).loadFileAsString(), "note");
    EXPECT_EQ (target.getChildFile (juce::CharPointer_UTF8 ("\xc3\x9c" "ber/\xe5\x90\x8d.txt")).loadFileAsString(), "utf8");
}

TEST_F (Unpacking, NamesThatAreNoTextRefuseTheWholeArchive)
{
    struct Case { std::string name; bool utf8Flag; const char* why; };
    // Under the UTF-8 flag a name must be valid UTF-8, with no cut-short, overlong or surrogate
    // sequence and nothing past the last code point. Without the flag, a zero byte is still
    // refused.
    const Case cases[] = {
        { "Intro \xbb Loop.mov", true, "code page 1252 under the UTF-8 flag" },
        { "a\xc3", true, "cut-short sequence" },
        { "\xc0\xaf.txt", true, "overlong slash" },
        { "\xed\xa0\x80.txt", true, "surrogate" },
        { "\xf4\x90\x80\x80.txt", true, "beyond the last code point" },
        { std::string ("a\0b", 3), false, "zero byte" },
    };

    for (const auto& c : cases)
    {
        const auto data = zentrova::test::makeRawZip ({ { "ok.txt", "fine" }, { c.name, "bad", c.utf8Flag } });
        archive.replaceWithData (data.getData(), data.getSize());
        ArchiveUnpacker unpacker (archive);

        // Listing still counts both entries; the names are checked only when unpacking.
        EXPECT_EQ (unpacker.getNumEntries(), 2) << c.why;
        EXPECT_TRUE (unpacker.unpackInto (target).failed()) << c.why;
        EXPECT_EQ (treeOf (root), juce::StringArray ({ "asset.zip" })) << c.why;
    }
}

TEST_F (Unpacking, DamagedEntryRemovesTheFolder)
{
    auto data = zentrova::test::makeZip ({ { "Bloom.dll", "some plug-in bytes" }, { "second.txt", "x" } });
    // Makes the first entry claim more data than it holds, so extraction fails partway through.
    zentrova::test::overstateFirstEntrySize (data);
    archive.replaceWithData (data.getData(), data.getSize());
    ArchiveUnpacker unpacker (archive);

    ASSERT_EQ (unpacker.getNumEntries(), 2);
    EXPECT_TRUE (unpacker.unpackInto (target).failed());
    // A failure after writing has begun removes the folder, leaving no partial install.
    EXPECT_FALSE (target.exists());
}

TEST_F (Unpacking, FileThatIsNoArchiveHasNoEntries)
{
    archive.replaceWithText ("<html>Not found</html>");
    ArchiveUnpacker unpacker (archive);

    // A file that is no zip, here an HTML page, reads as having no entries instead of failing.
    EXPECT_EQ (unpacker.getNumEntries(), 0);
}

TEST_F (Unpacking, RefusesAFolderThatExists)
{
    writeZip (archive, { { "a.txt", "a" } });
    target.getChildFile ("mine.txt").create();
    target.getChildFile ("mine.txt").replaceWithText ("user data");
    ArchiveUnpacker unpacker (archive);

    // An existing target is refused whatever the archive holds, and the user's file in it is left
    // alone.
    EXPECT_TRUE (unpacker.unpackInto (target).failed());
    EXPECT_EQ (treeOf (target), juce::StringArray ({ "mine.txt" }));
}

// Places source/Bloom into folder, which stands for one plug-in folder. SetUp writes the source
// tree and creates the folder before each test.
class Placement : public ::testing::Test
{
protected:
    juce::File root = makeTempFolder ("placement");
    juce::File source = root.getChildFile ("source");
    juce::File folder = root.getChildFile ("scope");

    // Creates parent folders first. A failed ASSERT returns only from this helper, and the calling
    // test goes on.
    static void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    void SetUp() override
    {
        writeSource();
        folder.createDirectory();
    }

    void writeSource()
    {
        write (source.getChildFile ("Bloom/Bloom.dll"), "new");
        write (source.getChildFile ("Bloom/presets/a.xml"), {});
    }

    // Reads the inode so a rename can be told from a copy. It returns 0 when stat fails.
    static ino_t inodeOf (const juce::File& file)
    {
        struct stat status {};
        return stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
    }
};

TEST_F (Placement, FolderMergesIntoTheEarlierOneAndKeepsWhatItDidNotBring)
{
    // Both modes must merge alike. The folder is reset and the source rewritten each round,
    // because a move consumes the source.
    for (const auto mode : { FilePlacement::Mode::copy, FilePlacement::Mode::move })
    {
        const auto why = mode == FilePlacement::Mode::copy ? "copy" : "move";
        FilePlacement::removeTree (folder);
        write (folder.getChildFile ("Bloom/other.dll"), "another asset's");
        write (folder.getChildFile ("Bloom/Bloom.dll"), "old");
        write (folder.getChildFile ("Bloom/presets/b.xml"), {});
        writeSource();
        const auto sourceFile = inodeOf (source.getChildFile ("Bloom/Bloom.dll"));
        juce::File placed;
        juce::StringArray placedFiles;

        ASSERT_TRUE (FilePlacement::place (source.getChildFile ("Bloom"), folder, mode, placed, placedFiles).wasOk()) << why;
        EXPECT_EQ (placed, folder.getChildFile ("Bloom"));
        // placedFiles lists only the files this placement brought, relative to placed, and never
        // other.dll or b.xml already there.
        EXPECT_EQ (placedFiles, juce::StringArray ({ "Bloom.dll", "presets/a.xml" })) << why;
        EXPECT_EQ (treeOf (folder), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Bloom/other.dll", "Bloom/presets",
                                                         "Bloom/presets/a.xml", "Bloom/presets/b.xml" })) << why;
        EXPECT_EQ (folder.getChildFile ("Bloom/Bloom.dll").loadFileAsString(), "new") << why;
        EXPECT_EQ (folder.getChildFile ("Bloom/other.dll").loadFileAsString(), "another asset's") << why;

        // On one file system a move renames the unpacked file into place instead of writing it again.
        EXPECT_EQ (source.getChildFile ("Bloom/Bloom.dll").existsAsFile(), mode == FilePlacement::Mode::copy) << why;
        // The inode is the same only when the file was renamed into place.
        EXPECT_EQ (inodeOf (folder.getChildFile ("Bloom/Bloom.dll")) == sourceFile, mode == FilePlacement::Mode::move) << why;
    }
}

TEST_F (Placement, AFolderInTheWayOfAFileFailsAndStays)
{
    write (folder.getChildFile ("Bloom/Bloom.dll/mine.txt"), "mine");
    juce::File placed;
    juce::StringArray placedFiles;

    // A folder standing where a file must go fails the placement and is not replaced, so the
    // user's file in it survives.
    EXPECT_TRUE (FilePlacement::place (source.getChildFile ("Bloom"), folder, FilePlacement::Mode::copy, placed, placedFiles).failed());
    EXPECT_EQ (folder.getChildFile ("Bloom/Bloom.dll/mine.txt").loadFileAsString(), "mine");
}

TEST_F (Placement, SingleFileReplacesOneOfTheSameName)
{
    folder.getChildFile ("Bloom.dll").replaceWithText ("old");
    source.getChildFile ("Bloom.dll").replaceWithText ("new");
    juce::File placed;
    juce::StringArray placedFiles;

    ASSERT_TRUE (FilePlacement::place (source.getChildFile ("Bloom.dll"), folder, FilePlacement::Mode::copy, placed, placedFiles).wasOk());
    EXPECT_EQ (folder.getChildFile ("Bloom.dll").loadFileAsString(), "new");
    // A single file is placed directly in the folder, replacing the one of the same name with
    // nothing else added.
    EXPECT_EQ (treeOf (folder), juce::StringArray ({ "Bloom.dll" }));
}

TEST_F (Placement, LinkInTheSourceFailsAndKeepsTheEarlierEntry)
{
    const auto secret = root.getChildFile ("secret.txt");
    secret.replaceWithText ("private");
    juce::File::createSymbolicLink (source.getChildFile ("Bloom/secret"), secret.getFullPathName(), true);
    folder.getChildFile ("Bloom/Bloom.dll").create();
    folder.getChildFile ("Bloom/Bloom.dll").replaceWithText ("old");
    juce::File placed;
    juce::StringArray placedFiles;

    for (const auto mode : { FilePlacement::Mode::copy, FilePlacement::Mode::move })
    {
        // A link anywhere in the source fails both modes before anything lands. placed stays empty
        // and the earlier Bloom.dll keeps its content.
        EXPECT_TRUE (FilePlacement::place (source.getChildFile ("Bloom"), folder, mode, placed, placedFiles).failed());
        EXPECT_EQ (placed, juce::File());
        EXPECT_EQ (treeOf (folder), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll" }));
        EXPECT_EQ (folder.getChildFile ("Bloom/Bloom.dll").loadFileAsString(), "old");
        // Even the move left the source's real file where it was.
        EXPECT_TRUE (source.getChildFile ("Bloom/Bloom.dll").existsAsFile());
    }
}

TEST_F (Placement, RemovingALinkLeavesWhatItPointsTo)
{
    const auto kept = root.getChildFile ("kept");
    kept.getChildFile ("file.txt").create();
    const auto link = folder.getChildFile ("link");
    juce::File::createSymbolicLink (link, kept.getFullPathName(), true);

    // Only the link itself is removed. The folder it points to and its file stay.
    EXPECT_TRUE (FilePlacement::removeTree (link));
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_TRUE (kept.getChildFile ("file.txt").existsAsFile());
}

TEST (DownloadFolders, TakeTheFirstFreeNameAndGoWithTheirContent)
{
    const auto parent = makeTempFolder ("downloads");
    parent.getChildFile ("download").createDirectory();
    parent.getChildFile ("download2").createDirectory();

    // Names are tried as download, then download2, download3 and so on. download1 is not a
    // candidate, since it is free here yet not chosen.
    auto folder = DownloadFolder::create (parent);
    ASSERT_NE (folder, nullptr);
    const auto made = folder->getFolder();
    EXPECT_EQ (made, parent.getChildFile ("download3"));

    made.getChildFile ("asset.zip").replaceWithText ("bytes");
    made.getChildFile ("unpacked/a.txt").create();
    // Releasing the object deletes its folder with everything inside, while other download folders
    // remain.
    folder.reset();

    EXPECT_FALSE (made.exists());
    EXPECT_TRUE (parent.getChildFile ("download").isDirectory());
}

TEST (DownloadAddresses, OnlyHttpsOrTheStoreItself)
{
    // The configured API address is the only place plain http is allowed, so it is set and
    // reloaded first.
    setenv ("ZENTROVA_API_URL", "http://127.0.0.1:4567", 1);
    ServiceConfig::reloadFromEnvironment();

    struct Case { const char* url; bool allowed; };
    // https is allowed for any host. http is allowed only for the exact configured host and port,
    // so port 4568 is refused, as are other schemes and an empty URL.
    const Case cases[] = {
        { "https://cdn.example/101/2.1.zip", true },
        { "http://127.0.0.1:4567/media/101.zip", true },
        { "http://cdn.example/101/2.1.zip", false },
        { "http://127.0.0.1:4568/media/101.zip", false },
        { "ftp://cdn.example/101.zip", false },
        { "file:///etc/passwd", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAllowedDownloadAddress (juce::URL (c.url)), c.allowed) << c.url;
}

TEST (DownloadAddresses, RedirectsResolveFromTheAnsweringAddress)
{
    const juce::URL from ("https://store.example:8443/bundles/101/2.1");

    struct Case { const char* location; const char* resolved; };
    // An absolute location is kept, and a path starting with one slash takes the scheme, host and
    // port of the address that answered. A protocol-relative or relative location, or an empty
    // one, resolves to an empty URL.
    const Case cases[] = {
        { "https://cdn.example/a.zip", "https://cdn.example/a.zip" },
        { "/media/a.zip", "https://store.example:8443/media/a.zip" },
        { "//cdn.example/a.zip", "" },
        { "a.zip", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (resolveRedirectLocation (from, c.location).toString (true), c.resolved) << c.location;
}
