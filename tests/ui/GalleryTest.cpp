/*
 * Renders widgets in their states over the window background, saves each picture into a gallery
 * folder, and checks pixel facts a picture can prove. shoot is the shared step: render, save, and
 * fail unless more than 20 pixels differ from the background. Tests that use shared instances
 * (flash banner, popup host, stop dialog) attach them to a local window and detach or delete them
 * at the end, so later tests start from a clean state. Widgets that load over the network are
 * served by a FakeServer and checked by polling with waitUntil.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BadgeImageCache.h"
#include "ui/BadgeManager.h"
#include "catalogue/ApplicationManager.h"
#include "ui/CheckoutButton.h"
#include "ui/ConfigureView.h"
#include "ui/FlashMessage.h"
#include "ui/FlatTextButton.h"
#include "ui/Icon.h"
#include "ui/Palette.h"
#include "ui/PopupComponent.h"
#include "ui/SlideButton.h"
#include "ui/SpriteImage.h"
#include "ui/StopDialog.h"
#include "ui/TopBar.h"
#include "ui/VersionButton.h"
#include "ui/VideoButton.h"
#include "ui/WebImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zentrova::test::countAccentPixels;
using zentrova::test::countNonBackgroundPixels;
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::isAccent;
using zentrova::test::waitUntil;

// Every picture is rendered over this one colour, so blank checks and "outside the widget" checks
// compare against it.
const juce::Colour windowBackground (palette::windowBackground);

/** Renders widgets in each of their states into the gallery folder and checks in each picture
    what a picture can show. */
class GalleryTest : public zentrova::test::LookAndFeelTest
{
protected:
    // The name is both the gallery file name and the label printed on failure.
    juce::Image shoot (juce::Component& component, const juce::String& name)
    {
        auto picture = zentrova::test::render (component, windowBackground);
        zentrova::test::saveToGallery (picture, name);
        EXPECT_GT (countNonBackgroundPixels (picture), 20) << name << " is blank";
        return picture;
    }
};

TEST_F (GalleryTest, TextButtonStates)
{
    struct State
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        // Whether the pixel at (10, 20), just inside the left edge, should be an accent colour;
        // the pressed and disabled states are not filled with it.
        bool filledWithAccent;
    };

    for (const auto& s : { State { "rest", juce::Button::buttonNormal, true, true },
                           State { "hover", juce::Button::buttonOver, true, true },
                           State { "pressed", juce::Button::buttonDown, true, false },
                           State { "disabled", juce::Button::buttonNormal, false, false } })
    {
        juce::TextButton button ("Install");
        button.setSize (140, 40);
        button.setEnabled (s.enabled);
        button.setState (s.state);
        const auto picture = shoot (button, juce::String ("text-button-") + s.name);

        EXPECT_EQ (isAccent (picture.getPixelAt (10, 20)), s.filledWithAccent) << s.name;
        // The -1 bound accepts any count for the disabled button, leaving that case to the
        // stricter checks below.
        EXPECT_GT (zentrova::test::countPixels (picture, zentrova::test::isAccentTint), s.enabled ? 100 : -1) << s.name;
        if (! s.enabled)
        {
            EXPECT_EQ (countAccentPixels (picture), 0);
            // A disabled button is filled with one fixed grey and has no accent pixel at all.
            EXPECT_EQ (picture.getPixelAt (10, 20).getARGB(), 0xff363636u);
        }
    }
}

TEST_F (GalleryTest, StandardControls)
{
    juce::Component panel;
    panel.setSize (420, 200);

    juce::ToggleButton off ("Remember me"), on ("Enable advanced features"), disabled ("Not available");
    on.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);
    juce::TextEditor editor;
    editor.setText ("glitch");
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0f0f0f));
    juce::ComboBox combo;
    combo.addItem ("Resolume Arena 7", 1);
    combo.setSelectedId (1);
    juce::TabbedButtonBar tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab ("Installed", juce::Colours::black, 0);
    tabs.addTab ("Purchased", juce::Colours::black, 1);
    tabs.setCurrentTabIndex (0);

    // Children stack 30 pixels apart from y 10: off at 10, on at 40, disabled at 70, editor at
    // 100, combo at 130, tabs at 160. The pixel checks below pick points inside these rows.
    int y = 10;
    for (auto* child : std::initializer_list<juce::Component*> { &off, &on, &disabled, &editor, &combo, &tabs })
    {
        panel.addAndMakeVisible (child);
        child->setBounds (10, y, 300, child == &tabs ? 30 : 25);
        y += 30;
    }

    const auto picture = shoot (panel, "standard-controls");
    EXPECT_EQ (picture.getPixelAt (18, 40 + 12).getARGB(), 0xffffffffu) << "ticked box";
    EXPECT_EQ (picture.getPixelAt (18, 10 + 12).getARGB(), 0xff090a0eu) << "empty box";
    // 10 + 90 + 2 = 102, two pixels into the editor row that starts at 100.
    EXPECT_EQ (picture.getPixelAt (150, 10 + 90 + 2).getARGB(), 0xff0f0f0fu) << "editor background";
    EXPECT_EQ (picture.getPixelAt (200, 130 + 12).getARGB(), 0xff000000u) << "combo box";
}

TEST_F (GalleryTest, SmallButtons)
{
    // One link has a prefix and one has an empty prefix; each is sized to its ideal width before
    // shooting.
    FlatTextButton creator ("by ", "Wireframe Studio", 18), tag ({}, "glitch", 18);
    for (auto* link : { &creator, &tag })
    {
        link->setSize (link->getIdealWidth(), 25);
        for (const auto over : { false, true })
        {
            link->setState (over ? juce::Button::buttonOver : juce::Button::buttonNormal);
            shoot (*link, "flat-text-button-" + juce::String (link == &creator ? "prefix-" : "plain-") + (over ? "hover" : "rest"));
        }
    }

    for (const auto* name : { "resolume6", "resolume7" })
    {
        VersionButton version (name);
        version.setSize (181, 200);
        shoot (version, juce::String ("version-button-") + name + "-rest");
        version.setToggleState (true, juce::dontSendNotification);
        const auto active = shoot (version, juce::String ("version-button-") + name + "-active");
        // The active state must show more than 100 strongly saturated pixels.
        EXPECT_GT (zentrova::test::countPixels (active, [] (juce::Colour c) { return c.getSaturation() > 0.4f; }), 100);
    }

    {
        VersionButton version ("resolume7");
        version.setSize (181, 200);
        version.setState (juce::Button::buttonOver);
        const auto hover = shoot (version, "version-button-resolume7-hover");
        EXPECT_GT (zentrova::test::countPixels (hover, [] (juce::Colour c) { return c.getSaturation() > 0.4f; }), 100);
        // The band from y 160 to 190 lies under the picture, where the name is drawn; on hover it
        // must hold near-white pixels.
        EXPECT_GT (zentrova::test::countPixels (hover, [] (juce::Colour c) { return c.getBrightness() > 0.98f; },
                                                { 0, 160, 181, 30 }), 10) << "white name under the pointer";
    }

    VideoButton video;
    video.setSize (288, 162);
    shoot (video, "video-button");

    for (const auto index : { (int) Icon::chevronLeft, (int) Icon::chevronRight })
    {
        SlideButton slide (index);
        slide.setSize (50, 90);
        slide.resized();
        shoot (slide, index == Icon::chevronLeft ? "slide-button-left" : "slide-button-right");
    }

    struct CheckoutState
    {
        const char* name;
        bool filled;
        juce::Button::ButtonState state;
        bool enabled;
    };

    for (const auto& s : { CheckoutState { "filled-rest", true, juce::Button::buttonNormal, true },
                           CheckoutState { "filled-hover", true, juce::Button::buttonOver, true },
                           CheckoutState { "filled-pressed", true, juce::Button::buttonDown, true },
                           CheckoutState { "outline-rest", false, juce::Button::buttonNormal, true },
                           CheckoutState { "outline-hover", false, juce::Button::buttonOver, true },
                           CheckoutState { "filled-disabled", true, juce::Button::buttonNormal, false } })
    {
        CheckoutButton checkout ("Try again");
        checkout.filled = s.filled;
        checkout.setSize (160, 44);
        checkout.setEnabled (s.enabled);
        checkout.setState (s.state);
        const auto picture = shoot (checkout, juce::String ("checkout-button-") + s.name);
        const auto inside = isAccent (picture.getPixelAt (8, 30));
        // The point (8, 30) is accent when the button is filled, and also when an outline button
        // is hovered or pressed.
        EXPECT_EQ (inside, s.filled || s.state != juce::Button::buttonNormal) << s.name;
    }
}

TEST_F (GalleryTest, Icons)
{
    juce::Component strip;
    // Sixteen slots of 40 pixels; icon n starts at n * 40, so the logo's slot starts at Icon::logo
    // * 40.
    strip.setSize (16 * 40, 40);
    juce::OwnedArray<Icon> icons;

    for (int index = 0; index <= Icon::heart; ++index)
    {
        auto* icon = icons.add (new Icon (index));
        strip.addAndMakeVisible (icon);
        icon->setBounds (index * 40, 4, 38, 32);
    }

    const auto picture = shoot (strip, "icons");
    EXPECT_GT (countAccentPixels (picture, { Icon::logo * 40, 0, 40, 40 }), 50) << "the logo is in the accent colours";
    // Every icon before the logo must be drawn without accent colours.
    EXPECT_EQ (countAccentPixels (picture, { 0, 0, Icon::logo * 40, 40 }), 0);
}

TEST_F (GalleryTest, FlashBanner)
{
    auto* flash = FlashMessage::getInstance();
    ASSERT_NE (flash, nullptr);
    juce::Component window;
    window.setSize (1000, 120);
    window.addChildComponent (flash->getBanner());
    flash->getBanner().setBounds (FlashMessage::MessageComponent::getBoundsInWindow (window.getWidth()));

    // Zero seconds lets the message clear at the first tick; the test waits for that before
    // detaching the banner, so the queue is empty for later tests.
    FlashMessage::show ("Failed to install Glitch Pack: disk full", 0.0f);
    const auto picture = shoot (window, "flash-banner");
    // (220, 27) is just inside the banner, which starts at x 216 and y 25.
    EXPECT_EQ (picture.getPixelAt (220, 27).getARGB(), 0xff292929u);
    // For width 1000 the banner spans x 216 to 974 (width 758), so x 980 lies outside it.
    EXPECT_EQ (picture.getPixelAt (1000 - 20, 27), windowBackground) << "shorter than the window by 242 pixels";

    ASSERT_TRUE (waitUntil ([&] { return flash->getNumQueued() == 0; }));
    window.removeChildComponent (&flash->getBanner());
}

/** A panel as the host-selection popup draws it: a dimmed backdrop and a box. */
class DimmedPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The box is centred at 300 by 120, so the middle of the 600 by 300 window, (300, 150),
        // falls inside it.
        g.fillAll (juce::Colour (palette::dimmedBackdrop));
        g.setColour (juce::Colour (palette::windowBackground));
        g.fillRoundedRectangle (getLocalBounds().toFloat().withSizeKeepingCentre (300, 120), palette::cornerSize);
    }
};

TEST_F (GalleryTest, PopupHost)
{
    juce::Component window;
    window.setSize (600, 300);
    juce::TextButton behind ("Behind the popup");
    window.addAndMakeVisible (behind);
    behind.setBounds (20, 20, 200, 40);

    auto* popup = PopupComponent::getInstance();
    window.addChildComponent (popup);
    popup->setBounds (window.getLocalBounds());
    // The popup takes ownership of the panel through the unique_ptr.
    popup->show (std::make_unique<DimmedPanel>());

    const auto picture = shoot (window, "popup-host");
    // (30, 40) is the point (10, 20) of the button behind, which at rest would be accent; the dim
    // backdrop must change that.
    EXPECT_FALSE (isAccent (picture.getPixelAt (30, 40))) << "dimmed";
    EXPECT_EQ (picture.getPixelAt (300, 150).getARGB(), palette::windowBackground);

    // Deleting the instance gives later tests a fresh popup host.
    PopupComponent::deleteInstance();
}

TEST_F (GalleryTest, WebImageLoadedLoadingAndFailed)
{
    FakeServer server;
    const auto png = zentrova::test::makePng (64, 36, juce::Colour (0xff3a7bd5));
    // The PNG bytes are served as a text body with an image content type.
    server.on ("GET", "/loaded.png", FakeReply::text (std::string (static_cast<const char*> (png.getData()), png.getSize()), "image/png"));
    server.on ("GET", "/slow.png", [] (const zentrova::test::RecordedRequest&)
    {
        auto reply = FakeReply::text (std::string (200, 'x'), "image/png");
        // The stall holds this reply open, so the image stays in its loading state until the
        // stalls are released.
        reply.stallAfter = 1;
        return reply;
    });

    const auto makeImage = []
    {
        auto image = std::make_unique<WebImage>();
        image->setSize (128, 72);
        image->setBackgroundColour (juce::Colour (0xff202020));
        image->setCornerColour (windowBackground);
        return image;
    };

    auto loaded = makeImage();
    loaded->setUrl (juce::URL (server.url() + "/loaded.png"));
    ASSERT_TRUE (waitUntil ([&] { return ! loaded->isLoading(); }));
    const auto loadedPicture = shoot (*loaded, "web-image-loaded");
    // The centre of the 128 by 72 widget must show the served image's colour.
    EXPECT_EQ (loadedPicture.getPixelAt (64, 36).getARGB(), 0xff3a7bd5u);

    auto loading = makeImage();
    loading->setUrl (juce::URL (server.url() + "/slow.png"));
    ASSERT_TRUE (loading->isLoading());
    const auto loadingPicture = shoot (*loading, "web-image-loading");
    // While loading, the widget shows only its background colour.
    EXPECT_EQ (loadingPicture.getPixelAt (64, 36).getARGB(), 0xff202020u);

    auto failed = makeImage();
    failed->setUrl (juce::URL (server.url() + "/missing.png"));
    // A missing file counts as failed only after loading has stopped and the retry count has
    // reached WebImage::maxRetries; the widget then shows its background again.
    ASSERT_TRUE (waitUntil ([&] { return ! failed->isLoading() && failed->getRetryCount() == WebImage::maxRetries; }));
    const auto failedPicture = shoot (*failed, "web-image-failed");
    EXPECT_EQ (failedPicture.getPixelAt (64, 36).getARGB(), 0xff202020u);

    // The loading widget goes before the stalled replies are released and before the server goes
    // out of scope.
    loading.reset();
    server.releaseStalls();
}

TEST_F (GalleryTest, TopBarEmptyAndWithACompletion)
{
    FakeServer server;
    server.on ("GET", "/v1/autocomplete", FakeReply::json (R"(["glitch", "glow"])"));
    // The service address comes from this environment variable; reloading makes ServiceConfig use
    // the fake server before the top bar is built.
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    ServiceConfig::reloadFromEnvironment();

    TopBar topBar;
    topBar.setSize (800, 70);
    // Building the top bar sends one autocomplete request, which is awaited before the first
    // picture.
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1; }));
    const auto empty = shoot (topBar, "top-bar-empty");
    EXPECT_GT (zentrova::test::countPixels (empty, [] (juce::Colour c) { return c.getBlue() > c.getGreen() + 3 && c.getRed() > 120; },
                                            { 56, 22, 580, 25 }), 10) << "the lilac placeholder";

    auto& box = topBar.getSearchBox();
    ASSERT_TRUE (waitUntil ([&]
    {
        // Each try clears and retypes "gl" to start a new lookup, waits a short while for any
        // completion, and the outer wait repeats until it reads "glitch", the first word of the
        // reply.
        box.setText ({}, true);
        box.setText ("gl", true);
        waitUntil ([&] { return topBar.getCompletionBox().getText().isNotEmpty(); }, 200);
        return topBar.getCompletionBox().getText() == "glitch";
    }));

    const auto completed = shoot (topBar, "top-bar-completion");
    // The typed text ends at 56 plus the rounded-up width of "gl" plus 4; for a width of 13.2 that
    // is 56 + 14 + 4 = 74. The grey check starts 2 pixels past it.
    const auto typedEnd = 56 + (int) std::ceil (box.getFont().getStringWidthFloat ("gl")) + 4;
    EXPECT_GT (zentrova::test::countPixels (completed, zentrova::test::isAccentTint, { 56, 22, typedEnd - 56, 25 }), 10)
        << "typed text in orange";
    EXPECT_GT (zentrova::test::countPixels (completed, [] (juce::Colour c)
                                            { return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && c.getRed() > 0x50; },
                                            { typedEnd + 2, 22, 80, 25 }), 10) << "grey rest of the word behind it";
}

TEST_F (GalleryTest, Badges)
{
    // The badge cache is cleared before and after, so this test neither reuses nor leaves behind
    // cached images.
    BadgeImageCache::clear();
    const auto document = juce::parseXML (juce::File (ZENTROVA_TEST_DATA_DIR).getChildFile ("badges.xml"));
    ASSERT_NE (document, nullptr);
    const auto entries = BadgeManager::parse (*document);

    juce::Component tiles;
    tiles.setSize (4 * 210, 160);
    std::vector<std::unique_ptr<juce::Component>> parts;
    // Entries 0, 2, 4 and 5 go in four 210 pixel slots; the checks below expect the first red and
    // the second blue.
    const std::vector<int> shown { 0, 2, 4, 5 };

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto& entry = entries[(size_t) shown[i]];
        auto tile = std::make_unique<juce::Component>();
        tiles.addAndMakeVisible (*tile);
        tile->setBounds ((int) i * 210, 0, 200, 150);

        auto badge = std::make_unique<Badge> (entry.label, juce::Colour (entry.colour));
        tile->addAndMakeVisible (*badge);
        badge->setBounds (tile->getLocalBounds());
        parts.push_back (std::move (tile));
        // The vector keeps both tiles and badges alive until the picture is taken.
        parts.push_back (std::move (badge));
    }

    const auto picture = shoot (tiles, "badges");
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 110; },
                                            { 0, 0, 210, 160 }), 200) << "red NEW ribbon";
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBlue() > 180 && c.getRed() < 120; },
                                            { 210, 0, 210, 160 }), 200) << "blue SALE ribbon";
    BadgeImageCache::clear();
}

/** A host whose running state the test sets. */
class FakeHost : public InstalledApplication
{
public:
    // Reports the running field, so a test can stop the host by setting it false.
    bool isRunning() const override { return running; }
    bool isCompatible (const std::shared_ptr<Bundle>&) const override { return true; }
    juce::String install (const std::shared_ptr<Bundle>&) override { return {}; }

    bool running = true;
};

class IgnoredClose : public ConfigureView::Listener
{
public:
    void configureViewClosed() override {}
};

TEST_F (GalleryTest, SetUpDialogInEachState)
{
    juce::Component window;
    window.setSize (800, 500);
    auto& view = StopDialog::getInstance()->getView();
    window.addChildComponent (view);
    view.setBounds (window.getLocalBounds());
    // The area where the dialog's button appears in the 800 by 500 window.
    const juce::Rectangle<int> buttonArea (340, 280, 120, 30);

    auto host = std::make_shared<FakeHost>();
    StopDialog::Options options;
    options.title = "Setup";
    options.message = "Please close Resolume in order to proceed";
    options.doneText = "Thanks! That was quick.";
    options.application = host;

    // While the host runs, the dialog waits and shows no button unless showNotNow is set.
    StopDialog::getInstance()->show (options, {});
    const auto waiting = shoot (window, "setup-dialog-waiting");
    EXPECT_EQ (waiting.getPixelAt (400, 190).getARGB(), palette::windowBackground) << "the box";
    EXPECT_LT (waiting.getPixelAt (10, 10).getBrightness(), windowBackground.getBrightness()) << "dimmed window";
    EXPECT_EQ (countAccentPixels (waiting, buttonArea), 0) << "no button while waiting";

    options.title = "Uninstall";
    options.message = "Please close Resolume in\norder to uninstall Glitch Pack";
    options.doneText = "Uninstalled Glitch Pack";
    options.showNotNow = true;
    StopDialog::getInstance()->show (options, {});
    const auto notNow = shoot (window, "setup-dialog-waiting-not-now");
    EXPECT_GT (countAccentPixels (notNow, buttonArea), 200) << "Not Now";

    // After the host stops, poll makes the view notice and switch its button to "Ok".
    host->running = false;
    view.poll();
    const auto stopped = shoot (window, "setup-dialog-stopped");
    EXPECT_GT (countAccentPixels (stopped, buttonArea), 200) << "Ok";
    EXPECT_EQ (view.getButton().getButtonText(), "Ok");

    // The shared dialog's view is hidden and detached so it is not left inside this local window.
    view.setVisible (false);
    window.removeChildComponent (&view);

    // A manager built with null arguments; the configure view shows no button until poll, and an
    // accent button after it.
    ApplicationManager noHosts (nullptr, nullptr, nullptr);
    IgnoredClose listener;
    ConfigureView panel (listener, noHosts);
    window.addAndMakeVisible (panel);
    panel.setBounds (window.getLocalBounds());
    const auto configureWaiting = shoot (window, "configure-view-waiting");
    EXPECT_EQ (countAccentPixels (configureWaiting, buttonArea), 0);

    panel.poll();
    const auto ready = shoot (window, "configure-view-ready");
    EXPECT_GT (countAccentPixels (ready, buttonArea), 200);
}
}
