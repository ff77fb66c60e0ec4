#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/platform/http_client.h"
#include "core/platform/web_socket.h"
#include "core/random/random.h"
#include "game/ai/ai_personality.h"
#include "game/card_activation.h"
#include "game/network/action_result_routing.h"
#include "game/network/game_message.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "game/unified/game_mode_config.h"
#include "models/card_model.h"
#include "online/bot/bot_test_deck.h"

namespace zv {

class AnimationConfig;
class AIPersonalityManager;
class Clock;
class Environment;
class GameConnection;
class HeadlessBot;
class NetworkGameStateBridge;
class OnlineBotClient;
class UnifiedGameController;

// An error the harness raises itself; its text reads "Exception: " and the message, as the error
// page shows it ("Exception: Matchmaking timeout (60s)").
class OnlineBotTestError : public std::runtime_error {
 public:
  explicit OnlineBotTestError(const std::string& message) : std::runtime_error("Exception: " + message) {}
};

// What the set-up page's fields start with: the development servers on this machine and the two
// test accounts. The password and the game server's key come from the environment, empty when
// unset, and are never logged or shown.
struct OnlineBotTestSettings {
  static constexpr std::string_view kDefaultApiUrl = "http://127.0.0.1:5000";
  static constexpr std::string_view kDefaultGameServerUrl = "ws://127.0.0.1:5001";
  static constexpr std::string_view kBot1Username = "test";
  static constexpr std::string_view kBot2Username = "test2";
  static constexpr std::string_view kPasswordVariable = "ZV_BOT_TEST_PASSWORD";
  static constexpr std::string_view kServerKeyVariable = "ZV_SERVER_API_KEY";

  std::string apiUrl{kDefaultApiUrl};
  std::string gameServerUrl{kDefaultGameServerUrl};
  std::string bot1Username{kBot1Username};
  std::string bot2Username{kBot2Username};
  std::string password;
  std::string serverApiKey;

  static OnlineBotTestSettings fromEnvironment(const Environment& environment);
};

// What the harness runs on; all of it outlives the session.
struct OnlineBotTestPorts {
  Scheduler& scheduler;
  HttpClient& http;
  WebSocketClient& webSockets;
  // The whole card catalogue, after the card files were loaded into it.
  std::function<Task<std::vector<CardRef>>()> loadCards;
  // The enabled personalities of the catalogue, loading it first; may fail.
  std::function<Task<std::vector<AIPersonalityRef>>()> loadPersonalities;
  // The viewer's match controller over a configuration, on `scheduler`.
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // The screen's own generator (deck deals and placement cells), never a match's.
  Random random{0};
  // The wall clock of the log's time stamps; null: the process clock.
  const Clock* wallClock = nullptr;
  // The card display time of the viewer; null: the process-wide animation speed.
  const AnimationConfig* animation = nullptr;
  // Where the headless bot's engine writes its developer lines.
  std::shared_ptr<log::Sink> headlessEngineLog = log::processSink();
  // Where the harness's own lines go besides the screen log.
  std::shared_ptr<log::Sink> console = log::processSink();
  // How both remote sides wait on the other account's battle units.
  RemotePlayerOptions remoteOptions{};
};

// The online test harness without its screen: it plays one online match between two test accounts
// by computer, against the account service and the game server, and keeps what the screen shows.
// "_startTest" walks login, stale-game clean-up, a random deck per account, matchmaking, both
// game-server connections and both set-ups. "Bot 1 (Viewer)" is played by a computer opponent
// inside an ordinary networked match controller, which the screen shows; "Bot 2 (Headless)" by a
// headless bot with its own engine and no display. Both follow the server only through its action
// results. Everything runs on the scheduler; `onChanged` asks the screen to repaint.
//
//   OnlineBotTestSession session(ports, OnlineBotTestSettings::fromEnvironment(Environment::instance()));
//   session.start(session._loadPersonalities());
//   session.start(session._startTest());
class OnlineBotTestSession {
 public:
  static constexpr std::string_view kViewerName = "Bot 1 (Viewer)";
  static constexpr std::string_view kHeadlessName = "Bot 2 (Headless)";
  static constexpr std::string_view kBotClientName = "Bot 2";
  static constexpr std::string_view kJoinVersion = "0.0.1";
  static constexpr std::string_view kAbandonReason = "BotTestCleanup";
  static constexpr int kPollRounds = 30;
  static constexpr std::int64_t kPollWaitMs = 2000;
  static constexpr int kSetupChecks = 100;
  static constexpr std::int64_t kSetupCheckMs = 100;

  OnlineBotTestSession(OnlineBotTestPorts ports, const OnlineBotTestSettings& settings);
  // Its connections, tasks and timers point back at it.
  OnlineBotTestSession(const OnlineBotTestSession&) = delete;
  OnlineBotTestSession& operator=(const OnlineBotTestSession&) = delete;
  // Closes first.
  ~OnlineBotTestSession();

  // Runs one of the session's steps; it ends with the session or at `close`.
  void start(Task<void> step, std::string label = "OnlineBotTestSession");
  // Called after every change the screen shows; the screen clears it when it closes.
  std::function<void()> onChanged;
  // The match controller's refusal and error texts, for the red bar at the bottom of the screen.
  std::function<void(const std::string&)> onMessage;

  // --- The state the screen shows --------------------------------------------------------------

  std::vector<AIPersonalityRef> personalities;
  AIPersonalityRef viewerPersonality;
  AIPersonalityRef headlessPersonality;
  // The set-up page's fields.
  std::string apiUrl;
  std::string gameServerUrl;
  std::string bot1Username;
  std::string bot1Password;
  std::string bot2Username;
  std::string bot2Password;
  bool loadingPersonalities = true;
  bool showingSetup = true;
  bool running = false;
  std::optional<std::string> errorText;
  std::string statusText;
  // Every line since the last start, oldest first.
  std::vector<std::string> log;
  std::shared_ptr<UnifiedGameController> matchController;
  std::unique_ptr<GameConnection> viewerConnection;
  std::unique_ptr<GameConnection> headlessConnection;
  std::unique_ptr<OnlineBotClient> botClient;
  std::unique_ptr<NetworkGameStateBridge> stateBridge;
  std::optional<Completer<GameStartFields>> viewerGameStart;
  std::optional<Completer<>> viewerReady;
  std::optional<std::string> viewerGameToken;
  std::optional<int> viewerPlayerNumber;
  // The headless bot once it has set itself up; null before and after.
  HeadlessBot* headlessBot() const { return _headlessBot.get(); }

  // --- The harness's steps --------------------------------------------------------------------

  Task<void> _loadPersonalities();
  Task<void> _startTest();
  Task<std::string> _authenticate(std::string apiBase, std::string username, std::string password);
  Task<void> _forceCleanStaleGame(std::string apiBase, std::string token, std::string label);
  Task<_SyncedDeck> _syncRandomDeck(std::string apiBase, std::string token, std::vector<CardRef> allCards);
  Task<void> _joinQueue(std::string apiBase, std::string token, std::string deckId);
  // The "match" object of the matched answer.
  Task<Json> _pollForMatch(std::string apiBase, std::string token);
  void _setStatus(std::string text);
  // Appends "[hh:mm:ss.mmm] " and the text, on the wall clock's local time.
  void _addLog(const std::string& text);
  // Ends the test and shows the set-up page again; the log stays until the next start. Never
  // from inside one of the session's own steps.
  void _stopTest();
  // The screen closes: the test ends as by _stopTest, and the page stays as it was.
  void close();

  // --- The two players (online_bot_players.cpp) ------------------------------------------------

  Task<void> _connectHeadlessBotDirect(std::string gameServerAddress, std::string gameToken, std::string roomId,
                                       int playerNumber, std::vector<CardRef> allCards, _SyncedDeck deck);
  void _initializeHeadlessBot(GameConnection& connection, const GameStartFields& start, int playerNumber,
                              const std::vector<CardRef>& allCards);
  void _setupViewerMessageHandler();
  void _handleViewerMessage(const MessagePtr& message);
  void _finishViewerSetup();
  // Every side of the viewer's engine counts as played by the computer.
  void _answerViewerEngineAllComputer();
  void _installViewerActivationDisplay();
  void _onViewerActivationStarted(const CardActivationRef& activation);
  void _onViewerActivationResolved(const CardActivationRef& activation);
  Task<void> _autoPlayViewerMulliganAndSetup();
  // The viewer's side: player 1 for number 1 or while unknown, else player 2.
  Player _viewerSide() const;
  // Sends one of the viewer's actions and keeps it until its result comes.
  void _sendViewerAction(const GameActionMessage& action);

 private:
  // A join_rejected on either connection: the start waiting for its game start ends with it.
  void _rejectJoin(const std::string& reason);
  void _changed();
  // The status answer's seat address when it gives one, else the typed game server address.
  static std::string _seatAddress(const Json& match, const std::string& typed);
  HttpRequest _request(HttpMethod method, const std::string& apiBase, std::string_view path,
                       const std::optional<std::string>& token, std::optional<Json> body) const;
  // Steps 1 to 4 of the stop, without touching the page.
  void _endTest();

  OnlineBotTestPorts _ports;
  std::string _serverApiKey;
  log::Channel _console;
  std::unique_ptr<HeadlessBot> _headlessBot;
  // The viewer's own actions on their way to the server.
  SentActions _viewerSent;
  std::optional<std::string> _pendingJoinRejection;
  Timer _activationDisplayTimer;
  TaskScope _tasks;
};

}  // namespace zv
