/*
 * Runs the AI side's item phase and picks who gets each item. Items are taken in hand order, and
 * each must pass the same gates in turn: enough flow, a legal target, a target chosen by score,
 * then a random draw that favours aggressive personalities. Only then is the card played through
 * _playCard and, if that succeeds, reported. Target scoring reads the board through AIBoardView
 * and changes nothing, so the phase coroutine alone spends cards and flow.
 */
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/item_system_executor.h"

namespace zv {
namespace {

// Counts successful equips only; a declined draw or a failed play does not use up the allowance.
constexpr int kItemsPerTurn = 2;

std::string itemsLowered(std::string_view text) {
  std::string lowered(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// What an item is for, read from its slot kind and its subtype; an item may be weapon and armour
// at once.
struct ItemsKind {
  bool weapon = false;
  bool armor = false;
  bool consumable = false;
};

// The slot type must match as a whole word, while the subtype is searched for the word anywhere. A
// slot type of "Weapon" with a subtype of "Armor Consumable" therefore sets all three flags.
ItemsKind itemsKindOf(const CardModel& item) {
  const std::string slot = itemsLowered(item.itemConfig && item.itemConfig->slotType ? *item.itemConfig->slotType : "");
  const std::string subtype = itemsLowered(item.subtype.value_or(""));
  return ItemsKind{.weapon = slot == "weapon" || subtype.find("weapon") != std::string::npos,
                   .armor = slot == "armor" || subtype.find("armor") != std::string::npos,
                   .consumable = subtype.find("consumable") != std::string::npos};
}

struct ScoredItemTarget {
  UnitRef unit;
  double score = 0.0;
};

}  // namespace

// Stopped is rethrown at both levels so that a halt reaches the caller. Other exceptions end here
// as a log entry, so a failed item phase does not break the coroutine awaiting it.
Task<void> AIController::_tryPlayItems(PlayerState& playerState) {
  std::exception_ptr failure;
  try {
    GameState& state = _state();
    if (state.isGameOver()) {
      _log("Game is over - skipping item phase");
      co_return;
    }
    // The items are copied into a list of their own, since the loop below suspends and plays cards
    // and so must not iterate over the hand itself.
    std::vector<CardRef> items;
    for (const CardRef& card : playerState.hand)
      if (card->isItem()) items.push_back(card);
    _log(fmt::format("Item cards in hand: {}", items.size()));
    if (items.empty()) {
      _log("No items to play");
      co_return;
    }
    int unitsWithRoom = 0;
    for (const UnitRef& unit : state.getPlayerUnits(aiPlayer))
      if (unit->hasItemSlots() && unit->hasEmptySlot()) ++unitsWithRoom;
    if (unitsWithRoom == 0) {
      _log("No units with empty item slots");
      co_return;
    }
    _log(fmt::format("Units with empty item slots: {}", unitsWithRoom));

    // The chance grows in a straight line with aggression: 0 gives 0.5, 0.5 gives 0.65 and 1 gives
    // 0.8.
    const double chance = 0.5 + 0.3 * personality().strategy.aggressionLevel;
    int equipped = 0;
    for (const CardRef& card : items) {
      if (equipped >= kItemsPerTurn) {
        _log("  -> Max items per turn reached");
        break;
      }
      const int effective = state.getEffectiveCost(*card, aiPlayer);
      const auto equipCost = static_cast<int>(card->itemConfig ? card->itemConfig->equipCost : 0);
      // Both costs must be covered together: an effective cost of 2 with an equip cost of 1 needs
      // 3 flow, and exactly 3 is enough.
      const int total = effective + equipCost;
      _log(fmt::format("Considering {} (cost: {}, effective: {} + equip: {} = {})...", card->name, card->cost,
                       effective, equipCost, total));
      if (playerState.flow < total) {
        _log(fmt::format("  -> Cannot afford (need {}, have {})", total, playerState.flow));
        continue;
      }
      const std::vector<UnitRef> candidates = gameManager.itemSystemExecutor->getValidEquipTargets(*card);
      if (candidates.empty()) {
        _log("  -> No valid equip targets for this item");
        continue;
      }
      const UnitRef target = _selectItemTarget(*card, candidates);
      if (target == nullptr) {
        _log("  -> No suitable target selected");
        continue;
      }
      _log("  -> Selected target: " + target->card->name);
      // The number is drawn only once an item is affordable and has a target, so items skipped
      // earlier take nothing from the random sequence. Moving the draw would shift every later
      // one.
      const double draw = _random().nextDouble();
      if (draw > chance) {
        _log(fmt::format("  -> Decided not to play ({} > {})", formatReal(draw), formatReal(chance)));
        continue;
      }
      _log(fmt::format("  -> EQUIPPING {} to {}", card->name, target->card->name));
      co_await _pause(_config.delayMs);
      std::exception_ptr attemptFailure;
      try {
        // The index is looked up before the play, because the report needs the card's place in the
        // hand as it was beforehand.
        const int handIndex = _handIndexOf(card);
        // The play is built in a statement of its own: g++ 12 destroys a temporary that holds a
        // unit twice when it is made inside a co_await expression.
        Task<bool> play = _playCard(card, CardActivationTargets{.targetUnit = target});
        if (co_await std::move(play)) {
          _log("  -> SUCCESS! Item equipped");
          _report(GameActionMessage(GameActionFields{
              .action = "equip_item", .cardIndex = handIndex, .unitId = target->instanceId, .cardId = card->id}));
          ++equipped;
        }
      } catch (const Stopped&) {
        throw;
      } catch (...) {
        // An error in one play is held for this item alone, and the loop goes on to the next item.
        attemptFailure = std::current_exception();
      }
      if (attemptFailure) _logError("Exception during item equip of " + card->name, _errorText(attemptFailure));
    }
    _log(fmt::format("Item phase complete. Items played: {}", equipped));
  } catch (const Stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _logError("Exception during item phase", _errorText(failure));
}

// A weapon goes where it is nearest the fight: the distance is to the nearest opposing unit the
// side knows of, seen or remembered, never to one hidden from it.
UnitRef AIController::_selectItemTarget(const CardModel& item, const std::vector<UnitRef>& candidates) const {
  // The early return also guards the front() call at the end, which needs at least one scored
  // unit.
  if (candidates.empty()) return nullptr;
  const ItemsKind kind = itemsKindOf(item);
  const AIBoardView view(_state(), aiPlayer);
  std::vector<Position> enemies;
  // The position stored in the memory is used, not the unit's own, which would give away a move
  // made out of sight.
  for (const AIUnitMemory& known : view.knownEnemies())
    if (known.unit != nullptr && known.unit->owner == view.opponent()) enemies.push_back(known.position);

  std::vector<ScoredItemTarget> scored;
  for (const UnitRef& unit : candidates) {
    const CardModel& card = *unit->card;
    // Scores simply add up. A hero unit in the attacker role with two empty slots, 7 cells from
    // the nearest known enemy, scores 15 + 8 + 2 + 3 = 28 for a weapon.
    double score = card.stats && card.stats->isHeroUnit ? 15.0 : 10.0;
    const AIRole role = AICardEvaluator::getRole(card);
    if (kind.weapon && (role == AIRole::attacker || role == AIRole::finisher)) score += 8.0;
    if (kind.armor && role == AIRole::defender) score += 8.0;
    if (kind.armor || kind.consumable) {
      const double maxHp = card.stats ? static_cast<double>(card.stats->hp) : 10.0;
      // Strictly below half counts as wounded: 4 of 10 earns the bonus, 5 of 10 does not. A card
      // without stats is measured against 10.
      if (static_cast<double>(unit->hp) / maxHp < 0.5) score += 5.0;
    }
    score += unit->emptySlotCount();
    if (kind.weapon && !enemies.empty()) {
      int nearest = -1;
      for (const Position& cell : enemies) {
        const int distance = unit->position.distanceTo(cell);
        if (nearest < 0 || distance < nearest) nearest = distance;
      }
      // Distances up to 5 all earn the full 5 points, 7 earns 3, and 10 or more earns nothing.
      score += std::clamp(10 - nearest, 0, 5);
    }
    scored.push_back(ScoredItemTarget{unit, score});
  }
  // The stable sort leaves equal scores in candidate order, so a tie goes to the earlier
  // candidate.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const ScoredItemTarget& a, const ScoredItemTarget& b) { return a.score > b.score; });
  std::vector<std::string> parts;
  for (const ScoredItemTarget& entry : scored)
    parts.push_back(fmt::format("{}={}", entry.unit->card->name, formatFixed(entry.score, 1)));
  _log("  -> Target scores: " + join(parts, ", "));
  return scored.front().unit;
}

}  // namespace zv
