/*
 * Moves cards from the AI's hand into its socket slots and then decides which trigger sockets
 * should be listening. Socket cards are tried first, each against a chance built from hand size,
 * card kind, trigger relevance and personality. If the hand was too large at the start and still
 * is, other non-unit cards follow without a draw. The switching of triggers comes last, so it also
 * covers what was just socketed, and it runs on the early exits too. Board judgements for
 * relevance and switching go through AIBoardView, which limits them to opposing units in sight.
 */
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/controller/ai_controller.h"
#include "game/chain/continuous_socket_system.h"
#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

// The limit is passed only above 6: a hand of 7 is over it, while 5 and 6 count as near.
constexpr int kSocketHandLimit = 6;
constexpr int kSocketNearHandLimit = 5;
// Used only in the closing log line; whether a slot is free is asked of the player state.
constexpr int kSocketSlots = 5;

// A card without a socketConfig is neither trigger nor continuous, so one test being false does
// not make the other true.
bool socketsIsTrigger(const CardModel& card) { return card.socketConfig && card.socketConfig->oneShot; }
bool socketsIsContinuous(const CardModel& card) { return card.socketConfig && !card.socketConfig->oneShot; }

bool socketsIsChampionDamage(const TriggerWord& trigger) {
  return trigger == EffectTrigger::whenChampionTakesDamage || trigger == EffectTrigger::whenKingTakesDamage;
}

// The opposing units in sight that could attack now.
int socketsThreateningAttackers(const AIBoardView& view) {
  int count = 0;
  for (const UnitRef& unit : view.visibleEnemyUnits())
    if (unit->owner == view.opponent() && unit->canDeclareAttacks() && unit->atk > 0) ++count;
  return count;
}

// The opposing units in sight within `range` of the cell; with `armedOnly`, those with ATK only.
int socketsEnemiesNear(const AIBoardView& view, const Position& cell, int range, bool armedOnly) {
  int count = 0;
  for (const UnitRef& unit : view.visibleEnemyUnits()) {
    // The range is inclusive: a unit exactly `range` away is counted.
    if (unit->owner != view.opponent() || unit->position.distanceTo(cell) > range) continue;
    if (armedOnly && unit->atk <= 0) continue;
    ++count;
  }
  return count;
}

// Holds a value worked out once per card, so the sort does not evaluate cards again on each
// comparison.
struct RankedSocketCard {
  CardRef card;
  double value = 0.0;
};

}  // namespace

// Stopped passes through to the caller; other exceptions are logged after the handler and end only
// this phase.
Task<void> AIController::_trySocketCards(PlayerState& playerState) {
  std::exception_ptr failure;
  try {
    GameState& state = _state();
    if (playerState.firstEmptySlotIndex() < 0) {
      _log("No empty socket slots available");
      // The trigger sockets are set for the coming turn all the same: one socketed on the turn
      // that filled the last slot would otherwise stay switched off while the slots stay full.
      _manageSocketTriggers(playerState);
      co_return;
    }
    std::vector<CardRef> sockets;
    std::vector<CardRef> others;
    for (const CardRef& card : playerState.hand) {
      if (card->isSocket()) {
        sockets.push_back(card);
      } else if (!card->isUnit() && !mirroredToPeer) {
        others.push_back(card);
      }
    }
    const auto handSize = static_cast<int>(playerState.hand.size());
    _log(fmt::format("Socket cards in hand: {}", sockets.size()));
    _log(fmt::format("Other socketable cards: {}", others.size()));
    _log(fmt::format("Empty socket slots: {}", playerState.emptySocketCount()));
    _log(fmt::format("Hand size: {}/{}", handSize, kSocketHandLimit));
    // Both flags are fixed from the hand size before anything is socketed. The first pass does not
    // update them as cards leave, whereas the second pass reads the hand size again before each
    // card.
    const bool overLimit = handSize > kSocketHandLimit;
    const bool nearLimit = handSize >= kSocketNearHandLimit;
    if (sockets.empty() && others.empty()) {
      _log("No cards available to socket");
      _manageSocketTriggers(playerState);
      co_return;
    }

    // Order matters because slots can run out before the cards do. Basic mode tries the most
    // valuable first, with ties in hand order; other modes keep the hand order throughout.
    if (_config.mode == AIMode::basic && !sockets.empty()) {
      std::vector<RankedSocketCard> ranked;
      for (const CardRef& card : sockets) ranked.push_back(RankedSocketCard{card, _evaluateSocketCardValue(*card)});
      std::stable_sort(ranked.begin(), ranked.end(),
                       [](const RankedSocketCard& a, const RankedSocketCard& b) { return a.value > b.value; });
      _log("Sorted socket cards by AI value:");
      sockets.clear();
      for (const RankedSocketCard& entry : ranked) {
        _log(fmt::format("  {}: {}", entry.card->name, formatFixed(entry.value, 1)));
        sockets.push_back(entry.card);
      }
    }

    // Socketing itself: the card leaves the hand for the first empty slot, face up exactly when
    // it is a continuous socket, and the move is told to the log, the peer and the socket effects.
    const auto socketInto = [&](const CardRef& card) -> int {
      // The slot is looked up at the moment of use, since earlier cards may have filled some. A
      // result of -1 means either that no slot was left or that socketCard refused the card.
      const int slot = playerState.firstEmptySlotIndex();
      if (slot < 0) return -1;
      return playerState.socketCard(card, slot, state.turnNumber, socketsIsContinuous(*card)) ? slot : -1;
    };
    // Reported once the socket's passive modifiers stand, so the report follows the whole play.
    const auto announce = [&](const CardRef& card, int handIndex, int slot) {
      const bool faceUp = socketsIsContinuous(*card);
      if (state.actionLog) state.actionLog->logSocket(card->name, faceUp, aiPlayer, card);
      // With a handler set, the activation is handed to spawn and not awaited here; without one,
      // the passive modifiers are applied directly. A face-down card does neither.
      if (faceUp && onFaceUpSocketActivation) {
        spawn(onFaceUpSocketActivation(card, aiPlayer), "AIController.faceUpSocketActivation");
      } else if (faceUp) {
        gameManager.continuousSocketSystem->applyPassiveModifiers();
      }
      _report(GameActionMessage::socket(card->id, handIndex, faceUp, slot));
    };
    const auto faceUpMark = [](const CardModel& card) {
      return socketsIsContinuous(card) ? std::string(" (face-up/ACTIVATE)") : std::string();
    };

    const double aggression = personality().strategy.aggressionLevel;
    for (const CardRef& card : sockets) {
      if (playerState.firstEmptySlotIndex() < 0) break;
      _log(fmt::format("Considering socketing {} (zephyn_socket, cost: {})...", card->name, card->cost));
      // The parts are summed without a cap. A trigger on opposing summons on turn 2, with a small
      // hand and aggression 0.8, gets 0.3 + 0.3 + 0.25 - 0.1 = 0.75, so a draw of 0.8 leaves it in
      // hand.
      double chance = 0.3;
      if (overLimit) {
        chance = 1.0;
        _log("  -> Over hand limit, must socket");
      } else if (nearLimit) {
        chance = 0.7;
        _log("  -> Near hand limit, increased socket chance");
      }
      if (socketsIsTrigger(*card)) {
        chance += 0.3;
        _log("  -> Trigger socket, increased chance");
        // Only a "when_" trigger earns the relevance bonus; other trigger sockets keep the flat
        // 0.3.
        if (const std::optional<TriggerWord> trigger = _getCardTriggerCondition(*card)) {
          const double relevance = _evaluateTriggerRelevance(*trigger);
          chance += relevance;
          _log(fmt::format("  -> Trigger type \"{}\" bonus: +{}%", *trigger, static_cast<int>(relevance * 100)));
        }
      }
      if (socketsIsContinuous(*card)) {
        chance += 0.2;
        _log("  -> Continuous socket, moderate increase");
      }
      // A cautious personality sockets more readily and an aggressive one less; from 0.4 to 0.7,
      // both ends included, nothing changes.
      if (aggression < 0.4) {
        chance += 0.2;
      } else if (aggression > 0.7) {
        chance -= 0.1;
      }
      const double draw = _random().nextDouble();
      if (draw > chance) {
        _log(fmt::format("  -> Decided not to socket ({} > {})", formatReal(draw), formatReal(chance)));
        continue;
      }
      co_await _pause(_config.delayMs / 2);
      // Read after the pause, during which the hand may change, and before socketInto takes the
      // card out of it.
      const int handIndex = _handIndexOf(card);
      const int slot = socketInto(card);
      if (slot < 0) {
        _log("  -> Socket failed");
        continue;
      }
      _log(fmt::format("  -> SOCKETED {} in slot {}{}", card->name, slot, faceUpMark(*card)));
      announce(card, handIndex, slot);
    }

    // No chance is drawn in this pass. With 8 cards at the start and one socketed above, one more
    // card brings the hand to 6 and the loop stops.
    if (overLimit && playerState.firstEmptySlotIndex() >= 0) {
      _log("Still over hand limit, socketing non-zephyn cards...");
      // The cards that cannot be paid now are the cheapest to give up, then the cheapest printed.
      std::vector<CardRef> order = others;
      // Payability uses the effective cost, but ties within each group use the printed one. With 3
      // flow and no cost changes, cards costing 2, 5 and 4 come out as 4, 5, 2.
      std::stable_sort(order.begin(), order.end(), [&](const CardRef& a, const CardRef& b) {
        const bool aUnpayable = state.getEffectiveCost(*a, aiPlayer) > playerState.flow;
        const bool bUnpayable = state.getEffectiveCost(*b, aiPlayer) > playerState.flow;
        if (aUnpayable != bUnpayable) return aUnpayable;
        return a->cost < b->cost;
      });
      for (const CardRef& card : order) {
        // Checked before every card, since each success takes up a slot and shrinks the hand.
        if (playerState.firstEmptySlotIndex() < 0 || static_cast<int>(playerState.hand.size()) <= kSocketHandLimit)
          break;
        _log(fmt::format("Socketing {} for hand management...", card->name));
        co_await _pause(_config.delayMs / 3);
        const int handIndex = _handIndexOf(card);
        const int slot = socketInto(card);
        if (slot < 0) continue;
        _log(fmt::format("  -> SOCKETED {} in slot {} (hand management){}", card->name, slot, faceUpMark(*card)));
        announce(card, handIndex, slot);
      }
    }

    // Must follow both passes, so that triggers socketed in this phase get their switch set as
    // well.
    _manageSocketTriggers(playerState);
    _log(
        fmt::format("Socket phase complete. Sockets occupied: {}/{}", playerState.occupiedSocketCount(), kSocketSlots));
  } catch (const Stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _logError("Exception during socket phase", _errorText(failure));
}

std::optional<TriggerWord> AIController::_getCardTriggerCondition(const CardModel& card) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The first matching effect decides for the whole card, even if later effects have other
  // conditions.
  for (const CardEffect& effect : card.effects)
    if (effect.trigger.rfind("when_", 0) == 0) return effect.trigger;
  return std::nullopt;
}

// Puts all sockets on one scale for sorting: 5 without a socketConfig, 7 upwards for continuous
// ones, and 8 to 12 for triggers.
double AIController::_evaluateSocketCardValue(const CardModel& card) const {
  if (!card.socketConfig) return 5.0;
  if (socketsIsContinuous(card)) {
    double value = 7.0;
    for (const CardEffect& effect : card.effects) {
      // Effects add up without a cap, but only passive and start-of-turn ones count. One that
      // gains flow and one that modifies a stat give 7 + 2.5 + 1.5 = 11, above a spell trigger's
      // 10.5.
      if (effect.trigger != EffectTrigger::passive && effect.trigger != EffectTrigger::startOfTurn) continue;
      if (effect.effect == EffectKeyword::gainFlow) {
        value += 2.5;
      } else if (effect.effect == EffectKeyword::modifyStat || effect.effect == EffectKeyword::grantAbility) {
        value += 1.5;
      }
    }
    return value;
  }
  const std::optional<TriggerWord> trigger = _getCardTriggerCondition(card);
  if (!trigger) return 8.0;
  const GameState& state = _state();
  if (*trigger == EffectTrigger::whenOpponentAttacks) return 12.0;
  if (*trigger == EffectTrigger::whenOpponentSummons) return state.turnNumber <= 5 ? 11.0 : 9.5;
  if (*trigger == EffectTrigger::whenOpponentPlaysSpell) return 10.5;
  if (socketsIsChampionDamage(*trigger)) {
    const UnitRef& champion = state.getPlayerState(aiPlayer).championUnit;
    if (champion == nullptr) return 8.0;
    // Without stats the champion is measured against 30. At that maximum, 17 HP is below 0.6 and
    // gives 12, while 18 is not and gives 9.5.
    const double maxHp = champion->card->stats ? static_cast<double>(champion->card->stats->hp) : 30.0;
    return static_cast<double>(champion->hp) / maxHp < 0.6 ? 12.0 : 9.5;
  }
  if (*trigger == EffectTrigger::whenYourUnitDies) {
    const auto units = static_cast<double>(state.getPlayerUnits(aiPlayer).size());
    // Each unit adds half a point up to five units: three give 9.5, and five or more give 10.5.
    return 8.0 + std::min(0.5 * units, 2.5);
  }
  return 8.0;
}

// Reads only the opposing units in sight.
double AIController::_evaluateTriggerRelevance(const TriggerWord& trigger) const {
  const AIBoardView view(_state(), aiPlayer);
  // Two visible attackers add 0.2, and three or more add the full 0.3; with none in sight the
  // bonus is zero.
  if (trigger == EffectTrigger::whenOpponentAttacks) return std::min(0.1 * socketsThreateningAttackers(view), 0.3);
  if (trigger == EffectTrigger::whenOpponentSummons) {
    const int turn = view.turnNumber();
    if (turn <= 3) return 0.25;
    return turn <= 6 ? 0.15 : 0.1;
  }
  if (trigger == EffectTrigger::whenOpponentPlaysSpell) return 0.2;
  if (socketsIsChampionDamage(trigger)) {
    const UnitRef& champion = view.own().championUnit;
    if (champion == nullptr) return 0.0;
    // Counts unarmed units as well and reaches 3 cells, a wider net than the 2 cells and armed
    // units that _shouldEnableTrigger asks for. A socket can thus be worth placing before it is
    // worth switching on.
    return std::min(0.1 * socketsEnemiesNear(view, champion->position, 3, false), 0.3);
  }
  return 0.1;
}

// Brings each trigger socket's switch in line with _shouldEnableTrigger. Since toggleEnabled flips
// the current state, it is called only when the wanted state differs; calling it regardless would
// undo a correct setting.
void AIController::_manageSocketTriggers(PlayerState& playerState) {
  std::vector<PlayerState::SocketSlot> triggers;
  // Slot entries can be null, so each is checked before its card is read.
  for (const PlayerState::SocketSlot& socketed : playerState.getSocketedCards())
    if (socketed != nullptr && socketsIsTrigger(*socketed->card)) triggers.push_back(socketed);
  if (triggers.empty()) return;
  // The switch is this machine's alone: no message tells a peer of it, so a mirrored side keeps
  // every trigger on, as the peer's copy of the match has it.
  if (mirroredToPeer) {
    _log(fmt::format("Keeping {} socket triggers enabled: the peer is not told of the switch", triggers.size()));
    return;
  }
  _log(fmt::format("Managing {} socket triggers...", triggers.size()));
  for (const PlayerState::SocketSlot& socketed : triggers) {
    const std::optional<TriggerWord> trigger = _getCardTriggerCondition(*socketed->card);
    // A trigger socket with no "when_" effect is left in whatever state it has.
    if (!trigger) continue;
    const bool enable = _shouldEnableTrigger(*socketed, *trigger);
    const std::string& name = socketed->card->name;
    if (enable == socketed->isEnabled) {
      _log(fmt::format("  {}: keeping {}", name, enable ? "enabled" : "disabled"));
      continue;
    }
    _log(fmt::format("  {}: {} (was {})", name, enable ? "enabling" : "disabling", formatFlag(socketed->isEnabled)));
    socketed->toggleEnabled();
  }
}

// A trigger socketed this turn waits for the next; the others listen while what they answer can
// happen, judged by the opposing units in sight.
bool AIController::_shouldEnableTrigger(const SocketedCard& socketed, const TriggerWord& trigger) const {
  const AIBoardView view(_state(), aiPlayer);
  // This test comes before the others, so a fresh trigger is switched off even with attackers in
  // sight. It can come on when the triggers are next managed on a later turn.
  if (socketed.socketedOnTurn == view.turnNumber()) return false;
  if (trigger == EffectTrigger::whenOpponentAttacks) return socketsThreateningAttackers(view) > 0;
  if (socketsIsChampionDamage(trigger)) {
    const UnitRef& champion = view.own().championUnit;
    return champion != nullptr && socketsEnemiesNear(view, champion->position, 2, true) > 0;
  }
  if (trigger == EffectTrigger::whenYourUnitDies) {
    // Champions and castles do not count here, so a side with only those on the board keeps the
    // trigger off.
    const std::vector<UnitRef> units = view.ownUnits();
    return std::any_of(units.begin(), units.end(), [](const UnitRef& unit) {
      return unit->category != UnitCategory::champion && !isCastleCard(*unit->card);
    });
  }
  // Triggers with no board test above, such as those on opposing summons or spells, listen from
  // the first later turn on which they are managed.
  return true;
}

}  // namespace zv
