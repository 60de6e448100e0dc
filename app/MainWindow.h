#pragma once

#include "app/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window; its content is the main component, which it owns. */
class MainWindow : public juce::DocumentWindow
{
public:
    /** The close button asks the application to quit. */
    MainWindow (const juce::String& title, juce::JUCEApplicationBase& application,
                const MainComponent::Managers& managers);
    ~MainWindow() override;

    MainComponent& getMainComponent() { return *mainComponent; }

    void closeButtonPressed() override;

private:
    juce::JUCEApplicationBase& application;
    std::unique_ptr<MainComponent> mainComponent;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
