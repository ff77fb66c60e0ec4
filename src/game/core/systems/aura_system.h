#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/debug/scoped_switch.h"
#include "core/json/json.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"

namespace zv {

class GameState;

// The hit points the aura heals of one turn start gave back.
struct AuraHealResult {
  tsl::ordered_map<std::string, int> healedByUnitId;  // only units that regained at least 1 HP
  std::vector<std::string> messages;                  // one line per healed unit, in unit order
};

// Auras: passive card effects that change the units around their source for as long as it stands.
// They are never kept as lasting state: a recalculation leaves every unit as if all aura-made buffs
// and debuffs (those whose sourceCardId starts with "aura:") had been thrown away and built again
// from the board, so the result depends only on where the units stand, who owns them and what their
// cards say. Only the units whose auras changed are rebuilt: a unit that takes the same auras from
// the same sources as at the last recalculation, and still carries exactly the instances that one
// left, keeps them (their turn stamps brought up to date). One per match. Writes no log lines.
class AuraSystem {
 public:
  // Called for every aura instance right after it joins its target, for views that follow the
  // buffs; while it is set, every recalculation rebuilds every unit, so it sees every instance. A
  // recalculation it starts does nothing (see recalculateAuras).
  std::function<void(const UnitOnBoard& source, UnitOnBoard& target, const BuffDebuffInstance& instance)> onAuraApplied;

  // Every unit in `units` is both a source and a possible target, whatever its HP. `turn` and
  // `battlePhase` stamp the instances. A call made while a recalculation runs returns at once and
  // changes nothing; an exception clears that guard and passes on.
  void recalculateAuras(const std::vector<UnitRef>& units, int turn, int battlePhase);
  // The match's form: every unit in placement order, the turn number for both stamps.
  void recalculateAuras(const GameState& state);
  // Heals each unit by its aura heal bonus from the last recalculation, without overheal. The match
  // passes the units of the side whose turn starts.
  AuraHealResult processAuraHeals(const std::vector<UnitRef>& units) const;

  bool isRecalculating() const { return _isRecalculating; }

 private:
  // One aura effect of a source card, with its target word and radius read once.
  struct EffectPlan {
    int effectIndex = 0;
    int targetKind = 0;
    int radius = 1;
  };
  // One aura a unit takes: which source, which of its card's effects. The card stays alive in the
  // plans, so its address names it.
  struct Application {
    const UnitOnBoard* source = nullptr;
    const CardModel* sourceCard = nullptr;
    int effectIndex = 0;

    bool operator==(const Application&) const = default;
  };
  // What the last rebuild of one unit left on it.
  struct TargetRecord {
    const UnitOnBoard* unit = nullptr;
    std::string instanceId;
    std::vector<Application> applied;
    std::vector<std::string> sourceInstanceIds;  // one an application, as they were at the rebuild
    std::vector<BuffDebuffInstance> buffTail;
    std::vector<BuffDebuffInstance> debuffTail;
    int heal = 0;
    int damageReduction = 0;
    // The write stamps of the unit's buffs, debuffs and aura and buff records as the last update
    // left them: while they hold, the unit still carries the tails and its buff record is the one
    // its lists give, without comparing either.
    bool stampsKept = false;
    std::uint64_t buffsStamp = 0;
    std::uint64_t debuffsStamp = 0;
    std::uint64_t auraRecordStamp = 0;
    std::uint64_t buffRecordStamp = 0;
  };

  // Every unit rebuilt: the reference the cheaper recalculation agrees with.
  void _recalculateAll(const std::vector<UnitRef>& units, int turn, int battlePhase);
  void _recalculateChanged(const std::vector<UnitRef>& units, int turn, int battlePhase);
  const std::vector<EffectPlan>& _plansOf(const CardRef& card);
  static bool _takesTheSame(const TargetRecord& record, const std::vector<Application>& taken);
  static bool _stillCarries(const UnitOnBoard& unit, const TargetRecord& record);
  static bool _untouchedSince(const UnitOnBoard& unit, const TargetRecord& record);
  static void _keepStamps(const UnitOnBoard& unit, TargetRecord& record);
  void _rebuild(UnitOnBoard& target, TargetRecord& record, int turn, int battlePhase);
  void _processAurasFromUnit(const UnitOnBoard& source, const std::vector<UnitRef>& units, int turn, int battlePhase);
  void _applyAuraEffect(const UnitOnBoard& source, UnitOnBoard& target, const CardEffect& effect, int turn,
                        int battlePhase);
  static std::vector<UnitRef> _getAuraTargets(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                              const std::string& targetWord, int radius);
  static int _parseIntValue(const Json& value);

  bool _isRecalculating = false;
  // In the order of the last recalculation's units; a record whose unit left the list is dropped.
  std::vector<TargetRecord> _records;
  // Scratch of each recalculation, kept for its memory: the auras each unit takes, the last
  // records by unit, and the table the next records are gathered in.
  std::vector<std::vector<Application>> _taken;
  std::vector<std::pair<const UnitOnBoard*, std::size_t>> _lastByUnit;
  std::vector<TargetRecord> _spareRecords;
  // The cards are shared and never change; holding the reference keeps the key's card alive.
  std::unordered_map<const CardModel*, std::pair<CardRef, std::vector<EffectPlan>>> _plans;
};

// Debugging: while on, every recalculation of every match in the process also rebuilds every unit
// the old way on the units as they were before and raises std::logic_error when the two differ in
// any buff, debuff or bonus record. Off by default; the suites that check the cheaper recalculation
// turn it on around seeded matches.
void setAuraCrossCheck(bool enabled);
bool auraCrossCheckEnabled();

// Turns the cross-check on for as long as it lives, then back to what it was.
using ScopedAuraCrossCheck = ScopedSwitch<auraCrossCheckEnabled, setAuraCrossCheck>;

}  // namespace zv
