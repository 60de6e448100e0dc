/*
 * Hosts three sign-in pages as children that fill the view, with only the current page visible.
 * Behind them it draws the background, an optional message banner and a logo parsed from embedded
 * SVG. The e-mail page comes first. next moves from it to the sign-in page on userFound and to the
 * sign-up page on any other outcome, back returns from either to the e-mail page, and finish takes
 * the view off its parent. Page views and errors go to the analytics instance when one exists.
 */
#include "views/WelcomeView.h"

#include "BinaryData.h"
#include "service/Zentrolytics.h"
#include "ui/Fonts.h"
#include "views/AccountPage.h"

namespace
{
constexpr float bannerShade = 0.71428573f, bannerLineShade = 0.8333333f;
constexpr int bannerHeight = 50, bannerLineHeight = 1;
constexpr float bannerFontHeight = 18.0f, bannerKerning = 0.02f;
constexpr int logoSize = 200, logoY = 100;

std::unique_ptr<juce::Drawable> makeLogo()
{
    const auto svg = juce::XmlDocument::parse (juce::String::createStringFromData (BinaryData::Logo_svg, BinaryData::Logo_svgSize));
    // If parsing fails, the logo stays null and paint skips it.
    return svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
}
}

WelcomeView::WelcomeView (std::shared_ptr<User> user, const juce::String& bannerMessage)
    : message (bannerMessage), logo (makeLogo()), emailView (*this, user), signInView (*this, user), signUpView (*this, user)
{
    for (auto* page : getPages())
        addChildComponent (page);

    // currentPage is still null here, so no page is hidden first.
    showPage (emailView);
}

WelcomeView::~WelcomeView() = default;

std::array<juce::Component*, 3> WelcomeView::getPages()
{
    return { &emailView, &signInView, &signUpView };
}

void WelcomeView::setError (const juce::String& newMessage)
{
    // An unchanged message is neither logged nor repainted again.
    if (newMessage == message)
        return;

    message = newMessage;

    if (auto* analytics = Zentrolytics::getInstance())
        analytics->logError ("welcome", message);

    repaint();
}

void WelcomeView::showPage (juce::Component& page)
{
    if (auto* analytics = Zentrolytics::getInstance())
        analytics->pageView (page.getName(), {});

    if (currentPage != nullptr)
        currentPage->setVisible (false);

    page.setVisible (true);
    currentPage = &page;
}

void WelcomeView::next (const juce::String& outcome)
{
    // Any banner is cleared before moving on, even where next changes no page.
    setError ({});

    if (currentPage == &emailView)
        showPage (outcome == userFound ? static_cast<juce::Component&> (signInView) : signUpView);
}

void WelcomeView::back()
{
    if (currentPage == &signInView || currentPage == &signUpView)
        showPage (emailView);
}

void WelcomeView::finish()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // The parent is brought forward and given focus before this overlay leaves it.
    parent->toFront (true);
    parent->removeChildComponent (this);
}

void WelcomeView::resized()
{
    for (auto* page : getPages())
        page->setBounds (getLocalBounds());
}

void WelcomeView::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    g.fillAll (background);

    if (message.isNotEmpty())
    {
        g.setColour (accountpage::scaleBrightness (background, bannerShade));
        g.fillRect (0, 0, getWidth(), bannerHeight);
        g.setColour (accountpage::scaleBrightness (background, bannerLineShade));
        g.fillRect (0, bannerHeight, getWidth(), bannerLineHeight);
        g.setColour (juce::Colours::white);
        g.setFont (Fonts::regular (bannerFontHeight, bannerKerning));
        // The text is fitted onto one line within the 50-pixel banner.
        g.drawFittedText (message, 0, 0, getWidth(), bannerHeight, juce::Justification::centred, 1);
    }

    // The logo is centred horizontally; for example, a width of 800 gives x = (800 - 200) / 2 =
    // 300.
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> ((float) (getWidth() - logoSize) * 0.5f, (float) logoY, (float) logoSize, (float) logoSize),
                          juce::RectanglePlacement::centred, 1.0f);
}
