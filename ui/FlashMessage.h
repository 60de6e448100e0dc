#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>

/** The program's transient message banner: a short text shows for some seconds in a strip over
    the top bar; messages raised meanwhile wait and follow in order. */
class FlashMessage : public juce::DeletedAtShutdown
{
public:
    /** Every caller shows its message this long. */
    static constexpr float defaultSeconds = 2.0f;

    /** Milliseconds since 1970. */
    using Clock = std::function<juce::int64()>;

    struct Entry
    {
        juce::String text;
        float seconds = defaultSeconds;
    };

    /** The banner that the main component lays over the top bar. */
    class MessageComponent : public juce::Component,
                             private juce::Timer
    {
    public:
        static constexpr int tickIntervalMs = 100;
        static constexpr float labelHeight = 18.0f;

        explicit MessageComponent (FlashMessage& owner);

        /** Where the banner lies in a window of the given width. */
        static juce::Rectangle<int> getBoundsInWindow (int windowWidth);

        void showEntry (Entry& entry);
        const Entry* getCurrent() const { return current; }
        juce::String getText() const { return label.getText(); }

        void resized() override;
        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override;
        void advance();

        juce::Label label;
        FlashMessage& owner;
        Entry* current = nullptr;
        juce::int64 startTime = 0;

        JUCE_DECLARE_NON_COPYABLE (MessageComponent)
    };

    /** The banner's owner, made on first use; null while it is being made or after shutdown. */
    static FlashMessage* getInstance();

    ~FlashMessage() override;

    /** Raises a message (main thread). */
    static void show (const juce::String& text, float seconds = defaultSeconds);

    MessageComponent& getBanner() { return *banner; }
    int getNumQueued() const { return (int) queue.size(); }

    /** Tests replace the wall clock. */
    void setClock (Clock newClock);
    juce::int64 now() const { return clock(); }

private:
    FlashMessage();

    void raise (const juce::String& text, float seconds);
    void finishFirst();
    Entry* getFirst() const;

    std::deque<std::unique_ptr<Entry>> queue;
    std::unique_ptr<MessageComponent> banner;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (FlashMessage)
};
