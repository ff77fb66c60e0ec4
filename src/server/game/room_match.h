#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "game/orchestration/game_manager.h"
#include "models/card_model.h"

namespace zv::server {

// What a seat brought to the room: its name and its `player_ready`.
struct RoomSeatEntry {
  std::string playerName;
  PlayerReadyFields ready;
};

// An action of a seat that has left the match's queue: applied, or refused with the reason.
struct RoomActionOutcome {
  int seat = 0;  // 1 or 2
  GameActionMessage action;
  std::optional<std::string> refusal;
};

// The room's copy of the match came out otherwise than a seat's after that seat's action: the seat,
// the fingerprint it sent and the one found here (none when the room refused the action).
struct RoomSplit {
  int seat = 0;
  MatchSplit split;
};

// A deck the room cannot start a match with: the seat that brought it (1 or 2) and why, for the log.
// The seat hears "join_rejected" "Invalid deck".
struct RoomDeckError {
  int seat = 0;
  std::string reason;
};

// The discard of a side's newest cards over the hand limit, as a scripted seat answers the room's
// wait for its discard.
GameActionMessage roomNewestCardsDiscard(const PlayerState& side);

// The room's own copy of an online match, the one that decides: a headless match on its own
// virtual clock whose two sides are both played from afar, each through a RemotePlayerController
// fed with its seat's "game_action" messages. It is built from the same inputs the clients get in
// "game_start" (the seed, both champions, castles, relics and both decks as their players sent
// them), and a client builds and deals its match from them as the room did, so the room's board and
// both clients' boards start alike and stay alike while every client applies the accepted actions
// in the order the room accepted them. Pacing and announcements take no real time: after each
// message the virtual clock runs until nothing is left to do.
//
//   RoomMatch match(catalogue, seed, seat1, seat2);  // throws RoomDeckError for a bad deck
//   for (const auto& outcome : match.apply(1, GameActionMessage::endPhase())) relay(outcome);
class RoomMatch {
 public:
  // Builds the match in its mulligan phase. Throws RoomDeckError for a seat whose deck breaks the
  // deck rules (`roomDeckRefusal`). A side without a relic gets one drawn from the seed, as long as
  // the catalogue has any.
  RoomMatch(const std::vector<CardRef>& catalogue, std::uint64_t seed, const RoomSeatEntry& seat1,
            const RoomSeatEntry& seat2);
  // The queues and the turn loop point back at it.
  RoomMatch(const RoomMatch&) = delete;
  RoomMatch& operator=(const RoomMatch&) = delete;
  ~RoomMatch();

  // The "game_start" for a seat: its side, both champions, castles and relics, both decks in the
  // order of their `player_ready` (the receiver shuffles and deals them with the seed, as the room
  // did), the hand sizes the deal left, the seed and the avatars the seats brought. The same all
  // match long.
  GameStartFields gameStartFor(int seat) const;

  // Hands the seat's action to its side's player and runs the match until it waits again. Answers
  // every action that left the player's queue meanwhile, in that order. An action the room's checks
  // refuse (`roomCheckAction`) is refused at once, before the player sees it, and a repeat they
  // ignore is answered with nothing. The match always waits when a message comes and no client is
  // ahead of it, so a battle action of a seat none of whose units has its turn is one that came too
  // late (after the room let the unit wait) and must not act for a later unit.
  // An action carrying its sender's fingerprint is compared once its effect is complete here; the
  // first difference is kept (`split`), and the room must end the match then.
  std::vector<RoomActionOutcome> apply(int seat, const GameActionMessage& action);
  // The first action after which a seat's fingerprint was not the room's; none while they agree.
  const std::optional<RoomSplit>& split() const { return _split; }

  // The unit whose battle turn waits on a seat's action, with that seat; none otherwise.
  std::optional<std::pair<int, std::string>> waitingBattleUnit() const;
  // The seat whose discard over the hand limit the match waits for, with the number of cards.
  std::optional<std::pair<int, int>> waitingDiscard() const;
  // The seat whose answer to the Joker's Gambit it won the match waits for.
  std::optional<int> waitingGambitAnswer() const;

  std::uint64_t seed() const { return _seed; }
  bool isOver() const;
  // 1 or 2, or 0 for a draw; unset while the match goes on.
  std::optional<int> winnerSeat() const;
  std::string overReason() const;
  std::uint64_t fingerprint() const;
  // What both seats' machines hold of the match (GameState::sharedFingerprint), as their actions
  // carry it.
  std::uint64_t sharedFingerprint() const;
  int turnNumber() const;

  GameManager& engine() { return *_manager; }
  const GameManager& engine() const { return *_manager; }

 private:
  void _wire();
  RemotePlayerController& _remote(Player side) { return side == Player::player1 ? *_player1 : *_player2; }
  void _startLoopOnceSetUp();

  VirtualScheduler _scheduler;
  std::unique_ptr<GameManager> _manager;
  std::unique_ptr<RemotePlayerController> _player1;
  std::unique_ptr<RemotePlayerController> _player2;
  // The decks as their seats sent them, and the avatars they brought.
  std::vector<std::string> _deck1;
  std::vector<std::string> _deck2;
  std::optional<Json> _avatar1;
  std::optional<Json> _avatar2;
  std::uint64_t _seed = 0;
  // The hands as the match dealt them: a client that joins later gets the same start.
  std::array<std::int64_t, 2> _openingHandSizes{};
  bool _loopStarted = false;
  std::vector<RoomActionOutcome> _finished;
  // The seat's action being applied, and whether it was relayed before it finished: a spell whose
  // gambit waits on a seat's answer.
  std::optional<std::pair<int, GameActionMessage>> _applying;
  bool _relayedEarly = false;
  std::optional<RoomSplit> _split;
  TaskScope _tasks;
};

}  // namespace zv::server
