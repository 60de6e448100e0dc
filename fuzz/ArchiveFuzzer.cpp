#include "catalogue/ArchiveUnpacker.h"
#include "catalogue/FilePlacement.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

namespace
{
void checkNoLinks (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().isSymbolicLink())
            fuzzsupport::fail ("an unpack created a link");
}
}

// A downloaded bundle unpacked into staging and placed as an install places it; afterwards the
// sandbox holds only its work folder and no link anywhere.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto sandbox = fuzzsupport::freshFolder ("archive");
    const auto work = sandbox.getChildFile ("work");
    const auto download = work.getChildFile ("bundle.zip");
    fuzzsupport::writeFile (download, data, size);

    {
        ArchiveUnpacker unpacker (download);
        const auto staging = work.getChildFile (ArchiveUnpacker::stagingFolderName);

        if (unpacker.getNumEntries() > 0 && unpacker.unpackInto (staging).wasOk())
            FilePlacement::moveContents (staging, work.getChildFile ("unzipped"));
    }

    // The sandbox and its parent, the scratch HOME, hold only what this target made.
    if (sandbox.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1
        || sandbox.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1)
        fuzzsupport::fail ("an unpack wrote outside its folder");

    checkNoLinks (sandbox);
    return 0;
}
