#pragma once

#include "catalogue/PluginManager.h"
#include "service/Version.h"

#include <juce_core/juce_core.h>

/** The local record of installed bundles: plugins.xml in the data folder, rewritten after every
    install and uninstall, read at start-up before the catalogue arrives, and converted from the older
    program's format together with its plug-in folder. Main thread only. */
class PluginDatabase : public PluginManager::Listener
{
public:
    static constexpr const char* fileName = "plugins.xml";

    /** Reads which format the file has and starts listening to the catalogue manager. A file that
        does not parse is kept beside as plugins.xml.unreadable (plugins.xml.unreadable-2 and so on
        beside earlier copies, which are all kept), so the next save loses nothing. */
    explicit PluginDatabase (PluginManager& pluginManager);
    ~PluginDatabase() override;

    /** Whether the file is in the older format and must be converted before it is written. */
    bool needsMigration() const { return migrationNeeded; }

    /** Converts the older format: copies its plug-ins into the folder of the generation-6 target,
        writes and loads the file. An error text, empty on success. */
    juce::String migrate();

    /** Creates the recorded assets in the catalogue with their installed bundles. */
    juce::String load();

    /** Writes every installed bundle of the catalogue. */
    juce::String save();

    const Version& getStoredVersion() const { return storedVersion; }

    static juce::File getFile();

    void installFinished (std::shared_ptr<Plugin> asset, Bundle* bundle, juce::String message) override;
    void assetUninstalled (std::shared_ptr<Plugin> asset, Bundle* bundle) override;

private:
    static Version readStoredVersion();
    static void setAsideIfUnreadable();
    juce::String migrateFromV01();
    bool migrateEntry (const juce::XmlElement& entry, const juce::String& target, const juce::File& scopeFolder);
    /** Why the saved record could not hold an entry of the older format; empty when it can. */
    juce::String whyUnrecordable (const juce::String& id, const juce::String& target, const Version& version) const;
    void loadAsset (const juce::XmlElement& element);
    std::unique_ptr<juce::XmlElement> createDocument() const;

    PluginManager& pluginManager;
    const Version currentVersion;
    Version storedVersion;
    bool migrationNeeded = false;

    JUCE_DECLARE_NON_COPYABLE (PluginDatabase)
};
