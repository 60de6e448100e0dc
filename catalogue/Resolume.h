#pragma once

#include "catalogue/InstalledApplication.h"
#include "platform/ProcessFinder.h"

#include <memory>
#include <utility>

class Plugin;

/** A Resolume Arena or Avenue host, read from its config.xml in the host's folder in the user's
    Documents. Installs plug-in bundles into the program's plug-in folder of their deployment target
    and Wire patches into the Wire patch folder; adds the plug-in folder to the host's preferences. */
class Resolume : public InstalledApplication
{
public:
    /** The host of this preference file and an error text; the host is usable only when the text is
        empty. The process finder answers the running test. */
    static std::pair<std::shared_ptr<Resolume>, juce::String> load (const juce::File& configFile,
                                                                    std::shared_ptr<ProcessFinder> processes);

    bool isRunning() const override;
    bool isCompatible (const std::shared_ptr<Bundle>& bundle) const override;
    juce::String install (const std::shared_ptr<Bundle>& bundle) override;

    /** Whether the preference file lists the program's plug-in folder for this host's target. */
    bool isConfigured() const;

    /** Adds the folder to the host's plug-in directories in config.xml, unless it is listed already.
        Call it only while the host is not running: the host writes the file when it quits. */
    juce::String configure (const juce::File& folder);

    /** Whether config.xml lists the folder among the plug-in directories, ignoring case. */
    bool hasPluginDirectory (const juce::File& folder) const;

    /** The host's folder, which holds Preferences. */
    const juce::File& getHostFolder() const { return hostFolder; }
    const juce::File& getConfigFile() const { return configFile; }

private:
    explicit Resolume (std::shared_ptr<ProcessFinder> processes);

    void readIdentity (const juce::File& file);
    juce::String readVersionInfo (const juce::File& file);

    juce::String unpackDownload (const Bundle& bundle);
    juce::String installPlugin (const std::shared_ptr<Bundle>& bundle, Plugin& plugin);
    juce::String installWirePatch (const std::shared_ptr<Bundle>& bundle, Plugin& plugin);
    static juce::String placeReplacingPrevious (const std::shared_ptr<Bundle>& bundle, Plugin& plugin,
                                                const juce::File& extracted, const juce::File& folder,
                                                const juce::String& previousErrorPrefix);
    static void writeWireReadme (const juce::File& wireFolder);

    juce::File hostFolder;
    juce::File configFile;
    std::shared_ptr<ProcessFinder> processes;
};
