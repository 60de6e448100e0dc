#include "demo/DemoStateFile.h"

#include "service/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{
constexpr mode_t ownerOnlyFile = 0600;
constexpr mode_t ownerOnlyFolder = 0700;
constexpr const char* asideSuffix = ".unreadable";

juce::String systemError (const juce::String& what)
{
    return what + ": " + juce::String (std::strerror (errno));
}
}

DemoStateFile::DemoStateFile (juce::File stateFile)
    : file (std::move (stateFile))
{
}

DemoStateFile::Loaded DemoStateFile::load() const
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes)
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return { {}, true };

    juce::var state;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), state);

    if (parsed.failed() || ! state.isObject())
        return { {}, true };

    return { state, false };
}

juce::String DemoStateFile::save (const juce::var& state) const
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), ownerOnlyFolder) != 0))
        return systemError ("cannot make the folder " + folder.getFullPathName());

    const auto text = juce::JSON::toString (state).toStdString();
    FileReplacement replacement (file);
    const auto temporary = replacement.getTemporaryFile().getFullPathName();

    // Owner-only before it takes the file's place, as it holds live tokens.
    if (! replacement.write (text.data(), text.size()) || ::chmod (temporary.toRawUTF8(), ownerOnlyFile) != 0)
        return systemError ("cannot write " + temporary);

    if (! replacement.commit())
        return systemError ("cannot replace " + file.getFullPathName());

    return {};
}

juce::File DemoStateFile::setAside() const
{
    const auto aside = file.getSiblingFile (file.getFileName() + asideSuffix);
    std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8());
    return aside;
}
