/*
 * Plays one unit's turn in the battle phase for the computer side. processBattleUnit settles the
 * skip and passive modes itself and passes the others to _playBattleUnit, which weighs a battle
 * ability against an attack and falls back on a move, with a second look for targets from the new
 * cell. The helpers further down carry out the chosen step through the game manager, report it as
 * an action message once it has succeeded, and let animations finish where the next step depends
 * on them. Judgements about the board go through an AIBoardView built for the side. Work resumes
 * after suspensions, so the helpers check for disposal after outside awaits, and Stopped travels
 * up to processBattleUnit, which ends the turn quietly.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "animation/animation_queue.h"
#include "core/math/saturating.h"
#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_effect_evaluator.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/rules/combat_system.h"
#include "game/core/systems/battle_ability_system.h"
#include "game/game_state.h"
#include "game/orchestration/battle_action_executor.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

constexpr std::string_view kBattleBanner = "========================================";
// In random mode a unit moves when the draw in [0, 1) falls below this.
constexpr double kRandomMoveChance = 0.6;
// Flat value of an attack on a champion, on the same scale as ability scores: with a champion in
// reach, a battle ability must score above 180 to be used instead.
constexpr double kChampionAttackValue = 180.0;
constexpr double kCastleAttackValue = 100.0;
// A discard cost leaves at least one card in hand.
constexpr std::size_t kSmallestDiscardHand = 2;
// Only units strictly below this share of their printed HP are worth healing: 8 of 10 HP is passed
// over, 7 of 10 qualifies.
constexpr double kHealTargetShareCeiling = 0.8;
constexpr double kChampionHealShareBonus = 0.5;
// A variable heal the ability gives no bounds for costs 1 to 3 Flow, 1 HP per Flow.
constexpr int kVariableHealMin = 1;
constexpr int kVariableHealMax = 3;
constexpr int kVariableHealScale = 1;
constexpr int kLineHitCeiling = 999;
// Lower than ordinary line scores, so a poor line can still be recorded as the best so far; the
// final test for a score above zero decides whether it is used.
constexpr double kLineStartingBest = -999.0;
// Units without printed HP count as having this many.
constexpr int kBattleMissingHp = 10;
// Hit-and-run: a flanker faster than this, pressed harder than this share of its HP or below half.
constexpr int kDisengageMinMove = 2;
constexpr double kDisengageThreatShare = 0.25;
constexpr double kDisengageHpShare = 0.5;

// Also gates the battle ability in _playBattleUnit, so a unit that is tapped or has attacked can
// use neither.
bool battleMayAttack(const UnitOnBoard& unit) { return !unit.hasAttacked && !unit.isTapped; }
// The HP test matters because this is asked again after an attack, when the unit's state may have
// changed.
bool battleMayMove(const UnitOnBoard& unit) { return unit.canMove() && unit.hp > 0; }
bool battleIsChampion(const UnitOnBoard& unit) { return unit.category == UnitCategory::champion; }

// The result divides HP and threat in the heal and disengage checks, so a printed HP of zero or
// less is replaced by the fallback, just like missing stats.
int battlePrintedHp(const UnitOnBoard& unit) {
  return unit.card->stats && unit.card->stats->hp > 0 ? saturateToInt(unit.card->stats->hp) : kBattleMissingHp;
}

// The value between `low` and `high`; `low` when the bounds are the wrong way round, so a card
// whose variable cost has its minimum above its maximum still pays its minimum.
int battleClampToLower(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The units among `units` the side makes out: its own, and the others it sees unconcealed.
std::vector<UnitRef> battleSeenUnits(const AIBoardView& view, const std::vector<UnitRef>& units) {
  // A unit is kept only if the view returns that very unit at its position, so a concealed one
  // drops out, as do null entries. The order of the input is kept, which matters to callers that
  // take the first target.
  std::vector<UnitRef> seen;
  for (const UnitRef& unit : units)
    if (unit != nullptr && view.unitSeenAt(unit->position) == unit) seen.push_back(unit);
  return seen;
}

// Returns the first effect with the battle ability trigger, or nullptr. The pointer leads into the
// card's own effect list, so it is valid only as long as that list is left unchanged.
const CardEffect* battleAbilityEffect(const CardModel& card) {
  const auto it = std::find_if(card.effects.begin(), card.effects.end(),
                               [](const CardEffect& effect) { return effect.trigger == EffectTrigger::battleAbility; });
  return it == card.effects.end() ? nullptr : &*it;
}

std::string battleWithManifest(const std::optional<std::string>& manifest) {
  return manifest ? " with " + *manifest : std::string();
}

}  // namespace

// The unit is taken by value so that the coroutine frame keeps its own handle across suspensions.
// Errors are logged here and go no further, so the caller can carry on with the next unit.
Task<void> AIController::processBattleUnit(UnitRef unit) {
  if (_disposed || unit == nullptr) co_return;
  _log(kBattleBanner);
  _log(fmt::format("BATTLE PHASE - {}'s turn", unit->card->name));
  _log(kBattleBanner);
  std::exception_ptr failure;
  try {
    if (_config.mode == AIMode::skip) {
      _log("Skip mode - passing");
      co_await _pause(_config.delayMs / 2);
    } else if (_config.mode == AIMode::passive) {
      _log("Passive mode - waiting");
      co_await _pause(_config.delayMs);
    } else {
      co_await _playBattleUnit(unit);
    }
  } catch (const Stopped&) {
  } catch (...) {
    failure = std::current_exception();
  }
  // The turn ends with whatever was done before the failure.
  if (failure) _logError("Exception during battle unit processing", _errorText(failure));
}

// Tries the steps in a fixed order, and each success closes off the later ones. Ally-focused
// support gets the ability and then a defensive move. Other units get the ability if it beats the
// best attack, then an attack, then a move that may open a new attack. A step that fails leaves
// the following ones open.
Task<void> AIController::_playBattleUnit(UnitRef unit) {
  const CardModel& card = *unit->card;
  const std::string name = card.name;
  // Points into the member and is used again after pauses, so the heatmap must not be emptied
  // while a unit's turn is running. Null stands for no heatmap.
  const ThreatHeatmap* heatmap = _threatHeatmap ? &*_threatHeatmap : nullptr;
  _log(fmt::format("Unit role: {}, movement: {}", kAIRoleTable.name(AICardEvaluator::getRole(card)),
                   kAIMovementStyleTable.name(AICardEvaluator::getMovementStyle(card))));
  std::vector<std::string> preferences;
  for (const AITargetPreference preference : AICardEvaluator::getTargetPreferences(card))
    preferences.emplace_back(kAITargetPreferenceTable.name(preference));
  _log("Preferences: [" + join(preferences, ", ") + "]");
  _log(fmt::format("Position: {}, canMove: {}, canAttack: {}", unit->position.toString(), formatFlag(unit->canMove()),
                   formatFlag(battleMayAttack(*unit))));

  // The battle ability counts when the unit could act with it now; its score, for the side's view.
  const auto usableAbility = [&]() -> const CardEffect* {
    if (!BattleAbilitySystem::hasBattleAbility(*unit) || !battleMayAttack(*unit)) return nullptr;
    if (!gameManager.canUseBattleAbility(unit).canUse) return nullptr;
    // May still be nullptr when the card holds no effect with that trigger; callers then treat the
    // unit as having no ability.
    return battleAbilityEffect(card);
  };
  // Targets are narrowed to those the side makes out before scoring, while placements are passed
  // on as the game manager lists them.
  const auto abilityScore = [&](const CardEffect& effect) {
    const AIBoardView view(_state(), aiPlayer);
    return AIEffectEvaluator::scoreBattleAbility(effect, *unit, view, _personality.get(), _goalManager,
                                                 battleSeenUnits(view, gameManager.getBattleAbilityTargets(unit)),
                                                 gameManager.getBattleAbilityPlacements(unit));
  };

  if (AITactics::isAllyFocusedSupport(card)) {
    _log("Ally-focused support unit - checking for battle ability first");
    if (const CardEffect* effect = usableAbility()) {
      const double score = abilityScore(*effect);
      _log("Support unit ability score: " + formatReal(score));
      // The ability call comes last in the condition because it acts on the game: it must run only
      // for a positive score. A false result falls through to the move.
      if (score > 0 && co_await _useBattleAbilityAI(unit)) {
        _log(name + " used battle ability - turn complete");
        co_return;
      }
    }
    if (battleMayMove(*unit)) {
      const std::vector<Position> cells = gameManager.getValidMovePositions(unit);
      if (!cells.empty()) {
        // The stance is fixed to defensive here, whereas other units have theirs evaluated from
        // the board.
        const std::optional<Position> cell =
            AITactics::chooseBestMovePosition(AIBoardView(_state(), aiPlayer), _goalManager, heatmap,
                                              _personality.get(), cells, StrategicStance::defensive, *unit);
        if (cell) {
          co_await _pause(_config.delayMs / 2);
          _log(fmt::format("MOVING defensively from {} to {}", unit->position.toString(), cell->toString()));
          co_await _carryOutBattleMove(unit, *cell);
        }
      }
    }
    // A support unit of this kind never attacks.
    _log(name + "'s turn complete (ally-focused support)");
    co_return;
  }

  if (const CardEffect* effect = usableAbility()) {
    const double score = abilityScore(*effect);
    // Stays at zero when no seen target is in reach, so that any positive ability score is then
    // enough.
    double bestAttack = 0.0;
    for (const UnitRef& target :
         battleSeenUnits(AIBoardView(_state(), aiPlayer), gameManager.getValidAttackTargets(unit)))
      bestAttack = std::max(bestAttack, _quickAttackValue(*unit, *target));
    _log(fmt::format("Battle ability score: {} vs best attack: {}", formatReal(score), formatReal(bestAttack)));
    // A tie goes to the attack: with an ability score of 45 against a best attack of 45, the unit
    // goes on to the attack step.
    if (score > bestAttack && score > 0 && co_await _useBattleAbilityAI(unit)) {
      // The goal is looked up only after the ability has gone through, since success is what moves
      // a goal on from its activateStealth phase. Goals in other phases are left as they are.
      if (AIUnitGoal* goal = _goalManager.getGoal(unit->instanceId);
          goal != nullptr && goal->phase == StealthApproachPhase::activateStealth) {
        goal->advanceStealthPhase();
        _log(name + " stealth goal → advancing phase");
      }
      _log(name + " used battle ability - turn complete");
      co_return;
    }
  }

  const std::vector<UnitRef> targets = gameManager.getValidAttackTargets(unit);
  _log(fmt::format("Attack targets in range: {}", targets.size()));
  if (!targets.empty() && battleMayAttack(*unit)) {
    // A null target means the chooser found no attack it wants, and the unit goes on to the move
    // step.
    const auto [manifest, target] =
        AITactics::chooseBestAttackWithManifest(*unit, _personality.get(), targets, AIBoardView(_state(), aiPlayer));
    if (target != nullptr) {
      co_await _pause(_config.delayMs);
      _log("ATTACKING " + target->card->name + battleWithManifest(manifest));
      const BattleAttackOutcome outcome = co_await _carryOutBattleAttack(unit, target, manifest);
      // Once the match is over nothing more may be done with the unit, so the coroutine leaves
      // before the move checks.
      if (outcome == BattleAttackOutcome::endedMatch) co_return;
      if (outcome == BattleAttackOutcome::succeeded) {
        // Movement is checked after the attack, on the unit's state as the attack left it. This is
        // the only move open to a unit whose first attack succeeded.
        if (battleMayMove(*unit) && _shouldDisengageAfterAttack(*unit)) {
          _log(name + " attempting hit-and-run disengage...");
          co_await _tryDisengageMove(unit);
        }
        _log(name + "'s turn complete (attacked)");
        co_return;
      }
      // A failed attack leaves the move open.
    }
  }

  // Reached only when no ability was used and no attack succeeded.
  if (battleMayMove(*unit)) {
    const std::vector<Position> cells = gameManager.getValidMovePositions(unit);
    _log(fmt::format("Valid move positions: {}", cells.size()));
    if (!cells.empty()) {
      std::optional<Position> destination;
      // Random mode affects just the choice of move; the ability and attack steps above run as in
      // the other playing modes. A draw of 0.59 moves the unit, 0.6 leaves it in place.
      if (_config.mode == AIMode::random) {
        if (_random().nextDouble() < kRandomMoveChance) {
          destination = cells[static_cast<std::size_t>(_random().nextInt(static_cast<std::int64_t>(cells.size())))];
          _log("Random move: " + destination->toString());
        }
      } else {
        const AIBoardView view(_state(), aiPlayer);
        const StrategicStance stance = AITactics::evaluateStrategicStance(view, _personality.get());
        destination =
            AITactics::chooseBestMovePosition(view, _goalManager, heatmap, _personality.get(), cells, stance, *unit);
      }
      if (!destination) {
        _log("Decided not to move");
      } else {
        co_await _pause(_config.delayMs / 2);
        _log(fmt::format("MOVING from {} to {}", unit->position.toString(), destination->toString()));
        if (const std::optional<std::string> error = co_await _carryOutBattleMove(unit, *destination)) {
          _log("Move failed: " + *error);
        } else {
          _log("Move successful!");
          // The move is played out before the unit looks for targets again.
          co_await _waitForBattleAnimations();
          if (battleMayAttack(*unit)) {
            co_await _pause(_config.delayMs / 2);
            // The targets are asked for anew because the earlier list was made for the old cell.
            const std::vector<UnitRef> after = gameManager.getValidAttackTargets(unit);
            _log(fmt::format("Attack targets after move: {}", after.size()));
            if (after.empty()) {
              _log("No attack targets after move - turn ends");
            } else {
              const auto [manifest, target] = AITactics::chooseBestAttackWithManifest(*unit, _personality.get(), after,
                                                                                      AIBoardView(_state(), aiPlayer));
              if (target != nullptr) {
                _log("ATTACKING " + target->card->name + " after move" + battleWithManifest(manifest));
                // No hit-and-run after an attack made from the new cell.
                if (co_await _carryOutBattleAttack(unit, target, manifest) == BattleAttackOutcome::endedMatch)
                  co_return;
              }
            }
          }
        }
      }
    }
  }
  _log(name + "'s turn complete");
}

// A rough value used only to compare attacks with the battle ability; the actual target is picked
// by AITactics. With 5 attack against 2 defence the damage is 3: a target with 4 HP is worth 20,
// one with 3 HP is worth 45, plus 3 for each threat level.
double AIController::_quickAttackValue(const UnitOnBoard& unit, const UnitOnBoard& target) {
  if (battleIsChampion(target)) return kChampionAttackValue;
  if (target.card->id == "castle_building") return kCastleAttackValue;
  int damage = std::max(1, unit.atk - target.def);
  // Keeps negative defence from raising damage above the attack value: 4 against -2 would give 6
  // and is cut to 4. With an attack below 1 the cap is skipped, so the minimum of 1 holds.
  if (unit.atk >= 1) damage = std::min(damage, unit.atk);
  const double base = damage < target.hp ? 20.0 : 45.0;
  return base + 3.0 * AICardEvaluator::getThreatLevel(*target.card);
}

// --- Acting ---------------------------------------------------------------------------------------

Task<std::optional<std::string>> AIController::_carryOutBattleMove(UnitRef unit, Position cell) {
  // Empty on success, otherwise the reason the move was refused. The move is reported only on
  // success, so a refused one sends no message.
  std::optional<std::string> error;
  if (moveUnitAnimated) {
    error = co_await moveUnitAnimated(unit, cell);
    // The controller may have been disposed of while the animated move was suspended, so this
    // comes before anything else is touched.
    _stopIfDisposed();
  } else {
    error = gameManager.moveUnit(unit, cell);
  }
  if (!error) _report(GameActionMessage::move(unit->instanceId, cell.row, cell.col));
  co_return error;
}

// Tells its caller whether the attack failed, succeeded or ended the match, as each calls for a
// different next step. Arguments are taken by value because they are needed again after the await.
Task<AIController::BattleAttackOutcome> AIController::_carryOutBattleAttack(UnitRef unit, UnitRef target,
                                                                            std::optional<std::string> manifest) {
  const std::optional<std::string> error = co_await gameManager.attackWithUnitAnimated(unit, target, manifest);
  _stopIfDisposed();
  if (error) {
    _log("Attack failed: " + *error);
    co_return BattleAttackOutcome::failed;
  }
  _log("Attack successful!");
  // Any goal recorded for the unit is dropped once its attack succeeds, whatever phase it had
  // reached.
  if (_goalManager.getGoal(unit->instanceId) != nullptr) {
    _goalManager.clearGoal(unit->instanceId);
    _log(unit->card->name + " stealth approach goal completed → cleared");
  }
  // Reported before the game-over check, so that the attack that decides the match is sent as
  // well.
  _report(GameActionMessage::attack(unit->instanceId, target->instanceId, manifest));
  co_await _waitForBattleAnimations();
  if (_state().isGameOver()) {
    _log("Attack ended the game!");
    co_return BattleAttackOutcome::endedMatch;
  }
  co_return BattleAttackOutcome::succeeded;
}

Task<void> AIController::_waitForBattleAnimations() {
  if (animationQueue == nullptr) co_return;
  co_await animationQueue->waitForAllAnimations();
  _stopIfDisposed();
}

// --- Hit and run ----------------------------------------------------------------------------------

bool AIController::_shouldDisengageAfterAttack(const UnitOnBoard& unit) const {
  // Decides whether a unit that has just attacked should step away: it must be a fast flanker, not
  // a champion, with at least one seen enemy beside it, and be either under enough threat or low
  // on HP.
  if (AICardEvaluator::getMovementStyle(*unit.card) != AIMovementStyle::flanking) return false;
  // Items count towards speed; a total move of 2 is too slow and 3 is enough.
  if (battleIsChampion(unit) || unit.effectiveMoveWithItems() <= kDisengageMinMove) return false;

  // Only the enemies the side sees next to the unit press it.
  const AIBoardView view(_state(), aiPlayer);
  int adjacent = 0;
  int threat = 0;
  for (const UnitRef& enemy : view.visibleEnemyUnits()) {
    if (enemy->owner != view.opponent() || enemy->hp <= 0) continue;
    if (enemy->position.distanceTo(unit.position) > 1) continue;
    ++adjacent;
    // An enemy unable to declare attacks still counts as adjacent but adds no threat, so beside
    // such enemies only the low HP test can trigger a retreat.
    if (enemy->canDeclareAttacks()) threat += calculateBasicAttackDamage(*enemy, unit);
  }
  if (adjacent == 0) return false;

  const int maxHp = battlePrintedHp(unit);
  // Measured against printed HP, not what is left. With 8 printed HP, a threat of 2 gives 0.25 and
  // is not enough, while 3 gives 0.375 and makes the unit retreat.
  const double threatShare = static_cast<double>(threat) / maxHp;
  if (threatShare > kDisengageThreatShare) {
    _log(fmt::format("Disengage check: adjacent threat {} / {} HP = {}% — retreating", threat, maxHp,
                     static_cast<int>(threatShare * 100)));
    return true;
  }
  // Strictly below half: 4 of 8 HP stays, 3 of 8 retreats.
  const double hpShare = static_cast<double>(unit.hp) / maxHp;
  if (hpShare < kDisengageHpShare) {
    _log(fmt::format("Disengage check: low HP ({}%) with {} adjacent enemies — retreating",
                     static_cast<int>(hpShare * 100), adjacent));
    return true;
  }
  return false;
}

// Gives up without an error when there is no cell, no better cell or a refused move; the unit then
// stays put and the caller ends its turn.
Task<void> AIController::_tryDisengageMove(UnitRef unit) {
  const std::vector<Position> cells = gameManager.getValidMovePositions(unit);
  if (cells.empty()) {
    _log("No disengage positions available");
    co_return;
  }
  const ThreatHeatmap* heatmap = _threatHeatmap ? &*_threatHeatmap : nullptr;
  const std::optional<Position> cell =
      AITactics::chooseBestMovePosition(AIBoardView(_state(), aiPlayer), _goalManager, heatmap, _personality.get(),
                                        cells, StrategicStance::defensive, *unit);
  // The chooser may answer with the unit's own cell, which counts as staying.
  if (!cell || *cell == unit->position) {
    _log("No good disengage position found");
    co_return;
  }
  co_await _pause(_config.delayMs / 2);
  _log(fmt::format("DISENGAGING from {} to {}", unit->position.toString(), cell->toString()));
  if (const std::optional<std::string> error = co_await _carryOutBattleMove(unit, *cell)) {
    _log("Disengage move failed: " + *error);
    co_return;
  }
  _log("Disengage successful!");
  co_await _waitForBattleAnimations();
}

// --- The battle ability ---------------------------------------------------------------------------

Task<bool> AIController::_useBattleAbilityAI(UnitRef unit) {
  // Yields true only when the ability was carried out. False tells _playBattleUnit that the turn
  // is still open for an attack or a move.
  std::exception_ptr failure;
  try {
    const std::optional<BattleAbility> found = BattleAbilitySystem::getBattleAbility(*unit);
    if (!found) co_return false;
    const BattleAbility& ability = *found;
    const PlayerState& own = _state().getPlayerState(aiPlayer);

    // Stays null when the cost is not a card, and is passed on to the game manager that way.
    CardRef discard;
    if (ability.costType == "discard_card") {
      if (own.hand.size() < kSmallestDiscardHand) {
        _log("  Cannot afford discard cost (hand too small)");
        co_return false;
      }
      discard = _selectDiscardForAbility(own.hand);
      _log("  Discarding " + discard->name + " for ability cost");
    }

    // The units the ability may act on that the side makes out: one hidden from it is no choice.
    const AIBoardView view(_state(), aiPlayer);
    std::optional<Position> tile;
    std::optional<int> flowAmount;
    if (ability.effect == EffectKeyword::healTarget) {
      const std::vector<UnitRef> candidates =
          battleSeenUnits(view, gameManager.battleActionExecutor->getBattleAbilityHealTargets(unit));
      // Passing the unit's owner limits the choice to its own side.
      if (const UnitRef chosen = _selectBestHealTarget(candidates, unit->owner)) {
        tile = chosen->position;
        const CardModel& chosenCard = *chosen->card;
        _log(fmt::format("  Heal target: {} ({}/{} HP)", chosenCard.name, chosen->hp,
                         chosenCard.stats ? std::to_string(chosenCard.stats->hp) : std::string("?")));
        if (ability.isVariableCost) {
          // Without printed stats the current HP stands in, which makes the missing amount zero.
          const int missing = (chosenCard.stats ? saturateToInt(chosenCard.stats->hp) : chosen->hp) - chosen->hp;
          // At least 1, because the missing HP is divided by it below.
          const int scale = std::max(ability.scaleEffect.value_or(kVariableHealScale), 1);
          const int low = ability.variableMin.value_or(kVariableHealMin);
          const int high = ability.variableMax.value_or(kVariableHealMax);
          const int affordable = battleClampToLower(own.flow, low, high);
          // Rounded up so that the last HP is covered. Missing 5 HP at 2 HP per Flow needs 3 Flow;
          // with bounds 1 to 3 and only 2 Flow in reserve, the smaller amount of 2 is paid and 4
          // HP are healed.
          const int needed =
              battleClampToLower(static_cast<int>(std::ceil(static_cast<double>(missing) / scale)), low, high);
          flowAmount = std::min(affordable, needed);
          _log(fmt::format("  Variable cost: {} Flow -> Heal {} HP (missing {} HP)", *flowAmount, scale * *flowAmount,
                           missing));
        }
      }
    } else if (ability.effect == EffectKeyword::applyDebuff) {
      if (const UnitRef chosen =
              _selectBestDebuffTarget(battleSeenUnits(view, gameManager.getBattleAbilityTargets(unit)))) {
        tile = chosen->position;
        _log("  Debuff target: " + chosen->card->name);
      }
    } else if (ability.effect == EffectKeyword::summonToken) {
      const std::vector<Position> placements = gameManager.getBattleAbilityPlacements(unit);
      if (!placements.empty()) {
        // The first placement offered is taken, without ranking by distance to enemies.
        tile = placements.front();
        _log("  Summon position: " + tile->toString());
      }
    } else if (ability.effect == EffectKeyword::lineAoeDamage) {
      tile = _selectBestLineAoeDirection(*unit, ability);
      if (tile) _log("  Flame Wave direction: " + tile->toString());
    } else {
      const std::vector<UnitRef> targets = battleSeenUnits(view, gameManager.getBattleAbilityTargets(unit));
      if (!targets.empty()) tile = targets.front()->position;
    }

    // Without a tile the ability goes ahead only if it summons a token, names no target or targets
    // the unit itself. A heal with every candidate at 80% HP or more stops here, before anything
    // is paid.
    if (!tile && ability.effect != EffectKeyword::summonToken && ability.target &&
        *ability.target != EffectTarget::self) {
      _log("  No valid target for battle ability");
      co_return false;
    }

    co_await _pause(_config.delayMs);
    _log("  USING BATTLE ABILITY: " + ability.effect + (tile ? " at " + tile->toString() : std::string()));
    const std::optional<std::string> error = co_await gameManager.useBattleAbility(unit, discard, tile, flowAmount);
    _stopIfDisposed();
    if (error) {
      _log("  Battle ability failed: " + *error);
      co_return false;
    }
    _log("  Battle ability used successfully!");
    // The peer pays the same cost: the Flow amount chosen and the card discarded travel with it.
    GameActionFields fields{.action = "battle_ability"};
    // For this action cardIndex carries the Flow amount, not a place in the hand.
    if (flowAmount) fields.cardIndex = *flowAmount;
    if (tile) fields.position = WirePosition(*tile);
    fields.unitId = unit->instanceId;
    if (discard) fields.cardId = discard->id;
    _report(GameActionMessage(std::move(fields)));
    co_await _waitForBattleAnimations();
    co_return true;
  } catch (const Stopped&) {
    // Passed on so that a stopped controller ends the whole turn, rather than having it treated as
    // a failed ability and followed by an attack.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  _logError("Exception during battle ability", _errorText(failure));
  co_return false;
}

// The strict comparison keeps the earliest card among equals. An empty hand gives null, which the
// caller rules out by asking for at least two cards.
CardRef AIController::_selectDiscardForAbility(const std::vector<CardRef>& hand) const {
  CardRef lowest;
  int lowestPriority = 0;
  for (const CardRef& card : hand) {
    const int priority = AICardEvaluator::getPriority(*card);
    if (lowest == nullptr || priority < lowestPriority) {
      lowest = card;
      lowestPriority = priority;
    }
  }
  return lowest;
}

// Picks the candidate with the lowest share of its printed HP, champions favoured, and the earlier
// one on a tie. Returns null when nobody is hurt enough. An empty owner turns the side filter off.
UnitRef AIController::_selectBestHealTarget(const std::vector<UnitRef>& candidates, std::optional<Player> owner) const {
  UnitRef best;
  double bestShare = 0.0;
  for (const UnitRef& candidate : candidates) {
    if (owner && candidate->owner != owner) continue;
    double share = static_cast<double>(candidate->hp) / battlePrintedHp(*candidate);
    // Tested before the champion bonus is applied, so a champion at 0.9 is not healed merely for
    // being a champion.
    if (share >= kHealTargetShareCeiling) continue;
    if (battleIsChampion(*candidate)) share -= kChampionHealShareBonus;
    if (best == nullptr || share < bestShare) {
      best = candidate;
      bestShare = share;
    }
  }
  return best;
}

// Scores the line starting towards each of the four neighbouring cells and returns the first cell
// of the best one, or nothing when no line does more good than harm.
std::optional<Position> AIController::_selectBestLineAoeDirection(const UnitOnBoard& unit,
                                                                  const BattleAbility& ability) const {
  const GameState& state = _state();
  const AIBoardView view(state, aiPlayer);
  const std::string damageType = ability.lineDamageType();
  const int damage = ability.lineDamage();
  const Position at = unit.position;
  const Position beside[] = {{at.row - 1, at.col}, {at.row + 1, at.col}, {at.row, at.col - 1}, {at.row, at.col + 1}};

  double bestScore = kLineStartingBest;
  std::optional<Position> best;
  for (const Position& next : beside) {
    const std::vector<Position> line = BattleAbilitySystem::getLineFromClickedPosition(unit, state, ability, next);
    if (line.empty()) continue;
    double score = 0.0;
    // Cell by cell, so a unit across several cells of the line counts on each.
    for (const Position& cell : line) {
      // Cells without a unit the side can see add nothing, so a hidden unit does not influence the
      // direction.
      const UnitSnapshot hit = view.unitSeenAt(cell);
      if (hit == nullptr) continue;
      // Defence cannot bring a hit below 1: damage 4 against defence 6 still counts as 1.
      const int dealt = std::clamp(damage - hit->getEffectiveManifestDef(damageType), 1, kLineHitCeiling);
      const bool kills = dealt >= hit->hp;
      if (hit->owner == unit.owner) {
        // Harm to the unit's own side weighs more than the same harm to others. A line dealing 3
        // to one unit of each side, killing neither and with no champion, scores -45 + 30 = -15
        // and is turned down.
        score -= 15.0 * dealt + (battleIsChampion(*hit) ? 100.0 : 0.0) + (kills ? 60.0 : 0.0);
      } else {
        score += 10.0 * dealt + (battleIsChampion(*hit) ? 50.0 : 0.0) + (kills ? 30.0 : 0.0);
      }
    }
    // On equal scores the direction tried first stays.
    if (score > bestScore) {
      bestScore = score;
      best = line.front();
    }
  }
  if (bestScore > 0) return best;
  return std::nullopt;
}

}  // namespace zv
