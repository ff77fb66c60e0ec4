/*
 * Turns tag words into enum values, with a fallback for each unknown word. Three parsers look the
 * text up in their enum table as written; the target preference is lowercased and compared by
 * hand, its words differing from the table's names, as ally_unit does from allyUnit.
 */
#include "models/ai_enums.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zv {

AIRole AIRoleExtension::fromString(std::string_view text) { return kAIRoleTable.parseOr(text, AIRole::attacker); }

AIMovementStyle AIMovementStyleExtension::fromString(std::string_view text) {
  return kAIMovementStyleTable.parseOr(text, AIMovementStyle::aggressive);
}

AICastTiming AICastTimingExtension::fromString(std::string_view text) {
  return kAICastTimingTable.parseOr(text, AICastTiming::any);
}

AITargetPreference targetPreferenceFromWord(std::string_view word) {
  std::string lower(word);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "champion" || lower == "king") return AITargetPreference::champion;
  if (lower == "castle") return AITargetPreference::castle;
  if (lower == "unit") return AITargetPreference::unit;
  if (lower == "building") return AITargetPreference::building;
  if (lower == "ally_unit") return AITargetPreference::allyUnit;
  if (lower == "ally_champion" || lower == "ally_king") return AITargetPreference::allyChampion;
  return AITargetPreference::any;
}

}  // namespace zv
