#pragma once

#include "ui/WebImage.h"
#include "views/FrontPageItem.h"

/** A front-page tile showing a picture over its whole area. */
class FrontPageImageItem : public FrontPageItem
{
public:
    FrontPageImageItem (const juce::String& title, const juce::String& imageUrl, const juce::String& tag);

    void resized() override;

    WebImage& getImage() { return image; }

private:
    WebImage image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontPageImageItem)
};
