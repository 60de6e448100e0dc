#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace
{
constexpr size_t errorTextCapacity = 256;
}

int getLastErrorCode()
{
    return errno;
}

void clearLastError()
{
    errno = 0;
}

juce::String getErrorText (int code)
{
    if (code == 0)
        return {};

    char buffer[errorTextCapacity] = {};
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r (code, buffer, sizeof (buffer));

    // Byte by byte, as the Windows form converts its ANSI text.
    juce::String result;
    for (auto* c = text; *c != 0; ++c)
        result += (juce::juce_wchar) (unsigned char) *c;

    return result + "\r\n";
}

juce::String getLastErrorText()
{
    return getErrorText (getLastErrorCode());
}
