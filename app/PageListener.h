#pragma once

#include <juce_core/juce_core.h>

/** Hears which page the main window shows, named by the sidebar item that the page belongs to. */
class PageListener
{
public:
    virtual ~PageListener() = default;

    /** Called after each switch of the page shown, with the name of the sidebar item it belongs
        to: the item's own page, or an asset page opened from a page of that item. Empty for the
        start page and for pages that no item leads to, such as an asset page opened by a link. */
    virtual void pageShown (const juce::String& itemName) = 0;
};
