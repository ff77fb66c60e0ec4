#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_mode_config.h"
#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/json/json.h"
#include "core/platform/http_client.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"

namespace zv {

// A player's online profile, as the account service describes it at login and on request. The
// service's other members ("userId", "username", "displayName", "email", "peakElo") are checked
// for their kind but not kept.
struct UserProfile {
  std::int64_t currentElo = 1000;
  std::string rankTier = "Bronze";
  std::int64_t totalMatchesPlayed = 0;
  std::int64_t totalWins = 0;
  std::int64_t totalLosses = 0;

  // Throws JsonTypeError without a text "userId" or "username", or for a member of another kind.
  static UserProfile fromJson(const Json& object);
};

// An online match of the player's that is still running and can be rejoined.
struct ActiveGameInfo {
  std::string gameServerUrl;  // the game server's WebSocket address
  std::string roomId;
  int playerNumber = 0;                         // 1 or 2
  std::optional<std::string> gameToken;         // the one-time token that joins the room
  std::optional<std::string> opponentUsername;  // who sits opposite, when the service names them

  // Reads the reply of an active match: "gameId" and "matchId" must be texts although they are
  // not kept. Throws JsonTypeError.
  static ActiveGameInfo fromJson(const Json& object);
};

// The answer of a login or a registration; `error` is set when it failed.
struct AuthResult {
  bool success = false;
  std::optional<std::string> error;

  static AuthResult succeeded() { return {true, std::nullopt}; }
  static AuthResult failed(std::string error) { return {false, std::move(error)}; }
};

// The client of the online account service: login and registration, the stored login, the
// profile, the running match to rejoin and deck upload, and the authenticated requests the lobby
// and matchmaking clients send. The login token is kept in memory and in secure storage only; a
// password passes through to the request and is neither kept nor logged.
//
// Operations that fail raise OnlineServiceError with the text the screens show, NetworkError for
// the transport, or a JSON error for a reply that cannot be read. Operations started together
// interleave at their waits; the last write to a field wins.
class AuthService {
 public:
  // Secure storage and preference keys of the stored login.
  static constexpr std::string_view kTokenKey = "auth_token";
  static constexpr std::string_view kUserIdKey = "auth_user_id";
  static constexpr std::string_view kUsernameKey = "auth_username";
  // The development server of debug builds.
  static constexpr std::string_view kDebugBaseUrl = "http://127.0.0.1:5000";
  // A saved deck needs this many cards (inclusive) before the server takes it.
  static constexpr std::int64_t kMinDeckCards = 60;
  static constexpr std::int64_t kMaxDeckCards = 100;

  // The ports are not owned and outlive the service. Without `preferences` the service uses the
  // process-wide preferences of the moment.
  AuthService(HttpClient& http, SecureStorage& secureStorage, std::string baseUrl, Preferences* preferences = nullptr);
  AuthService(const AuthService&) = delete;  // one login per service
  AuthService& operator=(const AuthService&) = delete;

  // The development server in debug builds; otherwise the production address of the build settings.
  static std::string baseUrlFor(AppMode mode);

  // The process-wide service, created at first use over the installed ports and the preferences,
  // with the address of the app mode then current. Before configure it has no network and keeps
  // secrets in memory.
  static AuthService& instance();
  // Start-up installs the platform's HTTP client and secure storage before first use.
  static void configure(std::shared_ptr<HttpClient> http, std::shared_ptr<SecureStorage> secureStorage);
  // Drops the instance and the installed ports (tests).
  static void resetInstance();

  // Takes up the stored login and checks it with getProfile; a login that fails the check is
  // logged out. Never fails.
  Task<void> initialize();
  // Never fail: every failure is in the result.
  Task<AuthResult> login(std::string username, std::string password);
  Task<AuthResult> registerUser(std::string username, std::string email, std::string password);
  // Forgets the login here and in storage, then has the service end it (POST "/api/auth/logout");
  // a service that cannot be reached or refuses leaves the login forgotten here all the same.
  // Never fails: without a keyring the login lived in memory only.
  Task<void> logout();
  // Talks to the account service at `baseUrl` from now on; a login held for the old address is
  // logged out there first.
  Task<void> switchAddress(std::string baseUrl);
  Task<UserProfile> getProfile();
  // None on any failure.
  Task<std::optional<ActiveGameInfo>> checkActiveGame();
  // Whether the service answers at all (GET "/api/health"): any HTTP answer counts, whatever its
  // status; only a failed transport does not. Never fails.
  Task<bool> checkReachable();
  // Uploads a saved deck (the map the local deck store gives: "deck_name", "king_card_id",
  // "castle_card_id", "relic_card_ids", "card_counts", "socket_slots") and answers the server's id
  // for it; its relics are the deck's relic, then the socket slots. A deck whose name the server
  // already holds is replaced under that id.
  Task<std::string> syncDeckToServer(Json deck);

  // Requests to `baseUrl` + `path` with the bearer token and the JSON content type, whatever the
  // status of the answer. Fail with "Not authenticated" before sending when no token is held.
  Future<HttpResponse> authenticatedGet(std::string_view path);
  Future<HttpResponse> authenticatedPost(std::string_view path, const Json& body);
  Future<HttpResponse> authenticatedPut(std::string_view path, const Json& body);
  Future<HttpResponse> authenticatedDelete(std::string_view path);

  // The error text of a refused request: the body's "error", its "errors" per field, its "title",
  // or "Server error (<status>)" with or without the body.
  static std::string parseServerError(const HttpResponse& response);

  const std::optional<std::string>& token() const { return _token; }
  const std::optional<std::string>& username() const { return _username; }
  const std::optional<UserProfile>& user() const { return _user; }
  const std::string& baseUrl() const { return _baseUrl; }
  bool isAuthenticated() const { return _token.has_value(); }
  // False after a login or registration the service accepted but secure storage could not keep
  // (no keychain on this machine): the player is logged in for this session only.
  bool isLoginRemembered() const { return _loginRemembered; }
  // True once secure storage failed: the login of this session is held in memory only (said once
  // in the log).
  bool isStorageLost() const { return _storageLost; }

 private:
  Task<AuthResult> _signIn(std::string path, Json body, std::string fallbackError);
  Task<void> _saveAuth(std::string token, std::string userId, std::string username);
  // Clears the stored keys and the stored name, not the login in memory; never fails.
  Task<void> _forgetStoredLogin();
  // Asks the service to end the login of `token`; never fails.
  Task<void> _revoke(std::string token);
  // Logs, once per service, that secure storage failed and the login stays in memory.
  void _noteStorageLost(const std::exception& error);
  Future<HttpResponse> _send(HttpMethod method, std::string_view path, std::optional<Json> body, bool withToken);
  Preferences& _prefs() const { return _preferences != nullptr ? *_preferences : Preferences::instance(); }

  HttpClient& _http;
  SecureStorage& _secureStorage;
  std::string _baseUrl;
  Preferences* _preferences;
  std::optional<std::string> _token;
  std::optional<std::string> _username;
  std::optional<UserProfile> _user;
  bool _loginRemembered = true;
  bool _storageLost = false;
};

}  // namespace zv
