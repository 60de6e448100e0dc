#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/** The user's wishlist: asset ids in the order they were added, kept in the file wishlist.data of
    the data folder (the ids joined by "|") and written on every change. Main thread only. */
class WishlistManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void wishlistChanged() {}
    };

    static constexpr const char* fileName = "wishlist.data";

    /** Reads the list from the data folder's wishlist file. */
    WishlistManager();
    /** Reads the list from the given file, which it then keeps. */
    explicit WishlistManager (const juce::File& file);

    const juce::StringArray& getIds() const { return ids; }
    int size() const { return ids.size(); }
    bool contains (const juce::String& id) const;

    /** Appends the id unless present; saves and notifies either way. An empty id or one holding
        the file's separator "|" is not stored: nothing is saved or notified. */
    void add (const juce::String& id);
    /** Removes every entry equal to the id; saves and notifies either way. */
    void remove (const juce::String& id);
    void save();
    /** Reads the file again, then notifies. */
    void reload();
    /** Empties the list and deletes the file, then notifies (sign-out). */
    void clear();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::File& getFile() const { return file; }

private:
    void read();
    void sendChanged();

    juce::ListenerList<Listener> listeners;
    juce::StringArray ids;
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE (WishlistManager)
};
