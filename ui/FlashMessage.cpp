/*
 * Keeps a process-wide FIFO of messages and one banner component. raise appends an entry and shows
 * it at once only when the queue was empty; otherwise it waits. The banner holds a raw pointer to
 * the front entry, which stays valid because each entry lives in its own unique_ptr until it is
 * popped. Every 100 ms the banner compares the replaceable clock with its start time; once the
 * entry's seconds have passed, advance hides it, pops it and shows the next.
 */
#include "ui/FlashMessage.h"

#include "service/ShutdownSingleton.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
constexpr double millisecondsToSeconds = 0.001;
constexpr int bannerLeft = 216;
constexpr int bannerTop = 25;
// Example: a 1000 px wide window gives a banner at x 216, y 25, 758 px wide and 25 px high.
constexpr int bannerWidthShortfall = 242;
constexpr int bannerHeight = 25;
}

FlashMessage* FlashMessage::getInstance()
{
    return ShutdownSingleton<FlashMessage>::get ([] { return new FlashMessage(); });
}

FlashMessage::FlashMessage()
    : banner (std::make_unique<MessageComponent> (*this)),
      clock ([] { return juce::Time::currentTimeMillis(); })
{
}

FlashMessage::~FlashMessage()
{
    // The banner goes first, while the entries its pointer refers to still exist.
    banner.reset();
    queue.clear();
    ShutdownSingleton<FlashMessage>::instanceDeleted (this);
}

void FlashMessage::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

void FlashMessage::show (const juce::String& text, float seconds)
{
    // getInstance gives null while the holder is being made or after shutdown, and the message is
    // then dropped.
    if (auto* flash = getInstance())
        flash->raise (text, seconds);
}

void FlashMessage::raise (const juce::String& text, float seconds)
{
    auto entry = std::make_unique<Entry>();
    entry->text = text;
    entry->seconds = seconds;

    auto* raised = entry.get();
    // Only a message raised into an empty queue is shown now; the others are shown by advance.
    const auto wasIdle = queue.empty();
    queue.push_back (std::move (entry));

    if (wasIdle)
        banner->showEntry (*raised);
}

FlashMessage::Entry* FlashMessage::getFirst() const
{
    return queue.empty() ? nullptr : queue.front().get();
}

void FlashMessage::finishFirst()
{
    if (! queue.empty())
        queue.pop_front();
}

FlashMessage::MessageComponent::MessageComponent (FlashMessage& ownerToUse) : owner (ownerToUse)
{
    label.setFont (Fonts::regular (labelHeight));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    setVisible (false);
}

juce::Rectangle<int> FlashMessage::MessageComponent::getBoundsInWindow (int windowWidth)
{
    return { bannerLeft, bannerTop, windowWidth - bannerWidthShortfall, bannerHeight };
}

void FlashMessage::MessageComponent::showEntry (Entry& entry)
{
    // An entry already on screen is not replaced; the next one waits for advance.
    if (current != nullptr)
        return;

    current = &entry;
    label.setText (entry.text, juce::dontSendNotification);
    startTime = owner.now();
    startTimer (tickIntervalMs);
    setVisible (true);
}

void FlashMessage::MessageComponent::timerCallback()
{
    // Example: seconds 2, start 1000 ms and now 3000 ms give 2.0 ≥ 2, so the entry ends; with 100
    // ms ticks it can stay up to about 100 ms longer.
    if (current != nullptr && (double) (owner.now() - startTime) * millisecondsToSeconds >= current->seconds)
        advance();
}

void FlashMessage::MessageComponent::advance()
{
    if (current == nullptr)
        return;

    stopTimer();
    setVisible (false);
    // current is cleared before the front entry is freed, and so that showEntry below does not
    // return early.
    current = nullptr;
    owner.finishFirst();

    if (auto* next = owner.getFirst())
        showEntry (*next);
}

void FlashMessage::MessageComponent::resized()
{
    label.setBounds (getLocalBounds());
}

void FlashMessage::MessageComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::strip));
}
