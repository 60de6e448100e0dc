#pragma once

#include "catalogue/ApplicationManager.h"
#include "ui/VersionButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The host chooser of the settings page: one tile per host generation found at start-up; a click
    makes that host the active one, and the tiles follow the active host. */
class InstalledApplicationView : public juce::Component,
                                 public juce::Button::Listener,
                                 public ApplicationManager::Listener
{
public:
    static constexpr const char* headingText = "Resolume version";
    static constexpr const char* noHostText = "Resolume not installed";

    explicit InstalledApplicationView (ApplicationManager& applications);
    ~InstalledApplicationView() override;

    /** The tiles in generation order; one or both may be missing. */
    VersionButton* getTile (int generation) const;

    void buttonClicked (juce::Button*) override;
    void activeApplicationChanged (std::shared_ptr<InstalledApplication> application) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<VersionButton> makeTile (const juce::String& filter);

    ApplicationManager& applications;
    std::unique_ptr<VersionButton> tile6, tile7;

    JUCE_DECLARE_NON_COPYABLE (InstalledApplicationView)
};
