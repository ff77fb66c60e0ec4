/*
 * Turns a cycle of a zone's calendar into a phase name and a set of colours. The calendar places
 * the cycle in a slot of its day; the slot picks the name, and its share of the day picks a blend
 * of two neighbouring keyframes. The name counts against the regular day length, while the blend
 * runs over the day's actual length. No state is kept between calls.
 */
#include "world/world_day_cycle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/color/hex_color.h"
#include "core/text/text_utils.h"
#include "world/world_calendar.h"

namespace zv::world {
namespace {

// Slot numbers beyond any day a zone describes, so that the phase arithmetic never
// overflows.
constexpr std::int64_t kMostSlots = std::int64_t{1} << 31;

std::uint32_t channel(Argb color, int shift) { return (color >> shift) & 0xFFu; }

// Mixes the four eight-bit channels separately, alpha included, because mixing the packed number
// would carry from one channel into the next. f is expected in 0..1; 0x00 and 0xFF at 0.5 make
// 127.5, which lround takes to 128, or 0x80.
Argb lerpColor(Argb a, Argb b, double f) {
  Argb out = 0;
  for (const int shift : {24, 16, 8, 0}) {
    const double from = channel(a, shift);
    const double to = channel(b, shift);
    const auto mixed = static_cast<std::uint32_t>(std::lround(from + (to - from) * f));
    out |= std::min<std::uint32_t>(mixed, 0xFF) << shift;
  }
  return out;
}

}  // namespace

CycleDef CycleDef::fromJson(const Json& json) {
  const JsonReader r(json, "CycleDef");
  const CycleDef defaults;
  return CycleDef{
      .name = r.text("name", defaults.name),
      .skyTop = readColor(r, "skyTop", defaults.skyTop),
      .skyBottom = readColor(r, "skyBottom", defaults.skyBottom),
      .horizon = readColor(r, "horizon", defaults.horizon),
      .ground = readColor(r, "ground", defaults.ground),
  };
}

Argb hex(std::string_view text, Argb fallback) {
  std::string digits;
  // Drops '#' wherever it stands, not just at the front; blanks are trimmed afterwards.
  for (const char c : text)
    if (c != '#') digits += c;
  return argbFromHexDigits(trimWhitespace(digits)).value_or(fallback);
}

Argb readColor(const JsonReader& reader, std::string_view key, Argb fallback) {
  const std::optional<std::string> text = reader.optionalText(key);
  return text ? hex(*text, fallback) : fallback;
}

std::string romanNumeral(std::int64_t n) {
  if (n < 1 || n > 3999) return std::to_string(n);
  static constexpr std::pair<int, const char*> kNumerals[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string out;
  // The table runs from large to small and holds the subtractive pairs as entries of their own, so
  // repeated subtraction is enough: 1994 gives M, CM, XC, IV.
  for (const auto& [value, letters] : kNumerals) {
    for (; n >= value; n -= value) out += letters;
  }
  return out;
}

std::string worldCycleName(const std::vector<std::string>& phases, const std::optional<std::string>& leapPhase,
                           std::int64_t slot, std::int64_t slots, std::int64_t baseSlots) {
  slot = std::clamp(slot, -kMostSlots, kMostSlots);
  if (phases.empty()) return "Cycle " + std::to_string(slot + 1);
  if (baseSlots < slots && slot >= baseSlots) return leapPhase.value_or("Leap Cycle");
  const std::int64_t b = std::clamp<std::int64_t>(baseSlots, 1, kMostSlots);
  const auto n = static_cast<std::int64_t>(phases.size());
  // Phase g covers the slots from ceil(b*g/n) up to, but not including, ceil(b*(g+1)/n). With 3
  // phases over 4 slots, slot 1 gives g = 3/4 = 0, first 0 and next 2, hence the numeral II; slot
  // 2 gives g = 1, first 2 and next 3, hence no numeral.
  const std::int64_t g = std::clamp<std::int64_t>(slot * n / b, 0, n - 1);
  const std::int64_t first = (n + b * g - 1) / n;
  const std::int64_t next = (n + b * (g + 1) - 1) / n;
  const std::string& phase = phases[static_cast<std::size_t>(g)];
  if (next - first > 1) return phase + " " + romanNumeral(slot - first + 1);
  return phase;
}

CycleDef lerpCyclePalette(const std::vector<CycleDef>& cycles, std::string name, double t) {
  if (cycles.empty()) return CycleDef{.name = std::move(name)};
  if (cycles.size() == 1) {
    CycleDef only = cycles.front();
    only.name = std::move(name);
    return only;
  }
  const auto m = static_cast<double>(cycles.size());
  // A NaN t fails the comparison and counts as 0.
  const double p = (t >= 0.0 ? std::min(t, 1.0) : 0.0) * (m - 1.0);
  // The pair starts at the second-last keyframe at the latest, so t = 1 reads the last pair with f
  // = 1 instead of running past the end. With 3 keyframes, t = 0.75 gives p = 1.5, i = 1 and f =
  // 0.5.
  const double i = std::clamp(std::floor(p), 0.0, m - 2.0);
  const double f = p - i;
  const CycleDef& a = cycles[static_cast<std::size_t>(i)];
  const CycleDef& b = cycles[static_cast<std::size_t>(i) + 1];
  return CycleDef{
      .name = std::move(name),
      .skyTop = lerpColor(a.skyTop, b.skyTop, f),
      .skyBottom = lerpColor(a.skyBottom, b.skyBottom, f),
      .horizon = lerpColor(a.horizon, b.horizon, f),
      .ground = lerpColor(a.ground, b.ground, f),
  };
}

std::optional<CycleDef> cyclePaletteFor(const std::vector<CycleDef>& cycles,
                                        const std::vector<std::string>& cyclePhases,
                                        const std::optional<std::string>& leapPhase, const WorldCalendar& calendar,
                                        std::int64_t cycle) {
  if (cycles.empty()) return std::nullopt;
  const CalendarDay at = calendar.dayAt(cycle);
  std::vector<std::string> phases = cyclePhases;
  if (phases.empty())
    for (const CycleDef& keyframe : cycles) phases.push_back(keyframe.name);
  std::string name = worldCycleName(phases, leapPhase, at.slot, at.slots, calendar.baseSlots());
  // A one-slot day would divide by zero, so it takes the first keyframe.
  const double t = at.slots > 1 ? static_cast<double>(at.slot) / static_cast<double>(at.slots - 1) : 0.0;
  return lerpCyclePalette(cycles, std::move(name), t);
}

}  // namespace zv::world
