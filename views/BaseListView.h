#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "ui/HideScrollbarViewport.h"
#include "views/BaseListItem.h"
#include "views/PluginSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A page that lists the user's assets as rows rather than tiles, with a message and a button when
    it is empty. A click on a row of an asset known from the catalogue selects it. */
class BaseListView : public juce::Component,
                     public PluginSelector,
                     public juce::Button::Listener
{
public:
    static constexpr const char* signInButtonText = "Sign in";
    static constexpr const char* signInMessage = "Sign in to manage your plugins";

    BaseListView (ApplicationManager& applications, OrderManager& orders);
    ~BaseListView() override;

    /** Removes every row and hides the empty state. */
    void clear();
    void showEmptyState (const juce::String& buttonText, const juce::String& message);
    BaseListItem* addItem (std::shared_ptr<Plugin> asset);

    /** Not purchased before purchased, then by the first letter of the name ignoring case. */
    static bool comesBefore (const Plugin& a, const Plugin& b);
    static void sortRows (juce::Array<std::shared_ptr<Plugin>>& assets);

    juce::TextButton& getEmptyStateButton() { return emptyStateButton; }
    const juce::Label& getEmptyStateLabel() const { return emptyStateLabel; }
    int getNumRows() const { return (int) rows.size(); }
    juce::Component* getRow (int index) const;

    virtual void itemAdded (BaseListItem*) {}
    virtual void itemRemoved (BaseListItem*) {}

    void buttonClicked (juce::Button*) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

protected:
    /** Empties the list, then adds a row with its buttons for each asset that passes, in row order. */
    void showAssets (const juce::Array<std::shared_ptr<Plugin>>& candidates, const std::function<bool (const Plugin&)>& keep);
    /** Puts a row that is no asset's in front of the others. */
    void insertFirstRow (std::unique_ptr<juce::Component> row);
    ApplicationManager& applications;
    OrderManager& orders;

private:
    juce::TextButton emptyStateButton;
    juce::Label emptyStateLabel;
    std::vector<std::unique_ptr<juce::Component>> rows;
    HideScrollbarViewport viewport;
    juce::Component content;

    JUCE_DECLARE_NON_COPYABLE (BaseListView)
};
