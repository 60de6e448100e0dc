#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one dark style with the orange accent. Every text it hands out is one of the
    embedded Work Sans faces, whatever family or style a widget asks for. */
class KelvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelvaneLookAndFeel();
    ~KelvaneLookAndFeel() override;

    /** Makes this the default look and feel and forgets faces resolved under the previous one. */
    void installAsDefault();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool mouseOver, bool mouseDown) override;
    /** Wide enough for the name in the font the tab is drawn with, which the framework's measure
        (a plain font without kerning and no margin) cuts short. */
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    /** The font of a text button's text: shrunk in small steps until the text fits the width less
        15 pixels. */
    static juce::Font fitButtonFont (const juce::TextButton& button);

private:
    void setColours();
    static juce::Colour buttonTextColour (const juce::TextButton& button, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE (KelvaneLookAndFeel)
};
