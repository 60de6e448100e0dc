/*
 * Builds discounts from profile JSON and drops any element that is not an object with a recognised
 * type. A list therefore holds no partly read discount.
 */
#include "catalogue/Discount.h"

#include "catalogue/CatalogueJson.h"

std::shared_ptr<Discount> Discount::fromVar (const juce::var& json)
{
    if (json.getDynamicObject() == nullptr)
        return {};

    const auto typeText = cataloguejson::readText (json["type"]);

    if (typeText != "fixed" && typeText != "percentage")
        return {};

    auto result = std::make_shared<Discount>();
    result->type = typeText == "fixed" ? fixed : percentage;
    // A missing value reads as 0 and a missing asset id as empty text. Only the type decides
    // whether a discount is kept.
    result->value = cataloguejson::readInt (json["value"]);
    result->assetId = cataloguejson::readText (json["asset"]["id"]);
    return result;
}

juce::Array<std::shared_ptr<Discount>> Discount::listFromVar (const juce::var& json)
{
    juce::Array<std::shared_ptr<Discount>> result;

    if (const auto* array = json.getArray())
        for (const auto& element : *array)
            if (auto discount = fromVar (element))
                result.add (discount);

    return result;
}
