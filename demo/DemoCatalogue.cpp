/*
 * Builds the demo catalogues from a hand-written table or from word lists, turning each row or
 * generated index into a full DemoAsset through makeAsset. The index alone decides id, slug
 * suffix, sort order, author, parameter count, creation time, version and hue, so reordering rows
 * changes all of those. A built catalogue answers lookups by id, finds same-kind neighbours and
 * lists the search words, each by scanning its vector in order.
 */
#include "demo/DemoCatalogue.h"

namespace
{
// Ids count up from here: index 0 is "1001" and index 30 is "1031".
constexpr int firstId = 1001;
// Creation times start at this fixed second and advance one day per index.
constexpr juce::int64 firstCreatedAt = 1735689600;  // 2025-01-01
constexpr juce::int64 secondsPerDay = 86400;
// The hue is the index modulo 29, divided by 29, so showcase indices 29 and 30 repeat the hues of
// 0 and 1.
constexpr int hueSteps = 29;

// One table entry; tags is a comma-separated list that is split when the asset is made.
struct Row
{
    const char* name;
    const char* type;
    int priceCents;
    const char* tags;
    bool tryable;
};

// The showcase: every kind, free and paid, tryable and not. Free rows come first within each
// kind so that a fresh demo account can install something at once. The shader editor's plug-in
// comes last, so it changes nothing of the rows before it.
const Row showcase[] = {
    { "Kaleido Bloom",    "plugin_effect", 0,    "kaleidoscope,colour,free",   false },
    { "Glitch Weave",     "plugin_effect", 1499, "glitch,digital,new",         true },
    { "Prism Shift",      "plugin_effect", 999,  "colour,prism",               true },
    { "Echo Trails",      "plugin_effect", 1999, "feedback,trails,bestseller", false },
    { "Pixel Sorter",     "plugin_effect", 2499, "glitch,sort",                true },
    { "Mirror Maze",      "plugin_effect", 0,    "mirror,kaleidoscope,free",   false },
    { "Neon Lattice",     "plugin_source", 0,    "generative,neon,free",       false },
    { "Particle Drift",   "plugin_source", 2999, "particles,generative,new",   true },
    { "Fractal Garden",   "plugin_source", 1999, "fractal,generative",         true },
    { "Waveform Ribbon",  "plugin_source", 1299, "audio,lines",                false },
    { "Cross Burn",       "plugin_mixer",  0,    "transition,free",            false },
    { "Shard Wipe",       "plugin_mixer",  799,  "transition,glitch",          true },
    { "Luma Blend",       "plugin_mixer",  599,  "transition,luma",            false },
    { "Tunnel Vision",    "wire_effect",   0,    "tunnel,wire,free",           false },
    { "Feedback Loom",    "wire_effect",   1799, "feedback,wire,bestseller",   true },
    { "Chroma Split",     "wire_effect",   999,  "colour,wire",                false },
    { "Voronoi Bloom",    "wire_source",   0,    "generative,wire,free",       false },
    { "Strobe Grid",      "wire_source",   1499, "strobe,wire,new",            true },
    { "Orbit Lines",      "wire_source",   1299, "lines,wire",                 false },
    { "Dissolve Noise",   "wire_mixer",    0,    "transition,wire,free",       false },
    { "Slice Mixer",      "wire_mixer",    899,  "transition,wire",            false },
    { "Smoke Loops",      "footage",       0,    "smoke,loops,free",           false },
    { "Ink Drops",        "footage",       1999, "ink,macro,bestseller",       false },
    { "City Lights",      "footage",       2499, "city,night",                 false },
    { "Liquid Chrome",    "footage",       2999, "abstract,chrome,new",        false },
    { "Laser Sweeps",     "footage",       1499, "laser,stage",                false },
    { "Dust Particles",   "footage",       999,  "particles,overlay",          false },
    { "Cloud Timelapse",  "footage",       1799, "nature,timelapse",           false },
    { "Retro Scanlines",  "plugin_effect", 699,  "retro,crt",                  true },
    { "Hex Tiles",        "plugin_source", 1099, "geometry,tiles",             false },
    { DemoCatalogue::shaderEditorPlugin, "plugin_effect", 0, "shader,editor,free", false },
};

// Generated assets cycle through these seven kinds by index.
const char* const generatedTypes[] = { "plugin_effect", "plugin_source", "plugin_mixer",
                                       "wire_effect", "wire_source", "wire_mixer", "footage" };
// 16 first words times 15 second words give 240 distinct name pairs before the trailing number
// goes up.
const char* const firstWords[] = { "Aurora", "Binary", "Cosmic", "Delta", "Ember", "Flux", "Gamma", "Halo",
                                   "Ion", "Jade", "Kinetic", "Lumen", "Mono", "Nova", "Opal", "Pulse" };
const char* const secondWords[] = { "Bloom", "Drift", "Echo", "Field", "Grid", "Haze", "Loop", "Mesh",
                                    "Orbit", "Prism", "Ripple", "Shard", "Tide", "Vortex", "Wave" };
// Prices cycle through 0, 500, 1000, 1500 and 2000 cents.
constexpr int generatedPriceSteps = 5;
constexpr int generatedPriceUnit = 500;

juce::String displayNameOf (const juce::String& type)
{
    if (type == "plugin_effect") return "Effect";
    if (type == "plugin_source") return "Source";
    if (type == "plugin_mixer")  return "Mixer";
    if (type == "wire_effect")   return "Wire Effect";
    if (type == "wire_source")   return "Wire Source";
    if (type == "wire_mixer")    return "Wire Mixer";
    // Any type not listed above, footage included, is shown as Footage.
    return "Footage";
}

juce::String categoryOf (const juce::String& type)
{
    if (type.startsWith ("plugin_")) return "plugins";
    if (type.startsWith ("wire_"))   return "wire";
    return "footage";
}

juce::String slugOf (const juce::String& name)
{
    // Lower-cases, turns blanks into hyphens, then drops anything outside a-z, 0-9 and the hyphen:
    // "Kaleido Bloom" becomes "kaleido-bloom".
    return name.toLowerCase().replaceCharacter (' ', '-').retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

DemoAsset makeAsset (int index, const juce::String& name, const juce::String& type, int priceCents,
                     const juce::StringArray& tags, bool tryable)
{
    DemoAsset asset;
    asset.id = juce::String (firstId + index);
    asset.name = name;
    // Appending the id keeps slugs distinct within a catalogue even when two names reduce to the
    // same text, as in "kaleido-bloom-1001".
    asset.slug = slugOf (name) + "-" + asset.id;
    asset.type = type;
    asset.typeDisplay = displayNameOf (type);
    asset.category = categoryOf (type);
    asset.author = index % 2 == 0 ? "Demo Visuals" : "Sample Studio";
    asset.description = name + " is a demo asset of the Zentrova demo store. Nothing is sold and nothing "
                        "is charged: its bundle holds a small placeholder file of the right kind.";
    asset.tags = tags;
    asset.priceCents = priceCents;
    // Footage is never tryable, whatever the row or the generator asks for.
    asset.tryable = tryable && type != "footage";
    asset.sort = index;
    // Non-footage assets get 3 to 8 parameters, cycling with the index; footage gets none.
    asset.numParameters = type == "footage" ? 0 : 3 + index % 6;
    asset.createdAt = firstCreatedAt + index * secondsPerDay;
    // Every third index, starting at 0, gets version 1.2.0.
    asset.version = index % 3 == 0 ? "1.2.0" : "1.0.0";
    asset.hue = (float) (index % hueSteps) / (float) hueSteps;
    return asset;
}
}

const juce::StringArray DemoCatalogue::deploymentTargets { "resolume6_win64", "resolume7_win64" };

DemoCatalogue DemoCatalogue::makeShowcase()
{
    DemoCatalogue catalogue;
    int index = 0;

    for (const auto& row : showcase)
        catalogue.add (makeAsset (index++, row.name, row.type, row.priceCents,
                                  juce::StringArray::fromTokens (row.tags, ",", {}), row.tryable));

    return catalogue;
}

DemoCatalogue DemoCatalogue::makeGenerated (int count)
{
    DemoCatalogue catalogue;
    constexpr int numFirst = (int) std::size (firstWords);
    constexpr int numSecond = (int) std::size (secondWords);
    constexpr int numTypes = (int) std::size (generatedTypes);

    for (int index = 0; index < count; ++index)
    {
        // Index 0 gives "Aurora Bloom 1", index 17 gives "Binary Drift 1" and index 240 gives
        // "Aurora Bloom 2". The first word changes fastest, the second every 16 indices, and the
        // number every 240.
        const auto name = juce::String (firstWords[index % numFirst]) + " " + secondWords[(index / numFirst) % numSecond]
                          + " " + juce::String (index / (numFirst * numSecond) + 1);
        const juce::String type = generatedTypes[index % numTypes];
        const auto price = (index % generatedPriceSteps) * generatedPriceUnit;
        catalogue.add (makeAsset (index, name, type, price,
                                  { juce::String (secondWords[index % numSecond]).toLowerCase(), categoryOf (type) },
                                  index % 2 == 1));
    }

    return catalogue;
}

// This is private and called only by the two factories, so assets are added only while a catalogue
// is being built.
void DemoCatalogue::add (DemoAsset asset)
{
    assets.push_back (std::move (asset));
}

const DemoAsset* DemoCatalogue::find (const juce::String& id) const
{
    // A linear scan in which the first asset with that id wins; an unknown id gives nullptr.
    for (const auto& asset : assets)
        if (asset.id == id)
            return &asset;

    return nullptr;
}

std::vector<const DemoAsset*> DemoCatalogue::findRelated (const DemoAsset& asset, int count) const
{
    std::vector<const DemoAsset*> related;

    for (const auto& other : assets)
    {
        // The check comes before any push, so a count of 0 or less returns an empty list.
        if ((int) related.size() >= count)
            break;

        // Assets are compared by id, not by address, so the asset passed in may be a copy from
        // elsewhere.
        if (other.type == asset.type && other.id != asset.id)
            related.push_back (&other);
    }

    return related;
}

juce::StringArray DemoCatalogue::getWords() const
{
    juce::StringArray words;

    for (const auto& asset : assets)
    {
        // Names are lower-cased, while tags are added as they are.
        words.add (asset.name.toLowerCase());
        words.addArray (asset.tags);
    }

    // Both the duplicate removal and the sort compare case-sensitively.
    words.removeDuplicates (false);
    words.sort (false);
    return words;
}
