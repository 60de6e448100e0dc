#pragma once

#include <chrono>

/** The moment by which a wait on a socket must be over, so that a series of reads and writes
    shares one limit instead of each getting its own. */
class Deadline
{
public:
    explicit Deadline (int fromNowMs);

    bool hasPassed() const;

    /** The time left, for `poll`: never negative, and rounded up so that a wait never ends early. */
    int getRemainingMs() const;

    /** Whichever of the two comes first. */
    static Deadline earlier (const Deadline& a, const Deadline& b);

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point end;
};
