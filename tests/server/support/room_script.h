#pragma once

#include <optional>
#include <utility>

#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "server/game/room_match.h"

namespace zv::server::test {

// The next action of a room's match as two scripted players take turns at it, the load test's way:
// each keeps its hand, places its champion and castle on the first cells offered, ends its main
// phases, discards its newest cards over the hand limit and lets its units wait. The seat that sends it and the action;
// none once the match is over.
inline std::optional<std::pair<int, GameActionMessage>> scriptedRoomAction(const RoomMatch& room) {
  const GameManager& engine = room.engine();
  const GameState& match = *engine.gameState;
  if (room.isOver()) return std::nullopt;
  if (engine.isInMulliganPhase()) {
    const int seat = match.player1.hasUsedMulligan ? 2 : 1;
    return std::pair(seat, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  }
  if (match.phase == GamePhase::setup) {
    const SetupExecutor& setup = *engine.setupExecutor;
    for (int seat = 1; seat <= 2; ++seat) {
      const Player side = seat == 1 ? Player::player1 : Player::player2;
      const SetupSubPhase place = side == Player::player1 ? setup.player1SubPhase : setup.player2SubPhase;
      if (place == SetupSubPhase::placeChampion) {
        const Position cell = setup.validChampionPositionsFor(side).front();
        return std::pair(seat, GameActionMessage::placeChampion(cell.row, cell.col));
      }
      if (place == SetupSubPhase::placeCastle) {
        const Position cell = setup.validCastlePositionsFor(side).front();
        return std::pair(seat, GameActionMessage::placeCastle(cell.row, cell.col));
      }
    }
  }
  if (const auto discard = room.waitingDiscard())
    return std::pair(
        discard->first,
        roomNewestCardsDiscard(match.getPlayerState(discard->first == 1 ? Player::player1 : Player::player2)));
  if (const auto waiting = room.waitingBattleUnit())
    return std::pair(waiting->first, GameActionMessage({.action = "skip_battle", .unitId = waiting->second}));
  return std::pair(match.currentPlayer == Player::player1 ? 1 : 2, GameActionMessage::endPhase());
}

}  // namespace zv::server::test
