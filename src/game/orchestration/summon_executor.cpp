/*
 * Decides where a unit card may stand and carries out its arrival. getValidPlacementPositions
 * lists the cells for a player, while validateUnitPosition judges a single cell for the current
 * player. placeUnitAfterCast validates first, placeResolvedSummon goes straight to the board, and
 * both then run _placeUnit followed by _finishSummon. The first creates the unit and updates the
 * board, bonus HP and vision; the second logs the summon and sets off whatever reacts to it.
 * Failures come back as a text, and an empty optional means success.
 */
#include "game/orchestration/summon_executor.h"

#include <fmt/format.h>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "game/ai/ai_tactics.h"
#include "game/chain/chain_controller.h"
#include "game/chain/continuous_socket_system.h"
#include "game/core/board/board_queries.h"
#include "game/core/models/footprint.h"
#include "game/core/systems/game_start_system.h"
#include "game/game_state.h"
#include "game/orchestration/ports/match_animator.h"

namespace zv {

namespace {

// The cell as the match's action log shows it to the player: "(row, col)".
std::string summonLogCell(const Position& cell) { return fmt::format("({}, {})", cell.row, cell.col); }

constexpr std::string_view kBuffHpGlowVfx = "buff_hp_glow";

// One size bounds both rows and columns, so the board is treated as square here.
bool onBoard(const Position& cell, int size) {
  return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
}

// A card without stats counts as a single cell.
int footprintWidth(const CardModel& card) { return card.stats ? static_cast<int>(card.stats->width) : 1; }
int footprintHeight(const CardModel& card) { return card.stats ? static_cast<int>(card.stats->height) : 1; }

// Answers a reference, so the static empty value gives cards without stats something lasting to
// refer to. A set value, even an empty list, marks a card that is placed by terrain and builders
// instead of by deployment zone.
const std::optional<std::vector<std::string>>& placementTerrainOf(const CardModel& card) {
  static const std::optional<std::vector<std::string>> none;
  return card.stats ? card.stats->placementTerrain : none;
}

std::string listText(const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, ", ")); }

}  // namespace

SummonExecutor::SummonExecutor(GameState& gameState, ChainController& chainController,
                               ContinuousSocketSystem& continuousSocketSystem, VfxPlayer* vfx, MatchAnimator* animator)
    : _gameState(gameState),
      _chainController(chainController),
      _continuousSocketSystem(continuousSocketSystem),
      _vfx(vfx),
      _animator(animator) {}

// Waiting glow tasks hold a plain pointer to this object, so they are cancelled before it goes
// away.
SummonExecutor::~SummonExecutor() { dispose(); }

void SummonExecutor::dispose() { _glows.cancelAll(); }

// --- Where a unit may go -------------------------------------------------------------------------

PositionSet SummonExecutor::_builderCells(const CardModel& card, Player player) const {
  return AITactics::getBuilderPlacementPositions(player, _gameState, card.material, placementTerrainOf(card));
}

std::vector<Position> SummonExecutor::getValidPlacementPositions(const CardModel& card,
                                                                 std::optional<Player> player) const {
  const Player side = player.value_or(_gameState.currentPlayer);
  // Terrain cards leave here: the deployment zone does not apply to them, and the cells come in
  // the order of the set.
  if (placementTerrainOf(card)) {
    const PositionSet cells = _builderCells(card, side);
    return {cells.begin(), cells.end()};
  }
  const int width = footprintWidth(card);
  const int height = footprintHeight(card);
  const bool multiTile = width >= 2 || height > 1;
  const int size = _gameState.boardSize();
  std::vector<Position> valid;
  // Serves the log line only, and is filled only for single-cell units.
  std::vector<std::string> occupied;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position cell{row, col};
      if (!isInDeploymentZone(cell, side, _gameState.boardWidth, _gameState.boardHeight)) continue;
      if (!multiTile) {
        if (const UnitRef unit = _gameState.unitAt(cell)) {
          occupied.push_back(fmt::format("({},{})={}", row, col, unit->card->name));
          continue;
        }
        valid.push_back(cell);
        continue;
      }
      const std::vector<Position> footprint = computeFootprint(cell, width, height);
      // Every covered cell must be on the board, in the zone and free. For a 2x1 unit, one
      // occupied cell of the two rules the position out. onBoard comes first, so the later tests
      // see only cells inside the board.
      const bool fits = std::all_of(footprint.begin(), footprint.end(), [&](const Position& covered) {
        return onBoard(covered, size) &&
               isInDeploymentZone(covered, side, _gameState.boardWidth, _gameState.boardHeight) &&
               !_gameState.unitAt(covered);
      });
      // Only the anchor cell is answered, not the whole footprint.
      if (fits) valid.push_back(cell);
    }
  }
  std::vector<std::string> validTexts;
  validTexts.reserve(valid.size());
  for (const Position& cell : valid) validTexts.push_back(cell.toString());
  onLog(
      "[SummonExecutor] getValidPlacementPositions: player={}, multiTile={}x{}, zone occupied: {}, "
      "valid: {} positions: {}",
      kPlayerTable.textForm(side), width, height, listText(occupied), valid.size(), listText(validTexts));
  return valid;
}

std::optional<std::string> SummonExecutor::validateUnitPosition(const Position& position, const CardModel& card) const {
  // The order of the checks decides which reason the player reads: an occupied cell outside the
  // zone is reported as occupied.
  if (!onBoard(position, _gameState.boardSize())) return "Invalid position";
  if (_gameState.unitAt(position)) return "Position occupied";
  const Player side = _gameState.currentPlayer;
  const auto& terrain = placementTerrainOf(card);
  if (!terrain) {
    if (!isInDeploymentZone(position, side, _gameState.boardWidth, _gameState.boardHeight))
      return "Can only place units in your deployment zone";
    return std::nullopt;
  }
  const Tile* tile = _gameState.getTile(position);
  // The card lists terrain by name, so the tile type is turned into its name before comparing. An
  // empty list therefore accepts no tile.
  if (tile == nullptr ||
      std::find(terrain->begin(), terrain->end(), kTileTypeTable.name(tile->type)) == terrain->end()) {
    return "Must place on a valid water tile";
  }
  // A bridge is an upgrade on the tile and does not show in the tile's type, so it needs a test of
  // its own.
  if (tile->upgrade && tile->upgrade->isWoodBridge()) return "Cannot place on a bridge";
  if (!_builderCells(card, side).contains(position)) return "Must place adjacent to a builder unit";
  return std::nullopt;
}

// --- The arrival ---------------------------------------------------------------------------------

std::optional<std::string> SummonExecutor::placeUnitAfterCast(const CardRef& card, const Position& position) {
  // A refusal returns before a unit is made, leaving the match unchanged.
  if (auto refusal = validateUnitPosition(position, *card)) return refusal;
  const Player player = _gameState.currentPlayer;
  const UnitRef unit = _placeUnit(card, position, player);
  if (!unit) return "Failed to place unit";
  _gameState.messages.push_back(
      fmt::format("{} placed {} at {}", _playerName(player), card->name, position.toString()));
  _finishSummon(unit, card, position, player);
  return std::nullopt;
}

// Skips validateUnitPosition and takes the player as an argument instead of reading currentPlayer.
// Only a refusal by the board itself stops it.
std::optional<std::string> SummonExecutor::placeResolvedSummon(const CardRef& card, const Position& position,
                                                               Player player) {
  const UnitRef unit = _placeUnit(card, position, player);
  if (!unit) return "Failed to place unit";
  _gameState.messages.push_back(
      fmt::format("{} summoned {} at {}", _gameState.getPlayerState(player).name, card->name, position.toString()));
  _finishSummon(unit, card, position, player);
  return std::nullopt;
}

UnitRef SummonExecutor::_placeUnit(const CardRef& card, const Position& position, Player player) {
  // A structure card summoned here is an ordinary unit: it blocks neither movement nor sight.
  auto unit = std::make_shared<UnitOnBoard>(
      card, _gameState.generateInstanceId(fmt::format("{}_unit", kPlayerTable.name(player))), player, position);
  unit->applyCardPassives();
  // On refusal the caller gets null, and no bonus, animation or vision update has happened.
  if (!_gameState.placeUnit(unit, position)) return nullptr;
  // The castle's gift reaches only a unit that really arrived.
  const bool bonus = _applySummonBonusHp(*unit, position);

  if (_animator != nullptr) {
    // The summon does not wait for this animation: the rules go on at once, and only the glow is
    // held back until the arrival has finished.
    Future<void> arrival = _animator->playSummonVfx(card, position);
    if (bonus) {
      // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
      // the coroutine's own frame, while captures would die with the temporary lambda before the
      // task resumes. Holding the UnitRef keeps the unit alive until the glow plays.
      _glows.spawn(
          [](SummonExecutor* self, Future<void> arrival, UnitRef unit, Position position) -> Task<void> {
            co_await arrival;
            self->_playBuffHpGlow(*unit, position);
          }(this, std::move(arrival), unit, position),
          "summon hp glow");
    }
  } else if (bonus) {
    _playBuffHpGlow(*unit, position);
  }
  _gameState.calculateVision(Player::player1);
  _gameState.calculateVision(Player::player2);
  return unit;
}

// The summon is logged before the chain controller hears of it, so the entry precedes anything the
// arrival sets off. The passive modifiers and then the auras are refreshed last, with the unit
// already in place.
void SummonExecutor::_finishSummon(const UnitRef& unit, const CardRef& card, const Position& position, Player player) {
  if (!_gameState.actionLog) {
    // The state's hash is a whole pass over the match: taken only for a line someone keeps.
    if (onLog.wants())
      onLog("[SummonExecutor] WARNING: structuredLog is NULL when summoning {}! (gameState hash: {})", card->name,
            _gameState.fingerprint());
  } else {
    _gameState.actionLog->logSummon(card->name, summonLogCell(position), player, card);
  }
  _chainController.onUnitSummoned(unit, card);
  _continuousSocketSystem.applyPassiveModifiers();
  if (onRecalculateAuras) onRecalculateAuras();
}

// Returns true only if HP was really added, which decides whether the glow plays. The bonus goes
// into both the current HP and the permanent bonus: a unit with 10 HP and a gift of 2 has 12 HP
// and 2 more recorded as permanent.
bool SummonExecutor::_applySummonBonusHp(UnitOnBoard& unit, const Position& position) {
  const SummonBonusResult bonus = GameStartSystem::getSummonBonusHp(_gameState.unitsByPosition(), position, unit.owner);
  if (bonus.bonusHp < 1) return false;
  unit.hp += bonus.bonusHp;
  unit.bonuses[BonusSource::permanent].hp += bonus.bonusHp;
  onLog("[Summon] {} gained +{} HP from {}", unit.card->name, bonus.bonusHp, bonus.sourceName.value_or("Castle"));
  if (bonus.message) _gameState.messages.push_back(*bonus.message);
  return true;
}

void SummonExecutor::_playBuffHpGlow(const UnitOnBoard& unit, const Position& position) {
  if (_vfx != nullptr) _vfx->playVfx(std::string(kBuffHpGlowVfx), position, std::nullopt, unit.instanceId);
}

// A name callback takes precedence; without one the name stored in the player's state is used.
std::string SummonExecutor::_playerName(Player player) const {
  return getPlayerName ? getPlayerName(player) : _gameState.getPlayerState(player).name;
}

void SummonExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
