#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ApplicationManager;

/** The host set-up panel: asks the user to close the active host and says when it is ready. Its
    owner removes it when told that it closed. */
class ConfigureView : public juce::Component,
                      private juce::Timer,
                      private juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Comes after the click's own callback has returned, so the owner may delete the panel. */
        virtual void configureViewClosed() = 0;
    };

    enum State
    {
        idle = 0,
        waiting = 1,
        stopped = 2,
        ready = 3
    };

    static constexpr int pollIntervalMs = 500;
    static constexpr float textHeight = 21.0f;

    /** Starts waiting at once. */
    ConfigureView (Listener& listener, ApplicationManager& applications);
    ~ConfigureView() override;

    int getState() const { return state; }
    const juce::String& getMessage() const { return message; }
    juce::TextButton& getButton() { return button; }

    /** Looks at the active host once, as the timer does. */
    void poll();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void enter (int newState);

    Listener& listener;
    ApplicationManager& applications;
    int state = idle;
    juce::String message;
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE (ConfigureView)
};
