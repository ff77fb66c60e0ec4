#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.h"
#include "core/random/random.h"
#include "core/text/enum_table.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/match/match_context.h"

namespace zv {

class GameState;

enum class BerserkActionType { attack, move, moveAndAttack, wait };
inline constexpr auto kBerserkActionTypeTable =
    makeEnumTable<BerserkActionType, 4>("BerserkActionType", {{{BerserkActionType::attack, "attack"},
                                                               {BerserkActionType::move, "move"},
                                                               {BerserkActionType::moveAndAttack, "moveAndAttack"},
                                                               {BerserkActionType::wait, "wait"}}});

inline constexpr const char* kBerserkStatus = "berserk";
inline constexpr const char* kFeralStatus = "feral";
inline constexpr const char* kHasBeenAttackedStatus = "has_been_attacked";
inline constexpr const char* kGrassLurkerStatus = "grass_lurker";

// The purpose a match derives its berserk generator from, so that peers replaying one match seed
// send their berserk and feral units to the same cells.
inline constexpr std::string_view kBerserkRandomPurpose = MatchGenerators::kBerserkPurpose;

// What a berserk or feral unit does on its battle turn. The battle action executor carries it out.
struct BerserkActionResult {
  BerserkActionType type = BerserkActionType::wait;
  std::optional<Position> moveTarget{};
  UnitRef attackTarget{};
  std::string message;  // flavour text

  static BerserkActionResult move(const Position& cell);
  static BerserkActionResult attack(const UnitRef& target);
  static BerserkActionResult moveAndAttack(const Position& cell, const UnitRef& target);
  // Nothing to attack and nowhere to go.
  static const BerserkActionResult& wait();
};

// Chooses the battle turn of units their player does not steer: neutral units, feral units and
// units of a human side under the "berserk" status. It only reads the match; its one draw source
// is the match's berserk generator, which stays in the match context (saved, cloned and
// fingerprinted with the match).
class BerserkSystem {
 public:
  // The match owner passes `state.context().generators().berserk`, which outlives the system.
  explicit BerserkSystem(Random& random) : random(random) {}

  // Draws only when a unit wanders at random: one real, and one integer on the random branch.
  Random& random;
  // Trace lines, each prefixed "[Berserk] "; the match owner prints them.
  log::Relay onLog;

  // Attack the weakest enemy in range, else close in on the nearest one, else lurk toward grass
  // or wander. A unit that is not berserked waits, and nothing is logged.
  BerserkActionResult decideAction(const UnitOnBoard& unit, const GameState& state);

  // A "berserk" status or any feral behaviour.
  static bool isBerserked(const UnitOnBoard& unit);
  // A hostile feral unit, or a hostile-after-attacked one that has been attacked: it fights
  // everything it sees, its own side included.
  static bool isHostileToAll(const UnitOnBoard& unit);
  // A feral unit that never starts a fight: passive, retaliate-only, or hostile-after-attacked
  // before anyone attacked it.
  static bool isPassiveFeral(const UnitOnBoard& unit);
  static bool isGrassLurker(const UnitOnBoard& unit);

 private:
  std::vector<UnitRef> _getVisibleTargetsForHostile(const UnitOnBoard& unit, const GameState& state) const;
  static bool _isInAttackRange(const UnitOnBoard& unit, const UnitOnBoard& target);
  static bool _wouldBeInAttackRange(const Position& cell, const UnitOnBoard& target, int range);
  static int _attackDistance(const Position& a, const Position& b);
  static int _manhattanDistance(const Position& a, const Position& b);
  // The cells the unit may end its move on, in scan order: rows, then columns, from -move to +move.
  std::vector<Position> _movementCandidates(const UnitOnBoard& unit, const GameState& state) const;
  std::optional<Position> _findBestMoveToward(const UnitOnBoard& unit, const Position& goal,
                                              const GameState& state) const;
  std::optional<Position> _findRandomMove(const UnitOnBoard& unit, const GameState& state);
  static bool _canMoveTo(const UnitOnBoard& unit, const Position& cell, const GameState& state);
  static Position _getWanderTarget(const UnitOnBoard& unit, const GameState& state);
  std::optional<Position> _findMoveTowardGrass(const UnitOnBoard& unit, const GameState& state);
  void _log(const std::string& text) const;
};

}  // namespace zv
