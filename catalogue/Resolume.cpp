/*
 * Reads a host's preferences XML to learn its label, version and deployment target, and edits the
 * same file to list a plug-in folder. load takes the identity from the file's path and the version
 * from its versionInfo element. configure and hasPluginDirectory walk the same VideoEngine, Params
 * and PluginDirectories chain. install unpacks a downloaded archive through a staging folder
 * beside it, then places the extracted bundle into the plug-in folder of its scope or into a
 * per-asset Wire patch folder. A previously installed bundle of the same scope is removed only
 * after the new one is in place.
 */
#include "catalogue/Resolume.h"

#include "catalogue/ArchiveUnpacker.h"
#include "catalogue/Bundle.h"
#include "catalogue/FilePlacement.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/PathSafety.h"
#include "catalogue/Plugin.h"
#include "service/FileReplacement.h"
#include "service/ProductInfo.h"
#include "service/XmlReader.h"
#include "service/XmlWriter.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace
{
// readIdentity cuts this text out of the host folder's name; the rest becomes the label, and,
// without blanks and lowercased, the name.
constexpr const char* productToRemove = "Resolume";
constexpr const char* versionInfoTag = "versionInfo";
constexpr const char* videoEngineTag = "VideoEngine";
constexpr const char* paramsTag = "Params";
constexpr const char* pluginDirectoriesName = "PluginDirectories";
constexpr const char* directoriesTag = "ParamStrings";
constexpr const char* valueTag = "Value";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "value";
// isRunning looks for this text in the lowercased name to choose the process to ask about; any
// other name is checked as the second process.
constexpr const char* arenaName = "arena";
constexpr const char* arenaProcess = "Arena";
constexpr const char* avenueProcess = "Avenue";
// writeWriteReadme puts this file into the Wire patch folder only when it is absent, so an
// existing one is never overwritten.
constexpr const char* wireReadmeName = "readme.txt";
constexpr const char* wireReadmeText = "This folder is managed by Zentrova, don't put your own files here";
// Exactly 6 takes the first prefix, 7 and above take the second, and anything lower, including -1
// for an unread version, takes none.
constexpr int generationSix = 6;
constexpr int generationSeven = 7;
constexpr const char* generationSixPrefix = "resolume6_";
constexpr const char* generationSevenPrefix = "resolume7_";

// Compares the tag ignoring case and returns the first hit in document order, or null when no
// child matches.
juce::XmlElement* firstChildNamed (juce::XmlElement* parent, const juce::String& tag)
{
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

// Compares the name attribute exactly, case included. A child without the attribute reads as
// empty, so it matches only an empty name.
juce::XmlElement* firstChildWithName (juce::XmlElement* parent, const juce::String& name)
{
    for (auto* child : parent->getChildIterator())
        if (child->getStringAttribute (nameAttribute) == name)
            return child;

    return nullptr;
}

/** The element that lists the plug-in folders, or null when a step of the way is missing. */
juce::XmlElement* findPluginDirectories (juce::XmlElement& root)
{
    // The same chain that configure builds: the engine and its params are found by tag, the
    // directories entry by its name attribute.
    auto* engine = firstChildNamed (&root, videoEngineTag);
    auto* params = engine != nullptr ? firstChildNamed (engine, paramsTag) : nullptr;
    return params != nullptr ? firstChildWithName (params, pluginDirectoriesName) : nullptr;
}

// Returns the element already found. Otherwise it appends a child with the given tag and name
// attribute, so configure can build a missing chain one step at a time.
juce::XmlElement* findOrAppend (juce::XmlElement& parent, juce::XmlElement* found, const juce::String& tag,
                                const juce::String& name)
{
    if (found != nullptr)
        return found;

    auto* made = parent.createNewChildElement (tag);
    made->setAttribute (nameAttribute, name);
    return made;
}

bool listsFolder (const juce::XmlElement& directories, const juce::File& folder)
{
    // As the file holds it: a path with a character that XML cannot carry was written mapped.
    const auto listed = XmlWriter::mapText (folder.getFullPathName());

    // The comparison ignores case, so a folder already listed with other capitals counts as listed
    // and configure adds no duplicate.
    for (auto* child : directories.getChildIterator())
        if (child->getStringAttribute (valueAttribute).equalsIgnoreCase (listed))
            return true;

    return false;
}

/** The host's preferences file. One that does not parse is the host's to mend: it stays as it is,
    and the log says which file and why. */
std::unique_ptr<juce::XmlElement> readPreferences (const juce::File& file)
{
    juce::String error;
    auto xml = XmlReader::parseFile (file, error);

    if (xml == nullptr)
        spdlog::warn ("{} could not be read ({})", file.getFullPathName().toStdString(), error.toStdString());

    return xml;
}

// For example, major version 7 gives the second prefix followed by the platform string, while a
// version below 6 yields the platform string alone.
juce::String deploymentTargetFor (int majorVersion)
{
    juce::String prefix;

    if (majorVersion == generationSix)
        prefix = generationSixPrefix;
    else if (majorVersion >= generationSeven)
        prefix = generationSevenPrefix;

    return prefix + ProductInfo::getTargetPlatform();
}
}

Resolume::Resolume (std::shared_ptr<ProcessFinder> processFinder) : processes (std::move (processFinder))
{
}

std::pair<std::shared_ptr<Resolume>, juce::String> Resolume::load (const juce::File& file,
                                                                   std::shared_ptr<ProcessFinder> processFinder)
{
    // Made with new because the constructor is private and std::make_shared cannot reach it.
    std::shared_ptr<Resolume> host (new Resolume (std::move (processFinder)));
    // The identity comes from the path alone, so label and name are set even when the version read
    // fails and its error text is returned with the host.
    host->readIdentity (file);
    return { host, host->readVersionInfo (file) };
}

void Resolume::readIdentity (const juce::File& file)
{
    // The file sits two levels below the host folder, for example
    // HostFolder/Preferences/config.xml, which gives the folder name HostFolder.
    const auto folderName = file.getParentDirectory().getParentDirectory().getFileName();
    label = folderName.replace (productToRemove, "");
    // For example, a label " Foo Bar" becomes the name "foobar".
    name = label.removeCharacters (" ").toLowerCase();
}

juce::String Resolume::readVersionInfo (const juce::File& file)
{
    if (! file.existsAsFile())
        return "Config file doesn't exits.";

    const auto xml = readPreferences (file);

    if (xml == nullptr)
        return "Failed to parse config file.";

    const auto* versionInfo = firstChildNamed (xml.get(), versionInfoTag);

    if (versionInfo == nullptr)
        return "Failed to get versionInfo.";

    productName = versionInfo->getStringAttribute ("name");
    // Missing version attributes read as -1. A major version of -1 leaves the deployment target
    // without a generation prefix.
    majorVersion = versionInfo->getIntAttribute ("majorVersion", -1);
    minorVersion = versionInfo->getIntAttribute ("minorVersion", -1);
    microVersion = versionInfo->getIntAttribute ("microVersion", -1);
    revision = versionInfo->getIntAttribute ("revision", -1);
    configFile = file;
    hostFolder = file.getParentDirectory().getParentDirectory();
    // Reached only when the file parsed and has versionInfo; every earlier return leaves
    // configFile unset and loaded false.
    loaded = true;
    deploymentTarget = deploymentTargetFor (majorVersion);
    return {};
}

bool Resolume::isRunning() const
{
    // Without a process finder the host counts as not running.
    return processes != nullptr && processes->isProcessRunning (name.contains (arenaName) ? arenaProcess : avenueProcess);
}

bool Resolume::isCompatible (const std::shared_ptr<Bundle>& bundle) const
{
    // A bundle fits only when its scope equals this host's deployment target exactly, case
    // included.
    return bundle != nullptr && bundle->getScope() == deploymentTarget;
}

bool Resolume::isConfigured() const
{
    // Asks about the plug-in folder of this host's own target, and parses config.xml again on each
    // call.
    return hasPluginDirectory (getPluginFolder (deploymentTarget));
}

bool Resolume::hasPluginDirectory (const juce::File& folder) const
{
    // This read does not go through readPreferences, so a file that does not parse simply reads as
    // not listing the folder.
    const auto xml = XmlReader::parseFile (configFile);

    if (xml == nullptr)
        return false;

    const auto* directories = findPluginDirectories (*xml);
    return directories != nullptr && listsFolder (*directories, folder);
}

juce::String Resolume::configure (const juce::File& folder)
{
    // A file that does not parse is left exactly as it is: writing our idea of it would lose the
    // host's preferences.
    const auto xml = readPreferences (configFile);

    if (xml == nullptr)
        return "failed to configure folder";

    // Each step reuses the first matching element or appends a new one, so a file lacking any part
    // of the chain gets it built under the root before the folder is added.
    auto* engine = findOrAppend (*xml, firstChildNamed (xml.get(), videoEngineTag), videoEngineTag, videoEngineTag);
    auto* params = findOrAppend (*engine, firstChildNamed (engine, paramsTag), paramsTag, paramsTag);
    auto* directories = findOrAppend (*params, firstChildWithName (params, pluginDirectoriesName), directoriesTag,
                                      pluginDirectoriesName);

    // When the folder is listed already nothing is written, and the file stays as it was.
    if (listsFolder (*directories, folder))
        return {};

    // The new entry is appended after any existing ones.
    directories->createNewChildElement (valueTag)->setAttribute (valueAttribute, folder.getFullPathName());

    if (! XmlWriter::writeFile (*xml, configFile))
        return "failed to wrtie config file";

    spdlog::info ("{} added directory: {}", name.toStdString(), folder.getFullPathName().toStdString());
    return {};
}

// Order matters: the archive must be on disk and unpack cleanly before the bundle's plugin is
// asked which kind of placement it needs.
juce::String Resolume::install (const std::shared_ptr<Bundle>& bundle)
{
    if (bundle == nullptr)
        return "Bundle null.";

    if (! bundle->getDownloadFile().existsAsFile())
        return "Failed to find download on disk.";

    const auto unpackError = unpackDownload (*bundle);

    if (unpackError.isNotEmpty())
        return unpackError;

    const auto plugin = bundle->getPlugin();

    if (plugin == nullptr)
        return "Failed to find plugin.";

    // Wire is tested before the broader check, so patches take their own path and only the rest go
    // to the plug-in folder.
    if (plugin->isWire())
        return installWirePatch (bundle, *plugin);

    if (plugin->isPluginOrWire())
        return installPlugin (bundle, *plugin);

    return "Invalid bundle type: " + plugin->getType();
}

// Unpacks into a fresh staging folder beside the archive, then moves the contents up into the
// archive's own folder. The staging folder is removed before unpacking, when the archive is empty,
// and after the move.
juce::String Resolume::unpackDownload (const Bundle& bundle)
{
    const auto archive = bundle.getDownloadFile();
    const auto folder = archive.getParentDirectory();
    const auto staging = folder.getChildFile (ArchiveUnpacker::stagingFolderName);
    // Cleared first so leftovers of an earlier attempt do not mix with this archive's entries.
    FilePlacement::removeTree (staging);
    int numEntries = 0;

    {
        ArchiveUnpacker unpacker (archive);
        numEntries = unpacker.getNumEntries();
        const auto result = unpacker.unpackInto (staging);

        // On failure the staging folder stays behind until the next call's removeTree clears it.
        if (result.failed())
        {
            spdlog::warn ("Refused download {}: {}", archive.getFileName().toStdString(), result.getErrorMessage().toStdString());
            return "Failed to unzip download.";
        }
    }

    if (numEntries == 0)
    {
        FilePlacement::removeTree (staging);
        return "Invalid download, no entries.";
    }

    // The archive is deleted before the move, so the folder then holds only unpacked content. When
    // the move fails, the archive is already gone.
    archive.deleteFile();

    const auto moved = FilePlacement::moveContents (staging, folder);
    FilePlacement::removeTree (staging);
    return moved.wasOk() ? juce::String() : juce::String ("Failed to unzip download.");
}

juce::String Resolume::installPlugin (const std::shared_ptr<Bundle>& bundle, Plugin& plugin)
{
    // Looks in the folder that held the archive, which is where unpackDownload moved the contents.
    const auto extracted = findExtractedDownload (bundle->getDownloadFile().getParentDirectory());

    if (extracted == juce::File() || ! extracted.exists())
        return "Failed to find extracted download on disk.";

    const auto scope = bundle->getScope();

    // The scope becomes a folder name, so anything but a single plain path component is refused
    // before any path is built from it.
    if (! isPlainPathComponent (scope))
        return "failed to to create folder for scope: invalid deployment target";

    const auto target = getPluginFolder (scope);

    // Whatever stands at the target path and is not a directory, such as a plain file, is removed
    // so that createDirectory can make the folder.
    if (! target.isDirectory())
    {
        FilePlacement::removeTree (target);
        const auto created = target.createDirectory();

        if (created.failed())
            return "failed to to create folder for scope: " + created.getErrorMessage().toLowerCase();
    }

    return placeReplacingPrevious (bundle, plugin, extracted, target, "Failed to uninstall previous bundle: ");
}

juce::String Resolume::installWirePatch (const std::shared_ptr<Bundle>& bundle, Plugin& plugin)
{
    const auto extracted = findExtractedDownload (bundle->getDownloadFile().getParentDirectory());

    if (extracted == juce::File() || ! extracted.exists())
        return "Failed to find extracted download on disk.";

    const auto wireFolder = getWirePatchFolder();

    // createDirectory also succeeds when the folder exists, so repeated installs pass this step.
    if (wireFolder.createDirectory().failed())
        return "Failed to create dirctory for Wire patches.";

    // Written before the id check, so the folder gets its readme even when this patch is refused.
    writeWireReadme (wireFolder);

    // The plugin id becomes the patch's folder name, so it must be a single plain component.
    if (! isPlainPathComponent (plugin.getId()))
        return "Failed to create dirctory for Wire patch.";

    const auto assetFolder = wireFolder.getChildFile (plugin.getId());

    if (assetFolder.createDirectory().failed())
        return "Failed to create dirctory for Wire patch.";

    return placeReplacingPrevious (bundle, plugin, extracted, assetFolder, "Failed to uninstall previous PATCH: ");
}

juce::String Resolume::placeReplacingPrevious (const std::shared_ptr<Bundle>& bundle, Plugin& plugin,
                                               const juce::File& extracted, const juce::File& folder,
                                               const juce::String& previousErrorPrefix)
{
    // The new bundle goes into place first: should anything fail, the previous one stays installed.
    auto previous = plugin.getInstalledBundle (bundle->getScope());
    const auto placeError = bundle->installFrom (extracted, folder);

    // Nothing is uninstalled when placement failed, when no bundle was installed for the scope, or
    // when the installed bundle is this same object.
    if (placeError.isNotEmpty() || previous == nullptr || previous == bundle)
        return placeError;

    const auto uninstallError = previous->uninstall();

    if (uninstallError.isEmpty())
        return {};

    // The new copy lies in the folder it was just placed in, perhaps beside files of others.
    bundle->removePlacedContent();
    // The install path is cleared so the new bundle no longer points at the folder its content was
    // just removed from.
    bundle->setInstallPath ({});
    return previousErrorPrefix + uninstallError;
}

void Resolume::writeWireReadme (const juce::File& wireFolder)
{
    const auto readme = wireFolder.getChildFile (wireReadmeName);

    // An existing readme is kept, so the text is written only once per folder.
    if (! readme.existsAsFile())
        FileReplacement::replace (readme, wireReadmeText, strlen (wireReadmeText));
}
