#pragma once

#include <mutex>
#include <streambuf>
#include <string>

namespace zentrova::test
{
/** Fails the running test when the framework reports a failed assertion. A debug build of the
    framework writes "JUCE Assertion failure in FILE:LINE" to the standard error and goes on, so
    such a fault would otherwise pass unseen. While the watch lives it stands between std::cerr and
    its buffer; every line still reaches the standard error. */
class FrameworkAssertionWatch final : private std::streambuf
{
public:
    FrameworkAssertionWatch();
    ~FrameworkAssertionWatch() override;

    FrameworkAssertionWatch (const FrameworkAssertionWatch&) = delete;
    FrameworkAssertionWatch& operator= (const FrameworkAssertionWatch&) = delete;

private:
    int overflow (int character) override;
    std::streamsize xsputn (const char* text, std::streamsize count) override;
    int sync() override;
    void take (const char* text, std::streamsize count);

    std::streambuf* const original;
    std::mutex lock;
    std::string line;
};
}
