/*
 * Derives the file name for a downloaded installer from its URL and checks that the name is a
 * single path component. getDownloadFileName takes the last path segment and adds an installer
 * extension when there is none. It falls back to a fixed name whenever isPlainFileName refuses the
 * result.
 */
#include "supdate/DownloadFileName.h"

#include "supdate/Diagnostics.h"

namespace supdate
{
namespace
{
constexpr const char* defaultExtension = ".exe";
constexpr const char* fallbackFileName = "installer.exe";
constexpr juce::juce_wchar firstPrintable = 0x20;
constexpr juce::juce_wchar deleteCharacter = 0x7f;

bool hasInstallerExtension (const juce::String& name)
{
    return name.endsWith (".exe") || name.endsWith (".dmg");
}

bool isControlCharacter (juce::juce_wchar c)
{
    // Every character below a space counts as a control character, and so does the delete
    // character.
    return c < firstPrintable || c == deleteCharacter;
}
}

bool isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.containsAnyOf ("/\\"))
        return false;

    for (auto c : name)
        if (isControlCharacter (c))
            return false;

    return true;
}

juce::String getDownloadFileName (const juce::URL& url)
{
    const auto path = url.getSubPath (false);

    if (path.isEmpty())
        return {};

    auto name = path.fromLastOccurrenceOf ("/", false, false);

    // A path that ends in "/" leaves an empty name. That name becomes ".exe" here and is then
    // refused because of its leading dot.
    if (! hasInstallerExtension (name))
    {
        logWarning ("No valid downlaod extension found on: " + name + " using: " + defaultExtension);
        name += defaultExtension;
    }

    // The name becomes part of a path inside our data folder: whatever the feed says, it stays one
    // harmless component there.
    if (! isPlainFileName (name))
    {
        logWarning (juce::String ("Download file name is no plain file name, using: ") + fallbackFileName);
        return fallbackFileName;
    }

    return name;
}
}
