/*
 * Keeps one View for the program's run. show stores the options and continuation, enters the
 * waiting state and starts polling the hosts. Each poll moves the view between waiting and stopped
 * as hosts start or stop. A click either waits again, hides the view, or hides it and runs the
 * continuation.
 */
#include "ui/StopDialog.h"

#include "service/ShutdownSingleton.h"
#include "ui/SetupPanelPainter.h"

// Made on first use through ShutdownSingleton; the destructor reports itself deleted to the same
// helper.
StopDialog* StopDialog::getInstance()
{
    return ShutdownSingleton<StopDialog>::get ([] { return new StopDialog(); });
}

StopDialog::StopDialog() : view (std::make_unique<View> (*this))
{
}

StopDialog::~StopDialog()
{
    view.reset();
    ShutdownSingleton<StopDialog>::instanceDeleted (this);
}

void StopDialog::show (Options options, std::function<void()> continuation)
{
    view->show (std::move (options), std::move (continuation));
}

StopDialog::View::View (StopDialog& ownerToUse) : owner (ownerToUse)
{
    addAndMakeVisible (button);
    button.addListener (this);
    setVisible (false);
}

StopDialog::View::~View()
{
    button.removeListener (this);
}

void StopDialog::View::show (Options newOptions, std::function<void()> newContinuation)
{
    continuation = std::move (newContinuation);
    options = std::move (newOptions);

    // The single application joins the list, so anyRunning looks at both kinds of options the same
    // way.
    if (options.application != nullptr)
        options.applications.push_back (options.application);

    // Entered afresh on every show, also from the waiting state of an earlier show, so that the
    // button fits these options rather than the previous ones.
    enterWaiting();
    // Overrides the 500 ms interval enterWaiting just set: after a show the hosts are looked at
    // every 100 ms until a later enterWaiting slows the polling again.
    startTimer (pollIntervalMs);

    setVisible (true);
    toFront (true);
}

bool StopDialog::View::anyRunning() const
{
    for (const auto& host : options.applications)
        if (host != nullptr && host->isRunning())
            return true;

    return false;
}

void StopDialog::View::enterWaiting()
{
    state = waiting;
    button.setButtonText ("Not Now");
    // "Not Now" appears while waiting only when the options ask for it; otherwise the waiting view
    // has no button.
    button.setVisible (options.showNotNow);
    startTimer (waitingIntervalMs);
    repaint();
}

void StopDialog::View::enterStopped()
{
    state = stopped;
    button.setButtonText ("Ok");
    button.setVisible (true);
    repaint();
}

void StopDialog::View::timerCallback()
{
    poll();
}

void StopDialog::View::poll()
{
    // Raised on every tick without taking focus, so the dialog stays above other children.
    toFront (false);

    if (anyRunning())
    {
        // Only changes of state repaint; a tick that sees nothing new does nothing more.
        if (state != waiting)
            enterWaiting();

        return;
    }

    if (state != stopped)
        enterStopped();
}

void StopDialog::View::buttonClicked (juce::Button*)
{
    // A host started again since the last look is waited for once more.
    if (state == stopped && anyRunning())
    {
        enterWaiting();
        return;
    }

    // A click while waiting is "Not Now": the view hides and the continuation is not run.
    const auto runContinuation = state == stopped;
    // A copy, so the continuation keeps running even if it calls show and replaces the member.
    auto toRun = continuation;

    // Hidden before the continuation runs, which may show the dialog again.
    stopTimer();
    setVisible (false);

    if (runContinuation && toRun)
        toRun();
}

void StopDialog::View::paint (juce::Graphics& g)
{
    SetupPanelPainter::paint (g, getLocalBounds(), options.title, state == waiting ? options.message : options.doneText,
                              textHeight);
}

void StopDialog::View::resized()
{
    button.setBounds (SetupPanelPainter::getButtonBounds (getLocalBounds()));
}
