/*
 * Carries the set-up phase from the first champion to the moment the game may start. Each
 * placement call checks the phase, then the side's step, then the cell against a freshly scanned
 * list, and only then puts the unit on the board and moves the step on. Single-screen matches
 * check the one shared step, while networked matches check each side's own, and there the set-up
 * completes only once both sides are done. Computer sides skip the step checks and go straight to
 * the placing helpers. In a single-screen match one finished placement ends the set-up, so a
 * computer side has to be placed before the human finishes.
 */
#include "game/orchestration/setup_executor.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "game/core/models/footprint.h"
#include "game/game_state.h"

namespace zv {
namespace {

constexpr const char* kNotInSetup = "Not in setup phase";
constexpr const char* kChampionAlreadyPlaced = "Already placed Champion";
constexpr const char* kInvalidChampionPosition = "Invalid position for Champion";
constexpr const char* kChampionFirst = "Must place Champion first";
constexpr const char* kInvalidCastlePosition =
    "Invalid position for Castle (must be in starting base, not occupied, and not blocking center exit)";
constexpr const char* kWaitingForOpponent = "Waiting for opponent to place units...";

constexpr int kChampionZIndex = 15;
constexpr int kCastleZIndex = 10;

std::string sideKey(Player player) { return std::string(kPlayerTable.name(player)); }

// Width and height in cells. A missing card or one without stats counts as 1x1, and sizes below 1
// are raised to 1, so a 0 by 2 card is treated as 1 by 2.
std::pair<int, int> footprintOf(const CardModel* card) {
  if (card == nullptr || !card->stats) return {1, 1};
  return {static_cast<int>(std::max<std::int64_t>(1, card->stats->width)),
          static_cast<int>(std::max<std::int64_t>(1, card->stats->height))};
}

// The cell in front of a base that its units leave by.
Position centreExitOf(Player player) { return player == Player::player1 ? Position{12, 7} : Position{2, 7}; }

// The valid cell closest to the preferred one by the column-7 distance, the first in scan order on
// a tie; the preferred cell itself when there is none.
Position nearestTo(std::vector<Position> cells, int preferredRow, const Position& preferred) {
  if (cells.empty()) return preferred;
  // The sort must be stable, because the cells arrive in row-major order and ties keep it. With
  // (13, 7) preferred but taken, (12, 7) and (13, 6) are both at distance 1, and (12, 7) wins
  // because its row is scanned first.
  std::stable_sort(cells.begin(), cells.end(), [&](const Position& a, const Position& b) {
    const auto distance = [&](const Position& p) {
      return std::abs(p.col - SetupExecutor::kCentreColumn) + std::abs(p.row - preferredRow);
    };
    return distance(a) < distance(b);
  });
  return cells.front();
}

}  // namespace

SetupExecutor::SetupExecutor(GameState& gameState) : gameState(gameState) {}

void SetupExecutor::configure(const SetupConfiguration& configuration) {
  debugMode = configuration.debugMode;
  isMultiplayer = configuration.isMultiplayer;
  // An explicit flag wins over `aiPlayer`, side by side: with `aiPlayer` left at player 2 and
  // `player1IsAI` set to true, both sides are AI.
  player1IsAI = configuration.player1IsAI.value_or(configuration.aiPlayer == Player::player1);
  player2IsAI = configuration.player2IsAI.value_or(configuration.aiPlayer == Player::player2);
  // All three steps restart together, written directly, so `onSetupSubPhaseChanged` is not called
  // for this reset.
  setupSubPhase = SetupSubPhase::placeChampion;
  player1SubPhase = SetupSubPhase::placeChampion;
  player2SubPhase = SetupSubPhase::placeChampion;
}

std::optional<Player> SetupExecutor::localSide() const {
  if (player2IsAI && !player1IsAI) return Player::player1;
  if (player1IsAI && !player2IsAI) return Player::player2;
  return std::nullopt;
}

bool SetupExecutor::isWaitingForRemoteSetup() const {
  if (!isMultiplayer) return false;
  const auto local = localSide();
  if (!local) return false;
  const SetupSubPhase own = *local == Player::player1 ? player1SubPhase : player2SubPhase;
  const bool bothComplete = player1SubPhase == SetupSubPhase::complete && player2SubPhase == SetupSubPhase::complete;
  // The local side is finished here, so "not both complete" can only mean that the peer still has
  // to place.
  return own == SetupSubPhase::complete && !bothComplete;
}

// Tries every board cell as an anchor and keeps those whose whole footprint passes. The result is
// in row-major order, which `nearestTo` relies on to break ties.
std::vector<Position> SetupExecutor::_validAnchors(Player player, const CardModel* card,
                                                   bool keepCentreExitFree) const {
  const auto [width, height] = footprintOf(card);
  const Position exit = centreExitOf(player);
  const int size = gameState.boardSize();
  std::vector<Position> anchors;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position anchor{row, col};
      const std::vector<Position> cells =
          width == 1 && height == 1 ? std::vector<Position>{anchor} : computeFootprint(anchor, width, height);
      // The loops bound only the anchor, so the other cells of a larger footprint are left to
      // `isValidSetupPosition`. One failing cell rules out the anchor. With the exit kept free, a
      // player 1 castle may not cover (12, 7) with any of its cells.
      const bool fits = std::all_of(cells.begin(), cells.end(), [&](const Position& cell) {
        return gameState.isValidSetupPosition(cell, player) && !(keepCentreExitFree && cell == exit);
      });
      if (fits) anchors.push_back(anchor);
    }
  }
  return anchors;
}

std::vector<Position> SetupExecutor::validChampionPositionsFor(Player player) const {
  // The champion may stand on the centre exit, since it is a unit that can move off; only the
  // castle has to leave that cell free.
  return _validAnchors(player, gameState.getPlayerState(player).championCard.get(), false);
}

std::vector<Position> SetupExecutor::validCastlePositionsFor(Player player) const {
  const CardRef castle = gameState.getCastleCardForPlayer(player);
  return _validAnchors(player, castle.get(), true);
}

std::vector<Position> SetupExecutor::getValidChampionPositions() const {
  return validChampionPositionsFor(gameState.currentPlayer);
}

std::vector<Position> SetupExecutor::getValidCastlePositions() const {
  return validCastlePositionsFor(gameState.currentPlayer);
}

// The side's own progress in either kind of match, for writing. Checks go through
// `_checkedSubPhase` instead, which reads the shared step when the match is not networked.
SetupSubPhase& SetupExecutor::_subPhaseOf(Player player) {
  return player == Player::player1 ? player1SubPhase : player2SubPhase;
}

SetupSubPhase SetupExecutor::_checkedSubPhase(Player player) const {
  if (!isMultiplayer) return setupSubPhase;
  return player == Player::player1 ? player1SubPhase : player2SubPhase;
}

std::optional<std::string> SetupExecutor::placeChampionDuringSetup(const Position& position,
                                                                   std::optional<Player> forPlayer) {
  if (gameState.phase != GamePhase::setup) return kNotInSetup;
  const Player side = forPlayer.value_or(gameState.currentPlayer);
  if (_checkedSubPhase(side) != SetupSubPhase::placeChampion) return kChampionAlreadyPlaced;
  // Scanned anew on each call, so units placed since the screen last asked for its cells are taken
  // into account.
  const auto valid = validChampionPositionsFor(side);
  if (std::find(valid.begin(), valid.end(), position) == valid.end()) return kInvalidChampionPosition;

  _placeChampion(side, position);
  // Naming a side marks the placement as the peer's. It then advances only that side's own step:
  // the step shown on this screen stays put and no prompt for the local player is written.
  const bool local = !forPlayer.has_value();
  // Without castles the champion is the side's last placement, so its step jumps straight to
  // complete and the completion test below has to run here instead of after the castle.
  const SetupSubPhase next = gameState.noCastle ? SetupSubPhase::complete : SetupSubPhase::placeCastle;
  _subPhaseOf(side) = next;
  if (local) _setLocalSubPhase(next);
  _message(fmt::format("{} placed Champion at {}", gameState.getPlayerState(side).name, position.toString()));

  if (gameState.noCastle) {
    // A single-screen match completes on this one placement. In a networked match with player 1
    // complete and player 2 still at `placeChampion`, the test fails and player 1's screen is told
    // to wait.
    if (!isMultiplayer || (player1SubPhase == SetupSubPhase::complete && player2SubPhase == SetupSubPhase::complete)) {
      _completeSetup();
    } else if (local) {
      _message(kWaitingForOpponent);
    }
  } else if (local) {
    _message("Now place your Castle");
  }
  return std::nullopt;
}

std::optional<std::string> SetupExecutor::placeCastleDuringSetup(const Position& position,
                                                                 std::optional<Player> forPlayer) {
  if (gameState.phase != GamePhase::setup) return kNotInSetup;
  const Player side = forPlayer.value_or(gameState.currentPlayer);
  if (_checkedSubPhase(side) != SetupSubPhase::placeCastle) return kChampionFirst;
  const auto valid = validCastlePositionsFor(side);
  if (std::find(valid.begin(), valid.end(), position) == valid.end()) return kInvalidCastlePosition;

  _placeCastle(side, position);
  // Only the side's own step moves here. `setupSubPhase` stays at `placeCastle` until
  // `_completeSetup`, and `isWaitingForRemoteSetup` is what tells the wait for the peer apart.
  _subPhaseOf(side) = SetupSubPhase::complete;
  _message(fmt::format("{} placed Castle at {}", gameState.getPlayerState(side).name, position.toString()));
  // Whichever side finishes second triggers completion, so in a networked match this can happen
  // inside the call for the peer's castle.
  if (!isMultiplayer || (player1SubPhase == SetupSubPhase::complete && player2SubPhase == SetupSubPhase::complete)) {
    _completeSetup();
  } else if (!forPlayer) {
    _log("[SetupExecutor] Local player setup done, waiting for opponent...");
    _message(kWaitingForOpponent);
  }
  return std::nullopt;
}

std::optional<std::string> SetupExecutor::placeKingDuringSetup() {
  return placeChampionDuringSetup(kKingSetupPosition);
}

// Places without checking phase, step or cell; callers do that first. Setting `championUnit` is
// also what makes `autoPlaceRemainingSides` pass over this side.
UnitRef SetupExecutor::_placeChampion(Player player, const Position& position) {
  PlayerState& side = gameState.getPlayerState(player);
  auto unit = std::make_shared<UnitOnBoard>(side.championCard, sideKey(player) + "_champion", player, position,
                                            UnitOptions{.category = UnitCategory::champion, .zIndex = kChampionZIndex});
  gameState.placeUnit(unit, position);
  side.championUnit = unit;
  // The equipment bonuses belong to one side only, and they are applied before `onUnitSummoned` so
  // that its listener sees the champion with them.
  if (player == gameState.championEquipmentPlayer &&
      (!gameState.championEquipmentMods.empty() || !gameState.championEquipmentAbilities.empty())) {
    unit->applyEquipmentMods(gameState.championEquipmentMods, gameState.championEquipmentAbilities);
  }
  if (onUnitSummoned) onUnitSummoned(unit, side.championCard);
  return unit;
}

// Unchecked, like `_placeChampion`. The card comes from the same lookup that
// `validCastlePositionsFor` measures, so the unit fits the footprint that was tested.
UnitRef SetupExecutor::_placeCastle(Player player, const Position& position) {
  PlayerState& side = gameState.getPlayerState(player);
  const CardRef card = gameState.getCastleCardForPlayer(player);
  auto unit = std::make_shared<UnitOnBoard>(card, sideKey(player) + "_castle", player, position,
                                            UnitOptions{.category = UnitCategory::building, .zIndex = kCastleZIndex});
  gameState.placeUnit(unit, position);
  side.castleUnit = unit;
  if (onUnitSummoned) onUnitSummoned(unit, card);
  return unit;
}

void SetupExecutor::aiAutoPlaceSetup() {
  onLog("[SetupExecutor] aiAutoPlaceSetup called, p1IsAI: {}, p2IsAI: {}", player1IsAI, player2IsAI);
  if (player1IsAI) _autoPlaceFor(Player::player1);
  if (player2IsAI) _autoPlaceFor(Player::player2);
  if (player1IsAI && player2IsAI) {
    _log("[SetupExecutor] Both players are AI, setup complete");
    setupSubPhase = SetupSubPhase::complete;
    if (onSetupSubPhaseChanged) onSetupSubPhaseChanged(SetupSubPhase::complete);
    if (onSetupComplete) onSetupComplete();
    return;
  }
  // Local placements act for the current player, so the turn must pass to the human side or the
  // human would place for the computer. Player 1 is chosen when neither side is AI.
  gameState.currentPlayer = player1IsAI ? Player::player2 : Player::player1;
  onLog("[SetupExecutor] Switched currentPlayer to {} for human setup", kPlayerTable.textForm(gameState.currentPlayer));
}

void SetupExecutor::autoPlaceRemainingSides() {
  if (gameState.phase != GamePhase::setup) return;
  const Player first = gameState.currentPlayer;
  for (const Player player : {first, opponentOf(first)}) {
    if (gameState.getPlayerState(player).championUnit != nullptr) continue;
    _autoPlaceFor(player);
    // `_autoPlaceFor` leaves the steps alone, so the side's progress is recorded here.
    _subPhaseOf(player) = SetupSubPhase::complete;
  }
  // `_completeSetup` sets the shared step without calling the listener, so this call is what tells
  // the screen that the step changed.
  _setLocalSubPhase(SetupSubPhase::complete);
  _completeSetup();
}

void SetupExecutor::_autoPlaceFor(Player player) {
  // The side being placed is the current player for the duration, so callbacks run during the
  // placement see it as such. The previous player is put back at the end.
  const Player before = gameState.currentPlayer;
  gameState.currentPlayer = player;
  const PlayerState& side = gameState.getPlayerState(player);
  const auto [width, height] = footprintOf(side.championCard.get());
  const std::string label = kPlayerTable.textForm(player);
  onLog("[SetupExecutor] Auto-placing for {}, champion size: {}x{}", label, width, height);

  const int championRow = player == Player::player1 ? 13 : 1;
  const Position championCell{championRow, kCentreColumn};
  Position champion = championCell;
  // Only a 1x1 champion takes the preferred cell directly. A larger one goes through the footprint
  // scan, where the preferred cell still wins at distance 0 if it fits. For player 2 with (1, 7)
  // taken, (0, 7) beats (1, 6) at the same distance.
  if (!(width == 1 && height == 1 && gameState.isValidSetupPosition(championCell, player))) {
    champion = nearestTo(validChampionPositionsFor(player), championRow, championCell);
  }
  _placeChampion(player, champion);
  _message(side.name + " placed Champion");
  onLog("[SetupExecutor] AI placed Champion at {} for {}", champion.toString(), label);

  const int castleRow = player == Player::player1 ? 14 : 0;
  const Position castleCell{castleRow, kCentreColumn};
  // Has to be asked after the champion is on the board, so that the scan sees the champion's
  // cells.
  const auto castleCells = validCastlePositionsFor(player);
  Position castle = castleCell;
  if (std::find(castleCells.begin(), castleCells.end(), castleCell) == castleCells.end()) {
    castle = nearestTo(castleCells, castleRow, castleCell);
  }
  _placeCastle(player, castle);
  _message(side.name + " placed Castle");
  onLog("[SetupExecutor] AI placed Castle at {} for {}", castle.toString(), label);
  gameState.currentPlayer = before;
}

// In a single-screen match this also holds back placements, which need the shared step to be
// `placeChampion`. The sides' own steps are not touched.
void SetupExecutor::enterBriefing() { _setLocalSubPhase(SetupSubPhase::briefing); }

void SetupExecutor::beginChampionPlacement() {
  // Ignored at any later step, so a repeated call cannot send a side that has moved on back to its
  // champion.
  if (setupSubPhase != SetupSubPhase::briefing) return;
  _setLocalSubPhase(SetupSubPhase::placeChampion);
}

void SetupExecutor::_setLocalSubPhase(SetupSubPhase phase) {
  setupSubPhase = phase;
  if (onSetupSubPhaseChanged) onSetupSubPhaseChanged(phase);
}

void SetupExecutor::_completeSetup() {
  setupSubPhase = SetupSubPhase::complete;
  // The two sides' placements may reach each peer in a different order, so the units are put in a
  // common order. This must come before `onSetupComplete`, which starts the game.
  if (isMultiplayer) gameState.orderUnitsBySide();
  if (onSetupComplete) onSetupComplete();
}

void SetupExecutor::_message(std::string line) { gameState.messages.push_back(std::move(line)); }

void SetupExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
