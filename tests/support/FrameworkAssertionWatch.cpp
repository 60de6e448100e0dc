/*
 * Stands between std::cerr and its buffer from construction to destruction: every character
 * written is gathered into a line, each finished line is passed on to the buffer that was there
 * before, and a line holding the framework's assertion mark becomes a failure of the running test.
 * Construction must come before the writes it should see; the destructor puts the old buffer back
 * before handing on what is left.
 */
#include "tests/support/FrameworkAssertionWatch.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace zentrova::test
{
namespace
{
constexpr const char* assertionMark = "JUCE Assertion failure in ";
}

// Installing this object as cerr's buffer returns the buffer it replaces, kept for passing lines
// on and for restoring.
FrameworkAssertionWatch::FrameworkAssertionWatch() : original (std::cerr.rdbuf (this))
{
}

FrameworkAssertionWatch::~FrameworkAssertionWatch()
{
    std::cerr.rdbuf (original);
    // Text after the last newline is still written out here, but it is never checked for the
    // assertion mark.
    original->sputn (line.data(), (std::streamsize) line.size());
}

int FrameworkAssertionWatch::overflow (int character)
{
    // An end-of-file character only asks for room; reporting success without storing anything
    // keeps the stream from going bad.
    if (character == traits_type::eof())
        return traits_type::not_eof (character);

    const auto c = traits_type::to_char_type (character);
    take (&c, 1);
    return character;
}

std::streamsize FrameworkAssertionWatch::xsputn (const char* text, std::streamsize count)
{
    take (text, count);
    return count;
}

int FrameworkAssertionWatch::sync()
{
    // A partial line stays held until its newline arrives; only the original buffer is flushed.
    return original->pubsync();
}

void FrameworkAssertionWatch::take (const char* text, std::streamsize count)
{
    std::vector<std::string> assertions;

    {
        // Threads of the framework write here too.
        const std::lock_guard<std::mutex> guard (lock);

        for (std::streamsize i = 0; i < count; ++i)
        {
            line += text[i];

            if (text[i] != '\n')
                continue;

            // Lines go on whole, so writes from several threads do not interleave inside a line.
            original->sputn (line.data(), (std::streamsize) line.size());

            if (line.find (assertionMark) != std::string::npos)
                assertions.push_back (line);

            line.clear();
        }
    }

    // Outside a test (the set-up and tear-down of the whole run) the line only passes on.
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr)
        return;

    // Reporting comes after the mutex is released, so anything it writes through std::cerr cannot
    // re-enter take while the lock is held.
    for (const auto& assertion : assertions)
        ADD_FAILURE() << assertion;
}
}
