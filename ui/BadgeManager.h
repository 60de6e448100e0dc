#pragma once

#include "service/XmlRequest.h"
#include "ui/Badge.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** The table of badges, downloaded once per run as badges.xml from the store's media host, and
    the maker of the tiles' Badge components. Main thread. */
class BadgeManager : public Request::Listener
{
public:
    struct Entry
    {
        juce::String tag;
        juce::String label;
        juce::uint32 colour = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void badgesChanged() {}
    };

    BadgeManager();
    ~BadgeManager() override;

    /** Starts the download; does nothing when it has been started before. */
    void fetchBadges();

    /** A badge for the first entry whose tag equals the tag exactly, or none. */
    std::unique_ptr<Badge> createBadge (const juce::String& tag) const;

    const std::vector<Entry>& getEntries() const { return entries; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response>) override;

    /** The entries of a badges document: every child of the root is one badge; entries without a
        tag or a colour are left out. */
    static std::vector<Entry> parse (const juce::XmlElement& root);
    /** Every hexadecimal digit shifted in, anything else skipped; the low 32 bits as ARGB. */
    static juce::uint32 parseColour (const juce::String& text);

private:
    std::vector<Entry> entries;
    std::shared_ptr<XmlRequest> request;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (BadgeManager)
};
