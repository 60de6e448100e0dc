/*
 * Checks names and paths taken from outside before they reach the disk. The component checks
 * reject empty, dot, separator and control-character names. liesInside compares two paths part by
 * part after weakly_canonical has resolved them.
 */
#include "catalogue/PathSafety.h"

#include <filesystem>
#include <system_error>

namespace
{
constexpr juce::juce_wchar firstPrintable = 0x20;
constexpr juce::juce_wchar deleteCharacter = 0x7f;
constexpr juce::juce_wchar firstAfterControlBlock = 0xa0;

bool isControlCharacter (juce::juce_wchar c)
{
    // Rejects everything below 0x20, plus 0x7f through 0x9f; 0xa0 and above pass.
    return c < firstPrintable || (c >= deleteCharacter && c < firstAfterControlBlock);
}

std::filesystem::path resolved (const juce::File& file)
{
    std::error_code error;
    auto path = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    // A path that cannot be resolved becomes empty, which liesInside treats as not inside.
    return error ? std::filesystem::path() : path;
}
}

bool isPlainPathComponent (const juce::String& name)
{
    return ! name.startsWithChar ('.') && isSafeArchiveComponent (name);
}

bool isSafeArchiveComponent (const juce::String& name)
{
    // Both separators are refused on every system, so "a\b" fails on macOS as well.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControlCharacter (*p))
            return false;

    return true;
}

bool liesInside (const juce::File& path, const juce::File& folder)
{
    const auto inner = resolved (path);
    const auto outer = resolved (folder);

    if (inner.empty() || outer.empty())
        return false;

    auto innerPart = inner.begin();

    // Each folder part must equal the path's part at the same position. For example, /a/b lies
    // inside /a, while /a/bc does not lie inside /a/b, because bc differs from b.
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart)
    {
        // A trailing separator of the folder shows up as an empty last part.
        if (outerPart->empty() && std::next (outerPart) == outer.end())
            break;

        if (innerPart == inner.end() || *innerPart != *outerPart)
            return false;
    }

    // The path needs a part beyond the folder, so the folder itself, /a against /a, is not inside.
    return innerPart != inner.end() && ! innerPart->empty();
}
