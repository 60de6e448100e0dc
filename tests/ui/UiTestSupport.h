#pragma once

#include "ui/KelvaneLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zentrova::test
{
/** Installs the program's look and feel for one test and removes it afterwards. */
class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<KelvaneLookAndFeel> lookAndFeel;
};

/** Lets a test put windows on the bare virtual X server. The framework ignores X errors in the
    program (a window-manager atom missing under Xvfb is one), but installs no handler without an
    application object, so Xlib's default handler would end the test binary instead. */
void ignoreXErrors();

/** A left click at a point of a component that is on the desktop, handed to its window as the
    pointer's are: the framework finds what lies under the point and delivers the press and the
    release there. The real pointer is not moved. */
void clickAt (juce::Component& onDesktop, juce::Point<int> position);

/** Paints a component, children included, at its present size onto an opaque background. */
juce::Image render (juce::Component& component, juce::Colour background = juce::Colour (0xff151515));

/** Paints without a background: untouched pixels stay transparent. */
juce::Image renderTransparent (juce::Component& component);

/** The folder the gallery pictures go to: ZENTROVA_GALLERY_DIR, or "gallery" beside the test binary. */
juce::File getGalleryFolder();
void saveToGallery (const juce::Image& image, const juce::String& name);

/** Within the two ends of the accent gradient, give or take a little for anti-aliasing. */
bool isAccent (juce::Colour colour);
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 6);
/** Tinted by the accent, as thin anti-aliased lines in the accent colours are. */
bool isAccentTint (juce::Colour colour);

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test,
                 juce::Rectangle<int> area = {});
int countAccentPixels (const juce::Image& image, juce::Rectangle<int> area = {});
/** Pixels that differ from the colour in the top-left corner. */
int countNonBackgroundPixels (const juce::Image& image);
bool imagesEqual (const juce::Image& a, const juce::Image& b);

/** Writes a small PNG of one colour. */
juce::MemoryBlock makePng (int width, int height, juce::Colour colour);
}
