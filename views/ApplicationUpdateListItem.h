#pragma once

#include "update/UpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's own update as the first row of the updates list, with a button that downloads
    and installs it and follows the update's progress. */
class ApplicationUpdateListItem : public juce::Component,
                                  public UpdateManager::Listener
{
public:
    static constexpr const char* title = "New version of Zentrova ready to install";

    ApplicationUpdateListItem (UpdateManager& updates, const supdate::UpdateItem& item);
    ~ApplicationUpdateListItem() override;

    juce::TextButton& getButton() { return button; }

    void stateChanged (int newState) override;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void install();

    UpdateManager& updates;
    juce::TextButton button { "Install" };
    supdate::UpdateItem item;

    JUCE_DECLARE_NON_COPYABLE (ApplicationUpdateListItem)
};
