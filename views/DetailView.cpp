/*
 * Builds the page of one asset inside a scrolling content component and fills it in as data
 * arrives. The constructor creates every part, starts the related-assets fetch and the ratings
 * request, and registers with the asset and the order manager; the destructor undoes each
 * registration. resized stacks the sections from top to bottom, and each layOut step starts at the
 * previous step's bottom and returns its own. resized runs again whenever related tiles, comments
 * or the comment form change the page's height.
 */
#include "views/DetailView.h"

#include "catalogue/ApplicationManager.h"
#include "catalogue/Order.h"
#include "catalogue/User.h"
#include "catalogue/WishlistManager.h"
#include "service/Endpoints.h"
#include "service/Response.h"
#include "ui/Fonts.h"
#include "views/DetailText.h"

namespace
{
constexpr float headingKerning = 0.03f;
constexpr float headingFontHeight = 18.0f;
constexpr int headingLineY = 42;
constexpr int headingTextHeight = 35;
constexpr juce::uint32 headingLineColour = 0x33ffffff;
constexpr juce::uint32 detailColour = 0xffdddddd;
constexpr float detailFontHeight = 16.0f;
constexpr float titleFontHeight = 32.0f;
constexpr float linkFontHeight = 16.0f;
constexpr juce::uint32 commentTextColour = 0xffbbbbbb;
constexpr juce::uint32 commentAgeColour = 0xff919191;
constexpr juce::uint8 commentLineAlpha = 0x4c;
constexpr float commentNameHeight = 18.0f;
constexpr float commentAgeHeight = 15.0f;
constexpr float commentTextKerning = 0.05f;
constexpr float commentLineSpacing = 1.2f;
constexpr int commentHeaderHeight = 30;
constexpr int commentTextTop = 35;
constexpr int commentEditorExtra = 70;
constexpr int commentExtra = 50;
constexpr int commentGap = 10;
constexpr int rowHeight = 50;
constexpr int rowPitch = 60;
constexpr int tagHeight = 20;
constexpr int tagGap = 5;
constexpr int tagLinePitch = 25;
constexpr int tagLeft = -3;
constexpr int relatedHeight = 150;
constexpr int relatedBlock = 250;
constexpr int ratingViewHeight = 200;
constexpr double millisecondsPerSecond = 1000.0;
constexpr int titleLeft = -4;
constexpr int titleTop = 42;
constexpr int titleHeight = 40;
constexpr int creatorTop = 56;
constexpr int creatorHeight = 20;
constexpr int creatorGap = 4;
constexpr int headerGap = 10;

juce::Font headingFont() { return Fonts::regular (headingFontHeight, headingKerning); }
}

//==============================================================================
DetailView::SubElement::SubElement (const juce::String& titleText) : title (titleText) {}

void DetailView::SubElement::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (headingLineColour));
    g.drawLine (1.0f, (float) headingLineY, (float) getWidth() - 2.0f, (float) headingLineY);
    g.setColour (juce::Colours::white);
    g.setFont (headingFont());
    g.drawText (title, 4, 0, getWidth() - 20, headingTextHeight, juce::Justification::centredLeft, true);
}

//==============================================================================
DetailView::DetailElement::DetailElement (const juce::String& labelText, const juce::String& valueText)
    : label (labelText), value (valueText)
{
}

void DetailView::DetailElement::paint (juce::Graphics& g)
{
    // The label fills the top half and the value the bottom half, each drawn in its own weight of
    // the same font size.
    const auto h = (int) (getHeight() * 0.5);
    g.setColour (juce::Colour (detailColour));
    g.setFont (Fonts::medium (detailFontHeight, headingKerning));
    g.drawText (label, 4, 3, getWidth() - 20, h, juce::Justification::centredLeft, true);
    g.setFont (Fonts::light (detailFontHeight, headingKerning));
    g.drawText (value, 4, h, getWidth() - 20, h, juce::Justification::centredLeft, true);
}

//==============================================================================
DetailView::Comment::Comment (std::shared_ptr<Rating> r, double age) : rating (std::move (r)), ageSeconds (age)
{
    editor.setMultiLine (true);
    // Read-only and disabled, so the review cannot be edited or focused here. The editor wraps the
    // text, and its getTextHeight sizes the comment.
    editor.setReadOnly (true);
    editor.setEnabled (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (commentTextColour));
    editor.setFont (Fonts::light (detailFontHeight, commentTextKerning));
    editor.setLineSpacing (commentLineSpacing);
    editor.setText (rating->description, false);
    addAndMakeVisible (editor);
}

juce::String DetailView::Comment::getAgeText() const
{
    return DetailText::formatAge (ageSeconds);
}

int DetailView::Comment::getTextHeight() const
{
    return editor.getTextHeight();
}

void DetailView::Comment::resized()
{
    // The height follows the text as wrapped at the current width, so a narrower comment gets a
    // taller editor.
    editor.setBounds (0, commentTextTop, getWidth(), getTextHeight() + commentEditorExtra);
}

void DetailView::Comment::paint (juce::Graphics& g)
{
    const auto nameFont = Fonts::light (commentNameHeight, headingKerning);
    const juce::Rectangle<int> header (6, 0, getWidth() - 12, commentHeaderHeight);
    g.setColour (juce::Colours::white);
    g.setFont (nameFont);
    g.drawText (rating->userFirstName, header, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (commentAgeColour));
    g.setFont (Fonts::light (commentAgeHeight, headingKerning));
    // The name and the age share one header band, the name from the left and the age from the
    // right, so a long name can run under the age.
    g.drawText (getAgeText(), header, juce::Justification::centredRight, true);
    // The underline is as long as the name's measured width plus a few pixels, rounded up so that
    // it never falls short of the last letter.
    const auto nameWidth = (int) std::ceil (nameFont.getStringWidthFloat (rating->userFirstName));
    g.setColour (juce::Colour (commentAgeColour).withAlpha (commentLineAlpha));
    g.drawLine (4.0f, (float) commentHeaderHeight, (float) (nameWidth + 8), (float) commentHeaderHeight);
}

//==============================================================================
DetailView::DetailView (std::shared_ptr<Plugin> asset, std::shared_ptr<PluginManager> pluginManager,
                        ApplicationManager& applicationManager, std::shared_ptr<User> signedInUser,
                        std::shared_ptr<WishlistManager> wishlist, BadgeManager& badges, OrderManager& orderManager)
    : plugin (std::move (asset)),
      plugins (std::move (pluginManager)),
      applications (applicationManager),
      user (std::move (signedInUser)),
      orders (orderManager),
      viewport ([this] (const juce::Rectangle<int>&) { slider.updateVideoBounds(); }),
      heart (plugin, *wishlist),
      buyButton (plugin, applications, orders),
      tryButton (plugin, applications)
{
    // The viewport does not own content. content is a member and is destroyed with the page.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    titleLabel.setText (plugin->getName(), juce::dontSendNotification);
    const auto titleFont = Fonts::regular (titleFontHeight, headingKerning);
    titleLabel.setFont (titleFont);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    // A name too long for the header is cut with an ellipsis, never squeezed.
    titleLabel.setMinimumHorizontalScale (1.0f);
    content.addAndMakeVisible (titleLabel);
    // Measured once here. layOutNameAndCreator uses it as the name's natural width on every
    // resize.
    titleWidth = (int) std::ceil (titleFont.getStringWidthFloat (plugin->getName()));

    creatorLink = std::make_unique<FlatTextButton> ("by:", plugin->getAuthorName(), (int) linkFontHeight);
    creatorLink->setSearchLink ("creator:" + plugin->getAuthorName());
    content.addAndMakeVisible (*creatorLink);

    description.setText (plugin->getDescription());
    content.addAndMakeVisible (description);
    buildDetailRows();
    buildTagLinks();

    juce::StringArray images { plugin->getThumbnailLarge().toString (true) };
    images.addArray (plugin->getImages());
    slider.setSlides (images, plugin->getVideos());
    content.addAndMakeVisible (slider);

    buyButton.addListener (this);
    content.addAndMakeVisible (buyButton);
    content.addAndMakeVisible (tryButton);
    // In front of the header's texts, which a long name may carry under it.
    content.addAndMakeVisible (heart);
    backButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    backButton.addListener (this);
    backButton.setBounds (10, 10, 30, 30);
    backIcon.setInterceptsMouseClicks (false, false);
    backIcon.setBounds (-1, 3, 30, 30);
    backButton.addAndMakeVisible (backIcon);
    addAndMakeVisible (backButton);

    // The tiles start hidden and are shown only by relatedAssetsLoadedFor, once assets are found.
    for (int i = 0; i < numRelated; ++i)
    {
        auto* tile = relatedTiles.add (new ListElement (true, applications, badges));
        tile->addListener (this);
        content.addChildComponent (tile);
    }

    // This order fixes the indices the layout code uses: 0 description, 1 details, 2 related, 3
    // comments.
    for (const auto* title : { descriptionTitle, detailsTitle, relatedTitle, commentsTitle })
        content.addChildComponent (sections.add (new SubElement (title)));

    plugins->addListener (this);
    // The answer comes back through relatedAssetsLoadedFor and may be for another asset.
    plugins->fetchRelated (plugin);

    ratingsRequest = endpoints::createAssetRatingsRequest (plugin->getId());
    ratingsRequest->addListener (this)->start();

    // Listening to the asset lets the comment form appear as soon as the asset becomes owned.
    plugin->addListener (this);
    orders.addListener (this);

    // The page is laid out before the visibility pass. Until related assets are found, only the
    // related heading stays hidden.
    resized();
    for (auto* section : sections)
        section->setVisible (section->getTitle() != relatedTitle || hasRelated);
    // Shows the comment form at once if the asset is already owned and has no review text.
    updateRatingView();
}

DetailView::~DetailView()
{
    orders.removeListener (this);
    plugin->removeListener (this);

    // The request is released when its answer arrives, so only a request still running is detached
    // and cancelled here.
    if (ratingsRequest != nullptr)
    {
        ratingsRequest->removeListener (this);
        ratingsRequest->cancel();
    }

    plugins->removeListener (this);
}

void DetailView::buildDetailRows()
{
    const auto rows = DetailText::buildDetailRows (*plugin, applications.getActiveDeploymentTarget(),
                                                   applications.getActiveVersion());
    for (const auto& row : rows)
        content.addAndMakeVisible (detailRows.add (new DetailElement (row.first, row.second)));
}

void DetailView::buildTagLinks()
{
    for (const auto& tag : plugin->getTags())
    {
        auto* link = tagLinks.add (new FlatTextButton (" ", tag, (int) linkFontHeight));
        link->setSearchLink (tag);
        content.addAndMakeVisible (link);
    }
}

//==============================================================================
juce::Rectangle<int> DetailView::heading (int y) const
{
    return { 0, y, getWidth() - rightMargin, headingHeight };
}

void DetailView::layOutHeader()
{
    const auto w = getWidth();
    buyButton.setBounds (w - 220, 42, 120, 40);
    tryButton.setBounds (w - 320, 44, 80, 36);
    // The heart goes next to whichever button is leftmost on screen: the try button when its inner
    // button shows, otherwise the buy button.
    const auto x = tryButton.getInnerButton().isVisible() ? tryButton.getX() : buyButton.getX();
    heart.setBounds (x - 60, 37, 50, 50);
    layOutNameAndCreator (heart.getX() - headerGap);
}

void DetailView::layOutNameAndCreator (int right)
{
    // The name is what the page is read for: the creator link gives way first, down to its own
    // minimum, then the name; both are cut with an ellipsis and stay left of the heart at any width.
    const auto room = juce::jmax (0, right - titleLeft);
    // For right 400 the room is 404. With an ideal creator width of 150, the link's floor is 90.
    // If the name needs 310 with its border, that is exactly the 404 - 4 - 90 left, so the label
    // ends at 306 and the link gets x 310 and width 90.
    const auto creatorWidth = creatorLink->getIdealWidth();
    const auto creatorMinimum = juce::jmin (minimumCreatorWidth, creatorWidth);
    const auto nameWidth = titleWidth + titleLabel.getBorderSize().getLeftAndRight();
    const auto nameRoom = juce::jmax (0, room - creatorGap - creatorMinimum);
    titleLabel.setBounds (titleLeft, titleTop, juce::jmin (nameWidth, nameRoom), titleHeight);

    const auto creatorX = titleLabel.getRight() + creatorGap;
    // jlimit keeps the width at 0 when the label already reaches past right, and never lets it
    // exceed the link's ideal width.
    creatorLink->setBounds (creatorX, creatorTop, juce::jlimit (0, creatorWidth, right - creatorX), creatorHeight);
}

int DetailView::layOutDetails (int top)
{
    sections[1]->setBounds (heading (top + 20));
    // Two columns, each half the width left after the side margin. Rows fill the left column
    // first, then the right.
    const auto c = (getWidth() - sideMargin) / 2;

    for (int i = 0; i < detailRows.size(); ++i)
        detailRows[i]->setBounds ((i % 2) * c, top + 70 + rowPitch * (i / 2), c, rowHeight);

    // Ten rows take five lines, at top + 70, 130 and so on up to 310. The returned bottom is top +
    // 402, which leaves room below the last 50-pixel line.
    return top + 102 + rowPitch * (detailRows.size() / 2);
}

int DetailView::layOutTags (int top)
{
    const auto limit = getWidth() - rightMargin;
    auto x = tagLeft;
    auto y = top;

    for (int i = 0; i < tagLinks.size(); ++i)
    {
        const auto width = tagLinks[i]->getIdealWidth();
        // The first tag stays on the first line even if it is wider than the limit; only later
        // tags wrap. Each new line starts again at tagLeft, 25 pixels lower.
        if (i > 0 && x + width > limit)
        {
            x = tagLeft;
            y += tagLinePitch;
        }
        tagLinks[i]->setBounds (x, y, width, tagHeight);
        x += width + tagGap;
    }

    return y + 50;
}

int DetailView::layOutRelated (int top)
{
    // With no related assets the section takes no height, and its tiles keep their old bounds
    // while hidden.
    sections[2]->setVisible (hasRelated);
    if (! hasRelated)
        return top;

    sections[2]->setBounds (heading (top));
    // Three tiles, 30 pixels apart: for a width of 768 each tile is 200 wide, at x 4, 234 and 464.
    const auto t = (getWidth() - 168) / 3;

    for (int j = 0; j < numRelated; ++j)
        relatedTiles[j]->setBounds ((int) (j * (t + 30) + 4), top + 75, t, relatedHeight);

    return top + relatedBlock;
}

int DetailView::layOutComments (int top)
{
    sections[3]->setBounds (heading (top));
    auto y = top + 55;
    const auto width = getWidth() - rightMargin;

    for (auto* comment : comments)
    {
        // The editor gets the new width before its text height is read, because wrapping depends
        // on width. Its final height is set by Comment::resized when the comment's bounds are set
        // next.
        if (comment->getEditor().getWidth() != width)
            comment->getEditor().setSize (width, headingHeight);

        const auto height = comment->getTextHeight() + commentExtra;
        comment->setBounds (0, y, width, height);
        y += height + commentGap;
    }

    return y;
}

juce::Rectangle<int> DetailView::getSliderBounds (int width)
{
    const auto sliderWidth = width - rightMargin;
    // The height follows the width through the picture ratio, plus room for the thumbnail strip
    // below the picture.
    return { 0, sliderTop, sliderWidth, (int) (sliderWidth * ImageSlider::pictureRatio + sliderExtraHeight) };
}

void DetailView::resized()
{
    const auto w = getWidth();
    // The viewport starts after the side margin, and jmax keeps its width from going negative on a
    // narrow page.
    viewport.setBounds (sideMargin, 0, juce::jmax (0, w - sideMargin), getHeight());
    layOutHeader();

    slider.setBounds (getSliderBounds (w));
    const auto s = slider.getBottom();

    sections[0]->setBounds (heading (s + 20));
    description.setWidth ((float) (w - rightMargin));
    description.setBounds (0, s + 70, w - rightMargin, (int) (description.getTextHeight() + 20));

    // Each step starts where the previous one ended: details under the description, tags under the
    // details, related under the tags, and comments under related.
    auto y = layOutTags (layOutDetails (description.getBottom()));
    y = layOutComments (layOutRelated (y)) + 20;

    if (ratingView != nullptr)
    {
        ratingView->setBounds (0, y, w - rightMargin, ratingViewHeight);
        y += ratingViewHeight;
    }

    // The content's size sets how far the viewport scrolls, with 50 pixels left free below the
    // last part.
    content.setSize (w - 10, y + 50);
}

//==============================================================================
void DetailView::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
    {
        if (onBack)
            onBack();
        return;
    }

    // A tile not yet given an asset ignores clicks. Any other tile passes its asset to
    // selectPlugin.
    for (auto* tile : relatedTiles)
        if (button == tile && tile->getPlugin() != nullptr)
            selectPlugin (tile->getPlugin());
}

void DetailView::relatedAssetsLoadedFor (const juce::String& assetId, juce::StringArray ids)
{
    // Another page asked after this one and so replaced its question: ask again for this asset.
    if (assetId != plugin->getId())
    {
        plugins->fetchRelated (plugin);
        return;
    }

    // Stops listening once its own answer has come, so later answers meant for other pages are
    // ignored.
    plugins->removeListener (this);

    juce::Array<std::shared_ptr<Plugin>> found;
    // Ids that the plugin manager does not know are dropped.
    for (const auto& id : ids)
        if (auto asset = plugins->findPlugin (id))
            found.add (asset);

    hasRelated = ! found.isEmpty();
    // The page is laid out again only when the related section appears. The tiles are then filled
    // and shown.
    if (hasRelated)
        resized();

    // At most three tiles are filled. Any extra assets found are not shown, and unused tiles stay
    // hidden.
    for (int j = 0; j < juce::jmin (found.size(), numRelated); ++j)
    {
        auto* tile = relatedTiles[j];
        tile->setPlugin (found[j], false);
        tile->loadThumbnail();
        tile->getSprite().setUrl (found[j]->getSprite());
        tile->setVisible (true);
    }
}

void DetailView::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    if (request != ratingsRequest)
        return;

    // Released before the status check, so a failed answer also ends the loading state and leaves
    // the page without comments.
    ratingsRequest.reset();

    if (response != nullptr && response->getStatus() == 200)
        showRatings (response->getJson());
}

void DetailView::showRatings (const juce::var& json)
{
    // The list may arrive bare or inside an object under "data".
    const auto& data = json.isArray() ? json : json["data"];
    ratings = Rating::parseList (data);
    const auto now = (double) juce::Time::currentTimeMillis();

    for (const auto& rating : ratings)
    {
        // The current time is read once for all comments. A comment created 90,000 milliseconds
        // ago gets an age of 90 seconds, shown as "1 min ago".
        auto* comment = comments.add (new Comment (rating, (now - (double) rating->createdAt) / millisecondsPerSecond));
        content.addAndMakeVisible (comment);
    }

    resized();
}

void DetailView::updateRatingView()
{
    // The form appears only for an owned asset whose user rating has no text, and at most once.
    // This method never removes it.
    if (! plugin->isOwned() || plugin->getUserRating().description.isNotEmpty() || ratingView != nullptr)
        return;

    // Without a signed-in user, the form gets an empty name.
    ratingView = std::make_unique<RatingView> (plugin, user != nullptr ? user->getFirstName() : juce::String());
    content.addAndMakeVisible (*ratingView);
    resized();
}

void DetailView::orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order>)
{
    // The slider switches back to its first thumbnail only for a non-null order with a non-zero
    // total while a video is on screen. Free orders, or a slider with no thumbnails, leave it as
    // it is.
    if (order != nullptr && order->getTotalAmount() != 0.0f && slider.isVideoShown()
        && ! slider.getThumbnails().isEmpty())
        slider.select (slider.getThumbnails().getFirst());
}
