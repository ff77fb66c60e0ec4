/*
 * Describes a remembered unit as text and turns the age of a sighting into a confidence that falls
 * in steps.
 */
#include "game/fog_memory.h"

#include <cmath>

#include <fmt/format.h>

namespace zv {

std::string AIUnitMemory::toString() const {
  const std::string head = fmt::format("AIUnitMemory({} @ {}", unit->card->name, position.toString());
  if (isVisible) return head + ", VISIBLE)";
  // Truncates, so 0.999 prints as 99%.
  return fmt::format("{}, FOGGED, {}% conf)", head, static_cast<int>(std::trunc(confidence * 100.0)));
}

double foggedConfidenceForAge(int turnsAgo) {
  if (turnsAgo <= 0) return 1.0;
  if (turnsAgo == 1) return 0.9;
  if (turnsAgo == 2) return 0.8;
  if (turnsAgo == 3) return 0.7;
  // Ages 4 and 5 share this step.
  if (turnsAgo <= 5) return 0.5;
  if (turnsAgo <= 7) return 0.3;
  if (turnsAgo <= 10) return 0.2;
  return 0.1;
}

}  // namespace zv
