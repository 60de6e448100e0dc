#pragma once

#include <juce_core/juce_core.h>

/** Replaces the content of a file we own so that a reader, or the next start after a crash, finds
    either the old bytes or the new ones and never a mix: the new bytes go to a temporary file beside
    the target and are flushed to disk, then the temporary file is renamed over the target.

    The temporary file is always created anew and owner-only (0600), never through a link or into a
    file that lay at its path before, so the new bytes end up in the target and nowhere else. */
class FileReplacement
{
public:
    explicit FileReplacement (const juce::File& target);
    /** Removes the temporary file it made unless it was committed. */
    ~FileReplacement();

    /** Writes the bytes into a new temporary file and flushes them to disk. */
    bool write (const void* data, size_t numBytes);
    /** Renames the temporary file over the target in one step. */
    bool commit();

    const juce::File& getTarget() const { return target; }
    const juce::File& getTemporaryFile() const { return temporary; }

    /** The temporary file of a target, also the one a crash may have left behind. */
    static juce::File temporaryFileFor (const juce::File& target);

    /** Writes and commits in one call. */
    static bool replace (const juce::File& target, const void* data, size_t numBytes);

private:
    const juce::File target;
    const juce::File temporary;
    bool created = false;
    bool written = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (FileReplacement)
};
