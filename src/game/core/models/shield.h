#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "game/core/models/unit_types.h"

namespace zv {

// A decaying shield loses a point every battle phase, a timed one lasts a number of battle phases,
// a permanent one lasts until its points are used up.
enum class ShieldType { decaying, timed, permanent };
inline constexpr auto kShieldTypeTable = makeEnumTable<ShieldType, 3>(
    "ShieldType",
    {{{ShieldType::decaying, "decaying"}, {ShieldType::timed, "timed"}, {ShieldType::permanent, "permanent"}}});

// A pool of points on one unit that soaks up damage before its hit points do, and grants stats and
// abilities while it stands.
struct ShieldInstance {
  std::string id{};
  ShieldType type = ShieldType::permanent;
  int currentValue = 0;  // the shield breaks when this falls below 1
  int maxValue = 0;
  std::optional<int> remainingDuration{};                    // battle phases left; timed shields only
  std::optional<std::vector<std::string>> manifestFilter{};  // unset: absorbs every damage
  int appliedBattlePhase = 0;
  std::optional<std::string> sourceCardId{};
  std::optional<std::string> displayName{};
  StatMap grantedStats{};
  StatMap grantedManifestAtk{};
  StatMap grantedManifestDef{};
  std::vector<std::string> grantedAbilities{};

  bool operator==(const ShieldInstance&) const = default;
};

}  // namespace zv
