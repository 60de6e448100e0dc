/*
 * Shared helpers for the UI tests. They install and remove the look and feel around a test, and
 * press a component through its window peer. They paint components into images and save them to a
 * gallery folder. They also judge and count pixels by colour, compare images and write one-colour
 * PNG data.
 */
#include "tests/ui/UiTestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zentrova::test
{
namespace
{
// Per-channel allowance isAccent grants around the gradient ends.
constexpr int accentTolerance = 10;
}

void ignoreXErrors()
{
    // Returning 0 for every error lets the process go on instead of ending in the default handler.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

void clickAt (juce::Component& onDesktop, juce::Point<int> position)
{
    auto* peer = onDesktop.getPeer();
    ASSERT_NE (peer, nullptr) << "the component is not on the desktop";
    // From component coordinates to screen, then into the peer's own, which handleMouseEvent
    // expects.
    const auto inPeer = peer->globalToLocal (onDesktop.localPointToGlobal (position).toFloat());

    // A press with the left button held, then a release with none, at the same point.
    for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

void LookAndFeelTest::SetUp()
{
    lookAndFeel = std::make_unique<KelvaneLookAndFeel>();
    lookAndFeel->installAsDefault();
}

void LookAndFeelTest::TearDown()
{
    // Cleared and the typeface cache emptied before the look and feel is destroyed, so the next
    // test starts without this one's default or typefaces.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    lookAndFeel.reset();
}

juce::Image render (juce::Component& component, juce::Colour background)
{
    // At least 1 x 1, so a component not yet sized still yields an image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // true ignores the component's own alpha, so a faded component is painted fully opaque.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image renderTransparent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::File getGalleryFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("ZENTROVA_GALLERY_DIR", {});

    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);

    // Used when the variable is unset or empty.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("gallery");
}

void saveToGallery (const juce::Image& image, const juce::String& name)
{
    const auto folder = getGalleryFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an earlier picture of the same name is
    // removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (png.writeImageToStream (image, out));
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

bool isAccent (juce::Colour colour)
{
    const juce::Colour start (0xfff78f61), end (0xfff8a060);
    // Alpha above 200; red and blue within accentTolerance of the start colour; green anywhere
    // between the two ends' greens, widened by the same tolerance.
    return colour.getAlpha() > 200
           && std::abs ((int) colour.getRed() - (int) start.getRed()) <= accentTolerance
           && (int) colour.getGreen() >= (int) start.getGreen() - accentTolerance
           && (int) colour.getGreen() <= (int) end.getGreen() + accentTolerance
           && std::abs ((int) colour.getBlue() - (int) start.getBlue()) <= accentTolerance;
}

bool isAccentTint (juce::Colour colour)
{
    const int r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    // For example (120, 90, 70) counts: red above green above blue, and red exceeds blue by 50.
    return r > g && g > b && r - b > 40;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test, juce::Rectangle<int> area)
{
    // An empty area means the whole image; any other is cut to the image's bounds.
    if (area.isEmpty())
        area = image.getBounds();

    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

int countAccentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, isAccent, area);
}

int countNonBackgroundPixels (const juce::Image& image)
{
    // Compared as exact ARGB values, so anti-aliased edges count too.
    const auto background = image.getPixelAt (0, 0);
    return countPixels (image, [background] (juce::Colour c) { return c != background; });
}

bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    // Different sizes never match; otherwise every pixel must match exactly, alpha included.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    // The image starts uncleared, so this fill sets every pixel.
    image.clear (image.getBounds(), colour);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    out.flush();
    return block;
}
}
