#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/broadcast.h"
#include "core/async/change_notifier.h"
#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "game/chain/unit_overlay_sink.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "vfx/unit_overlay.h"

namespace zv {

class GameState;

// The match's store of unit overlays: kill stacks, buffs, debuffs and shields, keyed by
// "<unitId>_<type name>_<sourceId>" in insertion order. Every write notifies the change listeners
// at once (the overlay renderer follows those) and announces an `added`, `updated` or `removed`
// event on `events`, delivered after the current step. Presentation only: no rule reads it, and
// nothing here is validated or fails.
class UnitOverlayController : public ChangeNotifier, public UnitOverlaySink {
 public:
  // The item card whose kill stacks count when its bearer kills.
  static constexpr std::string_view kItemKillTrigger = "on_equipped_unit_kills";

  // The match's scheduler: it delivers the events and its clock stamps the overlays.
  explicit UnitOverlayController(Scheduler& scheduler) : _scheduler(scheduler), _events(scheduler) {}

  // Receives every log line with the "[UnitOverlayController] " tag in front; unset: silent.
  log::Relay onLog;

  const tsl::ordered_map<std::string, UnitOverlay>& overlays() const { return _overlays; }
  Broadcast<UnitOverlayEvent>& events() { return _events; }
  std::size_t overlayCount() const { return _overlays.size(); }
  // The unit's overlays with a value of at least 1, in store order (the ones to draw).
  std::vector<UnitOverlay> getOverlaysForUnit(std::string_view unitId) const;

  // Create-or-update operations: a second call for the same key changes only the value and the
  // time; the maximum, colour, icon and dot flag stay as the first call set them.
  void updateBuffOverlay(const std::string& unitId, const std::string& buffId, std::optional<std::string> category,
                         int stacks, int maxStacks, std::optional<std::string> iconId = std::nullopt) override;
  void updateDebuffOverlay(const std::string& unitId, const std::string& debuffId, std::optional<std::string> category,
                           int stacks, int maxStacks, bool hasDot = false,
                           std::optional<std::string> iconId = std::nullopt) override;
  void updateShieldOverlay(const std::string& unitId, const std::string& shieldId, int value, int maxValue) override;
  // `sourcePosition` is the cell of the unit whose death fed the item; the painter draws the
  // absorbed soul coming from there.
  void updateKillStackOverlay(const UnitOnBoard& unit, const std::string& itemCardId, int stacks, int maxStacks,
                              std::optional<Position> sourcePosition = std::nullopt);

  void removeOverlay(std::string_view unitId, std::string_view sourceId, UnitOverlayType type);
  void removeKillStackOverlay(std::string_view unitId, std::string_view itemCardId) {
    removeOverlay(unitId, itemCardId, UnitOverlayType::killStack);
  }
  void removeAllForUnit(std::string_view unitId);

  // Rebuilds the store from the units' kill stacks, buffs, debuffs and shields; every stored key
  // that none of them accounts for is removed (units missing from the list lose their overlays).
  void syncWithGameState(const std::vector<UnitRef>& units);
  // The same over every unit on the match's board, in placement order.
  void syncWithGameState(const GameState& state);

  // The look of an item's kill stacks: two items have their own, the rest the default.
  static KillStackOverlayConfig killStackConfigForItem(std::string_view itemCardId);

 private:
  // Updates the overlay under `key` when stored, otherwise stores `make()`; then notifies.
  void upsert(const std::string& key, int value, const std::function<UnitOverlay()>& make, std::string_view createdLine,
              std::optional<Position> sourcePosition = std::nullopt);
  void emitEvent(UnitOverlayEventType type, const UnitOverlay& overlay);
  void log(const std::string& text) const;

  tsl::ordered_map<std::string, UnitOverlay> _overlays;
  Scheduler& _scheduler;
  Broadcast<UnitOverlayEvent> _events;
};

}  // namespace zv
