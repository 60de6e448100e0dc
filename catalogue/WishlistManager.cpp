#include "catalogue/WishlistManager.h"

#include "platform/Utf8Text.h"
#include "service/AppDataFolder.h"
#include "service/FileReplacement.h"

namespace
{
constexpr const char* separator = "|";
}

WishlistManager::WishlistManager() : WishlistManager (getAppDataFolder().getChildFile (fileName))
{
}

WishlistManager::WishlistManager (const juce::File& wishlistFile) : file (wishlistFile)
{
    read();
}

void WishlistManager::read()
{
    if (file == juce::File() || ! file.existsAsFile())
        return;

    // The file lies on disk where anything may change it: its bytes reach the framework's string
    // functions only as checked text.
    ids = juce::StringArray::fromTokens (Utf8Text::readFile (file), separator, {});
}

bool WishlistManager::contains (const juce::String& id) const
{
    return ids.contains (id);
}

void WishlistManager::add (const juce::String& id)
{
    // The file separates ids by this character: an id holding it would read back as two, and a
    // list of one empty id as no list. Text that is no well-formed UTF-8 (a lone surrogate from an
    // escaped reply) would make the whole file read back as other text.
    if (id.isEmpty() || id.contains (separator) || ! Utf8Text::isWellFormed (id.toRawUTF8(), id.getNumBytesAsUTF8()))
        return;

    ids.addIfNotAlreadyThere (id);
    save();
    sendChanged();
}

void WishlistManager::remove (const juce::String& id)
{
    ids.removeString (id);
    save();
    sendChanged();
}

void WishlistManager::save()
{
    // A folder in the file's place is the user's: it is neither replaced nor deleted.
    if (file == juce::File() || file.isDirectory())
        return;

    const auto text = ids.joinIntoString (separator);
    FileReplacement::replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void WishlistManager::reload()
{
    read();
    sendChanged();
}

void WishlistManager::clear()
{
    ids.clear();

    if (file.existsAsFile())
        file.deleteFile();

    // Whatever shows the list or its size (the sidebar's count, the wishlist page) must not go on
    // showing the ids of an account that signed out.
    sendChanged();
}

void WishlistManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void WishlistManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void WishlistManager::sendChanged()
{
    listeners.call ([] (Listener& l) { l.wishlistChanged(); });
}
