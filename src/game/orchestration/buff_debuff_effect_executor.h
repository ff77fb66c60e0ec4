#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class UnitOverlayController;

// The spell effects that put buffs and debuffs on a unit or take them off: a configured buff
// (with an optional extra shield), a configured debuff, an ally's cleanse, an enemy's dispel and
// the damage immunity "Divine Protection". It builds the records from the effect's value map,
// adds them to the unit, brings the unit's overlays up to date, asks for the effects and writes
// the player-facing lines to the match's messages. Nothing here throws or refuses loudly: a
// missing target, a wrong owner or an unconfigured value ends in its fizzle line and changes
// nothing else. The spell dispatch owns one per match; it keeps no state between calls.
class BuffDebuffEffectExecutor {
 public:
  // The presentation stores may be null (a headless match): the unit still changes, only the
  // effects and overlay updates are skipped. All three outlive the executor.
  BuffDebuffEffectExecutor(GameState& gameState, VfxPlayer* vfx, UnitOverlayController* overlays);

  // Receives every developer line unchanged; unset: silent.
  log::Relay onLog;

  // `card` is the spell; `target` may be null. Any unit can take a buff or a debuff.
  void executeBuff(const CardEffect& effect, const UnitRef& target, const CardModel& card);
  void executeDebuff(const CardEffect& effect, const UnitRef& target, const CardModel& card);
  // Only the caster's own units can be cleansed.
  void executeCleanse(const CardEffect& effect, Player caster, const UnitRef& target, const CardModel& card);
  // Only units that are not the caster's (the opponent's and neutral ones) can be dispelled.
  void executeDispel(const CardEffect& effect, Player caster, const UnitRef& target, const CardModel& card);
  // Reads the effect's `duration` text, not its value map; only the caster's own units.
  void executeGrantImmunity(const CardEffect& effect, Player caster, const UnitRef& target, const CardModel& card);

  // Parsers of card data; a word they do not know falls back as noted.
  static BuffDebuffCategory parseBuffCategory(std::string_view name);    // else spiritual
  static BuffDebuffCategory parseDebuffCategory(std::string_view name);  // else curse
  static DurationMode parseDurationMode(std::string_view name);          // else turnBased

 private:
  // Creates or updates one overlay per buff and per debuff of the unit; removed records' overlays
  // are left for the turn loop's full sync.
  void _syncBuffDebuffOverlays(const UnitOnBoard& unit);
  // What a buff and a debuff read alike from their settings; each adds its own fields.
  BuffDebuffInstance _instanceFrom(const Json& settings, const CardModel& card, BuffDebuffType type,
                                   BuffDebuffCategory category);
  void _applyBuffShield(const Json& shield, UnitOnBoard& unit, const CardModel& card);
  void _playAt(const std::string& effectId, const UnitOnBoard& unit);
  void _message(std::string line);
  void _log(const std::string& line) const;

  GameState& _gameState;
  VfxPlayer* _vfx;
  UnitOverlayController* _overlays;
};

// Takes down the overlays of every buff and debuff the unit carries (its other overlays stay).
// The match owner clears a dying unit's buff overlays through this before its items go; nothing
// happens without an overlay store.
void clearBuffDebuffOverlays(UnitOverlayController* overlays, const UnitOnBoard& unit);

}  // namespace zv
