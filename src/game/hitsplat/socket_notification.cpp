/*
 * Shows short-lived popups for socket cards and picks their colours from the card's karma.
 * showNotification makes room, names and stamps the event, then stores it, announces it and starts
 * its timer. Expiry, eviction and disposal all go through removeNotification, which drops the
 * event and its timer together.
 */
#include "game/hitsplat/socket_notification.h"

#include <utility>
#include <vector>

namespace zv {

// The backgrounds have alpha 0xE6, 230 of 255 or about 90 percent, while border and text are
// opaque.
SocketNotificationStyle SocketNotificationStyle::forKarma(std::string_view karma) {
  if (karma == "white") return {.backgroundColor = 0xE6FFFFFF, .borderColor = 0xFFFFD700, .textColor = 0xFF2C1810};
  if (karma == "black") return {.backgroundColor = 0xE61A0A2E, .borderColor = 0xFF8B00FF, .textColor = 0xFFE6E6FA};
  return {.backgroundColor = 0xE62C2C3C, .borderColor = 0xFF6B8E9F, .textColor = 0xFFE0E8F0};
}

// Returns the same three values forKarma uses as border colours; they are written out twice, so a
// change to one must be repeated in the other.
Argb SocketNotificationStyle::karmaColor(std::string_view karma) {
  if (karma == "white") return 0xFFFFD700;
  if (karma == "black") return 0xFF8B00FF;
  return 0xFF6B8E9F;
}

SocketNotificationEvent::SocketNotificationEvent(std::string idValue, CardRef cardValue, std::string cardNameValue,
                                                 std::optional<std::string> effectTextValue, std::string karmaValue,
                                                 Position positionValue, std::int64_t timestampValue)
    : id(std::move(idValue)),
      cardName(std::move(cardNameValue)),
      karma(std::move(karmaValue)),
      position(positionValue),
      effectText(std::move(effectTextValue)),
      card(std::move(cardValue)),
      timestamp(timestampValue) {}

SocketNotificationController::SocketNotificationController(Scheduler& scheduler)
    : _scheduler(scheduler), _added(scheduler), _removed(scheduler) {}

void SocketNotificationController::showNotification(CardRef card, std::string cardName,
                                                    std::optional<std::string> effectText, std::string karma,
                                                    Position position) {
  if (_disposed) return;
  // Evicts before storing: with three live, one goes, leaving two, and the new one makes three
  // again.
  if (_notifications.size() >= kMaxNotifications) removeOldest();

  // Built before the next statement moves cardName away.
  const std::string id = _ids.next("socket_" + cardName);
  SocketNotificationEvent event(id, std::move(card), std::move(cardName), std::move(effectText), std::move(karma),
                                position, _scheduler.epochMicros());
  auto [stored, inserted] = _notifications.insert_or_assign(id, std::move(event));
  _added.emit(stored->second);
  _timers.insert_or_assign(id, Timer::oneShot(_scheduler, kLifetimeMs, [this, id] { removeNotification(id); }));
}

void SocketNotificationController::removeNotification(const std::string& id) {
  auto it = _notifications.find(id);
  // Stops a second removal of the same id from being announced again.
  if (it == _notifications.end()) return;
  _notifications.erase(it);
  _timers.erase(id);
  _removed.emit(id);
}

void SocketNotificationController::removeOldest() {
  const SocketNotificationEvent* oldest = nullptr;
  for (const auto& [id, event] : _notifications) {
    // Strictly earlier only: among equal times the one shown first goes.
    if (oldest == nullptr || event.timestamp < oldest->timestamp) oldest = &event;
  }
  // Copied because the removal destroys the event holding this id.
  if (oldest != nullptr) removeNotification(std::string(oldest->id));
}

void SocketNotificationController::dispose() {
  _disposed = true;
  _timers.clear();
  std::vector<std::string> ids;
  ids.reserve(_notifications.size());
  // Gathered first, since removing entries while walking the map would invalidate the iterators.
  for (const auto& [id, event] : _notifications) ids.push_back(id);
  for (const auto& id : ids) removeNotification(id);
}

}  // namespace zv
