#include "ui/HideScrollbarViewport.h"

#include "ui/Tweener.h"

HideScrollbarViewport::HideScrollbarViewport (VisibleAreaCallback callback)
    : juce::Viewport (juce::String()), onVisibleAreaChanged (std::move (callback))
{
    // The framework's viewport leaves mouse events to its content; this one needs its own enter,
    // exit and wheel events to show and hide the scroll bar. The content still gets its events.
    setInterceptsMouseClicks (true, false);
}

HideScrollbarViewport::~HideScrollbarViewport()
{
    if (auto* tweener = Tweener::getCurrent())
        tweener->removeTween (&getVerticalScrollBar());

    onVisibleAreaChanged = nullptr;
}

void HideScrollbarViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged (newVisibleArea);
}

void HideScrollbarViewport::parentHierarchyChanged()
{
    juce::Viewport::parentHierarchyChanged();

    if (getParentComponent() == nullptr)
        return;

    showScrollBar();
    fadeScrollBarAfter (fadeAfterShownMs);
}

void HideScrollbarViewport::mouseEnter (const juce::MouseEvent&)
{
    showScrollBar();
}

void HideScrollbarViewport::mouseDrag (const juce::MouseEvent&)
{
    showScrollBar();
}

void HideScrollbarViewport::mouseExit (const juce::MouseEvent&)
{
    fadeScrollBarAfter (fadeAfterExitMs);
}

void HideScrollbarViewport::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    showScrollBar();
    fadeScrollBarAfter (fadeAfterWheelMs);
    juce::Viewport::mouseWheelMove (event, wheel);
}

void HideScrollbarViewport::showScrollBar()
{
    getVerticalScrollBar().setAlpha (1.0f);
}

void HideScrollbarViewport::fadeScrollBarAfter (int delayMs)
{
    auto* tweener = Tweener::getCurrent();

    if (tweener == nullptr)
        return;

    // Alpha only: the layout may move the bar while a fade waits, and the fade must not move it back.
    const juce::Rectangle<int> keepBounds (Tweener::keepBounds, Tweener::keepBounds, 0, 0);
    tweener->addTween (&getVerticalScrollBar(), keepBounds, 0.0f, fadeDurationMs, Tweener::linear, delayMs);
}
