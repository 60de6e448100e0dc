#include "app/Application.h"
#include "platform/SingleInstance.h"
#include "platform/Utf8Text.h"
#include "platform/WebViewHelper.h"
#include "service/AppDataFolder.h"

#include <cstring>

namespace
{
constexpr const char* instanceName = "instance";

/** The command line as the framework joins it: arguments with a space are quoted. */
juce::String joinArguments (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        arguments.add (argument.containsChar (' ') && ! argument.isQuotedString() ? argument.quoted ('"') : argument);
    }

    return arguments.joinIntoString (" ");
}

/** An argument arrives from whatever started us (a browser's link handler, say): only valid text
    without a zero byte is read as text at all. */
bool argumentsAreText (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (! Utf8Text::isWellFormed (argv[i], std::strlen (argv[i])))
            return false;

    return true;
}

std::unique_ptr<SingleInstance> instanceLock;

juce::JUCEApplicationBase* createApplication()
{
    Application::Surroundings surroundings;
    surroundings.instance = std::move (instanceLock);
    return new Application (std::move (surroundings));
}
}

int main (int argc, char* argv[])
{
    // The web view's helper is this program started again; it is no second instance of it and
    // touches nothing of the application.
    if (WebViewHelper::isHelperStart (argc, argv))
        WebViewHelper::runAndExit (argc, argv);

    if (! argumentsAreText (argc, argv))
        argc = 1;

    instanceLock = std::make_unique<SingleInstance> (getAppDataFolder(), instanceName);

    if (instanceLock->start (joinArguments (argc, argv)) == SingleInstance::Role::handedOver)
        return 0;

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
