#include "framework/FrameworkAssertionLog.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zentrova
{
namespace
{
constexpr const char* reportFolderVariable = "ZENTROVA_ASSERTION_REPORTS";
constexpr const char* suppressionsVariable = "ZENTROVA_ASSERTION_SUPPRESSIONS";
constexpr const char* reportPrefix = "/assertions.";
constexpr const char* assertionMark = "JUCE Assertion failure in ";
constexpr mode_t reportMode = 0644;
// Whatever an editor leaves at the end of an entry, a carriage return included.
constexpr const char* trailingSpace = " \t\r";

/** The framework names an assertion by the source's file name and line. */
std::string placeOf (const char* file, int line)
{
    const std::string path (file);
    return path.substr (path.find_last_of ('/') + 1) + ":" + std::to_string (line);
}

bool isSuppressed (const std::string& place)
{
    const auto* list = std::getenv (suppressionsVariable);

    if (list == nullptr)
        return false;

    std::ifstream entries (list);

    for (std::string entry; std::getline (entries, entry);)
        if (entry.substr (0, entry.find_last_not_of (trailingSpace) + 1) == place)
            return true;

    return false;
}

/** One appending write for each report, so that reports of several threads of the process stay
    whole. */
void appendToReport (const std::string& text)
{
    const auto* folder = std::getenv (reportFolderVariable);

    if (folder == nullptr || *folder == '\0')
        return;

    const auto path = std::string (folder) + reportPrefix + std::to_string (::getpid());
    const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, reportMode);

    if (descriptor < 0)
        return;

    [[maybe_unused]] const auto written = ::write (descriptor, text.data(), text.size());
    ::close (descriptor);
}
}

void FrameworkAssertionLog::report (const char* file, int line) noexcept
{
    const auto place = placeOf (file, line);

    if (isSuppressed (place))
        return;

    juce::logAssertion (file, line);
    appendToReport (assertionMark + place + "\n" + juce::SystemStats::getStackBacktrace().toStdString() + "\n");
}
}
