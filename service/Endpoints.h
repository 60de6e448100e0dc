#pragma once

#include "service/ImageRequest.h"
#include "service/Request.h"
#include "service/XmlRequest.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Builders of every call to the store's web service. Each returns a configured request that is not
    started yet, or an address. Main thread. */
namespace endpoints
{
/** One host application as the statistics call reports it. */
struct StatsHost
{
    juce::String name;
    juce::String version;  ///< four numbers joined by "."
    bool active = false;
};

constexpr const char* appVersionParameter = "1.0.103";

std::shared_ptr<Request> createApiRequest (const juce::String& path, const juce::String& version);
juce::String createBearerHeader();
juce::String getSystemOs();

std::shared_ptr<Request> createLoginRequest (const juce::String& username, const juce::String& password);
std::shared_ptr<Request> createProfileRequest();
std::shared_ptr<Request> createLogoutRequest();
std::shared_ptr<Request> createUserStoreRequest();
std::shared_ptr<Request> createStatsRequest (const std::vector<StatsHost>& hosts);
std::shared_ptr<Request> createRateAssetRequest (const juce::String& assetId, double rating, const juce::String& description);
std::shared_ptr<Request> createAssetRatingsRequest (const juce::String& assetId);
std::shared_ptr<Request> createFeedbackRequest (const juce::String& text);
std::shared_ptr<Request> createAutoCompleteRequest();
std::shared_ptr<Request> createCatalogueRequest();
std::shared_ptr<Request> createAssetRequest (const juce::String& assetId, const juce::String& include);
std::shared_ptr<Request> createRelatedAssetsRequest (const juce::String& assetId);
std::shared_ptr<Request> createOrderRequest (const juce::String& assetId);
std::shared_ptr<Request> createGetOrderRequest (const juce::String& orderId);
std::shared_ptr<Request> createUpdateOrderRequest (const juce::String& orderId, const juce::NamedValueSet& values);
std::shared_ptr<Request> createPayOrderRequest (const juce::String& orderId, const juce::NamedValueSet& values);
std::shared_ptr<Request> createEmailLookupRequest (const juce::String& address);

std::shared_ptr<Request> createDownloadRequest (const juce::URL& url, const juce::File& file);
std::shared_ptr<XmlRequest> createFrontpageRequest();
std::shared_ptr<XmlRequest> createBadgesRequest();

juce::URL createRegisterUrl();
juce::URL createUpdateFeedUrl (const juce::String& version);

/** The MD5 of the machine fingerprint and the program's suffix, as the statistics call sends it. */
juce::String createStatsChecksum();
}
