/*
 * Runs the AI side's spell phase, from the spells in hand to at most one that is cast.
 * _tryCastSpells goes through them in order, drops those that cannot be paid for or do not suit
 * the moment, and lets a random draw decide on the rest. _castChosenSpell then finds the targets,
 * starts the activation, waits for its display, resolves it and reports it, and that order has to
 * be kept. A Stopped exception passes through both, while other errors are logged and do not leave
 * the phase.
 */
#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/card_activation_executor.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"

namespace zv {
namespace {

// The pause between a spell's display and its resolution.
constexpr std::int64_t kSpellResolveDelayMs = 200;
// Below this aggression the basic opponent keeps its offensive spells.
constexpr double kSpellOffensiveAggressionFloor = 0.4;
// A unit below this share of its card's HP counts as injured for a support spell.
constexpr double kSpellInjuredShare = 0.7;
// The unit selection in ai_controller_spell_targets.cpp has its own constant for the same case;
// change both together, or the two will disagree on who is hurt.
constexpr int kSpellUnknownBaseHp = 10;
// Poker Gambit needs this many cards in each deck.
constexpr int kSpellGambitDeckSize = 5;
// Every spell that passes its checks keeps at least this chance.
constexpr double kSpellBaseCastChance = 0.3;

// Looks at all effects whatever their trigger, unlike _spellNeedsTarget, which counts onPlay
// effects only.
bool spellHasKeyword(const CardModel& card, std::initializer_list<std::string_view> keywords) {
  return std::any_of(card.effects.begin(), card.effects.end(), [&](const CardEffect& effect) {
    return std::find(keywords.begin(), keywords.end(), effect.effect) != keywords.end();
  });
}

// The same three roles lead _selectSpellTarget to look for a unit to harm, so the two lists belong
// together.
bool spellIsOffensive(AIRole role) {
  return role == AIRole::attacker || role == AIRole::control || role == AIRole::finisher;
}

bool spellSideHasInjured(const AIBoardView& view) {
  const std::vector<UnitRef> units = view.ownUnits();
  return std::any_of(units.begin(), units.end(), [](const UnitRef& unit) {
    const int base = unit->card->stats ? static_cast<int>(unit->card->stats->hp) : kSpellUnknownBaseHp;
    // The limit itself does not count: with 10 base HP a unit at 6 is injured and one at 7 is not.
    // This is stricter than _selectSpellTarget, where any loss counts, so a unit at 8 can be a
    // target but does not justify the spell.
    return unit->hp < kSpellInjuredShare * base;
  });
}

// The hand positions of the `count` cheapest cards other than the spell, the earlier of equal
// costs first; each entry gives its own position, so copies of one card give distinct ones. Unset
// when the hand holds too few other cards.
std::optional<std::vector<int>> spellDiscardChoice(const std::vector<CardRef>& hand, const CardRef& spell,
                                                   std::int64_t count) {
  std::vector<int> candidates;
  for (std::size_t i = 0; i < hand.size(); ++i)
    if (hand[i] != spell) candidates.push_back(static_cast<int>(i));
  // Also protects the resize below, which would otherwise lengthen the list with zeros and so name
  // hand position 0 again.
  if (static_cast<std::int64_t>(candidates.size()) < count) return std::nullopt;
  std::stable_sort(candidates.begin(), candidates.end(), [&hand](int a, int b) {
    return hand[static_cast<std::size_t>(a)]->cost < hand[static_cast<std::size_t>(b)]->cost;
  });
  // For a hand costing 3, the spell, 1 and 1, with two cards to discard, this leaves positions 2
  // and 3.
  candidates.resize(static_cast<std::size_t>(count));
  return candidates;
}

std::string spellSideLabel(Player player) { return player == Player::player1 ? "P1" : "P2"; }

}  // namespace

// Tells whether _selectSpellTarget has to be asked for a unit; a spell without one of these target
// words is cast with no unit set. The list is static, so the lambda can read it without a capture.
bool AIController::_spellNeedsTarget(const CardModel& card) {
  static constexpr std::string_view kTargets[] = {"target_unit",
                                                  "target_enemy_unit",
                                                  "target_ally",
                                                  "enemy_unit",
                                                  "ally_unit",
                                                  "target_zephyn_socket",
                                                  "target_two_non_champion_units",
                                                  "any_non_champion_unit"};
  return std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onPlay && effect.target &&
           std::find(std::begin(kTargets), std::end(kTargets), *effect.target) != std::end(kTargets);
  });
}

Task<void> AIController::_tryCastSpells(PlayerState& playerState) {
  std::exception_ptr failure;
  try {
    GameState& state = _state();
    if (state.isGameOver()) {
      _log("Game is over - skipping spell phase");
      co_return;
    }
    std::vector<CardRef> spells;
    // The loop below walks this list and not the hand itself, so a change to the hand during an
    // attempt cannot upset it.
    for (const CardRef& card : playerState.hand)
      if (card->type == "spell") spells.push_back(card);
    _log(fmt::format("Spell cards in hand: {}", spells.size()));
    if (spells.empty()) {
      _log("No spells to cast");
      co_return;
    }
    const AIPersonality& tuning = personality();
    const double spellPriority = tuning.cardPreferences.spellPriority;

    if (_config.mode == AIMode::basic) {
      const AIBoardView view(state, aiPlayer);
      // Synergies are worked out once per card id, because the sort asks for the key many times.
      // Copies of a card share the entry.
      tsl::ordered_map<std::string, double> synergies;
      for (const CardRef& card : spells)
        synergies.insert_or_assign(card->id, AICardEvaluator::evaluateSynergiesForCard(*card, view));
      const auto key = [&](const CardRef& card) {
        // A priority of 6, a synergy of 1.5 and a spell priority of 0.8 give 6.0. The factor is
        // the same for all cards: if positive it leaves the order alone, and at 0 all keys are
        // equal and the hand order stands.
        return (AICardEvaluator::getPriority(*card) + synergies.at(card->id)) * spellPriority;
      };
      std::stable_sort(spells.begin(), spells.end(),
                       [&key](const CardRef& a, const CardRef& b) { return key(a) > key(b); });
      _log("Sorted spells by (AI priority + synergy) * personality.spellPriority");
    }

    for (const CardRef& card : spells) {
      const CardModel& spell = *card;
      const AIRole role = AICardEvaluator::getRole(spell);
      const int priority = AICardEvaluator::getPriority(spell);
      const AICastTiming timing = AICardEvaluator::getCastTiming(spell);
      // The effective cost, not the printed one, decides whether the flow suffices.
      const int cost = state.getEffectiveCost(spell, aiPlayer);
      _log(fmt::format("Considering {} (cost: {}, effective: {}, role: {}, priority: {}, timing: {})...", spell.name,
                       spell.cost, cost, kAIRoleTable.name(role), priority, kAICastTimingTable.name(timing)));

      if (playerState.flow < cost) {
        _log("  -> Cannot afford");
        continue;
      }
      if (!playerState.canPayEffectCosts(spell)) {
        _log("  -> Cannot pay extra effect cost (e.g. Gold)");
        continue;
      }
      // Built anew for each spell, so that a spell is judged by the state at that moment and not
      // by the one before an earlier attempt.
      const AIBoardView view(state, aiPlayer);
      if (!AICardEvaluator::checkConditions(spell, view)) {
        _log("  -> Conditions not met");
        continue;
      }
      // Only a quick test; whether the piles yield enough to be worth the spell is decided later
      // by _selectKarmicBalanceTarget.
      if (spellHasKeyword(spell, {"karmic_balance"}) && view.scrapPile(Player::player1).empty() &&
          view.scrapPile(Player::player2).empty()) {
        _log("  -> Both scrap piles empty, skip Karmic Balance");
        continue;
      }
      if (spellHasKeyword(spell, {"poker_gambit"}) && (view.deckSize(Player::player1) < kSpellGambitDeckSize ||
                                                       view.deckSize(Player::player2) < kSpellGambitDeckSize)) {
        _log("  -> Not enough cards in deck(s), skip Poker Gambit");
        continue;
      }
      // Reactive spells are kept back only if the configuration asks for it; otherwise they go
      // through the same checks as the others.
      if (timing == AICastTiming::reactive && _config.holdReactiveSpells) {
        _log("  -> Reactive spell, saving for response window");
        continue;
      }
      if (_config.mode == AIMode::basic) {
        if (spellIsOffensive(role) && tuning.strategy.aggressionLevel < kSpellOffensiveAggressionFloor) {
          _log(fmt::format("  -> Offensive spell but aggression too low ({})",
                           formatReal(tuning.strategy.aggressionLevel)));
          continue;
        }
        // Spells that build a structure or upgrade a tile are exempt, since their use does not
        // depend on a hurt unit.
        if (role == AIRole::support && !spellHasKeyword(spell, {"summon_structure", "place_tile_upgrade"}) &&
            !spellSideHasInjured(view)) {
          _log("  -> Support spell but no injured allies");
          continue;
        }
      }

      // Every card that gets this far takes its draw, cast or not.
      const double aggression = tuning.timing.getAggressionForTurn(state.turnNumber);
      const double draw = _random().nextDouble();
      // Priority 5, aggression 0.6 and spell priority 1 give 0.5 * 0.6 + 0.3 = 0.6, so a draw of
      // 0.55 casts and one of 0.7 does not. The sum is not capped and may pass 1. Dividing by 10.0
      // keeps the fraction that integer division would lose.
      const double chance = priority / 10.0 * aggression * spellPriority + kSpellBaseCastChance;
      if (draw > chance) {
        _log(fmt::format("  -> Roll failed ({} > {})", formatFixed(draw, 3), formatFixed(chance, 3)));
        continue;
      }

      _log("  -> CASTING " + spell.name);
      co_await _pause(_config.delayMs);
      bool cast = false;
      std::exception_ptr attemptFailure;
      try {
        cast = co_await _castChosenSpell(card);
      } catch (const Stopped&) {
        // This handler has to come before the general one, or a stop of the controller would be
        // logged as a failed cast and the loop would go on.
        throw;
      } catch (...) {
        attemptFailure = std::current_exception();
      }
      if (attemptFailure) _logError("Exception during spell cast of " + spell.name, _errorText(attemptFailure));
      // Only a successful cast ends the loop, in every mode. After a refusal or an error the next
      // spell gets its chance.
      if (cast) {
        _log("Only one spell per turn for basic AI - stopping");
        break;
      }
    }
    _log("Spell phase complete");
  } catch (const Stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _logError("Exception during spell phase", _errorText(failure));
}

// A spell with a discard cost also takes the target its effects ask for: both travel with the play
// and with the message, and without its target the spell is not cast.
Task<bool> AIController::_castChosenSpell(const CardRef& card) {
  const CardModel& spell = *card;
  // Taken before the activation starts, because the message needs the card's place in the hand as
  // it was when played.
  const int handIndex = _handIndexOf(card);
  // The same choice is recorded twice: here with references for the executor, and in the reported
  // targets with ids and coordinates for the message. Whatever is set in one must be set in the
  // other.
  CardActivationTargets targets;
  SpellTargets reported;

  std::optional<std::vector<int>> discards;
  if (spell.requiresDiscard()) {
    // The cast cost is optional and is read only after requiresDiscard() has confirmed a discard.
    discards = spellDiscardChoice(_state().getPlayerState(aiPlayer).hand, card, spell.castCost->count);
    if (!discards) {
      _log("  -> Not enough cards to discard for " + spell.name);
      co_return false;
    }
    targets.discardedCardIndices = *discards;
    reported.discardedCardIndices = *discards;
  }

  const auto aimAtCell = [&](const Position& cell) {
    targets.targetPosition = cell;
    reported.targetRow = cell.row;
    reported.targetCol = cell.col;
  };
  std::string success;
  // The first matching requirement decides the kind of target. Each branch that finds none returns
  // before startActivation, so the spell has not been started and the loop can try another.
  if (spell.requiresSwapTarget()) {
    const std::optional<std::pair<UnitRef, UnitRef>> pair = _selectSwapTargets();
    if (!pair) {
      _log("  -> No valid swap pair found");
      co_return false;
    }
    const auto& [mine, theirs] = *pair;
    _log(fmt::format("  -> Swap targets: {} <-> {}", mine->card->name, theirs->card->name));
    targets.targetUnit = mine;
    targets.swapTargetUnit = theirs;
    reported.targetUnitId = mine->instanceId;
    reported.targetUnitId2 = theirs->instanceId;
    success = "  -> SUCCESS! Swap spell cast";
  } else if (spell.requiresFaceUpZephynSocketTarget() || spell.requiresZephynSocketTarget()) {
    // If a spell reports both requirements, the stricter face-up one applies.
    const bool faceUp = spell.requiresFaceUpZephynSocketTarget();
    const std::optional<SpellSocketTarget> socket = _selectZephynSocketTarget(faceUp);
    if (!socket) {
      _log(faceUp ? "  -> No valid face-up zephyn socket target found" : "  -> No valid zephyn socket target found");
      co_return false;
    }
    _log(fmt::format("  -> Selected {}socket target: {} slot {}", faceUp ? "face-up " : "",
                     spellSideLabel(socket->owner), socket->slotIndex));
    targets.targetSocketOwner = reported.targetSocketOwner = socket->owner;
    targets.targetSocketSlot = reported.targetSocketSlot = socket->slotIndex;
    success =
        faceUp ? "  -> SUCCESS! Face-up socket-targeting spell cast" : "  -> SUCCESS! Socket-targeting spell cast";
  } else if (spell.requiresDualZephynSocketTarget()) {
    const auto sockets = _selectDualZephynSocketTargets();
    if (!sockets) {
      _log("  -> No valid dual socket targets found");
      co_return false;
    }
    const auto& [first, second] = *sockets;
    _log(fmt::format("  -> Selected dual socket targets: {} slot {}, {} slot {}", spellSideLabel(first.owner),
                     first.slotIndex, spellSideLabel(second.owner), second.slotIndex));
    targets.targetSocketOwner = reported.targetSocketOwner = first.owner;
    targets.targetSocketSlot = reported.targetSocketSlot = first.slotIndex;
    targets.targetSocketOwner2 = reported.targetSocketOwner2 = second.owner;
    targets.targetSocketSlot2 = reported.targetSocketSlot2 = second.slotIndex;
    success = "  -> SUCCESS! Dual socket-targeting spell cast";
  } else if (spell.requiresVisibleTileTarget()) {
    // Unset also when cells exist but none scores high enough; the spell then stays in hand for a
    // later turn.
    const std::optional<Position> cell = _selectMeteorTarget(spell);
    if (!cell) {
      _log("  -> No good meteor target (holding for better opportunity)");
      co_return false;
    }
    _log("  -> Meteor target: " + cell->toString());
    aimAtCell(*cell);
    success = "  -> SUCCESS! Meteor Call cast";
  } else if (spell.requiresTilePlacement()) {
    const std::optional<Position> cell = _selectStructurePlacement(spell);
    if (!cell) {
      _log("  -> No valid placement position found");
      co_return false;
    }
    _log("  -> Placement position: " + cell->toString());
    aimAtCell(*cell);
    success = "  -> SUCCESS! Structure placed";
  } else {
    if (_spellNeedsTarget(spell)) {
      const UnitRef target = _selectSpellTarget(spell);
      if (target == nullptr) {
        _log("  -> No valid target found for targeted spell");
        co_return false;
      }
      _log(fmt::format("  -> Selected target: {} at {}", target->card->name, target->position.toString()));
      targets.targetUnit = target;
      reported.targetUnitId = target->instanceId;
    }
    success = "  -> SUCCESS! Spell cast";
  }
  // Comes after the branches because a discard cost can go with any kind of target; it replaces
  // the message chosen there.
  if (discards) success = fmt::format("  -> SUCCESS! Cast {} (discarding {} card(s))", spell.name, discards->size());

  CardActivationExecutor& executor = *gameManager.cardActivationExecutor;
  // A returned value is the reason for a refusal, an empty one means the activation has begun. The
  // targets are moved away here and must not be read afterwards; the message uses its own record.
  if (const auto refusal = executor.startActivation(card, std::move(targets))) {
    _log((discards ? "  -> Activation failed (discard cost): " : "  -> Activation failed: ") + *refusal);
    co_return false;
  }
  // Fetched before the first wait, so that the activation resolved further down is the one begun
  // here.
  const CardActivationRef started = _startedActivation();
  _log(discards ? fmt::format("  -> Activation started (discarding {} card(s)), waiting...", discards->size())
                : std::string("  -> Activation started, waiting..."));
  co_await gameManager.activationManager->waitForDisplayComplete();
  // The controller may have been disposed of during the wait, so this has to run before it goes on
  // with the match.
  _stopIfDisposed();
  co_await _pause(kSpellResolveDelayMs);
  if (const auto error = _resolveStarted(started)) {
    _log("  -> Resolution failed: " + *error);
    co_return false;
  }
  _log(success);
  // Sent only after the resolution has succeeded, so a refused or failed spell is never reported
  // as cast.
  _report(GameActionMessage::castSpell(spell.id, handIndex, reported));
  // What the spell does after a pause (a gambit's answer, a later draw) is done before the next
  // play, here and on a machine that mirrors the match.
  co_await gameManager.spellEffectExecutor->whenEffectsSettled();
  _stopIfDisposed();
  co_return true;
}

}  // namespace zv
