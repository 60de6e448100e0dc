/*
 * Checks the font holder that embeds nine faces of one family, and the look-and-feel that sends
 * font requests to them. isEmbeddedFace compares a font's resolved typeface pointer with the
 * holder's list, so a match means the very same object, not just the same name. The tests cover
 * face order, every font the look-and-feel hands out, other families falling through to the
 * framework's own lookup, the mapping from style to weight, drawn output, height limits and
 * kerning, and fonts staying usable after the holder is deleted.
 */
#include "tests/ui/UiTestSupport.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::LookAndFeelTest;

class FontsTest : public LookAndFeelTest
{
protected:
    bool isEmbeddedFace (const juce::Font& font) const
    {
        // Identity by pointer: a typeface with the same name loaded elsewhere does not count as
        // embedded.
        const auto typeface = font.getTypefacePtr();
        const auto& faces = Fonts::getInstance()->getTypefaces();
        return std::find (faces.begin(), faces.end(), typeface) != faces.end();
    }

    juce::Image drawText (const juce::Font& font) const
    {
        // The image starts cleared, so any drawn pixel differs from the background.
        juce::Image image (juce::Image::ARGB, 400, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("Hamburgefonstiv 0123", image.getBounds(), juce::Justification::centredLeft, false);
        return image;
    }
};

TEST_F (FontsTest, NineEmbeddedFacesOfTheWorkSansFamilyInLoadOrder)
{
    // The styles are listed in the order the holder is expected to load them, so index i must
    // carry the style at expectedStyles[i].
    const juce::StringArray expectedStyles { "Black", "Bold", "ExtraBold", "ExtraLight", "Light",
                                             "Medium", "Regular", "SemiBold", "Thin" };
    const auto& faces = Fonts::getInstance()->getTypefaces();

    for (size_t i = 0; i < faces.size(); ++i)
    {
        ASSERT_NE (faces[i], nullptr);
        EXPECT_EQ (faces[i]->getName(), "Work Sans");
        EXPECT_EQ (faces[i]->getStyle(), expectedStyles[(int) i]);
    }
}

TEST_F (FontsTest, EveryFontTheLookAndFeelHandsOutIsAnEmbeddedFace)
{
    // These widgets exist only because the look-and-feel getters below take a component reference.
    juce::TextButton button ("Install");
    juce::Label label ("label", "text");
    juce::ComboBox combo;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    // A tab has to be added so that getTabButton (0) returns a button for the "tab" entry to use.
    bar.addTab ("Tab", juce::Colours::black, 0);
    juce::Slider slider;
    juce::TextEditor editor;

    // Each font is paired with a label, so a failure names the path that left the embedded family.
    const std::vector<std::pair<const char*, juce::Font>> handedOut {
        { "default font", juce::Font() },
        { "plain height", juce::Font (14.0f) },
        { "bold flag", juce::Font (14.0f, juce::Font::bold) },
        { "italic flag", juce::Font (14.0f, juce::Font::italic) },
        { "bold italic", juce::Font (14.0f, juce::Font::bold | juce::Font::italic) },
        { "named family", juce::Font ("Work Sans", 14.0f, juce::Font::plain) },
        { "named medium", juce::Font ("Work Sans", "Medium", 16.0f) },
        { "text button", lookAndFeel->getTextButtonFont (button, 30) },
        { "fitted button", KelvaneLookAndFeel::fitButtonFont (button) },
        { "label", lookAndFeel->getLabelFont (label) },
        { "combo box", lookAndFeel->getComboBoxFont (combo) },
        { "popup menu", lookAndFeel->getPopupMenuFont() },
        { "alert title", lookAndFeel->getAlertWindowTitleFont() },
        { "alert message", lookAndFeel->getAlertWindowMessageFont() },
        { "alert", lookAndFeel->getAlertWindowFont() },
        { "tab", lookAndFeel->getTabButtonFont (*bar.getTabButton (0), 20.0f) },
        { "slider popup", lookAndFeel->getSliderPopupFont (slider) },
        { "text editor", editor.getFont() },
        { "regular", Fonts::regular (18.0f) },
        { "light", Fonts::light (18.0f, 0.03f) },
        { "semi-bold", Fonts::semiBold (24.0f) },
        { "medium", Fonts::medium (16.0f) },
    };

    // On failure the message adds the family and style the font resolved to instead.
    for (const auto& [what, font] : handedOut)
        EXPECT_TRUE (isEmbeddedFace (font)) << what << " resolved to " << font.getTypefacePtr()->getName()
                                           << " " << font.getTypefacePtr()->getStyle();
}

TEST_F (FontsTest, OtherFamiliesResolveAsTheFrameworkDoes)
{
    // A plain framework look-and-feel gives the reference result for fonts outside the embedded
    // family.
    juce::LookAndFeel_V4 framework;
    const std::vector<juce::Font> others {
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain),
        juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::plain),
        juce::Font ("DejaVu Sans Mono", 12.0f, juce::Font::bold),
    };

    for (const auto& font : others)
    {
        EXPECT_FALSE (isEmbeddedFace (font)) << font.getTypefaceName();
        const auto expected = framework.getTypefaceForFont (font);
        EXPECT_EQ (font.getTypefacePtr()->getName(), expected->getName()) << font.getTypefaceName();
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), expected->getStyle()) << font.getTypefaceName();
    }

    // The code editor lines its text up in columns.
    const juce::Font monospaced (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain);
    // Equal widths for narrow and wide letters show the default monospaced face really keeps a
    // fixed width.
    EXPECT_FLOAT_EQ (monospaced.getStringWidthFloat ("iiii"), monospaced.getStringWidthFloat ("WWWW"));
}

TEST_F (FontsTest, StylesResolveToTheMatchingWeight)
{
    auto* fonts = Fonts::getInstance();
    // Bold with or without italic maps to the bold face and italic alone to regular, since none of
    // the nine faces is italic. "Semi Bold" with a space still reaches semiBold, and an unknown
    // style such as "Condensed" falls back to regular.
    const std::vector<std::pair<juce::Font, Fonts::Face>> cases {
        { juce::Font (14.0f), Fonts::Face::regular },
        { juce::Font (14.0f, juce::Font::bold), Fonts::Face::bold },
        { juce::Font (14.0f, juce::Font::bold | juce::Font::italic), Fonts::Face::bold },
        { juce::Font (14.0f, juce::Font::italic), Fonts::Face::regular },
        { juce::Font ("Work Sans", "Medium", 16.0f), Fonts::Face::medium },
        { juce::Font ("Work Sans", "Semi Bold", 16.0f), Fonts::Face::semiBold },
        { juce::Font ("Work Sans", "Thin", 16.0f), Fonts::Face::thin },
        { juce::Font ("Work Sans", "Condensed", 16.0f), Fonts::Face::regular },
    };

    for (const auto& [font, face] : cases)
        EXPECT_EQ (font.getTypefacePtr(), fonts->getTypeface (face)) << font.getTypefaceStyle();
}

TEST_F (FontsTest, DefaultTextIsDrawnWithTheEmbeddedRegularFace)
{
    // A font with only a height takes the default route; if it draws exactly like Fonts::regular,
    // the default face is the embedded regular one.
    const auto fallback = drawText (juce::Font (20.0f));
    const auto embedded = drawText (Fonts::regular (20.0f));

    // Without this, two blank images would also pass the equality check.
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (embedded), 0);
    EXPECT_TRUE (zentrova::test::imagesEqual (fallback, embedded));
}

TEST_F (FontsTest, HeightsAreLimitedAndKerningApplied)
{
    // Heights are held between 0.1 and 10000: 0 becomes 0.1, 20000 becomes 10000, and 18 is left
    // as it is.
    EXPECT_FLOAT_EQ (Fonts::regular (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (Fonts::regular (20000.0f).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (Fonts::light (18.0f).getHeight(), 18.0f);
    // The second argument is passed straight through as the extra kerning factor.
    EXPECT_FLOAT_EQ (Fonts::semiBold (12.0f, 0.05f).getExtraKerningFactor(), 0.05f);
}

TEST_F (FontsTest, FontsOutliveTheHolderAndTheHolderIsMadeAgain)
{
    // The font is made before the holder is deleted; it must keep its typeface usable afterwards,
    // and getInstance must then build a new holder.
    const auto font = Fonts::regular (18.0f);
    Fonts::deleteInstance();

    EXPECT_EQ (font.getTypefacePtr()->getName(), "Work Sans");
    EXPECT_GT (font.getStringWidthFloat ("abc"), 0.0f);
    ASSERT_NE (Fonts::getInstance(), nullptr);
    EXPECT_EQ (Fonts::regular (18.0f).getTypefacePtr()->getStyle(), "Regular");
}
}
