#include "catalogue/FilePlacement.h"

#include <cstdio>

namespace
{
constexpr const char* stagingPrefix = ".zentrova-staging-";
constexpr const char* replacedPrefix = ".zentrova-replaced-";

bool renamePath (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

juce::Result failure (const juce::String& what, const juce::File& path)
{
    return juce::Result::fail (what + ": " + path.getFullPathName());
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

    path.deleteRecursively (false);
    return ! exists (path);
}

juce::Result FilePlacement::copyWithoutLinks (const juce::File& source, const juce::File& target)
{
    if (source.isSymbolicLink())
        return failure ("Refused to copy a symbolic link", source);

    if (source.isDirectory())
        return copyFolder (source, target);

    if (! source.existsAsFile())
        return failure ("Nothing to copy at", source);

    return source.copyFileTo (target) ? juce::Result::ok() : failure ("Failed to copy", source);
}

juce::Result FilePlacement::copyFolder (const juce::File& source, const juce::File& target)
{
    if (! target.createDirectory())
        return failure ("Failed to create folder", target);

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();
        const auto result = copyWithoutLinks (child, target.getChildFile (child.getFileName()));

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result FilePlacement::placeCopy (const juce::File& source, const juce::File& folder, juce::File& placed)
{
    const auto name = source.getFileName();
    const auto target = folder.getChildFile (name);
    const auto staging = folder.getChildFile (stagingPrefix + name);

    if (target == source)
    {
        placed = target;
        return juce::Result::ok();
    }

    if (! removeTree (staging))
        return failure ("Failed to clear the staging copy", staging);

    auto result = copyWithoutLinks (source, staging);

    if (result.wasOk())
        result = moveReplacing (staging, target);

    removeTree (staging);

    if (result.wasOk())
        placed = target;

    return result;
}

juce::Result FilePlacement::moveReplacing (const juce::File& from, const juce::File& to)
{
    const auto replaced = to.getSiblingFile (replacedPrefix + to.getFileName());
    const auto hadEarlier = exists (to);

    if (hadEarlier && ! (removeTree (replaced) && renamePath (to, replaced)))
        return failure ("Failed to set the earlier entry aside", to);

    if (! renamePath (from, to))
    {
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
        const auto result = moveReplacing (child, into.getChildFile (child.getFileName()));

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}
