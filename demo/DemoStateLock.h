#pragma once

#include <juce_core/juce_core.h>

/** Keeps a state file to one demo store: two stores on one file would each overwrite what the
    other's users did. The lock is a file beside the state file (its name with ".lock"), locked with
    flock, which the system releases when its holder ends, a crash included. The holder writes its
    origin into it, so that a store that finds it taken can say where the state's store serves. */
class DemoStateLock
{
public:
    explicit DemoStateLock (const juce::File& stateFile);
    /** Releases the lock. */
    ~DemoStateLock();

    enum class Result
    {
        taken,  ///< by this store
        held,   ///< by another store
        failed  ///< the lock cannot be made or locked (see `getError`)
    };

    /** Takes the lock, making the state file's folder owner-only first when it is missing. A lock
        held by another store is left as it is. */
    Result take();

    /** Tells later stores where this one serves; only after the lock was taken. False when it
        could not be written: a later store then cannot say where this one serves. */
    bool announce (const juce::String& origin);

    /** The origin the lock's holder announced, "http://127.0.0.1:<port>"; empty when it holds none. */
    juce::String readHolderOrigin() const;

    /** Why `take` failed, with the lock's path. */
    const juce::String& getError() const { return error; }

private:
    const juce::File file;
    int fd = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (DemoStateLock)
};
