/*
 * Finds and scores board cells for the computer player's placements, and answers questions about
 * reachability and cards. For a summon, the free anchors are listed first, then each candidate
 * gets a sum of weighted terms and the highest total wins. Summon and path checks use the board
 * view, so they rest on what the side sees or remembers, while builder placement reads the game
 * state and tests visibility itself. Nothing is stored between calls. The listing and choosing
 * steps log standard exceptions and still return a usable result.
 */
#include "game/ai/ai_tactics.h"

#include <algorithm>
#include <deque>
#include <exception>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality.h"
#include "game/ai/threat_heatmap.h"
#include "game/core/board/board_queries.h"
#include "game/core/models/footprint.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/game_state.h"

namespace zv {

namespace {

constexpr int kMiddleColumn = 7;
// Negative, so the product with a cell count can be added to a score as it stands.
constexpr double kBlockedCellPenalty = -15.0;

bool onBoard(const Position& cell, int size) {
  return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
}

// A null occupant does not block, so lookup results can be passed in unchecked.
bool isBlocking(const UnitSnapshot& unit) { return unit != nullptr && unit->blocksMovement; }

// Trigger and keyword must match on the same effect; one effect with the trigger and another with
// the keyword do not count.
bool hasEffect(const CardModel& card, std::string_view trigger, std::string_view keyword) {
  return std::any_of(card.effects.begin(), card.effects.end(),
                     [&](const CardEffect& effect) { return effect.trigger == trigger && effect.effect == keyword; });
}

// Where and how surely the side knows an enemy's champion or castle: its place among the known
// enemies; unset when the side has never seen it.
std::optional<AIUnitMemory> knownMemoryOf(const UnitSnapshot& unit, const std::vector<AIUnitMemory>& known) {
  if (unit == nullptr) return std::nullopt;
  for (const AIUnitMemory& memory : known)
    if (memory.unit != nullptr && memory.unit->instanceId == unit->instanceId) return memory;
  return std::nullopt;
}

// Without a terrain list, every tile type except the three water types is accepted. With a list,
// the tile's type name must appear in it exactly, so an empty list accepts nothing.
bool acceptsTerrain(const Tile& tile, const std::optional<std::vector<std::string>>& placementTerrain) {
  if (!placementTerrain) {
    return tile.type != TileType::river && tile.type != TileType::ocean && tile.type != TileType::riverOcean;
  }
  // A wood bridge is refused before the list is read, even when the tile's own type is listed.
  if (tile.upgrade && tile.upgrade->isWoodBridge()) return false;
  const std::string_view typeName = kTileTypeTable.name(tile.type);
  return std::find(placementTerrain->begin(), placementTerrain->end(), typeName) != placementTerrain->end();
}

}  // namespace

PositionSet AITactics::getBuilderPlacementPositions(Player player, const GameState& state,
                                                    const std::optional<std::string>& material,
                                                    const std::optional<std::vector<std::string>>& placementTerrain) {
  PositionSet cells;
  // Without a material no builder can qualify, so the result is empty.
  if (!material) return cells;
  const int size = state.boardSize();
  for (const UnitRef& builder : state.getPlayerUnits(player)) {
    if (!PassiveAbilitySystem::buildsWith(*builder, *material)) continue;
    // Only the four side neighbours of the builder's position are tried. Cells shared by two
    // builders appear once because the result is a set.
    for (const Position& cell : builder->position.orthogonalNeighbors()) {
      if (cell.row < 0 || cell.row >= size || cell.col < 0 || cell.col >= size) continue;
      if (state.unitAt(cell) || !state.isVisibleTo(cell, player)) continue;
      const Tile* tile = state.getTile(cell);
      if (tile == nullptr || !acceptsTerrain(*tile, placementTerrain)) continue;
      cells.insert(cell);
    }
  }
  return cells;
}

// The cells are fixed coordinates, not derived from the board size, so a change to the board's
// dimensions must be matched here.
Position AITactics::exitCell(Player player) {
  return player == Player::player1 ? Position{11, kMiddleColumn} : Position{3, kMiddleColumn};
}

// A card without stats gives 0, which callers treat as immobile, while stats that leave out the
// move give 2.
int AITactics::baseMoveOf(const CardModel& card) {
  if (!card.stats) return 0;
  return static_cast<int>(card.stats->move.value_or(2));
}

// A unit in sight takes precedence over a remembered building. Null means the side knows of
// nothing there, not that the cell is certainly empty.
UnitSnapshot AITactics::seenOccupant(const AIBoardView& view, const Position& cell) {
  if (UnitSnapshot seen = view.unitSeenAt(cell)) return seen;
  return view.rememberedBuildingAt(cell);
}

// Cells come out row by row, then by column. That order matters later, because the chooser settles
// ties in favour of the earlier candidate. After an exception the cells found so far are returned.
std::vector<Position> AITactics::getValidSummonPositions(const AIBoardView& view, int height, int width) {
  std::vector<Position> cells;
  try {
    const Player side = view.side();
    const int size = view.boardSize();
    const auto isFreeZoneCell = [&](const Position& cell) {
      return onBoard(cell, size) && isInDeploymentZone(cell, side, view.boardWidth(), view.boardHeight()) &&
             seenOccupant(view, cell) == nullptr;
    };
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size; ++col) {
        const Position anchor{row, col};
        if (!isFreeZoneCell(anchor)) continue;
        if (width > 1 || height > 1) {
          const std::vector<Position> footprint = computeFootprint(anchor, width, height);
          // Every covered cell must pass the same test as the anchor: on the board, inside the
          // deployment zone and without a known occupant.
          if (!std::all_of(footprint.begin(), footprint.end(), isFreeZoneCell)) continue;
        }
        cells.push_back(anchor);
      }
    }
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception getting valid summon positions", error.what());
  }
  return cells;
}

double AITactics::_deployZoneBlockingPenalty(const Position& cell, const AIBoardView& view) {
  const Player side = view.side();
  std::vector<Position> unitCells;
  for (const UnitRef& unit : view.ownUnits()) {
    // Buildings and units with no base move are left out, since they never need a way out of the
    // zone.
    if (baseMoveOf(*unit->card) <= 0 || unit->category == UnitCategory::building) continue;
    for (const Position& occupied : unit->getOccupiedPositions())
      if (isInDeploymentZone(occupied, side, view.boardWidth(), view.boardHeight())) unitCells.push_back(occupied);
  }
  if (unitCells.empty()) return 0.0;

  // Breadth first from the exit over all eight neighbours, never into the cell the blocking unit
  // would take; the exit itself is walked through whatever stands on it.
  const int size = view.boardSize();
  const Position exit = exitCell(side);
  PositionSet visited{exit, cell};
  PositionSet reachable;
  std::deque<Position> queue{exit};
  while (!queue.empty()) {
    const Position current = queue.front();
    queue.pop_front();
    for (const Position& next : current.allNeighbors()) {
      if (!onBoard(next, size) || visited.contains(next)) continue;
      // Marked before the blocking test, so a blocked cell is examined once rather than again from
      // each neighbour.
      visited.insert(next);
      if (isBlocking(seenOccupant(view, next))) continue;
      queue.push_back(next);
      if (isInDeploymentZone(next, side, view.boardWidth(), view.boardHeight())) reachable.insert(next);
    }
  }
  const auto cutOff = std::count_if(unitCells.begin(), unitCells.end(),
                                    [&](const Position& occupied) { return !reachable.contains(occupied); });
  // The count is of occupied cells, not units: three cells missing from the reachable set give
  // -45.
  return kBlockedCellPenalty * static_cast<double>(cutOff);
}

// Searches breadth first over all eight neighbours and has no step limit, so true means a path
// exists, not that it fits into one turn's move. The start cell is never tested for blocking.
bool AITactics::canReachPosition(const Position& start, const Position& target, const AIBoardView& view, int height,
                                 int width) {
  if (start == target) return true;
  const int size = view.boardSize();
  const bool multiCell = width > 1 || height > 1;
  const auto passable = [&](const Position& anchor) {
    // No bounds test is needed here because the loop checks the anchor first. A larger footprint
    // can stick out past the edge, so its cells are tested one by one below.
    if (!multiCell) return !isBlocking(seenOccupant(view, anchor));
    const std::vector<Position> footprint = computeFootprint(anchor, width, height);
    return std::all_of(footprint.begin(), footprint.end(), [&](const Position& covered) {
      return onBoard(covered, size) && !isBlocking(seenOccupant(view, covered));
    });
  };
  PositionSet visited{start};
  std::deque<Position> queue{start};
  while (!queue.empty()) {
    const Position current = queue.front();
    queue.pop_front();
    for (const Position& next : current.allNeighbors()) {
      if (visited.contains(next) || !onBoard(next, size)) continue;
      visited.insert(next);
      // Tested before the target comparison, so a target that is itself blocked is unreachable.
      if (!passable(next)) continue;
      if (next == target) return true;
      queue.push_back(next);
    }
  }
  return false;
}

std::vector<ScoredOption> AITactics::scoreSummonPositions(const CardModel& card, const ThreatHeatmap* heatmap,
                                                          const AIPersonality* personality,
                                                          const std::vector<Position>& candidates,
                                                          const AIBoardView& view) {
  std::optional<AIPersonality> fallback;
  // The default is kept in a local of the whole function because the tuning reference below points
  // into it.
  if (personality == nullptr) fallback = AIPersonality::defaultPersonality();
  const AIPersonality& tuning = personality ? *personality : *fallback;
  const Player side = view.side();
  const PlayerState& own = view.own();
  const std::vector<AIUnitMemory> known = view.knownEnemies();
  const std::optional<AIUnitMemory> champion = knownMemoryOf(view.enemyChampion(), known);
  const std::optional<AIUnitMemory> castle = knownMemoryOf(view.enemyCastle(), known);
  const AIRole role = AICardEvaluator::getRole(card);
  // Marks cards that will not leave the chosen cell; only these are checked for blocking the exit.
  const bool staysPut = baseMoveOf(card) <= 0 || (card.stats && card.stats->isStructure);
  const bool guards = role == AIRole::defender || role == AIRole::support;
  const bool farmsRiver = hasEffect(card, "on_turn_start", "flow_gain");
  const int size = view.boardSize();
  // The unit pointer is read without a null check because knownMemoryOf returns only memories that
  // hold a unit. A confidence of exactly 0.1 is already too low.
  const auto isLive = [](const std::optional<AIUnitMemory>& memory) {
    return memory && memory->unit->hp > 0 && memory->confidence > 0.1;
  };

  std::vector<ScoredOption> options;
  options.reserve(candidates.size());
  for (const Position& cell : candidates) {
    ScoreBreakdown score;
    if (isLive(champion)) {
      const double weight = role == AIRole::attacker || role == AIRole::finisher ? 2.0 : 1.0;
      // An attacker 4 cells away with weight 1.2 and confidence 0.5 gets (10 - 4) * 2 * 1.2 * 0.5
      // = 7.2. Beyond 10 cells the term turns negative and pushes the choice away.
      score.add("champion_proximity", (10.0 - cell.distanceTo(champion->position)) * weight *
                                          tuning.positioning.championProximityWeight * champion->confidence);
    }
    if (isLive(castle)) {
      score.add("castle_proximity", (10.0 - cell.distanceTo(castle->position)) * 0.5 * tuning.targeting.castlePriority *
                                        castle->confidence);
    }
    if (own.championUnit != nullptr && own.championUnit->hp > 0) {
      // Defenders and supports are drawn to their own champion five times as strongly as others:
      // at distance 2 with safety weight 1 they get 12 instead of 2.4.
      score.add("our_champion_defense", (10.0 - cell.distanceTo(own.championUnit->position)) * (guards ? 1.5 : 0.3) *
                                            tuning.positioning.safetyWeight);
    }
    // The nearest known enemy unit, a less certain sighting counting as farther away.
    double nearest = 99.0;
    bool enemyUnits = false;
    for (const AIUnitMemory& enemy : known) {
      if (enemy.unit->category != UnitCategory::unit || enemy.unit->hp <= 0) continue;
      enemyUnits = true;
      // An enemy 4 cells away known with confidence 0.5 counts as 8 away. The lower clamp of 0.3
      // avoids a division by zero and limits the stretch to about 3.3 times.
      nearest = std::min(nearest, cell.distanceTo(enemy.position) / std::clamp(enemy.confidence, 0.3, 1.0));
    }
    // Guards gain from distance and everyone else from closeness. With nearest at 8, a guard gets
    // 4 at safety weight 1, and another card gets (10 - 8) * 0.3 * 0.5 = 0.3 at aggression 0.5.
    // Without known enemy units neither term is added, so the 99 never enters a score.
    if (enemyUnits && guards) score.add("enemy_safety", nearest * 0.5 * tuning.positioning.safetyWeight);
    if (enemyUnits && !guards) score.add("enemy_engagement", (10.0 - nearest) * 0.3 * tuning.strategy.aggressionLevel);
    // Player 1 advances towards row 0 and the other side towards the last row. On a board of size
    // 15, row 11 is 3 rows forward for player 1 and 11 for the opponent.
    const int forwardRows = side == Player::player1 ? size - 1 - cell.row : cell.row;
    score.add("forward_bias", forwardRows * 0.3 * tuning.positioning.forwardBias);
    if (farmsRiver && view.terrainAt(cell) == TileType::river) score.add("river_flow_bonus", 15.0);
    if (heatmap != nullptr) {
      const double danger = heatmap->getThreat(cell) + heatmap->getSuspicion(cell);
      // Threat and suspicion count equally: together 4, at awareness 0.5, they cost 4 * 0.5 * 1.5
      // = 3 points.
      if (danger > 0) score.add("threat_heatmap", -danger * tuning.strategy.threatMapAwareness * 1.5);
    }
    if (staysPut && isInDeploymentZone(cell, side, view.boardWidth(), view.boardHeight())) {
      const double penalty = _deployZoneBlockingPenalty(cell, view);
      // With nothing cut off the product is a zero, so no empty entry reaches the breakdown.
      if (penalty < 0) score.add("exit_blocking", penalty);
    }
    // One option is added per candidate in the same order; the chooser uses an option's index to
    // find its cell.
    options.push_back(score.toOption(cell.toString()));
  }
  return options;
}

std::optional<Position> AITactics::chooseBestSummonPosition(const CardModel& card, const ThreatHeatmap* heatmap,
                                                            const AIPersonality* personality,
                                                            const std::vector<Position>& candidates,
                                                            const AIBoardView& view) {
  // Without this return, an empty list would leave no option to index below and no first cell to
  // fall back on.
  if (candidates.empty()) return std::nullopt;
  try {
    const std::vector<ScoredOption> options = scoreSummonPositions(card, heatmap, personality, candidates, view);
    // The comparison is strict, so equal scores keep the earliest candidate and the choice is
    // repeatable.
    std::size_t best = 0;
    for (std::size_t i = 1; i < options.size(); ++i)
      if (options[i].score > options[best].score) best = i;
    AIDecisionLogger::explainChoice(view.log(), options, best, "SUMMON {}", card.name);
    return candidates[best];
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception choosing summon position", error.what());
    return candidates.front();
  }
}

// True for a support card that prefers an allied unit or champion and none of the four other kinds
// tested below. Preferring allied units alone qualifies; allied units plus a castle does not.
bool AITactics::isAllyFocusedSupport(const CardModel& card) {
  if (AICardEvaluator::getRole(card) != AIRole::support) return false;
  const std::vector<AITargetPreference> preferences = AICardEvaluator::getTargetPreferences(card);
  const auto has = [&](AITargetPreference preference) {
    return std::find(preferences.begin(), preferences.end(), preference) != preferences.end();
  };
  if (!has(AITargetPreference::allyUnit) && !has(AITargetPreference::allyChampion)) return false;
  return !has(AITargetPreference::champion) && !has(AITargetPreference::castle) && !has(AITargetPreference::unit) &&
         !has(AITargetPreference::building);
}

// Returns the text value of the first structure-summoning effect that has one. An effect whose
// value is not a string is passed over and the search goes on.
std::optional<std::string> AITactics::getTokenIdFromStructureSpell(const CardModel& card) {
  for (const CardEffect& effect : card.effects) {
    if (effect.effect != EffectKeyword::summonStructure) continue;
    const Json value = effect.effectiveValue();
    if (value.is_string()) return value.get<std::string>();
  }
  return std::nullopt;
}

}  // namespace zv
