#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The one overlay of the main window in which modal panels show: it owns at most one content
    component, fills the window while it has one and hides when the content goes away. Content
    that is replaced or leaves is deleted once, later on the message loop, so that a panel may
    close itself from its own button. */
class PopupComponent : public juce::Component,
                       private juce::ComponentListener,
                       private juce::AsyncUpdater
{
public:
    /** The overlay, made on first use; null only while it is being made. */
    static PopupComponent* getInstance();
    /** Deletes the overlay; the main component does so when it goes. */
    static void deleteInstance();

    ~PopupComponent() override;

    /** Takes the content over, retires any previous one, and shows it in front with focus. */
    void show (std::unique_ptr<juce::Component> newContent);
    /** Retires the content, if any, and hides the overlay. */
    void close();

    juce::Component* getContent() const { return content.get(); }

    void childrenChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    PopupComponent();

    void retire (std::unique_ptr<juce::Component> old);
    void releaseContentThatLeft();
    void componentParentHierarchyChanged (juce::Component&) override;
    void handleAsyncUpdate() override;

    std::unique_ptr<juce::Component> content;
    std::vector<std::unique_ptr<juce::Component>> retired;

    JUCE_DECLARE_NON_COPYABLE (PopupComponent)
};
