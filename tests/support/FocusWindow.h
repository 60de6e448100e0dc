#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zentrova::test
{
/** A top-level window whose keyboard focus the test decides: it sits on the desktop without a
    native window, so no X server, window manager or other program can take the focus from it. Its
    window holds the focus from the first time a component inside asks for it. */
class FocusWindow : public juce::Component
{
public:
    FocusWindow() { setWantsKeyboardFocus (true); }
    ~FocusWindow() override { removeFromDesktop(); }

    /** Puts the window on the desktop, shown, as a main window is. */
    void show()
    {
        addToDesktop (0);
        setVisible (true);
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new Peer (*this, styleFlags);
    }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& owner, int styleFlags) : juce::ComponentPeer (owner, styleFlags) {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool takeFocus) override { focused = focused || takeFocus; }
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return focused; }
        void grabFocus() override { focused = true; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    private:
        juce::Rectangle<int> bounds;
        bool focused = false;
    };
};
}
