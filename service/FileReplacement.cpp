#include "service/FileReplacement.h"

#include <cstdio>

namespace
{
constexpr int writeBufferSize = 32768;
constexpr const char* temporarySuffix = ".tmp";
}

FileReplacement::FileReplacement (const juce::File& targetFile)
    : target (targetFile), temporary (temporaryFileFor (targetFile))
{
}

FileReplacement::~FileReplacement()
{
    if (! committed && temporary.existsAsFile())
        temporary.deleteFile();
}

juce::File FileReplacement::temporaryFileFor (const juce::File& targetFile)
{
    return targetFile.getSiblingFile (targetFile.getFileName() + temporarySuffix);
}

bool FileReplacement::write (const void* data, size_t numBytes)
{
    // A temporary file left by an interrupted earlier write is stale: start from nothing.
    if (temporary.existsAsFile() && ! temporary.deleteFile())
        return false;

    juce::FileOutputStream out (temporary, writeBufferSize);

    if (out.failedToOpen())
        return false;

    out.write (data, numBytes);
    out.flush();  // also syncs the file to disk
    written = out.getStatus().wasOk();
    return written;
}

bool FileReplacement::commit()
{
    if (! written || committed)
        return committed;

    committed = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    return committed;
}

bool FileReplacement::replace (const juce::File& targetFile, const void* data, size_t numBytes)
{
    FileReplacement replacement (targetFile);
    return replacement.write (data, numBytes) && replacement.commit();
}
