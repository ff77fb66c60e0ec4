/*
 * Answers the account service's calls by matching path and verb against a fixed route table and
 * running the handler found there. Handlers report refusals by throwing, and one function turns
 * whatever was thrown into an answer, both for the first step and for a password step that runs
 * later. Login and registration do their cheap checks first, then pack the hashing and the reply
 * into a closure that owns copies of what it needs. Both end by opening a session of which only
 * the token's digest is stored; later calls are recognised by digesting their bearer token again.
 */
#include "server/api/account_api.h"

#include <memory>
#include <utility>
#include <variant>

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "server/api/log_text.h"
#include "server/api/replies.h"
#include "server/api/request_body.h"
#include "server/api/seat_keys.h"
#include "server/security/secrets.h"
#include "server/security/user_names.h"

namespace zv::server {

struct AccountApi::Route {
  HttpMethod method;
  std::string_view pattern;  // "*" stands for one path segment, an id
  // Both kinds are called alike in _route; a plain handler's ApiResponse converts to the
  // ApiOutcome returned there.
  std::variant<Handler, CostlyHandler> handler;
};

namespace {

// The refusal text in checkPassword spells out both limits, so a change here needs one there.
constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMaxPassword = 256;
constexpr std::size_t kMaxEmail = 254;
// Tokens the service hands out are 43 characters; anything far longer is no token of ours.
constexpr std::size_t kMaxTokenLength = 256;

// Gives 0 to 15 for a digit of either case, and -1 for anything else, which decodeSegment takes as
// a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One path segment with its %XX escapes decoded; nullopt for a broken escape.
std::optional<std::string> decodeSegment(std::string_view segment) {
  std::string decoded;
  decoded.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      decoded.push_back(segment[i]);
      continue;
    }
    // Two characters must follow the '%': in "%4" 0 + 2 reaches the size 2 and is refused, in
    // "%41" it stays below 3.
    if (i + 2 >= segment.size()) return std::nullopt;
    const auto high = hexValue(segment[i + 1]);
    const auto low = hexValue(segment[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a '/'. It stays inside the id, because matchPath splits the
    // path before decoding.
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

// The ids a path gives for `pattern`, or nullopt when it is another path.
std::optional<std::vector<std::string>> matchPath(std::string_view pattern, std::string_view path) {
  const auto want = splitText(pattern, '/');
  const auto have = splitText(path, '/');
  if (want.size() != have.size()) return std::nullopt;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "*") {
      auto id = decodeSegment(have[i]);
      // A broken escape or an empty id makes the path a different one rather than a bad request,
      // so "/api/lobbies/%zz" ends as a 404.
      if (!id || id->empty()) return std::nullopt;
      ids.push_back(std::move(*id));
    } else if (want[i] != have[i]) {
      return std::nullopt;
    }
  }
  return ids;
}

void checkUsername(const std::string& username) {
  if (auto refusal = names::nameRefusal(username)) throw ApiError(400, *refusal);
}

void checkPassword(const std::string& password) {
  const auto length = utf16Length(password);
  // Both ends are allowed: a length of 8 or 256 passes, 7 or 257 is refused.
  if (length < kMinPassword || length > kMaxPassword) throw ApiError(400, "Password must be 8 to 256 characters");
}

// The answer to a call whose handling failed; called from a catch block only.
ApiResponse failedAnswer(HttpMethod method, std::string_view path) {
  try {
    // Rethrows the exception the caller is handling so that it can be sorted by type here; with
    // none in flight this would terminate the process. ApiError derives from std::runtime_error,
    // so its handler has to stand before the one for std::exception.
    throw;
  } catch (const ApiError& error) {
    return ApiResponse::refusal(error.status(), error.what(), error.retryAfterSeconds());
  } catch (const JsonTypeError& error) {
    return ApiResponse::refusal(400, error.what());
  } catch (const std::exception& error) {
    // The path comes from the caller and the cause may quote input, so both go through
    // printableForLog.
    log::error("[AccountServer] {} {} failed: {}", kHttpMethodTable.name(method), printableForLog(path),
               printableForLog(error.what()));
  } catch (...) {
    log::error("[AccountServer] {} {} failed", kHttpMethodTable.name(method), printableForLog(path));
  }
  return ApiResponse::refusal(500, "Internal server error");
}

// Whole seconds to wait, rounded up, for a Retry-After.
std::int64_t retrySeconds(std::int64_t waitMs) { return (waitMs + 999) / 1000; }

// A login under way at the throttle from its first step to its password's verdict; one whose
// password is never tried (no place on the password threads, refused before the hash) is dropped
// when its step goes.
struct LoginUnderWay {
  LoginUnderWay(LoginThrottle& throttle, std::string account, std::string address)
      : throttle(throttle), account(std::move(account)), address(std::move(address)) {}
  LoginUnderWay(const LoginUnderWay&) = delete;  // ends its login once
  LoginUnderWay& operator=(const LoginUnderWay&) = delete;
  // Runs when the last copy of the step's closure is gone. It reports only a login without a
  // verdict, so the throttle hears one ending for each start.
  ~LoginUnderWay() {
    if (open) throttle.dropped(account);
  }

  void failed(std::int64_t nowMs) {
    // Closed before the throttle is told, so the destructor does not report the same login as
    // dropped too.
    open = false;
    throttle.failed(account, address, nowMs);
  }
  void succeeded() {
    open = false;
    throttle.succeeded(account);
  }

  // Refers to the service's own throttle, one reason why a step must not outlive the service.
  LoginThrottle& throttle;
  const std::string account;
  const std::string address;
  bool open = true;
};

void checkEmail(const std::string& email) {
  body::checkText(email, 3, kMaxEmail, "Email address is not valid");
  const auto at = email.find('@');
  // Something must stand on both sides of the first '@': "ab@" has it at 2, and 2 + 1 equals the
  // size 3, so it is refused.
  if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find(' ') != std::string::npos) {
    throw ApiError(400, "Email address is not valid");
  }
}

}  // namespace

// The settings are moved into _settings first, and the hasher and throttles read them from there,
// since the parameter is already moved from. This relies on _settings being declared before them
// in the class.
AccountApi::AccountApi(SqlDatabase& database, AccountApiSettings settings, std::shared_ptr<const Clock> clock)
    : _settings(std::move(settings)),
      _clock(std::move(clock)),
      _passwords(_settings.passwordCost),
      _throttle(_settings.loginThrottle),
      _registrations(_settings.registrationThrottle),
      _users(database),
      _decks(database),
      _rooms(database),
      _queue(database) {}

const std::vector<AccountApi::Route>& AccountApi::_routes() {
  // Built once, on the first call. Rows may share a path and differ in verb, but no two rows with
  // the same verb fit one path, so their order does not decide which handler runs.
  static const std::vector<Route> routes{
      {HttpMethod::post, "/api/auth/login", &AccountApi::_login},
      {HttpMethod::post, "/api/auth/register", &AccountApi::_register},
      {HttpMethod::post, "/api/auth/logout", &AccountApi::_logout},
      {HttpMethod::get, "/api/auth/profile", &AccountApi::_profile},
      {HttpMethod::get, "/api/matches/active", &AccountApi::_activeMatch},
      {HttpMethod::post, "/api/matches/room-abandoned", &AccountApi::_roomAbandoned},
      {HttpMethod::get, "/api/decks", &AccountApi::_listDecks},
      {HttpMethod::post, "/api/decks", &AccountApi::_createDeck},
      {HttpMethod::put, "/api/decks/*", &AccountApi::_updateDeck},
      {HttpMethod::get, "/api/lobbies", &AccountApi::_listLobbies},
      {HttpMethod::post, "/api/lobbies", &AccountApi::_createLobby},
      {HttpMethod::get, "/api/lobbies/*", &AccountApi::_lobbyStatus},
      {HttpMethod::del, "/api/lobbies/*", &AccountApi::_closeLobby},
      {HttpMethod::post, "/api/lobbies/*/join", &AccountApi::_joinLobby},
      {HttpMethod::post, "/api/matchmaking/queue", &AccountApi::_joinQueue},
      {HttpMethod::del, "/api/matchmaking/queue", &AccountApi::_leaveQueue},
      {HttpMethod::get, "/api/matchmaking/status", &AccountApi::_queueStatus},
  };
  return routes;
}

ApiOutcome AccountApi::begin(const ApiRequest& request) {
  try {
    return _route(request);
  } catch (...) {
    return failedAnswer(request.method, request.path);
  }
}

ApiResponse AccountApi::handle(const ApiRequest& request) {
  auto outcome = begin(request);
  // A step turns its own failures into an answer, so nothing needs catching here.
  if (auto* step = std::get_if<CostlyStep>(&outcome)) return step->run();
  return std::get<ApiResponse>(std::move(outcome));
}

// Copies the method and path into the step, because the request may be gone by the time it runs
// and begin's catch block no longer surrounds it.
CostlyStep AccountApi::_costlyStep(const ApiRequest& request, bool preferred, std::function<ApiResponse()> work) {
  return CostlyStep{.preferred = preferred,
                    .run = [method = request.method, path = request.path, work = std::move(work)]() -> ApiResponse {
                      try {
                        return work();
                      } catch (...) {
                        return failedAnswer(method, path);
                      }
                    }};
}

ApiOutcome AccountApi::_route(const ApiRequest& request) {
  bool pathKnown = false;
  for (const auto& route : _routes()) {
    auto ids = matchPath(route.pattern, request.path);
    if (!ids) continue;
    // Remembers that some row has this path, which separates a 405 from a 404: PUT on "/api/decks"
    // fits two rows by path and neither by verb.
    pathKnown = true;
    if (route.method != request.method) continue;
    // The call only refers to the request, so a handler that leaves a costly step must copy out
    // what that step uses.
    const Call call{request, std::move(*ids)};
    return std::visit([&](auto handler) -> ApiOutcome { return (this->*handler)(call); }, route.handler);
  }
  if (pathKnown) throw ApiError(405, "Method not allowed");
  throw ApiError(404, "Not found");
}

std::string AccountApi::_tokenDigest(const ApiRequest& request) {
  constexpr std::string_view kScheme = "bearer ";
  const auto& header = request.authorization;
  // The scheme includes its space and is compared without regard to case, so "BEARER abc" is
  // accepted. The size test comes first and refuses a header with nothing after the scheme.
  if (!header || header->size() <= kScheme.size() || toLowerAscii(header->substr(0, kScheme.size())) != kScheme) {
    throw ApiError(401, "Not authenticated");
  }
  const auto token = trimWhitespace(std::string_view(*header).substr(kScheme.size()));
  // Spaces alone after the scheme pass the test above and are caught here. Overlong tokens are
  // refused before any digest or look-up is spent on them.
  if (token.empty() || token.size() > kMaxTokenLength) throw ApiError(401, "Invalid or expired token");
  return secretDigest(token);
}

UserRecord AccountApi::_authenticate(const ApiRequest& request) {
  auto user = _users.userForSession(_tokenDigest(request), _now());
  if (!user) throw ApiError(401, "Invalid or expired token");
  return std::move(*user);
}

std::string AccountApi::_seatAddress(std::string_view seatKey) const {
  return seatAddress(_settings.gameServerUrl, seatKey);
}

void AccountApi::sweep() {
  // One reading of the clock serves all three sweeps, so they judge age by the same moment.
  const auto now = _now();
  const auto sessions = _users.removeExpiredSessions(now);
  const auto searches = _queue.sweepAbandonedSearches(now);
  const auto rooms = _rooms.sweepStaleRooms(now);
  if (sessions + searches + rooms > 0) {
    log::info("[AccountServer] Swept {} expired logins, {} abandoned searches and {} stale rooms", sessions, searches,
              rooms);
  }
}

// ---- accounts ----

ApiResponse AccountApi::_signedIn(const UserRecord& user) {
  const auto token = newSecret();
  const auto now = _now();
  // The plain token leaves only in the reply. The session expires at now plus 604,800,000 ms,
  // seven days.
  _users.createSession(user.id, secretDigest(token), now, now + kLoginLifetimeMs);
  Json reply = Json::object();
  reply["token"] = token;
  reply["user"] = replies::profile(user);
  return ApiResponse::ok(std::move(reply));
}

ApiOutcome AccountApi::_register(const Call& call) {
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "registration");
  const auto username = reader.requiredText("username");
  auto email = reader.requiredText("email");
  auto password = reader.requiredText("password");
  checkUsername(username);
  checkEmail(email);
  checkPassword(password);

  // Asked after the field checks, so a malformed registration never reaches the throttle, while
  // one for a taken name does. A wait of 1500 ms is told as (1500 + 999) / 1000 = 2 seconds, so
  // the caller does not return too early.
  if (const auto waitMs = _registrations.tryRegistration(call.request.clientAddress, _now()); waitMs > 0) {
    throw ApiError(429, "Too many registrations from this address; try again later", retrySeconds(waitMs));
  }
  // Stored as it shows: a full-width or other compatibility form of a taken name is that name.
  // It is looked up before the password is hashed, so that a taken name costs no hash.
  auto name = names::normalisedName(username);
  if (_users.findByName(name)) throw ApiError(409, "Username is already taken");
  return _costlyStep(call.request, false,
                     [this, name = std::move(name), email = std::move(email), password = std::move(password)] {
                       // Another registration may have taken the name while this one waited.
                       const auto user = _users.createUser(name, email, _passwords.hash(password), _now());
                       if (!user) throw ApiError(409, "Username is already taken");
                       log::info("[AccountServer] Registered account \"{}\"", printableForLog(user->username));
                       return _signedIn(*user);
                     });
}

ApiOutcome AccountApi::_login(const Call& call) {
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "login");
  const auto username = reader.requiredText("username");
  auto password = reader.requiredText("password");

  // Counted by the name as typed, known or not, so the answers tell no account apart.
  std::string account = names::nameKey(username);
  if (const auto waitMs = _throttle.start(account, call.request.clientAddress, _now()); waitMs > 0) {
    throw ApiError(429, "Too many failed logins; try again later", retrySeconds(waitMs));
  }
  // Made only after the throttle let the login start; if the look-up below throws, its destructor
  // reports the login as dropped. Shared because std::function needs a copyable closure and
  // LoginUnderWay cannot be copied.
  auto attempt = std::make_shared<LoginUnderWay>(_throttle, std::move(account), call.request.clientAddress);
  auto user = _users.findByName(username);
  // An existing account's login goes before registrations on the password threads; an unknown
  // name costs the same hash as a wrong password, among the registrations.
  const bool preferred = user.has_value();
  return _costlyStep(call.request, preferred,
                     [this, attempt = std::move(attempt), user = std::move(user), password = std::move(password)] {
                       // The address is asked again: its other logins may have failed meanwhile.
                       if (const auto waitMs = _throttle.waitMs(attempt->account, attempt->address, _now());
                           waitMs > 0) {
                         // Thrown with the attempt still open: the password was not tried, so this
                         // counts as dropped, not as failed.
                         throw ApiError(429, "Too many failed logins; try again later", retrySeconds(waitMs));
                       }
                       // Serves both the unknown name and the wrong password, so they count the
                       // same and get the same answer.
                       const auto refuse = [&] {
                         attempt->failed(_now());
                         return ApiError(401, "Invalid username or password");
                       };
                       if (!user) {
                         _passwords.verifyNothing(password);
                         throw refuse();
                       }
                       if (!_passwords.verify(user->passwordHash, password)) throw refuse();
                       attempt->succeeded();
                       // The plain password is at hand and just proved right, so an outdated hash
                       // can be replaced now, at the price of a second hash in this step.
                       if (_passwords.needsRehash(user->passwordHash))
                         _users.replacePasswordHash(user->id, _passwords.hash(password));
                       return _signedIn(*user);
                     });
}

ApiResponse AccountApi::_logout(const Call& call) {
  // The digest alone names the session, so no user is looked up first. When nothing was removed,
  // the caller gets the same 401 as from _authenticate.
  if (!_users.removeSession(_tokenDigest(call.request), _now())) throw ApiError(401, "Invalid or expired token");
  return ApiResponse::ok(Json::object());
}

ApiResponse AccountApi::_profile(const Call& call) {
  return ApiResponse::ok(replies::profile(_authenticate(call.request)));
}

}  // namespace zv::server
