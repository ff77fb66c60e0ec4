#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task.h"
#include "core/async/virtual_scheduler.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"

// Two machines of one networked match in one process, on one virtual clock: each owns its copy of
// the match (same seed, same decks), plays its own side and sends every action it takes to the other
// machine's remote player controller, which applies it there. After each applied action the two
// copies are compared, and so are the copies at each phase change; the first difference is named.
//
//   test::MirroredMatch match({.seed = 3});
//   match.play();
//   EXPECT_EQ(match.firstDifference(), std::nullopt);
namespace zv::test {

// What a side of the match is compared by: named entries in a fixed order (units by id with owner,
// footprint, hit points and flags; each side's hand, deck order, scrap pile, Flow and sockets; the
// traps; the phase, the current player and the turn).
struct MirrorView {
  std::vector<std::pair<std::string, std::string>> entries;
};
MirrorView mirrorView(const GameState& state);
// "<entry>: <first> vs <second>" for the first entry that differs; none when both are alike.
std::optional<std::string> mirrorDifference(const MirrorView& first, const MirrorView& second);

enum class MirrorPlayer {
  // AIController::processTurn and processBattleUnit, its actions reported through onActionTaken.
  computer,
  // A fixed script: one unit card a main phase; in battle the first target offered, a walk away
  // after the attack while the unit may still move (hit and run), else a walk towards the enemy
  // champion and an attack from there. With continuous sockets in the decks, each main phase first
  // turns a face-down one of its slots face up when the Flow pays for it, else sets one from the
  // hand face down.
  scripted,
};

struct MirroredMatchOptions {
  std::uint64_t seed = 1;
  MirrorPlayer player1 = MirrorPlayer::computer;
  MirrorPlayer player2 = MirrorPlayer::computer;
  // Past this turn number both machines stop, the match unfinished.
  int turnLimit = 120;
  // Every fourth card of both decks is a continuous socket that gives the side's units ATK.
  bool continuousSockets = false;
  // Each machine knows the other side only as "Player", as an online client that was not told its
  // opponent's name does; otherwise both know "Alice" and "Bob".
  bool opponentUnnamed = false;
  // Every fifth card of both decks is a Joker's Gambit, which Alice's hand of hearts wins. Each
  // machine shows the gambit for as long as `gambitShownMs` says for its own side, the winner's
  // machine answers it, and the other waits for that answer.
  bool gambits = false;
  std::int64_t gambitShownMsOnPlayer1 = 0;
  std::int64_t gambitShownMsOnPlayer2 = 0;
};

class MirroredMatch {
 public:
  explicit MirroredMatch(MirroredMatchOptions options);
  MirroredMatch(const MirroredMatch&) = delete;  // the machines' callbacks point back at it
  MirroredMatch& operator=(const MirroredMatch&) = delete;
  ~MirroredMatch();

  // Runs both turn loops until both have ended (game over, or the turn limit).
  void play();

  // The machine on which that side is played locally.
  GameManager& engine(Player local);
  RemotePlayerController& remote(Player local);
  bool ended(Player local) const;

  // Every difference found, "<action> on player<n>'s machine: <difference>", in the order found;
  // and the phase changes of both machines, compared one by one after the match.
  const std::vector<std::string>& differences() const { return _differences; }
  std::optional<std::string> firstDifference() const;
  // Peer actions the receiving machine refused: "<action>: <reason>".
  const std::vector<std::string>& refusals() const { return _refusals; }
  int actionsCompared() const { return _actionsCompared; }
  int phaseChangesCompared() const { return _phaseChangesCompared; }
  int attacks() const { return _attacks; }
  // Continuous sockets a scripted side turned face up in their slots.
  int socketFlips() const { return _socketFlips; }
  // Each action is sent with the sender's fingerprint where the real sender stamps one; the
  // receiving machine's splits, "<action> on player<n>'s machine: <peer's> vs <here or refusal>".
  const std::vector<std::string>& splits() const { return _splits; }
  int fingerprintsSent() const { return _fingerprintsSent; }
  // The Joker's Gambit answers the winners' machines sent.
  int gambitAnswers() const { return _gambitAnswers; }
  // Called on the sending machine right before its next action of that name goes out, once: a
  // test plants a difference that only that machine holds.
  void beforeNextSend(std::string action, std::function<void(GameManager&, Player sender)> change);

 private:
  struct Machine;

  void _build(Machine& machine, Player local);
  void _send(Machine& from, const GameActionMessage& message);
  void _received(Machine& at, const GameActionMessage& message, const std::optional<std::string>& refusal);
  Task<void> _mainPhase(Machine& machine);
  Task<void> _battleUnit(Machine& machine, UnitRef unit);
  Task<void> _scriptedMainPhase(Machine& machine);
  void _scriptedSockets(Machine& machine);
  Task<void> _scriptedBattleUnit(Machine& machine, UnitRef unit);
  Task<void> _runLoop(Machine& machine);
  Machine& _other(const Machine& machine);
  void _stopAll();
  void _comparePhaseChanges();

  MirroredMatchOptions _options;
  VirtualScheduler _scheduler;
  std::unique_ptr<Machine> _player1;
  std::unique_ptr<Machine> _player2;
  std::vector<std::string> _differences;
  std::vector<std::string> _refusals;
  int _actionsCompared = 0;
  int _phaseChangesCompared = 0;
  int _attacks = 0;
  int _socketFlips = 0;
  std::vector<std::string> _splits;
  int _fingerprintsSent = 0;
  int _gambitAnswers = 0;
  std::string _plantBefore;
  std::function<void(GameManager&, Player)> _plant;
  bool _stopping = false;
};

}  // namespace zv::test
