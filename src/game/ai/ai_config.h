#pragma once

#include "core/text/enum_table.h"

namespace zv {

// How a computer opponent plays its side: not at all, only passing its turns, picking its moves at
// random, or the full scored opponent.
enum class AIMode { skip, passive, random, basic };

inline constexpr auto kAIModeTable = makeEnumTable<AIMode, 4>(
    "AIMode",
    {{{AIMode::skip, "skip"}, {AIMode::passive, "passive"}, {AIMode::random, "random"}, {AIMode::basic, "basic"}}});

// The settings of a computer opponent, a plain value. A match owner starts with `AIConfig{}`, which
// plays nothing, and a match with a computer side switches to `AIConfig::matchDefaults()` before the
// opponent is built.
struct AIConfig {
  AIMode mode = AIMode::skip;
  // The pause between two computer actions, and the shorter one while it thinks over a choice.
  int delayMs = 0;
  int thinkDelayMs = 0;
  // 0 plays safe, 1 attacks whatever it can.
  double aggression = 0.5;
  bool useSpells = true;
  bool useAbilities = true;
  // Keeps reactive spells in hand for the response windows instead of casting them in the main phase.
  bool holdReactiveSpells = false;
  int maxUnitsPerTurn = 2;
  // The share of a unit's hit points below which it falls back, and the share of a structure's
  // below which it is defended.
  double retreatThreshold = 0.3;
  double structureThreshold = 0.5;

  // The settings a computer opponent of a match plays with.
  static AIConfig matchDefaults() {
    return AIConfig{.mode = AIMode::basic,
                    .delayMs = 600,
                    .thinkDelayMs = 300,
                    .aggression = 0.6,
                    .useSpells = true,
                    .useAbilities = true,
                    .holdReactiveSpells = true,
                    .maxUnitsPerTurn = 2,
                    .retreatThreshold = 0.35,
                    .structureThreshold = 0.5};
  }

  // The settings a computer opponent built without any plays with: the scored opponent at a
  // 500 ms pace, holding reactive spells, two summons a turn.
  static AIConfig controllerDefaults() {
    return AIConfig{.mode = AIMode::basic,
                    .delayMs = 500,
                    .thinkDelayMs = 250,
                    .aggression = 0.5,
                    .useSpells = true,
                    .useAbilities = true,
                    .holdReactiveSpells = true,
                    .maxUnitsPerTurn = 2,
                    .retreatThreshold = 0.3,
                    .structureThreshold = 0.5};
  }

  friend bool operator==(const AIConfig&, const AIConfig&) = default;
};

}  // namespace zv
