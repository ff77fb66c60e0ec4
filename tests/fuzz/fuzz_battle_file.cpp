// A battle file as a player who edits the battles folder by hand leaves it, read as the scenario
// library reads it. The reader gives a scenario or its documented errors; a scenario it gives asks
// only for boards a match can be played on, and writing it and reading it back writes the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/json/json.h"
#include "fuzz_support.h"
#include "game/core/board/board_queries.h"
#include "scenarios/definitions/scenario_base.h"

namespace {

bool boardSideWithin(const std::optional<int>& side, int smallest) {
  return !side || (*side >= smallest && *side <= zv::kMaxBoardSide);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const auto document = tryParseJson(fuzz::textOf(data, size));
  if (!document || !document->is_object()) return 0;
  ScenarioDefinition scenario;
  try {
    scenario = ScenarioDefinition::fromJson(*document);
  } catch (const JsonTypeError&) {
    return 0;
  }
  fuzz::check(boardSideWithin(scenario.customBoardSize, std::max(kMinBoardWidth, kMinBoardHeight)),
              "a square board holds both deployment zones and fits the screen");
  fuzz::check(boardSideWithin(scenario.customBoardWidth, kMinBoardWidth), "a board's width is within its bounds");
  fuzz::check(boardSideWithin(scenario.customBoardHeight, kMinBoardHeight), "a board's height is within its bounds");

  const Json written = scenario.toJson();
  Json again;
  try {
    again = ScenarioDefinition::fromJson(written).toJson();
  } catch (const JsonTypeError&) {
    fuzz::fail("a written scenario reads back");
  }
  fuzz::check(again == written, "a written scenario reads back to the same text");
  return 0;
}
