#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "world/world_conditions.h"

// The confidants: the people the player builds a bond with, each standing for an arcana, some of
// them romances. A bond's rank is the world variable "link." + id, raised by dialogue.
namespace zv::world {

inline constexpr std::string_view kConfidantFolder = "assets/confidants/";

struct Confidant {
  static constexpr std::int64_t kMaxRank = 10;

  std::string id = "?";
  std::string name = "?";
  // The tarot arcana the confidant stands for, shown under the name.
  std::string arcana{};
  // Shown with a heart and pink accents.
  bool romance = false;

  // Keys "id", "name", "arcana" (texts) and "romance" (a flag); a key of the wrong kind throws
  // JsonTypeError naming it.
  static Confidant fromJson(const Json& json);

  // The world variable that holds the bond.
  std::string rankVariable() const { return "link." + id; }
  // The rank as shown: the variable truncated and held within 0 … 10, 0 when never set. The stored
  // value is never capped; only what is shown is.
  std::int64_t shownRank(const WorldVars& vars) const;

  bool operator==(const Confidant&) const = default;
};

// Every ".json" asset under "assets/confidants/", a file that cannot be read skipped without a
// word, sorted by name in UTF-16 code-unit order (capitals before small letters).
Task<std::vector<Confidant>> loadConfidants();

}  // namespace zv::world
