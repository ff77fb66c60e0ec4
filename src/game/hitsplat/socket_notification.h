#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/async/broadcast.h"
#include "core/async/scheduler.h"
#include "core/color/argb.h"
#include "core/text/id_sequence.h"
#include "game/core/models/position.h"
#include "models/card_model.h"

namespace zv {

// The colours of a notification's effect text bar, by the card's karma.
struct SocketNotificationStyle {
  Argb backgroundColor;
  Argb borderColor;
  Argb textColor;

  // "white" and "black", compared exactly; anything else (including "Black") is neutral.
  static SocketNotificationStyle forKarma(std::string_view karma);
  // The banner and glow colour of the popup: gold for white, violet for black, slate otherwise.
  static Argb karmaColor(std::string_view karma);

  bool operator==(const SocketNotificationStyle&) const = default;
};

// One "TRIGGERED!" popup for a socket card that fired. Treated as immutable once made. The store
// that shows it names it "socket_<cardName>_<n>", n counting that store's notifications, so two
// cards of one name always differ, and stamps it with its scheduler's time.
struct SocketNotificationEvent {
  SocketNotificationEvent(std::string id, CardRef card, std::string cardName, std::optional<std::string> effectText,
                          std::string karma, Position position, std::int64_t timestamp);

  SocketNotificationStyle style() const { return SocketNotificationStyle::forKarma(karma); }

  std::string id;
  std::string cardName;
  std::string karma;
  Position position;
  std::optional<std::string> effectText;  // unset: the popup has no text bar
  CardRef card;                           // for the miniature
  std::int64_t timestamp;                 // epoch microseconds on the match's scheduler; the oldest goes first
};

// The match's socket-trigger popups: at most three live, each removed 1500 ms after it was shown
// or earlier when a fourth pushes out the oldest. Additions and removals are announced on two
// streams, delivered after the step that made them; a removal is announced once.
class SocketNotificationController {
 public:
  static constexpr std::size_t kMaxNotifications = 3;
  static constexpr std::int64_t kLifetimeMs = 1500;

  explicit SocketNotificationController(Scheduler& scheduler);
  SocketNotificationController(const SocketNotificationController&) = delete;  // its timers point back at it
  SocketNotificationController& operator=(const SocketNotificationController&) = delete;

  // Ignored after dispose().
  void showNotification(CardRef card, std::string cardName, std::optional<std::string> effectText, std::string karma,
                        Position position);
  // An id that is not live is ignored.
  void removeNotification(const std::string& id);

  // A copy of the live notifications, id -> event, in the order shown.
  tsl::ordered_map<std::string, SocketNotificationEvent> activeNotifications() const { return _notifications; }
  Broadcast<SocketNotificationEvent>& notificationStream() { return _added; }
  Broadcast<std::string>& removalStream() { return _removed; }

  // Cancels every timer and removes (and announces) every live notification.
  void dispose();

 private:
  void removeOldest();

  Scheduler& _scheduler;
  IdSequence _ids;
  tsl::ordered_map<std::string, SocketNotificationEvent> _notifications;
  tsl::ordered_map<std::string, Timer> _timers;
  Broadcast<SocketNotificationEvent> _added;
  Broadcast<std::string> _removed;
  bool _disposed = false;
};

}  // namespace zv
