#include "app/DeepLink.h"

namespace
{
constexpr const char* assetsSegment = "assets";
}

bool DeepLink::isLink (const juce::String& commandLine)
{
    return commandLine.contains (scheme);
}

juce::String DeepLink::findAssetSlug (const juce::String& commandLine)
{
    if (! isLink (commandLine))
        return {};

    const auto rest = commandLine.removeCharacters ("\"").replace (scheme, "");
    juce::StringArray tokens;
    tokens.addTokens (rest, "/", "");

    if (tokens.size() < 2 || tokens[0] != assetsSegment)
        return {};

    return tokens[1];
}
