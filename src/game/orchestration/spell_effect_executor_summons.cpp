// The spells that put something new on the board: a structure token of the caster, a hostile
// neutral token on a random grass cell, and a wood bridge or bush on a tile.
#include "game/orchestration/spell_effect_executor.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/core/models/player_state.h"
#include "game/core/models/tile.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/game_state.h"

namespace zv {
namespace {

constexpr const char* kStructureSummonVfx = "summon_structure";
constexpr const char* kHostileTokenSummonVfx = "summon_portal_black";
constexpr const char* kTileUpgradeVfx = "summon_structure";
constexpr const char* kAutoNovaStatus = "auto_nova";
constexpr int kFireTotemTimerBattles = 3;
// The builders who work wood get a Flow back for a bridge built beside them.
constexpr std::string_view kWoodBuilderMaterial = "wood";

// A token or upgrade id is the effect's value when that is a text; any other value names nothing.
std::optional<std::string> summonIdOf(const CardEffect& effect) {
  // A number, a null or any other non-text value gives no id. An empty text is still passed on as
  // an id.
  const Json value = effect.effectiveValue();
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// The countdown a self-destructing totem carries: it erupts for three battle phases, then the turn
// loop destroys it.
BuffDebuffInstance fireTotemTimer(GameState& state, const CardModel& token) {
  // Only describes the countdown: the caller attaches it to the unit, and nothing here counts down
  // or destroys anything. It also draws a fresh instance id from the match, so it is called only
  // once the summon is certain.
  BuffDebuffInstance timer;
  timer.id = state.generateInstanceId("buff");
  timer.type = BuffDebuffType::buff;
  timer.category = BuffDebuffCategory::magical;
  timer.name = "Fire Totem Timer";
  timer.description = "This totem will self-destruct when the timer expires";
  timer.sourceCardId = token.id;
  timer.sourceName = token.name;
  timer.iconId = "buff_fire_totem_timer";
  timer.durationMode = DurationMode::battleBased;
  // The remaining and the maximum duration start equal, so the timer begins full.
  timer.remainingDuration = kFireTotemTimerBattles;
  timer.maxDuration = kFireTotemTimerBattles;
  timer.stacks = 1;
  timer.canBeDispelled = false;
  timer.visibleToEnemy = true;
  timer.appliedTurn = state.turnNumber;
  timer.appliedBattlePhase = 0;
  timer.expireVfxId = "explosion_fire";
  timer.onExpireEffect = "destroy_unit";
  return timer;
}

}  // namespace

// The effect's own animation wins if it names one; an absent or empty id falls back to the spell's
// default. Without a VFX player nothing happens, so callers need no check of their own. Karmic
// Balance uses it too.
void SpellEffectExecutor::_playEffectVfx(const CardEffect& effect, const std::string& fallback, const Position& cell) {
  if (!_vfx) return;
  _vfx->playVfx(effect.vfx && !effect.vfx->vfxId.empty() ? effect.vfx->vfxId : fallback, cell);
}

// Both sides are recomputed because a new unit or bush can change what either player sees. Call it
// after the board has changed and before asking isVisibleTo.
void SpellEffectExecutor::_recalculateVision() {
  _gameState.calculateVision(Player::player1);
  _gameState.calculateVision(Player::player2);
}

Task<void> SpellEffectExecutor::_executeSummonStructureEffect(const CardEffect& effect, Player caster,
                                                              const CardActivation& activation) {
  // Only reports the failure. It cannot end the coroutine, so each use must be followed by its own
  // co_return. A fizzle does not raise onStateChanged, as the board is unchanged.
  const auto fizzle = [this](const std::string& line, const char* reason) {
    _log(line);
    _message(fmt::format("  → Structure spell fizzled ({})", reason));
  };
  if (!activation.targetPosition) {
    fizzle("[SpellEffect] summon_structure: No target position (fizzle)", "no position");
    co_return;
  }
  const Position cell = *activation.targetPosition;
  if (_gameState.unitAt(cell)) {
    fizzle("[SpellEffect] summon_structure: Position occupied (fizzle)", "position occupied");
    co_return;
  }
  const std::optional<std::string> tokenId = summonIdOf(effect);
  if (!tokenId) {
    fizzle("[SpellEffect] summon_structure: No token ID in effect", "no token ID");
    co_return;
  }
  // An unset lookup callback is handled like an unknown token: the spell fizzles.
  const CardRef token = getTokenCard ? getTokenCard(*tokenId) : nullptr;
  if (!token) {
    fizzle(fmt::format("[SpellEffect] summon_structure: Token card not found: {}", *tokenId), "token not found");
    co_return;
  }
  // A token the board cannot take (a large one at the edge, a blocked tile) is no summon at all: it
  // fizzles like an occupied cell before anything is made or played.
  UnitRef unit = makeUnit(token, std::string(), caster, cell);
  // The early unitAt test covers only the target cell. This one asks the board about the finished
  // unit, so its size and the tile count as well.
  if (!_gameState.canPlaceUnit(*unit, cell)) {
    fizzle("[SpellEffect] summon_structure: Position occupied (fizzle)", "position occupied");
    co_return;
  }
  // The unit was made with an empty id and gets its real one only now, so a refused summon uses up
  // none. It must have the id before it goes onto the board.
  unit->instanceId = _gameState.generateInstanceId(fmt::format("{}_token", kPlayerTable.name(caster)));
  _playEffectVfx(effect, kStructureSummonVfx, cell);
  // The status and its countdown are given together and before placement, so the totem arrives
  // with both.
  if (token->stats && token->stats->autoNova) {
    unit->addStatusEffect(kAutoNovaStatus);
    unit->addBuff(fireTotemTimer(_gameState, *token));
  }
  // The call stands outside the assert on purpose: with NDEBUG the assert disappears, and the
  // placement would disappear with it.
  const bool placed = _gameState.placeUnit(unit, cell);
  assert(placed && "canPlaceUnit agreed to this cell");
  (void)placed;
  _recalculateVision();
  onLog("[SpellEffect] summon_structure: Placed {} at {}", token->name, cell.toString());
  _message(fmt::format("  → Summoned {} at {}", token->name, cell.toString()));
  if (onStateChanged) onStateChanged();
}

// The token belongs to neither player. The caster matters only for the closing message, which
// depends on what that player can see.
Task<void> SpellEffectExecutor::_executeSummonHostileTokenEffect(const CardEffect& effect, Player caster) {
  const auto fizzle = [this](const std::string& line, const char* reason) {
    _log(line);
    _message(fmt::format("  → Haunted Grounds fizzled ({})", reason));
  };
  const std::optional<std::string> tokenId = summonIdOf(effect);
  if (!tokenId) {
    fizzle("[SpellEffect] summon_hostile_token: No token ID in effect", "no token ID");
    co_return;
  }
  const CardRef token = getTokenCard ? getTokenCard(*tokenId) : nullptr;
  if (!token) {
    fizzle(fmt::format("[SpellEffect] summon_hostile_token: Token card not found: {}", *tokenId), "token not found");
    co_return;
  }
  const std::vector<Position> candidates = _getHostileTokenSpawnPositions();
  // An empty list has to stop here, since there would be no index to draw.
  if (candidates.empty()) {
    fizzle("[SpellEffect] summon_hostile_token: No valid grass tiles available", "no valid tiles");
    co_return;
  }
  // The match's own hostile-token generator draws the cell, so peers and replays agree on it.
  Random& random = _gameState.context().generators().hostileTokens;
  const Position cell =
      candidates[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(candidates.size())))];
  UnitRef unit = makeUnit(token, std::string(), std::nullopt, cell);
  // There is one draw and no second try: if the token does not fit the drawn cell, the spell
  // fizzles even when other candidates remain. The generator has already advanced by then.
  if (!_gameState.canPlaceUnit(*unit, cell)) {
    fizzle("[SpellEffect] summon_hostile_token: No valid grass tiles available", "no valid tiles");
    co_return;
  }
  unit->instanceId = _gameState.generateInstanceId("hostile_token");
  _playEffectVfx(effect, kHostileTokenSummonVfx, cell);
  unit->applyCardPassives();
  const bool placed = _gameState.placeUnit(unit, cell);
  assert(placed && "canPlaceUnit agreed to this cell");
  (void)placed;
  _recalculateVision();
  // Read after vision was recomputed, so it reflects the board with the token on it. The player's
  // message names the cell only if the caster sees it; the log line names it either way.
  const bool seen = _gameState.isVisibleTo(cell, caster);
  _message(seen ? fmt::format("  → A Restless Specter materialized at {}!", cell.toString())
                : std::string("  → A Restless Specter materialized somewhere on the battlefield..."));
  onLog("[SpellEffect] summon_hostile_token: Placed {} at {} (visible to caster: {})", token->name, cell.toString(),
        seen);
  if (onStateChanged) onStateChanged();
}

std::vector<Position> SpellEffectExecutor::_getHostileTokenSpawnPositions() const {
  // Holds the walls of both sides and the cells around them, so a token cannot appear right beside
  // a wall. Neighbours beyond the edge do no harm, as the set is only asked about cells on the
  // board.
  PositionSet excluded;
  for (const Player side : {Player::player1, Player::player2}) {
    for (const Position& wall : _gameState.getWallPositions(side)) {
      excluded.insert(wall);
      for (const Position& near : wall.allNeighbors()) excluded.insert(near);
    }
  }
  // Cells are gathered row by row, so equal boards give the same list in the same order. The
  // caller's random index depends on that: another order would turn the same draw into another
  // cell.
  std::vector<Position> cells;
  const int size = _gameState.boardSize();
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position cell{row, col};
      const Tile* tile = _gameState.getTile(cell);
      if (tile == nullptr || tile->type != TileType::grass) continue;
      if (excluded.contains(cell) || _gameState.unitAt(cell)) continue;
      cells.push_back(cell);
    }
  }
  return cells;
}

Task<void> SpellEffectExecutor::_executePlaceTileUpgradeEffect(const CardEffect& effect, Player caster,
                                                               const CardActivation& activation) {
  const auto fizzle = [this](const std::string& line, const char* reason) {
    _log(line);
    _message(fmt::format("  → Tile upgrade spell fizzled ({})", reason));
  };
  if (!activation.targetPosition) {
    fizzle("[SpellEffect] place_tile_upgrade: No target position (fizzle)", "no position");
    co_return;
  }
  const Position cell = *activation.targetPosition;
  const Tile* tile = _gameState.getTile(cell);
  if (tile == nullptr) {
    fizzle(fmt::format("[SpellEffect] place_tile_upgrade: No tile at {} (fizzle)", cell.toString()), "no tile");
    co_return;
  }
  // An existing upgrade is not replaced, whichever side placed it.
  if (tile->upgrade) {
    fizzle("[SpellEffect] place_tile_upgrade: Tile already has upgrade (fizzle)", "tile already upgraded");
    co_return;
  }
  const std::optional<std::string> upgradeId = summonIdOf(effect);
  std::optional<TileUpgrade> upgrade;
  // A missing id equals neither name, so it ends in the same fizzle as an unknown one, with "null"
  // in the log.
  if (upgradeId == kWoodBridgeUpgrade) upgrade = TileUpgrade::woodBridge(caster);
  if (upgradeId == kBushUpgrade) upgrade = TileUpgrade::bush(caster);
  if (!upgrade) {
    fizzle(fmt::format("[SpellEffect] place_tile_upgrade: Unknown upgrade ID: {}", upgradeId.value_or("null")),
           "unknown upgrade");
    co_return;
  }
  // The write goes through editTile, because `tile` is a read-only view meant for the checks
  // above.
  _gameState.editTile(cell)->upgrade = *upgrade;
  _playEffectVfx(effect, kTileUpgradeVfx, cell);
  // A bush hides what lies behind it.
  _recalculateVision();
  const std::string name = upgrade->displayName();
  onLog("[SpellEffect] place_tile_upgrade: Placed {} at {}", name, cell.toString());
  _message(fmt::format("  → Placed {} at {}", name, cell.toString()));

  if (upgrade->isWoodBridge()) {
    // Neutral units and the opponent's builders do not count, only the caster's own.
    const auto isOwnWoodBuilder = [this, caster](const Position& near) {
      const UnitRef unit = _gameState.unitAt(near);
      return unit && unit->owner == caster && PassiveAbilitySystem::buildsWith(*unit, kWoodBuilderMaterial);
    };
    const auto neighbours = cell.orthogonalNeighbors();
    // One match is enough, so two builders beside the bridge still bring back a single Flow.
    // Diagonal neighbours are not looked at.
    if (std::any_of(neighbours.begin(), neighbours.end(), isOwnWoodBuilder)) {
      PlayerState& state = _gameState.getPlayerState(caster);
      // With a limit of 5, Flow 4 becomes 5 and is refunded; Flow 5 stays 5, and Flow 7 gives 5,
      // so neither passes the test below. The inner max keeps the upper bound from falling below
      // 0, where std::clamp would be undefined.
      const int refunded = std::clamp(state.flow + 1, 0, std::max(0, state.maxFlow));
      // A refund is reported only when it gave something: at the Flow limit nothing comes back, and
      // a Flow lifted above the limit by an opening bonus is not cut down by it either.
      if (refunded > state.flow) {
        state.flow = refunded;
        onLog("[SpellEffect] Builder refund: +1 Flow (now {})", state.flow);
        _message("  → Builder refund: +1 Flow");
      }
    }
  }
  if (onStateChanged) onStateChanged();
}

}  // namespace zv
