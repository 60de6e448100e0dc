#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** Colours shader source in the code editor. GLSL is close enough to C that the framework's C-like
    token rules serve; the token types are theirs, in their order. */
class GLSLTokeniser : public juce::CodeTokeniser
{
public:
    GLSLTokeniser() = default;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

private:
    JUCE_DECLARE_NON_COPYABLE (GLSLTokeniser)
};
