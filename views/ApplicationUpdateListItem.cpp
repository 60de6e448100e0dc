/*
 * Shows the self-update as a list row whose one button drives UpdateManager: a click starts the
 * download, and the manager's state changes relabel the button and enable it again. The row is
 * registered as a listener for its whole lifetime.
 */
#include "views/ApplicationUpdateListItem.h"

#include "supdate/VersionText.h"
#include "views/RowPainter.h"

namespace
{
constexpr int buttonRight = 160, buttonY = 17, buttonWidth = 110, buttonHeight = 25;
}

ApplicationUpdateListItem::ApplicationUpdateListItem (UpdateManager& updateManager, const supdate::UpdateItem& updateItem)
    : updates (updateManager), item (updateItem)
{
    setRepaintsOnMouseActivity (true);
    button.onClick = [this] { install(); };
    addAndMakeVisible (button);
    // The manager keeps this row as a listener until the destructor removes it.
    updates.addListener (this);
}

ApplicationUpdateListItem::~ApplicationUpdateListItem()
{
    updates.removeListener (this);
}

void ApplicationUpdateListItem::install()
{
    // Disabled at once so a second click cannot start anything; only a return to updateAvailable,
    // such as after an error, enables it again.
    button.setEnabled (false);
    updates.startDownload();
}

void ApplicationUpdateListItem::stateChanged (int newState)
{
    // noUpdate leaves the button as it is.
    if (newState == UpdateManager::updateAvailable)
    {
        button.setEnabled (true);
        button.setButtonText ("Install");
    }
    else if (newState == UpdateManager::downloading)
    {
        button.setButtonText ("Downloading...");
    }
    else if (newState == UpdateManager::installing)
    {
        button.setButtonText ("Installing...");
    }
}

void ApplicationUpdateListItem::resized()
{
    // The button's right edge sits 50 px from the row's right edge; at width 800 it spans x 640 to
    // 750.
    button.setBounds (getWidth() - buttonRight, buttonY, buttonWidth, buttonHeight);
}

void ApplicationUpdateListItem::paint (juce::Graphics& g)
{
    rowpainter::paintRow (g, getWidth(), getHeight(), title, isMouseOver(), supdate::versionToString (item.version));
}
