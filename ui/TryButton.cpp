/*
 * Drives one button from the plugin's state. updateState sets the button's visibility, whether it
 * is enabled and its label. click either uninstalls, or installs the best bundle for the active
 * host. The plugin's listener callbacks refresh the state, and two Wire checks run before an
 * install and can stop it.
 */
#include "ui/TryButton.h"

#include "ui/AssetRemoval.h"
#include "ui/PopupComponent.h"
#include "ui/SelectApplicationPopup.h"
#include "ui/WirePrompts.h"

TryButton::TryButton (std::shared_ptr<Plugin> pluginToTry, ApplicationManager& applicationsToUse)
    : plugin (std::move (pluginToTry)),
      applications (applicationsToUse)
{
    // Only the inner button takes clicks: while it is hidden the place it leaves takes none, and
    // they reach whatever lies below, such as the wishlist heart.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (innerButton);
    innerButton.onClick = [this]
    {
        // Clicks that repeatClicks flags are dropped, so only unflagged clicks reach click().
        if (! repeatClicks.isRepeatClick())
            click();
    };

    // Listening starts only if the plugin is tryable and unowned when the button is built. The
    // destructor removes the listener only when this flag was set.
    if (plugin->isTryable() && ! plugin->isOwned())
    {
        plugin->addListener (this);
        listening = true;
    }

    updateState();
}

TryButton::~TryButton()
{
    if (listening)
        plugin->removeListener (this);
}

bool TryButton::isInstalledForHost() const
{
    return plugin->isInstalled (applications.getActiveDeploymentTarget());
}

void TryButton::updateState()
{
    if (! plugin->isTryable() || plugin->isOwned())
    {
        innerButton.setVisible (false);
        return;
    }

    // While an install runs, the button stays visible with its previous label but takes no clicks.
    if (plugin->isInstalling())
    {
        innerButton.setEnabled (false);
        return;
    }

    innerButton.setVisible (true);
    innerButton.setEnabled (true);
    innerButton.setButtonText (isInstalledForHost() ? "uninstall" : "Try");
}

void TryButton::click()
{
    if (isInstalledForHost())
    {
        uninstall();
        return;
    }

    // Either prompt returning true means the user declined, so nothing is installed.
    if (confirmWirePurchase (plugin, applications) || confirmWireVersion ("try", plugin, applications))
        return;

    // With no bundle fitting the active host and version, a popup to choose an application is
    // shown instead, if a popup host exists.
    if (auto best = plugin->getBestBundle (applications.getActiveDeploymentTarget(), applications.getActiveVersion()))
        plugin->install (best);
    else if (auto* popup = PopupComponent::getInstance())
        popup->show (std::make_unique<SelectApplicationPopup> (plugin));

    updateState();
}

void TryButton::uninstall()
{
    // The state is refreshed unless removal reports failure.
    if (AssetRemoval::remove (plugin, applications) != AssetRemoval::Outcome::failed)
        updateState();
}

void TryButton::resized()
{
    innerButton.setBounds (getLocalBounds());
}

void TryButton::pluginChanged (Plugin*)
{
    updateState();
}

void TryButton::pluginUninstalled (Plugin*, Bundle*)
{
    updateState();
}

void TryButton::installStarted (Plugin*, Bundle*)
{
    updateState();
}

void TryButton::installFinished (Plugin*, Bundle*, juce::String)
{
    updateState();
}
