/*
 * Keeps the on-disk record of installed bundles in step with the PluginManager catalogue. The
 * constructor classifies the stored file by its version attribute. load rebuilds assets and
 * bundles from the file, and save rewrites it from every installed bundle after each install or
 * uninstall notification. While the file is in the older format, save refuses to write, so migrate
 * must run first: it copies the older entries' plug-ins into the migration target's folder, then
 * saves and reloads the file in the new format.
 */
#include "catalogue/PluginDatabase.h"

#include "catalogue/FilePlacement.h"
#include "catalogue/InstallFolders.h"
#include "service/AppDataFolder.h"
#include "service/ProductInfo.h"
#include "service/XmlReader.h"
#include "service/XmlWriter.h"

#include <spdlog/spdlog.h>

namespace
{
constexpr const char* rootTag = "easy";
constexpr const char* assetsTag = "assets";
constexpr const char* assetTag = "asset";
constexpr const char* bundlesTag = "bundles";
constexpr const char* bundleTag = "bundle";
constexpr const char* versionAttribute = "version";
constexpr const char* oldPluginFolderName = "plugins";
constexpr const char* migrationTargetPrefix = "resolume6_";

// noFile marks that there is no readable record, and it never triggers a migration.
const Version noFile { 0, 0 };
const Version oldFormat { 0, 1 };
const Version currentFormat { 0, 2 };

// The tag match ignores case; the first matching child is returned, or nullptr when there is none.
juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

// spdlog formats std::string, so juce text is converted before logging.
std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}
}

PluginDatabase::PluginDatabase (PluginManager& manager) : pluginManager (manager), currentVersion (currentFormat)
{
    setAsideIfUnreadable();
    storedVersion = readStoredVersion();
    // Example: a missing or unparsable file gives noFile and false, while a file whose root lacks
    // a version attribute gives oldFormat, which differs from currentFormat, so true.
    migrationNeeded = storedVersion != noFile && storedVersion != currentVersion;
    pluginManager.addListener (this);
}

PluginDatabase::~PluginDatabase()
{
    pluginManager.removeListener (this);
}

juce::File PluginDatabase::getFile()
{
    return getAppDataFolder().getChildFile (fileName);
}

void PluginDatabase::setAsideIfUnreadable()
{
    // The record of what is installed stays for the user to recover instead of being overwritten
    // by the next save.
    XmlReader::parseOwnFile (getFile());
}

Version PluginDatabase::readStoredVersion()
{
    const auto file = getFile();

    if (! file.existsAsFile())
        return noFile;

    const auto xml = XmlReader::parseFile (file);

    if (xml == nullptr)
        return noFile;

    // Only the attribute's presence is checked, so any non-empty value counts as the current
    // format.
    return xml->getStringAttribute (versionAttribute).isNotEmpty() ? currentFormat : oldFormat;
}

juce::String PluginDatabase::save()
{
    // Refusing here keeps an older-format file intact until migrateFromV01 has read its entries;
    // the listener callbacks below ignore this error text.
    if (migrationNeeded)
        return "needs migration";

    if (! XmlWriter::writeFile (*createDocument(), getFile()))
        return "failed to write to file";

    return {};
}

std::unique_ptr<juce::XmlElement> PluginDatabase::createDocument() const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (versionAttribute, versionToString (currentVersion));
    auto* assets = root->createNewChildElement (assetsTag);

    for (const auto& plugin : pluginManager.getPlugins())
    {
        // An asset element is made only at a plug-in's first installed bundle, so plug-ins with
        // nothing installed are left out; a plug-in with three bundles, one installed, yields one
        // asset with one bundle element.
        std::unique_ptr<juce::XmlElement> asset;

        for (const auto& bundle : plugin->getBundles())
        {
            if (! bundle->isInstalled())
                continue;

            if (asset == nullptr)
            {
                asset = std::make_unique<juce::XmlElement> (assetTag);
                asset->setAttribute ("id", plugin->getId());
                asset->setAttribute ("name", plugin->getName());
                asset->setAttribute ("type", plugin->getType());
                asset->createNewChildElement (bundlesTag);
            }

            // The bundles child always exists here, because it is created together with the asset
            // element.
            auto* element = asset->getChildByName (bundlesTag)->createNewChildElement (bundleTag);
            element->setAttribute ("scope", bundle->getScope());
            element->setAttribute ("path", bundle->getInstallPath().getFullPathName());
            element->setAttribute ("version", versionToString (bundle->getVersion()));
        }

        if (asset != nullptr)
            assets->addChildElement (asset.release());
    }

    return root;
}

juce::String PluginDatabase::load()
{
    const auto xml = XmlReader::parseFile (getFile());

    if (xml == nullptr)
        return "failed to parse file";

    // Only the first assets element is read; with none, load succeeds having loaded nothing.
    if (const auto* assets = firstChildNamed (*xml, assetsTag))
        for (const auto* element : assets->getChildIterator())
            loadAsset (*element);

    return {};
}

void PluginDatabase::loadAsset (const juce::XmlElement& element)
{
    const auto id = element.getStringAttribute ("id");

    if (id.isEmpty())
        return;

    // Assets are created here before any catalogue reply, so later replies merge into the same
    // shared Plugin by id.
    auto plugin = pluginManager.getOrCreatePlugin (id).first;
    plugin->setRecordedIdentity (element.getStringAttribute ("name"), element.getStringAttribute ("type"));

    const auto* bundles = firstChildNamed (element, bundlesTag);

    if (bundles == nullptr)
        return;

    for (const auto* entry : bundles->getChildIterator())
    {
        const auto path = entry->getStringAttribute ("path");
        // Scope and version pick the bundle, so entries with the same pair reach the same bundle.
        auto bundle = plugin->getOrCreateBundle (entry->getStringAttribute ("scope"),
                                                 parseVersion (entry->getStringAttribute ("version")));

        // Only a full path can name where a bundle lies; anything else records no install.
        if (juce::File::isAbsolutePath (path))
            bundle->setInstallPath (juce::File (path));
    }
}

juce::String PluginDatabase::migrate()
{
    // An error here leaves migrationNeeded set, so the older file is still never overwritten.
    const auto error = migrateFromV01();

    if (error.isNotEmpty())
        return error;

    // The flag is cleared only after copying, because save refuses while it is set; load then
    // rebuilds the catalogue from the file just written.
    migrationNeeded = false;
    const auto saveError = save();

    if (saveError.isNotEmpty())
        return saveError;

    return load();
}

juce::String PluginDatabase::migrateFromV01()
{
    const auto file = getFile();

    if (! file.existsAsFile())
        return "file doesn't exist";

    const auto xml = XmlReader::parseFile (file);

    if (xml == nullptr)
        return "failed to parse xml";

    // In the older format each child of the root is itself an entry, with no assets wrapper.
    const auto target = migrationTargetPrefix + ProductInfo::getTargetPlatform();
    const auto scopeFolder = getPluginFolder (target);
    scopeFolder.createDirectory();

    spdlog::info ("migrating from V01");
    // migrateEntry is called before the && so that one failure does not skip the later entries.
    auto everyCopySucceeded = true;

    for (const auto* entry : xml->getChildIterator())
        everyCopySucceeded = migrateEntry (*entry, target, scopeFolder) && everyCopySucceeded;

    // The old folder goes only when everything in it has a copy: otherwise its plug-ins would be lost.
    if (everyCopySucceeded)
    {
        if (! FilePlacement::removeTree (getAppDataFolder().getChildFile (oldPluginFolderName)))
            spdlog::warn ("failed to delete plugin directory");
    }
    else
    {
        spdlog::warn ("kept plugin directory, not every plug-in was copied");
    }

    spdlog::info ("done");
    // Partial failures are only logged, so migrate still goes on to save.
    return {};
}

bool PluginDatabase::migrateEntry (const juce::XmlElement& entry, const juce::String& target, const juce::File& scopeFolder)
{
    const auto name = entry.getStringAttribute ("name");
    const auto path = entry.getStringAttribute ("path");

    // An entry with nothing on disk to copy counts as success, so it does not keep the old folder.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
    {
        spdlog::warn ("ignoring {}", utf8 (name));
        return true;
    }

    const auto id = entry.getStringAttribute ("id");
    const auto version = parseVersion (entry.getStringAttribute ("version"));
    const auto reason = whyUnrecordable (id, target, version);

    // A copy that the saved record cannot name would stay on disk with nothing to remove it; the
    // entry stays in the old folder instead.
    if (reason.isNotEmpty())
    {
        spdlog::warn ("skipped {}: {}", utf8 (name), utf8 (reason));
        return false;
    }

    auto plugin = pluginManager.getOrCreatePlugin (id).first;
    // The name comes from the entry, but the type stays whatever the plug-in already has.
    plugin->setRecordedIdentity (name, plugin->getType());
    // The bundle starts at the old path, and install is handed the scope folder as its
    // destination.
    auto bundle = plugin->getOrCreateBundle (target, version);
    bundle->setInstallPath (juce::File (path));

    const auto error = bundle->install (scopeFolder);

    if (error.isNotEmpty())
        spdlog::info ("failed to move {} '{}'", utf8 (name), utf8 (error));

    spdlog::info ("migrated {}", utf8 (name));
    // Success means install reported no error; the log line above runs either way.
    return error.isEmpty();
}

juce::String PluginDatabase::whyUnrecordable (const juce::String& id, const juce::String& target, const Version& version) const
{
    // The saved record names an asset by its id, which loads only when it is not empty, and holds one
    // install path for each bundle of an asset.
    if (id.isEmpty())
        return "it has no id";

    const auto plugin = pluginManager.findPlugin (id);
    // Example: two older entries with the same id and version map to one bundle. Once the first is
    // installed, the second is refused, migrateEntry returns false, and the old folder is kept.
    const auto bundle = plugin != nullptr ? plugin->findBundle (target, version) : nullptr;

    if (bundle != nullptr && bundle->isInstalled())
        return "an earlier entry of the same id and version was migrated";

    return {};
}

void PluginDatabase::installFinished (std::shared_ptr<Plugin>, Bundle*, juce::String)
{
    // Every install and every uninstall rewrites the whole file.
    save();
}

void PluginDatabase::assetUninstalled (std::shared_ptr<Plugin>, Bundle*)
{
    save();
}
