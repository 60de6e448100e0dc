#pragma once

/*  The framework's configuration header (JUCE_APP_CONFIG_HEADER) in a build that checks the
    framework's assertions (CMake option ZENTROVA_FRAMEWORK_ASSERTIONS). Every file that includes a
    module of the framework, the framework's own included, reaches this header first, so every
    jassert of the build reports through FrameworkAssertionLog. */

namespace zentrova
{
/** Where a failed assertion of the framework goes. The framework's own report writes one line to
    the standard error of the process that failed, which no test sees when that process is one the
    test started: the program, its web view's helper, its crash handler or the demo store. So each
    line also goes to a file of that process's own in the folder ZENTROVA_ASSERTION_REPORTS names,
    where scripts/sanitize.sh finds it.

    An assertion listed in scripts/framework-assertions.supp (its "FILE:LINE", one a line) is a
    fault of the framework itself and reported nowhere; one listed as "FILE:LINE via CALLER:LINE"
    only when a frame of its stack lies at that caller's line (which the sanitizers' symbolizer
    tells, or without it the binutils' reader of the program's debugging information).
    ZENTROVA_ASSERTION_SUPPRESSIONS names another list instead; set empty, none. */
class FrameworkAssertionLog final
{
public:
    FrameworkAssertionLog() = delete;

    static void report (const char* file, int line) noexcept;
};
}

#define JUCE_LOG_CURRENT_ASSERTION ::zentrova::FrameworkAssertionLog::report (__FILE__, __LINE__);
