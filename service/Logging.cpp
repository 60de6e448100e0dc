/*
 * Sets up spdlog logging. initLogging sets the global level to info. createFileLogger makes sure
 * the log folder exists and installs a size-rotating file logger as the default, which takes the
 * global level and is flushed on a timer. Failures come back as error text instead of exceptions.
 */
#include "service/Logging.h"

#include "service/AppDataFolder.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>
#include <memory>

namespace
{
constexpr const char* productLogName = "Zentrova";
constexpr const char* logFolderName = "logs";
constexpr const char* defaultLoggerName = "default";
constexpr size_t maximumLogFileBytes = 5 * 1024 * 1024;
constexpr size_t backupFileCount = 1;
constexpr std::chrono::seconds flushPeriod { 3 };

juce::String ensureFolder (const juce::File& folder)
{
    // An existing folder needs nothing; otherwise it is created, and any error from
    // createDirectory becomes the returned text.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        return {};

    const auto created = folder.createDirectory();

    if (created.failed())
        return "Failed to create log directory: " + created.getErrorMessage();

    return {};
}
}

juce::String initLogging()
{
    spdlog::set_level (spdlog::level::info);

    const auto error = createFileLogger ({ productLogName, getAppDataFolder().getChildFile (logFolderName) });

    // Logged even when the file logger failed, to whatever default logger is installed at that
    // point.
    spdlog::info ("Started");
    return error;
}

juce::String createFileLogger (const LoggerOptions& options)
{
    if (options.name.isEmpty())
        return "Name not set.";

    if (const auto error = ensureFolder (options.folder); error.isNotEmpty())
        return error;

    const auto path = options.folder.getChildFile (options.name + ".log").getFullPathName();

    try
    {
        // The file rotates at 5,242,880 bytes with one backup kept; false means the file is not
        // rotated when it is opened.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt> (path.toStdString(),
                                                                            maximumLogFileBytes,
                                                                            backupFileCount,
                                                                            false);
        auto logger = std::make_shared<spdlog::logger> (defaultLoggerName, std::move (sink));
        // Takes the current global level, which is info when called from initLogging.
        logger->set_level (spdlog::get_level());
        spdlog::set_default_logger (std::move (logger));
        // Starts spdlog's periodic flush, every 3 seconds.
        spdlog::flush_every (flushPeriod);
    }
    catch (const std::exception& e)
    {
        // The file cannot be opened (read-only or occupied path): the program runs on without it.
        return "Failed to open log file: " + juce::String (e.what());
    }

    return {};
}

void flushLogging()
{
    spdlog::apply_all ([] (const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
}
