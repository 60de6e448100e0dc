#pragma once

#include "service/ImageRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** One picture fetched from a URL and kept in the image cache folder, so that a picture seen once
    shows again without network access. A cached file is read, decoded and fitted to the component's
    size on a worker, as a download is, so it arrives after setUrl unless the picture at that size is
    still in memory; then it shows at once. A cache file that does not decode is fetched again. */
class WebImage : public juce::Component,
                 public Request::Listener
{
public:
    /** Reloads after a failed load, until one succeeds. */
    static constexpr int maxRetries = 4;
    static constexpr float cornerRadius = 5.0f;

    WebImage();
    ~WebImage() override;

    /** Shows the picture of the URL; the suffix tells several cache files of one URL apart. The same
        URL and suffix again leave the picture (or its load) alone. Only http and https are fetched. */
    void setUrl (juce::URL newUrl, const juce::String& suffix = {});

    void setPlacement (int flags) { placement = flags; }
    void setBackgroundColour (juce::Colour colour);
    void clearBackgroundColour() { hasBackground = false; }
    void setCornerColour (juce::Colour colour);

    const juce::Image& getImage() const { return image; }
    bool isLoading() const { return request != nullptr; }
    int getRetryCount() const { return retryCount; }
    const juce::File& getCacheFile() const { return cacheFile; }

    void paint (juce::Graphics&) override;
    void resized() override {}

    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response>) override;

    /** Called after a request has delivered a picture, downloaded or read from the cache file (not
        for one still in memory). */
    std::function<void (WebImage&)> onLoaded;

private:
    void dropRequest();
    /** Remembers the component's size as the one the picture is fitted to. */
    std::shared_ptr<ImageRequest> makeRequest (const juce::URL& source);
    bool isFittedToSize() const;
    void paintImage (juce::Graphics&) const;
    void paintCorners (juce::Graphics&) const;

    int retryCount = 0;
    juce::Colour cornerColour, backgroundColour;
    bool hasBackground = false;
    bool hasCorners = false;
    juce::File cacheFile;
    juce::URL url;
    juce::String suffix;
    juce::String key;
    juce::Image image;
    int placement = juce::RectanglePlacement::stretchToFit;
    juce::Point<int> fittedSize;
    std::shared_ptr<ImageRequest> request;

    JUCE_DECLARE_NON_COPYABLE (WebImage)
};
