#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Holds the nine embedded Work Sans faces and hands out sized fonts. Created on first use,
    deleted by the look and feel's destructor; a later request makes it again. */
class Fonts
{
public:
    /** In the order the faces are loaded. */
    enum class Face
    {
        black,
        bold,
        extraBold,
        extraLight,
        light,
        medium,
        regular,
        semiBold,
        thin
    };

    static constexpr int numFaces = 9;
    static constexpr const char* familyName = "Work Sans";

    /** The holder, made on first use; null only while it is being made. */
    static Fonts* getInstance();
    static void deleteInstance();

    static juce::Font regular (float height, float extraKerning = 0.0f);
    static juce::Font light (float height, float extraKerning = 0.0f);
    static juce::Font semiBold (float height, float extraKerning = 0.0f);
    static juce::Font medium (float height, float extraKerning = 0.0f);

    juce::Font getFont (Face face) const;
    juce::Typeface::Ptr getTypeface (Face face) const;

    /** The face whose style name matches, ignoring case and spaces; the framework's "Bold" and
        "Italic" styles map to the nearest upright face, anything unknown to Regular. */
    juce::Typeface::Ptr getTypefaceForStyle (const juce::String& style) const;

    const std::array<juce::Typeface::Ptr, numFaces>& getTypefaces() const { return typefaces; }

private:
    Fonts();

    static juce::Font sized (Face face, float height, float extraKerning);

    std::array<juce::Typeface::Ptr, numFaces> typefaces;
    std::array<juce::Font, numFaces> fonts;

    JUCE_DECLARE_NON_COPYABLE (Fonts)
};
