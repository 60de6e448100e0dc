#pragma once

#include <juce_core/juce_core.h>

/** Opens a web address in the user's own browser. Only http and https addresses are ever handed
    over; anything else is refused. Main thread only. The desktop's browser opens it in the program;
    tests record it with a fake through ScopedOverride. */
class SystemBrowser
{
public:
    virtual ~SystemBrowser() = default;

    /** False when the address was refused or no browser could be started. */
    virtual bool open (const juce::URL& address) = 0;

    /** True for http and https addresses with a host, the only ones a browser is given. */
    static bool isOpenable (const juce::URL& address);

    /** The browser in use: the one of the innermost ScopedOverride, else the desktop's. */
    static SystemBrowser& get();

    /** Puts another browser in use for its lifetime (tests). */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (SystemBrowser& replacement);
        ~ScopedOverride();

    private:
        SystemBrowser* const previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

private:
    static SystemBrowser* overridden;
};
