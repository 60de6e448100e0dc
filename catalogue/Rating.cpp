/*
 * Builds Rating objects from the store's JSON. parseList walks an array and hands each element to
 * fromVar, which reads the text fields, the optional score and the creation time.
 */
#include "catalogue/Rating.h"

#include "catalogue/CatalogueJson.h"

std::shared_ptr<Rating> Rating::fromVar (const juce::var& json)
{
    auto result = std::make_shared<Rating>();
    result->assetId = cataloguejson::readText (json["asset_id"]);
    result->description = cataloguejson::readText (json["description"]);
    result->userFirstName = cataloguejson::readText (json["user_first_name"]);

    const auto& rating = json["rating"];
    // A missing score becomes noRating (-1). Any other value is read as a double and narrowed to
    // float.
    result->rating = rating.isVoid() ? noRating : (float) (double) rating;
    result->createdAt = cataloguejson::readMilliseconds (json["created_at"]);
    return result;
}

juce::Array<std::shared_ptr<Rating>> Rating::parseList (const juce::var& json)
{
    juce::Array<std::shared_ptr<Rating>> result;

    if (const auto* array = json.getArray())
        for (const auto& element : *array)
            result.add (fromVar (element));

    return result;
}
