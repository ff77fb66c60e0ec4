/*
 * Keeps the live hitsplats and decides when each one goes. The show methods build an event and
 * hand it to addHitsplat, which stamps it, makes room, stores it, counts it for its unit,
 * announces it and starts its timer. Expiry, eviction, replacement and disposal all end in
 * removeHitsplat, so the event map, the timer map and the per-unit counts change together there.
 */
#include "game/hitsplat/hitsplat_controller.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace zv {

HitsplatController::HitsplatController(Scheduler& scheduler)
    : _scheduler(scheduler), _added(scheduler), _removed(scheduler) {}

void HitsplatController::showDamage(int amount, Position position, const std::string& unitInstanceId,
                                    HitsplatOptions options) {
  addHitsplat(HitsplatEvent::damage(amount, position, unitInstanceId, std::move(options)));
}

void HitsplatController::showRawDamage(int amount, Position position, const std::string& unitInstanceId,
                                       std::optional<std::string> sourceInstanceId) {
  addHitsplat(HitsplatEvent::rawDamage(amount, position, unitInstanceId, std::move(sourceInstanceId)));
}

void HitsplatController::showHealing(int amount, Position position, const std::string& unitInstanceId,
                                     std::optional<std::string> sourceInstanceId) {
  // Dropped before an event is built, so a zero heal uses up no id and evicts nothing.
  if (amount <= 0) return;
  addHitsplat(HitsplatEvent::healing(amount, position, unitInstanceId, std::move(sourceInstanceId)));
}

void HitsplatController::showBlocked(std::optional<int> value, Position position, const std::string& unitInstanceId) {
  // The value is not filtered: 0 shows as "0", and an absent value shows the fixed text instead.
  addHitsplat(HitsplatEvent::blocked(value, position, unitInstanceId));
}

void HitsplatController::showGoldGain(int amount, Position position, const std::string& unitInstanceId) {
  if (amount <= 0) return;
  addHitsplat(HitsplatEvent::goldGain(amount, position, unitInstanceId));
}

void HitsplatController::showGoldSteal(int amount, Position position, const std::string& unitInstanceId,
                                       const std::string& sourceInstanceId) {
  if (amount <= 0) return;
  addHitsplat(HitsplatEvent::goldSteal(amount, position, unitInstanceId, sourceInstanceId));
}

HitsplatEvent HitsplatController::stamped(HitsplatEvent event) {
  // An event stamped earlier keeps its time as well as its id, so passing the result of stamped()
  // to addHitsplat does not stamp it twice.
  if (!event.id.empty()) return event;
  event.id = _ids.next(fmt::format("{}_{}", event.unitInstanceId, kHitsplatTypeTable.name(event.type)));
  event.timestamp = _scheduler.epochMicros();
  return event;
}

void HitsplatController::addHitsplat(HitsplatEvent event) {
  if (_disposed) return;
  event = stamped(std::move(event));
  const std::string id = event.id;
  const std::string unitId = event.unitInstanceId;
  // Storing over a live id would leave its first timer and count behind.
  if (_hitsplats.contains(id)) removeHitsplat(id);

  // Runs after any replacement, so replacing one of five brings the count to 4 and evicts nothing
  // else. One eviction is enough because every add passes through here: 5 drops to 4, then the new
  // one makes 5.
  if (getStackOffset(unitId) >= kMaxHitsplatsPerUnit) removeOldestForUnit(unitId);

  // Read before the event is moved into the map on the next line; the style depends on its type
  // and manifest.
  const auto duration = event.style().durationMs;
  auto [stored, inserted] = _hitsplats.emplace(id, std::move(event));
  ++_unitCounts[unitId];
  _added.emit(stored->second);
  _timers.insert_or_assign(id, Timer::oneShot(_scheduler, duration, [this, id] { removeHitsplat(id); }));
}

void HitsplatController::removeHitsplat(const std::string& id) {
  auto it = _hitsplats.find(id);
  if (it == _hitsplats.end()) return;
  const std::string unitId = it->second.unitInstanceId;
  _hitsplats.erase(it);

  // A count of 3 becomes 2, while a count of 1 loses its entry instead of staying at 0. The map's
  // iterator gives only const access through second, hence value().
  if (auto count = _unitCounts.find(unitId); count != _unitCounts.end() && count->second > 1) {
    --count.value();
  } else {
    _unitCounts.erase(unitId);
  }
  _timers.erase(id);
  _removed.emit(id);
}

void HitsplatController::removeOldestForUnit(const std::string& unitInstanceId) {
  const HitsplatEvent* oldest = nullptr;
  // Every event is compared because one that arrived already stamped keeps its own time, so
  // storage order need not be time order.
  for (const auto& [id, event] : _hitsplats) {
    if (event.unitInstanceId != unitInstanceId) continue;
    // Strictly earlier only, so among equal times the one stored first goes.
    if (oldest == nullptr || event.timestamp < oldest->timestamp) oldest = &event;
  }
  // The id is copied because removeHitsplat destroys the event that owns it and still needs the id
  // afterwards.
  if (oldest != nullptr) removeHitsplat(std::string(oldest->id));
}

int HitsplatController::getStackOffset(std::string_view unitInstanceId) const {
  const auto it = _unitCounts.find(std::string(unitInstanceId));
  return it == _unitCounts.end() ? 0 : it->second;
}

void HitsplatController::dispose() {
  _disposed = true;
  _timers.clear();
  std::vector<std::string> ids;
  ids.reserve(_hitsplats.size());
  // Ids are gathered first because removeHitsplat erases from the map, which would invalidate this
  // loop's iterators.
  for (const auto& [id, event] : _hitsplats) ids.push_back(id);
  for (const auto& id : ids) removeHitsplat(id);
}

}  // namespace zv
