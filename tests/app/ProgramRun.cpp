/*
 * Runs the built program as a child process through posix_spawn, with standard error and output
 * sent to files in a temporary folder. The environment is the test's own with HOME and
 * XDG_CONFIG_HOME pointed at the test's home and the session bus address removed; the caller's
 * extra variables and unset names are then applied. isRunning reaps the process without blocking
 * and records its exit code, waitForExit polls it and kills on time-out, and the destructor kills
 * a program still running. Child processes are found by reading /proc, and settings are read and
 * written in the framework's properties XML under .config/Zentrova.
 */
#include "tests/app/ProgramRun.h"

#include "tests/support/TestEnvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// This is the test process's own environment, walked by makeEnvironment.
extern char** environ;

namespace zentrova::test
{
namespace
{
// A stored sign-in expires one hour after it is written.
constexpr juce::int64 storedSignInLifetimeMs = 3600 * 1000;

/** The parent's id and the state letter from /proc/<pid>/stat; the name before them may hold anything. */
bool readParentAndState (const juce::File& stat, pid_t& parent, juce::juce_wchar& state)
{
    const auto text = stat.loadFileAsString();
    // The name in parentheses may hold spaces or brackets, so only the text after the last ")" is
    // split. For example, "12 (a b) S 1 ..." gives state 'S' and parent 1.
    const auto fields = juce::StringArray::fromTokens (text.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

    // An empty or unreadable file yields fewer than two fields and fails.
    if (fields.size() < 2)
        return false;

    state = fields[0][0];
    parent = (pid_t) fields[1].getIntValue();
    return true;
}

/** Z and X: ended, waiting to be reaped or being removed. */
bool isLiveState (juce::juce_wchar state)
{
    return state != 'Z' && state != 'X';
}

// cmdline holds arguments each ending in a NUL byte. For example, "prog\0-x\0" gives "prog" and
// "-x"; bytes after the last NUL are not added, and an empty file gives none.
juce::StringArray readArguments (const juce::File& commandLine)
{
    juce::MemoryBlock bytes;
    commandLine.loadFileAsData (bytes);
    juce::StringArray arguments;
    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == 0)
        {
            arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
            start = i + 1;
        }
    }

    return arguments;
}

std::vector<std::string> makeEnvironment (const juce::File& home, const std::map<std::string, std::string>& extra,
                                          const std::vector<std::string>& unset)
{
    // A map lets later assignments replace earlier ones and yields the variables sorted by name;
    // entries without '=' are skipped.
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

    // Extra variables come after HOME, so they may replace it, and unset names are removed last,
    // so they can remove even those.
    for (const auto& [key, value] : extra)
        all[key] = value;

    for (const auto& key : unset)
        all.erase (key);

    std::vector<std::string> result;

    for (const auto& [key, value] : all)
        result.push_back (key + "=" + value);

    return result;
}
}

// Standard error goes to stderr.txt in a fresh temporary folder, and standard output goes to
// stdout.txt beside it.
ProgramRun::ProgramRun (const juce::File& homeFolder, const std::map<std::string, std::string>& extra)
    : home (homeFolder), environment (extra), errorOutput (makeTempFolder ("program-stderr").getChildFile ("stderr.txt")),
      output (errorOutput.getSiblingFile ("stdout.txt"))
{
}

ProgramRun::~ProgramRun()
{
    if (pid > 0 && isRunning())
    {
        ::kill (pid, SIGKILL);
        // The wait reaps the killed process.
        waitForExit (webWaitMs);
    }
}

juce::File ProgramRun::getProgram()
{
    return juce::File (ZENTROVA_PROGRAM_PATH);
}

bool ProgramRun::start (const juce::StringArray& arguments)
{
    auto variables = makeEnvironment (home, environment, unset);
    // envp and argv point into the strings of variables and texts, which stay alive until
    // posix_spawn has returned.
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
    // Reset, so that a code from an earlier run is never reported for this one.
    exitStatus = -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both files are truncated at each start, so reads see only the last start's output.
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorOutput.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns 0 on success; the program is started by its full path, without a PATH
    // search.
    const auto started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return started;
}

void ProgramRun::signal (int signalNumber)
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

// waitpid with WNOHANG returns 0 while the child runs. It returns the pid once the child is
// reaped, giving the exit code, or -1 if a signal ended it. Any other result just forgets the pid,
// so later calls answer false.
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
    // On time-out the process is killed and reaped with a blocking wait, and -1 is returned.
    if (! waitUntil ([this] { return ! isRunning(); }, timeoutMs))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
        return -1;
    }

    return exitStatus;
}

std::vector<ProgramRun::Child> ProgramRun::findChildrenOf (pid_t parentId)
{
    std::vector<Child> children;

    if (parentId <= 0)
        return children;

    // Only numeric folders are processes. Those whose stat cannot be read, such as processes that
    // ended meanwhile, are skipped, and children in any state are listed.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        pid_t parent = -1;
        juce::juce_wchar state = 0;

        if (! folder.getFileName().containsOnly ("0123456789")
            || ! readParentAndState (folder.getChildFile ("stat"), parent, state) || parent != parentId)
            continue;

        children.push_back ({ (pid_t) folder.getFileName().getIntValue(), readArguments (folder.getChildFile ("cmdline")) });
    }

    return children;
}

bool ProgramRun::isProcessRunning (pid_t processId)
{
    pid_t parent = -1;
    juce::juce_wchar state = 0;
    // A missing stat file or a Z or X state counts as not running.
    return processId > 0 && readParentAndState (juce::File ("/proc/" + juce::String (processId) + "/stat"), parent, state)
           && isLiveState (state);
}

bool ProgramRun::writeStoredSignIn (const juce::File& homeFolder, const juce::String& token, const juce::String& email)
{
    const auto expiry = juce::Time::currentTimeMillis() + storedSignInLifetimeMs;
    const auto settings = homeFolder.getChildFile (".config").getChildFile ("Zentrova").getChildFile ("Zentrova");
    juce::XmlElement properties ("PROPERTIES");

    // Each value becomes a VALUE element with name and val attributes; expires_at is in
    // milliseconds since the epoch.
    for (const auto& [key, value] : { std::pair<const char*, juce::String> { "token", token },
                                      { "expires_at", juce::String (expiry) },
                                      { "email", email } })
    {
        auto* entry = properties.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", value);
    }

    // The folder is created first; false if either step fails.
    return settings.getParentDirectory().createDirectory() && properties.writeTo (settings);
}

juce::File ProgramRun::getDataFolder() const
{
    return home.getChildFile (".config").getChildFile ("Zentrova");
}

juce::String ProgramRun::readLog() const
{
    return getDataFolder().getChildFile ("logs").getChildFile ("Zentrova.log").loadFileAsString();
}

juce::String ProgramRun::readErrorOutput() const
{
    // A debug build of the framework writes its version on a line of its own before the program
    // starts; what follows is the program's.
    const auto text = errorOutput.loadFileAsString();
    // The banner is the framework version followed by a newline.
    const auto banner = juce::SystemStats::getJUCEVersion() + "\n";
    return text.startsWith (banner) ? text.substring (banner.length()) : text;
}

juce::String ProgramRun::readOutput() const
{
    return output.loadFileAsString();
}

juce::String ProgramRun::readSetting (const juce::String& key) const
{
    const auto file = getDataFolder().getChildFile ("Zentrova");

    // The first VALUE whose name matches wins; the result is empty when the file is missing or
    // unparsable or the key is absent.
    if (auto xml = juce::parseXML (file))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}
}
