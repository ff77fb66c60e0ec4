#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_orchestrator.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/random/random.h"
#include "data/saved_deck.h"
#include "game/network/action_result_routing.h"
#include "game/network/game_connection.h"
#include "game/network/game_message.h"
#include "game/network/lan_game_host.h"
#include "game/network/match_messages.h"
#include "game/network/network_game_state_bridge.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "game/unified/game_mode_config.h"
#include "match_setup/game_mode_selection.h"
#include "models/card_model.h"
#include "online/networked_match_setup.h"

namespace zv {

class AuthService;
class Environment;
class UnifiedGameController;

// The launch variable that runs a computer playing this machine's seat of an online match at one of
// the spectator's speed stops (`kAIvsAISpeedStops`): at "4.0" its pauses, its walks and the
// match's card displays last a quarter as long. A person's seat is never sped up; the battle
// clock, the server's clock and the link's pings keep the wall clock's pace.
inline constexpr std::string_view kComputerSeatSpeedVariable = "ZV_ONLINE_COMPUTER_SPEED";

// The animation speed of a match whose seat on this machine the computer plays online, at the
// variable's stop; null (the match's own pace) when a person plays the seat, the match is not an
// online one, or the variable is unset or names no stop.
AnimationSpeed computerSeatSpeed(const GameModeConfig& config, const Environment& environment);

// What the networked match screen is opened with, fixed for its life. The screen that set up the
// peer hands over its running LAN host (host role) or its accepted connection (client roles); from
// then on the match owns it and closes it once.
struct NetworkedMatchInputs {
  // The match as the caller built it: `game_modes::lanHost`, `lanClient` or `online` (or a
  // configuration without network, which simply runs).
  GameModeConfig config{};
  std::unique_ptr<LanGameHost> lanHost{};
  std::unique_ptr<GameConnection> connection{};
  // The local saved deck; none: the controller deals a random one.
  std::optional<std::int64_t> deckId{};
  // Replace the saved deck's castle and relic.
  std::optional<std::string> castleCardId{};
  std::optional<std::string> relicCardIds{};
  // Host role only: the side the host plays; none is random.
  std::optional<PlayerSide> side{};
  // Online only: the seat of a running match joined afresh. The server's start is followed by every
  // result of the match so far, this side's own too, and the match takes them all before the player
  // acts.
  bool rejoin = false;
};

// Where the match finds its cards, personalities and saved deck and how it builds its controller:
// the game's own in the game, fixtures in tests.
struct NetworkedMatchSources {
  // The whole catalogue, after the card files were loaded into it.
  std::function<Task<std::vector<CardRef>>()> cardPool;
  // Loads the personality catalogue once.
  std::function<Task<void>()> loadPersonalities;
  // The saved deck of that id, none when there is none; a storage failure raises.
  std::function<Task<std::optional<SavedDeck>>(std::int64_t deckId)> deckById;
  // A controller over the configuration on the match's scheduler.
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // The controller's own `initialize` over the catalogue.
  std::function<Task<void>(UnifiedGameController& controller, std::vector<CardRef> cards)> initialize;
  // The avatar loadout's JSON while the player wears one; none otherwise.
  std::function<std::optional<Json>()> localAvatar;

  static NetworkedMatchSources shipped(Scheduler& scheduler);
};

// What the match asks of the screen that shows it; each may be unset.
struct NetworkedMatchScreen {
  // The screen is still the one the player sees; a match that is not shown changes nothing there.
  std::function<bool()> isShown;
  // The loading state, the status text or the error changed, or the controller notified.
  std::function<void()> changed;
  // The error bar: a refused action or a failure during play, for 3 s.
  std::function<void(const std::string&)> showError;
  // The bar of a dropped online link, held while it reconnects (true) and taken down (false). While
  // it shows, the player cannot act on the match.
  std::function<void(bool shown)> showReconnecting;
  // The notice that the opponent's link dropped, with the seconds the server still holds its seat,
  // renewed each second; none takes it down.
  std::function<void(std::optional<int> secondsLeft)> showOpponentAway;
  // The modal "Opponent Disconnected" dialog, whose only way is back to the main menu.
  std::function<void()> showOpponentLeft;
  // The link-lost view of an online link whose reconnects are spent: Rejoin takes the seat again,
  // Leave goes. The match stands still meanwhile.
  std::function<void()> showConnectionLost;
  // The modal dialog of a match whose two machines no longer agree, whose only way is to leave.
  std::function<void()> showSplit;
};

// One networked match as its screen runs it: the start-up of its role (the LAN host deals and
// starts the match; a LAN client or an online client waits for the host's or the server's
// game_start, an online one after announcing its deck), the match controller with a remote player
// controller for the peer, the peer's messages during play, the recorded game over, the rating
// change after an online match and the peer going away. The screen shows what it holds.
//
// A message of the peer never gets lost on its way in: the connection's handler is installed
// before anything loads, and whatever arrives before the remote player controller exists is kept
// and handed on, in arrival order, once it does.
class NetworkedMatch {
 public:
  static constexpr std::int64_t kEloFetchDelayMs = 2000;
  // How often a reconnecting online link is looked at.
  static constexpr std::int64_t kReconnectPollMs = 250;
  static constexpr std::string_view kReconnectingText = "Connection lost — reconnecting...";
  static constexpr std::string_view kOpponentDisconnectedReason = "Opponent disconnected";
  static constexpr std::string_view kHostNoSeedError = "Host did not provide a game seed — cannot sync";
  static constexpr std::string_view kServerNoSeedError = "Server did not provide a game seed — cannot sync";
  // A rejoined match restores itself behind the loading page: it looks this often whether the turn
  // loop waits on this side for a replayed action or a step the server took by itself. It is
  // restored once the server's whole replay has come (the answer to a ping sent after the start
  // follows it), both sides' replayed actions are applied and the turn loop waits where the
  // server's match waits: on a player's main phase or battle unit, the mulligan or a placement.
  static constexpr std::int64_t kCatchUpPollMs = 50;
  static constexpr std::string_view kRestoringText = "Restoring match...";
  static constexpr std::string_view kSplitText = "The two games disagree — this match cannot go on";
  static constexpr std::string_view kLinkLostText =
      "The link to the game server is lost. The server holds your seat for a while: rejoin to play on.";
  // How often the opponent-away notice counts down.
  static constexpr std::int64_t kOpponentAwayTickMs = 1000;

  // "Opponent disconnected — waiting up to <n> s".
  static std::string opponentAwayText(int secondsLeft);

  // The scheduler and the account service outlive the match. `random` is the screen's own: the
  // host's side coin and the shared seed come from it. Unset sources are the game's own.
  NetworkedMatch(Scheduler& scheduler, AuthService& accounts, NetworkedMatchInputs inputs,
                 NetworkedMatchSources sources, Random random, NetworkedMatchScreen screen);
  // The callbacks handed to the controller, the host and the connection point at it.
  NetworkedMatch(const NetworkedMatch&) = delete;
  NetworkedMatch& operator=(const NetworkedMatch&) = delete;
  // Closes it.
  ~NetworkedMatch();

  // The start-up, once: cards, personalities and saved deck, then the role's branch. A failure
  // ends it in `errorText`, "Exception: " and the failure's text.
  void begin();
  // Leaving, once, in this order: the controller is disposed of, the host stops (its port is free
  // at once) and the connection disconnects. Nothing of the match runs afterwards.
  void close();

  // --- The peer's messages, by role ---
  void handleLanClientMessage(const MessagePtr& message);
  void handleOnlineMessage(const MessagePtr& message);
  // The winner side the host or the server names (a draw for 0), its name for display, and the
  // reason; the controller's listeners are told.
  void recordGameOver(const GameOverMessage& message);
  // The peer went away (the LAN host's client left, the LAN client's host closed): a match not yet
  // decided goes to this side with "Opponent disconnected" and the dialog shows. Once only, and
  // never after a decision.
  void handleOpponentDisconnected();
  // The two machines no longer hold one match: this one found it (and tells the peer) or the peer
  // did. The turn loop stops, nothing more is sent or applied, no result is recorded, and the
  // dialog shows. Once only, and never after a decision.
  void handleSplit(const MatchSplit& split);
  // The online connection's own reports: its link dropped (it reconnects, the match stands still
  // and records nothing), and its errors, of which only "Max reconnect attempts reached" counts: the
  // link is lost and the link-lost view shows.
  void handleOnlineDisconnected(const std::string& reason);
  void handleOnlineError(const std::string& error);
  void handlePeerSplit(const MatchSplitMessage& message);
  bool isSplit() const { return _split; }

  // --- What the screen shows ---
  bool isLoading() const { return _loading; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  const std::string& statusText() const { return _status; }
  UnifiedGameController* controller() const { return _controller.get(); }
  const std::shared_ptr<UnifiedGameController>& sharedController() const { return _controller; }
  // The configuration the controller runs; the inputs' until start-up derives it.
  const GameModeConfig& effectiveConfig() const { return _effective; }
  const NetworkedMatchInputs& inputs() const { return _inputs; }
  RemotePlayerController* remoteController() const { return _remote.get(); }
  const NetworkGameStateBridge* stateBridge() const { return _bridge.get(); }
  bool isClosed() const { return _closed; }
  bool isReconnecting() const { return _reconnecting; }
  // The online link is down (reconnecting or spent): the match stands still until it is back.
  bool isLinkDown() const { return _linkDown; }
  bool isConnectionLost() const { return _connectionLost; }
  // The seconds the server still holds the opponent's seat while its link is down; none otherwise.
  std::optional<int> opponentAwaySecondsLeft() const;
  // Messages kept until the remote player controller exists.
  std::size_t heldMessageCount() const { return _held.size(); }
  const SentActions& sentActions() const { return _sent; }
  // The seed a host drew; none before.
  std::optional<std::uint64_t> sharedSeed() const { return _seed; }
  // A rejoined match still applying the server's replayed results.
  bool isCatchingUp() const { return _ownReplay != nullptr; }

 private:
  Task<void> _initializeGame();
  Task<void> _hostBranch(std::vector<CardRef> cards, SavedDeckRecord deck);
  Task<void> _lanClientBranch(std::vector<CardRef> cards, SavedDeckRecord deck);
  Task<void> _onlineBranch(std::vector<CardRef> cards, SavedDeckRecord deck);
  Task<void> _noNetworkBranch(std::vector<CardRef> cards);
  // The client's half of the start: the side, the cards and the seed the message names, then the
  // controller's initialisation.
  Task<void> _startFromGameStart(const GameStartMessage& start, std::vector<CardRef> cards, std::string_view tag);
  Task<SavedDeckRecord> _loadSavedDeck(const std::vector<CardRef>& cards);
  Task<void> _sendPlayerReadyToServer();
  std::optional<Json> _getLocalAvatarData(int playerNumber) const;
  void _buildController(GameModeConfig config);
  void _setupLanHost();
  void _setupConnection();
  void _finishLanClientSetup();
  void _finishOnlineClientSetup();
  std::shared_ptr<RemotePlayerController> _makeRemoteController(RemotePlayerController::SendMessage send);
  void _createStateBridge();
  // Hands on, in order, what arrived before the remote player controller.
  void _releaseHeldMessages();
  void _onConnectionMessage(const MessagePtr& message);
  void _toStateBridge(const GameMessage& message);
  void _routeOnlineResult(const ActionResultMessage& result);
  void _applyServerActionForThisSide(const GameActionMessage& action);
  // The rejoin's catch-up: this side's replayed actions pass a remote player controller of this
  // side, which stands in for the player at each wait of the turn loop that the replay answers.
  void _startCatchUp();
  void _serveCatchUp();
  // The server's answer to the ping sent after its start: every replayed result came before it.
  void _onPong();
  // Whether the rebuilt match waits where the server's match waits, with nothing of the replay left.
  bool _restsWhereTheServerWaits() const;
  void _endCatchUp();
  Task<void> _replayOwnMainPhase(std::shared_ptr<RemotePlayerController> replay);
  Task<void> _replayOwnBattleTurn(std::shared_ptr<RemotePlayerController> replay, UnitRef unit);
  void _sendToServer(const GameMessage& message);
  Task<void> _fetchEloChange();
  void _checkReconnected();
  // Holds the match still while the link is down: the computer's turns wait, the owner's battle
  // clock waits, and the screen takes no input.
  void _holdForLink(bool down);
  void _onOpponentLink(const OpponentLinkMessage& link);
  void _showOpponentAway();
  void _endOpponentAway();
  // One debug line with the match's fingerprint after an action this match and the server agree on.
  void _logFingerprint(const GameActionMessage& action, std::optional<std::uint64_t> stamped = std::nullopt) const;
  void _showError(const std::string& text);
  void _endSplit();
  void _setStatus(std::string status);
  void _changed();
  bool _isShown() const;
  Player _localSide() const { return _effective.localPlayer; }

  Scheduler& _scheduler;
  AuthService& _accounts;
  NetworkedMatchInputs _inputs;
  NetworkedMatchSources _sources;
  Random _random;
  NetworkedMatchScreen _screen;

  bool _loading = true;
  std::optional<std::string> _errorText;
  std::string _status = "Setting up game...";
  GameModeConfig _effective;
  std::shared_ptr<UnifiedGameController> _controller;
  Subscription _controllerListener;
  std::shared_ptr<RemotePlayerController> _remote;
  std::unique_ptr<NetworkGameStateBridge> _bridge;
  Completer<GameStartMessage> _gameStart;
  std::optional<std::uint64_t> _seed;
  // What arrived from a client's peer before its remote player controller was made.
  std::deque<MessagePtr> _held;
  bool _peerWired = false;
  SentActions _sent;
  bool _opponentGone = false;
  bool _split = false;
  bool _connectionLost = false;
  bool _reconnecting = false;
  bool _linkDown = false;
  Timer _reconnectPoll;
  // On the match's scheduler: when the server gives the opponent's seat up.
  std::optional<std::int64_t> _opponentAwayUntilMs;
  Timer _opponentAwayTick;
  std::shared_ptr<RemotePlayerController> _ownReplay;
  Completer<> _caughtUp;
  Timer _catchUpPoll;
  // The pong that follows the server's replay came; while the messages before it were still held,
  // the replay counts as come once they are handed on.
  bool _replayReceived = false;
  bool _replayEndHeld = false;
  bool _replayingMainPhase = false;
  bool _replayingBattleTurn = false;
  bool _begun = false;
  bool _closed = false;
  TaskScope _tasks;
};

}  // namespace zv
