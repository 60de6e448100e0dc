/*
 * Draws one cell of a vertical icon strip image, stretched over the whole component; cells are
 * stacked downward by index.
 */
#include "ui/Icon.h"

#include "BinaryData.h"

Icon::Icon (int iconIndex) : index (iconIndex), image (getStrip())
{
}

juce::Image Icon::getStrip()
{
    return juce::ImageCache::getFromMemory (BinaryData::IconStrip_png, BinaryData::IconStrip_pngSize);
}

juce::Rectangle<int> Icon::getCell (int iconIndex)
{
    // Index 2 gives the cell at y 236, 141 by 118 pixels.
    return { 0, iconIndex * cellHeight, cellWidth, cellHeight };
}

void Icon::paint (juce::Graphics& g)
{
    const auto cell = getCell (index);
    g.setOpacity (1.0f);
    g.drawImage (image, 0, 0, getWidth(), getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
}
