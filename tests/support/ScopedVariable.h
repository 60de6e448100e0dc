#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zentrova::test
{
/** Sets an environment variable (or removes it, for no value) for the life of this object and puts
    the old value back afterwards. */
class ScopedVariable
{
public:
    ScopedVariable (const char* nameToSet, const std::optional<std::string>& value) : name (nameToSet)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~ScopedVariable() { set (previous); }

private:
    void set (const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};
}
