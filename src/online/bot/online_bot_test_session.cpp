// The online test harness's start over HTTP: login, stale-game clean-up, the random decks, the
// queue and the polling, then the two players (online_bot_players.cpp), and the stop.

#include "online/bot/online_bot_test_session.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "core/json/json_reader.h"
#include "core/platform/environment.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "game/network/game_connection.h"
#include "game/network/network_game_state_bridge.h"
#include "game/network/remote_player_controller.h"
#include "game/simulation/online_bot_client.h"
#include "game/unified/unified_game_controller.h"
#include "online/bot/headless_bot.h"
#include "services/online_api.h"

namespace zv {
namespace {

constexpr std::string_view kBotTestConsoleTag = "[OnlineBotTest]";
// Looked for as a case-sensitive substring in the error text of a 409 from the queue. It alone
// separates the account that may not join from the one that is already searching, see _joinQueue.
constexpr std::string_view kBotTestActiveGameRefusal = "active game";
constexpr int kBotTestStatusOk = 200;
constexpr int kBotTestStatusCreated = 201;
constexpr int kBotTestStatusConflict = 409;

std::string botTestTrimmed(const std::string& text) { return std::string(trimWhitespace(text)); }

// The body as JSON; none when it is no JSON at all.
std::optional<Json> botTestJson(std::string_view body) {
  // A parse failure becomes an empty result, so callers can treat a body that is no JSON like JSON
  // of the wrong shape and still report the HTTP status beside it.
  try {
    return parseJson(body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Inside the session's member functions the name errorText finds the data member and hides the
// free function. This wrapper stands outside the class, so it still reaches the function.
std::string botTestErrorText(const std::exception_ptr& error) { return errorText(error); }

}  // namespace

// An unset variable becomes an empty string and is not reported here. The fields not read from the
// environment, such as the addresses and user names, keep the defaults of the settings type.
OnlineBotTestSettings OnlineBotTestSettings::fromEnvironment(const Environment& environment) {
  OnlineBotTestSettings settings;
  settings.password = environment.variable(kPasswordVariable).value_or("");
  settings.serverApiKey = environment.variable(kServerKeyVariable).value_or("");
  return settings;
}

// Both bots get the same password, since the settings carry a single one. The console is taken
// from the member _ports, because the parameter has been moved from by then; members are
// initialised in declaration order, so _ports has to stay declared before _console.
OnlineBotTestSession::OnlineBotTestSession(OnlineBotTestPorts ports, const OnlineBotTestSettings& settings)
    : apiUrl(settings.apiUrl),
      gameServerUrl(settings.gameServerUrl),
      bot1Username(settings.bot1Username),
      bot1Password(settings.password),
      bot2Username(settings.bot2Username),
      bot2Password(settings.password),
      _ports(std::move(ports)),
      _serverApiKey(settings.serverApiKey),
      _console(_ports.console) {}

// The callbacks are dropped before close, so that nothing during the teardown can call into an
// owner that is itself going away.
OnlineBotTestSession::~OnlineBotTestSession() {
  onChanged = nullptr;
  onMessage = nullptr;
  close();
}

// The step belongs to _tasks from here on, and _endTest cancels that whole group. Work started by
// another route would not be covered by that cancel.
void OnlineBotTestSession::start(Task<void> step, std::string label) {
  _tasks.spawn(std::move(step), std::move(label));
}

void OnlineBotTestSession::_changed() {
  if (onChanged) onChanged();
}

// --- Personalities ------------------------------------------------------------------------------------

Task<void> OnlineBotTestSession::_loadPersonalities() {
  // Raised and announced before the load and lowered after it. A loader failure is caught below,
  // so the flag comes down on that path too.
  loadingPersonalities = true;
  _changed();
  std::vector<AIPersonalityRef> loaded;
  bool failed = false;
  try {
    if (_ports.loadPersonalities) loaded = co_await _ports.loadPersonalities();
  } catch (const std::exception& error) {
    _console.warning(fmt::format("{} Personalities failed to load: {}", kBotTestConsoleTag, error.what()));
    failed = true;
  }
  // A failed load, a missing loader and an empty list all end in a list with the default
  // personality. That keeps the list non-empty, which the front() calls below depend on.
  if (failed || loaded.empty()) loaded = {std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality())};
  personalities = std::move(loaded);
  viewerPersonality = personalities.front();
  // The two sides differ when the list allows it: from A, B, C the viewer plays A and the headless
  // bot B, while a list of just A gives A to both.
  headlessPersonality = personalities.size() >= 2 ? personalities[1] : personalities.front();
  loadingPersonalities = false;
  _changed();
}

// --- Status and log ---------------------------------------------------------------------------------

void OnlineBotTestSession::_setStatus(std::string text) {
  statusText = std::move(text);
  _changed();
}

// One call feeds the on-screen log, the console and the change callback. The time stamp goes into
// the on-screen entry alone; the console line carries the tag instead.
void OnlineBotTestSession::_addLog(const std::string& text) {
  const Clock& clock = _ports.wallClock != nullptr ? *_ports.wallClock : Clock::instance();
  // Whole milliseconds: 1,234,567 microseconds become 1,234 here and go back in as 1,234,000. The
  // cut below starts at index 11, just past the "T", and takes 12 characters, which gives
  // "09:30:05.123" for the sample.
  const std::int64_t millis = clock.epochMicros() / 1000;
  // "2026-01-01T09:30:05.123": the time of day after the "T".
  const std::string stamp = localIsoTimestamp(millis * 1000).substr(11, 12);
  log.push_back("[" + stamp + "] " + text);
  _console.info(fmt::format("{} {}", kBotTestConsoleTag, text));
  _changed();
}

// --- HTTP -------------------------------------------------------------------------------------------

HttpRequest OnlineBotTestSession::_request(HttpMethod method, const std::string& apiBase, std::string_view path,
                                           const std::optional<std::string>& token, std::optional<Json> body) const {
  // Base and path are joined as they are, with no slash added or removed, so the paths passed in
  // begin with one. Without a token there is no Authorization header, and without a body no
  // Content-Type, so a caller that wants other headers appends them to the result.
  HttpRequest request{.method = method, .url = apiBase + std::string(path)};
  if (body) request.headers.push_back({"Content-Type", "application/json"});
  if (token) request.headers.push_back({"Authorization", "Bearer " + *token});
  if (body) request.body = body->dump();
  return request;
}

// The strings are taken by value because a coroutine keeps its parameters in its own frame.
// References could dangle once the coroutine has been suspended at the co_await.
Task<std::string> OnlineBotTestSession::_authenticate(std::string apiBase, std::string username, std::string password) {
  // Requests are built in statements of their own: g++ 12 mishandles braced temporaries inside co_await.
  HttpRequest login = _request(HttpMethod::post, apiBase, "/api/auth/login", std::nullopt,
                               Json{{"username", username}, {"password", password}});
  const HttpResponse response = co_await _ports.http.send(std::move(login));
  std::optional<std::string> token;
  if (response.statusCode == kBotTestStatusOk) {
    const std::optional<Json> body = botTestJson(response.body);
    if (body && body->is_object() && body->contains("token") && (*body)["token"].is_string())
      token = (*body)["token"].get<std::string>();
  }
  // Reached with no token after a status other than 200, a body that is no JSON object, or a token
  // that is missing or not a string. All of these raise the same error, which ends the start.
  if (!token)
    throw OnlineBotTestError(fmt::format("Auth failed for {}: {} {}", username, response.statusCode, response.body));
  co_return *token;
}

// A best-effort step: whatever is thrown in here ends as a warning in the log, and the start goes
// on. If the old game does survive, the refusal shows up later, when _joinQueue gets its 409.
Task<void> OnlineBotTestSession::_forceCleanStaleGame(std::string apiBase, std::string token, std::string label) {
  std::exception_ptr failure;
  try {
    HttpRequest asked = _request(HttpMethod::get, apiBase, "/api/matches/active", token, std::nullopt);
    const HttpResponse active = co_await _ports.http.send(std::move(asked));
    if (active.statusCode != kBotTestStatusOk) co_return;
    const Json body = parseJson(active.body);
    // The comparison is with the JSON value true. A missing field counts as false, and a text
    // "true" or a number 1 does not pass either.
    if (!body.is_object() || body.value("hasActiveGame", Json(false)) != Json(true)) co_return;
    const bool hasRoom = body.contains("roomId") && body["roomId"].is_string();
    const std::string room = hasRoom ? body["roomId"].get<std::string>() : std::string("null");
    _addLog(label + " has stale active game (room=" + room + ") — force-cleaning...");
    // The report names the game by its room, so without a room id there is nothing to send. The
    // text "null" above serves the log line and does not reach the server.
    if (!hasRoom) {
      _addLog("WARNING: " + label + " active game has no roomId — cannot force-clean");
      co_return;
    }
    // The game server's own report: authorised by the server key alone, never by an account.
    HttpRequest abandon = _request(HttpMethod::post, apiBase, "/api/matches/room-abandoned", std::nullopt,
                                   Json{{"roomId", room}, {"reason", std::string(kAbandonReason)}});
    abandon.headers.push_back({"X-Server-Api-Key", _serverApiKey});
    const HttpResponse cleaned = co_await _ports.http.send(std::move(abandon));
    // Logged whatever the status is; the number in this line is what tells whether the server
    // accepted the report.
    _addLog(fmt::format("{} stale game cleaned (status={})", label, cleaned.statusCode));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) _addLog("WARNING: " + label + " stale game cleanup failed: " + botTestErrorText(failure));
}

// Deals a fresh deck on each call and stores it under one fixed name. A deck of that name from an
// earlier run is overwritten with PUT, otherwise one is created with POST, so repeated runs do not
// pile up decks on the account.
Task<_SyncedDeck> OnlineBotTestSession::_syncRandomDeck(std::string apiBase, std::string token,
                                                        std::vector<CardRef> allCards) {
  const BotTestDeck deck = BotTestDeck::deal(allCards, _ports.random);
  _addLog(deck.poolsLine());
  const std::vector<std::string> ids = deck.cardIds();
  _addLog(fmt::format("Built deck: {} cards (target was {})", ids.size(), deck.targetSize));

  std::optional<std::string> existing;
  HttpRequest listing = _request(HttpMethod::get, apiBase, "/api/decks", token, std::nullopt);
  const HttpResponse list = co_await _ports.http.send(std::move(listing));
  // A listing that fails or cannot be read is not an error: existing stays empty and the deck is
  // created as new.
  if (list.statusCode == kBotTestStatusOk) {
    const std::optional<Json> decks = botTestJson(list.body);
    if (decks && decks->is_array()) {
      for (const Json& entry : *decks) {
        // The search ends at the first deck with the test name, even if its deckId is missing or
        // not a string. In that case existing stays empty and the upload below is a POST.
        if (!entry.is_object() || entry.value("deckName", Json()) != Json(kBotTestDeckName)) continue;
        if (entry.contains("deckId") && entry["deckId"].is_string()) existing = entry["deckId"].get<std::string>();
        break;
      }
    }
  }
  HttpRequest upload =
      existing ? _request(HttpMethod::put, apiBase, "/api/decks/" + pathSegment(*existing), token, deck.requestBody())
               : _request(HttpMethod::post, apiBase, "/api/decks", token, deck.requestBody());
  const HttpResponse stored = co_await _ports.http.send(std::move(upload));
  std::optional<std::string> deckId;
  // Both codes are accepted because the same check serves the update and the creation. The id is
  // then read from the answer and not carried over from the listing.
  if (stored.statusCode == kBotTestStatusOk || stored.statusCode == kBotTestStatusCreated) {
    const std::optional<Json> body = botTestJson(stored.body);
    if (body && body->is_object() && body->contains("deckId") && (*body)["deckId"].is_string())
      deckId = (*body)["deckId"].get<std::string>();
  }
  if (!deckId) throw OnlineBotTestError(fmt::format("Deck create failed: {} {}", stored.statusCode, stored.body));
  // A missing champion or castle is passed on as an empty string, a missing relic as no value. The
  // card ids are the list taken from the dealt deck above, so the later PlayerReady names the same
  // cards as the stored deck.
  co_return _SyncedDeck{.deckId = *deckId,
                        .championCardId = deck.champion ? deck.champion->id : std::string(),
                        .castleCardId = deck.castle ? deck.castle->id : std::string(),
                        .relicCardId = deck.relic ? std::optional(deck.relic->id) : std::nullopt,
                        .cardIds = ids};
}

// Leaves the queue first and then joins with the new deck. The order matters: a join while the old
// search still stands can draw a 409, which is taken below as joined although the search is the
// old one.
Task<void> OnlineBotTestSession::_joinQueue(std::string apiBase, std::string token, std::string deckId) {
  // A search left over from an earlier run would hold the old deck; what the leave answers does
  // not matter.
  try {
    HttpRequest leave = _request(HttpMethod::del, apiBase, "/api/matchmaking/queue", token, std::nullopt);
    (void)co_await _ports.http.send(std::move(leave));
  } catch (const std::exception&) {
  }
  HttpRequest join = _request(HttpMethod::post, apiBase, "/api/matchmaking/queue", token, Json{{"deckId", deckId}});
  const HttpResponse joined = co_await _ports.http.send(std::move(join));
  if (joined.statusCode == kBotTestStatusOk) co_return;
  // A 409 has two meanings, told apart by the error text. "There is an active game" contains the
  // refusal and throws, while "already in queue" does not and counts as joined. A body without a
  // readable error leaves the text empty and counts as joined too.
  if (joined.statusCode == kBotTestStatusConflict) {
    std::string error;
    if (const std::optional<Json> body = botTestJson(joined.body);
        body && body->is_object() && body->contains("error") && (*body)["error"].is_string())
      error = (*body)["error"].get<std::string>();
    if (error.find(kBotTestActiveGameRefusal) != std::string::npos)
      throw OnlineBotTestError(
          "Cannot join queue: there is still an active game. Wait for the server's stale-game sweep (about 10 "
          "minutes) or restart the account service.");
    // Already searching counts as joined.
    co_return;
  }
  throw OnlineBotTestError(fmt::format("Join queue failed: {} {}", joined.statusCode, joined.body));
}

// Waits before each request, so even an immediate match is seen after one kPollWaitMs, and the
// waits add up to at most kPollRounds times that. A bad status or an unreadable body uses up its
// round without ending the poll, whereas an exception from the request itself goes to the caller.
Task<Json> OnlineBotTestSession::_pollForMatch(std::string apiBase, std::string token) {
  for (int round = 0; round < kPollRounds; ++round) {
    co_await _ports.scheduler.delay(kPollWaitMs);
    HttpRequest poll = _request(HttpMethod::get, apiBase, "/api/matchmaking/status", token, std::nullopt);
    poll.headers.push_back({"Content-Type", "application/json"});
    const HttpResponse answer = co_await _ports.http.send(std::move(poll));
    if (answer.statusCode != kBotTestStatusOk) continue;
    const std::optional<Json> body = botTestJson(answer.body);
    if (!body || !body->is_object()) continue;
    const Json status = body->value("status", Json());
    if (status == Json("matched")) {
      // Returns once the match object is there as well. A "matched" without it is taken as not
      // ready yet and asked again in the next round.
      if (body->contains("match") && (*body)["match"].is_object()) co_return (*body)["match"];
      _addLog("WARNING: matched status but no match data, retrying...");
    } else if (status == Json("not_in_queue")) {
      // Logged and nothing more: the loop does not join again and keeps asking until the rounds
      // run out.
      _addLog("WARNING: not in queue, re-joining may be needed");
    }
  }
  throw OnlineBotTestError("Matchmaking timeout (60s)");
}

// An address given in the match wins over the typed one. A missing, non-text or empty address
// falls back to it. The choice is made for each bot from its own match, so the two may connect to
// different servers.
std::string OnlineBotTestSession::_seatAddress(const Json& match, const std::string& typed) {
  if (match.contains("gameServerUrl") && match["gameServerUrl"].is_string()) {
    std::string seat = match["gameServerUrl"].get<std::string>();
    if (!seat.empty()) return seat;
  }
  return typed;
}

// --- The start ----------------------------------------------------------------------------------------

Task<void> OnlineBotTestSession::_startTest() {
  // Each stage feeds the next: the tokens authorise the clean-up and the deck upload, the deck ids
  // go into the queue, and the matches give the room and game token for each connection. Bot 1
  // becomes the viewer and bot 2 the headless player. A failure at any stage jumps to the one
  // handler at the end.
  showingSetup = false;
  running = true;
  errorText.reset();
  log.clear();
  // A rejection kept from an earlier run must not fail the new one.
  _pendingJoinRejection.reset();
  _changed();
  // Both addresses are copied once, so editing the fields during the start does not send later
  // requests to another server.
  const std::string apiBase = botTestTrimmed(apiUrl);
  const std::string typedServer = botTestTrimmed(gameServerUrl);

  std::exception_ptr failure;
  try {
    _setStatus("Loading cards...");
    _addLog("Loading cards...");
    std::vector<CardRef> cards;
    if (_ports.loadCards) cards = co_await _ports.loadCards();
    _addLog(fmt::format("Loaded {} cards", cards.size()));

    _setStatus("Authenticating bots...");
    _addLog("Authenticating bot 1...");
    const std::string token1 = co_await _authenticate(apiBase, bot1Username, bot1Password);
    _addLog("Bot 1 authenticated");
    _addLog("Authenticating bot 2...");
    const std::string token2 = co_await _authenticate(apiBase, bot2Username, bot2Password);
    _addLog("Bot 2 authenticated");

    _setStatus("Cleaning up stale games...");
    const std::string label1 = "Bot 1";
    const std::string label2 = "Bot 2";
    // Both clean-ups come before any join, because the queue refuses an account that still has an
    // active game.
    co_await _forceCleanStaleGame(apiBase, token1, label1);
    co_await _forceCleanStaleGame(apiBase, token2, label2);

    _setStatus("Syncing decks...");
    _addLog("Syncing bot 1 deck...");
    const _SyncedDeck deck1 = co_await _syncRandomDeck(apiBase, token1, cards);
    _addLog(fmt::format("Bot 1 deck synced: {} ({} cards)", deck1.deckId, deck1.cardIds.size()));
    _addLog("Syncing bot 2 deck...");
    const _SyncedDeck deck2 = co_await _syncRandomDeck(apiBase, token2, cards);
    _addLog(fmt::format("Bot 2 deck synced: {} ({} cards)", deck2.deckId, deck2.cardIds.size()));

    _setStatus("Joining matchmaking...");
    _addLog("Bot 1 joining queue with deck " + deck1.deckId + "...");
    co_await _joinQueue(apiBase, token1, deck1.deckId);
    _addLog("Bot 1 joined queue");
    _addLog("Bot 2 joining queue with deck " + deck2.deckId + "...");
    // Both bots are in the queue before the first poll. Polling for bot 1 earlier would hold up
    // the join of bot 2, the opponent it is meant to meet.
    co_await _joinQueue(apiBase, token2, deck2.deckId);
    _addLog("Bot 2 joined queue");

    _setStatus("Waiting for match...");
    _addLog("Polling for bot 1 match...");
    const Json match1 = co_await _pollForMatch(apiBase, token1);
    const JsonReader seat1(match1, "match");
    const std::int64_t number1 = seat1.requiredInt("playerNumber");
    const std::string room1 = seat1.requiredText("roomId");
    _addLog(fmt::format("Bot 1 matched! Player {}, room={}", number1, room1));
    // Bot 1's game token is kept in a member and used for the JoinRequest below. Bot 2's stays
    // local and is handed to the headless connection.
    viewerGameToken = seat1.requiredText("gameToken");
    viewerPlayerNumber = static_cast<int>(number1);
    _addLog("Polling for bot 2 match...");
    const Json match2 = co_await _pollForMatch(apiBase, token2);
    const JsonReader seat2(match2, "match");
    const std::int64_t number2 = seat2.requiredInt("playerNumber");
    const std::string room2 = seat2.requiredText("roomId");
    const std::string gameToken2 = seat2.requiredText("gameToken");
    _addLog(fmt::format("Bot 2 matched! Player {}, room={}", number2, room2));

    _setStatus("Starting headless bot...");
    botClient = std::make_unique<OnlineBotClient>(
        std::string(kBotClientName), [this](const std::string& line) { _addLog(line); }, nullptr);
    // Created pending before the headless bot connects and completed once the viewer's engine and
    // state bridge stand. Code that waits on it therefore does not go on with a half-built viewer.
    viewerReady.emplace();
    const std::string headlessAddress = _seatAddress(match2, typedServer);
    Task<void> connecting =
        _connectHeadlessBotDirect(headlessAddress, gameToken2, room2, static_cast<int>(number2), cards, deck2);
    co_await std::move(connecting);
    _addLog("Headless bot connected");

    _setStatus("Connecting viewer...");
    viewerConnection = std::make_unique<GameConnection>(_ports.scheduler, _ports.webSockets);
    // Has to exist before the handler is set and the connection opened, so that a GameStart or a
    // rejection that comes at once finds something to complete.
    viewerGameStart.emplace();
    if (_pendingJoinRejection) _rejectJoin(*_pendingJoinRejection);
    // Set before connect, so that no early message arrives without a handler.
    _setupViewerMessageHandler();
    const ConnectOptions noReconnect{.autoReconnect = false};
    Task<bool> opening = viewerConnection->connect(_seatAddress(match1, typedServer), noReconnect);
    if (!co_await std::move(opening)) throw OnlineBotTestError("Failed to connect viewer to game server");
    // The join comes first, since it carries the token and room that place this connection in the
    // match. PlayerReady follows with the cards of the deck bot 1 queued with.
    viewerConnection->send(JoinRequest({.playerName = std::string(kViewerName),
                                        .version = std::string(kJoinVersion),
                                        .token = *viewerGameToken,
                                        .roomId = room1}));
    _addLog("Viewer connected, waiting for GameStart...");
    viewerConnection->send(PlayerReady({.championId = deck1.championCardId,
                                        .castleId = deck1.castleCardId,
                                        .deckCardIds = deck1.cardIds,
                                        .relicId = deck1.relicCardId}));

    _setStatus("Waiting for game start...");
    // Suspends until a GameStart arrives. A rejected join fails the same future, so it is thrown
    // here and ends in the handler below.
    const GameStartFields start = co_await viewerGameStart->future();
    _addLog(fmt::format("GameStart received! Seed: {}", start.seed ? std::to_string(*start.seed) : "null"));
    // The number in GameStart replaces the one from matchmaking, before _viewerSide is asked for
    // the game configuration.
    viewerPlayerNumber = static_cast<int>(start.yourPlayer);

    GameModeConfig config = game_modes::onlineBotTest(viewerPersonality, _viewerSide(), typedServer)
                                .copyWith(GameModeOverrides{.p1ChampionId = start.p1Champion,
                                                            .p2ChampionId = start.p2Champion,
                                                            .p1CastleId = start.p1Castle,
                                                            .p2CastleId = start.p2Castle,
                                                            .p1DeckCardIds = start.p1Deck,
                                                            .p2DeckCardIds = start.p2Deck,
                                                            .p1RelicId = start.p1Relic,
                                                            .p2RelicId = start.p2Relic});
    matchController = _ports.makeController(std::move(config));
    // The callbacks and the seed are set before initialize runs, so errors raised during set-up
    // are passed on and the set-up can use the server's seed. Without a seed the controller keeps
    // its own value.
    matchController->onError = [this](const std::string& message) {
      if (onMessage) onMessage(message);
    };
    matchController->onStateChanged = [this] { _changed(); };
    if (start.seed) matchController->randomSeed = static_cast<std::uint64_t>(*start.seed);

    _setStatus("Initializing game...");
    // This local shared pointer keeps the controller alive across the awaits, even if _stopTest
    // resets the member in the meantime.
    const std::shared_ptr<UnifiedGameController> controller = matchController;
    co_await controller->initialize(cards);
    // A failed set-up can also be reported through this field without a throw. It is turned into
    // an exception here so that it takes the same path as the other failures.
    if (controller->errorMessage) throw OnlineBotTestError(*controller->errorMessage);
    _finishViewerSetup();
    // Built on the controller's game manager, so it comes after initialize, and it must not be
    // used once the controller is gone.
    stateBridge = std::make_unique<NetworkGameStateBridge>(*controller->gameManager);
    _answerViewerEngineAllComputer();
    _installViewerActivationDisplay();
    viewerReady->complete();
    co_await _autoPlayViewerMulliganAndSetup();

    // The flag covers the start alone: it drops here while the match goes on.
    running = false;
    _addLog("Game initialized, watching both AIs play!");
  } catch (...) {
    failure = std::current_exception();
  }
  // On failure the error is shown and logged, but the connections and the engine made so far stay
  // in place. Releasing them is left to _stopTest or close.
  if (!failure) co_return;
  const std::string text = botTestErrorText(failure);
  running = false;
  errorText = text;
  _addLog("ERROR: " + text);
}

void OnlineBotTestSession::_rejectJoin(const std::string& reason) {
  // Nothing waits for a GameStart yet, so the reason is kept until _startTest has created the
  // future.
  if (!viewerGameStart) {
    _pendingJoinRejection = reason;
    return;
  }
  _pendingJoinRejection.reset();
  // The future can be settled once. A GameStart or a rejection that came earlier stands, and a
  // later rejection is dropped.
  if (!viewerGameStart->isCompleted())
    viewerGameStart->fail(std::make_exception_ptr(OnlineBotTestError("Join rejected: " + reason)));
}

// --- Stop ---------------------------------------------------------------------------------------------

void OnlineBotTestSession::_endTest() {
  // The tasks are cancelled first, so that a start still under way does not go on building what is
  // being taken down. The null checks let this run at any stage of the start, when some of the
  // parts do not exist yet.
  _tasks.cancelAll();
  _activationDisplayTimer.cancel();
  if (botClient) botClient->stop();
  if (viewerConnection) {
    // The handler is removed before the disconnect, so that messages arriving during the closing
    // no longer reach the session. The headless connection is treated the same way.
    viewerConnection->onMessage = nullptr;
    viewerConnection->disconnect();
  }
  if (headlessConnection) {
    headlessConnection->onMessage = nullptr;
    headlessConnection->disconnect();
  }
  // No idle match outlives the test: the headless engine goes with its connection.
  if (_headlessBot) _headlessBot->dispose();
  if (matchController) matchController->dispose();
}

// Ends the test and releases its parts, then shows the setup again. The log and the error text
// stay readable until the next _startTest clears them.
void OnlineBotTestSession::_stopTest() {
  _endTest();
  _headlessBot.reset();
  // Released before the controller, because the bridge was built on that controller's game
  // manager.
  stateBridge.reset();
  matchController.reset();
  viewerConnection.reset();
  headlessConnection.reset();
  botClient.reset();
  viewerGameStart.reset();
  viewerReady.reset();
  // Starts the record afresh, so that actions sent in this match do not count in the next one.
  _viewerSent = SentActions();
  running = false;
  showingSetup = true;
  _changed();
}

// Ends the test without going back to the setup or announcing a change, which suits the
// destructor. The controller and the connections are shut down by _endTest but stay held until the
// session itself is destroyed.
void OnlineBotTestSession::close() {
  _endTest();
  _headlessBot.reset();
  stateBridge.reset();
}

}  // namespace zv
