/*
 * Builds the settings page: the constructor makes and wires the child components, resized places
 * them at fixed coordinates, and paint draws the section headings and the version directly instead
 * of holding them as components. Clicks on the advanced switch, its help link and the store links
 * all arrive in buttonClicked. The advanced switch is written straight to the shared properties
 * file. The footage button asks the folder chooser and stores the chosen path. The store links are
 * built from the static links table in its order, and buttonClicked relies on that order to map a
 * button back to its path.
 */
#include "views/SettingsView.h"

#include "platform/SpecialFolders.h"
#include "service/ProductInfo.h"
#include "service/Settings.h"
#include "ui/Fonts.h"
#include "views/AccountPage.h"

namespace
{
constexpr int linkFontHeight = 14;
constexpr int footageFontHeight = 16;
constexpr float headingFontHeight = 18.0f, versionFontHeight = 16.0f;

constexpr int hostChooserY = 30, hostChooserHeight = 300;
const juce::Rectangle<int> advancedBounds { 70, 300, 300, 22 };
constexpr int helpX = 92, helpWidth = 100, helpHeight = 22;
constexpr float noteFontHeight = 14.0f;
constexpr juce::uint32 noteColour = 0xffa9a6b1;
constexpr int noteRightMargin = 30;
constexpr int accountY = 385, accountHeight = 370;
constexpr int footageX = 70, footageY = 631, footageMargin = 100, footageHeight = 30;
constexpr int linkGap = 20, linkPadding = 10, linkHeight = 30, linkRowBottom = 50;

constexpr int headingX = 50, headingHeight = 30;
constexpr int advancedHeadingY = 260, accountHeadingY = 355, productHeadingY = 531, footageHeadingY = 601;
constexpr int versionX = 70, versionY = 561;

// Every setting read or written here goes through this one properties file of the Settings
// singleton.
juce::PropertiesFile& settings() { return *Settings::getInstance()->getProperties(); }
}

// Each entry's index is also its button's index in linkButtons.
const SettingsView::Link SettingsView::links[] = { { "about", "/about" },
                                                   { "contact", "/contact" },
                                                   { "EULA", "/eula" },
                                                   { "terms of use", "/terms" },
                                                   { "privacy", "/privacypolicy" } };

SettingsView::SettingsView (ApplicationManager& applications, std::shared_ptr<User> user,
                            std::shared_ptr<FolderChooser> chooser, juce::ApplicationCommandManager* commands)
    : hostChooser (applications),
      accountBox (std::move (user)),
      footageButton ({}, Settings::getInstance()->getFootagePath(), footageFontHeight),
      folderChooser (std::move (chooser))
{
    // The commands may still be null here (see the header); true asks the framework to make the
    // button's tooltip from the command.
    checkButton.setCommandToTrigger (commands, checkForUpdatesCommand, true);
    // This switch is shown but cannot be changed, and nothing here reads or writes it.
    automaticUpdatesToggle.setEnabled (false);
    // The switch defaults to off when the key is missing; dontSendNotification keeps the restored
    // state from being written back as a click.
    advancedToggle.setToggleState (settings().getBoolValue (Settings::advancedFeaturesKey, false), juce::dontSendNotification);

    for (const auto& link : links)
    {
        // The link's text becomes the button's text, which getLink later matches on.
        auto button = std::make_unique<FlatTextButton> (juce::String(), link.text, linkFontHeight);
        button->addListener (this);
        linkRow.addAndMakeVisible (*button);
        linkButtons.push_back (std::move (button));
    }

    restartNoteLabel.setText (restartNote, juce::dontSendNotification);
    restartNoteLabel.setFont (Fonts::regular (noteFontHeight));
    restartNoteLabel.setColour (juce::Label::textColourId, juce::Colour (noteColour));
    restartNoteLabel.setJustificationType (juce::Justification::centredLeft);
    // A scale of 1.0 never squeezes the note sideways, so a note too long for its width is cut
    // instead.
    restartNoteLabel.setMinimumHorizontalScale (1.0f);

    advancedToggle.addListener (this);
    helpLink.addListener (this);
    footageButton.onClick = [this] { chooseFootageFolder(); };

    for (auto* child : std::initializer_list<juce::Component*> { &hostChooser, &accountBox, &checkButton, &automaticUpdatesToggle,
                                                                  &advancedToggle, &helpLink, &restartNoteLabel, &footageButton, &linkRow })
        addAndMakeVisible (child);
}

SettingsView::~SettingsView()
{
    advancedToggle.removeListener (this);
    helpLink.removeListener (this);
}

// This is a linear search that returns the first button whose text matches, or null when no link
// has that text.
FlatTextButton* SettingsView::getLink (const juce::String& text) const
{
    for (const auto& button : linkButtons)
        if (button->getText() == text)
            return button.get();

    return nullptr;
}

void SettingsView::buttonClicked (juce::Button* button)
{
    if (button == &advancedToggle)
    {
        settings().setValue (Settings::advancedFeaturesKey, advancedToggle.getToggleState());
        return;
    }

    if (button == &helpLink)
    {
        accountpage::openStorePage ("/advanced-features");
        return;
    }

    // Index i of linkButtons pairs with links[i] because the constructor built them in the same
    // order.
    for (size_t i = 0; i < linkButtons.size(); ++i)
        if (button == linkButtons[i].get())
            accountpage::openStorePage (links[i].path);
}

void SettingsView::chooseFootageFolder()
{
    // The chooser opens at the Documents folder; an empty result means nothing was chosen, and the
    // path stays as it was.
    const auto chosen = folderChooser->askForFolder (footageChooserTitle, SpecialFolders::getDocumentsFolder());

    if (! chosen.has_value())
        return;

    const auto path = chosen->getFullPathName();
    // The button's text and the stored path are updated together, so the page shows what is saved.
    footageButton.setText (path);
    settings().setValue (Settings::footagePathKey, path);
}

void SettingsView::resized()
{
    const auto w = getWidth();
    hostChooser.setBounds (0, hostChooserY, w, hostChooserHeight);
    advancedToggle.setBounds (advancedBounds);
    // The help link sits directly under the switch, at y = 300 + 22 = 322.
    helpLink.setBounds (helpX, advancedToggle.getBottom(), helpWidth, helpHeight);
    // The note fills the space from the help link's right edge to 30 short of the page's edge. At
    // width 600 that is 600 - 192 - 30 = 378; jmax keeps the width at 0 on narrow pages.
    restartNoteLabel.setBounds (helpLink.getRight(), helpLink.getY(), juce::jmax (0, w - helpLink.getRight() - noteRightMargin), helpHeight);
    accountBox.setBounds (0, accountY, w, accountHeight);
    footageButton.setBounds (footageX, footageY, w - footageMargin, footageHeight);
    layOutLinks();
}

void SettingsView::layOutLinks()
{
    // x ends as the row's total width: each link's ideal width plus a 20 gap after every link, the
    // last one included.
    int x = 0;

    for (const auto& button : linkButtons)
    {
        const auto width = button->getIdealWidth();
        button->setBounds (x, 0, width + linkPadding, linkHeight);
        x += width + linkGap;
    }

    // The row is centred and sits 50 above the bottom. Links of widths 40 and 60 get buttons at 0
    // (50 wide) and 60 (70 wide), x becomes 140, and on an 800-wide page the row starts at 330.
    linkRow.setBounds ((int) ((float) (getWidth() - x) * 0.5f), getHeight() - linkRowBottom, x, linkHeight);
}

void SettingsView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (headingFontHeight));

    // The four headings share one font and x; only their fixed y values differ.
    for (const auto& [text, y] : { std::pair<const char*, int> { "Advanced", advancedHeadingY },
                                   { "Account", accountHeadingY },
                                   { "Zentrova", productHeadingY },
                                   { "Footage Download Path", footageHeadingY } })
        g.drawText (text, headingX, y, w, headingHeight, juce::Justification::centredLeft, true);

    g.setFont (Fonts::regular (versionFontHeight));
    g.drawText ("Version " + ProductInfo::getVersion(), versionX, versionY, w, headingHeight, juce::Justification::centredLeft, true);
}
