#pragma once

#include "catalogue/Plugin.h"
#include "catalogue/PluginManager.h"
#include "platform/FileRevealer.h"
#include "platform/ProcessFinder.h"
#include "platform/SaveDialog.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace zentrova::test
{
/** Answers the running test from a list of process names. */
class FakeProcessFinder : public ProcessFinder
{
public:
    bool isProcessRunning (const juce::String& nameContains) const override;

    juce::StringArray running;
    mutable juce::StringArray searches;
};

/** Answers the save dialog with a prepared file; an empty file is a cancel. */
class FakeSaveDialog : public SaveDialog
{
public:
    juce::File askForFileToSave (const juce::String& title, const juce::File& initialFile,
                                 const juce::String& pattern) override;

    juce::File answer;
    /** Runs while the dialog is open, as a click elsewhere would during the modal loop. */
    std::function<void()> whileOpen;
    juce::StringArray titles;
    juce::Array<juce::File> initialFiles;
};

/** Records what would be shown in the file manager. */
class FakeRevealer : public FileRevealer
{
public:
    bool reveal (const juce::File& fileOrFolder) override;

    juce::Array<juce::File> revealed;
};

/** Every notification of the assets and of the catalogue manager, one line each, in order. */
class InstallRecorder : public Plugin::Listener,
                        public PluginManager::Listener
{
public:
    void pluginChanged (Plugin* plugin) override;
    void pluginUninstalled (Plugin* plugin, Bundle* bundle) override;
    void installStarted (Plugin* plugin, Bundle* bundle) override;
    void installFinished (Plugin* plugin, Bundle* bundle, juce::String message) override;
    void assetUninstalled (std::shared_ptr<Plugin> asset, Bundle* bundle) override;
    void installFinished (std::shared_ptr<Plugin> asset, Bundle* bundle, juce::String message) override;

    /** The message of the last finished install; waits are built on finishedCount. */
    juce::String lastMessage;
    int finishedCount = 0;
    juce::StringArray events;
};

/** Makes every disk sync of the placements fail for as long as it lives, as a failing disk would;
    keeps the folders that were to be synced. */
class FailingSync
{
public:
    FailingSync();
    ~FailingSync();

    juce::Array<juce::File> folders;

    JUCE_DECLARE_NON_COPYABLE (FailingSync)
};

/** Writes a host preference file into Documents/<hostFolder>/Preferences/config.xml. */
juce::File writeHostConfig (const juce::String& hostFolder, const juce::String& xml);

/** A minimal preference file of a host with this major version (-1 leaves the attribute out). */
juce::String hostConfigXml (int majorVersion);

/** Removes what installs and hosts leave in the test HOME and the settings, so each test starts,
    and leaves the next one, with no host, no install and no record. */
void clearInstallState();

/** Every path below the folder, relative to it, sorted. */
juce::StringArray treeOf (const juce::File& folder);

/** The file's bytes, unchanged. */
juce::String bytesOf (const juce::File& file);
}
