/*
 * Turns asset data into the strings of its page: a day-month-year date, a rough age such as "3
 * weeks ago", and the labelled rows of the details table. An age is told in the largest unit its
 * thresholds allow, stepping down from years to months, weeks, days, hours, minutes and seconds.
 */
#include "views/DetailText.h"

#include "catalogue/Bundle.h"
#include "catalogue/Plugin.h"

#include <limits>

namespace
{
// Indexed directly by juce::Time::getMonth, which counts January as 0.
constexpr const char* monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

constexpr double secondsPerMinute = 60.0;
constexpr double secondsPerHour = 3600.0;
constexpr double secondsPerDay = 86400.0;
constexpr double secondsPerWeek = 604800.0;
constexpr int weeksPerYear = 52;
constexpr int monthsPerYear = 12;
constexpr int fewestWeeksAsMonths = 9;
constexpr int fewestWeeks = 2;
constexpr int fewestDays = 2;

// The oldest age told: its whole weeks still fit an int. A date from outside may lie any distance
// away, and a far older one says nothing more to the reader.
constexpr double oldestAgeSeconds = std::numeric_limits<int>::max() * secondsPerWeek;

juce::String count (int n, const char* one, const char* many)
{
    // A count of one gives the singular text as written. Any other count is the number followed by
    // the plural suffix, which carries its own leading space: 3 and " hrs" give "3 hrs".
    return n == 1 ? juce::String (one) : juce::String (n) + many;
}

juce::String ageWithoutSuffix (double age)
{
    // Not a number, or a date in the future, counts as just now.
    if (! (age > 1.0))
        return "< 1 sec";

    // Clamped so that the cast to whole weeks below cannot overflow an int.
    const auto seconds = juce::jmin (age, oldestAgeSeconds);

    const auto weeks = (int) (seconds / secondsPerWeek);

    // Years are told only past 52 weeks: 52 weeks reads "12 months" and 110 weeks reads "2 years".
    if (weeks > weeksPerYear)
        return count (weeks / weeksPerYear, "1 year", " years");

    if (weeks >= fewestWeeksAsMonths)
        return juce::String (weeks * monthsPerYear / weeksPerYear) + " months";

    if (weeks >= fewestWeeks)
        return juce::String (weeks) + " weeks";

    // An age under two days counts in hours, so 1.5 days reads "36 hrs".
    if (const auto days = (int) (seconds / secondsPerDay); days >= fewestDays)
        return juce::String (days) + " days";

    if (const auto hours = (int) (seconds / secondsPerHour); hours >= 1)
        return count (hours, "1 hr", " hrs");

    if (const auto minutes = (int) (seconds / secondsPerMinute); minutes >= 1)
        return count (minutes, "1 min", " mins");

    return count ((int) seconds, "1 sec", " secs");
}
}

juce::String DetailText::formatDate (juce::int64 millisecondsSince1970)
{
    const juce::Time time (millisecondsSince1970);
    return juce::String (time.getDayOfMonth()) + " " + monthNames[time.getMonth()] + " " + juce::String (time.getYear());
}

juce::String DetailText::formatAge (double seconds)
{
    return ageWithoutSuffix (seconds) + " ago";
}

std::vector<DetailText::Row> DetailText::buildDetailRows (const Plugin& asset, const juce::String& target, const Version& hostVersion)
{
    const auto newest = asset.getNewestBundle();
    const auto best = asset.getBestBundle (target, hostVersion);
    const auto parameters = asset.getNumParameters();

    // A parameter count below one shows the "-" marker. Without a newest bundle, the version and
    // last update stay empty. Without a bundle that fits the host's target and version, the size
    // shows "-". Tags keeps an empty value here.
    return {
        { "Developer", asset.getAuthorName() },
        { "Type", asset.getTypeDisplay() },
        { "Parameters", parameters < 1 ? juce::String (noValue) : juce::String (parameters) },
        { "Version", newest != nullptr ? versionToString (newest->getVersion()) : juce::String() },
        { "Release date", formatDate (asset.getCreatedAt()) },
        { "Last update", newest != nullptr ? formatDate (newest->getUpdatedAt()) : juce::String() },
        { "Available For", asset.getPlatforms().joinIntoString (", ") },
        { "Minumum version", asset.getHosts().joinIntoString (", ") },
        { "Size", best != nullptr ? best->getSize() : juce::String (noValue) },
        { "Tags", {} },
    };
}
