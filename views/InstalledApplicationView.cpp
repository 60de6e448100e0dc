/*
 * Builds at most two toggle tiles, one for the first host matching "resolume6" and one for
 * "resolume7", and only for filters that find hosts at construction. A click activates the host
 * named by the tile. The manager's activeApplicationChanged callback then sets each tile's toggle
 * to whether its name equals the active host's name. The heading depends on the manager's current
 * total host count.
 */
#include "views/InstalledApplicationView.h"

#include "ui/Fonts.h"

namespace
{
constexpr float headingFontHeight = 18.0f;
constexpr int headingX = 50, headingHeight = 30;
const juce::Rectangle<int> firstTileBounds { 70, 0, 181, 210 };
const juce::Rectangle<int> secondTileBounds { 271, 0, 181, 210 };
constexpr int generation6 = 6, generation7 = 7;
constexpr int hostsForHeading = 2;
}

InstalledApplicationView::InstalledApplicationView (ApplicationManager& applicationManager) : applications (applicationManager)
{
    applications.addListener (this);
    tile6 = makeTile ("resolume6");
    tile7 = makeTile ("resolume7");
}

InstalledApplicationView::~InstalledApplicationView()
{
    applications.removeListener (this);
}

std::unique_ptr<VersionButton> InstalledApplicationView::makeTile (const juce::String& filter)
{
    const auto hosts = applications.getApplications (filter);

    if (hosts.isEmpty())
        return {};

    auto tile = std::make_unique<VersionButton> (hosts.getFirst()->getName());
    tile->addListener (this);
    // The toggle is set without notification, so building a tile fires no click.
    tile->setToggleState (applications.getActiveName() == tile->getName(), juce::dontSendNotification);
    addAndMakeVisible (*tile);
    return tile;
}

VersionButton* InstalledApplicationView::getTile (int generation) const
{
    return generation == generation6 ? tile6.get() : generation == generation7 ? tile7.get() : nullptr;
}

void InstalledApplicationView::buttonClicked (juce::Button* button)
{
    // A name that matches no host changes nothing.
    if (auto host = applications.getApplication (button->getName()))
        applications.setActiveApplication (host);
}

void InstalledApplicationView::activeApplicationChanged (std::shared_ptr<InstalledApplication> application)
{
    // A null application gives an empty name and switches every tile off.
    const auto activeName = application != nullptr ? application->getName() : juce::String();

    for (auto* tile : { tile6.get(), tile7.get() })
        if (tile != nullptr)
            tile->setToggleState (tile->getName() == activeName, juce::dontSendNotification);
}

void InstalledApplicationView::resized()
{
    if (tile6 != nullptr && tile7 != nullptr)
    {
        tile6->setBounds (firstTileBounds);
        tile7->setBounds (secondTileBounds);
    }
    else if (auto* only = tile6 != nullptr ? tile6.get() : tile7.get())
    {
        only->setBounds (firstTileBounds);
    }
}

void InstalledApplicationView::paint (juce::Graphics& g)
{
    const auto hostCount = applications.getApplications().size();
    // Only exactly two hosts, or none, draw a heading. One host, or three or more, draw nothing.
    // The count covers all hosts, not just the tiled ones.
    const auto heading = hostCount == hostsForHeading ? headingText : hostCount == 0 ? noHostText : nullptr;

    if (heading == nullptr)
        return;

    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (headingFontHeight));
    g.drawText (heading, headingX, 0, getWidth(), headingHeight, juce::Justification::centredLeft, true);
}
