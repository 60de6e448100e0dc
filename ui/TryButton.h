#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/Plugin.h"
#include "ui/RepeatClickFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Installs an asset marked tryable before it is bought, and removes it again. Shown only while the
    asset is tryable and not purchased; when no bundle fits the active host it explains which host
    the asset needs. */
class TryButton : public juce::Component,
                  public Plugin::Listener
{
public:
    TryButton (std::shared_ptr<Plugin> plugin, ApplicationManager& applications);
    ~TryButton() override;

    void updateState();
    void click();
    void uninstall();

    juce::TextButton& getInnerButton() { return innerButton; }

    void resized() override;

    void pluginChanged (Plugin*) override;
    void pluginUninstalled (Plugin*, Bundle*) override;
    void installStarted (Plugin*, Bundle*) override;
    void installFinished (Plugin*, Bundle*, juce::String) override;

private:
    bool isInstalledForHost() const;

    std::shared_ptr<Plugin> plugin;
    ApplicationManager& applications;
    juce::TextButton innerButton { "Try" };
    RepeatClickFilter repeatClicks { innerButton };
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (TryButton)
};
