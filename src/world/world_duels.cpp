/*
 * Carries a duel from a dialogue's effect to its aftermath. scheduleDuel keeps the dialogue aside
 * and, after the frame, startDuel resolves both decks, plays the match, books experience and
 * spoils and sets the result; afterDuelResult then takes the kept dialogue on. The state that
 * links these steps lives in the host, not in the runtime. startDuel waits several times, and
 * after each wait it must find the world still shown before it changes the host again.
 */
#include "world/world_duels.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/story/story_deck_store.h"
#include "world/world_overlays.h"

namespace zv::world {
namespace {

constexpr double kExpPerDuelLevel = 50.0;

CardRef duelCardById(const tsl::ordered_map<std::string, CardRef>& byId, const std::optional<std::string>& id) {
  if (!id || id->empty()) return nullptr;
  const auto found = byId.find(*id);
  return found == byId.end() ? nullptr : found->second;
}

}  // namespace

std::string DuelRuntime::unknownOpponentText(std::string_view deckId) {
  return "Unknown opponent: " + std::string(deckId);
}

std::string DuelRuntime::deckNotFoundText(std::string_view deckName) {
  return "Active deck \"" + std::string(deckName) + "\" not found.";
}

void DuelRuntime::scheduleDuel(const std::string& deckId) {
  // Copies, since the running dialogue still finishes its beat and may even close, dropping its
  // beats and person. The step below captures deckId by value because it runs after this call has
  // returned.
  _host.postDuelBeats() = _host.beats();
  _host.postDuelNpc() = _host.talkingNpc();
  _host.runAfterFrame([this, deckId] { _tasks.spawn(startDuel(deckId), "world duel"); });
}

Task<void> DuelRuntime::startDuel(std::string deckId) {
  const auto found = _host.aiDecks().find(deckId);
  if (found == _host.aiDecks().end()) {
    _host.toast(unknownOpponentText(deckId));
    co_return;
  }
  // A copy: the catalogue may be read again while the match runs.
  const AiDeck deck = found->second;
  auto building = buildDuelConfig(deck);
  std::optional<DuelConfig> config = co_await std::move(building);
  // A refusal has already been toasted, and the beats are still untouched, so the dialogue goes
  // on.
  if (!config || !_host.isShown()) co_return;

  // The dialogue's view goes while the match runs; its person stays engaged.
  _host.beats().clear();
  _host.rebuild();

  auto match = _host.playMatch(DuelMatch{
      .config = std::move(*config),
      .battleBeats = deck.battleBeats,
      .postBattleBeats = deck.postBattleBeats,
  });
  const std::optional<bool> answer = co_await std::move(match);
  if (!_host.isShown()) co_return;

  // A match left before its end counts as lost.
  const bool won = answer.value_or(false);
  _host.playSpot(won ? "game_victory" : "game_defeat");
  const std::int64_t exp = won ? duelExp(deck) : 0;

  DuelProgress& progress = _host.duelProgress();
  const std::int64_t before = progress.level;
  progress.addExp(exp);
  // A copy that stays the same through the wait, so the level saved and the level compared with
  // before agree even if the host's progress changes meanwhile.
  const DuelProgress reached = progress;
  auto saving = reached.save();
  co_await std::move(saving);
  if (!_host.isShown()) co_return;
  std::optional<std::int64_t> newLevel;
  if (reached.level > before) newLevel = reached.level;

  // Granted after the last wait, so the wallet, items, cards and result change together in one
  // uninterrupted step.
  std::vector<DuelLoot> loot = won ? grantLoot(deck) : std::vector<DuelLoot>{};
  _host.duelResult() = std::make_shared<const DuelResult>(DuelResult{
      .won = won,
      .exp = exp,
      .newLevel = newLevel,
      .loot = std::move(loot),
  });
  _host.rebuild();
}

// deck is held by reference across several waits, so the caller must keep it alive until the task
// ends, as startDuel does with its own copy. The checks go from the deck's name to its stored row
// to its usable cards, and the first that fails toasts and answers none.
Task<std::optional<DuelConfig>> DuelRuntime::buildDuelConfig(const AiDeck& deck) {
  auto reading = StoryDeckStore::activeDeck();
  const std::optional<std::string> name = co_await std::move(reading);
  if (!name) {
    _host.toast(std::string(kNoActiveDeck));
    co_return std::nullopt;
  }
  std::optional<SavedDeck> row;
  try {
    auto loading = DatabaseHelper::instance().loadDeck(*name);
    row = co_await std::move(loading);
  } catch (const std::exception& e) {
    // A failed read is logged and then refused like a deck that does not exist.
    log::warning("[WorldMap] The active deck \"{}\" could not be read: {}", *name, e.what());
    row.reset();
  }
  if (!row) {
    _host.toast(deckNotFoundText(*name));
    co_return std::nullopt;
  }
  IdCounts humanCounts;
  for (const auto& [id, count] : row->cardCounts) humanCounts.insert_or_assign(id, count);
  // The size check below counts what the lookup found, repeats included: two copies of one known
  // card pass, while unknown ids add nothing.
  ResolvedDeck human = resolveDeck(row->castleCardId, row->kingCardId, humanCounts, row->relicCardIds);
  // Deliberately fewer than two, not fewer than one: a deck of one known card is refused as well.
  if (human.cards.size() < 2) {
    _host.toast(std::string(kNoCards));
    co_return std::nullopt;
  }
  ResolvedDeck opponent = resolveDeck(deck.castle, deck.champion, deck.cards, deck.relic);

  AIPersonalityManager& personalities = AIPersonalityManager::instance();
  auto loadingPersonalities = personalities.loadAll();
  co_await std::move(loadingPersonalities);
  const std::string wanted = deck.personality.value_or(std::string(kDefaultPersonalityId));

  // The fixed champion travels apart from human.champion, which still holds the deck's own king
  // card.
  co_return DuelConfig{
      .personality = choosePersonality(personalities.enabled(), wanted),
      .human = std::move(human),
      .opponent = std::move(opponent),
      .championCardId = std::string(kChampionCardId),
      .championEquipmentIds = _host.world().loadoutEquipmentIds(),
  };
}

// Indexes the catalogue by id, the first card winning where two share one, then expands the counts
// in their order: a twice, an unknown b three times and c once give a, a, c. A count of 0 or less
// adds nothing, and a missing champion, castle or relic stays null.
ResolvedDeck DuelRuntime::resolveDeck(const std::optional<std::string>& castleId,
                                      const std::optional<std::string>& championId, const IdCounts& counts,
                                      const std::optional<std::string>& relicId) const {
  tsl::ordered_map<std::string, CardRef> byId;
  for (const CardRef& card : _host.allCards())
    if (card && !byId.contains(card->id)) byId.insert({card->id, card});
  ResolvedDeck deck;
  for (const auto& [id, count] : counts) {
    const auto found = byId.find(id);
    if (found == byId.end()) continue;
    for (std::int64_t i = 0; i < count; ++i) deck.cards.push_back(found->second);
  }
  deck.champion = duelCardById(byId, championId);
  deck.castle = duelCardById(byId, castleId);
  deck.relic = duelCardById(byId, relicId);
  return deck;
}

AIPersonalityRef DuelRuntime::choosePersonality(const std::vector<AIPersonalityRef>& enabled, std::string_view wanted) {
  const auto match = std::find_if(enabled.begin(), enabled.end(), [wanted](const AIPersonalityRef& personality) {
    return personality && personality->id == wanted;
  });
  if (match != enabled.end()) return *match;
  if (!enabled.empty()) return enabled.front();
  return std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality());
}

std::int64_t DuelRuntime::duelExp(const AiDeck& deck) {
  // Worked in floating point, so a huge level cannot overflow an integer before the range checks.
  // Level 3 with a modifier of 1.5 gives 225; level 1 with 0.25 gives 12.5, rounded to 13.
  const double exp = std::round(static_cast<double>(deck.duelLevel) * kExpPerDuelLevel * deck.bonusExpModifier);
  // A deck file's numbers may be anything: what lies beyond a whole number's range is held to it.
  if (std::isnan(exp)) return 0;
  // The greatest 64-bit integer has no exact double and becomes 2^63, one past the range. The
  // comparison must therefore include equality, as casting that value would be undefined.
  constexpr auto kMost = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  constexpr auto kLeast = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  if (exp >= kMost) return std::numeric_limits<std::int64_t>::max();
  if (exp <= kLeast) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(exp);
}

// Books each prize in its store and then lists it. Ids missing from the item or card catalogue are
// still granted and shown under the id itself. Without rewards the list is empty and the generator
// is not touched.
std::vector<DuelLoot> DuelRuntime::grantLoot(const AiDeck& deck) {
  std::vector<DuelLoot> loot;
  if (!deck.rewards) return loot;
  const DuelRewardRoll roll = deck.rewards->roll(_host.random());
  // Without a zone there is no currency to pay in: the money is lost.
  if (const Zone* zone = _host.zone(); roll.money > 0 && zone != nullptr) {
    auto& wallet = _host.wallet();
    const auto held = wallet.find(zone->currencyId);
    const double balance = held == wallet.end() ? 0.0 : held->second;
    wallet.insert_or_assign(zone->currencyId, balance + static_cast<double>(roll.money));
    loot.push_back(DuelLoot{
        .label = moneyAmount(*zone, static_cast<double>(roll.money)), .count = 1, .icon = zone->currencySymbol});
  }
  const ItemCatalog& items = _host.itemCatalog();
  for (const auto& [id, count] : roll.items) {
    _host.world().addItem(id, count);
    const auto item = items.find(id);
    loot.push_back(DuelLoot{.label = item == items.end() ? id : item->second.name,
                            .count = count,
                            .icon = item == items.end() ? std::string(kUnknownItemIcon) : item->second.icon});
  }
  for (const auto& won : roll.cards) {
    const auto& id = won.first;
    const auto count = won.second;
    _host.collection().add(id, count);
    const std::vector<CardRef>& cards = _host.allCards();
    const auto card =
        std::find_if(cards.begin(), cards.end(), [&id](const CardRef& known) { return known && known->id == id; });
    loot.push_back(DuelLoot{.label = card == cards.end() ? id : (*card)->name, .count = count});
  }
  return loot;
}

void DuelRuntime::afterDuelResult() {
  // Taking the result also clears it from the host, so a second call finds none and just repaints.
  const std::shared_ptr<const DuelResult> result = std::exchange(_host.duelResult(), nullptr);
  if (result && !_host.postDuelBeats().empty()) {
    resumeDialogue(result->won);
    return;
  }
  _host.rebuild();
}

// The beats must be back before gotoBeat, which searches them. The person must be back as well,
// because a jump that finds no beat closes the dialogue, and closing is what releases the person
// again.
void DuelRuntime::resumeDialogue(bool won) {
  _host.beats() = _host.postDuelBeats();
  _host.talkingNpc() = _host.postDuelNpc();
  if (_host.talkingNpc()) _host.talkingNpc()->engaged = true;
  _host.gotoBeat(std::string(won ? kWinBeat : kLossBeat));
  _host.rebuild();
}

}  // namespace zv::world
