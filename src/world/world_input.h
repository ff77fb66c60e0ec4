#pragma once

// The keys the world map listens to, as the screen hands them to its state whatever the keyboard
// layout: the arrows and W, A, S, D walk, Space talks or opens, I and M open the inventory and the
// menu, Escape closes them, "[" and "]" step through the zones.
namespace zv::world {

enum class WorldKey {
  arrowUp,
  arrowDown,
  arrowLeft,
  arrowRight,
  w,
  a,
  s,
  d,
  space,
  i,
  m,
  escape,
  bracketLeft,
  bracketRight,
  other,
};

// Whether a key went down, came up, or is held long enough for the keyboard to repeat it.
enum class KeyPhase { down, up, repeat };

struct WorldKeyEvent {
  WorldKey key = WorldKey::other;
  KeyPhase phase = KeyPhase::down;

  bool operator==(const WorldKeyEvent&) const = default;
};

// The eight keys that walk: the arrows and W, A, S, D.
constexpr bool isMoveKey(WorldKey key) {
  switch (key) {
    case WorldKey::arrowUp:
    case WorldKey::arrowDown:
    case WorldKey::arrowLeft:
    case WorldKey::arrowRight:
    case WorldKey::w:
    case WorldKey::a:
    case WorldKey::s:
    case WorldKey::d:
      return true;
    default:
      return false;
  }
}

}  // namespace zv::world
