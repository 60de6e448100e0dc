/*
 * Puts a file or folder tree into a target folder without losing what is already there. place
 * refuses sources that hold symbolic links. It then renames on one device in move mode, or
 * otherwise copies through a staging name. Each file replaces an earlier one by first setting it
 * aside under a prefixed sibling name, so a failed move can put it back. Folders merge entry by
 * entry, and every placed file is listed relative to the top for the caller's record.
 */
#include "catalogue/FilePlacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace
{
constexpr const char* stagingPrefix = ".zentrova-staging-";
constexpr const char* replacedPrefix = ".zentrova-replaced-";

bool renamePath (const juce::File& from, const juce::File& to)
{
    // std::rename fails across devices, so callers check canRename before relying on it.
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

juce::Result failure (const juce::String& what, const juce::File& path)
{
    return juce::Result::fail (what + ": " + path.getFullPathName());
}

FilePlacement::Sync& syncInsteadOfTheDisk()
{
    // This is empty by default, and syncFileSystem then syncs the real disk.
    static FilePlacement::Sync sync;
    return sync;
}
}

bool FilePlacement::exists (const juce::File& path)
{
    // A dangling link does not "exist" for the framework but still occupies the name.
    return path.exists() || path.isSymbolicLink();
}

bool FilePlacement::removeTree (const juce::File& path)
{
    if (! exists (path))
        return true;

    // Links are not followed, so only the link itself goes. Success is judged by whether the name
    // is still taken.
    path.deleteRecursively (false);
    return ! exists (path);
}

juce::Result FilePlacement::place (const juce::File& source, const juce::File& folder, Mode mode, juce::File& placed,
                                  juce::StringArray& placedFiles)
{
    const auto target = folder.getChildFile (source.getFileName());

    // Placing a source onto itself succeeds with nothing moved and nothing listed.
    if (target == source)
    {
        placed = target;
        return juce::Result::ok();
    }

    auto result = checkNoLinks (source);

    if (result.failed())
        return result;

    // Renaming also needs move mode; a copy request always copies.
    const auto rename = mode == Mode::move && canRename (source, folder);

    if (source.isDirectory())
    {
        // Remembered before the merge, so a failure removes only a folder this call made. An
        // existing folder keeps whatever was merged into it.
        const auto created = ! exists (target);
        result = mergeFolder (source, target, {}, rename, placedFiles);

        // A folder this placement made holds nothing but a part of it.
        if (result.failed() && created)
            removeTree (target);
    }
    else
    {
        result = placeFile (source, target, rename);
    }

    if (result.wasOk())
        placed = target;

    return result;
}

juce::Result FilePlacement::checkNoLinks (const juce::File& source)
{
    if (source.isSymbolicLink())
        return failure ("Refused to copy a symbolic link", source);

    if (! source.isDirectory())
        return source.existsAsFile() ? juce::Result::ok() : failure ("Nothing to copy at", source);

    // One link anywhere in the tree refuses the whole placement before anything is written.
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto result = checkNoLinks (entry.getFile());

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

bool FilePlacement::canRename (const juce::File& source, const juce::File& folder)
{
    struct stat from {};
    struct stat into {};
    // The same st_dev means one file system, where rename works. A failed stat counts as
    // different, which leads to a copy.
    return stat (source.getFullPathName().toRawUTF8(), &from) == 0 && stat (folder.getFullPathName().toRawUTF8(), &into) == 0
           && from.st_dev == into.st_dev;
}

juce::Result FilePlacement::placeFile (const juce::File& source, const juce::File& target, bool rename)
{
    // A folder of the same name is never replaced by a file: it may hold what others placed.
    if (target.isDirectory() && ! target.isSymbolicLink())
        return failure ("A folder is in the way of", target);

    if (rename)
        return moveReplacing (source, target);

    // The copy lands under a staging name first, so the target is replaced only by a complete
    // copy.
    const auto staging = target.getSiblingFile (stagingPrefix + target.getFileName());

    if (! removeTree (staging))
        return failure ("Failed to clear the staging copy", staging);

    auto result = source.copyFileTo (staging) ? juce::Result::ok() : failure ("Failed to copy", source);

    if (result.wasOk())
        result = moveReplacing (staging, target);

    // The staging name is cleared either way; after a successful move it is already free.
    removeTree (staging);
    return result;
}

juce::Result FilePlacement::mergeFolder (const juce::File& source, const juce::File& target, const juce::String& relative,
                                        bool rename, juce::StringArray& placedFiles)
{
    if (target.isSymbolicLink() || (exists (target) && ! target.isDirectory()))
        return failure ("Something other than a folder is in the way of", target);

    // A folder that is not there yet goes into place whole, in one rename.
    if (rename && ! exists (target))
    {
        if (! renamePath (source, target))
            return failure ("Failed to move into place", target);

        // Every file under the moved folder is listed, since all of them arrived in one rename.
        addFiles (target, relative, placedFiles);
        return juce::Result::ok();
    }

    // This succeeds for a folder that is already there, which lets the merge reuse it.
    if (! target.createDirectory())
        return failure ("Failed to create folder", target);

    const auto files = source.findChildFiles (juce::File::findFiles, false);
    const auto folders = source.findChildFiles (juce::File::findDirectories, false);

    // Files go before subfolders. A failure returns at once and leaves what was placed so far in
    // place and listed.
    for (const auto& file : files)
    {
        const auto result = placeFile (file, target.getChildFile (file.getFileName()), rename);

        if (result.failed())
            return result;

        placedFiles.add (relative + file.getFileName());
    }

    for (const auto& child : folders)
    {
        const auto result = mergeFolder (child, target.getChildFile (child.getFileName()),
                                         relative + child.getFileName() + "/", rename, placedFiles);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result FilePlacement::moveReplacing (const juce::File& from, const juce::File& to)
{
    const auto replaced = to.getSiblingFile (replacedPrefix + to.getFileName());
    const auto hadEarlier = exists (to);

    // E.g. replacing "a.so": the existing "a.so" is renamed to its replaced-prefix sibling, the
    // new one is moved in, and then the set-aside copy is deleted.
    if (hadEarlier && ! (removeTree (replaced) && renamePath (to, replaced)))
        return failure ("Failed to set the earlier entry aside", to);

    if (! renamePath (from, to))
    {
        // After a failed move, the earlier entry is renamed back under the target name.
        if (hadEarlier)
            renamePath (replaced, to);

        return failure ("Failed to move into place", to);
    }

    removeTree (replaced);
    return juce::Result::ok();
}

juce::Result FilePlacement::moveContents (const juce::File& from, const juce::File& into)
{
    if (! into.createDirectory())
        return failure ("Failed to create folder", into);

    // Listed first: the moves take entries out of the folder that is being listed.
    const auto children = from.findChildFiles (juce::File::findFilesAndDirectories, false);

    for (const auto& child : children)
    {
        // Each child replaces its namesake. A failure leaves earlier children moved and later ones
        // still in the source.
        const auto result = moveReplacing (child, into.getChildFile (child.getFileName()));

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::StringArray FilePlacement::listFiles (const juce::File& folder)
{
    juce::StringArray files;
    addFiles (folder, {}, files);
    return files;
}

void FilePlacement::addFiles (const juce::File& folder, const juce::String& relative, juce::StringArray& files)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        // A link to a folder is listed as one entry and not followed.
        if (entry.isDirectory() && ! file.isSymbolicLink())
            addFiles (file, relative + file.getFileName() + "/", files);
        else
            files.add (relative + file.getFileName());
    }
}

void FilePlacement::setSyncForTesting (Sync sync)
{
    syncInsteadOfTheDisk() = std::move (sync);
}

bool FilePlacement::syncFileSystem (const juce::File& path)
{
    if (const auto& sync = syncInsteadOfTheDisk())
        return sync (path);

    const auto descriptor = open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    // syncfs flushes the whole file system that holds the path, so one call covers every placed
    // file.
    const auto synced = syncfs (descriptor) == 0;
    close (descriptor);
    return synced;
}
