/*
 * Keeps two report slots and an atomic pointer to the active one; prepare fills the inactive slot
 * and only then publishes it. On a listed signal, the first thread to set crashing writes the
 * active report's text, the signal's name and description and the seconds since the epoch with raw
 * system calls, then renames the file into place. Threads that fault later wait for that write,
 * and every handler then restores the earlier disposition and raises the signal again.
 */
#include "platform/FatalSignalHandler.h"

#include "platform/CrashEnvelope.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
struct FatalSignal
{
    int number;
    const char* name;
    const char* description;
};

constexpr FatalSignal fatalSignals[] = {
    { SIGSEGV, "SIGSEGV", "Segmentation fault" },
    { SIGABRT, "SIGABRT", "Aborted" },
    { SIGBUS, "SIGBUS", "Bus error" },
    { SIGFPE, "SIGFPE", "Floating-point exception" },
    { SIGILL, "SIGILL", "Illegal instruction" },
};

constexpr size_t signalCount = sizeof (fatalSignals) / sizeof (fatalSignals[0]);
constexpr size_t alternateStackBytes = 64 * 1024;
// Room for every digit of a non-negative long long, which has at most 19.
constexpr size_t decimalDigitsCapacity = 24;
constexpr int decimalBase = 10;
constexpr mode_t reportFileMode = 0600;
constexpr long otherThreadPauseNs = 10L * 1000 * 1000;
// 300 pauses of 10 ms each let another thread wait at most 3 s for the report.
constexpr int otherThreadMaximumPauses = 300;

struct PreparedReport
{
    std::string text, temporaryPath, finalPath;
};

PreparedReport reports[2];
int nextReport = 0;
std::atomic<PreparedReport*> activeReport { nullptr };
std::atomic<bool> crashing { false };
std::atomic<bool> reportWritten { false };

struct sigaction previousActions[signalCount];
bool installed = false;
// Static storage, so the handler still has a stack after the thread has overflowed its own.
char alternateStack[alternateStackBytes];

const FatalSignal* findSignal (int number)
{
    for (const auto& s : fatalSignals)
        if (s.number == number)
            return &s;

    return nullptr;
}

void writeText (int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        const auto written = ::write (fd, text, length);

        if (written <= 0)
            return;

        text += written;
        length -= (size_t) written;
    }
}

void writeText (int fd, const char* text)
{
    writeText (fd, text, std::strlen (text));
}

// Builds the digits from right to left without allocating: 1700 is stored as 0, 0, 7, 1 from the
// end and written as one run.
void writeDecimal (int fd, long long value)
{
    char digits[decimalDigitsCapacity];
    size_t start = sizeof (digits);

    // A negative time is written as 0, so the field is always digits.
    if (value < 0)
        value = 0;

    do
    {
        digits[--start] = (char) ('0' + value % decimalBase);
        value /= decimalBase;
    } while (value > 0 && start > 0);

    writeText (fd, digits + start, sizeof (digits) - start);
}

void writeReport (const PreparedReport& report, const FatalSignal& signal)
{
    // Mode 0600 gives only the owner access, and the final name appears only after the file is
    // closed.
    const auto fd = ::open (report.temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, reportFileMode);

    if (fd < 0)
        return;

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    writeText (fd, report.text.data(), report.text.size());
    writeText (fd, signal.name);
    writeText (fd, CrashEnvelope::valueSeparator);
    writeText (fd, signal.description);
    writeText (fd, CrashEnvelope::timestampSeparator);
    writeDecimal (fd, now.tv_sec);
    writeText (fd, CrashEnvelope::ending);
    ::close (fd);
    ::rename (report.temporaryPath.c_str(), report.finalPath.c_str());
}

/** Another thread is writing the report: give it time before this thread's signal ends the process. */
void waitForReport()
{
    const timespec pause { 0, otherThreadPauseNs };

    for (int i = 0; i < otherThreadMaximumPauses && ! reportWritten.load(); ++i)
        ::nanosleep (&pause, nullptr);
}

void restorePrevious (int number)
{
    for (size_t i = 0; i < signalCount; ++i)
        if (fatalSignals[i].number == number)
            ::sigaction (number, &previousActions[i], nullptr);
}

void onFatalSignal (int number, siginfo_t*, void*)
{
    const auto* signal = findSignal (number);

    // The exchange lets exactly one thread, the first to fault, write the report; signals on other
    // threads only wait for it.
    if (! crashing.exchange (true))
    {
        // With no active report nothing is written, but reportWritten is still set, so waiting
        // threads stop at once.
        if (auto* report = activeReport.load(); report != nullptr && signal != nullptr)
            writeReport (*report, *signal);

        reportWritten.store (true);
    }
    else
    {
        waitForReport();
    }

    // With the earlier disposition back in place the signal does what it would have done: a raised
    // one is delivered again when this handler returns, a faulting instruction faults again.
    restorePrevious (number);
    ::raise (number);
}

void installAlternateStack()
{
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    ::sigaltstack (&stack, nullptr);
}
}

void FatalSignalHandler::install()
{
    if (installed)
        return;

    installAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack of any thread that has installed one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    // Each earlier disposition is kept at its signal's index, for restorePrevious and uninstall.
    for (size_t i = 0; i < signalCount; ++i)
        ::sigaction (fatalSignals[i].number, &action, &previousActions[i]);

    installed = true;
}

void FatalSignalHandler::uninstall()
{
    if (! installed)
        return;

    for (size_t i = 0; i < signalCount; ++i)
        ::sigaction (fatalSignals[i].number, &previousActions[i], nullptr);

    installed = false;
}

void FatalSignalHandler::prepare (const juce::String& head, const juce::File& temporaryFile, const juce::File& finalFile)
{
    // A signal handler that already runs may be reading the active report; from then on nothing
    // is rewritten. The report being filled here is never the active one.
    if (crashing.load())
        return;

    auto& report = reports[nextReport];
    report.text = head.toStdString();
    report.temporaryPath = temporaryFile.getFullPathName().toStdString();
    report.finalPath = finalFile.getFullPathName().toStdString();

    activeReport.store (&report);
    // Alternates between 0 and 1, so the next call fills the slot that is not active now.
    nextReport = 1 - nextReport;
}

void FatalSignalHandler::clear()
{
    // Only the pointer that the handler reads is dropped; the slots keep their text.
    activeReport.store (nullptr);
}
