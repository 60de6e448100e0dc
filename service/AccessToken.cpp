/*
 * Keeps one token string behind a mutex, so get and set from different threads never interleave;
 * get returns a copy.
 */
#include "service/AccessToken.h"

#include <mutex>

namespace
{
std::mutex& tokenLock()
{
    static std::mutex lock;
    return lock;
}

juce::String& tokenText()
{
    static juce::String token;
    return token;
}
}

juce::String AccessToken::get()
{
    const std::lock_guard<std::mutex> guard (tokenLock());
    return tokenText();
}

void AccessToken::set (const juce::String& token)
{
    const std::lock_guard<std::mutex> guard (tokenLock());
    tokenText() = token;
}
