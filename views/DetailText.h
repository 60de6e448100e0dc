#pragma once

#include "service/Version.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class Plugin;

/** The texts of an asset's page: its details table, dates and the relative age of comments. Dates
    are written with an English month table, whatever the system's language. */
class DetailText
{
public:
    using Row = std::pair<juce::String, juce::String>;

    static constexpr const char* noValue = "-";

    /** The details table, label and value, in display order, for a host with the given deployment
        target prefix and version. */
    static std::vector<Row> buildDetailRows (const Plugin& asset, const juce::String& target, const Version& hostVersion);

    /** "5 Mar 2024": the local date of a time in milliseconds since 1970. */
    static juce::String formatDate (juce::int64 millisecondsSince1970);

    /** "3 days ago", "< 1 sec ago": how long ago something happened, from its age in seconds. */
    static juce::String formatAge (double seconds);
};
