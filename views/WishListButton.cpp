/*
 * A toggle button that mirrors whether its asset is on the wishlist and writes each click back to
 * it, drawing a filled or outlined heart from the icon strip. It listens to the asset, so each
 * ownership or install event calls update. For owned assets, update hides and disables the button
 * and takes the asset off the wishlist.
 */
#include "views/WishListButton.h"

#include "ui/Icon.h"

WishListButton::WishListButton (std::shared_ptr<Plugin> pluginToMark, WishlistManager& wishlistToUse)
    : juce::Button ("test"),
      plugin (std::move (pluginToMark)),
      wishlist (wishlistToUse)
{
    setClickingTogglesState (true);
    update();
    plugin->addListener (this);
}

WishListButton::~WishListButton()
{
    plugin->removeListener (this);
}

void WishListButton::update()
{
    if (plugin->isOwned())
    {
        setVisible (false);
        setEnabled (false);

        // Only an id that is there is taken out: every event of an owned asset would write the file.
        if (wishlist.contains (plugin->getId()))
            wishlist.remove (plugin->getId());
    }
    else
    {
        // Setting the state without notification keeps the sync from calling clicked and writing
        // the wishlist back.
        setToggleState (wishlist.contains (plugin->getId()), juce::dontSendNotification);
    }

    repaint();
}

void WishListButton::clicked()
{
    // With clicking toggling the state, the new state is already set when clicked runs.
    if (getToggleState())
        wishlist.add (plugin->getId());
    else
        wishlist.remove (plugin->getId());
}

void WishListButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (plugin->isOwned())
        return;

    const auto cell = Icon::getCell (getToggleState() ? Icon::heart : Icon::heartOutline);
    // The icon cell is scaled to fit the bounds, keeping its proportions, and centred.
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (cell.withPosition (0, 0).toDouble(), getLocalBounds().toDouble())
                          .toNearestInt();

    // Full white while hovered or pressed, and the resting alpha otherwise.
    g.setColour (highlighted || down ? juce::Colours::white : juce::Colours::white.withAlpha (restingAlpha));
    g.drawImage (Icon::getStrip(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), cell.getX(),
                 cell.getY(), cell.getWidth(), cell.getHeight(), true);
}
