/*
 * Fetches the front-page XML once, from the constructor. Each tile it describes becomes a child
 * item, and resized lays the items out in a fixed mosaic chosen by their count. The status label
 * fades in only after a delay and shows failure text when the answer is not HTTP 200. A click on
 * any item forwards the item's name to the nearest SearchTarget ancestor. The request stays held
 * until its own finished callback or the destructor, and both of these unregister from it.
 */
#include "views/Frontpage.h"

#include "service/Endpoints.h"
#include "service/XmlRequest.h"
#include "ui/Fonts.h"
#include "ui/SearchTarget.h"
#include "ui/Tweener.h"
#include "views/FrontPageImageItem.h"
#include "views/FrontPageVideoItem.h"

namespace
{
constexpr float statusFontHeight = 18.0f;
constexpr float statusKerning = 0.03f;
constexpr int statusBottomGap = 100;
/** A quick answer never shows the loading text. */
constexpr double statusFadeDelayMs = 1500.0;
constexpr double statusFadeMs = 500.0;
constexpr int httpOk = 200;

constexpr float twoRowsRatio = 1.6f;
constexpr double fourTilesRatio = 1.7;
constexpr double fiveTilesRatio = 2.2;

// Returns half the length, rounded toward zero and never more than the length. For example, 301
// gives 150.
int half (int length)
{
    return juce::jmin (length, (int) ((float) length * 0.5f));
}
}

Frontpage::Frontpage()
{
    statusLabel.setName (loadingText);
    statusLabel.setText (loadingText, juce::dontSendNotification);
    statusLabel.setFont (Fonts::regular (statusFontHeight, statusKerning));
    statusLabel.setJustificationType (juce::Justification::centred);
    // The label starts fully transparent. The tween raises it to alpha 1 over 500 ms, but only
    // after 1500 ms. If there is no current Tweener, the label stays invisible.
    statusLabel.setAlpha (0.0f);
    addAndMakeVisible (statusLabel);

    if (auto* tweener = Tweener::getCurrent())
        tweener->addTween (&statusLabel, { Tweener::keepBounds, Tweener::keepBounds, 0, 0 }, 1.0f, statusFadeMs,
                           Tweener::linear, statusFadeDelayMs);

    request = endpoints::createFrontpageRequest();
    request->addListener (this);
    request->start();
}

Frontpage::~Frontpage()
{
    if (request != nullptr)
    {
        request->removeListener (this);
        request->cancel();
    }
}

void Frontpage::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response)
{
    // Callbacks from any request other than the current one are ignored, including any that arrive
    // after the request has been reset.
    if (finished != request)
        return;

    // The XML is taken before the pointer is released. Dropping the request here also keeps the
    // destructor from cancelling a request that has already finished.
    auto document = request->takeXml();
    request->removeListener (this);
    request.reset();

    loading = false;
    // Any status other than 200 counts as a failure, while whatever document came back is still
    // turned into items.
    failed = response->getStatus() != httpOk;

    if (document != nullptr)
        buildItems (*document);

    updateStatus();
    // Relayout gives the newly added items their bounds.
    resized();
}

std::unique_ptr<FrontPageItem> Frontpage::createItem (const FrontPageTile& tile)
{
    if (tile.getKind() == FrontPageTile::Kind::video)
        return std::make_unique<FrontPageVideoItem> (tile.getTitle(), tile.getMediaUrl(), tile.getPosterUrl(), tile.getTag());

    return std::make_unique<FrontPageImageItem> (tile.getTitle(), tile.getMediaUrl(), tile.getTag());
}

void Frontpage::buildItems (const juce::XmlElement& root)
{
    for (const auto& tile : FrontPageTile::readAll (root))
    {
        auto item = createItem (tile);
        addAndMakeVisible (*item);
        item->addListener (this);
        // Ownership passes to items, which deletes the tiles with the page.
        items.add (item.release());
    }
}

void Frontpage::updateStatus()
{
    // Failure text wins over loading text. After a successful finish the text is empty, and the
    // label is hidden.
    const juce::String text = failed ? failedText : (loading ? loadingText : "");
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setVisible (text.isNotEmpty());
}

void Frontpage::buttonClicked (juce::Button* button)
{
    if (auto* target = findParentComponentOfClass<SearchTarget>())
        target->search (button->getName());
}

void Frontpage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    statusLabel.setBounds (0, 0, w, h - statusBottomGap);

    const auto place = [this] (int index, int x, int y, int width, int height)
    {
        items[index]->setBounds (x, y, width, height);
    };

    // A count of zero, or any count without a case here, places nothing.
    switch (items.size())
    {
        case 1:
            place (0, 0, 0, w, h);
            break;

        case 2:
        {
            // Two rows. The top row is h / 1.6 high and the rest goes to the bottom row. For
            // example, h = 800 gives 500 and 300.
            const auto a = juce::jmin (h, (int) ((float) h / twoRowsRatio));
            place (0, 0, 0, w, a);
            place (1, 0, a, w, h - a);
            break;
        }

        case 3:
        {
            const auto a = juce::jmin (h, (int) ((float) h / twoRowsRatio));
            // The same top row as two tiles, with the bottom row split into two halves.
            const auto left = half (w);
            place (0, 0, 0, w, a);
            place (1, 0, a, left, h - a);
            place (2, left, a, w - left, h - a);
            break;
        }

        case 4:
        {
            const auto c = half (w);
            // A 2x2 grid whose top row is h / 1.7 high. For example, h = 850 gives 500 and 350.
            const auto a = juce::jmin (h, (int) (h / fourTilesRatio));
            place (0, 0, 0, c, a);
            place (1, c, 0, w - c, a);
            place (2, 0, a, c, h - a);
            place (3, c, a, w - c, h - a);
            break;
        }

        case maxTiles:
        {
            // A top band h / 2.2 high, then two rows splitting the remainder g. One row puts the
            // wide tile (two thirds of w) on the left, and the other puts it on the right. For
            // example, w = 900 and h = 880 give m = 400, o = 600, g = 480 and r = 240. Tile 1 is
            // (0,400,600,240), tile 2 is (600,400,300,240), tile 3 is (300,640,600,240) and tile 4
            // is (0,640,300,240).
            const auto m = juce::jmin (h, (int) (h / fiveTilesRatio));
            const auto o = juce::jmin (w, 2 * (w / 3));
            const auto g = h - m;
            const auto r = juce::jmin (g, (int) (g * 0.5));
            place (0, 0, 0, w, m);
            place (1, 0, m, o, r);
            place (2, o, m, w - o, r);
            place (3, w - o, m + r, o, g - r);
            place (4, 0, m + r, w - o, g - r);
            break;
        }

        default:
            break;
    }
}
