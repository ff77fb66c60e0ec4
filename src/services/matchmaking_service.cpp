/*
 * Runs one queue search as a small state machine: joining posts the deck, a periodic timer then
 * polls, and a reply refreshes the search, ends it with a match, an error or idle, or is dropped
 * as stale. Status changes pass through _setStatus and _setError, which update the fields before
 * calling the owner's listeners, so a listener reads the new state. _search numbers the searches
 * so that a poll reply can be matched to the search that sent it, and _pendingPolls keeps the
 * subscriptions of open polls.
 */
#include "services/matchmaking_service.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "game/network/owner_callback.h"
#include "services/online_api.h"

namespace zv {

MatchFoundInfo MatchFoundInfo::fromJson(const Json& object) {
  return {gameSeatFromJson(object, "MatchFoundInfo", "matchId")};
}

MatchmakingService::MatchmakingService(AuthService& auth, Scheduler& scheduler) : _auth(auth), _scheduler(scheduler) {}

MatchmakingService::~MatchmakingService() { dispose(); }

Task<bool> MatchmakingService::joinQueue(std::string deckId) {
  if (!_auth.token()) {
    _setError("Not authenticated");
    co_return false;
  }
  // A poll reply captured under search 3 is ignored once this makes it 4, even if the status is
  // searching again by the time it arrives.
  ++_search;
  _setStatus(MatchmakingStatus::joining);
  log::info("[Matchmaking] Joining queue with deck: {}", deckId);
  std::string failure;
  bool unreachable = false;
  try {
    Json body = Json::object();
    body["deckId"] = std::move(deckId);
    const HttpResponse response = co_await _auth.authenticatedPost(kQueuePath, body);
    log::info("[Matchmaking] Join queue response: {}", response.statusCode);
    // 409 counts as success: the player already has a place in the queue, and polling can follow
    // it from here.
    if (response.statusCode == 200 || response.statusCode == 409) {
      if (response.statusCode == 409) log::info("[Matchmaking] Already in queue, resuming search");
      // Polling is on before the listeners hear of the search, so one that leaves at once stops it.
      _startPolling();
      _setStatus(MatchmakingStatus::searching);
      co_return true;
    }
    log::warning("[Matchmaking] Join queue failed ({}): {}", response.statusCode, response.body);
    _setError(
        refusalText(response.statusCode, response.body, fmt::format("Failed to join queue ({})", response.statusCode)));
    co_return false;
  } catch (const std::exception& e) {
    // The exception object ends with this handler, so its text and kind are copied out for the
    // lines below.
    failure = e.what();
    unreachable = isTransportFailure(e);
  }
  log::warning("[Matchmaking] Connection error: {}", failure);
  _setError(unreachable ? unreachableText(kOnlineServiceName, _auth.baseUrl()) : "Connection error: " + failure);
  co_return false;
}

Task<void> MatchmakingService::leaveQueue() {
  // Both steps come before the awaited request. The status still says searching while the delete
  // is under way, so the new search number is what keeps a late poll reply from reporting a match
  // to a player who is leaving.
  _stopPolling();
  ++_search;
  if (_auth.token()) {
    try {
      (void)co_await _auth.authenticatedDelete(kQueuePath);
    } catch (const std::exception& e) {
      log::warning("[Matchmaking] Error leaving queue: {}", e.what());
    }
  }
  // Reached after a failed delete too: the player goes idle here even when the service did not
  // answer.
  _setStatus(MatchmakingStatus::idle);
}

// Also run by the destructor, because the timer and the poll callbacks hold `this`. The status
// stays as it was and no listener is called.
void MatchmakingService::dispose() {
  _stopPolling();
  ++_search;
  _pendingPolls.clear();
}

void MatchmakingService::_startPolling() {
  // A second start replaces the running timer instead of adding one, so the polling rate does not
  // double.
  _stopPolling();
  _pollTimer = Timer::periodic(_scheduler, kPollIntervalMs, [this] { _pollStatus(); });
}

void MatchmakingService::_stopPolling() { _pollTimer.cancel(); }

// Polls overlap when the service is slow: each tick asks again without waiting for the last answer.
void MatchmakingService::_pollStatus() {
  if (_status != MatchmakingStatus::searching || !_auth.token()) return;
  const auto search = _search;
  const auto poll = _nextPollId++;
  auto reply = _auth.authenticatedGet(kStatusPath);
  auto subscription = reply.onSettled([this, search, poll, reply] {
    // Comes before the stale check, so that an ignored reply also gives up its entry.
    _pendingPolls.erase(poll);
    // A reply that finds the search over (matched, left, or begun anew) is stale: acting on it could
    // report a second match.
    if (search != _search || _status != MatchmakingStatus::searching) return;
    if (reply.hasError()) {
      log::warning("[Matchmaking] Poll error: {}", failureText(reply.error()));
      return;
    }
    _handlePoll(reply.value());
  });
  if (!reply.isCompleted()) _pendingPolls.emplace(poll, std::move(subscription));
}

void MatchmakingService::_handlePoll(const HttpResponse& response) {
  try {
    if (response.statusCode == 401) {
      _stopPolling();
      _setError("Session expired — please log in again");
      return;
    }
    // Any other code, such as 503, changes nothing: the timer keeps running and the next tick asks
    // again.
    if (response.statusCode != 200) return;
    const Json body = parseJson(response.body);
    const JsonReader reader(body, "matchmaking status");
    const auto status = reader.requiredText("status");
    if (status == "matched") {
      // Stopped before the match is read, so a malformed match ends the search with an error
      // instead of being fetched again on each tick.
      _stopPolling();
      MatchFoundInfo match;
      try {
        match = reader.requiredRecord<MatchFoundInfo>("match");
      } catch (const std::exception& e) {
        // Handled here because the outer handler only logs and leaves the status alone, while
        // polling has already stopped.
        log::warning("[Matchmaking] Poll error: {}", e.what());
        _setError(std::string("Invalid match from server: ") + e.what());
        return;
      }
      _setStatus(MatchmakingStatus::matched);
      callOwnerCallback(onMatchFound, match);
    } else if (status == "searching") {
      (void)reader.optionalReal("queuePosition");
      (void)reader.optionalReal("waitTimeSeconds");
      // Stored before the listener is called with the unchanged status, so it can read the new
      // range at once.
      _currentEloRange = reader.optionalInt("currentEloRange");
      callOwnerCallback(onStatusChanged, _status);
    } else if (status == "not_in_queue") {
      _stopPolling();
      _setStatus(MatchmakingStatus::idle);
    }
  } catch (const std::exception& e) {
    // An unreadable status body costs one poll: status and timer stay as they are.
    log::warning("[Matchmaking] Poll error: {}", e.what());
  }
}

void MatchmakingService::_setStatus(MatchmakingStatus status) {
  _status = status;
  // _error holds a text exactly while the status is error: it is reset here, and _setError writes
  // both together.
  _error.reset();
  callOwnerCallback(onStatusChanged, status);
}

void MatchmakingService::_setError(std::string text) {
  _error = text;
  _status = MatchmakingStatus::error;
  callOwnerCallback(onStatusChanged, MatchmakingStatus::error);
  // Passes the local text, not _error: the status listener above may have started a new search,
  // which resets the field.
  callOwnerCallback(onError, text);
}

}  // namespace zv
