#include "app/Application.h"
#include "platform/SingleInstance.h"
#include "platform/Utf8Text.h"
#include "platform/WebViewHelper.h"
#include "service/AppDataFolder.h"
#include "service/Logging.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* instanceName = "instance";
constexpr int failedStartExitCode = 1;
constexpr const char* unreachableMessage =
    "Zentrova is already running, but it did not answer this start. Quit it, or end it if it hangs, "
    "and start Zentrova again.\n";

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

std::shared_ptr<SingleInstance> runningInstance;

juce::JUCEApplicationBase* createApplication()
{
    Application::Surroundings surroundings;
    surroundings.instance = runningInstance;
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

    runningInstance = std::make_shared<SingleInstance> (getAppDataFolder(), instanceName);
    const auto role = runningInstance->start (joinArguments (argc, argv));

    if (role == SingleInstance::Role::handedOver)
        return 0;

    // Running beside it would put two instances on one data folder.
    if (role == SingleInstance::Role::unreachable)
    {
        std::fputs (unreachableMessage, stderr);
        return failedStartExitCode;
    }

    // Without the lock nothing keeps a second instance off the files this one would write.
    if (role == SingleInstance::Role::noLock)
    {
        std::fputs (("Zentrova cannot start: " + runningInstance->getLockError() + "\n").toRawUTF8(), stderr);
        return failedStartExitCode;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const auto exitCode = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));

    // The framework's main deleted the application and then the objects that save as they go
    // (settings, analytics events): the lock goes last, so that a new start never works on files
    // this one is still writing.
    flushLogging();
    runningInstance.reset();
    return exitCode;
}
