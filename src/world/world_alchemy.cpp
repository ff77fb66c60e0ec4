/*
 * Runs the alchemy table: it names the materials, keeps their counts, and carries out learning,
 * crafting and disenchanting on the world map's state. The free functions work out counts, yields
 * and texts; the state's handlers apply them and then call `rebuild`. Spending and gaining
 * materials both go through `addMaterial`, so a used-up material leaves the map. `craft` and
 * `disenchant` finish their checks before the first change, so a refusal leaves the stock as it
 * was.
 */
#include "world/world_alchemy.h"

#include <algorithm>
#include <array>

#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

// The sun and the scales carry the emoji presentation selector, so they draw in colour.
constexpr std::array<MaterialDef, 5> kMaterialTable{{
    {"arcane_dust", "Arcane Dust", "\u2728"},
    {"radiant_essence", "Radiant Essence", "\u2600\uFE0F"},
    {"void_essence", "Void Essence", "\U0001F311"},
    {"gray_essence", "Gray Essence", "\u2696\uFE0F"},
    {"prismatic_shard", "Prismatic Shard", "\U0001F48E"},
}};

constexpr std::string_view kUnknownMaterialIcon = "\u2728";
constexpr std::string_view kUnknownOutputIcon = "\u2754";

std::int64_t dustForRarity(std::string_view rarity) {
  if (rarity == "rare") return 2;
  if (rarity == "epic") return 3;
  if (rarity == "legendary") return 5;
  // Common, uncommon and any rarity the table does not name.
  return 1;
}

std::string_view essenceForKarma(std::string_view karma) {
  if (karma == "white") return "radiant_essence";
  if (karma == "black") return "void_essence";
  return "gray_essence";
}

}  // namespace

std::span<const MaterialDef> materialTable() { return kMaterialTable; }

// Null for an id the table lacks; otherwise the pointer leads into the constant table and stays
// valid for the whole run.
const MaterialDef* findMaterial(std::string_view id) {
  const auto found =
      std::find_if(kMaterialTable.begin(), kMaterialTable.end(), [id](const MaterialDef& m) { return m.id == id; });
  return found == kMaterialTable.end() ? nullptr : &*found;
}

// An unknown id stands as its own name, so a text built from it still says which material is
// meant.
std::string materialName(std::string_view id) {
  const MaterialDef* material = findMaterial(id);
  return std::string(material != nullptr ? material->name : id);
}

std::string materialIcon(std::string_view id) {
  const MaterialDef* material = findMaterial(id);
  return std::string(material != nullptr ? material->icon : kUnknownMaterialIcon);
}

// Never stores a count of zero or less: 3 with a delta of -5 erases the entry instead of keeping
// -2. The shortfall is not reported, so a caller that must not overspend checks the count first,
// as `craft` does.
void addMaterial(MaterialCounts& materials, const std::string& id, std::int64_t delta) {
  const std::int64_t left = materialCount(materials, id) + delta;
  if (left > 0) {
    materials.insert_or_assign(id, left);
  } else {
    materials.erase(id);
  }
}

std::int64_t materialCount(const MaterialCounts& materials, std::string_view id) {
  const auto found = materials.find(std::string(id));
  return found == materials.end() ? 0 : found->second;
}

// An epic card of black karma yields 3 arcane_dust, 1 void_essence and 1 prismatic_shard; a common
// one of white karma yields 1 arcane_dust and 1 radiant_essence.
MaterialCounts disenchantYield(const CardModel& card) {
  MaterialCounts yield;
  yield.insert_or_assign("arcane_dust", dustForRarity(card.rarity));
  yield.insert_or_assign(std::string(essenceForKarma(card.karma)), 1);
  if (card.rarity == "rare" || card.rarity == "epic" || card.rarity == "legendary")
    yield.insert_or_assign("prismatic_shard", 1);
  return yield;
}

std::string yieldSummary(const MaterialCounts& yield) {
  std::string text;
  for (const auto& [id, count] : yield) {
    if (!text.empty()) text += ", ";
    text += "+" + std::to_string(count) + " " + materialName(id);
  }
  return text;
}

// A recipe without costs is affordable even with no materials, since `all_of` is true for an empty
// range.
bool canAfford(const AlchemyRecipe& recipe, const MaterialCounts& materials) {
  return std::all_of(recipe.cost.begin(), recipe.cost.end(),
                     [&materials](const auto& cost) { return materialCount(materials, cost.first) >= cost.second; });
}

std::vector<CollectedCard> disenchantableCards(const WorldMapTestScreenState& state) {
  std::vector<CollectedCard> rows = state.collectedCards();
  // Matches the refusal of relics in `disenchant`, so the list offers none it would turn down.
  // Each row must hold a card, as the pointer is followed untested.
  std::erase_if(rows, [](const CollectedCard& row) { return row.card->type == "relic"; });
  return rows;
}

// --- The table's handlers -------------------------------------------------------------------------

void WorldMapTestScreenState::learnRecipe(const ItemDef& item) {
  const std::string recipeId = item.grantsRecipe.value_or("");
  if (learnedRecipeIds.contains(recipeId)) {
    toast("Recipe already known: " + item.name);
  } else {
    learnedRecipeIds.insert(recipeId);
    notifyGain(1, item.name, {}, item.icon, "RECIPE LEARNED", false);
  }
  rebuild();
}

std::vector<RecipeView> WorldMapTestScreenState::knownRecipes() const {
  std::vector<RecipeView> views;
  for (const std::string& id : learnedRecipeIds) {
    const auto found = recipeCatalog.find(id);
    // A learned id without a catalogue entry gets no row, but it stays learned.
    if (found == recipeCatalog.end()) continue;
    const AlchemyRecipe& recipe = found->second;
    const RecipeOutput& output = recipe.output;
    // Starts from the fallbacks, the raw output id and the unknown-output glyph. They stay when
    // the kind or an item's id is unknown, and the branches below replace what they can look up.
    RecipeView view{.recipe = recipe, .name = output.id, .icon = std::string(kUnknownOutputIcon)};
    if (output.kind == "item") {
      const auto item = itemCatalog.find(output.id);
      if (item != itemCatalog.end()) {
        view.name = item->second.name;
        view.icon = item->second.icon;
      }
    } else if (output.kind == "card") {
      // A card output has no glyph even when its id has no definition; the id then remains as the
      // name.
      view.icon.reset();
      if (const CardRef card = cardDef(output.id)) view.name = card->name;
    } else if (output.kind == "material") {
      view.name = materialName(output.id);
      view.icon = materialIcon(output.id);
    }
    views.push_back(std::move(view));
  }
  return views;
}

void WorldMapTestScreenState::craft(const AlchemyRecipe& recipe) {
  // Every cost is checked before the first is taken, so a recipe short of its second material does
  // not use up its first. The toast names the first material found short.
  for (const auto& [material, amount] : recipe.cost) {
    if (materialCount(materials, material) < amount) {
      toast("Not enough " + materialName(material) + ".");
      return;
    }
  }
  for (const auto& [material, amount] : recipe.cost) addMaterial(materials, material, -amount);
  const RecipeOutput& output = recipe.output;
  if (output.kind == "card") {
    const CardRef card = cardDef(output.id);
    // The copies are added by id whether or not a definition was found; only the wording of the
    // notice depends on it.
    collection.add(output.id, output.amount);
    notifyGain(output.amount, card ? card->name : output.id, card);
  } else if (output.kind == "item") {
    world.addItem(output.id, output.amount);
    const auto item = itemCatalog.find(output.id);
    const bool known = item != itemCatalog.end();
    notifyGain(output.amount, known ? item->second.name : output.id, {},
               known ? item->second.icon : std::string(kUnknownOutputIcon));
  } else if (output.kind == "material") {
    addMaterial(materials, output.id, output.amount);
    toast("Crafted " + std::to_string(output.amount) + "\u00D7 " + materialName(output.id));
  }
  // An output of a kind the table does not know grants nothing; the cost stays paid.
  playSpot("spell_buff");
  rebuild();
}

WorldQuestion disenchantQuestion(const CardModel& card, const MaterialCounts& yield) {
  return WorldQuestion{
      .title = "Disenchant " + card.name + "?",
      .text = "This destroys one copy and yields:\n" + yieldSummary(yield),
      .confirmLabel = "Disenchant",
      .destructive = true,
      .background = kDisenchantQuestionFill,
  };
}

// The card is taken by value so that the coroutine's frame keeps it through the wait; a reference
// could dangle by the time the answer arrives.
Task<void> WorldMapTestScreenState::disenchant(CardRef card) {
  if (!card) co_return;
  if (card->type == "relic") {
    toast("Relics cannot be disenchanted.");
    co_return;
  }
  if (collection.count(card->id) <= 0) co_return;
  // Worked out once before the question, so the amounts shown there are the ones paid afterwards.
  const MaterialCounts yield = disenchantYield(*card);
  // Without a way to ask, nothing is destroyed.
  if (!_ports.host.confirm) co_return;
  // The question is modal, so nothing spends the copy while it waits.
  const std::optional<bool> answer = co_await _ports.host.confirm(disenchantQuestion(*card, yield));
  // An empty answer also differs from `true`, so only an explicit yes goes on. `_shown` is read
  // after the wait because it can change while the coroutine is suspended.
  if (answer != true || !_shown) co_return;
  collection.add(card->id, -1);
  for (const auto& [material, count] : yield) addMaterial(materials, material, count);
  playSpot("card_discard");
  toast("Disenchanted " + card->name + " \u2192 " + yieldSummary(yield));
  rebuild();
}

}  // namespace zv::world
