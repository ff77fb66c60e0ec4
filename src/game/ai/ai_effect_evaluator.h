#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"

namespace zv {

class AIBoardView;
class AIGoalManager;
struct AIPersonality;
struct ActivatedAbility;

// How much a unit's ability is worth using now, for the computer opponent: the battle ability on
// the unit's battle turn, weighed against its best attack (a champion in reach is worth 180, a
// castle 100), and an activated ability in the main phase. Each ability is first read for its
// intent (heal, damage, debuff, buff, summon, resource, control, stealth, detection, utility),
// then scored by simple rules of that intent. -1 means the ability cannot or should not be used
// (its cost cannot be paid, nothing to act on, or the card says never), 0 that it is worth
// nothing now; higher is better.
//
// Stateless. Nothing is caught: card data of the wrong kind (a "prefer_when" hint that is no text,
// a cost amount that is no number, a debuff name that is no text) throws to the caller's guard.
class AIEffectEvaluator {
 public:
  AIEffectEvaluator() = delete;  // static operations only

  // The effect's "intent" hint when it is a text, else the intent its keyword names.
  static std::string inferIntent(const CardEffect& effect);

  // The battle ability `effect` of `unit`, for the side of `view`: `targets` are the units it may
  // act on (those the side sees) and `placements` the cells a token may take. Null personality:
  // the default one.
  static double scoreBattleAbility(const CardEffect& effect, const UnitOnBoard& unit, const AIBoardView& view,
                                   const AIPersonality* personality, const AIGoalManager& goals,
                                   const std::vector<UnitRef>& targets, const std::vector<Position>& placements);

  // The main-phase ability step's score of one activated ability of `unit` (`effect` is the card
  // effect it was read from), for the side of `view`: -1 when its cost cannot be paid or its hint
  // says "prefer_when" "never"; else what drawing, Flow, a heal, a buff, a strike, a summon,
  // stealth or detection are worth to the side now (5 for anything else). Null personality: the
  // default one. Throws on card data of the wrong kind, as every scorer here does.
  static double scoreActivatedAbility(const ActivatedAbility& ability, const CardEffect& effect,
                                      const UnitOnBoard& unit, const AIBoardView& view,
                                      const AIPersonality* personality, const AIGoalManager& goals);

 private:
  static bool _canAffordAbilityCost(const CardEffect& effect, const AIBoardView& view);
  // The "name" text of the effect's value when that is an object; unset without one.
  static std::optional<std::string> _getDebuffName(const CardEffect& effect);

  static double _scoreHealAbility(const CardEffect& effect, const std::vector<UnitRef>& targets, Player player,
                                  std::optional<double> hintPriority);
  static double _scoreDamageAbility(const std::vector<UnitRef>& targets, const AIPersonality& personality);
  static double _scoreDebuffAbility(const CardEffect& effect, const std::vector<UnitRef>& targets,
                                    const AIBoardView& view);
  static double _scoreSummonAbility(const std::vector<Position>& placements, const AIBoardView& view);
  static double _scoreBuffAbility(const std::vector<UnitRef>& targets);
  static double _scoreStealthAbility(const UnitOnBoard& unit, const AIBoardView& view, const AIPersonality& personality,
                                     const AIGoalManager& goals);
};

}  // namespace zv
