#pragma once

#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "models/ai_enums.h"
#include "models/card_model.h"

namespace zv {

class AIBoardView;

// The computer opponent's reading of a card: the part it plays (role, movement, preferred targets),
// how much it is worth playing or removing, whether its cast conditions hold now, when a spell
// wants casting, how well it fits the side's board, hand and relic, and what damage a spell does.
// An explicit hint in the card's AI tags always wins over what the rules infer from its type,
// stats, rarity, cost and effect keywords.
//
// Every answer is recomputed from the card (and the side's view of the match) on each call: no
// state, no cache. The reasoning goes to the decision log as "[AICardEvaluator] ..." lines at the
// verbose level, and is not even formatted below it.
class AICardEvaluator {
 public:
  AICardEvaluator() = delete;  // static operations only

  static constexpr std::string_view kTag = "[AICardEvaluator]";

  // --- Classification ---------------------------------------------------------------------------

  // Inference never gives equipment or consumable; only an explicit tag does.
  static AIRole getRole(const CardModel& card);
  static AIMovementStyle getMovementStyle(const CardModel& card);
  // The explicit list keeps its order, length and duplicates.
  static std::vector<AITargetPreference> getTargetPreferences(const CardModel& card);
  // 1 to 10.
  static int getPriority(const CardModel& card);
  // 1 to 10.
  static int getThreatLevel(const CardModel& card);
  // An explicit true, or a threat level of 9 or more; an explicit false does not overrule the threat.
  static bool getMustRemove(const CardModel& card);

  // --- Play decisions ---------------------------------------------------------------------------

  // Whether the card's cast conditions (Flow, own unit count, the enemy champion's health as the
  // side knows it, the opponent's occupied sockets) hold for the side now; true without conditions.
  static bool checkConditions(const CardModel& card, const AIBoardView& view);
  static AICastTiming getCastTiming(const CardModel& card);
  static std::vector<std::string> getSynergies(const CardModel& card);
  // Either lists the other among its synergies, or either names the other as its combo partner.
  static bool cardsSynergize(const CardModel& a, const CardModel& b);
  // 1.5 per own unit on the board the card works with, 0.75 per such card in the hand (other
  // copies of it left out), 2.0 once when its combo partner is on the board or in the hand, plus
  // what the side's relic adds.
  static double evaluateSynergiesForCard(const CardModel& card, const AIBoardView& view);
  // The damage of the card's first "on_play" damage effect; 0 without one.
  static int getBaseSpellDamage(const CardModel& card);
  // That damage less the target's defence against its manifest, at least 1; without a manifest
  // the full damage.
  static int getEffectiveSpellDamage(const CardModel& card, const UnitOnBoard& target);
  // 0 to 4.0: what the unit card's stealth and detection are worth against the enemy units the
  // side knows of.
  static double getStealthContextModifier(const CardModel& card, const AIBoardView& view);

 private:
  static AIRole _inferRole(const CardModel& card);
  static AIRole _inferSpellRole(const CardModel& card);
  static AIMovementStyle _inferMovementStyle(const CardModel& card);
  static std::vector<AITargetPreference> _inferTargetPreferences(const CardModel& card);
  static int _inferPriority(const CardModel& card);
  static int _inferThreatLevel(const CardModel& card);
  static bool _hasHealingEffect(const CardModel& card);
  static bool _hasBuffEffect(const CardModel& card);
  static bool _hasControlEffect(const CardModel& card);
  static double _getRelicSynergyBonus(const CardModel& card, const CardModel& relic);
};

}  // namespace zv
