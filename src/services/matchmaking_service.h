#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/json/json.h"
#include "core/platform/http_client.h"
#include "core/text/enum_table.h"
#include "services/auth_service.h"
#include "services/online_api.h"

namespace zv {

enum class MatchmakingStatus { idle, joining, searching, matched, error };

inline constexpr auto kMatchmakingStatusTable =
    makeEnumTable<MatchmakingStatus, 5>("MatchmakingStatus", {{{MatchmakingStatus::idle, "idle"},
                                                               {MatchmakingStatus::joining, "joining"},
                                                               {MatchmakingStatus::searching, "searching"},
                                                               {MatchmakingStatus::matched, "matched"},
                                                               {MatchmakingStatus::error, "error"}}});

// The match the queue found: where the game server is and how to join its room. "matchId" must be
// a text although it is not kept.
struct MatchFoundInfo : GameSeat {
  static MatchFoundInfo fromJson(const Json& object);
};

// Puts the player in the online matchmaking queue with a server deck and asks every 2 s how the
// search stands, until the service reports a match, the queue drops the player or the owner leaves.
// It never fails to its owner: failures become the `error` text (and the status error) or a log
// line. The owner sets the listeners directly; a listener may join or leave the queue or dispose
// the service, but must not destroy it.
class MatchmakingService {
 public:
  static constexpr std::int64_t kPollIntervalMs = 2000;
  static constexpr std::string_view kQueuePath = "/api/matchmaking/queue";
  static constexpr std::string_view kStatusPath = "/api/matchmaking/status";

  MatchmakingService(AuthService& auth, Scheduler& scheduler);
  MatchmakingService(const MatchmakingService&) = delete;  // the poll timer and replies point at it
  MatchmakingService& operator=(const MatchmakingService&) = delete;
  ~MatchmakingService();

  // True once the player is searching; false with the error set otherwise.
  Task<bool> joinQueue(std::string deckId);
  // Stops polling, tells the service (when logged in) and goes idle.
  Task<void> leaveQueue();
  // Stops the polling and forgets the replies still on their way; nothing is sent.
  void dispose();

  MatchmakingStatus status() const { return _status; }
  const std::optional<std::string>& error() const { return _error; }
  const std::optional<std::int64_t>& currentEloRange() const { return _currentEloRange; }

  std::function<void(MatchmakingStatus)> onStatusChanged;
  std::function<void(const MatchFoundInfo&)> onMatchFound;
  std::function<void(const std::string&)> onError;

 private:
  void _startPolling();
  void _stopPolling();
  void _pollStatus();
  void _handlePoll(const HttpResponse& response);
  void _setStatus(MatchmakingStatus status);
  void _setError(std::string text);

  AuthService& _auth;
  Scheduler& _scheduler;
  Timer _pollTimer;
  MatchmakingStatus _status = MatchmakingStatus::idle;
  std::optional<std::string> _error;
  std::optional<std::int64_t> _currentEloRange;
  // Bumped whenever a search starts or ends: a reply to a poll of another search is not acted on.
  std::uint64_t _search = 0;
  std::uint64_t _nextPollId = 1;
  // Polls whose replies are still on their way, by poll.
  std::map<std::uint64_t, Subscription> _pendingPolls;
};

}  // namespace zv
