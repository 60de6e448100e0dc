#pragma once

#include "catalogue/FilePlacement.h"
#include "service/Version.h"

#include <juce_core/juce_core.h>

#include <memory>

class Plugin;

/** One downloadable build of an asset: built for one deployment target (its scope) at one version.
    The asset's bundle list owns it; views and the local database share it. Main thread only. */
class Bundle : public std::enable_shared_from_this<Bundle>
{
public:
    /** Made only by Plugin::getOrCreateBundle. */
    Bundle (std::weak_ptr<Plugin> plugin, const juce::String& scope, const Version& version);

    /** Fills the bundle from one element of an asset's bundle list. The scope stays the one the
        bundle was made with; where it is installed and downloaded to is never touched, so a
        catalogue read again keeps what is installed. */
    void parse (const juce::var& json, const juce::String& scope);

    /** Takes what parse read from the catalogue from another bundle of the same element: an element
        that lists several scopes is read once. */
    void copyCatalogueFields (const Bundle& source);

    /** The owning asset; empty when it is gone. */
    std::shared_ptr<Plugin> getPlugin() const { return plugin.lock(); }

    /** The deployment target the bundle is built for. */
    const juce::String& getScope() const { return scope; }
    /** The size as the store writes it, for display. */
    const juce::String& getSize() const { return size; }
    const Version& getVersion() const { return version; }

    /** Whether the bundle names a lowest host version; a version of zeros only counts as none. */
    bool hasMinimumHostVersion() const;
    /** The lowest host version that can load the bundle. */
    const Version& getMinimumHostVersion() const { return minimumHostVersion; }

    /** Where the archive is downloaded from. */
    juce::URL getUrl() const { return juce::URL (url); }
    juce::int64 getCreatedAt() const { return createdAt; }
    juce::int64 getUpdatedAt() const { return updatedAt; }

    /** Where the bundle is installed; an empty path means it is not installed. */
    const juce::File& getInstallPath() const { return installPath; }
    void setInstallPath (const juce::File& path) { installPath = path; }
    bool isInstalled() const { return installPath != juce::File(); }

    /** The file its download is written to. */
    const juce::File& getDownloadFile() const { return downloadFile; }
    void setDownloadFile (const juce::File& file) { downloadFile = file; }

    /** Copies the installed content into the folder and points the install path at the copy. An
        error text, empty on success; on failure the install path stays as it was. */
    juce::String install (const juce::File& folder);

    /** Moves an unpacked download into the folder (renames on one file system, copies across) and
        records it as where the bundle is installed. The install path is set only once the content is
        complete, in place, synced to disk and its files recorded; an install that cannot be
        synced or recorded takes back what it placed, a single file as a folder, and fails. */
    juce::String installFrom (const juce::File& source, const juce::File& folder);

    /** The owning asset's uninstall of this bundle. */
    juce::String uninstall();

    /** The name under which the files this bundle placed are recorded (PlacementRecord). */
    juce::String getPlacementOwner() const;

    /** Takes away what this bundle placed at its install path: only its own recorded files when
        there is a record; without one, the files no other record lists, never a folder that still
        holds anything. True when everything it tried to delete is gone. */
    bool removePlacedContent() const;

    /** Deletes a file that an install placed but could not complete, unless a bundle of the same
        asset is installed at it (this one placed again, or an earlier version under the same name):
        the file is then that bundle's. */
    void takeBackPlacedFile (const juce::File& file) const;

private:
    juce::String place (const juce::File& source, const juce::File& folder, FilePlacement::Mode mode);

    std::weak_ptr<Plugin> plugin;
    juce::String scope;
    juce::String size;
    Version version;
    Version minimumHostVersion;
    juce::String url;
    juce::File installPath;
    juce::File downloadFile;
    juce::int64 createdAt = 0;
    juce::int64 updatedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (Bundle)
};
