#pragma once

#include <juce_core/juce_core.h>

/** One asset of the demo catalogue: what the store knows of it before it is written as JSON. */
struct DemoAsset
{
    juce::String id;
    juce::String name;
    juce::String slug;
    juce::String type;          ///< one of the store's kind names, e.g. plugin_effect, wire_source, footage
    juce::String typeDisplay;
    juce::String category;
    juce::String author;
    juce::String description;
    juce::StringArray tags;
    int priceCents = 0;
    bool tryable = false;
    int sort = 0;
    int numParameters = 0;
    juce::int64 createdAt = 0;  ///< seconds since 1970
    juce::String version;       ///< the one bundle version, written for every deployment target
    float hue = 0.0f;           ///< colour of its pictures, 0 to 1

    bool isFree() const { return priceCents <= 0; }
    bool isFootage() const { return type == "footage"; }
    bool isWire() const { return type.startsWith ("wire_"); }
};
