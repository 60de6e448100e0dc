#include "app/Application.h"
#include "platform/GraphicalDisplay.h"
#include "platform/SingleInstance.h"
#include "platform/Utf8Text.h"
#include "platform/WebViewHelper.h"
#include "service/AppDataFolder.h"
#include "service/Logging.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* instanceName = "instance";
constexpr int failedStartExitCode = 1;
constexpr const char* unreachableMessage =
    "Zentrova is already running, but it did not answer this start. Quit it, or end it if it hangs, "
    "and start Zentrova again.\n";
constexpr int noDisplayExitCode = 1;
constexpr const char* noDisplayMessage = "Zentrova needs a graphical display: ";
constexpr const char* helpArgument = "--help";
constexpr const char* usage =
    "Usage: Zentrova [zentrova://assets/SLUG]\n"
    "\n"
    "Starts the Zentrova client on the X display that DISPLAY names. With an asset link it opens that\n"
    "asset's page; a Zentrova that already runs for this user is handed the link instead.\n"
    "There are no other options. ZENTROVA_API_URL, ZENTROVA_PAGES_URL, ZENTROVA_WEB_URL,\n"
    "ZENTROVA_ANALYTICS_URL and ZENTROVA_CRASH_DSN set the addresses of the services it uses.\n";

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

bool asksForHelp (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], helpArgument) == 0)
            return true;

    return false;
}

/** The framework makes its first window whether a display opened or not, and crashes placing it:
    the start ends here instead, before anything but the log is written. */
bool reportMissingDisplay()
{
    const auto problem = GraphicalDisplay::findProblem();

    if (problem.isEmpty())
        return false;

    const auto message = noDisplayMessage + problem;
    initLogging();
    spdlog::error ("{}", message.toStdString());
    flushLogging();
    std::fputs ((message + "\n").toRawUTF8(), stderr);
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

    if (asksForHelp (argc, argv))
    {
        std::fputs (usage, stdout);
        return 0;
    }

    if (reportMissingDisplay())
        return noDisplayExitCode;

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
