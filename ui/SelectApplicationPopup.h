#pragma once

#include "catalogue/Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Explains which host application an asset needs when none of its bundles fits the active host.
    Shown in the popup overlay, which it fills; its "Close" button takes it out again. */
class SelectApplicationPopup : public juce::Component
{
public:
    static constexpr int panelWidth = 450;
    static constexpr int panelHeight = 200;
    static constexpr float titleHeight = 24.0f;
    static constexpr float titleKerning = 0.03f;
    static constexpr float messageHeight = 14.0f;
    static constexpr float messageKerning = 0.05f;
    static constexpr float messageLineSpacing = 1.4f;

    explicit SelectApplicationPopup (std::shared_ptr<Plugin> plugin);

    /** What the popup tells about the asset's hosts; empty when no bundle is for this platform. */
    static juce::String makeMessage (const Plugin& plugin);

    const juce::Label& getTitleLabel() const { return titleLabel; }
    const juce::TextEditor& getMessageEditor() const { return messageEditor; }
    juce::TextButton& getCloseButton() { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::shared_ptr<Plugin> plugin;
    juce::Label titleLabel;
    juce::TextEditor messageEditor;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE (SelectApplicationPopup)
};
