/*
 * Picks the first unused download folder name, makes the folder, and deletes it with its contents
 * when the holder goes.
 */
#include "catalogue/DownloadFolder.h"

#include "catalogue/FilePlacement.h"

namespace
{
constexpr const char* baseName = "download";
constexpr int firstNumberedSuffix = 2;
constexpr int deleteAttempts = 5;
constexpr int deleteRetryDelayMs = 50;
}

DownloadFolder::DownloadFolder (const juce::File& madeFolder) : folder (madeFolder)
{
}

DownloadFolder::~DownloadFolder()
{
    // Up to five tries, with 50 ms between them, so at most 200 ms of waiting. A folder that still
    // stands after that is left.
    for (int attempt = 1; ! FilePlacement::removeTree (folder) && attempt < deleteAttempts; ++attempt)
        juce::Thread::sleep (deleteRetryDelayMs);
}

juce::File DownloadFolder::firstFreeName (const juce::File& parent)
{
    auto candidate = parent.getChildFile (baseName);

    // A dangling link counts as taken. E.g. with download and download2 present, the result is
    // download3.
    for (int suffix = firstNumberedSuffix; candidate.exists() || candidate.isSymbolicLink(); ++suffix)
        candidate = parent.getChildFile (baseName + juce::String (suffix));

    return candidate;
}

std::unique_ptr<DownloadFolder> DownloadFolder::create (const juce::File& parent)
{
    const auto candidate = firstFreeName (parent);

    if (candidate.createDirectory().failed())
        return nullptr;

    return std::unique_ptr<DownloadFolder> (new DownloadFolder (candidate));
}
