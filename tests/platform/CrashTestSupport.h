#pragma once

#include "platform/EnvelopeUploader.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"

#include <juce_core/juce_core.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zentrova::test
{
/** The crash handler executable built beside the program. */
inline juce::File getCrashHandler()
{
    return juce::File (ZENTROVA_CRASH_HANDLER_PATH);
}

/** The project number and key of the fake crash-report service. */
constexpr const char* crashProjectId = "42";
constexpr const char* crashPublicKey = "publickey";
constexpr const char* crashEnvelopePath = "/api/42/envelope/";

inline std::string crashDsnFor (const std::string& serverUrl)
{
    const auto scheme = std::string ("http://");
    return scheme + crashPublicKey + "@" + serverUrl.substr (scheme.size()) + "/" + crashProjectId;
}

/** A DSN on 127.0.0.1 where nobody listens. */
inline std::string unreachableCrashDsn()
{
    return crashDsnFor ("http://127.0.0.1:" + std::to_string (unusedLoopbackPort()));
}

/** The envelopes waiting in the folder. */
inline juce::Array<juce::File> pendingEnvelopes (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + EnvelopeUploader::envelopeSuffix);
}

/** A file of /proc as text: it tells no size, so the framework's readers find it empty. */
inline std::string readProcFile (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Whether the process of this /proc folder runs and is the crash handler for the folder. A process
    that ended and waits to be reaped does not run. */
inline bool isCrashHandlerFor (const juce::File& process, const juce::File& database)
{
    const auto stat = juce::String (readProcFile (process.getChildFile ("stat")));
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart()[0];

    if (state == 0 || state == 'Z' || state == 'X')
        return false;

    const auto commandLine = readProcFile (process.getChildFile ("cmdline"));
    juce::StringArray arguments;

    for (size_t start = 0, end = 0; (end = commandLine.find ('\0', start)) != std::string::npos; start = end + 1)
        arguments.add (juce::String::fromUTF8 (commandLine.data() + start, (int) (end - start)));

    const auto option = arguments.indexOf ("--database");
    return arguments[0] == getCrashHandler().getFullPathName() && option > 0
           && arguments[option + 1] == database.getFullPathName();
}

/** Whether a crash handler still serves the folder. The handler of a program that crashed is no
    child of the test any more, so it is looked for among all processes. */
inline bool isCrashHandlerRunningFor (const juce::File& database)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getFileName().containsOnly ("0123456789") && isCrashHandlerFor (entry.getFile(), database))
            return true;

    return false;
}

/** The three lines of an envelope, parsed. */
struct ParsedEnvelope
{
    juce::var header, item, event;
};

inline ParsedEnvelope parseEnvelope (const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines (text.trimEnd());

    if (lines.size() != 3)
        return {};

    return { juce::JSON::parse (lines[0]), juce::JSON::parse (lines[1]), juce::JSON::parse (lines[2]) };
}

/** The messages of the event's breadcrumbs, oldest first. */
inline juce::StringArray breadcrumbMessages (const juce::var& event)
{
    juce::StringArray messages;

    if (const auto* trail = event["breadcrumbs"].getArray())
        for (const auto& breadcrumb : *trail)
            messages.add (breadcrumb["message"].toString());

    return messages;
}
}
