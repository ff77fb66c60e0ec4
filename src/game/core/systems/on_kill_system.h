#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/unit_types.h"
#include "game/match/match_ids.h"
#include "models/card_effect.h"

namespace zv {

// What one combat kill earns its killer, for the combat executor to apply (extra attacks, draws,
// heal, Flow, gold, overlays, trample, return to hand, then the messages). Permanent gains and
// buffs are already on the killer; this record only reports them.
struct OnKillResult {
  bool returnToHand = false;
  bool moveToTargetTile = false;
  int extraAttacks = 0;
  int cardsToDraw = 0;
  int healAmount = 0;
  int flowGain = 0;
  int goldEarned = 0;  // the victim's bounty plus looted bonus gold
  StatMap permanentStatGains;
  bool buffApplied = false;
  // From the last apply_buff effect; all unset when its value was not a map.
  std::optional<std::string> buffApplyVfx;
  std::optional<std::string> buffId;
  std::optional<std::string> buffName;
  std::optional<std::string> buffIconId;
  std::vector<std::string> messages;
  // The killer's card id once any permanent_buff effect ran; the kill-stack overlay keys on it.
  std::optional<std::string> permanentBuffSourceCardId;
  // The largest bonus, after this kill, among the stats the last permanent_buff names.
  int currentStatBonus = 0;
  int maxStacks = 0;  // cap of the last permanent_buff; 0 means none

  // Messages alone do not count.
  bool hasEffects() const;
};

// Interprets the "on_kill" effects of a killer's card. One per match; the combat executor calls it
// after a kill while the killer still stands.
class OnKillSystem {
 public:
  // Receives every trace line with its "[OnKillSystem] " tag; unset: silent.
  log::Relay onLog;

  // `currentTurn` stamps the buffs that apply_buff makes, which the match's ids name. Never throws;
  // unknown keywords are logged and skipped.
  OnKillResult processOnKillEffects(UnitOnBoard& killer, const UnitOnBoard& victim, int currentTurn, MatchIds& ids);

 private:
  struct AppliedBuff {
    std::optional<std::string> applyVfxId;
    std::optional<std::string> buffId;
    std::optional<std::string> buffName;
    std::optional<std::string> iconId;
  };

  static StatMap _parseBuffValue(const Json& value);
  // Answers the amounts actually added, key by key; a stat at or above a positive cap gains nothing.
  StatMap _applyPermanentBuffsWithCap(UnitOnBoard& killer, const StatMap& buffs, int cap);
  static void _applyStatBonus(UnitOnBoard& killer, const std::string& key, int amount);
  static int _getCurrentStatBonus(const UnitOnBoard& killer, const std::string& key);
  static std::string _formatBuffs(const StatMap& buffs);
  AppliedBuff _applyBuffFromEffect(UnitOnBoard& killer, const CardEffect& effect, std::vector<std::string>& messages,
                                   int currentTurn, MatchIds& ids);
  void _log(const std::string& text) const;
};

}  // namespace zv
