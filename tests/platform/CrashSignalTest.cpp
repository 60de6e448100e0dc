/*
 * Runs this test binary again as a child process filtered to one test, which sets up the
 * crash-reporting library from three environment variables (signal, database folder, DSN), adds a
 * user and two breadcrumbs, then dies of the chosen fatal signal. The parent checks that the child
 * ended by exactly that signal. It then checks that the report reached a fake server, or, with a
 * DSN on a port where nobody listens, stayed behind as one envelope in the database folder. In an
 * ordinary run the child test finds no signal variable and skips, so it only ever acts inside a
 * spawned child.
 */
#include "platform/CrashReportLibrary.h"
#include "tests/platform/CrashTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

// The process's current environment; its entries are copied into the child's so the child keeps
// the test's settings next to the three added variables.
extern char** environ;

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

// Its presence marks the child run: without it the child test skips.
constexpr const char* signalVariable = "ZENTROVA_CRASH_CHILD_SIGNAL";
constexpr const char* databaseVariable = "ZENTROVA_CRASH_CHILD_DATABASE";
constexpr const char* dsnVariable = "ZENTROVA_CRASH_CHILD_DSN";
// Passed as a gtest filter so the spawned binary runs only this test and nothing else.
constexpr const char* childTestName = "CrashSignalChild.CrashesOnPurpose";

// The faults below are the point of these tests: a sanitizer build lets them reach the program's
// signal handler instead of reporting them itself.
__attribute__ ((no_sanitize ("undefined"))) void segmentationFault()
{
    // The pointer itself is volatile so the compiler cannot see through it and drop or fold the
    // null store.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

__attribute__ ((no_sanitize ("undefined"))) void divideByZero()
{
    volatile int zero = 0;
    // A volatile zero keeps the division from being evaluated at compile time; if the division
    // does not trap, crashWith still raises SIGFPE afterwards.
    volatile int result = 1 / zero;
    (void) result;
}

/** A mapped page of an empty file: touching it is a bus error. */
volatile char* mapPageBeyondEmptyFile()
{
    // The file is empty, so the whole mapped page lies past its end and the first write to it
    // raises SIGBUS.
    constexpr size_t pageBytes = 4096;
    const auto file = zentrova::test::makeTempFolder ("bus").getChildFile ("empty");
    file.create();
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR);
    return static_cast<volatile char*> (::mmap (nullptr, pageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
}

// Each case faults in its own way; std::abort and __builtin_trap never return, while the cases
// that break fall through to the raise below.
void crashWith (int signal, volatile char* busPage)
{
    switch (signal)
    {
        case SIGSEGV: segmentationFault(); break;
        case SIGABRT: std::abort();
        // busPage is only non-null when the signal is SIGBUS, so it is touched only here.
        case SIGBUS: busPage[0] = 1; break;
        case SIGFPE: divideByZero(); break;
        case SIGILL: __builtin_trap();
        default: break;
    }

    // Reached when a fault did not end the process, or for a signal outside the switch, so the
    // child still dies of the asked-for signal.
    std::raise (signal);
}

/** Runs this test binary again, only for the child test below, and returns its process id. */
pid_t startCrashingChild (int signal, const juce::File& database, const std::string& dsn)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    auto filter = std::string ("--gtest_filter=") + childTestName;
    // The strings behind these pointers are locals that outlive the posix_spawn call below.
    std::vector<char*> argv { const_cast<char*> (self.c_str()), filter.data(), nullptr };

    std::vector<std::string> variables { std::string (signalVariable) + "=" + std::to_string (signal),
                                         std::string (databaseVariable) + "=" + database.getFullPathName().toStdString(),
                                         std::string (dsnVariable) + "=" + dsn };
    std::vector<char*> envp;
    for (auto** e = environ; *e != nullptr; ++e)
        envp.push_back (*e);
    for (auto& v : variables)
        envp.push_back (v.data());
    // Both argv and envp must end with a null pointer.
    envp.push_back (nullptr);

    pid_t pid = 0;
    // No file actions are given, so the child inherits the parent's open descriptors; a spawn
    // failure gives -1, which the callers' ASSERT_GT rejects.
    return ::posix_spawn (&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

/** Waits for the child and returns the signal that ended it, 0 when it exited normally. */
int waitForTermination (pid_t pid)
{
    int status = 0;
    // WNOHANG makes each check return at once; ended becomes true only once waitpid has reaped
    // this child within webWaitMs.
    const auto ended = waitUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, webWaitMs);

    // -1 cannot be a signal number or the normal-exit 0, so a child that is still running fails
    // the comparison.
    if (! ended)
        return -1;

    // A child killed by SIGSEGV yields SIGSEGV; one that exited, even with a nonzero code, yields
    // 0.
    return WIFSIGNALED (status) ? WTERMSIG (status) : 0;
}

TEST (CrashSignalChild, CrashesOnPurpose)
{
    const auto* signalText = std::getenv (signalVariable);

    if (signalText == nullptr)
        GTEST_SKIP() << "runs only as the child process of the crash tests";

    // A zero core limit keeps the deliberate crashes from leaving core files.
    const rlimit noCoreFile { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCoreFile);

    // Every option is set before sentry_init, which takes the options object.
    auto* options = sentry_options_new();
    sentry_options_set_release (options, "Zentrova@1.0.103");
    sentry_options_set_handler_path (options, zentrova::test::getCrashHandler().getFullPathName().toRawUTF8());
    sentry_options_set_database_path (options, std::getenv (databaseVariable));
    sentry_options_set_dsn (options, std::getenv (dsnVariable));
    sentry_init (options);

    // The user and both breadcrumbs are what expectCrashReport later finds in the event.
    auto user = sentry_value_new_object();
    sentry_value_set_by_key (user, "email", sentry_value_new_string ("crash@example.com"));
    sentry_set_user (user);

    for (const auto* message : { "opened the store", "about to crash" })
        sentry_add_breadcrumb (sentry_value_new_breadcrumb ("default", message));

    // A crashing process cannot clean up after itself: its test HOME goes now.
    const auto signal = std::atoi (signalText);
    // The page is mapped, for SIGBUS only, before the test HOME is removed and before the crash.
    const auto busPage = signal == SIGBUS ? mapPageBeyondEmptyFile() : nullptr;
    zentrova::test::getTestHome().deleteRecursively();
    crashWith (signal, busPage);
}

// The signal is streamed into each failure message so a failing case can be told apart; a
// timestamp above 1e9 rules out a missing one, which reads as 0.
void expectCrashReport (const juce::var& event, int signal, const char* signalName)
{
    EXPECT_EQ (event["level"].toString(), "fatal") << signal;
    EXPECT_EQ (event["release"].toString(), "Zentrova@1.0.103") << signal;
    EXPECT_EQ (event["user"]["email"].toString(), "crash@example.com") << signal;
    EXPECT_EQ (event["exception"]["type"].toString(), signalName) << signal;
    EXPECT_TRUE (event["exception"]["value"].toString().isNotEmpty()) << signal;
    EXPECT_GT ((double) event["timestamp"], 1.0e9) << signal;
    EXPECT_EQ (zentrova::test::breadcrumbMessages (event), juce::StringArray ({ "opened the store", "about to crash" }))
        << signal;
}

// Pairs a signal with the name the report must carry as its exception type.
struct FatalSignalCase
{
    int signal;
    const char* name;
};

const FatalSignalCase fatalSignalCases[] = {
    { SIGSEGV, "SIGSEGV" }, { SIGABRT, "SIGABRT" }, { SIGBUS, "SIGBUS" }, { SIGFPE, "SIGFPE" }, { SIGILL, "SIGILL" },
};

TEST (CrashSignal, AProcessThatCrashesDiesOfItsSignalAndItsHandlerSendsTheCrashReportWithBreadcrumbs)
{
    // Every POST to the envelope path is answered with an empty JSON object.
    FakeServer server;
    server.on ("POST", zentrova::test::crashEnvelopePath, FakeReply::json ("{}"));

    for (const auto& c : fatalSignalCases)
    {
        // Cleared per case, so a request count of one refers to this child only.
        server.clearRequests();
        const auto database = zentrova::test::makeTempFolder ("crashing");
        const auto child = startCrashingChild (c.signal, database, zentrova::test::crashDsnFor (server.url()));
        ASSERT_GT (child, 0);
        EXPECT_EQ (waitForTermination (child), c.signal);

        // Waits both for exactly one upload and for the database folder to hold no envelope, so
        // the report was sent and then removed.
        ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1 && zentrova::test::pendingEnvelopes (database).isEmpty(); }, webWaitMs))
            << c.name;

        const auto body = server.requests()[0].body;
        const auto envelope = zentrova::test::parseEnvelope (juce::String::fromUTF8 (body.data(), (int) body.size()));
        // The envelope's header and its event must name the same event id.
        EXPECT_EQ (envelope.header["event_id"], envelope.event["event_id"]);
        expectCrashReport (envelope.event, c.signal, c.name);
    }
}

TEST (CrashSignal, ACrashReportThatCannotBeSentStaysInTheDatabaseFolder)
{
    const auto database = zentrova::test::makeTempFolder ("crashing-offline");
    // The DSN points at a port where nobody listens, so every send fails.
    const auto child = startCrashingChild (SIGSEGV, database, zentrova::test::unreachableCrashDsn());
    ASSERT_GT (child, 0);
    EXPECT_EQ (waitForTermination (child), SIGSEGV);

    // The crashed program wrote the report; its handler, left running, makes its last try at
    // sending it and ends.
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::isCrashHandlerRunningFor (database); }, webWaitMs));
    // Exactly one envelope is left behind, the report that could not be sent.
    ASSERT_EQ (zentrova::test::pendingEnvelopes (database).size(), 1);
    const auto envelope = zentrova::test::parseEnvelope (zentrova::test::pendingEnvelopes (database)[0].loadFileAsString());
    expectCrashReport (envelope.event, SIGSEGV, "SIGSEGV");
}
}
