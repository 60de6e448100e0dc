/*
 * Holds one bundle's catalogue fields and puts its content on disk. parse and copyCatalogueFields
 * fill the catalogue fields and leave the install and download paths alone. install and
 * installFrom both go through place: it hands the files to FilePlacement, syncs the folder,
 * records a folder's files under getPlacementOwner's name, and only then sets installPath.
 * removePlacedContent uses that same name to find what this bundle placed.
 */
#include "catalogue/Bundle.h"

#include "catalogue/CatalogueJson.h"
#include "catalogue/FilePlacement.h"
#include "catalogue/PlacementRecord.h"
#include "catalogue/Plugin.h"

#include <spdlog/spdlog.h>

namespace
{
// Keys of a bundle element in the store's JSON, made once rather than on every look-up.
const juce::Identifier sizeKey { "size" };
const juce::Identifier versionKey { "version" };
const juce::Identifier deploymentTargetKey { "deployment_target" };
const juce::Identifier createdAtKey { "created_at" };
const juce::Identifier updatedAtKey { "updated_at" };
const juce::Identifier urlKey { "url" };
}

Bundle::Bundle (std::weak_ptr<Plugin> owner, const juce::String& bundleScope, const Version& bundleVersion)
    : plugin (std::move (owner)), scope (bundleScope), version (bundleVersion)
{
}

void Bundle::parse (const juce::var& json, const juce::String&)
{
    using namespace cataloguejson;

    // A non-object element gives an empty set, so every lookup below reads void.
    const auto& fields = fieldsOf (json);
    keepOrReplace (size, readText (fields[sizeKey]));
    keepOrReplace (version, parseVersion (readText (fields[versionKey])));
    keepOrReplace (minimumHostVersion, parseVersion (readText (fields[deploymentTargetKey])));
    createdAt = readMilliseconds (fields[createdAtKey]);
    // Seconds in the reply become milliseconds, e.g. 1700000000 gives 1700000000000.
    updatedAt = readMilliseconds (fields[updatedAtKey]);
    keepOrReplace (url, readWebAddress (fields[urlKey]));
}

void Bundle::copyCatalogueFields (const Bundle& source)
{
    size = source.size;
    version = source.version;
    minimumHostVersion = source.minimumHostVersion;
    createdAt = source.createdAt;
    updatedAt = source.updatedAt;
    url = source.url;
}

bool Bundle::hasMinimumHostVersion() const
{
    // A default-made Version counts as naming no lowest host version.
    return versionNotEquals (minimumHostVersion, {});
}

juce::String Bundle::install (const juce::File& folder)
{
    // Copies from the current install path. When the bundle is not installed that path is empty,
    // and place refuses it.
    return place (installPath, folder, FilePlacement::Mode::copy);
}

juce::String Bundle::installFrom (const juce::File& source, const juce::File& folder)
{
    return place (source, folder, FilePlacement::Mode::move);
}

juce::String Bundle::place (const juce::File& source, const juce::File& folder, FilePlacement::Mode mode)
{
    if (! folder.isDirectory())
        return "not a directory";

    // An empty path is checked apart from exists, so an uninstalled bundle fails here.
    if (source == juce::File() || ! source.exists())
        return "bundle doesn't exist";

    const auto isFolder = source.isDirectory();
    const auto failureText = isFolder ? "failed to move bundle" : "failed to copy download to scope folder";
    juce::File placed;
    juce::StringArray placedFiles;
    const auto result = FilePlacement::place (source, folder, mode, placed, placedFiles);

    if (result.failed())
    {
        spdlog::warn ("Bundle copy failed: {}", result.getErrorMessage().toStdString());
        return failureText;
    }

    // What is recorded as installed must survive a power cut: the placed files reach the disk first,
    // all at once. Without a record an uninstall could not tell this bundle's files from others'.
    const auto recorded = FilePlacement::syncFileSystem (folder)
                          && (! isFolder || PlacementRecord::save (placed, getPlacementOwner(), placedFiles));

    // A single file gets no record, only the sync. For a folder, the sync and the record must both
    // succeed.
    if (! recorded)
    {
        spdlog::warn ("Failed to record the files placed in {}", placed.getFullPathName().toStdString());

        // For a folder, its placed files go except those another record lists. A single file goes
        // unless a bundle of the asset is installed at it.
        if (isFolder)
            PlacementRecord::removeUnrecordedFiles (placed, placedFiles);
        else
            takeBackPlacedFile (placed);

        return failureText;
    }

    // This is the only place the path is set, so every failure above leaves the earlier install
    // path.
    installPath = placed;
    return {};
}

void Bundle::takeBackPlacedFile (const juce::File& file) const
{
    // Any bundle of the same asset installed at the file keeps it, this one included. When the
    // asset is gone, nothing keeps the file.
    if (const auto owner = getPlugin())
        for (const auto& bundle : owner->getBundles())
            if (bundle->getInstallPath() == file)
                return;

    if (! FilePlacement::removeTree (file))
        spdlog::warn ("Failed to take back {}", file.getFullPathName().toStdString());
}

juce::String Bundle::getPlacementOwner() const
{
    const auto owner = getPlugin();
    // The asset id, scope and version text are joined by hyphens. A missing asset leaves the id
    // empty, so the name starts with a hyphen.
    return (owner != nullptr ? owner->getId() : juce::String()) + "-" + scope + "-" + versionToString (version);
}

bool Bundle::removePlacedContent() const
{
    const auto owner = getPlacementOwner();

    // When a record exists under this owner name, only the files it lists are deleted.
    if (PlacementRecord::exists (installPath, owner))
        return PlacementRecord::removeOwnFiles (installPath, owner);

    // Without a record (an install of an earlier version) what this bundle brought is not known:
    // only what no other bundle's record lists goes, and a folder that still holds anything stays.
    if (installPath.isDirectory() && ! installPath.isSymbolicLink())
        return PlacementRecord::removeUnrecordedFiles (installPath, FilePlacement::listFiles (installPath));

    // A single file, or a link at the path, is removed whole.
    return FilePlacement::removeTree (installPath);
}

juce::String Bundle::uninstall()
{
    // shared_from_this requires that a shared_ptr already owns this bundle when this is called.
    if (auto owner = getPlugin())
        return owner->uninstall (shared_from_this());

    return "Plugin not found.";
}
