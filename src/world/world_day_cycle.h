#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/argb.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"

// The day cycle of a zone: the name of the phase of the day a cycle falls in, and the sky and ground
// colours of the moment, blended between the zone's palette keyframes across the day.
namespace zv::world {

struct WorldCalendar;

// One palette keyframe of a zone's day, in the day's order.
struct CycleDef {
  std::string name = "Day";
  Argb skyTop = 0xFF9FC6E0;
  Argb skyBottom = 0xFFDCEAD0;
  Argb horizon = 0xFF7FA86A;
  Argb ground = 0xFF3F5D3A;

  // Keys "name", "skyTop", "skyBottom", "horizon" and "ground", each a colour text (`hex`); missing
  // or null keys take their defaults, a key that is not a text throws JsonTypeError naming it.
  static CycleDef fromJson(const Json& json);

  bool operator==(const CycleDef&) const = default;
};

// A colour text of a world file: "#RRGGBB" (opaque) or "#AARRGGBB", the "#" optional. Any other
// length is read as written, so the short form "#FFF" is fully transparent; a text that is not
// hexadecimal gives `fallback`.
Argb hex(std::string_view text, Argb fallback);
// The colour text at `key` through `hex`; missing or null gives `fallback`, and a value that is not
// a text throws JsonTypeError naming the key.
Argb readColor(const JsonReader& reader, std::string_view key, Argb fallback);

// The decimal text below 1 and above 3999, else the numeral: 4 is "IV", 1994 is "MCMXCIV".
std::string romanNumeral(std::int64_t n);

// The name of slot `slot` of a day of `slots` slots, where a regular day has `baseSlots`: "Cycle 2"
// without phases; the leap phase ("Leap Cycle" without one) for the extra slot of a longer day;
// otherwise the phases spread evenly over the regular slots, with a numeral where one phase covers
// several: Morning I, Morning II, Evening, Night.
std::string worldCycleName(const std::vector<std::string>& phases, const std::optional<std::string>& leapPhase,
                           std::int64_t slot, std::int64_t slots, std::int64_t baseSlots);

// The palette at `t` (held in 0..1) of the day, between the keyframes spread evenly over it, under
// `name`. One keyframe gives its colours at every t; no keyframe gives the default palette.
CycleDef lerpCyclePalette(const std::vector<CycleDef>& cycles, std::string name, double t);

// A zone's palette at a cycle: none without keyframes. The day's first slot shows the first
// keyframe and its last slot the last; the name comes from `cyclePhases`, or from the keyframes'
// names when there are none.
std::optional<CycleDef> cyclePaletteFor(const std::vector<CycleDef>& cycles,
                                        const std::vector<std::string>& cyclePhases,
                                        const std::optional<std::string>& leapPhase, const WorldCalendar& calendar,
                                        std::int64_t cycle);

}  // namespace zv::world
