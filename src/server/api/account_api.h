#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/time/clock.h"
#include "server/api/api_types.h"
#include "server/security/login_throttle.h"
#include "server/security/password_hasher.h"
#include "server/security/registration_throttle.h"
#include "server/store/deck_store.h"
#include "server/store/matchmaking_queue.h"
#include "server/store/room_store.h"
#include "server/store/sql_database.h"
#include "server/store/user_store.h"

namespace zv::server {

struct AccountApiSettings {
  // The game server's public address (ws:// or wss://), handed to every seat with its key.
  std::string gameServerUrl = "ws://127.0.0.1:5001";
  // The key the game server sends in X-Server-Api-Key; without one its routes answer 404.
  std::optional<std::string> serverApiKey;
  PasswordHashCost passwordCost = PasswordHashCost::interactive();
  LoginThrottleSettings loginThrottle;
  RegistrationThrottleSettings registrationThrottle;
};

// The routes of the online account service under "/api": accounts, decks, lobbies, matchmaking
// and the running match, over the storage port. A call is answered in two steps: `begin` does
// everything cheap (the throttles, the fields, the name's look-up) and answers, or, for a login or
// registration that passed all of it, hands back the password hash still to do as a costly step.
// Both block on the database, so the transport calls `begin` on a storage thread and the step on
// a password thread; any number of calls may run at once, and a step must not outlive the
// service. Neither throws: every failure is an answer, a refusal with {"error": text} or a 500
// whose cause goes to the log only. Passwords, tokens and seat keys are never logged.
class AccountApi {
 public:
  // A login lasts this long.
  static constexpr std::int64_t kLoginLifetimeMs = 7LL * 24 * 60 * 60 * 1000;
  // A player keeps at most this many decks on the server.
  static constexpr std::int64_t kMaxDecks = 100;
  // The lobby list shows at most this many lobbies.
  static constexpr int kMaxListedLobbies = 100;

  // The database must be migrated and outlive the service; `clock` gives the time of every record.
  AccountApi(SqlDatabase& database, AccountApiSettings settings, std::shared_ptr<const Clock> clock);

  ApiOutcome begin(const ApiRequest& request);
  // Both steps on this thread.
  ApiResponse handle(const ApiRequest& request);

  // Ends stale logins, searches and rooms; the service runs it every minute.
  void sweep();

  // The records the game server checks and writes back (seat claims and match results).
  RoomStore& rooms() { return _rooms; }

 private:
  struct Route;
  // One routed request with the ids its path names (the "*" segments, decoded, in order).
  struct Call {
    const ApiRequest& request;
    std::vector<std::string> ids;
  };
  using Handler = ApiResponse (AccountApi::*)(const Call&);
  // A route whose answer may need a password hashed.
  using CostlyHandler = ApiOutcome (AccountApi::*)(const Call&);

  ApiOutcome _route(const ApiRequest& request);
  // The costly step that runs `work` for `request`, turning what it throws into the answer.
  static CostlyStep _costlyStep(const ApiRequest& request, bool preferred, std::function<ApiResponse()> work);
  // The digest of the call's bearer token; throws 401 without a token that could be ours.
  std::string _tokenDigest(const ApiRequest& request);
  UserRecord _authenticate(const ApiRequest& request);
  std::int64_t _now() const { return _clock->epochMillis(); }
  std::string _seatAddress(std::string_view seatKey) const;

  ApiOutcome _login(const Call& call);
  ApiOutcome _register(const Call& call);
  ApiResponse _logout(const Call& call);
  ApiResponse _profile(const Call& call);
  ApiResponse _signedIn(const UserRecord& user);

  ApiResponse _listDecks(const Call& call);
  ApiResponse _createDeck(const Call& call);
  ApiResponse _updateDeck(const Call& call);

  ApiResponse _listLobbies(const Call& call);
  ApiResponse _createLobby(const Call& call);
  ApiResponse _lobbyStatus(const Call& call);
  ApiResponse _joinLobby(const Call& call);
  ApiResponse _closeLobby(const Call& call);

  ApiResponse _joinQueue(const Call& call);
  ApiResponse _queueStatus(const Call& call);
  ApiResponse _leaveQueue(const Call& call);

  ApiResponse _activeMatch(const Call& call);
  ApiResponse _roomAbandoned(const Call& call);

  static const std::vector<Route>& _routes();

  AccountApiSettings _settings;
  std::shared_ptr<const Clock> _clock;
  PasswordHasher _passwords;
  LoginThrottle _throttle;
  RegistrationThrottle _registrations;
  UserStore _users;
  DeckStore _decks;
  RoomStore _rooms;
  MatchmakingQueue _queue;
};

}  // namespace zv::server
