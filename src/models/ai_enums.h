#pragma once

#include <string>
#include <string_view>

#include "core/text/enum_table.h"

// The words of a card's computer-opponent tags ("ai_tags"), as enums. Parsers compare the value
// name exactly and fall back to a fixed value: a card with a misspelt tag still plays.
namespace zv {

// The order is deliberate: the computer opponent compares roles by their position in it.
enum class AIRole { attacker, defender, support, control, finisher, utility, equipment, consumable };

enum class AIMovementStyle { aggressive, defensive, cautious, flanking, stationary };

enum class AITargetPreference { any, unit, champion, castle, building, allyUnit, allyChampion };

enum class AICastTiming { early, midgame, late, emergency, reactive, proactive, any };

inline constexpr auto kAIRoleTable = makeEnumTable<AIRole, 8>("AIRole", {{{AIRole::attacker, "attacker"},
                                                                          {AIRole::defender, "defender"},
                                                                          {AIRole::support, "support"},
                                                                          {AIRole::control, "control"},
                                                                          {AIRole::finisher, "finisher"},
                                                                          {AIRole::utility, "utility"},
                                                                          {AIRole::equipment, "equipment"},
                                                                          {AIRole::consumable, "consumable"}}});

inline constexpr auto kAIMovementStyleTable =
    makeEnumTable<AIMovementStyle, 5>("AIMovementStyle", {{{AIMovementStyle::aggressive, "aggressive"},
                                                           {AIMovementStyle::defensive, "defensive"},
                                                           {AIMovementStyle::cautious, "cautious"},
                                                           {AIMovementStyle::flanking, "flanking"},
                                                           {AIMovementStyle::stationary, "stationary"}}});

inline constexpr auto kAITargetPreferenceTable =
    makeEnumTable<AITargetPreference, 7>("AITargetPreference", {{{AITargetPreference::any, "any"},
                                                                 {AITargetPreference::unit, "unit"},
                                                                 {AITargetPreference::champion, "champion"},
                                                                 {AITargetPreference::castle, "castle"},
                                                                 {AITargetPreference::building, "building"},
                                                                 {AITargetPreference::allyUnit, "allyUnit"},
                                                                 {AITargetPreference::allyChampion, "allyChampion"}}});

inline constexpr auto kAICastTimingTable =
    makeEnumTable<AICastTiming, 7>("AICastTiming", {{{AICastTiming::early, "early"},
                                                     {AICastTiming::midgame, "midgame"},
                                                     {AICastTiming::late, "late"},
                                                     {AICastTiming::emergency, "emergency"},
                                                     {AICastTiming::reactive, "reactive"},
                                                     {AICastTiming::proactive, "proactive"},
                                                     {AICastTiming::any, "any"}}});

// Parsers: the value whose name equals `text` exactly (case-sensitive, untrimmed), else the
// fallback (attacker, aggressive, any). They never fail.
struct AIRoleExtension {
  static AIRole fromString(std::string_view text);
};

struct AIMovementStyleExtension {
  static AIMovementStyle fromString(std::string_view text);
};

struct AICastTimingExtension {
  static AICastTiming fromString(std::string_view text);
};

// A word of "target_preference", read in lower case: "champion"/"king", "castle", "unit",
// "building", "ally_unit", "ally_champion"/"ally_king"; any other word means any target.
AITargetPreference targetPreferenceFromWord(std::string_view word);

}  // namespace zv
