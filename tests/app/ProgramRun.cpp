#include "tests/app/ProgramRun.h"

#include "tests/support/TestEnvironment.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace zentrova::test
{
namespace
{
constexpr int killWaitMs = 5000;

std::vector<std::string> makeEnvironment (const juce::File& home, const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> all;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const auto equals = text.find ('=');

        if (equals != std::string::npos)
            all[text.substr (0, equals)] = text.substr (equals + 1);
    }

    all["HOME"] = home.getFullPathName().toStdString();
    all["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName().toStdString();
    all.erase ("DBUS_SESSION_BUS_ADDRESS");

    for (const auto& [key, value] : extra)
        all[key] = value;

    std::vector<std::string> result;

    for (const auto& [key, value] : all)
        result.push_back (key + "=" + value);

    return result;
}
}

ProgramRun::ProgramRun (const juce::File& homeFolder, const std::map<std::string, std::string>& extra)
    : home (homeFolder), environment (extra)
{
}

ProgramRun::~ProgramRun()
{
    if (pid > 0 && isRunning())
    {
        ::kill (pid, SIGKILL);
        waitForExit (killWaitMs);
    }
}

juce::File ProgramRun::getProgram()
{
    return juce::File (ZENTROVA_PROGRAM_PATH);
}

bool ProgramRun::start (const juce::StringArray& arguments)
{
    auto variables = makeEnvironment (home, environment);
    std::vector<char*> envp;

    for (auto& variable : variables)
        envp.push_back (variable.data());

    envp.push_back (nullptr);

    std::vector<std::string> texts { getProgram().getFullPathName().toStdString() };

    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);
    exitStatus = -1;
    return posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
}

void ProgramRun::signal (int signalNumber)
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

bool ProgramRun::isRunning()
{
    if (pid <= 0)
        return false;

    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);

    if (result == 0)
        return true;

    if (result == pid)
        exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;

    pid = -1;
    return false;
}

int ProgramRun::waitForExit (int timeoutMs)
{
    if (! waitUntil ([this] { return ! isRunning(); }, timeoutMs))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
        return -1;
    }

    return exitStatus;
}

juce::File ProgramRun::getDataFolder() const
{
    return home.getChildFile (".config").getChildFile ("Zentrova");
}

juce::String ProgramRun::readLog() const
{
    return getDataFolder().getChildFile ("logs").getChildFile ("Zentrova.log").loadFileAsString();
}

juce::String ProgramRun::readSetting (const juce::String& key) const
{
    const auto file = getDataFolder().getChildFile ("Zentrova");

    if (auto xml = juce::parseXML (file))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}
}
