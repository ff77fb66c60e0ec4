#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_effect_evaluator.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/systems/activated_ability_system.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

// A discard cost is paid only from a hand of at least this many cards.
constexpr std::size_t kAbilityDiscardMinimumHand = 3;

// The card effect an ability was read from: the index-th "activated_ability" effect of the card.
const CardEffect* abilityEffectOf(const CardModel& card, int index) {
  int seen = 0;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::activatedAbility) continue;
    if (seen++ == index) return &effect;
  }
  return nullptr;
}

}  // namespace

// Every ability of every unit standing when the step starts is offered once; a token that one
// of them summons waits for the next main phase.
Task<void> AIController::_tryActivatedAbilities(PlayerState& playerState) {
  std::exception_ptr failure;
  try {
    GameState& state = _state();
    if (state.isGameOver()) {
      _log("Game is over - skipping activated ability phase");
      co_return;
    }
    const std::vector<UnitRef> units = state.getPlayerUnits(aiPlayer);
    _log(fmt::format("Checking {} units for activated abilities", units.size()));
    ActivatedAbilitySystem& system = *gameManager.activatedAbilitySystem;
    for (const UnitRef& unit : units) {
      if (!ActivatedAbilitySystem::hasActivatedAbilities(*unit)) continue;
      const std::vector<ActivatedAbility> abilities = ActivatedAbilitySystem::getActivatedAbilities(*unit);
      _log(fmt::format("{} has {} activated abilities", unit->card->name, abilities.size()));
      for (int i = 0; i < static_cast<int>(abilities.size()); ++i) {
        const ActivatedAbility& ability = abilities[static_cast<std::size_t>(i)];
        const AbilityCheckResult check = system.canUseAbility(*unit, i, state, state.phase);
        if (!check.canUse) {
          _log(fmt::format("  Ability {} ({}) cannot be used: {}", i, ability.effect, check.reason.value_or("")));
          continue;
        }
        const CardEffect* effect = abilityEffectOf(*unit->card, i);
        if (effect == nullptr) {
          _log(fmt::format("  Ability {} has no matching CardEffect, skipping", i));
          continue;
        }
        const double score = _scoreActivatedAbility(ability, *effect, unit);
        _log(fmt::format("  Ability {} ({}) score: {}", i, ability.effect, formatReal(score)));
        if (score <= 0) {
          _log("  -> Not worth using");
          continue;
        }
        CardRef discard;
        if (ability.costType == AbilityCostType::discardCard) {
          if (playerState.hand.size() < kAbilityDiscardMinimumHand) {
            _log(fmt::format("  -> Would discard, but hand too small ({})", playerState.hand.size()));
            continue;
          }
          // The card the side needs least; the earliest of equals.
          for (const CardRef& card : playerState.hand)
            if (discard == nullptr || AICardEvaluator::getPriority(*card) < AICardEvaluator::getPriority(*discard))
              discard = card;
          _log(fmt::format("  -> Discarding {} for cost", discard->name));
        }
        co_await _pause(_config.delayMs / 2);
        _log("  -> USING activated ability: " + ability.effect);
        std::optional<Position> cell;
        std::optional<std::string> error;
        if (ability.effect == EffectKeyword::summonToken) {
          const std::vector<Position> cells = gameManager.getValidActivatedAbilityPlacements(unit, i);
          if (cells.empty()) {
            _log("  -> No valid placement positions");
            continue;
          }
          cell = _selectBestTokenPlacement(cells);
          _log("  -> Selected placement: " + cell->toString());
          error = gameManager.useActivatedAbilityWithPlacement(unit, i, *cell, discard);
        } else {
          error = gameManager.useActivatedAbility(unit, i, discard);
        }
        if (error) {
          _log("  -> Failed: " + *error);
          continue;
        }
        _log("  -> SUCCESS! Activated ability used");
        GameActionFields fields{.action = "activate_ability", .unitId = unit->instanceId, .slotIndex = i};
        if (cell) fields.position = WirePosition(*cell);
        if (discard) fields.cardId = discard->id;
        _report(GameActionMessage(std::move(fields)));
      }
    }
    _log("Activated ability phase complete");
  } catch (const Stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _logError("Exception during activated ability phase", _errorText(failure));
}

// Nearest an opposing unit the side knows of, seen or remembered; the first cell of equals. With
// none known the cell is drawn from the side's generator.
Position AIController::_selectBestTokenPlacement(const std::vector<Position>& cells) const {
  const AIBoardView view(_state(), aiPlayer);
  std::vector<Position> enemies;
  for (const AIUnitMemory& known : view.knownEnemies())
    if (known.unit != nullptr && known.unit->owner == view.opponent()) enemies.push_back(known.position);
  if (enemies.empty())
    return cells[static_cast<std::size_t>(_random().nextInt(static_cast<std::int64_t>(cells.size())))];
  Position best = cells.front();
  int bestDistance = 999;
  for (const Position& cell : cells) {
    for (const Position& enemy : enemies) {
      const int distance = cell.distanceTo(enemy);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = cell;
      }
    }
  }
  return best;
}

// The one place the step asks how much an ability is worth now. Without a scorer installed no
// ability is worth using yet: the effect evaluator's score belongs here.
double AIController::_scoreActivatedAbility(const ActivatedAbility& ability, const CardEffect& effect,
                                            const UnitRef& unit) const {
  if (activatedAbilityScore) return activatedAbilityScore(ability, effect, *unit);
  return AIEffectEvaluator::scoreActivatedAbility(ability, effect, *unit, AIBoardView(_state(), aiPlayer),
                                                  &personality(), _goalManager);
}

}  // namespace zv
