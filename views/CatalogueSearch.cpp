/*
 * Filters a list of assets by search text, keeping the list's order. matches picks one rule from
 * the whole text, and the first rule that applies decides, so a kind word or the creator prefix
 * never falls through to a name search.
 */
#include "views/CatalogueSearch.h"

namespace
{
const char* const pluginKinds[] = { "effect", "source", "mixer" };
constexpr const char* pluginTypePrefix = "plugin_";
}

juce::Array<std::shared_ptr<Plugin>> CatalogueSearch::filter (const juce::Array<std::shared_ptr<Plugin>>& plugins,
                                                              const juce::String& text)
{
    juce::Array<std::shared_ptr<Plugin>> found;

    for (const auto& plugin : plugins)
        if (matches (*plugin, text))
            found.add (plugin);

    return found;
}

bool CatalogueSearch::matches (const Plugin& plugin, const juce::String& text)
{
    // A kind word matches by type alone: "effect" asks for type "plugin_effect".
    for (const auto* kind : pluginKinds)
        if (text == kind)
            return plugin.getType() == pluginTypePrefix + text;

    // replace drops every occurrence of the prefix before the author name is compared, ignoring
    // case.
    if (text.startsWith (creatorPrefix))
        return plugin.getAuthorName().equalsIgnoreCase (text.replace (creatorPrefix, {}));

    return text.isNotEmpty() && matchesNameOrTag (plugin, text);
}

bool CatalogueSearch::matchesNameOrTag (const Plugin& plugin, const juce::String& text)
{
    if (plugin.getName().containsIgnoreCase (text))
        return true;

    for (const auto& tag : plugin.getTags())
        if (tag.containsIgnoreCase (text))
            return true;

    return false;
}
