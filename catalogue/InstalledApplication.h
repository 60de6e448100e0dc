#pragma once

#include "service/Version.h"

#include <juce_core/juce_core.h>

#include <memory>

class Bundle;

/** One installed copy of a host application, found through its preference file: its identity and
    version, the deployment target whose bundles it loads, whether it runs, and how a downloaded
    bundle is placed for it. Held through shared pointers. Main thread only. */
class InstalledApplication
{
public:
    virtual ~InstalledApplication() = default;

    /** Whether the host's program is running now. */
    virtual bool isRunning() const = 0;

    /** Whether the host loads bundles built for the bundle's deployment target. */
    virtual bool isCompatible (const std::shared_ptr<Bundle>& bundle) const = 0;

    /** Places the bundle's finished download for this host; an error text, empty on success. */
    virtual juce::String install (const std::shared_ptr<Bundle>& bundle) = 0;

    /** Major, minor and micro version, for version comparisons. */
    Version getVersion() const;

    /** The lower-case host id ("arena6", "avenue", ...), kept in the settings for the active host. */
    const juce::String& getName() const { return name; }
    /** The product name the preference file states. */
    const juce::String& getProductName() const { return productName; }
    /** The deployment target whose bundles this host loads, for example resolume7_win64. */
    const juce::String& getDeploymentTarget() const { return deploymentTarget; }
    /** The host's folder name without "Resolume", blank included (" Arena 6"). */
    const juce::String& getLabel() const { return label; }
    bool isLoaded() const { return loaded; }
    int getMajorVersion() const { return majorVersion; }
    int getMinorVersion() const { return minorVersion; }
    int getMicroVersion() const { return microVersion; }
    int getRevision() const { return revision; }

protected:
    InstalledApplication() = default;

    juce::String name;
    juce::String productName;
    juce::String deploymentTarget;
    juce::String label;
    bool loaded = false;
    int majorVersion = -1;
    int minorVersion = -1;
    int microVersion = -1;
    int revision = -1;

    JUCE_DECLARE_NON_COPYABLE (InstalledApplication)
};
