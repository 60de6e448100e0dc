#pragma once

#include "service/EventBase.h"
#include "service/OwnedAsset.h"
#include "service/Request.h"
#include "service/StoreListener.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The assets the signed-in user owns, as the store's service reports them. Each new list is
    compared with the previous one and announced to the listeners. Owned by the signed-in user;
    main thread only. */
class Store : public Request::Listener,
              public EventBase<StoreListener>
{
public:
    Store() = default;
    /** Detaches from the request in flight and cancels it. */
    ~Store() override;

    /** Requests the owned-asset list, unless a request is already in flight. */
    void refresh();

    /** Replaces the list and announces the owned, added and removed ids. */
    void update (const std::vector<OwnedAsset>& newRecords);

    /** Forgets the account's list: drops the request in flight, so that an answer meant for it
        cannot arrive later, and announces an empty list. */
    void reset();

    const std::vector<OwnedAsset>& getOwnedAssets() const { return ownedAssets; }
    /** The record with this id, or null. */
    const OwnedAsset* findOwnedAsset (const juce::String& id) const;
    bool isRefreshing() const { return storeRequest != nullptr; }

    /** Reads the service's "data": an array of objects each with a non-empty "id" (text or
        number) and a "name". Any other shape fails as a whole and leaves the records untouched. */
    static bool decode (const juce::var& data, std::vector<OwnedAsset>& records);

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;

private:
    void dropRequest();

    std::vector<OwnedAsset> ownedAssets;
    std::shared_ptr<Request> storeRequest;

    JUCE_DECLARE_NON_COPYABLE (Store)
};
