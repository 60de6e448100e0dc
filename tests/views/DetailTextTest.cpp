/*
 * Tests DetailText's formatting: relative ages from elapsed seconds, calendar dates from
 * millisecond timestamps read in the local zone, and the ordered label/value rows built from a
 * parsed Plugin. Tests that depend on dates pin TZ with a scoped guard, so results do not depend
 * on the machine's zone. Each table-driven test streams the input seconds on failure, so the
 * failing case can be identified.
 */
#include "catalogue/Plugin.h"
#include "tests/support/JuceGtest.h"
#include "views/DetailText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{
/** Local dates are read in a fixed zone, whatever the machine's. */
class FixedTimeZone
{
public:
    explicit FixedTimeZone (const char* zone)
    {
        // Remembers the caller's TZ so the destructor can put it back; if TZ was unset, previous
        // stays empty and the destructor unsets it again.
        if (const auto* current = std::getenv ("TZ"))
            previous = current;
        setenv ("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local time conversions could keep using
        // the old zone.
        tzset();
    }

    ~FixedTimeZone()
    {
        if (previous.isEmpty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.toRawUTF8(), 1);
        tzset();
    }

private:
    juce::String previous;
};

TEST (DetailTextTest, AgesAtEveryBoundary)
{
    constexpr double minute = 60, hour = 3600, day = 86400, week = 604800;
    // The pairs sit on each side of a unit switch: 1.0 is still "< 1 sec" while 1.5 is "1 sec", 13
    // days is still in days while 14 days is 2 weeks, 62 days is 8 weeks while 63 days is 2
    // months, and 52 weeks is 12 months while 53 weeks is 1 year.
    const std::pair<double, const char*> cases[] = {
        { 0.5, "< 1 sec ago" }, { 1.0, "< 1 sec ago" }, { 1.5, "1 sec ago" }, { 59, "59 secs ago" },
        { minute, "1 min ago" }, { 2 * minute, "2 mins ago" }, { hour - 1, "59 mins ago" },
        { hour, "1 hr ago" }, { 2 * hour, "2 hrs ago" }, { 47 * hour, "47 hrs ago" },
        { 2 * day, "2 days ago" }, { 13 * day, "13 days ago" }, { 14 * day, "2 weeks ago" },
        { 62 * day, "8 weeks ago" }, { 63 * day, "2 months ago" }, { 52 * week, "12 months ago" },
        { 53 * week, "1 year ago" }, { 105 * week, "2 years ago" }, { 106 * week, "2 years ago" }, { 160 * week, "3 years ago" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (DetailText::formatAge (seconds), text) << seconds;
}

TEST (DetailTextTest, AgesFromDatesFarAwayStaySensible)
{
    // The dates a store may send, as far off as a 64-bit time in milliseconds reaches, and worse.
    constexpr double farMilliseconds = 9.2e18;
    // Every huge or infinite input is expected to give this same year count, so the count has a
    // ceiling rather than overflowing.
    const auto manyYears = juce::String (std::numeric_limits<int>::max() / 52) + " years ago";
    // Negative, negative-infinite and NaN ages are all expected to read as "< 1 sec ago".
    const std::pair<double, juce::String> cases[] = {
        { farMilliseconds / 1000, manyYears },
        { farMilliseconds, manyYears },
        { std::numeric_limits<double>::max(), manyYears },
        { std::numeric_limits<double>::infinity(), manyYears },
        { 5000 * 52 * 604800.0, "5000 years ago" },
        { -farMilliseconds / 1000, "< 1 sec ago" },
        { -std::numeric_limits<double>::infinity(), "< 1 sec ago" },
        { std::numeric_limits<double>::quiet_NaN(), "< 1 sec ago" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (DetailText::formatAge (seconds), text) << seconds;
}

TEST (DetailTextTest, DatesUseEnglishMonthsAndTheLocalDay)
{
    FixedTimeZone zone ("UTC");
    EXPECT_EQ (DetailText::formatDate (1600000000000), "13 Sep 2020");
    EXPECT_EQ (DetailText::formatDate (0), "1 Jan 1970");
    EXPECT_EQ (DetailText::formatDate (1709596800000), "5 Mar 2024");

    // The timestamp is midnight UTC on 5 Mar, so a zone behind UTC still shows 4 Mar. Destructors
    // run in reverse order, so behind restores UTC first and zone then restores the original TZ.
    FixedTimeZone behind ("America/Los_Angeles");
    EXPECT_EQ (DetailText::formatDate (1709596800000), "4 Mar 2024");
}

TEST (DetailTextTest, DetailRowsInOrderWithTheirDashRules)
{
    FixedTimeZone zone ("UTC");
    auto asset = std::make_shared<Plugin> ("101");
    asset->parse (juce::JSON::parse (R"({ "id": "101", "type": "plugin_effect", "type_display": "Effect", "name": "Kaleido Bloom",
        "author": { "name": "Vela Studio" }, "num_parameters": 12, "created_at": 1600000000,
        "bundels": [ { "version": "2.1.3", "scopes": ["resolume6_win64", "resolume7_win64"], "size": "4.2 MB",
                       "deployment_target": "7.1.0", "updated_at": 1700000000 } ] })"));

    // Created_at and the bundle's updated_at are in seconds, and they give the release and update
    // dates. The minimum-version text joins every scope, and deployment_target shows only on the
    // Resolume 7 entry.
    const auto rows = DetailText::buildDetailRows (*asset, "resolume7_win64", { 7, 2 });
    const std::vector<DetailText::Row> expected {
        { "Developer", "Vela Studio" }, { "Type", "Effect" }, { "Parameters", "12" }, { "Version", "2.1.3" },
        { "Release date", "13 Sep 2020" }, { "Last update", "14 Nov 2023" }, { "Available For", "Windows" },
        { "Minumum version", "Resolume 6, Resolume 7.1.0" }, { "Size", "4.2 MB" }, { "Tags", "" },
    };
    EXPECT_EQ (rows, expected);

    // Indexes follow the expected row order above. A zero or negative parameter count and a
    // missing size show "-", while a missing version and a missing update date stay empty.
    for (const auto parameters : { 0, -3 })
    {
        auto bare = std::make_shared<Plugin> ("102");
        bare->parse (juce::JSON::parse (R"({ "id": "102", "num_parameters": )" + juce::String (parameters) + " }"));
        const auto bareRows = DetailText::buildDetailRows (*bare, "resolume7_win64", { 7, 2 });
        EXPECT_EQ (bareRows[2].second, "-");
        EXPECT_EQ (bareRows[3].second, "");
        EXPECT_EQ (bareRows[5].second, "");
        EXPECT_EQ (bareRows[8].second, "-");
    }
}
}
