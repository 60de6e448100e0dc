#pragma once

#include "catalogue/FrontPageTile.h"
#include "service/Request.h"
#include "views/FrontPageItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class XmlRequest;

/** The start page: a mosaic of up to five promotional tiles described by the store's
    frontpage.xml. A click on a tile searches the catalogue for its tag. */
class Frontpage : public juce::Component,
                  public juce::Button::Listener,
                  public Request::Listener
{
public:
    static constexpr const char* loadingText = "Loading...";
    static constexpr const char* failedText = "Failed to connect to server. Are you online?";
    static constexpr int maxTiles = FrontPageTile::maxTiles;

    /** Starts fetching the tiles at once. */
    Frontpage();
    ~Frontpage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response) override;

    bool isLoading() const { return loading; }
    bool hasFailed() const { return failed; }
    const juce::Label& getStatusLabel() const { return statusLabel; }
    int getNumItems() const { return items.size(); }
    FrontPageItem* getItem (int index) const { return items[index]; }

    /** The component that shows one tile of the file. */
    static std::unique_ptr<FrontPageItem> createItem (const FrontPageTile& tile);

private:
    void buildItems (const juce::XmlElement& root);
    void updateStatus();

    bool loading = true;
    bool failed = false;
    juce::Label statusLabel;
    std::shared_ptr<XmlRequest> request;
    juce::OwnedArray<FrontPageItem> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Frontpage)
};
