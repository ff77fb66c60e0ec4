#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/async/broadcast.h"
#include "core/async/scheduler.h"
#include "core/text/id_sequence.h"
#include "game/chain/hitsplat_sink.h"
#include "game/core/models/position.h"
#include "game/hitsplat/hitsplat_event.h"

namespace zv {

// The match's live hitsplats. At most five per unit: a sixth pushes out that unit's earliest. Each
// is removed by its own timer once its style's duration has passed. Additions and removals are
// announced on two streams, delivered after the step that made them; a removal is announced once.
// It names and times what it shows itself (stamped), from its own counter and the match's
// scheduler, so the match's ids never depend on what is shown.
class HitsplatController final : public HitsplatSink {
 public:
  static constexpr int kMaxHitsplatsPerUnit = 5;

  // The match's scheduler: its clock stamps the hitsplats and its timers remove them.
  explicit HitsplatController(Scheduler& scheduler);
  HitsplatController(const HitsplatController&) = delete;  // its timers point back at it
  HitsplatController& operator=(const HitsplatController&) = delete;
  ~HitsplatController() override = default;

  // Damage and raw damage show also for 0 ("-0"); healing and gold show only above 0.
  void showDamage(int amount, Position position, const std::string& unitInstanceId,
                  HitsplatOptions options = {}) override;
  void showRawDamage(int amount, Position position, const std::string& unitInstanceId,
                     std::optional<std::string> sourceInstanceId = std::nullopt) override;
  void showHealing(int amount, Position position, const std::string& unitInstanceId,
                   std::optional<std::string> sourceInstanceId = std::nullopt) override;
  void showBlocked(std::optional<int> value, Position position, const std::string& unitInstanceId) override;
  void showGoldGain(int amount, Position position, const std::string& unitInstanceId);
  void showGoldSteal(int amount, Position position, const std::string& unitInstanceId,
                     const std::string& sourceInstanceId);

  // The event with its id and time, when it has no id yet; an event with an id is returned as it is.
  HitsplatEvent stamped(HitsplatEvent event);
  // Stores, announces and times one hitsplat, stamping it first when it is not. An event whose id
  // is already live replaces it (the old one is removed and announced first). Ignored after
  // dispose().
  void addHitsplat(HitsplatEvent event);
  // An id that is not live is ignored.
  void removeHitsplat(const std::string& id);

  // The unit's number of live hitsplats, which is also the new one's stacking slot; 0 when none.
  int getStackOffset(std::string_view unitInstanceId) const;

  const tsl::ordered_map<std::string, HitsplatEvent>& hitsplats() const { return _hitsplats; }
  Broadcast<HitsplatEvent>& hitsplatStream() { return _added; }
  Broadcast<std::string>& removalStream() { return _removed; }

  // Ends the match's hitsplats: cancels every timer and removes (and announces) every live one.
  void dispose();

 private:
  void removeOldestForUnit(const std::string& unitInstanceId);

  Scheduler& _scheduler;
  IdSequence _ids;
  tsl::ordered_map<std::string, HitsplatEvent> _hitsplats;
  tsl::ordered_map<std::string, Timer> _timers;
  tsl::ordered_map<std::string, int> _unitCounts;  // a unit with no live hitsplat has no entry
  Broadcast<HitsplatEvent> _added;
  Broadcast<std::string> _removed;
  bool _disposed = false;
};

}  // namespace zv
