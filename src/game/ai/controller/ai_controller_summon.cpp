/*
 * Takes the AI side through its summon step, playing unit cards from the hand one at a time. The
 * units are copied out of the hand, the step may end early to save Flow, and the configured mode
 * then ranks them, shuffles them or leaves them in hand order. Each card must pass the turn cap,
 * cost, leftover Flow and position checks before the pause and the awaited play. Only a play that
 * returns true raises the summon counter here and is reported. That counter is a member not reset
 * here, so the cap also counts summons made before this call.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

// Two summon values this close count as equal, and the cost decides between them.
constexpr double kValueTolerance = 0.1;

// Pairs a card with its value worked out once, so sorting compares stored numbers and does not
// call the evaluator again.
struct RankedCard {
  CardRef card;
  double value = 0.0;
};

// A stable insertion sort: the tolerance makes "comes before" no strict weak order, which the
// library sorts require, while this one keeps hand order for every pair it does not swap.
template <typename Before>
void insertionSort(std::vector<RankedCard>& cards, Before before) {
  // Each card moves left while it comes before its neighbour. Closeness is not transitive: 5.00
  // and 5.08 tie, as do 5.08 and 5.16, yet 5.00 and 5.16 differ by more than the tolerance. An
  // empty or single-card list passes through untouched.
  for (std::size_t i = 1; i < cards.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(cards[j], cards[j - 1]); --j) std::swap(cards[j], cards[j - 1]);
  }
}

}  // namespace

// Errors are contained on two levels: one thrown while playing a card is logged and the loop goes
// on to the next card, while one thrown elsewhere ends the step with a log entry. Stopped passes
// through both levels, so a stop request reaches the caller instead of being logged as a failure.
Task<void> AIController::_trySummonUnits(PlayerState& playerState) {
  std::exception_ptr failure;
  try {
    std::vector<CardRef> units;
    for (const CardRef& card : playerState.hand)
      if (card->isUnit()) units.push_back(card);
    _log(fmt::format("Unit cards in hand: {}", units.size()));
    if (units.empty()) {
      _log("No unit cards to summon");
      co_return;
    }
    const AIPersonality& tuning = personality();
    GameState& state = _state();

    // Saving for a big unit holds the whole step back until one is affordable; then every unit
    // card stays a candidate.
    if (tuning.economy.saveForBigUnits && playerState.flow < tuning.economy.maxFlowToHold) {
      _log(fmt::format("Saving flow for big units (current: {}, threshold: {})", playerState.flow,
                       tuning.economy.maxFlowToHold));
      // The printed cost decides whether a unit is big, the effective cost whether it can be paid
      // for. With 3 Flow, a card printed at 5 but reduced to 3 lets the step go on, while a card
      // printed at 3 never does.
      const bool bigAffordable = std::any_of(units.begin(), units.end(), [&](const CardRef& card) {
        return card->cost > 3 && state.getEffectiveCost(*card, aiPlayer) <= playerState.flow;
      });
      if (!bigAffordable) {
        _log("No expensive units affordable, skipping summon phase");
        co_return;
      }
    }

    if (_config.mode == AIMode::basic) {
      const AIBoardView view(state, aiPlayer);
      tsl::ordered_map<std::string, double> synergies;
      // Keyed by card id, so copies of the same card share one entry; the at() lookups below rely
      // on every unit having been entered here.
      for (const CardRef& card : units)
        synergies.insert_or_assign(card->id, AICardEvaluator::evaluateSynergiesForCard(*card, view));
      const auto preference = [&](AIRole role) {
        if (tuning.cardPreferences.isPreferredRole(role)) return 2.0;
        if (tuning.cardPreferences.isAvoidedRole(role)) return -2.0;
        return 0.0;
      };
      std::vector<RankedCard> ranked;
      for (const CardRef& card : units) {
        // The four terms simply add up: priority 5, a preferred role (+2), synergy 1.5 and a
        // stealth modifier of 0 give 8.5.
        const double value = AICardEvaluator::getPriority(*card) + preference(AICardEvaluator::getRole(*card)) +
                             synergies.at(card->id) + AICardEvaluator::getStealthContextModifier(*card, view);
        ranked.push_back(RankedCard{card, value});
      }
      const bool cheapFirst = tuning.economy.preferCheapUnits;
      insertionSort(ranked, [cheapFirst](const RankedCard& a, const RankedCard& b) {
        // Higher value goes first. Values of 7.05 and 7.00 are within the tolerance, so the
        // printed cost decides, in the direction the personality prefers; equal costs keep hand
        // order.
        if (std::abs(a.value - b.value) > kValueTolerance) return a.value > b.value;
        return cheapFirst ? a.card->cost < b.card->cost : a.card->cost > b.card->cost;
      });
      // Refilled in ranked order, so the loop below serves every mode from the same list.
      units.clear();
      _log("Sorted units by AI priority + personality preferences + synergies");
      for (const RankedCard& entry : ranked) {
        const CardModel& card = *entry.card;
        const AIRole role = AICardEvaluator::getRole(card);
        std::string line = fmt::format("  {}: priority={}, role={}", card.name, AICardEvaluator::getPriority(card),
                                       kAIRoleTable.name(role));
        if (tuning.cardPreferences.isPreferredRole(role)) {
          line += " (PREFERRED)";
        } else if (tuning.cardPreferences.isAvoidedRole(role)) {
          line += " (AVOIDED)";
        }
        if (const double synergy = synergies.at(card.id); synergy > 0) line += ", synergy=+" + formatFixed(synergy, 1);
        _log(line);
        units.push_back(entry.card);
      }
    } else if (_config.mode == AIMode::random) {
      _random().shuffle(units);
      _log("Shuffled units randomly");
    }

    for (const CardRef& card : units) {
      _log(fmt::format("Considering {} (cost: {})...", card->name, card->cost));
      // Stops the loop rather than skipping the card, since no later card could pass a cap that is
      // already reached.
      if (_unitsSummonedThisTurn >= _config.maxUnitsPerTurn) {
        _log(fmt::format("  -> Max units per turn reached ({})", _config.maxUnitsPerTurn));
        break;
      }
      // Cost and Flow are read again for each card, so whatever earlier summons changed is taken
      // into account. A card that is too dear is only skipped, as a cheaper one may follow.
      const int cost = state.getEffectiveCost(*card, aiPlayer);
      if (playerState.flow < cost) {
        _log(fmt::format("  -> Cannot afford (need {}, have {})", cost, playerState.flow));
        continue;
      }
      // Past the first summon of the turn a card must not leave more Flow unspent than the
      // economy allows. A side without a Flow maximum has nothing to keep.
      const double rest =
          playerState.maxFlow > 0 ? static_cast<double>(playerState.flow - cost) / playerState.maxFlow : 0.0;
      // With a maximum of 10, 8 Flow in hand and a cost of 2, the rest is 0.6; an efficiency
      // target of 0.5 allows at most 0.5, so the card is skipped. A rest exactly at the limit
      // passes.
      if (rest > 1.0 - tuning.economy.flowEfficiencyTarget && _unitsSummonedThisTurn > 0) {
        _log(fmt::format("  -> Would leave too much flow (efficiency target: {})",
                         formatReal(tuning.economy.flowEfficiencyTarget)));
        continue;
      }

      // Built anew for each card, because the board may have changed during an earlier play or
      // pause.
      const AIBoardView view(state, aiPlayer);
      std::vector<Position> candidates;
      const std::optional<std::vector<std::string>> placementTerrain =
          card->stats ? card->stats->placementTerrain : std::nullopt;
      // The presence of a terrain list picks the branch, not its contents: an empty list still
      // takes the terrain path. Without a list the card's footprint decides, and a card without
      // stats counts as 1 by 1. Height is passed before width.
      if (!placementTerrain) {
        const int width = card->stats ? static_cast<int>(card->stats->width) : 1;
        const int height = card->stats ? static_cast<int>(card->stats->height) : 1;
        candidates = AITactics::getValidSummonPositions(view, height, width);
      } else {
        const PositionSet cells =
            AITactics::getBuilderPlacementPositions(aiPlayer, state, card->material, placementTerrain);
        candidates.assign(cells.begin(), cells.end());
        _log(
            fmt::format("  -> Terrain-restricted positions ({}): {}", join(*placementTerrain, ","), candidates.size()));
      }
      _log(fmt::format("  -> Valid positions: {}", candidates.size()));
      if (candidates.empty()) {
        _log("  -> No valid positions available");
        continue;
      }

      std::optional<Position> cell;
      if (_config.mode == AIMode::random) {
        // The empty case has already been skipped above, so the draw has at least one position to
        // choose from.
        cell = candidates[static_cast<std::size_t>(_random().nextInt(static_cast<std::int64_t>(candidates.size())))];
        _log("  -> Random position: " + cell->toString());
      } else {
        // The heatmap is optional and goes in as a null pointer when none has been computed. The
        // choice may also come back empty, in which case the card is passed over below.
        cell = AITactics::chooseBestSummonPosition(*card, _threatHeatmap ? &*_threatHeatmap : nullptr,
                                                   _personality.get(), candidates, view);
        _log("  -> Best position: " + (cell ? cell->toString() : std::string("null")));
      }
      if (!cell) continue;

      co_await _pause(_config.delayMs);
      _log(fmt::format("  -> SUMMONING {} at {}", card->name, cell->toString()));
      // Looked up before the play, so that the report names the slot the card held while still in
      // hand.
      const int handIndex = _handIndexOf(card);
      std::exception_ptr attemptFailure;
      try {
        // The play is built in a statement of its own, as the item step's (g++ 12 destroys an
        // aggregate made inside a co_await expression twice).
        Task<bool> play = _playCard(card, CardActivationTargets{.targetPosition = *cell});
        // A false result leaves the counter alone and sends no report, so a refused play does not
        // use up the turn's allowance.
        if (co_await std::move(play)) {
          ++_unitsSummonedThisTurn;
          _log(fmt::format("  -> SUCCESS! Summoned {}/{}", _unitsSummonedThisTurn, _config.maxUnitsPerTurn));
          _report(GameActionMessage::summon(card->id, handIndex, cell->row, cell->col));
        }
      } catch (const Stopped&) {
        throw;
      } catch (...) {
        attemptFailure = std::current_exception();
      }
      if (attemptFailure) _logError("Exception during summon of " + card->name, _errorText(attemptFailure));
    }
    _log(fmt::format("Summon phase complete. Units summoned this turn: {}", _unitsSummonedThisTurn));
  } catch (const Stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _logError("Exception during summon phase", _errorText(failure));
}

}  // namespace zv
