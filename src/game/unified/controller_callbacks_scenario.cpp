// Setting a scenario's prepared position onto the match the ordinary set-up has just built.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "scenarios/scenario_ai_controller.h"

namespace zv {

namespace {

using ScenarioCardsById = tsl::ordered_map<std::string, CardRef>;

constexpr int kScenarioChampionZIndex = 15;
constexpr int kScenarioCastleZIndex = 10;

// An id the catalogue lacks gives null, and each caller skips that entry instead of failing the
// whole scenario.
CardRef scenarioCard(const ScenarioCardsById& cards, const std::string& id) {
  const auto it = cards.find(id);
  return it == cards.end() ? nullptr : it->second;
}

// The cards of those ids, in order; ids the catalogue lacks are left out.
std::vector<CardRef> scenarioCards(const ScenarioCardsById& cards, const std::vector<std::string>& ids) {
  // The result can be shorter than the list of ids: "a", "x", "b" with "x" unknown gives two
  // cards. A repeated id gives the same card reference again.
  std::vector<CardRef> found;
  for (const std::string& id : ids)
    if (CardRef card = scenarioCard(cards, id)) found.push_back(std::move(card));
  return found;
}

std::string scenarioStatMapText(const StatMap& mods) {
  std::vector<std::string> parts;
  for (const auto& [key, amount] : mods) parts.push_back(fmt::format("{}: {}", key, amount));
  // The doubled braces print as literal ones: entries a = 2 and b = 5 come out as "{a: 2, b: 5}",
  // and an empty map as "{}".
  return fmt::format("{{{}}}", fmt::join(parts, ", "));
}

}  // namespace

// Expects a match whose set-up is done, since it overwrites parts of it. The order matters: turn
// number and tiles first, then champions, castles, units and sockets, then the vision and auras
// that depend on them, and the phase last.
void UnifiedGameController::applyScenario(const ScenarioDefinition& scenario, const std::vector<CardRef>& allCards) {
  ScenarioCardsById cards;
  // Null entries are skipped, and of two cards with the same id the first one stays.
  for (const CardRef& card : allCards)
    if (card) cards.emplace(card->id, card);
  GameState& match = *gameManager->gameState;

  // A standard match keeps its board, decks, hands and set-up: only the story's Flow and forced
  // opening hand apply.
  if (scenario.pvpStandard) {
    std::string forced;
    if (scenario.story) {
      if (scenario.story->playerFlow) match.player1.flow = *scenario.story->playerFlow;
      if (scenario.story->opponentFlow) match.player2.flow = *scenario.story->opponentFlow;
      // An empty list leaves the dealt hand alone; otherwise the forced cards replace it entirely,
      // for player1 only.
      if (!scenario.story->forceStartingHand.empty()) {
        match.player1.hand = scenarioCards(cards, scenario.story->forceStartingHand);
        forced = fmt::format(", forced hand {}", match.player1.hand.size());
      }
    }
    _log().info(fmt::format("[applyScenario] pvp-standard: kept normal board/decks; flow={}/{}{}", match.player1.flow,
                            match.player2.flow, forced));
    return;
  }

  // Hands, scrap piles and resources; the decks stay as the set-up dealt them.
  match.player1.hasUsedMulligan = true;
  match.player2.hasUsedMulligan = true;
  match.player1.hand = scenarioCards(cards, scenario.playerHandCardIds);
  match.player2.hand = scenarioCards(cards, scenario.aiHandCardIds);
  // Scrap cards are added to what the pile already holds, whereas the hands above are replaced.
  for (CardRef& card : scenarioCards(cards, scenario.playerScrapCardIds)) match.player1.scrapPile.push_back(card);
  for (CardRef& card : scenarioCards(cards, scenario.aiScrapCardIds)) match.player2.scrapPile.push_back(card);
  match.player1.flow = scenario.playerFlow;
  match.player2.flow = scenario.aiFlow;
  // Gold is changed by spending and adding, so the old amount is spent first: with 5 held and 3
  // wanted, spending 5 and adding 3 leaves 3, where adding alone would leave 8.
  match.player1.spendGold(match.player1.gold());
  match.player1.addGold(scenario.playerGold);
  match.player2.spendGold(match.player2.gold());
  match.player2.addGold(scenario.aiGold);
  // Set before the units and sockets, because equip buffs and socketed card ids below are made
  // with this turn number.
  match.turnNumber = scenario.startTurnNumber;

  // A position without a tile gives null and its override is passed over.
  for (const ScenarioTileOverride& override : scenario.tileOverrides)
    if (Tile* tile = match.editTile(override.position)) tile->type = override.tileType;

  // Champions, with the local side's loadout, and castles.
  const auto placeChampion = [&](Player owner, const Position& cell) {
    PlayerState& side = match.getPlayerState(owner);
    auto unit = makeUnit(side.championCard, fmt::format("{}_champion", kPlayerTable.name(owner)), owner, cell,
                         UnitOptions{.category = UnitCategory::champion, .zIndex = kScenarioChampionZIndex});
    // The side points to the new champion only if the board accepted it, so a refused cell does
    // not leave it with a champion that stands nowhere.
    if (match.placeUnit(unit, cell)) side.championUnit = unit;
  };
  if (scenario.playerChampionPos) placeChampion(Player::player1, *scenario.playerChampionPos);
  if (scenario.aiChampionPos) placeChampion(Player::player2, *scenario.aiChampionPos);
  if (!match.championEquipmentMods.empty() || !match.championEquipmentAbilities.empty()) {
    // Anything other than player2, an unset side included, counts as player1.
    const Player wearer = match.championEquipmentPlayer == Player::player2 ? Player::player2 : Player::player1;
    // The equipment goes onto the placed unit, so this must follow the placement above; a side
    // without a champion is skipped.
    if (const UnitRef& champion = match.getPlayerState(wearer).championUnit) {
      champion->applyEquipmentMods(match.championEquipmentMods, match.championEquipmentAbilities);
      _log().info(fmt::format("[Scenario] Applied champion equipment to {}: mods={} abilities=[{}]",
                              champion->card->name, scenarioStatMapText(match.championEquipmentMods),
                              fmt::join(match.championEquipmentAbilities, ", ")));
    }
  }
  // Works as for champions, but the card comes from the match's own choice for that owner.
  const auto placeCastle = [&](Player owner, const Position& cell) {
    PlayerState& side = match.getPlayerState(owner);
    auto unit = makeUnit(match.getCastleCardForPlayer(owner), fmt::format("{}_castle", kPlayerTable.name(owner)), owner,
                         cell, UnitOptions{.category = UnitCategory::building, .zIndex = kScenarioCastleZIndex});
    if (match.placeUnit(unit, cell)) side.castleUnit = unit;
  };
  if (scenario.playerCastlePos) placeCastle(Player::player1, *scenario.playerCastlePos);
  if (scenario.aiCastlePos) placeCastle(Player::player2, *scenario.aiCastlePos);

  // Units with their hit points, items and statuses. Ids come from the match's own sequence, not
  // the clock, so both peers of a networked scenario name the units alike.
  const bool sun = match.isSunPhase();
  for (const ScenarioUnit& entry : scenario.boardUnits) {
    const CardRef card = scenarioCard(cards, entry.cardId);
    if (!card) continue;
    const bool structure = card->stats && card->stats->isStructure;
    UnitOptions options{.category = UnitCategory::unit};
    // A structure blocks movement, and it blocks vision too unless its card says otherwise: an
    // unset `blocksVision` counts as true, an explicit false stays false.
    if (structure) {
      options = UnitOptions{.blocksMovement = true,
                            .blocksVision = card->stats->blocksVision.value_or(true),
                            .category = UnitCategory::building};
    }
    const std::string id = match.generateInstanceId(
        fmt::format("{}_unit_{}_{}", kPlayerTable.name(entry.owner), entry.position.row, entry.position.col));
    UnitRef unit = makeUnit(card, id, entry.owner, entry.position, options);
    // Without an override the unit keeps the hit points `makeUnit` gave it; an override of 4 sets
    // exactly 4 before items are handled.
    if (entry.overrideHp) unit->hp = *entry.overrideHp;
    for (const std::string& itemId : entry.equippedItemIds) {
      const CardRef item = scenarioCard(cards, itemId);
      if (!item) continue;
      if (unit->canEquipItem(*item)) {
        // An item the unit may carry can still find no slot, which shows as a negative index and
        // must not reach `equipItem`.
        const int slot = unit->findSlotForItem(*item);
        if (slot >= 0) unit->equipItem(item, slot);
      }
      // The item's equip buff counts even where it found no slot.
      for (const CardEffect& effect : item->effects)
        if (effect.trigger == EffectTrigger::onEquip && effect.effect == EffectKeyword::applyBuff)
          applyItemEquipBuffEffect(effect, *item, match.turnNumber, *unit, match.ids());
    }
    if (card->stats && card->stats->autoNova) unit->addStatusEffect("auto_nova");
    // Done once after the last item, so the bonuses count everything equipped, and before the unit
    // goes onto the board.
    unit->recalculateItemBonuses(sun);
    match.placeUnit(unit, entry.position);
  }

  // Socketed cards, in the given slot or the first free one.
  for (const ScenarioSocketCard& entry : scenario.socketedCards) {
    const CardRef card = scenarioCard(cards, entry.cardId);
    if (!card) continue;
    PlayerState& owner = match.getPlayerState(entry.owner);
    // With no slot given and slots 0 and 1 taken, the card goes into slot 2.
    const int slot = entry.slotIndex.value_or(owner.firstEmptySlotIndex());
    // The range test must come first: a negative slot turned into an unsigned index would reach
    // far outside the array. A taken slot keeps its card and the scenario's entry is dropped.
    if (slot < 0 || slot >= kSocketSlotCount || owner.socketSlots[static_cast<std::size_t>(slot)]) continue;
    owner.socketSlots[static_cast<std::size_t>(slot)] =
        std::make_shared<SocketedCard>(card, socketedCardId(entry.owner, slot, match.turnNumber),
                                       SocketedCardOptions{.isEnabled = entry.isEnabled, .isFaceUp = entry.isFaceUp},
                                       entry.owner, slot, match.turnNumber);
  }

  // Vision and auras are worked out only now, when the tiles and units they depend on are in
  // place; done earlier they would miss whatever was added afterwards.
  match.calculateVision(Player::player1);
  match.calculateVision(Player::player2);
  gameManager->recalculateAuras();

  // A battle-phase scenario gets its battle order now; the turn processing runs that battle phase
  // once when it starts, then the ordinary loop.
  match.phase = scenario.startPhase;
  // Comes after the units are placed and their bonuses and auras settled, so the battle order is
  // built from the finished board. Other starting phases need only the assignment above.
  if (scenario.startPhase == GamePhase::battlePhase) gameManager->turnManager->initializeBattlePhase();
}

}  // namespace zv
