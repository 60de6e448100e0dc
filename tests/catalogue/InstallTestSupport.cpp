/*
 * Implements the test doubles and helpers that the catalogue install tests use. The fakes for
 * process lookup, the save dialog and the file manager record each call into public members, so a
 * test can inspect them afterwards. The recorder turns every plugin and manager notification into
 * one text line. FailingSync installs a sync hook that reports failure for as long as it exists
 * and clears the hook when destroyed. The free functions write host preference files under
 * Documents, wipe install leftovers and settings, and read back folder trees and file contents for
 * comparison.
 */
#include "tests/catalogue/InstallTestSupport.h"

#include "catalogue/FilePlacement.h"
#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "service/Settings.h"

namespace zentrova::test
{
namespace
{
juce::String describe (const char* what, Plugin* plugin, Bundle* bundle)
{
    // Produces lines such as "started 101", or, with a bundle, the id followed by the scope and
    // the version text; plugin must be non-null because getId is called on it unconditionally.
    auto line = juce::String (what) + " " + plugin->getId();

    if (bundle != nullptr)
        line << " " << bundle->getScope() << " " << versionToString (bundle->getVersion());

    return line;
}

void removeChildren (const juce::File& folder, const juce::String& pattern)
{
    // Only direct children are searched, since the recursive flag is false, and hidden files are
    // skipped; each match, file or folder, is deleted with everything below it.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, pattern))
        child.deleteRecursively (false);
}
}

bool FakeProcessFinder::isProcessRunning (const juce::String& nameContains) const
{
    // Every query is logged, even one that finds nothing, so a test can check which names were
    // looked up; an empty query matches as soon as any name is listed.
    searches.add (nameContains);

    for (const auto& name : running)
        if (nameContains.isEmpty() || name.containsIgnoreCase (nameContains))
            return true;

    return false;
}

juce::File FakeSaveDialog::askForFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String&)
{
    titles.add (title);
    initialFiles.add (initialFile);

    // The callback runs before the answer is returned, so a test can change state while the dialog
    // would be modal.
    if (whileOpen != nullptr)
        whileOpen();

    return answer;
}

bool FakeRevealer::reveal (const juce::File& fileOrFolder)
{
    revealed.add (fileOrFolder);
    return true;
}

void InstallRecorder::pluginChanged (Plugin* plugin) { events.add (describe ("changed", plugin, nullptr)); }
void InstallRecorder::pluginUninstalled (Plugin* plugin, Bundle* bundle) { events.add (describe ("uninstalled", plugin, bundle)); }
void InstallRecorder::installStarted (Plugin* plugin, Bundle* bundle) { events.add (describe ("started", plugin, bundle)); }

// Only this overload updates lastMessage and finishedCount; the shared_ptr overload, relayed
// through the manager, only adds an event line.
void InstallRecorder::installFinished (Plugin* plugin, Bundle* bundle, juce::String message)
{
    events.add (describe ("finished", plugin, bundle) + " '" + message + "'");
    lastMessage = message;
    ++finishedCount;
}

void InstallRecorder::assetUninstalled (std::shared_ptr<Plugin> asset, Bundle* bundle)
{
    events.add (describe ("relayed uninstalled", asset.get(), bundle));
}

void InstallRecorder::installFinished (std::shared_ptr<Plugin> asset, Bundle* bundle, juce::String message)
{
    events.add (describe ("relayed finished", asset.get(), bundle) + " '" + message + "'");
}

FailingSync::FailingSync()
{
    // The hook records each folder and returns false, so every sync reports failure; because it
    // captures this, the object must outlive any sync that runs while the hook is installed.
    FilePlacement::setSyncForTesting ([this] (const juce::File& folder)
    {
        folders.add (folder);
        return false;
    });
}

FailingSync::~FailingSync()
{
    // Passing an empty function removes the hook, so later tests sync normally.
    FilePlacement::setSyncForTesting ({});
}

juce::File writeHostConfig (const juce::String& hostFolder, const juce::String& xml)
{
    const auto file = SpecialFolders::getDocumentsFolder().getChildFile (hostFolder).getChildFile ("Preferences/config.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (xml, false, false, "\n");
    return file;
}

juce::String hostConfigXml (int majorVersion)
{
    // A negative version drops the attribute entirely: hostConfigXml (-1) gives versionInfo
    // without majorVersion, while hostConfigXml (7) adds majorVersion="7".
    const auto major = majorVersion < 0 ? juce::String() : " majorVersion=\"" + juce::String (majorVersion) + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Preferences>\n"
           "  <versionInfo name=\"Arena\"" + major + " minorVersion=\"2\" microVersion=\"1\" revision=\"9\"/>\n"
           "  <Application name=\"Application\"><Param name=\"Theme\" value=\"dark\"/></Application>\n"
           "</Preferences>\n";
}

void clearInstallState()
{
    const auto data = getAppDataFolder();

    // Each pattern is matched only against the direct children of the app data folder.
    for (const auto* pattern : { "download*", "resolume*", "win64", "plugins", "plugins.xml*", "placements" })
        removeChildren (data, pattern);

    // The hosts' folders and the Wire patch folder all lie in Documents.
    removeChildren (SpecialFolders::getDocumentsFolder(), "*");

    // When no Settings instance exists, only the files are cleared.
    if (auto* settings = Settings::getInstance())
        for (const auto* key : { Settings::activeApplicationKey, Settings::lastLocationKey, Settings::footagePathKey })
            settings->getProperties()->removeValue (key);
}

juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    // A case-sensitive sort makes the result independent of the order in which the directory
    // iterator returns entries.
    paths.sort (false);
    return paths;
}

juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // The bytes are read as UTF-8 text; a missing file leaves the block empty and yields an empty
    // string.
    return data.toString();
}
}
