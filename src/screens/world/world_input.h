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

}  // namespace zv::world
