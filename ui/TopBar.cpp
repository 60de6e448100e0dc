/*
 * Runs the search strip: a transparent search box over a disabled completion box in the same
 * bounds, a clear icon and a painted magnifier. Each change to the search text refills the
 * completion from AutoComplete, moves the clear icon past the wider of the two texts and fades it
 * in or out. Enter copies the completion into the search box, Escape or the clear icon empty it,
 * and the search box's own listeners hear each change.
 */
#include "ui/TopBar.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Tweener.h"

#include <cmath>

namespace
{
constexpr juce::uint32 placeholderColour = 0xffa9a5b1;
constexpr juce::uint32 completionColour = 0xff808080;
constexpr juce::uint32 searchColour = 0xfff9a85f;
constexpr juce::uint32 transparent = 0x00000000;
constexpr juce::uint32 separator = 0xff363636;

// Fixed positions in the bar's own coordinates; the clear icon rests at x = 160 while the box is
// empty.
const juce::Rectangle<int> boxBounds (56, 22, 580, 25);
const juce::Rectangle<int> restingClearIcon (160, 25, 32, 26);
const juce::Rectangle<int> searchIconBounds (26, 25, 31, 26);
constexpr int separatorInset = 17;

// Rounded up so that a fractional text width never places the icon over the last glyph.
int widthOf (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
}

TopBar::TopBar()
{
    setOpaque (true);

    // A password character of 0 shows the typed text as it is.
    searchBox = std::make_unique<juce::TextEditor> (juce::String(), 0);
    autoComplete = std::make_unique<AutoComplete>();
    completionBox = std::make_unique<juce::TextEditor> (juce::String(), 0);
    clearIcon = std::make_unique<Icon> (Icon::clear);

    setUpBox (*completionBox, {}, completionColour);
    // Disabled, so it takes no typing or focus and only shows the grey completion.
    completionBox->setEnabled (false);
    setUpBox (*searchBox, placeholder, searchColour);
    searchBox->addListener (this);

    // Behind the search box: added first.
    addAndMakeVisible (*completionBox);
    addAndMakeVisible (*searchBox);

    clearIcon->setAlpha (0.0f);
    // While faded out the icon must not take the clicks meant for the search box below it.
    clearIcon->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*clearIcon);
    // Listening to the icon and its children as well, so mouseUp has to check where each event
    // came from.
    clearIcon->addMouseListener (this, true);
}

TopBar::~TopBar()
{
    // The tween is removed while the icon still exists.
    if (auto* tweener = Tweener::getCurrent())
        tweener->removeTween (clearIcon.get());

    searchBox->removeListener (this);
    clearIcon.reset();
    completionBox.reset();
    autoComplete.reset();
    searchBox.reset();
}

void TopBar::setUpBox (juce::TextEditor& box, const juce::String& whenEmpty, juce::uint32 textColour)
{
    box.setFont (Fonts::regular (fontHeight));
    box.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
    box.setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
    box.setTextToShowWhenEmpty (whenEmpty, juce::Colour (placeholderColour));
}

juce::Rectangle<int> TopBar::getClearIconBounds() const
{
    const auto text = searchBox->getText();

    if (text.isEmpty())
        return restingClearIcon;

    const auto font = searchBox->getFont();
    // The completion holds the whole word, so the icon sits past it. For text 100 pixels wide and
    // a completion 140 wide, the icon's x is 140 + 66 = 206.
    const auto widest = juce::jmax (widthOf (font, text), widthOf (font, completionBox->getText()));
    return restingClearIcon.withX (widest + clearIconGap);
}

void TopBar::resized()
{
    completionBox->setBounds (boxBounds);
    searchBox->setBounds (boxBounds);
    // The icon keeps following the text when the window is resized.
    clearIcon->setBounds (getClearIconBounds());
}

void TopBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::strip));

    g.setColour (juce::Colour (separator));
    // A one-pixel line at the left edge, inset 17 pixels at the top and the bottom.
    g.fillRect (0, separatorInset, 1, getHeight() - 2 * separatorInset);

    // The magnifier is drawn from its cell in the shared icon strip rather than added as a child.
    const auto cell = Icon::getCell (searchIcon.getIndex());
    g.drawImage (Icon::getStrip(), searchIconBounds.getX(), searchIconBounds.getY(), searchIconBounds.getWidth(),
                 searchIconBounds.getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
}

void TopBar::mouseUp (const juce::MouseEvent& event)
{
    const auto* origin = event.originalComponent;

    // A release anywhere on the icon clears the box with a change notification, which the search
    // box's other listeners hear as well.
    if (origin == clearIcon.get() || clearIcon->isParentOf (origin))
        searchBox->setText ({}, true);
}

void TopBar::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != searchBox.get())
        return;

    const auto text = searchBox->getText();
    // An empty search text also empties the completion, so no grey word is left behind.
    completionBox->setText (text.isEmpty() ? juce::String() : autoComplete->complete (text), true);

    // Kept where it was when the text empties, so the icon fades out in place instead of jumping
    // back first.
    if (text.isNotEmpty())
        clearIcon->setBounds (getClearIconBounds());

    // Clicks reach the icon only while there is text for it to clear.
    clearIcon->setInterceptsMouseClicks (text.isNotEmpty(), false);
    fadeClearIcon (text.isEmpty() ? 0.0f : 1.0f);
}

void TopBar::fadeClearIcon (float alpha)
{
    auto* tweener = Tweener::getCurrent();

    // Without a tweener the icon jumps straight to the new alpha.
    if (tweener == nullptr)
    {
        clearIcon->setAlpha (alpha);
        return;
    }

    const juce::Rectangle<int> inPlace (Tweener::keepBounds, Tweener::keepBounds, 0, 0);
    // A linear 100 ms fade to the target alpha; the bounds passed are Tweener::keepBounds.
    tweener->addTween (clearIcon.get(), inPlace, alpha, clearFadeMs, Tweener::linear, 0.0);
}

void TopBar::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor != searchBox.get())
        return;

    const auto completion = completionBox->getText();

    // Without a completion Enter keeps what the user typed.
    if (completion.isEmpty() || completion == searchBox->getText())
        return;

    // Sent with a change notification, so everyone listening to the search box hears the completed
    // word.
    searchBox->setText (completion, true);
    completionBox->setText ({}, true);
}

void TopBar::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor != searchBox.get())
        return;

    searchBox->setText ({}, true);
    completionBox->setText ({}, true);

    // Focus moves to the parent, so the emptied box stops taking keys.
    if (auto* parent = getParentComponent())
        parent->grabKeyboardFocus();
}
