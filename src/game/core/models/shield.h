#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "core/text/id_sequence.h"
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

  // One post-combat tick: a decaying shield loses a point, a timed one a phase. True when it made
  // the shield run out; a timed shield without a duration and a permanent one never do.
  bool tickBattlePhase();
  bool hasBonuses() const;
  // "Permanent", "3 (decays)", "2 phases" or "∞".
  std::string durationDisplay() const;
  ShieldInstance copyForFog() const { return *this; }
  Json toJson() const;
  // "Shield(<id>: 3/5 timed [fire+shock])", "universal" without a filter.
  std::string toString() const;

  bool operator==(const ShieldInstance&) const = default;
};

// "shield_<n>" from the match's ids: unique within the match, compared only for equality.
std::string generateShieldId(IdSequence& ids);

// What the shield factories take. They check nothing: producers refuse a shield of fewer than 1
// point, or a timed one without a positive duration, before calling them.
struct ShieldOptions {
  int value = 0;
  int appliedBattlePhase = 0;
  std::optional<std::string> displayName{};
  std::optional<std::string> sourceCardId{};
  std::optional<std::vector<std::string>> manifestFilter{};
  StatMap grantedStats{};
  StatMap grantedManifestAtk{};
  StatMap grantedManifestDef{};
  std::vector<std::string> grantedAbilities{};
};

// Each names the shield from the match's ids.
ShieldInstance createPermanentShield(IdSequence& ids, ShieldOptions options);
ShieldInstance createTimedShield(IdSequence& ids, ShieldOptions options, int duration);
ShieldInstance createDecayingShield(IdSequence& ids, ShieldOptions options);

// How much of a hit the shields would take, without touching them.
struct ShieldPreview {
  int absorbed = 0;
  int remaining = 0;

  bool operator==(const ShieldPreview&) const = default;
};

}  // namespace zv
