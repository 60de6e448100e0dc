#pragma once

#include "catalogue/AutoComplete.h"
#include "ui/Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The strip above the content area with the program's search box. While the user types, the rest
    of the first known word that starts with the text shows in grey behind it; Enter takes it over,
    Escape empties the box, and a clear icon beside the text empties it too. */
class TopBar : public juce::Component,
               public juce::TextEditor::Listener
{
public:
    static constexpr const char* placeholder = "Search for effects, suppliers and more...";
    static constexpr float fontHeight = 18.0f;
    static constexpr int clearIconGap = 66;
    static constexpr int clearFadeMs = 100;

    TopBar();
    ~TopBar() override;

    /** The box the user types in; the main component and the catalogue list listen to it. */
    juce::TextEditor& getSearchBox() { return *searchBox; }
    juce::TextEditor& getCompletionBox() { return *completionBox; }
    Icon& getClearIcon() { return *clearIcon; }

    /** Where the clear icon sits for the present texts. */
    juce::Rectangle<int> getClearIconBounds() const;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void setUpBox (juce::TextEditor& box, const juce::String& whenEmpty, juce::uint32 textColour);
    void fadeClearIcon (float alpha);

    std::unique_ptr<juce::TextEditor> searchBox;
    std::unique_ptr<AutoComplete> autoComplete;
    std::unique_ptr<juce::TextEditor> completionBox;
    std::unique_ptr<Icon> clearIcon;
    Icon searchIcon { Icon::magnifier };

    JUCE_DECLARE_NON_COPYABLE (TopBar)
};
