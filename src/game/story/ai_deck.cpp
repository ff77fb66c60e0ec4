/*
 * Turns opponent files into decks and rolls the loot of a won duel. Loading hands each parsed
 * document to AiDeck::fromJson, which builds the nested records through their own readers, so a
 * type error in one of them costs the whole deck. Rolling works later on the finished record, with
 * the caller's random source.
 */
#include "game/story/ai_deck.h"

#include <exception>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "game/story/campaign_catalog.h"

namespace zv {
namespace {

constexpr std::string_view kDeckFolder = "assets/ai_decks/";

// One {"id", "count"} entry of a deck's card list.
struct DeckCardEntry {
  // Optional, so that the deck reader can tell an entry without an id and skip it.
  std::optional<std::string> id;
  std::int64_t count = 1;

  static DeckCardEntry fromJson(const Json& json) {
    const JsonReader r(json, "AiDeck card");
    return DeckCardEntry{.id = r.optionalText("id"), .count = r.integer("count", 1)};
  }
};

// Each drop is tested on its own, so one roll can yield several drops or none.
IdCounts pick(const std::vector<DuelDrop>& drops, Random& random) {
  IdCounts dropped;
  for (const auto& drop : drops) {
    if (drop.chance < 1.0 && !(random.nextDouble() < drop.chance)) continue;
    // A new id starts from zero here, so two drops of one id with counts 2 and 3 give 5.
    dropped[drop.id] += drop.count;
  }
  return dropped;
}

}  // namespace

DuelDrop DuelDrop::fromJson(const Json& json) {
  const JsonReader r(json, "DuelDrop");
  return DuelDrop{.id = r.text("id", ""), .count = r.integer("count", 1), .chance = r.real("chance", 1.0)};
}

DuelRewards DuelRewards::fromJson(const Json& json) {
  const JsonReader r(json, "DuelRewards");
  return DuelRewards{
      .money = r.integer("money", 0),
      .items = r.recordList<DuelDrop>("items"),
      .cards = r.recordList<DuelDrop>("cards"),
  };
}

DuelRewardRoll DuelRewards::roll(Random& random) const {
  DuelRewardRoll result;
  result.money = money;
  // Both calls draw from the same generator, so swapping them would change what a given random
  // sequence yields.
  result.items = pick(items, random);
  result.cards = pick(cards, random);
  return result;
}

AiDeck AiDeck::fromJson(const Json& json) {
  const JsonReader r(json, "AiDeck");
  r.optionalText("name");  // shown nowhere, but a file whose name is not a text is malformed
  IdCounts cards;
  for (const auto& entry : r.recordList<DeckCardEntry>("cards"))
    if (entry.id) cards.insert_or_assign(*entry.id, entry.count);
  return AiDeck{
      .id = r.text("id", "?"),
      .duelLevel = r.integer("duelLevel", 1),
      .bonusExpModifier = r.real("bonusExpModifier", 1.0),
      .personality = r.optionalText("personality"),
      .champion = r.text("champion", ""),
      .castle = r.text("castle", ""),
      .relic = r.optionalText("relic"),
      .cards = std::move(cards),
      .battleBeats = r.recordList<BattleBeat>("battleBeats"),
      .postBattleBeats = r.optionalRecord<PostBattleBeats>("postBattleBeats"),
      .rewards = r.optionalRecord<DuelRewards>("rewards"),
  };
}

Task<AiDeckCatalog> loadAiDeckCatalog() {
  // The reader already skips bad files one by one; this catch covers what lies outside that guard,
  // such as listing the assets.
  try {
    co_return readCampaignCatalog<AiDeck>(AssetBundle::instance(), kDeckFolder);
  } catch (const std::exception&) {
    co_return AiDeckCatalog{};
  }
}

}  // namespace zv
