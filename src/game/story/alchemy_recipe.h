#pragma once

#include <cstdint>
#include <string>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"

// The alchemy table's recipes, read from one JSON file per recipe under "assets/recipes/". Like the
// opponent decks they are data only and read by the same rules: integers from any number truncated
// toward zero, reals from any number, null as absent, and a value of the wrong kind failing the
// whole file.
namespace zv {

// What crafting a recipe adds: cards to the collection, items to the inventory, or materials.
struct RecipeOutput {
  // "card", "item" or "material"; the world map grants nothing for any other kind.
  std::string kind = "material";
  std::string id = "?";
  std::int64_t amount = 1;

  static RecipeOutput fromJson(const Json& json);
  bool operator==(const RecipeOutput&) const = default;
};

struct AlchemyRecipe {
  std::string id = "?";
  std::string name = "?";
  std::string description{};
  // Material id → amount the player must hold and pays, in file order.
  tsl::ordered_map<std::string, std::int64_t> cost{};
  RecipeOutput output{};

  static AlchemyRecipe fromJson(const Json& json);
  bool operator==(const AlchemyRecipe&) const = default;
};

// Recipe id → recipe, in the order ids were first stored.
using RecipeCatalog = tsl::ordered_map<std::string, AlchemyRecipe>;

// Every ".json" asset under "assets/recipes/" (sub-folders included) of the process-wide asset
// bundle, in listing order; a later file with a stored id replaces that recipe in its place. A file
// that cannot be read, decoded or built is skipped without a word, so this never fails. Each call
// reads the files again.
Task<RecipeCatalog> loadRecipeCatalog();

}  // namespace zv
