#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The world's effect language: what a beat changes when the player moves past it, written as one
// name, an operator and a whole number ("item.health_potion+=2", "money -= 50", "link.zephyr+=1",
// "warp.academy_library=1"). The world map's dialogue handlers (settling, advancing, choosing,
// jumping, closing, the story events and the gain notices) are defined with it, in
// world_dialogue.cpp, over the screen state.
namespace zv::world {

enum class EffectOp { assign, add, subtract };

// One effect of a beat.
struct WorldEffect {
  // Letters, digits, "_" and ".": "money", "cycle", "item." + id, "link." + confidant id …
  std::string name;
  EffectOp op = EffectOp::assign;
  std::int64_t n = 0;

  bool operator==(const WorldEffect&) const = default;
};

// The effect an effect text asks for, once trimmed: a name, "=", "+=" or "-=" with optional blanks
// around it, and a decimal whole number that may be negative. None for any other text, among them
// "x ++ 1", a fraction ("x += 1.5") and a number too large for 64 bits.
std::optional<WorldEffect> parseWorldEffect(std::string_view text);

// What the operator makes of the value `old`: n, old + n or old − n, held within the 64-bit range.
std::int64_t applyEffectOp(std::int64_t old, EffectOp op, std::int64_t n);

}  // namespace zv::world
