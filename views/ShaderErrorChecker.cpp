#include "views/ShaderErrorChecker.h"

#include "platform/Utf8Text.h"

#include <vector>

namespace
{
constexpr const char* unexplainedFailure = "The shader failed to compile.";
}

ShaderErrorChecker::ShaderErrorChecker()
{
    context.setRenderer (this);
    // Nothing of this component is ever seen: the context only compiles.
    context.setComponentPaintingEnabled (false);
    context.setContinuousRepainting (true);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.attachTo (*this);
}

ShaderErrorChecker::~ShaderErrorChecker()
{
    context.detach();
    cancelPendingUpdate();
}

void ShaderErrorChecker::newOpenGLContextCreated()
{
    // The compiler's complaints about the user's text are the answer this checker reports, not
    // faults of the program: they stay out of the driver's debug output, whose errors a debug build
    // of the framework takes for its own.
    if (juce::gl::glDebugMessageControl != nullptr)
        juce::gl::glDebugMessageControl (juce::gl::GL_DEBUG_SOURCE_SHADER_COMPILER, juce::gl::GL_DONT_CARE,
                                         juce::gl::GL_DONT_CARE, 0, nullptr, juce::gl::GL_FALSE);
}

void ShaderErrorChecker::setCode (const juce::String& text)
{
    cancelPendingUpdate();
    const juce::ScopedLock scope (lock);
    code = text;
    lastError = {};
    compiled = false;
    ++codeRevision;
}

void ShaderErrorChecker::renderOpenGL()
{
    juce::String text;
    juce::uint64 revision = 0;

    {
        const juce::ScopedLock scope (lock);

        if (compiled)
            return;

        text = code;
        revision = codeRevision;
    }

    // Compiled outside the lock, so that a save never waits for the compiler. A fresh checker has
    // been handed no text: its empty text reports success without asking the driver, which refuses
    // an empty shader. Every text handed over, blank or not, is the driver's to judge.
    const auto error = revision == 0 ? juce::String() : compile (text);

    {
        const juce::ScopedLock scope (lock);

        // A newer text arrived meanwhile: the next frame compiles that one instead.
        if (revision != codeRevision)
            return;

        lastError = error;
        compiled = true;
    }

    triggerAsyncUpdate();
}

juce::String ShaderErrorChecker::compile (const juce::String& text)
{
    auto& gl = context.extensions;
    const auto shader = gl.glCreateShader (juce::gl::GL_FRAGMENT_SHADER);
    const auto* source = text.toRawUTF8();
    gl.glShaderSource (shader, 1, &source, nullptr);
    gl.glCompileShader (shader);

    GLint status = juce::gl::GL_FALSE;
    gl.glGetShaderiv (shader, juce::gl::GL_COMPILE_STATUS, &status);
    juce::String error;

    if (status == juce::gl::GL_FALSE)
    {
        GLint logLength = 0;
        gl.glGetShaderiv (shader, juce::gl::GL_INFO_LOG_LENGTH, &logLength);
        std::vector<GLchar> log ((size_t) juce::jmax (1, logLength));
        GLsizei written = 0;
        gl.glGetShaderInfoLog (shader, (GLsizei) log.size(), &written, log.data());
        // The driver's log may quote the text, so it is checked like any outside text.
        error = Utf8Text::decode (log.data(), (size_t) juce::jlimit (0, (int) log.size(), (int) written)).trimEnd();

        if (error.isEmpty())
            error = unexplainedFailure;
    }

    gl.glDeleteShader (shader);
    return error;
}

void ShaderErrorChecker::handleAsyncUpdate()
{
    juce::String error;

    {
        const juce::ScopedLock scope (lock);

        // The outcome of a text that was replaced after it was compiled is not told.
        if (! compiled)
            return;

        error = lastError;
    }

    if (onResult != nullptr)
        onResult (error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error));
}
