#pragma once

// How the benchmarks summarise their runs: every figure as the minimum, median and maximum of its
// runs, and a measured piece of work beside its anchor as the ratios of runs taken in turns, so that
// a change in the machine's load during a run shifts both sides of one ratio alike.

#include <juce_core/juce_core.h>

#include <time.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace bench
{
/** The value that this share of the values does not exceed (0.5: the median, 0.99: the 99th
    percentile). */
inline double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::min ((double) values.size() - 1.0, share * (double) values.size());
    return values[index];
}

inline double median (const std::vector<double>& values)
{
    return percentile (values, 0.5);
}

/** "min / median / max" of the values, with the digits after the point given. */
inline std::string spread (const std::vector<double>& values, int decimals = 2)
{
    if (values.empty())
        return "none";

    std::ostringstream text;
    text.setf (std::ios::fixed);
    text.precision (decimals);
    text << *std::min_element (values.begin(), values.end()) << " / " << median (values) << " / "
         << *std::max_element (values.begin(), values.end());
    return text.str();
}

/** The ratio of each run of a piece of work to the run of its anchor taken beside it. */
inline std::vector<double> ratios (const std::vector<double>& measured, const std::vector<double>& anchor)
{
    std::vector<double> result;

    for (size_t i = 0; i < std::min (measured.size(), anchor.size()); ++i)
        result.push_back (measured[i] / anchor[i]);

    return result;
}

inline double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

inline double timeMs (const std::function<void()>& work)
{
    const auto start = nowMs();
    work();
    return nowMs() - start;
}

/** The processor time of the calling thread: other programs that take the processor away on a
    shared machine do not count in it. */
inline double threadMs()
{
    constexpr double msPerSecond = 1000.0;
    constexpr double msPerNanosecond = 1.0e-6;
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * msPerSecond + (double) now.tv_nsec * msPerNanosecond;
}
}
