/*
 * Builds an Address from a parsed JSON object, reading six snake_case keys through the catalogue
 * text reader; a value that is not an object yields an empty pointer.
 */
#include "catalogue/Address.h"

#include "catalogue/CatalogueJson.h"

std::shared_ptr<Address> Address::fromVar (const juce::var& json)
{
    if (json.getDynamicObject() == nullptr)
        return {};

    auto result = std::make_shared<Address>();
    result->line1 = cataloguejson::readText (json["line1"]);
    result->line2 = cataloguejson::readText (json["line2"]);
    result->city = cataloguejson::readText (json["city"]);
    result->postalCode = cataloguejson::readText (json["postal_code"]);
    result->region = cataloguejson::readText (json["region"]);
    result->countryCode = cataloguejson::readText (json["country_code"]);
    return result;
}
