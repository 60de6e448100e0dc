#pragma once

#include <juce_core/juce_core.h>

/** The file in which the demo store keeps what its users did (accounts, tokens, orders, ownership)
    from one run to the next. It holds password hashes and live tokens, so it is owner-only and is
    replaced atomically: a temporary file beside it, synced, then renamed over it. */
class DemoStateFile
{
public:
    explicit DemoStateFile (juce::File file);

    enum class Found
    {
        nothing,
        state,
        unreadable,     ///< a file that cannot be read or is not UTF-8 JSON with an object at the top
        notAFile        ///< a link, a pipe, a folder or anything else than a regular file
    };

    struct Loaded
    {
        Found found = Found::nothing;
        juce::var state;   ///< the object read, when a state was found
    };

    /** What lies at the file's path. Only a regular file is read, never through a link, and the
        text is read with a limit on its nesting, so no file stalls or crashes the store. */
    Loaded load() const;

    /** Replaces the file with the state; returns an error text, empty when it was written. */
    juce::String save (const juce::var& state) const;

    /** Moves whatever was found that is no state out of the way, as state.json.unreadable or,
        beside earlier ones that are all kept, state.json.unreadable-2 and so on, so that the next
        save starts afresh without destroying it; returns where it went, a File without a path when
        it could not be moved. */
    juce::File setAside() const;

    const juce::File& getFile() const { return file; }

private:
    const juce::File file;
};
