/*
 * Builds the service's requests and addresses. createApiRequest joins the configured API base, a
 * version and a path, and adds the App-Version header. The helpers then choose the method and add
 * form parameters. They attach the access token always (signed), only when someone is signed in
 * (open), or not at all. Identifiers from outside are escaped into single path segments, while
 * query text written here stays as it is. Media files, downloads and the register and update
 * addresses build their URLs on their own.
 */
#include "service/Endpoints.h"

#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SystemInfo.h"
#include "service/AccessToken.h"
#include "service/ProductInfo.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"

#include <juce_cryptography/juce_cryptography.h>

namespace endpoints
{
namespace
{
constexpr const char* statsChecksumSuffix = "zvk";
constexpr const char* mediaPath = "/storage/app/media/";
constexpr const char* relatedPageSize = "3";
// The catalogue is asked for as one page of up to 2000 assets, with tags, bundles, their scopes
// and the author.
constexpr const char* catalogueQuery = "assets?include=tags,bundles,bundles.scopes,author&page[number]=1&page[size]=2000";

/** Outside text that becomes one segment of a path: "/", "?" and "#" cannot change the address. */
juce::String pathSegment (const juce::String& text)
{
    // For example "a/b" becomes "a%2Fb", so it stays one segment.
    return juce::URL::addEscapeChars (text, true);
}

void addBearer (Request& request)
{
    // The token is read when the request is built, so signing in later does not change a request
    // already made.
    request.addHeader ("Authorization", "Bearer " + AccessToken::get());
}

void addBearerWhenSignedIn (Request& request)
{
    if (! AccessToken::isEmpty())
        addBearer (request);
}

// Login sends the hash and the identifier as "machine_id". Stats sends neither here, only the
// three system fields.
void addSystemFields (Request& request, bool withHash, const char* identifierName)
{
    request.addParameter ("system_os", getSystemOs());
    request.addParameter ("system_version", SystemInfo::getOperatingSystemName());
    request.addParameter ("system_name", SystemInfo::getComputerHostName());

    if (withHash)
        request.addParameter ("system_hash", MachineFingerprint::get());

    if (identifierName != nullptr)
        request.addParameter (identifierName, MachineIdentifier::get());
}

std::shared_ptr<Request> createSignedPost (const juce::String& path)
{
    auto request = createApiRequest (path, "v1");
    request->setMethod (Request::Post);
    addBearer (*request);
    return request;
}

std::shared_ptr<Request> createSignedGet (const juce::String& path)
{
    auto request = createApiRequest (path, "v1");
    addBearer (*request);
    return request;
}

std::shared_ptr<Request> createOpenGet (const juce::String& path, const juce::String& version)
{
    auto request = createApiRequest (path, version);
    addBearerWhenSignedIn (*request);
    return request;
}

void addValues (Request& request, const juce::NamedValueSet& values)
{
    // Each value becomes text through var::toString, under its name as given.
    for (const auto& value : values)
        request.addParameter (value.name.toString(), value.value.toString());
}

std::shared_ptr<XmlRequest> createMediaRequest (const juce::String& fileName)
{
    // Joins the base without parameters, the media path and the unescaped file name as plain text,
    // and takes the reply as text.
    auto request = RequestPool::getInstance()->createXmlRequest (
        juce::URL (ServiceConfig::get().getApiBaseUrl().toString (false) + mediaPath + fileName));
    request->setResponseKind (Request::Text);
    return request;
}
}

juce::String getSystemOs()
{
    return ProductInfo::getSystemOs();
}

juce::String createBearerHeader()
{
    return "Authorization: Bearer " + AccessToken::get();
}

std::shared_ptr<Request> createApiRequest (const juce::String& path, const juce::String& version)
{
    // For version "v1" and path "user", the address is the API base followed by "v1/user".
    auto request = RequestPool::getInstance()->createRequest (
        ServiceConfig::get().getApiBaseUrl().getChildURL (version + "/" + path));
    request->addHeader ("App-Version", ProductInfo::getVersion());
    return request;
}

std::shared_ptr<Request> createLoginRequest (const juce::String& username, const juce::String& password)
{
    // Carries no bearer, unlike the signed posts. It sends the credentials with the system fields
    // and the hash.
    auto request = createApiRequest ("desktop/token", "v1");
    request->setMethod (Request::Post);
    addSystemFields (*request, true, "machine_id");
    request->addParameter ("app_version", appVersionParameter);
    request->addParameter ("username", username);
    request->addParameter ("password", password);
    return request;
}

std::shared_ptr<Request> createProfileRequest() { return createSignedGet ("user"); }
std::shared_ptr<Request> createLogoutRequest() { return createSignedPost ("user/logout"); }
std::shared_ptr<Request> createUserStoreRequest() { return createSignedGet ("user/store"); }

juce::String createStatsChecksum()
{
    // The MD5 of the fingerprint followed by "zvk", as UTF-8, written as 32 hex digits.
    return juce::MD5 ((MachineFingerprint::get() + statsChecksumSuffix).toUTF8()).toHexString();
}

std::shared_ptr<Request> createStatsRequest (const std::vector<StatsHost>& hosts)
{
    auto request = createSignedPost ("desktop/stats");
    addSystemFields (*request, false, nullptr);
    request->addParameter ("c", createStatsChecksum());
    request->addParameter ("c2", MachineIdentifier::get());
    request->addParameter ("app_version", appVersionParameter);

    // Each host gets indexed fields. With two hosts, the second's are applications[1][name],
    // applications[1][version] and applications[1][active], "1" or "0".
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const auto prefix = "applications[" + juce::String ((int) i) + "]";
        request->addParameter (prefix + "[name]", hosts[i].name);
        request->addParameter (prefix + "[version]", hosts[i].version);
        request->addParameter (prefix + "[active]", hosts[i].active ? "1" : "0");
    }

    return request;
}

std::shared_ptr<Request> createRateAssetRequest (const juce::String& assetId, double rating, const juce::String& description)
{
    auto request = createSignedPost ("user/ratings");
    request->addParameter ("asset_id", assetId);

    // A rating outside 0 to 1, such as −1 or 1.5, is left out; 0.5 is sent as "0.5".
    if (rating >= 0.0 && rating <= 1.0)
        request->addParameter ("rating", juce::String (rating));

    // An empty description is left out too.
    if (description.isNotEmpty())
        request->addParameter ("description", description);

    return request;
}

std::shared_ptr<Request> createAssetRatingsRequest (const juce::String& assetId)
{
    return createOpenGet ("assets/" + pathSegment (assetId) + "/ratings", "v1");
}

std::shared_ptr<Request> createFeedbackRequest (const juce::String& text)
{
    auto request = createSignedPost ("user/feedback");
    request->addParameter ("feedback", text);
    return request;
}

std::shared_ptr<Request> createAutoCompleteRequest() { return createApiRequest ("autocomplete", "v1"); }
std::shared_ptr<Request> createCatalogueRequest() { return createOpenGet (catalogueQuery, "v4"); }

std::shared_ptr<Request> createAssetRequest (const juce::String& assetId, const juce::String& include)
{
    // Only the asset id is escaped; include goes into the query as given.
    return createOpenGet ("user/assets/" + pathSegment (assetId) + "?include=" + include, "v1");
}

std::shared_ptr<Request> createRelatedAssetsRequest (const juce::String& assetId)
{
    // Asks for the first page of three related assets.
    return createOpenGet ("assets/" + pathSegment (assetId) + "/related?page[number]=1&page[size]=" + relatedPageSize, "v1");
}

std::shared_ptr<Request> createOrderRequest (const juce::String& assetId)
{
    auto request = createSignedPost ("user/orders");
    request->addParameter ("asset_id", assetId);
    // The payment method type is sent with an empty value.
    request->addParameter ("payment_method_type", {});
    return request;
}

std::shared_ptr<Request> createGetOrderRequest (const juce::String& orderId)
{
    return createSignedGet ("user/orders/" + pathSegment (orderId));
}

std::shared_ptr<Request> createUpdateOrderRequest (const juce::String& orderId, const juce::NamedValueSet& values)
{
    auto request = createSignedPost ("user/orders/" + pathSegment (orderId));
    addValues (*request, values);
    return request;
}

std::shared_ptr<Request> createPayOrderRequest (const juce::String& orderId, const juce::NamedValueSet& values)
{
    auto request = createSignedPost ("user/orders/" + pathSegment (orderId) + "/pay");
    addValues (*request, values);
    return request;
}

std::shared_ptr<Request> createEmailLookupRequest (const juce::String& address)
{
    // Sent without a bearer, with the address escaped into one path segment.
    return createApiRequest ("users/email/" + pathSegment (address), "v1");
}

std::shared_ptr<Request> createDownloadRequest (const juce::URL& url, const juce::File& file)
{
    // The URL is used as given, without the API base or the App-Version header. The bearer is
    // always added, the reply goes to the file and the redirect limit is zero.
    auto request = RequestPool::getInstance()->createRequest (url);
    addBearer (*request);
    request->setResponseKind (Request::File);
    request->setTargetFile (file, false);
    request->setMaxRedirects (0);
    return request;
}

std::shared_ptr<XmlRequest> createFrontpageRequest() { return createMediaRequest ("frontpage.xml"); }
std::shared_ptr<XmlRequest> createBadgesRequest() { return createMediaRequest ("badges.xml"); }

juce::URL createRegisterUrl()
{
    // An address for the pages site rather than a request. It carries the system fields, the hash,
    // the identifier as "system_id", the app version and skip_billing=1.
    return ServiceConfig::get().getPagesBaseUrl()
        .getChildURL ("inapp/register")
        .withParameter ("system_os", getSystemOs())
        .withParameter ("system_version", SystemInfo::getOperatingSystemName())
        .withParameter ("system_name", SystemInfo::getComputerHostName())
        .withParameter ("system_hash", MachineFingerprint::get())
        .withParameter ("system_id", MachineIdentifier::get())
        .withParameter ("app_version", appVersionParameter)
        .withParameter ("skip_billing", "1");
}

juce::URL createUpdateFeedUrl (const juce::String& version)
{
    // Gives <API base>/<version>/bundles/<system os>/<app version>/cast.
    return ServiceConfig::get().getApiBaseUrl().getChildURL (version + "/" + "bundles/" + getSystemOs() + "/"
                                                             + appVersionParameter + "/" + "cast");
}
}
