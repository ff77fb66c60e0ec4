#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality.h"
#include "game/ai/combat_prediction.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class AIBoardView;
class AIGoalManager;
class GameState;
class ThreatHeatmap;

// Board questions of the computer opponent: where a unit card may go and which cell suits it,
// whether a unit boxed in its deployment zone can get out, and small readings of cards. The
// builder cells are shared with the engine's summon checks, so that the computer and the rules
// agree on where a card may go; every other answer is judged by what the side sees (a unit hidden
// from it looks like a free cell, and the engine then refuses the play).
class AITactics {
 public:
  AITactics() = delete;  // static operations only

  // The cell in front of the middle of the side's deployment zone, the way out of it.
  static Position exitCell(Player player);

  // The cells a builder-placed card of `material` may be put on for `player`: the free, visible
  // cells with a tile orthogonally next to the player's units whose passive "builder" lists the
  // material under "materials", builder by builder in placement order, each up, down, left,
  // right. With a terrain list a cell's tile type must be in it and carry no wood bridge; without
  // one it must not be river, ocean or river-ocean. No material: none.
  static PositionSet getBuilderPlacementPositions(
      Player player, const GameState& state, const std::optional<std::string>& material,
      const std::optional<std::vector<std::string>>& placementTerrain = std::nullopt);

  // The anchors in the side's deployment zone, row by row, where a unit of that footprint covers
  // only free cells of the zone. Terrain plays no part.
  static std::vector<Position> getValidSummonPositions(const AIBoardView& view, int height, int width);

  // Each candidate's named factors, in candidate order: closeness to the enemy champion and castle
  // (as surely as the side knows where they are) and to the own champion, distance to the known
  // enemy units, the push forward, river Flow for a Flow farmer, danger on the heatmap, and the
  // exit a unit that stays put would block. Null personality: the default one.
  static std::vector<ScoredOption> scoreSummonPositions(const CardModel& card, const ThreatHeatmap* heatmap,
                                                        const AIPersonality* personality,
                                                        const std::vector<Position>& candidates,
                                                        const AIBoardView& view);
  // The candidate whose named factors (closeness to the enemy champion and castle and to the own
  // champion, distance to the known enemies, the push forward, river Flow, danger on the heatmap,
  // the exit it would block) sum highest; the earliest of equal ones. Unset for no candidates; the
  // first candidate when scoring fails. Null personality: the default one.
  static std::optional<Position> chooseBestSummonPosition(const CardModel& card, const ThreatHeatmap* heatmap,
                                                          const AIPersonality* personality,
                                                          const std::vector<Position>& candidates,
                                                          const AIBoardView& view);

  // -15 for every cell of the side's own mobile units in the zone that a unit blocking `cell`
  // would cut off from the exit cell; 0 when it cuts off nothing.
  static double _deployZoneBlockingPenalty(const Position& cell, const AIBoardView& view);

  // Whether a unit of that footprint standing on `start` can get to `target` through cells that
  // no blocking unit holds, as the side sees them. Terrain and move points play no part.
  static bool canReachPosition(const Position& start, const Position& target, const AIBoardView& view, int height,
                               int width);

  // A support card that wants only friendly targets (allied units or champion).
  static bool isAllyFocusedSupport(const CardModel& card);
  // The token a structure spell builds: the text value of its first "summon_structure" effect.
  static std::optional<std::string> getTokenIdFromStructureSpell(const CardModel& card);

  // A card's own move before any bonus: its stats' move (2 when they name none), 0 without stats.
  static int baseMoveOf(const CardModel& card);
  // What the side makes out on the cell: a unit in sight, else a building it remembers there.
  static UnitSnapshot seenOccupant(const AIBoardView& view, const Position& cell);

  // --- Battle: stance, attack target and manifest (ai_tactics_attack.cpp) -------------------------

  // How boldly the side's units move: the personality's fixed stance, or, when it adapts,
  // defensive while the side's own castle or champion is worse off than its structure threshold,
  // aggressive while the enemy's (as the side last saw them) is below 0.3, else advancing.
  // Null personality: the default one. Advancing when the reading fails.
  static StrategicStance evaluateStrategicStance(const AIBoardView& view, const AIPersonality* personality);

  // The target to strike among `targets` (the attack's valid targets): an enemy champion in reach
  // at once unless the blow back would kill our own champion, a castle when the personality cares
  // for castles, nothing when a structure-minded personality sees only ordinary units, else the
  // best-scored target, the earliest of equal ones. Units concealed from the side and dead units
  // are never chosen. Null personality: the default one. On a failure, the first living target.
  static UnitRef chooseBestAttackTarget(const UnitOnBoard& attacker, const AIPersonality* personality,
                                        const std::vector<UnitRef>& targets, const AIBoardView& view);
  // The named factors of striking `target`, made from its forecast; the description is the
  // target's card name.
  static ScoredOption scoreAttackTarget(const UnitOnBoard& attacker, const AIPersonality& personality,
                                        const UnitOnBoard& target);
  // The manifest that deals most damage, the earlier on equal damage; unset when the attacker has
  // no choice (a single manifest or a flat blow), so the attack names none. The choice is explained
  // to `log`, the match's channel.
  static std::optional<std::string> chooseBestAttackManifest(const UnitOnBoard& attacker, const UnitOnBoard& target,
                                                             const log::Channel& log);
  // The target, then its manifest; both unset when the unit should not attack.
  static std::pair<std::optional<std::string>, UnitRef> chooseBestAttackWithManifest(
      const UnitOnBoard& attacker, const AIPersonality* personality, const std::vector<UnitRef>& targets,
      const AIBoardView& view);

  // --- Battle: where a unit moves (ai_tactics_move.cpp) -------------------------------------------

  // Each reachable cell's named factors, in the order of `validPositions`: the enemy champion and
  // castle as objectives, early engagement, guarding the own champion and castle, a champion's
  // withdrawal, movement style and stance, stealth plans, ranged spacing, water and enemy fire, the
  // danger to a champion, the heatmap, known traps and territory. Enemies count as the side knows
  // them. Empty when there are no cells, or for a stationary unit with no enemy in sight within 2.
  static std::vector<ScoredOption> scoreMovePositions(const AIBoardView& view, const AIGoalManager& goals,
                                                      const ThreatHeatmap* heatmap, const AIPersonality* personality,
                                                      const std::vector<Position>& validPositions,
                                                      StrategicStance stance, const UnitOnBoard& unit);
  // The best-scored cell, the earliest of equal ones; unset when the unit should stay (no cell,
  // a stationary unit left alone, or a best total below -10). The first cell when scoring fails.
  // Null heatmap: no heatmap factor; null personality: the default one.
  static std::optional<Position> chooseBestMovePosition(const AIBoardView& view, const AIGoalManager& goals,
                                                        const ThreatHeatmap* heatmap, const AIPersonality* personality,
                                                        const std::vector<Position>& validPositions,
                                                        StrategicStance stance, const UnitOnBoard& unit);
};

}  // namespace zv
