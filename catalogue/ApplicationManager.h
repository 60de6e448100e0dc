#pragma once

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/BundleInstaller.h"
#include "catalogue/InstalledApplication.h"
#include "platform/FileRevealer.h"
#include "platform/ProcessFinder.h"
#include "platform/SaveDialog.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The host applications installed for this user, the active one (the host that installs go to,
    remembered in the settings), and the single entry through which a finished bundle download is
    placed: plug-in and Wire bundles go to the active host, footage to the footage folder, any other
    kind where the user saves it. Registers itself as the current ActiveHostProvider and
    BundleInstaller for the assets. Made once by the application object. Main thread only. */
class ApplicationManager : public ActiveHostProvider,
                           public BundleInstaller
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The active host changed; the pointer may be empty. */
        virtual void activeApplicationChanged (std::shared_ptr<InstalledApplication>) {}
    };

    using ApplicationList = juce::Array<std::shared_ptr<InstalledApplication>>;

    /** Uses the system's process table, save dialog and file manager. */
    ApplicationManager();
    /** Uses the given process finder, save dialog and file manager (tests hand in fakes). */
    ApplicationManager (std::shared_ptr<ProcessFinder> processes, std::shared_ptr<SaveDialog> saveDialog,
                        std::shared_ptr<FileRevealer> revealer);
    ~ApplicationManager() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Reads the hosts' preference files in the Documents folder and makes the host stored as active
        the active one. Once, right after construction. */
    void scan();

    /** In scan order. */
    const ApplicationList& getApplications() const { return applications; }
    /** The hosts whose deployment target contains the text; all of them for "". */
    ApplicationList getApplications (const juce::String& filter) const;
    /** The first host of this name, or empty. */
    std::shared_ptr<InstalledApplication> getApplication (const juce::String& name) const;

    std::shared_ptr<InstalledApplication> getActiveApplication() const { return activeApplication; }
    /** The active host's name; "" when none is active. */
    juce::String getActiveName() const;
    juce::String getActiveDeploymentTarget() const override;
    Version getActiveVersion() const override;

    /** Makes the host active, stores its name and tells the listeners; nothing when it is active
        already. An empty pointer leaves no host active. */
    void setActiveApplication (std::shared_ptr<InstalledApplication> application);

    /** Plug-in and Wire bundles need an active host that loads their deployment target; other kinds
        can always be placed. */
    bool canInstall (const std::shared_ptr<Bundle>& bundle) override;

    /** Places a finished download; an error text, empty on success. A bundle of another kind than
        plug-in, Wire or footage asks the user where to save it, in a modal dialog. */
    juce::String install (const std::shared_ptr<Bundle>& bundle) override;

    /** Where the save dialog starts for this file: the folder last saved into, else Documents. */
    static juce::File getDefaultSaveFile (const juce::File& file);

private:
    juce::String installFootage (const std::shared_ptr<Bundle>& bundle);
    juce::String installOtherKind (const std::shared_ptr<Bundle>& bundle, const juce::File& download);
    juce::String saveChosenFile (const std::shared_ptr<Bundle>& bundle, const juce::File& file);
    juce::String renameFootage (const juce::File& download);

    juce::ListenerList<Listener> listeners;
    std::shared_ptr<InstalledApplication> activeApplication;
    ApplicationList applications;
    std::shared_ptr<ProcessFinder> processes;
    std::shared_ptr<SaveDialog> saveDialog;
    std::shared_ptr<FileRevealer> revealer;

    JUCE_DECLARE_NON_COPYABLE (ApplicationManager)
};
