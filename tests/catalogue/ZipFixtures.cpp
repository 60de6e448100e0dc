#include "tests/catalogue/ZipFixtures.h"

#include "tests/support/TestEnvironment.h"

namespace zentrova::test
{
namespace
{
constexpr int stored = 0;
constexpr int deflated = 9;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;
constexpr size_t uncompressedSizeOffset = 24;

/** The builder records a link entry only from a real link on disk. */
juce::File makeLink (const juce::File& folder, const ZipEntrySpec& entry, int index)
{
    const auto link = folder.getChildFile ("link" + juce::String (index));
    juce::File::createSymbolicLink (link, entry.content, true);
    return link;
}
}

juce::MemoryBlock makeZip (const std::vector<ZipEntrySpec>& entries)
{
    const auto links = makeTempFolder ("zip-links");
    juce::ZipFile::Builder builder;
    int index = 0;

    for (const auto& entry : entries)
    {
        if (entry.symbolicLink)
            builder.addFile (makeLink (links, entry, index++), stored, entry.name);
        else
            builder.addEntry (new juce::MemoryInputStream (entry.content.toRawUTF8(), entry.content.getNumBytesAsUTF8(), true),
                              deflated, entry.name, juce::Time::getCurrentTime());
    }

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    links.deleteRecursively();
    return out.getMemoryBlock();
}

void writeZip (const juce::File& file, const std::vector<ZipEntrySpec>& entries)
{
    const auto data = makeZip (entries);
    file.replaceWithData (data.getData(), data.getSize());
}

std::string bytesOf (const juce::MemoryBlock& data)
{
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

void overstateFirstEntrySize (juce::MemoryBlock& zip)
{
    auto* bytes = static_cast<juce::uint8*> (zip.getData());

    for (size_t i = 0; i + uncompressedSizeOffset + 4 <= zip.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != centralHeaderSignature)
            continue;

        const auto size = juce::ByteOrder::littleEndianInt (bytes + i + uncompressedSizeOffset);
        const auto larger = juce::ByteOrder::swapIfBigEndian (size + 1);
        memcpy (bytes + i + uncompressedSizeOffset, &larger, sizeof (larger));
        return;
    }
}
}
