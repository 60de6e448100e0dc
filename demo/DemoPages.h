#pragma once

#include "demo/DemoOrders.h"

/** The in-app web pages of the demo store: registration and card checkout, whose buttons end on
    the result page that the client's embedded browser recognises. Every page says plainly that it
    is a demo store. */
namespace demopages
{
/** The registration form; hidden fields carry the client's parameters back on submit. */
juce::String registerPage (const juce::String& email, const juce::String& error);
/** The card form for an order waiting for payment; Pay and Cancel end on the result page. */
juce::String checkoutPage (const DemoOrders::Order& order, const juce::String& message);
/** What a plain browser shows for a result page (the client's browser never loads it). */
juce::String resultPage (bool completed);
juce::String notFoundPage();
/** The answer to a form sent from a page that is not the store's own. */
juce::String foreignFormPage();
/** A page of the store's web site, which the demo only names. */
juce::String webSitePage (const juce::String& path);
/** The store's home page: what it is and what it serves. */
juce::String indexPage();

/** The result page address on the given origin, with the parameters in order, each escaped. */
juce::String resultAddress (const juce::String& origin, const juce::StringPairArray& parameters);
}
