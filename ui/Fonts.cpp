/*
 * Keeps one lazily made holder of typefaces built from embedded font data, guarded by a lock. The
 * static helpers fetch a face, limit the height to 0.1..10000 and set the kerning; when there is
 * no holder they fall back to the framework's default font. getTypefaceForStyle maps the
 * framework's style requests onto the embedded faces, with regular as the fallback.
 */
#include "ui/Fonts.h"

#include "BinaryData.h"

namespace
{
constexpr float minimumHeight = 0.1f;
constexpr float maximumHeight = 10000.0f;

struct EmbeddedFace
{
    const char* styleName;
    const char* data;
    int size;
};

// In the order of Fonts::Face.
const std::array<EmbeddedFace, Fonts::numFaces>& embeddedFaces()
{
    // Fonts::getFont indexes by the Face value, so this order must match the enum.
    static const std::array<EmbeddedFace, Fonts::numFaces> faces { {
        { "Black", BinaryData::WorkSans_900Black_ttf, BinaryData::WorkSans_900Black_ttfSize },
        { "Bold", BinaryData::WorkSans_700Bold_ttf, BinaryData::WorkSans_700Bold_ttfSize },
        { "ExtraBold", BinaryData::WorkSans_800ExtraBold_ttf, BinaryData::WorkSans_800ExtraBold_ttfSize },
        { "ExtraLight", BinaryData::WorkSans_200ExtraLight_ttf, BinaryData::WorkSans_200ExtraLight_ttfSize },
        { "Light", BinaryData::WorkSans_300Light_ttf, BinaryData::WorkSans_300Light_ttfSize },
        { "Medium", BinaryData::WorkSans_500Medium_ttf, BinaryData::WorkSans_500Medium_ttfSize },
        { "Regular", BinaryData::WorkSans_400Regular_ttf, BinaryData::WorkSans_400Regular_ttfSize },
        { "SemiBold", BinaryData::WorkSans_600SemiBold_ttf, BinaryData::WorkSans_600SemiBold_ttfSize },
        { "Thin", BinaryData::WorkSans_100Thin_ttf, BinaryData::WorkSans_100Thin_ttfSize },
    } };
    return faces;
}

juce::String normaliseStyle (const juce::String& style)
{
    // Example: "Semi Bold" and "semi-bold" both become "semibold", matching "SemiBold".
    return style.removeCharacters (" -_").toLowerCase();
}

juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

Fonts* instance = nullptr;
bool making = false;
}

Fonts* Fonts::getInstance()
{
    // The lock is re-entrant: a request made while the holder is being made, on the same thread,
    // finds the flag and gets none instead of making a second holder.
    const juce::ScopedLock guard (instanceLock());

    // The flag stops a request that arrives while the holder is being made from starting a second
    // one.
    if (instance == nullptr && ! making)
    {
        making = true;
        instance = new Fonts();
        making = false;
    }

    return instance;
}

void Fonts::deleteInstance()
{
    const juce::ScopedLock guard (instanceLock());
    delete instance;
    // Once the holder is deleted, the next getInstance makes a new one.
    instance = nullptr;
}

Fonts::Fonts()
{
    const auto& faces = embeddedFaces();

    for (size_t i = 0; i < faces.size(); ++i)
    {
        typefaces[i] = juce::Typeface::createSystemTypefaceFor (faces[i].data, (size_t) faces[i].size);
        fonts[i] = juce::Font (typefaces[i]);
    }
}

juce::Font Fonts::getFont (Face face) const
{
    return fonts[(size_t) face];
}

juce::Typeface::Ptr Fonts::getTypeface (Face face) const
{
    return typefaces[(size_t) face];
}

juce::Typeface::Ptr Fonts::getTypefaceForStyle (const juce::String& style) const
{
    // The framework asks for "Bold", "Italic" and "Bold Italic"; there are no italic faces here.
    const auto wanted = normaliseStyle (style).replace ("italic", {});
    const auto& faces = embeddedFaces();

    for (size_t i = 0; i < faces.size(); ++i)
        if (normaliseStyle (faces[i].styleName) == wanted)
            return typefaces[i];

    return getTypeface (Face::regular);
}

juce::Font Fonts::sized (Face face, float height, float extraKerning)
{
    auto* holder = getInstance();
    // With no holder the font is the framework's default, still sized and kerned below.
    auto font = holder != nullptr ? holder->getFont (face) : juce::Font();
    const auto limited = juce::jlimit (minimumHeight, maximumHeight, height);

    // The height is set only when it actually differs from the face's current height.
    if (! juce::approximatelyEqual (limited, font.getHeight()))
        font.setHeight (limited);

    font.setExtraKerningFactor (extraKerning);
    return font;
}

juce::Font Fonts::regular (float height, float extraKerning)
{
    return sized (Face::regular, height, extraKerning);
}

juce::Font Fonts::light (float height, float extraKerning)
{
    return sized (Face::light, height, extraKerning);
}

juce::Font Fonts::semiBold (float height, float extraKerning)
{
    return sized (Face::semiBold, height, extraKerning);
}

juce::Font Fonts::medium (float height, float extraKerning)
{
    return sized (Face::medium, height, extraKerning);
}
