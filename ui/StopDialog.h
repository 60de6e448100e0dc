#pragma once

#include "catalogue/InstalledApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The host-stop dialog: a panel over the whole window that asks the user to close running hosts,
    waits until they have stopped, and then runs a continuation when the user confirms. One view
    for the program's whole run; the main component lays it over the window. */
class StopDialog : public juce::DeletedAtShutdown
{
public:
    struct Options
    {
        juce::String title;
        /** Shown while a host runs. */
        juce::String message;
        /** Shown once all have stopped. */
        juce::String doneText = "Ready";
        /** Whether "Not Now" shows while a host runs. */
        bool showNotNow = false;
        std::shared_ptr<InstalledApplication> application;
        std::vector<std::shared_ptr<InstalledApplication>> applications;
    };

    enum State
    {
        idle = 0,
        waiting = 1,
        stopped = 2
    };

    class View : public juce::Component,
                 private juce::Timer,
                 private juce::Button::Listener
    {
    public:
        static constexpr int pollIntervalMs = 100;
        static constexpr int waitingIntervalMs = 500;
        static constexpr float textHeight = 18.0f;

        explicit View (StopDialog& owner);
        ~View() override;

        void show (Options newOptions, std::function<void()> newContinuation);

        int getState() const { return state; }
        juce::TextButton& getButton() { return button; }
        const Options& getOptions() const { return options; }

        /** Looks at the hosts once, as the timer does. */
        void poll();

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void timerCallback() override;
        void buttonClicked (juce::Button*) override;
        void enterWaiting();
        void enterStopped();
        bool anyRunning() const;

        Options options;
        std::function<void()> continuation;
        int state = idle;
        juce::TextButton button;
        StopDialog& owner;

        JUCE_DECLARE_NON_COPYABLE (View)
    };

    /** The dialog, made on first use; null while it is being made or after shutdown. */
    static StopDialog* getInstance();

    ~StopDialog() override;

    /** Shows the options and waits; replaces any options and continuation shown before. */
    void show (Options options, std::function<void()> continuation);

    View& getView() { return *view; }

private:
    StopDialog();

    std::unique_ptr<View> view;

    JUCE_DECLARE_NON_COPYABLE (StopDialog)
};
