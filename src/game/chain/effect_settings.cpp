/*
 * Typed readers for a JSON map of effect settings. Each reader ends up at member, which treats a
 * missing key, a JSON null and settings that are not a map alike as unset, and then applies its
 * own type rule. Nothing is kept between calls.
 */
#include "game/chain/effect_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/math/saturating.h"

namespace zv {
namespace {

// The result points into `settings`, and settingMap passes it on to callers, so it holds only
// while that JSON lives unchanged.
const Json* member(const Json& settings, std::string_view key) {
  if (!settings.is_object()) return nullptr;
  const auto found = settings.find(key);
  if (found == settings.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

std::optional<std::string> settingText(const Json& settings, std::string_view key) {
  const Json* value = member(settings, key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

std::optional<int> settingInt(const Json& settings, std::string_view key) {
  const Json* value = member(settings, key);
  if (!value) return std::nullopt;
  const auto number = jsonAsInt(*value);
  if (!number) return std::nullopt;
  return saturateToInt(*number);
}

std::optional<bool> settingFlag(const Json& settings, std::string_view key) {
  const Json* value = member(settings, key);
  // Only a JSON boolean counts; the text "true" or the number 1 leaves the flag unset.
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

const Json* settingMap(const Json& settings, std::string_view key) {
  const Json* value = member(settings, key);
  return value && value->is_object() ? value : nullptr;
}

StatMap settingNumberMap(const Json& settings, std::string_view key) {
  StatMap numbers;
  const Json* map = settingMap(settings, key);
  if (!map) return numbers;
  for (const auto& [name, entry] : map->items()) {
    const auto number = jsonAsInt(entry);
    // An entry that yields no number is left out, not stored as 0, and the remaining entries are
    // still read.
    if (number) numbers[name] = saturateToInt(*number);
  }
  return numbers;
}

}  // namespace zv
