#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "core/random/random.h"
#include "game/ai/ai_personality.h"
#include "game/core/models/game_enums.h"
#include "game/network/action_result_routing.h"
#include "game/network/game_message.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "models/card_model.h"

namespace zv {

class AIController;
class GameConnection;
class GameManager;

// What the headless bot is built on; all of it outlives the bot.
struct HeadlessBotWiring {
  Scheduler& scheduler;
  // The bot's own link to the game server.
  GameConnection& connection;
  AIPersonalityRef personality;
  // The developer lines of the bot's engine: a channel of its own.
  std::shared_ptr<log::Sink> engineLog;
  // How its remote side waits on the other account's battle units.
  RemotePlayerOptions remoteOptions;
  // Draws its placement cells: the harness screen's own generator, never a match's.
  Random& placementRandom;
  // The harness screen's log.
  std::function<void(const std::string&)> log;
};

// Applies an action the game server took for a side this machine plays: a battle unit the server
// let wait after its seat stayed silent ends its turn here too. Anything else is only logged.
void applyServerActionForOwnSide(GameManager& manager, const GameActionMessage& action,
                                 const std::function<void(const std::string&)>& log);

// The second test account, played in this process without a screen: its own match engine built
// from the game server's start, a computer opponent for its side and a remote player controller
// for the other, both kept in step with the server only by the action results it sends. It has no
// stop of its own; the harness disposes of it with its connection.
class HeadlessBot {
 public:
  // Steps 1 to 13 of the set-up: none (after one log line) when a champion of the start is unknown
  // or the start carries no seed; the bot then stays idle.
  static std::unique_ptr<HeadlessBot> build(HeadlessBotWiring wiring, const GameStartFields& start, int playerNumber,
                                            const std::vector<CardRef>& cards);
  // Its engine's waits and its connection's handler point at it.
  HeadlessBot(const HeadlessBot&) = delete;
  HeadlessBot& operator=(const HeadlessBot&) = delete;
  ~HeadlessBot();

  // Keeps the hand ("mulligan_done"), then places the champion and the castle once the set-up
  // phase is on: at once when the other account's kept hand is already in, else when its echo
  // arrives, because the game server takes no placement before both hands are kept.
  void keepHandAndSetUp();
  // Every message of the bot's connection once it is set up.
  void handleMessage(const MessagePtr& message);
  // Ends the computer opponent, the remote side, the engine and the turn loop; a second call does
  // nothing.
  void dispose();

  const int playerNumber;
  const Player side;
  // Null for a missing or unknown id.
  CardRef findCard(const std::optional<std::string>& id) const;

  GameManager& manager() const { return *_manager; }
  const std::shared_ptr<AIController>& ai() const { return _ai; }
  const std::shared_ptr<RemotePlayerController>& remote() const { return _remote; }
  bool isDisposed() const { return _disposed; }

 private:
  HeadlessBot(HeadlessBotWiring wiring, int playerNumber);

  void _log(const std::string& line) const;
  void _send(const GameActionMessage& action);
  void _placeChampionAndCastle();
  Task<void> _mainPhase();
  Task<void> _battleUnit(UnitRef unit);

  HeadlessBotWiring _wiring;
  tsl::ordered_map<std::string, CardRef> _cardIndex;
  std::unique_ptr<GameManager> _manager;
  std::shared_ptr<AIController> _ai;
  std::shared_ptr<RemotePlayerController> _remote;
  // Its own actions on their way to the server.
  SentActions _sent;
  // The battle turn being played: whether its unit's last action was an attack after which the
  // other machines keep the turn open for a move.
  bool _turnLeftOpen = false;
  bool _placed = false;
  bool _disposed = false;
  // Tells a step queued by the bot whether the bot is still playing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  TaskScope _tasks;
};

}  // namespace zv
