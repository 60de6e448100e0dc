/*
 * Wraps an inner TextButton that fills the component and carries the label; this component paints
 * the progress bar or spinner behind it while the inner button is hidden. updateState derives the
 * installed and update flags and the label from the asset and the active host, and every asset or
 * order event runs it again. Clicks go, in a fixed order of checks, to an update, a removal, a
 * cancel, an install or an order. One timer drives tick, which repaints the download progress and
 * turns the order spinner, and runs while either of them is active.
 */
#include "ui/BuyButton.h"

#include "ui/AssetRemoval.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/WirePrompts.h"

#include <cmath>

namespace
{
constexpr float fullPercent = 100.0f;
// Percentages are rounded to tenths: 33.333 becomes 33.3.
constexpr float percentRounding = 10.0f;
}

BuyButton::BuyButton (std::shared_ptr<Plugin> pluginToShow, ApplicationManager& applicationsToUse, OrderManager& ordersToUse)
    : juce::Button ("?"),
      plugin (std::move (pluginToShow)),
      applications (applicationsToUse),
      orders (ordersToUse)
{
    addAndMakeVisible (innerButton);
    innerButton.addListener (this);
    // Listening with children included lets enters and exits over the inner button and its label
    // reach this component's mouse handlers.
    innerButton.addMouseListener (this, true);
    plugin->addListener (this);
    updateState();
}

BuyButton::~BuyButton()
{
    plugin->removeListener (this);
    // Listening to orders starts only with an order, so this also covers a button destroyed while
    // an order is open.
    orders.removeListener (this);
    innerButton.removeMouseListener (this);
    innerButton.removeListener (this);
}

std::shared_ptr<Bundle> BuyButton::getBestBundle() const
{
    return plugin->getBestBundle (applications.getActiveDeploymentTarget(), applications.getActiveVersion());
}

juce::String BuyButton::actionLabel() const
{
    return plugin->isFootage() ? "Download" : "Install";
}

void BuyButton::setLabel (const juce::String& text, bool enabled)
{
    innerButton.setButtonText (text);
    innerButton.setEnabled (enabled);
}

void BuyButton::updateState()
{
    // Both flags are cleared first so that none of the early returns below leaves a stale value
    // behind.
    installed = false;
    updateAvailable = false;
    const auto best = getBestBundle();

    // A plugin or wire with no bundle for the active target and version can be neither bought nor
    // installed.
    if (plugin->isPluginOrWire() && best == nullptr)
    {
        setLabel ("Unavailable", false);
        return;
    }

    if (! plugin->isOwned())
    {
        setLabel (plugin->getPriceText(), true);
        // The inner button is shown again because an order or a download may have hidden it.
        innerButton.setVisible (true);
        return;
    }

    if (plugin->isInstalling())
    {
        setDownloading (true);
        return;
    }

    const auto installedBundle = plugin->getInstalledBundle (applications.getActiveDeploymentTarget());

    if (installedBundle == nullptr)
    {
        setLabel (actionLabel(), true);
        return;
    }

    // An owned asset that is installed but has no best bundle keeps whatever label it already had.
    if (best == nullptr)
        return;

    // An update is offered when the installed bundle's version is older than the best one's.
    updateAvailable = versionLessThan (installedBundle->getVersion(), best->getVersion());
    // Only plugins and wires count as installed; other assets keep the download or install label.
    installed = plugin->isPluginOrWire();

    if (installed && ! updateAvailable)
        showInstalled();
    else
        setLabel (actionLabel(), true);
}

void BuyButton::showInstalled()
{
    // A change of state under a resting pointer brings no new enter, so the label would otherwise
    // say "Installed" and take no click until the pointer moved.
    setLabel (pointerOver ? "Remove" : "Installed", pointerOver);
}

void BuyButton::resized()
{
    innerButton.setBounds (getLocalBounds());
}

void BuyButton::buttonClicked (juce::Button* button)
{
    if (button != &innerButton || repeatClicks.isRepeatClick())
        return;

    const auto best = getBestBundle();

    // An update takes priority over removal, and a click during a download cancels it.
    if (updateAvailable)
        install (best, "update");
    else if (installed)
        remove();
    else if (downloading)
    {
        plugin->cancelDownload();
        updateState();
    }
    else if (best != nullptr)
    {
        if (plugin->isOwned())
            install (best, "install");
        else
            order (best);
    }
}

void BuyButton::install (const std::shared_ptr<Bundle>& bundle, const juce::String& action)
{
    // When confirmWireVersion returns true nothing is installed here.
    if (confirmWireVersion (action, plugin, applications))
        return;

    // The pointer is over the button at the time of the click, so cancelling on hover is offered
    // again only after the pointer leaves this component itself.
    cancelOnHover = false;
    plugin->install (bundle);
}

void BuyButton::order (const std::shared_ptr<Bundle>&)
{
    if (confirmWirePurchase (plugin, applications))
        return;

    // A zero price turns the purchase into a "download" action.
    if (confirmWireVersion (plugin->getPrice() != 0 ? "purchase" : "download", plugin, applications))
        return;

    setOrdering (true);
    // The spinner and the listener are set up before createOrder, so events raised during the call
    // already reach this button.
    orders.addListener (this);

    // Another purchase under way refuses this one without a word: nothing would ever end the spinner.
    if (! orders.createOrder (plugin))
    {
        orders.removeListener (this);
        setOrdering (false);
    }
}

void BuyButton::remove()
{
    // After a failed removal the label and state stay as they were.
    if (AssetRemoval::remove (plugin, applications) == AssetRemoval::Outcome::failed)
        return;

    updateState();
}

void BuyButton::setOrdering (bool flag)
{
    ordering = flag;
    innerButton.setVisible (! flag);
    spinnerPhase = 0.0f;

    // The timer keeps running while a download is still shown, even once the order ends.
    if (flag || downloading)
        startTimer (tickIntervalMs);
    else
        stopTimer();

    repaint();
}

void BuyButton::setDownloading (bool flag)
{
    downloading = flag;
    innerButton.setVisible (! flag);

    if (flag)
    {
        shownDone = 0;
        // The total starts at unknownTotal so that the first tick sees the real total as a change
        // and repaints.
        shownTotal = unknownTotal;
        startTimer (tickIntervalMs);
    }
    else if (! ordering)
    {
        stopTimer();
    }

    repaint();
}

void BuyButton::mouseEnter (const juce::MouseEvent&)
{
    pointerOver = true;

    if (installed && ! updateAvailable)
        showInstalled();

    if (downloading && cancelOnHover)
    {
        innerButton.setVisible (true);
        setLabel ("CANCEL", true);
    }
}

void BuyButton::mouseExit (const juce::MouseEvent& event)
{
    pointerOver = false;

    if (installed && ! updateAvailable)
        showInstalled();

    if (downloading)
    {
        // Only an exit from this component itself, not from the inner button or its label, arms
        // cancel-on-hover.
        if (event.eventComponent == this)
            cancelOnHover = true;

        innerButton.setVisible (false);
    }
}

void BuyButton::pluginChanged (Plugin*)
{
    updateState();
}

void BuyButton::pluginUninstalled (Plugin*, Bundle*)
{
    updateState();
}

void BuyButton::installStarted (Plugin*, Bundle*)
{
    updateState();
    setDownloading (true);
}

void BuyButton::installFinished (Plugin*, Bundle*, juce::String)
{
    setDownloading (false);
    updateAvailable = false;
    updateState();
}

void BuyButton::orderStarted()
{
    setOrdering (true);
}

void BuyButton::orderClosed (std::shared_ptr<Order>, juce::String)
{
    setOrdering (false);
    updateState();
    orders.removeListener (this);
}

void BuyButton::timerCallback()
{
    tick();
}

void BuyButton::tick()
{
    // The bar is repainted only when the byte counts differ from the ones last painted.
    if (downloading && (plugin->getDownloadedBytes() != shownDone || plugin->getTotalBytes() != shownTotal))
        repaint();

    if (ordering)
    {
        spinnerPhase += spinnerStep;

        // The phase runs from 0 to 2 and becomes a rotation of phase × pi; at 0.02 a tick and 16
        // ms ticks, one turn is 100 ticks, about 1.6 s.
        if (spinnerPhase >= spinnerTurn)
            spinnerPhase = 0.0f;

        repaint();
    }
}

float BuyButton::progressPercent (juce::int64 done, juce::int64 total)
{
    // With a total of one byte or less there is no divisor: nothing counts as done yet.
    if (total <= 1)
        return 0.0f;

    // Example: done 500 of total 1001 gives 500 / 1000 × 100 = 50; done 1001 gives 100.1, which is
    // limited to 100.
    const auto percent = (float) done / (float) (total - 1) * fullPercent;
    return juce::jlimit (0.0f, fullPercent, percent);
}

juce::String BuyButton::progressText (juce::int64 done, juce::int64 total)
{
    // Example: 33.333 × 10 = 333.33, rounded to 333, divided by 10 gives "33.3%".
    const auto rounded = std::round (progressPercent (done, total) * percentRounding) / percentRounding;
    return juce::String (rounded, 1) + "%";
}

juce::ColourGradient BuyButton::accentGradient() const
{
    return palette::makeAccentGradient ((float) innerButton.getWidth());
}

void BuyButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (downloading)
        paintProgress (g);
    else if (ordering)
        paintSpinner (g);
}

void BuyButton::paintProgress (juce::Graphics& g)
{
    shownDone = plugin->getDownloadedBytes();
    shownTotal = plugin->getTotalBytes();
    const auto percent = progressPercent (shownDone, shownTotal);
    const auto w = getWidth();
    const auto h = getHeight();
    // The track is 8 px tall with its top 10 px above the bottom edge, leaving 2 px below it; the
    // text uses the area above.
    const juce::Rectangle<float> track (0.0f, (float) (h - trackBottomGap), (float) w, (float) trackHeight);

    g.setColour (juce::Colours::black.withAlpha (trackAlpha));
    g.fillRoundedRectangle (track, trackCorner);

    g.setColour (juce::Colours::white.withAlpha (textAlpha));
    g.setFont (Fonts::regular (textHeight));
    g.drawText (progressText (shownDone, shownTotal), 0, 0, w, h - trackBottomGap, juce::Justification::centred, true);

    juce::Path clip;
    clip.addRoundedRectangle (track, trackCorner);
    juce::Graphics::ScopedSaveState state (g);
    // The clip rounds the fill's ends to the track shape; the saved state restores it when the
    // function returns.
    g.reduceClipRegion (clip);
    g.setGradientFill (accentGradient());
    // Filled width is percent / 100 × width: 50 % of a 200 px button fills 100 px.
    g.fillRect (0, h - trackBottomGap, (int) (percent / fullPercent * (float) w), trackHeight);
}

void BuyButton::paintSpinner (juce::Graphics& g)
{
    const auto w = innerButton.getWidth();
    const auto h = innerButton.getHeight();
    g.setGradientFill (accentGradient());
    g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, palette::cornerSize, palette::outlineThickness);

    // jmax keeps the spinner area from going negative on a button narrower than twice the inset.
    const auto cw = (float) juce::jmax (w - 2 * spinnerInset, 0);
    const auto ch = (float) juce::jmax (h - 2 * spinnerInset, 0);
    const auto radius = juce::jmin (cw, ch) / 2.0f;
    const auto cx = cw / 2.0f + (float) spinnerInset;
    const auto cy = ch / 2.0f + (float) spinnerInset;

    juce::Path arc;
    // The arc runs from pi to spinnerEndAngle, about 1.2 pi of sweep, and the ellipse rotation by
    // phase × pi makes it turn.
    arc.addCentredArc (cx, cy, radius, radius, spinnerPhase * juce::MathConstants<float>::pi,
                       juce::MathConstants<float>::pi, spinnerEndAngle, true);
    g.strokePath (arc, juce::PathStrokeType (spinnerThickness));
}
