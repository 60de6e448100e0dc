/*
 * Holds one fixed end point on the steady clock, so every answer stays the same when the wall
 * clock is changed.
 */
#include "platform/Deadline.h"

#include <algorithm>

Deadline::Deadline (int fromNowMs)
    : end (Clock::now() + std::chrono::milliseconds (fromNowMs))
{
}

bool Deadline::hasPassed() const
{
    return Clock::now() >= end;
}

int Deadline::getRemainingMs() const
{
    // Rounding up means 0.2 ms left gives 1, not 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds> (end - Clock::now()).count();
    return (int) std::max<decltype (left)> (0, left);
}

Deadline Deadline::earlier (const Deadline& a, const Deadline& b)
{
    return a.end <= b.end ? a : b;
}
