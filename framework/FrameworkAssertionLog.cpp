#include "framework/FrameworkAssertionLog.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

// The sanitizers' symbolizer, present only in a build with a sanitizer: it names each frame's
// function, file and line, where the C library's names only the exported functions.
extern "C" void __sanitizer_symbolize_pc (void* pc, const char* format, char* text, size_t size) __attribute__ ((weak));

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
constexpr int deepestStack = 64;
constexpr size_t frameTextSize = 2048;
constexpr const char* frameFormat = "    %F %L";
constexpr const char* viaWord = " via ";
/** The binutils' reader of a program's debugging information, a part of every build machine. */
constexpr const char* addressReader = "addr2line";

/** The framework names an assertion by the source's file name and line. */
std::string placeOf (const char* file, int line)
{
    const std::string path (file);
    return path.substr (path.find_last_of ('/') + 1) + ":" + std::to_string (line);
}

/** Whether a frame of the stack lies at the place: the symbolizer writes each frame's place as a
    path, a line and a column. */
bool hasFrameAt (const std::string& stack, const std::string& place)
{
    const auto written = "/" + place;

    for (auto at = stack.find (written); at != std::string::npos; at = stack.find (written, at + 1))
    {
        const auto after = at + written.size();

        if (after == stack.size() || stack[after] == ':' || stack[after] == '\n' || stack[after] == ' ')
            return true;
    }

    return false;
}

/** The symbolizer writes one line for each function inlined at the address, each line ending
    with a zero, and an empty line after the last. */
std::string framesAt (void* returnAddress)
{
    char text[frameTextSize] {};
    // A return address lies after its call; one byte back lies in the call, on the caller's line.
    __sanitizer_symbolize_pc (static_cast<char*> (returnAddress) - 1, frameFormat, text, sizeof (text) - 1);

    std::string frames;

    for (const char* line = text; *line != '\0'; line += std::strlen (line) + 1)
        frames += std::string (line) + "\n";

    return frames;
}

/** Without the sanitizers' symbolizer (a Debug build), the binutils' reader names each frame's
    function, file and line: one run for each object file, with the calls' offsets in it. */
std::string framesReadFromTheObjectFiles (void* const* returnAddresses, int depth)
{
    std::map<std::string, juce::StringArray> offsetsByObject;

    for (int i = 0; i < depth; ++i)
    {
        const auto* call = static_cast<const char*> (returnAddresses[i]) - 1;
        Dl_info object {};

        if (::dladdr (call, &object) != 0 && object.dli_fname != nullptr && object.dli_fbase != nullptr)
            offsetsByObject[object.dli_fname].add ("0x" + juce::String::toHexString ((juce::pointer_sized_int) (call - static_cast<const char*> (object.dli_fbase))));
    }

    std::string frames;

    for (const auto& [file, offsets] : offsetsByObject)
    {
        juce::StringArray arguments { addressReader, "-f", "-i", "-C", "-e", juce::String (file) };
        arguments.addArray (offsets);
        juce::ChildProcess reader;

        if (reader.start (arguments, juce::ChildProcess::wantStdOut))
            frames += reader.readAllProcessOutput().toStdString();
    }

    return frames;
}

std::string stackOfTheCaller()
{
    void* returnAddresses[deepestStack];
    const auto depth = ::backtrace (returnAddresses, deepestStack);

    if (__sanitizer_symbolize_pc == nullptr)
        return framesReadFromTheObjectFiles (returnAddresses, depth);

    std::string stack;

    for (int i = 0; i < depth; ++i)
        stack += framesAt (returnAddresses[i]);

    return stack;
}

/** An entry names the place of the assertion, and where it holds only for one caller, " via " and
    the place of that caller's call: the stack is then taken to tell. */
bool isSuppressed (const std::string& place)
{
    const auto* chosen = std::getenv (suppressionsVariable);
    const auto* list = chosen != nullptr ? chosen : ZENTROVA_FRAMEWORK_FAULTS;

    std::ifstream entries (list);

    for (std::string entry; std::getline (entries, entry);)
    {
        entry = entry.substr (0, entry.find_last_not_of (trailingSpace) + 1);
        const auto via = entry.find (viaWord);

        if (entry.substr (0, via) != place)
            continue;

        if (via == std::string::npos || hasFrameAt (stackOfTheCaller(), entry.substr (via + std::strlen (viaWord))))
            return true;
    }

    return false;
}

/** One appending write for each report, so that reports of several threads of the process stay
    whole. */
void appendToReport (const std::string& place)
{
    const auto* folder = std::getenv (reportFolderVariable);

    if (folder == nullptr || *folder == '\0')
        return;

    const auto text = assertionMark + place + "\n" + stackOfTheCaller() + "\n";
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
    appendToReport (place);
}
}
