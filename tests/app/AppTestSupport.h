#pragma once

#include "tests/support/FakeServer.h"

#include <juce_core/juce_core.h>

#include <string>

class Sidebar;

namespace zentrova::test
{
/** The crash-report breadcrumbs left while it lives, read back from the reports it captures. */
class BreadcrumbTrail
{
public:
    BreadcrumbTrail();
    ~BreadcrumbTrail();

    /** Every breadcrumb so far as "category: message", oldest first. */
    juce::StringArray read() const;

    /** The breadcrumbs left after the last call of this (or since the trail began). */
    juce::StringArray readNew();

private:
    const juce::File database;
    int seen = 0;
};

/** Points every outside service of the program at the fake server: the store and its pages; the
    measurement endpoint is one server for the whole binary, since the analytics front reads its
    address once; crash reports go nowhere. */
class FakeStore
{
public:
    static constexpr const char* cataloguePath = "/v4/assets";
    static constexpr const char* storePath = "/v1/user/store";
    static constexpr const char* profilePath = "/v1/user";
    static constexpr const char* statsPath = "/v1/desktop/stats";
    static constexpr const char* logoutPath = "/v1/user/logout";

    FakeStore();
    ~FakeStore();

    size_t countRequests (const std::string& method, const std::string& path) const;

    /** The analytics hits the binary sent so far, decoded, one batch per line. */
    juce::String analyticsHits() const;

    FakeServer server;
};

/** Forgets any sign-in that the settings or the request headers hold. */
void forgetSignIn();

/** Sets or clears the flag that adds the sidebar's "Editor" and the file that adds "Playground". */
void setAdvancedFeatures (bool enabled);

/** The names of the sidebar items drawn as the chosen one, joined by ","; empty for none. */
juce::String chosenItems (const Sidebar& sidebar);
}
