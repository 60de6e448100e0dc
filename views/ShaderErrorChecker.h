#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>

/** Compiles fragment shader text in a hidden OpenGL context to find its errors. A tiny child of the
    editor carries the context; each text handed over is compiled once, on the next frame of the
    context's rendering thread, and the outcome comes back on the message thread through onResult. */
class ShaderErrorChecker : public juce::Component,
                           public juce::OpenGLRenderer,
                           public juce::AsyncUpdater
{
public:
    /** Told on the message thread: success, or a failure carrying the compiler's log. */
    std::function<void (juce::Result)> onResult;

    ShaderErrorChecker();
    ~ShaderErrorChecker() override;

    /** Hands over the text to compile next; an outcome still to come for an earlier text is dropped. */
    void setCode (const juce::String& text);

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override {}

    void handleAsyncUpdate() override;

private:
    juce::String compile (const juce::String& text);

    juce::OpenGLContext context;

    // The message thread hands texts over and reads outcomes; the rendering thread compiles.
    juce::CriticalSection lock;
    bool compiled = false;
    juce::String code;
    juce::String lastError;
    /** Counts the texts handed over; 0 while the checker holds only its first, empty text. */
    juce::uint64 codeRevision = 0;

    JUCE_DECLARE_NON_COPYABLE (ShaderErrorChecker)
};
