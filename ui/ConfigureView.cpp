/*
 * Runs a small state machine: waiting polls the active host every 500 ms with its button hidden;
 * once the host is gone it passes through stopped to ready, which shows "Ok" and stops polling. A
 * click tells the listener asynchronously, so the listener may delete the panel.
 */
#include "ui/ConfigureView.h"

#include "catalogue/ApplicationManager.h"
#include "ui/SetupPanelPainter.h"

ConfigureView::ConfigureView (Listener& listenerToTell, ApplicationManager& applicationManager)
    : listener (listenerToTell), applications (applicationManager)
{
    addAndMakeVisible (button);
    button.addListener (this);
    enter (waiting);
}

ConfigureView::~ConfigureView()
{
    button.removeListener (this);
}

void ConfigureView::enter (int newState)
{
    // Entering the current state again does nothing; state starts as idle, so the constructor's
    // enter(waiting) always runs.
    if (newState == state)
        return;

    state = newState;

    if (state == waiting)
    {
        button.setButtonText ("Not Now");
        button.setVisible (false);
        message = "Please close resolume in order to proceed";
        startTimer (pollIntervalMs);
    }
    else if (state == stopped)
    {
        // Stopped only halts the timer and keeps the waiting message; poll moves on to ready
        // straight away.
        stopTimer();
    }
    else if (state == ready)
    {
        button.setButtonText ("Ok");
        button.setVisible (true);
        message = "Ready";
        stopTimer();
    }

    repaint();
}

void ConfigureView::timerCallback()
{
    poll();
}

void ConfigureView::poll()
{
    if (state != waiting)
        return;

    const auto active = applications.getActiveApplication();

    // No active application counts the same as a host that has been closed.
    if (active == nullptr || ! active->isRunning())
    {
        enter (stopped);
        enter (ready);
    }
}

void ConfigureView::buttonClicked (juce::Button*)
{
    if (state != waiting && state != ready)
        return;

    // The owner deletes the panel when told: it is told after this click has been handled.
    juce::Component::SafePointer<ConfigureView> self (this);
    // The SafePointer turns the call into nothing if the panel has already been deleted by the
    // time it runs.
    juce::MessageManager::callAsync ([self]
    {
        if (self != nullptr)
            self->listener.configureViewClosed();
    });
}

void ConfigureView::paint (juce::Graphics& g)
{
    SetupPanelPainter::paint (g, getLocalBounds(), "Setup", message, textHeight);
}

void ConfigureView::resized()
{
    button.setBounds (SetupPanelPainter::getButtonBounds (getLocalBounds()));
}
