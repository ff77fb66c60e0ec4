#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "game/story/alchemy_recipe.h"
#include "models/card_model.h"
#include "world/world_overlays.h"

// The alchemy table: the materials a card breaks down into, what a spare card yields, and the
// learned recipes as the table shows them. The handlers that disenchant and craft are the world
// map state's, in world_alchemy.cpp.
namespace zv::world {

class WorldMapTestScreenState;

// One of the five materials, fixed in the game.
struct MaterialDef {
  std::string_view id;
  std::string_view name;
  std::string_view icon;
};

// Arcane Dust, Radiant Essence, Void Essence, Gray Essence and Prismatic Shard, in the order the
// materials bar shows them.
std::span<const MaterialDef> materialTable();
const MaterialDef* findMaterial(std::string_view id);
// The table's name, or the id itself for a material the table does not know.
std::string materialName(std::string_view id);
// The table's glyph, or "✨" for a material the table does not know.
std::string materialIcon(std::string_view id);

// Material id → count, in the order gained.
using MaterialCounts = tsl::ordered_map<std::string, std::int64_t>;

// Adds `delta` of the material; a count that falls to 0 or below leaves the map, so every count
// held is at least 1.
void addMaterial(MaterialCounts& materials, const std::string& id, std::int64_t delta);
// The count held, 0 when none.
std::int64_t materialCount(const MaterialCounts& materials, std::string_view id);

// What breaking one copy of the card gives: arcane dust by its rarity, one essence by its karma,
// and a prismatic shard from a rare card up, in that order.
MaterialCounts disenchantYield(const CardModel& card);
// "+1 Arcane Dust, +1 Void Essence".
std::string yieldSummary(const MaterialCounts& yield);

// A learned recipe as the craft tab shows it.
struct RecipeView {
  AlchemyRecipe recipe;
  // The output's name: the item's, the card's, the material's, or its id.
  std::string name;
  // The output's glyph; none for a card.
  std::optional<std::string> icon{};

  bool operator==(const RecipeView&) const = default;
};

// Whether the materials held pay every cost of the recipe; a recipe without costs always can.
bool canAfford(const AlchemyRecipe& recipe, const MaterialCounts& materials);

// The cards the alchemy table may break: the owned cards the catalogue has, relics left out,
// cheapest first and then by name.
std::vector<CollectedCard> disenchantableCards(const WorldMapTestScreenState& state);

// The fill of the question asked before a card is broken.
inline constexpr std::uint32_t kDisenchantQuestionFill = 0xFF1B1726;

// "Disenchant <name>?", what one copy yields, "Cancel" and "Disenchant".
WorldQuestion disenchantQuestion(const CardModel& card, const MaterialCounts& yield);

}  // namespace zv::world
