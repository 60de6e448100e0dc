// Draws the program's built-in pictures into resources/images: the icon strip and the host-logo
// sheet. Run by hand when a picture changes:
//   cmake --build <build> --target make_artwork && <build>/resources/make_artwork <checkout>/resources
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{
// The strip is two columns of cells, one cell per glyph index. The strip is 2 × 141 = 282 wide,
// and 16 rows of 118 fill 1888 of its 2000 rows, so the bottom 112 stay transparent.
constexpr int cellWidth = 141;
constexpr int cellHeight = 118;
constexpr int stripWidth = 2 * cellWidth;
constexpr int stripHeight = 2000;
constexpr int numIcons = 16;
// Index 13 is drawn by drawLogo, which sets its own fill, so it looks the same in both columns.
constexpr int logoIndex = 13;

// The sheet is 2 × 282 = 564 wide. The colour row starts at 0 and the grey row at logoGreyRowY,
// one pixel past the 261-pixel colour row.
constexpr int logoCellWidth = 282;
constexpr int logoCellHeight = 261;
constexpr int logoSheetWidth = 2 * logoCellWidth;
constexpr int logoSheetHeight = 522;
constexpr int logoGreyRowY = 262;

const juce::Colour white (0xffffffff);
const juce::Colour grey (0xff8a8a8a);
const juce::Colour accentStart (0xfff78f61);
const juce::Colour accentEnd (0xfff8a060);
const juce::Colour generation6 (0xff4fb3d9);

constexpr float stroke = 7.0f;

/** The glyph area of a cell: a centred square. */
juce::Rectangle<float> glyphArea (juce::Rectangle<float> cell)
{
    // For a cell at the origin this gives x 32.5 to 108.5 and y 21 to 97, since (141 − 76) / 2 =
    // 32.5 and (118 − 76) / 2 = 21.
    return cell.withSizeKeepingCentre (76.0f, 76.0f);
}

void strokePath (juce::Graphics& g, const juce::Path& path)
{
    g.strokePath (path, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path heartPath (juce::Rectangle<float> a)
{
    // Both curves run between the bottom point, 6 above the floor, and the dip 20 below the top.
    // Their outer control points lie 4 past the sides, so the lobes swell slightly beyond the
    // area.
    juce::Path heart;
    const auto cx = a.getCentreX();
    heart.startNewSubPath (cx, a.getBottom() - 6.0f);
    heart.cubicTo (a.getX() - 4.0f, a.getY() + 40.0f, a.getX() + 8.0f, a.getY() + 2.0f, cx, a.getY() + 20.0f);
    heart.cubicTo (a.getRight() - 8.0f, a.getY() + 2.0f, a.getRight() + 4.0f, a.getY() + 40.0f, cx, a.getBottom() - 6.0f);
    heart.closeSubPath();
    return heart;
}

juce::Path chevron (juce::Rectangle<float> a, float angle)
{
    // A V from the top corners (inset 14 and 26) down to the centre 26 above the floor. In a
    // 76-pixel area it is 48 wide and 24 high before rotation.
    juce::Path p;
    p.startNewSubPath (a.getX() + 14.0f, a.getY() + 26.0f);
    p.lineTo (a.getCentreX(), a.getBottom() - 26.0f);
    p.lineTo (a.getRight() - 14.0f, a.getY() + 26.0f);
    // A positive angle turns clockwise on screen: 0 points down, halfPi points left and −halfPi
    // points right.
    p.applyTransform (juce::AffineTransform::rotation (angle, a.getCentreX(), a.getCentreY()));
    return p;
}

void drawLogo (juce::Graphics& g, juce::Rectangle<float> a)
{
    // The gradient replaces the colour the caller set, so the logo ignores the strip column's
    // colour.
    g.setGradientFill (juce::ColourGradient::horizontal (accentStart, a.getX(), accentEnd, a.getRight()));
    g.fillRoundedRectangle (a, 16.0f);

    juce::Path z;
    const auto inner = a.reduced (20.0f);
    // The Z runs top-left, top-right, bottom-left, bottom-right inside a 20-pixel inset, with
    // mitred joints and square caps.
    z.startNewSubPath (inner.getX(), inner.getY());
    z.lineTo (inner.getRight(), inner.getY());
    z.lineTo (inner.getX(), inner.getBottom());
    z.lineTo (inner.getRight(), inner.getBottom());
    // This colour stays set on the Graphics afterwards; makeIconStrip sets the column colour again
    // before each glyph.
    g.setColour (juce::Colour (0xff151515));
    g.strokePath (z, juce::PathStrokeType (9.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}

void drawGear (juce::Graphics& g, juce::Rectangle<float> a)
{
    const auto centre = a.getCentre();
    // Each tooth is a 14 × 20 rounded rectangle at the top, turned by 2π·i/8, so the eight teeth
    // sit 45 degrees apart.
    constexpr int teeth = 8;
    juce::Path gear;

    for (int i = 0; i < teeth; ++i)
    {
        juce::Path tooth;
        tooth.addRoundedRectangle (centre.x - 7.0f, a.getY() + 2.0f, 14.0f, 20.0f, 3.0f);
        tooth.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) i / teeth,
                                                               centre.x, centre.y));
        gear.addPath (tooth);
    }

    g.fillPath (gear);

    juce::Path ring;
    // In a 76-pixel area the ring has a 38-pixel diameter and a 14-pixel stroke, covering radii 12
    // to 26. The teeth reach in to radius 16, so they join the ring.
    ring.addEllipse (a.reduced (19.0f));
    g.strokePath (ring, juce::PathStrokeType (14.0f));
}

void drawGlyph (juce::Graphics& g, int index, juce::Rectangle<float> cell)
{
    // Each case fills or strokes in the colour the caller set; an index outside 0 to 15 draws
    // nothing.
    const auto a = glyphArea (cell);
    juce::Path p;

    switch (index)
    {
        case 0:
            // Three 22-pixel squares 27 apart span 2 × 27 + 22 = 76, exactly the glyph width.
            for (int i = 0; i < 3; ++i)
                p.addRoundedRectangle (a.getX() + (float) i * 27.0f, a.getCentreY() - 11.0f, 22.0f, 22.0f, 5.0f);
            g.fillPath (p);
            break;
        case 1:
            p.startNewSubPath (a.getX() + 16.0f, a.getY() + 6.0f);
            p.lineTo (a.getRight() - 22.0f, a.getY() + 6.0f);
            p.lineTo (a.getRight() - 16.0f, a.getBottom() - 6.0f);
            p.lineTo (a.getX() + 10.0f, a.getBottom() - 6.0f);
            p.closeSubPath();
            // Arc angles run clockwise from 12 o'clock, so 0 to π is the right half of a 12 × 16
            // ellipse, begun as its own sub-path.
            p.addCentredArc (a.getRight() - 16.0f, a.getCentreY(), 12.0f, 16.0f, 0.0f, 0.0f, juce::MathConstants<float>::pi, true);
            strokePath (g, p);
            break;
        case 2:
            p.startNewSubPath (a.getCentreX(), a.getY() + 4.0f);
            p.lineTo (a.getCentreX(), a.getBottom() - 22.0f);
            p.startNewSubPath (a.getCentreX() - 18.0f, a.getBottom() - 40.0f);
            p.lineTo (a.getCentreX(), a.getBottom() - 22.0f);
            p.lineTo (a.getCentreX() + 18.0f, a.getBottom() - 40.0f);
            p.startNewSubPath (a.getX() + 8.0f, a.getBottom() - 6.0f);
            p.lineTo (a.getRight() - 8.0f, a.getBottom() - 6.0f);
            strokePath (g, p);
            break;
        case 3:
        {
            const auto c = a.getCentre();
            // The arc from 0.6 to 5.6 radians leaves a gap of about 1.28 radians (0.6 + 2π − 5.6)
            // near the top.
            p.addCentredArc (c.x, c.y, 28.0f, 28.0f, 0.0f, 0.6f, 5.6f, true);
            strokePath (g, p);
            juce::Path head;
            // getPointOnCircumference uses the same angle convention as the arc, so the filled
            // head sits on the arc's starting end.
            const auto tip = c.getPointOnCircumference (28.0f, 0.6f);
            head.addTriangle (tip.x - 12.0f, tip.y - 12.0f, tip.x + 14.0f, tip.y - 6.0f, tip.x + 2.0f, tip.y + 14.0f);
            g.fillPath (head);
            break;
        }
        case 4:
            p.addEllipse (a.reduced (6.0f));
            p.startNewSubPath (a.getX() + 22.0f, a.getCentreY() + 2.0f);
            p.lineTo (a.getCentreX() - 4.0f, a.getBottom() - 24.0f);
            p.lineTo (a.getRight() - 20.0f, a.getY() + 24.0f);
            strokePath (g, p);
            break;
        case 5:
            drawGear (g, a);
            break;
        case 6:
            p.addEllipse (a.getX() + 8.0f, a.getY() + 8.0f, 44.0f, 44.0f);
            p.startNewSubPath (a.getX() + 46.0f, a.getY() + 46.0f);
            p.lineTo (a.getRight() - 6.0f, a.getBottom() - 6.0f);
            strokePath (g, p);
            break;
        case 7:
            strokePath (g, chevron (a, 0.0f));
            break;
        case 8:
            p.addRoundedRectangle (a.getX() + 4.0f, a.getY() + 10.0f, a.getWidth() - 8.0f, 10.0f, 4.0f);
            // Three 20-pixel blocks 24 apart span 4 to 72, matching the 68-pixel bar above them.
            for (int i = 0; i < 3; ++i)
                p.addRoundedRectangle (a.getX() + 4.0f + (float) i * 24.0f, a.getY() + 32.0f, 20.0f, 30.0f, 4.0f);
            g.fillPath (p);
            break;
        case 9:
            p.addRoundedRectangle (a.getX() + 4.0f, a.getY() + 10.0f, a.getWidth() - 8.0f, 10.0f, 4.0f);
            p.addRoundedRectangle (a.getX() + 18.0f, a.getY() + 32.0f, a.getWidth() - 36.0f, 30.0f, 4.0f);
            g.fillPath (p);
            break;
        case 10:
            strokePath (g, chevron (a, juce::MathConstants<float>::halfPi));
            break;
        case 11:
            strokePath (g, chevron (a, -juce::MathConstants<float>::halfPi));
            break;
        case 12:
            p.addEllipse (a.reduced (6.0f));
            p.startNewSubPath (a.getX() + 26.0f, a.getY() + 26.0f);
            p.lineTo (a.getRight() - 26.0f, a.getBottom() - 26.0f);
            p.startNewSubPath (a.getRight() - 26.0f, a.getY() + 26.0f);
            p.lineTo (a.getX() + 26.0f, a.getBottom() - 26.0f);
            strokePath (g, p);
            break;
        case logoIndex:
            drawLogo (g, a);
            break;
        case 14:
            // Cases 14 and 15 share one outline: 14 strokes it and 15 fills it.
            strokePath (g, heartPath (a));
            break;
        case 15:
            g.fillPath (heartPath (a));
            break;
        default:
            break;
    }
}

juce::Image makeIconStrip()
{
    // The last argument clears the image, so everything outside the glyphs is transparent.
    juce::Image strip (juce::Image::ARGB, stripWidth, stripHeight, true);
    juce::Graphics g (strip);

    for (int column = 0; column < 2; ++column)
    {
        for (int index = 0; index < numIcons; ++index)
        {
            // Column 0 is at x 0 and column 1 at x 141. Index 13 in column 1, for example, starts
            // at y 13 × 118 = 1534.
            const juce::Rectangle<float> cell ((float) (column * cellWidth), (float) (index * cellHeight),
                                               (float) cellWidth, (float) cellHeight);
            g.setColour (column == 0 ? white : grey);
            drawGlyph (g, index, cell);
        }
    }

    return strip;
}

void drawHostLogo (juce::Graphics& g, juce::Rectangle<float> cell, bool generation7, bool inColour,
                   const juce::Font& font)
{
    // A 200-pixel badge centred in the 282 × 261 cell. generation7 picks the accent colour and the
    // digit 7; otherwise the badge uses generation6 and 6.
    const auto badge = cell.withSizeKeepingCentre (200.0f, 200.0f);
    const auto base = generation7 ? accentStart : generation6;

    // The colour row shades from the base down to base.darker (0.4); the grey row uses one flat
    // grey.
    if (inColour)
        g.setGradientFill (juce::ColourGradient::vertical (base, badge.getY(), base.darker (0.4f), badge.getBottom()));
    else
        g.setColour (grey.darker (0.3f));

    g.fillEllipse (badge);
    g.setColour (juce::Colour (0xff151515));
    // The inner disc, inset 18 to a 164-pixel diameter, leaves a ring of the badge colour around
    // the digit.
    g.fillEllipse (badge.reduced (18.0f));
    g.setColour (inColour ? juce::Colours::white : grey);
    g.setFont (font);
    g.drawText (generation7 ? "7" : "6", badge, juce::Justification::centred, false);
}

juce::Image makeHostLogos (const juce::Font& font)
{
    juce::Image sheet (juce::Image::ARGB, logoSheetWidth, logoSheetHeight, true);
    juce::Graphics g (sheet);

    for (int column = 0; column < 2; ++column)
    {
        const auto x = (float) (column * logoCellWidth);
        // Column 0 draws generation 6 and column 1 generation 7, each once in colour on the top
        // row and once in grey on the row at 262.
        drawHostLogo (g, { x, 0.0f, (float) logoCellWidth, (float) logoCellHeight }, column == 1, true, font);
        drawHostLogo (g, { x, (float) logoGreyRowY, (float) logoCellWidth, (float) logoCellHeight }, column == 1, false, font);
    }

    return sheet;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream appends to an existing file, so the old picture is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_artwork <resources folder>\n";
        return 2;
    }

    // Keeps JUCE's GUI support initialised until main returns, for the typeface and drawing calls
    // below.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock fontData;
    resources.getChildFile ("fonts/WorkSans_700Bold.ttf").loadFileAsData (fontData);
    const juce::Font font (juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()));

    const auto images = resources.getChildFile ("images");
    // && stops at the first failed write: a failed icon strip skips the logo sheet, and either
    // failure gives exit code 1.
    const auto ok = writePng (makeIconStrip(), images.getChildFile ("IconStrip.png"))
                    && writePng (makeHostLogos (font.withHeight (150.0f)), images.getChildFile ("HostLogos.png"));
    return ok ? 0 : 1;
}
