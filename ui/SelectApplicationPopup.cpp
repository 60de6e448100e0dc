/*
 * Builds and lays out the panel that names the hosts an asset needs. The constructor writes the
 * title, fills a read-only centred editor from makeMessage, logs that same text as an analytics
 * error, and wires "Close" to take the popup out of its parent. paint and resized place everything
 * around the component's centre, so the panel stays centred at any overlay size.
 */
#include "ui/SelectApplicationPopup.h"

#include "service/Zentrolytics.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
// Vertical offsets from the centre: the panel spans cy-100 to cy+100, the message cy-50 to cy+45,
// and the button cy+45 to cy+85.
constexpr int titleTop = 85;
constexpr int titleRowHeight = 25;
constexpr int messageTop = 50;
constexpr int messageRowHeight = 95;
constexpr int closeWidth = 80;
constexpr int closeHeight = 40;
constexpr int closeTop = 45;
}

SelectApplicationPopup::SelectApplicationPopup (std::shared_ptr<Plugin> pluginToExplain)
    : plugin (std::move (pluginToExplain))
{
    titleLabel.setText (plugin->getTypeDisplay() + " not avaiable", juce::dontSendNotification);
    titleLabel.setFont (Fonts::regular (titleHeight, titleKerning));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    const auto message = makeMessage (*plugin);
    messageEditor.setReadOnly (true);
    messageEditor.setMultiLine (true, true);
    messageEditor.setLineSpacing (messageLineSpacing);
    messageEditor.setJustification (juce::Justification::centred);
    messageEditor.setFont (Fonts::regular (messageHeight, messageKerning));
    messageEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette::windowBackground));
    messageEditor.setText (message, false);
    // Re-styles the text already set, so all of it has the message font.
    messageEditor.applyFontToAllText (Fonts::regular (messageHeight, messageKerning));
    addAndMakeVisible (messageEditor);

    // Logged each time a popup is made, and only while an analytics instance exists.
    if (auto* analytics = Zentrolytics::getInstance())
        analytics->logError ("plugin", message);

    // Leaving the parent is all the button does; the overlay notices the content left and deletes
    // it later, so this lambda never runs on a deleted popup.
    closeButton.onClick = [this]
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
    };
    addAndMakeVisible (closeButton);
}

juce::String SelectApplicationPopup::makeMessage (const Plugin& plugin)
{
    juce::StringArray hosts;
    bool forThisPlatform = false;

    // One bundle whose scope holds "win" is enough; without one the message is empty.
    for (const auto& bundle : plugin.getBundles())
        forThisPlatform = forThisPlatform || bundle->getScope().contains ("win");

    // Each host is added at most once, however many bundles name it; a scope holding both "6" and
    // "7" counts only for the version-7 host.
    for (const auto& bundle : plugin.getBundles())
        if (bundle->getScope().contains ("6") && ! bundle->getScope().contains ("7"))
        {
            hosts.add ("Resolume 6");
            break;
        }

    for (const auto& bundle : plugin.getBundles())
        if (bundle->getScope().contains ("7"))
        {
            hosts.add ("Resolume 7");
            break;
        }

    if (! forThisPlatform)
        return {};

    // With both hosts the first sentence joins them with "and" and the request with "or"; with one
    // host both read the same name.
    const auto either = hosts.joinIntoString (" or ");
    return plugin.getName() + " is only available for " + hosts.joinIntoString (" and ") + "\n\n"
           + "Please install " + either + " and make sure you have selected " + either + " in the setttings.";
}

void SelectApplicationPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::dimmedBackdrop));
    g.setColour (juce::Colour (palette::windowBackground));
    const auto cx = getWidth() / 2;
    const auto cy = getHeight() / 2;
    // A 450 x 200 panel centred in the dimmed backdrop: in a 1000 x 600 overlay it starts at (275,
    // 200).
    g.fillRoundedRectangle ((float) (cx - panelWidth / 2), (float) (cy - panelHeight / 2), (float) panelWidth,
                            (float) panelHeight, palette::cornerSize);
}

void SelectApplicationPopup::resized()
{
    const auto cx = getWidth() / 2;
    const auto cy = getHeight() / 2;
    const auto left = cx - panelWidth / 2;
    titleLabel.setBounds (left, cy - titleTop, panelWidth, titleRowHeight);
    messageEditor.setBounds (left, cy - messageTop, panelWidth, messageRowHeight);
    closeButton.setBounds (cx - closeWidth / 2, cy + closeTop, closeWidth, closeHeight);
}
