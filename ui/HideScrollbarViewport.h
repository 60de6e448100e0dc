#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The scrolling container of the long lists and the detail page. Its vertical scroll bar shows
    while the user scrolls or points at the viewport, and fades out through the tweener. */
class HideScrollbarViewport : public juce::Viewport
{
public:
    using VisibleAreaCallback = std::function<void (const juce::Rectangle<int>&)>;

    static constexpr int fadeDurationMs = 100;
    static constexpr int fadeAfterShownMs = 1000;
    static constexpr int fadeAfterExitMs = 5000;
    static constexpr int fadeAfterWheelMs = 100;

    explicit HideScrollbarViewport (VisibleAreaCallback callback = {});
    ~HideScrollbarViewport() override;

    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void parentHierarchyChanged() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void showScrollBar();
    void fadeScrollBarAfter (int delayMs);

    VisibleAreaCallback onVisibleAreaChanged;

    JUCE_DECLARE_NON_COPYABLE (HideScrollbarViewport)
};
