#pragma once

#include "service/Version.h"

#include <juce_core/juce_core.h>

/** What choosing a bundle needs to know about the host application that installs go to. The
    application manager answers for the real hosts; tests answer with a fake. Assets reach the
    answering object through getCurrent, so they need neither the application object nor the
    manager itself. Main thread only. */
class ActiveHostProvider
{
public:
    /** Unregisters the object when it is the current one, so no asset can reach it afterwards. */
    virtual ~ActiveHostProvider();

    /** The active host's deployment target (for example resolume7_win64); "" when no host is active. */
    virtual juce::String getActiveDeploymentTarget() const = 0;

    /** The active host's version (major, minor, micro); empty when no host is active. */
    virtual Version getActiveVersion() const = 0;

    /** The registered provider, or null when there is none. */
    static ActiveHostProvider* getCurrent();

    /** Registers the provider that assets consult; null unregisters. */
    static void setCurrent (ActiveHostProvider* provider);
};
