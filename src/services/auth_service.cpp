/*
 * Signs players in to the online account service, keeps the resulting token, name and profile, and
 * sends the requests that depend on them. A sign-in reads the whole reply, fills the fields in
 * memory and then tries to store the login; at the next start initialize reads the token back and
 * tests it with getProfile. Logout runs the other way: memory first, then storage, then the
 * service. Requests are put together in _send, except the one that ends a login, which _revoke
 * builds itself. The process-wide instance borrows its ports from a shared holder, so configure
 * must run before instance is first used.
 */
#include "services/auth_service.h"

#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "config/build_settings.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/text/format.h"
#include "services/account_service_address.h"
#include "services/online_api.h"

namespace zv {
namespace {

// Each path starts with a slash and is appended to _baseUrl as it stands, so the base address has
// to come without a trailing slash.
constexpr std::string_view kLoginPath = "/api/auth/login";
constexpr std::string_view kRegisterPath = "/api/auth/register";
constexpr std::string_view kLogoutPath = "/api/auth/logout";
constexpr std::string_view kProfilePath = "/api/auth/profile";
constexpr std::string_view kActiveMatchPath = "/api/matches/active";
constexpr std::string_view kDecksPath = "/api/decks";
constexpr std::string_view kHealthPath = "/api/health";

// The HTTP client of an instance made before start-up installed the platform's.
class NoHttpClient final : public HttpClient {
 public:
  // Fails through the future with a NetworkError instead of throwing from the call. The type
  // matters: initialize keeps a stored login on a NetworkError, and checkReachable answers false.
  Future<HttpResponse> send(HttpRequest) override {
    Completer<HttpResponse> result;
    result.fail(std::make_exception_ptr(NetworkError("No network client installed")));
    return result.future();
  }
};

// Shares ownership of the ports on behalf of the process-wide service. AuthService itself holds
// plain references, so these pointers must not be released while the instance exists.
struct InstalledPorts {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<SecureStorage> secureStorage;
};

InstalledPorts& installedPorts() {
  static InstalledPorts ports;
  return ports;
}

// Returns the owning pointer by reference, so that instance can fill it and configure and
// resetInstance can empty it.
std::unique_ptr<AuthService>& installedInstance() {
  static std::unique_ptr<AuthService> service;
  return service;
}

// Lets a function that is no coroutine report an error the way a failed request does, so callers
// meet both at the same co_await.
Future<HttpResponse> failedResponse(std::exception_ptr error) {
  Completer<HttpResponse> result;
  result.fail(std::move(error));
  return result.future();
}

// Sums the positive counts of a deck's card map, saturating instead of overflowing.
std::int64_t cardTotal(const JsonReader& deck, const Json& counts) {
  std::int64_t total = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    const auto count = jsonAsInt(it.value());
    if (!count) deck.fail("card_counts." + it.key(), "integer", it.value());
    // Zero and negative counts add nothing here, and the loop in syncDeckToServer adds no ids for
    // them either, so this total equals the length of the card list it builds.
    if (*count <= 0) continue;
    // Compares with the room left below the maximum, because adding first could overflow a signed
    // integer, which is undefined. With a total of 60, a count of max - 60 still fits exactly,
    // while max - 59 exceeds the room and sets the total to max.
    total = *count > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                      : total + *count;
  }
  return total;
}

// The server id of the deck named `name` in a deck list reply, if it holds one.
std::optional<std::string> serverDeckId(const std::string& body, const std::string& name) {
  const Json list = parseJson(body);
  if (!list.is_array()) throw JsonTypeError("deck list", "", "list", jsonKindName(list));
  // The first entry with the name wins and the entries after it are not looked at. An entry before
  // it that cannot be read fails the whole search.
  for (std::size_t i = 0; i < list.size(); ++i) {
    try {
      const JsonReader entry(list[i], "server deck");
      if (entry.requiredText("deckName") == name) return entry.requiredText("deckId");
    } catch (const JsonTypeError& e) {
      // Adds the entry's position to the error, so a bad third deck is reported under "[2]".
      throw e.nestedIn("deck list", "[" + std::to_string(i) + "]");
    }
  }
  // Without a match the caller creates a new deck instead of replacing one.
  return std::nullopt;
}

}  // namespace

UserProfile UserProfile::fromJson(const Json& object) {
  const JsonReader reader(object, "UserProfile");
  (void)reader.requiredText("userId");
  (void)reader.requiredText("username");
  (void)reader.optionalText("displayName");
  (void)reader.optionalText("email");
  (void)reader.optionalReal("peakElo");
  // The defaults of a fresh profile are passed on as the fallbacks below, so values such as 1000
  // and "Bronze" are kept only in the struct.
  UserProfile profile;
  profile.currentElo = reader.integer("currentElo", profile.currentElo);
  profile.rankTier = reader.text("rankTier", profile.rankTier);
  profile.totalMatchesPlayed = reader.integer("totalMatchesPlayed", profile.totalMatchesPlayed);
  profile.totalWins = reader.integer("totalWins", profile.totalWins);
  profile.totalLosses = reader.integer("totalLosses", profile.totalLosses);
  return profile;
}

ActiveGameInfo ActiveGameInfo::fromJson(const Json& object) {
  const JsonReader reader(object, "ActiveGameInfo");
  (void)reader.requiredText("gameId");
  (void)reader.requiredText("matchId");
  ActiveGameInfo info;
  info.gameServerUrl = reader.requiredText("gameServerUrl");
  info.roomId = reader.requiredText("roomId");
  info.playerNumber = static_cast<int>(reader.requiredInt("playerNumber"));
  info.gameToken = reader.optionalText("gameToken");
  info.opponentUsername = reader.optionalText("opponentUsername");
  return info;
}

AuthService::AuthService(HttpClient& http, SecureStorage& secureStorage, std::string baseUrl, Preferences* preferences)
    : _http(http), _secureStorage(secureStorage), _baseUrl(std::move(baseUrl)), _preferences(preferences) {}

std::string AuthService::baseUrlFor(AppMode mode) {
  if (mode == AppMode::debug) return std::string(kDebugBaseUrl);
  return BuildSettings::instance().accountServiceUrl;
}

AuthService& AuthService::instance() {
  auto& service = installedInstance();
  if (!service) {
    auto& ports = installedPorts();
    // Each port is filled in separately, so one that is already installed stays in use when only
    // the other is missing.
    if (!ports.http) ports.http = std::make_shared<NoHttpClient>();
    if (!ports.secureStorage) ports.secureStorage = std::make_shared<MemorySecureStorage>();
    // The address is chosen once, when the instance is created. A later change reaches this
    // instance only through switchAddress.
    service = std::make_unique<AuthService>(*ports.http, *ports.secureStorage,
                                            AccountServiceAddress::chooseAtStartUp().address);
  }
  return *service;
}

void AuthService::configure(std::shared_ptr<HttpClient> http, std::shared_ptr<SecureStorage> secureStorage) {
  // The instance goes first because it refers to the ports that the next line releases. References
  // obtained earlier from instance() dangle after this call.
  installedInstance().reset();
  installedPorts() = {std::move(http), std::move(secureStorage)};
}

void AuthService::resetInstance() {
  installedInstance().reset();
  installedPorts() = {};
}

// ---- the stored login ----

Task<void> AuthService::initialize() {
  try {
    _token = co_await _secureStorage.read(std::string(kTokenKey));
    _username = _prefs().getString(kUsernameKey);
    if (!_token) co_return;
  } catch (const std::exception& e) {
    _noteStorageLost(e);
    co_return;
  }
  // Carries the outcome out of the try block: C++ forbids co_await inside a catch handler, so the
  // logout has to wait until the handlers are done.
  bool checked = false;
  try {
    (void)co_await getProfile();
    checked = true;
  } catch (const NetworkError& e) {
    // A service out of reach says nothing of the login: it is kept and checked at the next start.
    log::info("[AuthService] Stored login kept, the service cannot be reached: {}", e.what());
    co_return;
  } catch (const std::exception& e) {
    // Takes everything but a transport failure, such as the error getProfile throws for a status
    // other than 200 or a profile that cannot be read. Falling out of this handler with `checked`
    // still false leads to the logout below.
    log::info("[AuthService] Stored login refused, logging out: {}", e.what());
  }
  if (checked) co_return;
  try {
    co_await logout();
  } catch (const std::exception& e) {
    log::warning("[AuthService] Could not clear the stored login: {}", e.what());
  }
}

Task<AuthResult> AuthService::login(std::string username, std::string password) {
  Json body = Json::object();
  body["username"] = std::move(username);
  body["password"] = std::move(password);
  co_return co_await _signIn(std::string(kLoginPath), std::move(body), "Login failed");
}

Task<AuthResult> AuthService::registerUser(std::string username, std::string email, std::string password) {
  Json body = Json::object();
  body["username"] = std::move(username);
  body["email"] = std::move(email);
  body["password"] = std::move(password);
  co_return co_await _signIn(std::string(kRegisterPath), std::move(body), "Registration failed");
}

// Shared by login and registration, which differ only in path, body and fallback text. The reply
// is collected in locals, and the members are touched only after the try block has succeeded, so a
// failed attempt leaves an earlier login as it was.
Task<AuthResult> AuthService::_signIn(std::string path, Json body, std::string fallbackError) {
  std::string token;
  std::string userId;
  std::string name;
  std::optional<UserProfile> profile;
  try {
    const HttpResponse response = co_await _send(HttpMethod::post, path, std::move(body), false);
    const Json reply = parseJson(response.body);
    const JsonReader reader(reply, "login reply");
    // The body is parsed before the status is judged, because a refusal gives its reason in
    // "error". Only 200 counts as success, for a registration too, and a body that is no JSON ends
    // in the handler below as a connection error.
    if (response.statusCode != 200) {
      co_return AuthResult::failed(reader.optionalText("error").value_or(fallbackError));
    }
    token = reader.requiredText("token");
    const Json userObject = reader.requiredMap("user");
    const JsonReader user(userObject, "user");
    userId = user.requiredText("userId");
    name = user.requiredText("username");
    // The whole reply is read before anything is kept, so a reply that cannot be read leaves the
    // player logged out rather than half logged in behind a failed result.
    profile = UserProfile::fromJson(userObject);
  } catch (const std::exception& e) {
    co_return AuthResult::failed("Connection error: " + std::string(e.what()));
  }
  // The service has the account and answered its login: a machine that cannot keep it still plays
  // this session, and only the next start asks for the login again.
  _token = token;
  _username = name;
  _user = std::move(profile);
  // Stays false while the writes are under way and turns true only after the last one. The
  // clean-up tests this flag after the handler, since it has to wait and a handler cannot.
  _loginRemembered = false;
  try {
    // The locals are given away here; _token and _username already hold their own copies.
    co_await _saveAuth(std::move(token), std::move(userId), std::move(name));
    _loginRemembered = true;
  } catch (const std::exception& e) {
    _noteStorageLost(e);
  }
  // Part of it may have been written: the next start finds all of it or nothing.
  if (!_loginRemembered) co_await _forgetStoredLogin();
  co_return AuthResult::succeeded();
}

// The first failing write ends the sequence and reaches _signIn, which then clears all three
// entries. The name in the preferences is written last, so it is not stored when a secret could
// not be.
Task<void> AuthService::_saveAuth(std::string token, std::string userId, std::string username) {
  co_await _secureStorage.write(std::string(kTokenKey), std::move(token));
  co_await _secureStorage.write(std::string(kUserIdKey), std::move(userId));
  _prefs().setString(kUsernameKey, username);
}

Task<void> AuthService::logout() {
  // Takes the token out before the first wait, so isAuthenticated turns false early and a second
  // logout started meanwhile finds no token to revoke again. The local copy is kept for the
  // request at the end.
  const std::optional<std::string> token = std::exchange(_token, std::nullopt);
  _username.reset();
  _user.reset();
  // With no login left there is nothing unsaved to report, so the flag returns to its initial
  // value.
  _loginRemembered = true;
  // Every key is cleared even when one of them fails. A machine without a keyring held the login in
  // memory only, so forgetting it there is the whole logout.
  for (const auto key : {kTokenKey, kUserIdKey}) {
    try {
      co_await _secureStorage.remove(std::string(key));
    } catch (const std::exception& e) {
      _noteStorageLost(e);
    }
  }
  _prefs().remove(kUsernameKey);
  // Forgotten here first, then ended at the service, so that a service out of reach keeps no one
  // logged in on this machine; the token it still holds then lasts until it expires.
  if (token) co_await _revoke(*token);
}

void AuthService::_noteStorageLost(const std::exception& error) {
  // Nothing sets the flag back, so it stays true for the life of this service even if storage
  // works again later.
  if (_storageLost) return;
  _storageLost = true;
  log::warning("[AuthService] No system keyring ({}): the login is kept in memory for this session only", error.what());
}

Task<void> AuthService::switchAddress(std::string baseUrl) {
  // The addresses are compared as plain text: the same one with a trailing slash counts as
  // different and would end the login, so pass the form the service already uses.
  if (baseUrl == _baseUrl) co_return;
  // A login belongs to the service that gave it: it is ended there before the address changes.
  if (_token) co_await logout();
  _baseUrl = std::move(baseUrl);
  log::info("[AuthService] Account service at {}", _baseUrl);
}

Task<void> AuthService::_revoke(std::string token) {
  // Built by hand because logout has already emptied _token, and _send would refuse with "Not
  // authenticated". The token therefore comes in as a parameter.
  HttpRequest request;
  request.method = HttpMethod::post;
  // Reads the address at the time of the call, which is why switchAddress waits for the logout
  // before it assigns the new one.
  request.url = _baseUrl + std::string(kLogoutPath);
  request.headers.push_back({"Authorization", "Bearer " + token});
  request.headers.push_back({"Content-Type", "application/json"});
  try {
    const HttpResponse response = co_await _http.send(std::move(request));
    if (response.statusCode != 200)
      log::info("[AuthService] The service did not end the login: {}", response.statusCode);
  } catch (const std::exception& e) {
    log::info("[AuthService] The service could not be told of the logout: {}", e.what());
  }
}

Task<void> AuthService::_forgetStoredLogin() {
  // Each key has its own try block, so a failure on the token does not keep the user id from being
  // removed.
  for (const auto key : {kTokenKey, kUserIdKey}) {
    try {
      co_await _secureStorage.remove(std::string(key));
    } catch (const std::exception& e) {
      _noteStorageLost(e);
    }
  }
  _prefs().remove(kUsernameKey);
}

// ---- profile, running match, decks ----

Task<UserProfile> AuthService::getProfile() {
  const HttpResponse response = co_await authenticatedGet(kProfilePath);
  if (response.statusCode != 200) {
    throw OnlineServiceError(fmt::format("Failed to get profile: {}", response.statusCode));
  }
  auto profile = UserProfile::fromJson(parseJson(response.body));
  // Set only once the reply has been read in full, so a failed refresh leaves the previous profile
  // in place.
  _user = profile;
  co_return profile;
}

Task<std::optional<ActiveGameInfo>> AuthService::checkActiveGame() {
  // Being logged out is an ordinary case here, so it answers none without a request or a log line.
  if (!_token) co_return std::nullopt;
  try {
    const HttpResponse response = co_await authenticatedGet(kActiveMatchPath);
    if (response.statusCode != 200) co_return std::nullopt;
    const Json reply = parseJson(response.body);
    if (!reply.is_object()) co_return std::nullopt;
    const auto active = reply.find("hasActiveGame");
    // The match details are read only when the flag is present and true, since fromJson throws
    // when members such as "gameServerUrl" are missing.
    if (active == reply.end() || *active != true) co_return std::nullopt;
    co_return ActiveGameInfo::fromJson(reply);
  } catch (const std::exception& e) {
    log::info("[AuthService] No running match to rejoin: {}", e.what());
  }
  co_return std::nullopt;
}

Task<bool> AuthService::checkReachable() {
  try {
    (void)co_await _send(HttpMethod::get, kHealthPath, std::nullopt, false);
    co_return true;
  } catch (const NetworkError& e) {
    log::info("[AuthService] The account service at {} cannot be reached: {}", _baseUrl, e.what());
  } catch (const std::exception& e) {
    log::info("[AuthService] The account service's health check failed: {}", e.what());
    // Errors other than NetworkError do not show that the service is out of reach, so they count
    // as reachable.
    co_return true;
  }
  co_return false;
}

Task<std::string> AuthService::syncDeckToServer(Json deck) {
  // Everything that can be judged from the deck alone is checked before the first request, so an
  // unfinished deck is refused without touching the network.
  if (!_token) throw OnlineServiceError("Not authenticated");
  const JsonReader reader(deck, "deck");
  const auto name = reader.optionalText("deck_name").value_or("Unnamed Deck");
  const auto king = reader.optionalText("king_card_id");
  if (!king || king->empty()) throw OnlineServiceError("Deck has no champion selected");
  const auto castle = reader.optionalText("castle_card_id");
  if (!castle || castle->empty()) throw OnlineServiceError("Deck has no castle selected");

  const Json counts = reader.map("card_counts");
  const std::int64_t total = cardTotal(reader, counts);
  // Has to come before the list is built: the ids are written out one per copy, and this limit
  // keeps a huge count from being expanded.
  if (total < kMinDeckCards || total > kMaxDeckCards) {
    throw OnlineServiceError(fmt::format("Deck must have {}-{} cards (has {})", kMinDeckCards, kMaxDeckCards, total));
  }
  Json cardIds = Json::array();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    // Repeats an id once per copy: counts of 3 for "a" and 0 for "b" give "a", "a", "a". The count
    // can be dereferenced because cardTotal has already checked each value of this map.
    for (std::int64_t i = 0; i < *jsonAsInt(it.value()); ++i) cardIds.push_back(it.key());
  }
  // The deck's relic leads the list: the game server lets a seat bring only a relic its matched
  // deck lists.
  std::vector<std::string> relics;
  if (const auto relic = reader.optionalText("relic_card_ids"); relic && !relic->empty()) relics.push_back(*relic);
  if (const auto slots = reader.optionalTextList("socket_slots"))
    relics.insert(relics.end(), slots->begin(), slots->end());

  std::optional<std::string> serverId;
  const HttpResponse list = co_await authenticatedGet(kDecksPath);
  // A list request answered with another status leaves the id empty, and the deck is then posted
  // as a new one. A transport failure or an unreadable list ends the upload instead.
  if (list.statusCode == 200) serverId = serverDeckId(list.body, name);

  Json body = Json::object();
  body["deckName"] = name;
  body["cardIds"] = std::move(cardIds);
  body["kingCardId"] = *king;
  body["castleCardId"] = *castle;
  if (!relics.empty()) body["relicCardIds"] = relics;

  HttpResponse saved;
  if (serverId) {
    saved = co_await authenticatedPut(std::string(kDecksPath) + "/" + pathSegment(*serverId), body);
  } else {
    saved = co_await authenticatedPost(kDecksPath, body);
  }
  // Both statuses are taken from either request, whether the deck was replaced or created.
  if (saved.statusCode != 200 && saved.statusCode != 201) throw OnlineServiceError(parseServerError(saved));
  co_return JsonReader(parseJson(saved.body), "deck reply").requiredText("deckId");
}

// ---- requests ----

Future<HttpResponse> AuthService::authenticatedGet(std::string_view path) {
  return _send(HttpMethod::get, path, std::nullopt, true);
}

Future<HttpResponse> AuthService::authenticatedPost(std::string_view path, const Json& body) {
  return _send(HttpMethod::post, path, body, true);
}

Future<HttpResponse> AuthService::authenticatedPut(std::string_view path, const Json& body) {
  return _send(HttpMethod::put, path, body, true);
}

Future<HttpResponse> AuthService::authenticatedDelete(std::string_view path) {
  return _send(HttpMethod::del, path, std::nullopt, true);
}

Future<HttpResponse> AuthService::_send(HttpMethod method, std::string_view path, std::optional<Json> body,
                                        bool withToken) {
  // Checked before anything is built, so no request leaves without its token. The error travels in
  // the future, not as an exception from the call.
  if (withToken && !_token) return failedResponse(std::make_exception_ptr(OnlineServiceError("Not authenticated")));
  HttpRequest request;
  request.method = method;
  // Copies the path before returning, so the view a caller passes need not outlive the call, even
  // while the request is still running.
  request.url = _baseUrl + std::string(path);
  if (withToken) request.headers.push_back({"Authorization", "Bearer " + *_token});
  request.headers.push_back({"Content-Type", "application/json"});
  try {
    if (body) request.body = body->dump();
  } catch (...) {
    return failedResponse(std::current_exception());  // a text that is no valid UTF-8
  }
  // The status is not judged here; each caller decides which ones it accepts.
  return _http.send(std::move(request));
}

std::string AuthService::parseServerError(const HttpResponse& response) {
  const auto withBody = fmt::format("Server error ({}): {}", response.statusCode, response.body);
  const auto reply = jsonObjectOf(response.body);
  if (!reply) return withBody;
  // Gives a null pointer for a missing member and for a JSON null alike, so {"error": null,
  // "title": "Busy"} moves on to the title. The pointer refers into `reply` and is valid only as
  // long as that is.
  const auto present = [&](const char* key) {
    const auto it = reply->find(key);
    return it != reply->end() && !it->is_null() ? &*it : nullptr;
  };
  if (const Json* error = present("error")) return error->is_string() ? error->get<std::string>() : withBody;
  if (const Json* errors = present("errors")) {
    // Once "errors" is present it decides the result: any unexpected shape inside it returns the
    // status with the whole body, and "title" is not tried.
    if (!errors->is_object()) return withBody;
    std::vector<std::string> fields;
    for (auto it = errors->begin(); it != errors->end(); ++it) {
      if (!it.value().is_array()) return withBody;
      std::vector<std::string> texts;
      for (const auto& text : it.value()) {
        if (!text.is_string()) return withBody;
        texts.push_back(text.get<std::string>());
      }
      // For example, {"Email": ["taken", "too long"], "Name": ["required"]} becomes "Email: taken,
      // too long; Name: required".
      fields.push_back(it.key() + ": " + join(texts, ", "));
    }
    return join(fields, "; ");
  }
  if (const Json* title = present("title")) return title->is_string() ? title->get<std::string>() : withBody;
  // Reached only for a JSON object with none of the three members; the body is left out here,
  // unlike in the cases above.
  return fmt::format("Server error ({})", response.statusCode);
}

}  // namespace zv
