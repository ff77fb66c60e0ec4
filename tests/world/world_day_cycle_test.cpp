/*
 * Covers how a moment of the day gets its name and its colours. Phases and keyframes are two
 * separate lists, each stretched over the slots of a day: phases give the slot's name, with a
 * Roman numeral when one phase spans several slots, and keyframes give colours that are blended in
 * between. The early tests take numerals, names, colour parsing and blending one by one; the last
 * drives them together from a calendar and a cycle number that counts from 1 across days.
 */
#include "world/world_day_cycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/record_json.h"
#include "world/world_calendar.h"

namespace zv::world {
namespace {

using test::readRecord;
using test::typeErrorPath;

const std::vector<std::string> kPhases = {"Morning", "Evening", "Night"};

// Numbers outside 1 to 3999 come back as plain decimal digits. 1994 splits into M, CM, XC and IV.
TEST(RomanNumeral, WritesTheSubtractiveNumeralFrom1To3999) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {1, "I"},    {2, "II"},   {4, "IV"},         {9, "IX"},           {14, "XIV"}, {40, "XL"}, {90, "XC"},
      {400, "CD"}, {900, "CM"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {0, "0"},    {-3, "-3"}, {4000, "4000"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(romanNumeral(n), text) << n;
}

// Slots count from 0, and the expected phase index fits slot * phases / baseSlots rounded down:
// with 3 phases on 4 slots, slots 0 to 3 give 0, 0, 1, 2. A slot at or past baseSlots takes the
// leap name, or "Leap Cycle" if none is set; without phases it is just numbered on, as in "Cycle
// 4".
TEST(WorldCycleName, SpreadsThePhasesOverTheRegularSlots) {
  const std::optional<std::string> noLeap;
  const struct {
    std::vector<std::string> phases;
    std::optional<std::string> leapPhase;
    std::int64_t slot;
    std::int64_t slots;
    std::int64_t baseSlots;
    const char* name;
  } cases[] = {
      {{}, noLeap, 0, 3, 3, "Cycle 1"},
      {{}, noLeap, 3, 4, 3, "Cycle 4"},
      // Day length 4: Morning I, Morning II, Evening, Night.
      {kPhases, noLeap, 0, 4, 4, "Morning I"},
      {kPhases, noLeap, 1, 4, 4, "Morning II"},
      {kPhases, noLeap, 2, 4, 4, "Evening"},
      {kPhases, noLeap, 3, 4, 4, "Night"},
      // Day length 3: one slot each.
      {kPhases, noLeap, 0, 3, 3, "Morning"},
      {kPhases, noLeap, 1, 3, 3, "Evening"},
      {kPhases, noLeap, 2, 3, 3, "Night"},
      // Day length 3.5: the fourth slot of a longer day.
      {kPhases, noLeap, 2, 4, 3, "Night"},
      {kPhases, noLeap, 3, 4, 3, "Leap Cycle"},
      {kPhases, std::string("Witching Hour"), 3, 4, 3, "Witching Hour"},
      // More phases than slots: the slots take every other one.
      {{"Dawn", "Noon", "Dusk", "Night"}, noLeap, 0, 2, 2, "Dawn"},
      {{"Dawn", "Noon", "Dusk", "Night"}, noLeap, 1, 2, 2, "Dusk"},
      {{"Day"}, noLeap, 5, 6, 6, "Day VI"},
      {{"Day"}, noLeap, 0, 1, 0, "Leap Cycle"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << index++);
    EXPECT_EQ(worldCycleName(c.phases, c.leapPhase, c.slot, c.slots, c.baseSlots), c.name);
  }
}

TEST(CycleDef, ReadsTheFourColoursAndTheName) {
  const auto dusk = readRecord<CycleDef>(
      R"({"name": "Dusk", "skyTop": "#203050", "skyBottom": "80FF8040", "horizon": " #5A4A3A ", "ground": "nope"})");
  EXPECT_EQ(dusk.name, "Dusk");
  EXPECT_EQ(dusk.skyTop, 0xFF203050u);
  EXPECT_EQ(dusk.skyBottom, 0x80FF8040u);
  EXPECT_EQ(dusk.horizon, 0xFF5A4A3Au);
  // "nope" is a string but no colour, so ground keeps its default; a value that is not a string is
  // a type error instead, as checked below.
  EXPECT_EQ(dusk.ground, 0xFF3F5D3Au);
  EXPECT_EQ(readRecord<CycleDef>("{}"), CycleDef{});
  EXPECT_EQ(CycleDef{}.name, "Day");
  EXPECT_EQ(CycleDef{}.skyTop, 0xFF9FC6E0u);
  EXPECT_EQ(CycleDef{}.skyBottom, 0xFFDCEAD0u);
  EXPECT_EQ(CycleDef{}.horizon, 0xFF7FA86Au);
  for (const char* key : {"name", "skyTop", "skyBottom", "horizon", "ground"})
    EXPECT_EQ(typeErrorPath([&] { CycleDef::fromJson(Json{{key, 3}}); }), key);
}

// Only six digits gain an opaque alpha: "#FFF" stays 0x00000FFF. Longer values keep their low 32
// bits, so "1FFFFFFFF" gives 0xFFFFFFFF, until 17 digits are too many and the fallback is used. A
// sign or an 0x prefix is refused.
TEST(Hex, ReadsSixOrEightDigitsWithOrWithoutTheHash) {
  constexpr Argb kFallback = 0x12345678;
  const std::vector<std::pair<const char*, Argb>> cases = {
      {"#FF0000", 0xFFFF0000},   {"ff0000", 0xFFFF0000},
      {"#80FF0000", 0x80FF0000}, {"##00ff00#", 0xFF00FF00},
      {" #0000FF ", 0xFF0000FF}, {"#FFF", 0x00000FFF},
      {"#0", 0x00000000},        {"1FFFFFFFF", 0xFFFFFFFF},
      {"#GG0000", kFallback},    {"", kFallback},
      {"#", kFallback},          {"-FF", kFallback},
      {"0x00FF00", kFallback},   {"12345678901234567", kFallback},
  };
  for (const auto& [text, color] : cases) EXPECT_EQ(hex(text, kFallback), color) << text;
}

// The colours follow the name in the order skyTop, skyBottom, horizon, ground, with alpha in the
// top byte. Some alphas differ between dawn and noon so that blending them can be seen.
const CycleDef kDawn{"Dawn", 0xFF000000, 0x00000000, 0xFF102030, 0x80FFFFFF};
const CycleDef kNoon{"Noon", 0xFFFFFFFF, 0xFF808080, 0xFF203040, 0x80000000};
const CycleDef kNight{"Night", 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000};

// The palette is taken by value, so the shared constants stay unchanged. It is needed because a
// blended palette carries the name passed in, not that of a keyframe.
CycleDef named(CycleDef palette, std::string name) {
  palette.name = std::move(name);
  return palette;
}

// Three keyframes sit at 0, 0.5 and 1. Positions outside that range stop at the nearest end, and
// NaN counts as the start.
TEST(LerpCyclePalette, BlendsBetweenKeyframesSpreadOverTheDay) {
  const std::vector<CycleDef> day{kDawn, kNoon, kNight};
  EXPECT_EQ(lerpCyclePalette(day, "Now", 0), named(kDawn, "Now"));
  EXPECT_EQ(lerpCyclePalette(day, "Now", 0.5), named(kNoon, "Now"));
  EXPECT_EQ(lerpCyclePalette(day, "Now", 1), named(kNight, "Now"));
  EXPECT_EQ(lerpCyclePalette(day, "Now", -3), named(kDawn, "Now"));
  EXPECT_EQ(lerpCyclePalette(day, "Now", 7), named(kNight, "Now"));
  EXPECT_EQ(lerpCyclePalette(day, "Now", std::nan("")), named(kDawn, "Now"));
  // A quarter of the day is halfway from dawn to noon, alpha included.
  const CycleDef quarter = lerpCyclePalette(day, "Now", 0.25);
  // Each channel is blended alone and rounded: 00 to FF halves to 127.5, which becomes 80 in hex,
  // and 10 to 20 gives 18.
  EXPECT_EQ(quarter.skyTop, 0xFF808080u);
  EXPECT_EQ(quarter.skyBottom, 0x80404040u);
  EXPECT_EQ(quarter.horizon, 0xFF182838u);
  EXPECT_EQ(quarter.ground, 0x80808080u);
}

// A single keyframe has no neighbour to blend with, so its colours hold at any position; an empty
// list gives the default colours under the given name.
TEST(LerpCyclePalette, OneKeyframeShowsAllDay) {
  for (const double t : {0.0, 0.3, 1.0}) EXPECT_EQ(lerpCyclePalette({kNoon}, "Evening", t), named(kNoon, "Evening"));
  EXPECT_EQ(lerpCyclePalette({}, "Evening", 0.5), named(CycleDef{}, "Evening"));
}

TEST(CyclePaletteFor, NamesTheSlotAndSpreadsTheKeyframesOverEachDay) {
  WorldCalendar calendar;
  const std::vector<CycleDef> day{kDawn, kNoon, kNight};
  EXPECT_EQ(cyclePaletteFor({}, kPhases, std::nullopt, calendar, 1), std::nullopt);
  // Three slots a day: dawn, noon and night, named after the keyframes without phases.
  EXPECT_EQ(cyclePaletteFor(day, {}, std::nullopt, calendar, 1), kDawn);
  EXPECT_EQ(cyclePaletteFor(day, {}, std::nullopt, calendar, 2), kNoon);
  // Cycle 6 is the third slot of the second day, so the keyframes start over with each day.
  EXPECT_EQ(cyclePaletteFor(day, {}, std::nullopt, calendar, 6), kNight);

  // Four slots and three phases: the colours still run from the first keyframe to the last.
  calendar.dayLength = 4;
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 1), named(kDawn, "Morning I"));
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 4), named(kNight, "Night"));
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 2)->name, "Morning II");

  // A one-slot day shows the first keyframe.
  calendar.dayLength = 1;
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 9), named(kDawn, "Morning"));
  // A day length too short to count is one cycle, a regular day rather than a leap one.
  calendar.dayLength = 0.001;
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 3)->name, "Morning");

  // A longer day under 3.5 ends with the leap slot.
  calendar.dayLength = 3.5;
  // At 3.5 the first day has three slots, cycles 1 to 3, and the second has four, cycles 4 to 7.
  // Both days end on the night colours because the keyframes stretch over the slots that day
  // really has; only the name tells the leap slot apart.
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::string("Gloam"), calendar, 7), named(kNight, "Gloam"));
  EXPECT_EQ(cyclePaletteFor(day, kPhases, std::nullopt, calendar, 3), named(kNight, "Night"));
}

}  // namespace
}  // namespace zv::world
