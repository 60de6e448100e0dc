#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/Plugin.h"
#include "ui/RepeatClickFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The one control through which a user buys, downloads, installs, updates, cancels and removes an
    asset: the price until the asset is owned, then the action that fits its state for the active
    host; a spinner while an order is created and a progress bar while a bundle downloads. Follows
    the asset's events, so every button of one asset stays in step. */
class BuyButton : public juce::Button,
                  public juce::Button::Listener,
                  public Plugin::Listener,
                  public OrderManagerListener,
                  private juce::Timer
{
public:
    static constexpr int tickIntervalMs = 16;
    static constexpr float spinnerStep = 0.02f;
    static constexpr float spinnerTurn = 2.0f;
    static constexpr int trackHeight = 8;
    static constexpr int trackBottomGap = 10;
    static constexpr float trackCorner = 4.0f;
    static constexpr juce::uint8 trackAlpha = 76;
    static constexpr juce::uint8 textAlpha = 204;
    static constexpr float textHeight = 17.0f;
    static constexpr int spinnerInset = 10;
    static constexpr float spinnerThickness = 3.0f;
    static constexpr float spinnerEndAngle = 6.9115038f;
    /** The total a download starts with until its first progress report. */
    static constexpr juce::int64 unknownTotal = 99999;

    BuyButton (std::shared_ptr<Plugin> plugin, ApplicationManager& applications, OrderManager& orders);
    ~BuyButton() override;

    /** Sets the label and the state from the asset and the active host. */
    void updateState();
    void setLabel (const juce::String& text, bool enabled);

    juce::TextButton& getInnerButton() { return innerButton; }
    bool isOrdering() const { return ordering; }
    bool isDownloading() const { return downloading; }
    bool isShownInstalled() const { return installed; }
    bool hasUpdate() const { return updateAvailable; }
    bool offersCancelOnHover() const { return cancelOnHover; }
    float getSpinnerPhase() const { return spinnerPhase; }

    /** done / (total - 1) in percent, limited to 0..100; 0 when there is nothing to divide by. */
    static float progressPercent (juce::int64 done, juce::int64 total);
    /** The percentage with one decimal and "%". */
    static juce::String progressText (juce::int64 done, juce::int64 total);

    void resized() override;
    void visibilityChanged() override {}
    void buttonClicked (juce::Button*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void pluginChanged (Plugin*) override;
    void pluginUninstalled (Plugin*, Bundle*) override;
    void installStarted (Plugin*, Bundle*) override;
    void installFinished (Plugin*, Bundle*, juce::String) override;

    void orderStarted() override;
    void orderClosed (std::shared_ptr<Order>, juce::String) override;

    /** Advances the spinner and follows the download, as the timer does. */
    void tick();

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void setOrdering (bool flag);
    void setDownloading (bool flag);
    void remove();
    /** "Installed", or the removal while the pointer is over the button. */
    void showInstalled();
    void install (const std::shared_ptr<Bundle>& bundle, const juce::String& action);
    void order (const std::shared_ptr<Bundle>& bundle);
    juce::String actionLabel() const;
    std::shared_ptr<Bundle> getBestBundle() const;
    void paintProgress (juce::Graphics&);
    void paintSpinner (juce::Graphics&);
    juce::ColourGradient accentGradient() const;
    void timerCallback() override;

    std::shared_ptr<Plugin> plugin;
    ApplicationManager& applications;
    OrderManager& orders;
    juce::TextButton innerButton { {} };
    RepeatClickFilter repeatClicks { innerButton };
    bool ordering = false;
    bool downloading = false;
    bool installed = false;
    bool updateAvailable = false;
    bool cancelOnHover = true;
    /** As the button's and its label's enters and exits tell: the framework sends the exit of one
        before the enter of the other. */
    bool pointerOver = false;
    bool listeningToOrders = false;
    juce::int64 shownDone = 0;
    juce::int64 shownTotal = 0;
    float spinnerPhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (BuyButton)
};
