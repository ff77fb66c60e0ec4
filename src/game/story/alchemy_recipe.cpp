/*
 * Builds recipes from their files, with defaults for absent fields, and gathers them into a
 * catalogue keyed by recipe id.
 */
#include "game/story/alchemy_recipe.h"

#include <exception>
#include <string_view>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "game/story/campaign_catalog.h"

namespace zv {
namespace {

constexpr std::string_view kRecipeFolder = "assets/recipes/";

}  // namespace

RecipeOutput RecipeOutput::fromJson(const Json& json) {
  const JsonReader r(json, "RecipeOutput");
  return RecipeOutput{.kind = r.text("kind", "material"), .id = r.text("id", "?"), .amount = r.integer("amount", 1)};
}

AlchemyRecipe AlchemyRecipe::fromJson(const Json& json) {
  const JsonReader r(json, "AlchemyRecipe");
  const Json costs = r.map("cost");
  tsl::ordered_map<std::string, std::int64_t> cost;
  // The inner reader knows only the cost map, so its error is rethrown with the enclosing record's
  // name and key.
  try {
    const JsonReader amounts(costs, "cost");
    // No default is given for an amount, so one of the wrong kind fails the recipe instead of
    // making it cheaper.
    for (const auto& entry : costs.items()) cost.insert_or_assign(entry.key(), amounts.requiredInt(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "cost");
  }
  return AlchemyRecipe{
      .id = r.text("id", "?"),
      .name = r.text("name", "?"),
      .description = r.text("description", ""),
      .cost = std::move(cost),
      .output = r.record<RecipeOutput>("output", RecipeOutput{}),
  };
}

// Failures outside the reader's per-file guard, such as listing the assets, end here as an empty
// catalogue.
Task<RecipeCatalog> loadRecipeCatalog() {
  try {
    co_return readCampaignCatalog<AlchemyRecipe>(AssetBundle::instance(), kRecipeFolder);
  } catch (const std::exception&) {
    co_return RecipeCatalog{};
  }
}

}  // namespace zv
