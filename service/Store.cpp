/*
 * Keeps the signed-in user's owned-asset list in step with the service. refresh starts one request
 * at a time, and requestFinished accepts only the answer to the request still held. It decodes the
 * "data" array and hands the records to update, which compares them with the previous list by id
 * and tells each listener. reset and the destructor go through dropRequest, so a request they
 * abandon never delivers a list.
 */
#include "service/Store.h"

#include "service/Endpoints.h"

#include <spdlog/spdlog.h>

namespace
{
// Only a 200 answer is decoded; any other status, 204 included, keeps the current list and
// announces nothing.
constexpr int statusOk = 200;

/** An id is a text or a whole number; anything else is no id. */
juce::String readId (const juce::var& value)
{
    // A fractional number gives an empty text, which decode takes as no id.
    if (value.isString() || value.isInt() || value.isInt64())
        return value.toString();

    return {};
}

juce::StringArray idsOf (const std::vector<OwnedAsset>& records)
{
    juce::StringArray ids;

    for (const auto& record : records)
        ids.add (record.id);

    return ids;
}

/** The ids of the first list, in its order, that the second lacks. */
juce::StringArray idsMissingFrom (const std::vector<OwnedAsset>& records, const juce::StringArray& others)
{
    juce::StringArray missing;

    for (const auto& record : records)
        if (! others.contains (record.id))
            missing.add (record.id);

    return missing;
}
}

Store::~Store()
{
    dropRequest();
}

void Store::refresh()
{
    if (storeRequest != nullptr)
        return;

    storeRequest = endpoints::createUserStoreRequest();
    storeRequest->addListener (this);
    storeRequest->start();
}

void Store::update (const std::vector<OwnedAsset>& newRecords)
{
    // Both differences are taken before the list is replaced, as each needs the old one: old a, b
    // and new b, c give removed a, added c and owned b, c.
    const auto removedIds = idsMissingFrom (ownedAssets, idsOf (newRecords));
    const auto addedIds = idsMissingFrom (newRecords, idsOf (ownedAssets));
    const auto ownedIds = idsOf (newRecords);

    ownedAssets = newRecords;
    callListeners ([&] (StoreListener& l) { l.storeChanged (ownedIds, addedIds, removedIds); });
}

void Store::reset()
{
    dropRequest();
    update ({});
}

const OwnedAsset* Store::findOwnedAsset (const juce::String& id) const
{
    for (const auto& record : ownedAssets)
        if (record.id == id)
            return &record;

    return nullptr;
}

bool Store::decode (const juce::var& data, std::vector<OwnedAsset>& records)
{
    const auto* list = data.getArray();

    if (list == nullptr)
        return false;

    std::vector<OwnedAsset> decoded;

    for (const auto& element : *list)
    {
        const auto id = readId (element["id"]);

        if (element.getDynamicObject() == nullptr || id.isEmpty())
            return false;

        // A name that is missing or not text becomes an empty name rather than failing the
        // element.
        decoded.push_back ({ id, element["name"].isString() ? element["name"].toString() : juce::String() });
    }

    records = std::move (decoded);
    return true;
}

void Store::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    // An answer to a request this object has dropped, or to any other request, is ignored.
    if (request != storeRequest)
        return;

    // Released before the status is checked, so a failed answer still lets the next refresh start.
    dropRequest();

    if (! response->isOk() || response->getStatus() != statusOk)
        return;

    std::vector<OwnedAsset> records;

    if (! decode (response->getJson()["data"], records))
    {
        spdlog::warn ("owned-asset list could not be read");
        return;
    }

    update (records);
}

void Store::dropRequest()
{
    if (storeRequest == nullptr)
        return;

    storeRequest->removeListener (this);
    storeRequest->cancel();
    storeRequest = nullptr;
}
