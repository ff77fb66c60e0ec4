/*
 * Reads the loosely shaped data that effect actions work from: facts about a unit or chain link,
 * and texts, lists and whole numbers out of JSON. The functions keep no state and need no order of
 * calls. Where a value has the wrong shape or range, the list and number readers leave the
 * optional unset, so the caller chooses what that means.
 */
#include "game/chain/effect_action_support.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "game/chain/activatable_effect.h"
#include "game/chain/chain_link.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

std::optional<std::string> sourceUnitId(const ChainLink& link) {
  const UnitRef& source = link.effect->sourceUnit;
  return source ? std::optional<std::string>(source->instanceId) : std::nullopt;
}

bool isBuilding(const UnitOnBoard& unit) { return unit.category == UnitCategory::building; }

std::string jsonTextForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

std::optional<std::vector<std::string>> settingTextList(const Json& settings, std::string_view key) {
  if (!settings.is_object()) return std::nullopt;
  const auto found = settings.find(key);
  if (found == settings.end() || !found->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& entry : *found) texts.push_back(jsonTextForm(entry));
  return texts;
}

std::optional<int> wholeJsonNumber(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    // Compared as unsigned before the cast: 3000000000 is above the int maximum of 2147483647 and
    // comes back unset instead of wrapping to a negative amount.
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(number);
  }
  const auto number = value.get<std::int64_t>();
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(number);
}

std::string upperCased(std::string_view text) {
  std::string upper(text);
  // std::toupper is undefined for a negative char, hence the step through unsigned char.
  for (char& letter : upper) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return upper;
}

}  // namespace zv
