#pragma once

#include "platform/ProcessFinder.h"

/** Finds processes through the kernel's process folder. A process counts only when its program
    file can be read, the same processes a Windows query with read access could open: those of
    other users are skipped. */
class ProcFsProcessFinder : public ProcessFinder
{
public:
    /** Reads the given process folder; tests hand in a folder of their own. */
    explicit ProcFsProcessFinder (const juce::File& processFolder = juce::File ("/proc"));

    bool isProcessRunning (const juce::String& nameContains) const override;

private:
    /** The kernel's name of the process in the folder; empty when it cannot be inspected. */
    static juce::String readInspectableName (const juce::File& processEntry);

    const juce::File processFolder;
};
