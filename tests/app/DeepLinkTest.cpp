/*
 * Checks that DeepLink::findAssetSlug returns a slug only for a lowercase link with two slashes
 * and an assets path. Surrounding quotes are allowed and later path segments are dropped. It also
 * checks that isLink accepts the bare lowercase form.
 */
#include "app/DeepLink.h"

#include "tests/support/JuceGtest.h"

#include <gtest/gtest.h>

TEST (DeepLink, FindsTheAssetSlugOnlyInAnAssetsLink)
{
    const struct
    {
        const char* commandLine;
        const char* slug;
    } cases[] = {
        { "zentrova://assets/glow-fx", "glow-fx" },
        { "\"zentrova://assets/glow-fx\"", "glow-fx" },
        { "zentrova://assets/glow-fx/reviews", "glow-fx" },
        { "zentrova://assets/", "" },
        { "zentrova://assets", "" },
        { "zentrova://orders/glow-fx", "" },
        { "ZENTROVA://assets/glow-fx", "" },
        { "zentrova:/assets/glow-fx", "" },
        { "", "" },
        { "--zentrova-web-view-helper", "" },
    };

    // Each failure is streamed with its command line, so the failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ (DeepLink::findAssetSlug (c.commandLine), juce::String (c.slug)) << c.commandLine;

    EXPECT_TRUE (DeepLink::isLink ("zentrova://assets"));
    EXPECT_FALSE (DeepLink::isLink ("ZENTROVA://assets/glow-fx"));
}
