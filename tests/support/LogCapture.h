#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace zentrova::test
{
/** Sends every log line of the test into a text instead of the console, also lines that other
    threads write while the test reads. */
class LogCapture
{
public:
    static constexpr size_t maximumLines = 100000;

    LogCapture() : previous (spdlog::default_logger())
    {
        spdlog::set_default_logger (std::make_shared<spdlog::logger> ("capture", sink));
    }

    ~LogCapture() { spdlog::set_default_logger (previous); }

    std::string text() const
    {
        std::string all;

        for (const auto& line : sink->last_formatted())
            all += line;

        return all;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (maximumLines);
    std::shared_ptr<spdlog::logger> previous;
};
}
