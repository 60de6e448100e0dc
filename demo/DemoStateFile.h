#pragma once

#include <juce_core/juce_core.h>

/** The file in which the demo store keeps what its users did (accounts, tokens, orders, ownership)
    from one run to the next. It holds password hashes and live tokens, so it is owner-only and is
    replaced atomically: a temporary file beside it, synced, then renamed over it. */
class DemoStateFile
{
public:
    explicit DemoStateFile (juce::File file);

    struct Loaded
    {
        juce::var state;        ///< an object; void when there is none or it did not parse
        bool unreadable = false;
    };

    /** What the file holds. A file that is not UTF-8 JSON with an object at the top reads as
        unreadable. */
    Loaded load() const;

    /** Replaces the file with the state; returns an error text, empty when it was written. */
    juce::String save (const juce::var& state) const;

    /** Moves an unreadable file out of the way (replacing an earlier one there) so that the next
        save starts afresh without destroying it; returns where it went. */
    juce::File setAside() const;

    const juce::File& getFile() const { return file; }

private:
    const juce::File file;
};
