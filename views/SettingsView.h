#pragma once

#include "platform/FolderChooser.h"
#include "ui/FlatTextButton.h"
#include "views/InstalledApplicationView.h"
#include "views/LoginView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The settings page: the host chooser, the "Advanced features" switch, the account box, the
    footage folder, the program's version and links to the store's web pages. */
class SettingsView : public juce::Component,
                     public juce::Button::Listener
{
public:
    /** The application command that checks for a newer program. */
    static constexpr juce::CommandID checkForUpdatesCommand = 300;
    static constexpr const char* footageChooserTitle = "Footage storage...";
    /** Beside the switch: the main window reads the switch only when it is built. */
    static constexpr const char* restartNote = "The shader editor appears in the sidebar after a restart.";

    /** The commands may be null until the application's command manager exists. */
    SettingsView (ApplicationManager& applications, std::shared_ptr<User> user,
                  std::shared_ptr<FolderChooser> folderChooser, juce::ApplicationCommandManager* commands);
    ~SettingsView() override;

    InstalledApplicationView& getHostChooser() { return hostChooser; }
    LoginView& getAccountBox() { return accountBox; }
    juce::ToggleButton& getAdvancedToggle() { return advancedToggle; }
    juce::TextButton& getCheckButton() { return checkButton; }
    FlatTextButton& getHelpLink() { return helpLink; }
    juce::Label& getRestartNote() { return restartNoteLabel; }
    FlatTextButton& getFootageButton() { return footageButton; }
    /** The link of that text ("about", "EULA"...), or null. */
    FlatTextButton* getLink (const juce::String& text) const;

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    struct Link
    {
        const char* text;
        const char* path;
    };

    static const Link links[];

    void chooseFootageFolder();
    void layOutLinks();

    InstalledApplicationView hostChooser;
    LoginView accountBox;
    juce::TextButton checkButton { "Check" };
    juce::ToggleButton automaticUpdatesToggle { "Automaticly install updates for Plugins" };
    juce::ToggleButton advancedToggle { "Advanced features" };
    FlatTextButton helpLink { {}, "What's this?", 14 };
    juce::Label restartNoteLabel;
    std::vector<std::unique_ptr<FlatTextButton>> linkButtons;
    FlatTextButton footageButton;
    juce::Component linkRow;
    std::shared_ptr<FolderChooser> folderChooser;

    JUCE_DECLARE_NON_COPYABLE (SettingsView)
};
