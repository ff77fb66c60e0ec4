// The walk grid's costs per tap and per frame: a tap walk's path finding across a zone, and the
// exact point test the walkers ask several times a frame.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "core/json/json.h"
#include "core/random/random.h"
#include "world/world_collision.h"

namespace zv::world {
namespace {

// A zone of the given size at 50-pixel cells, as a zone file lays one out: a river of colliders
// across the middle with two fords, a grove of trees and rocks, and a few holes.
CollisionModel zoneModel(Size world) {
  Random random(18);
  CollisionSources sources;
  const double fordA = world.w * 0.2;
  const double fordB = world.w * 0.8;
  const double riverTop = world.h * 0.45;
  const double riverBottom = riverTop + 90;
  sources.polygons.push_back({{0, riverTop}, {fordA - 60, riverTop + 10}, {fordA - 60, riverBottom}, {0, riverBottom}});
  sources.polygons.push_back(
      {{fordA + 60, riverTop}, {fordB - 60, riverTop - 20}, {fordB - 60, riverBottom + 15}, {fordA + 60, riverBottom}});
  sources.polygons.push_back(
      {{fordB + 60, riverTop}, {world.w, riverTop}, {world.w, riverBottom}, {fordB + 60, riverBottom}});
  for (int i = 0; i < 40; ++i) {
    const Point at{random.nextDouble() * world.w, random.nextDouble() * world.h};
    sources.props.push_back({at, 50 + random.nextDouble() * 60});
  }
  for (int i = 0; i < 6; ++i) {
    const Point at{random.nextDouble() * world.w, random.nextDouble() * world.h};
    sources.objectCircles.push_back(footprintCircle(at, 60 + random.nextDouble() * 40));
  }
  for (int i = 0; i < 4; ++i)
    sources.holes.push_back(
        {{random.nextDouble() * world.w, random.nextDouble() * world.h}, 60 + random.nextDouble() * 60});
  return buildCollision(Json::object(), world, sources);
}

// From the bottom-left corner to the top-right one, through the far ford.
void findPathAcross(benchmark::State& state, Size world) {
  const CollisionModel model = zoneModel(world);
  const Point from{60, world.h - 60};
  const Point to{world.w - 60, 60};
  std::size_t waypoints = 0;
  for (auto _ : state) {
    const std::vector<Point> path = findPath(model, from, to);
    waypoints = path.size();
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["cells"] = static_cast<double>(model.navGrid.cellCount());
  state.counters["waypoints"] = static_cast<double>(waypoints);
  if (waypoints == 0) state.SkipWithError("no way across the zone");
}

// The default zone size, 40 × 28 cells.
void FindPathAcrossAZone(benchmark::State& state) { findPathAcross(state, {2000, 1400}); }
BENCHMARK(FindPathAcrossAZone)->Unit(benchmark::kMicrosecond);

// A large zone of 120 × 80 cells.
void FindPathAcrossALargeZone(benchmark::State& state) { findPathAcross(state, {6000, 4000}); }
BENCHMARK(FindPathAcrossALargeZone)->Unit(benchmark::kMicrosecond);

// One exact point test among the zone's colliders and circles, as each walker's move asks up to
// three times a frame.
void IsBlockedInAZone(benchmark::State& state) {
  const CollisionModel model = zoneModel({2000, 1400});
  Random random(7);
  std::vector<Point> points;
  for (int i = 0; i < 1024; ++i) points.push_back({random.nextDouble() * 2000, random.nextDouble() * 1400});
  std::size_t i = 0;
  int blocked = 0;
  for (auto _ : state) {
    blocked += model.isBlocked(points[i++ & 1023]) ? 1 : 0;
    benchmark::DoNotOptimize(blocked);
  }
  state.counters["circles"] = static_cast<double>(model.circles.size());
}
BENCHMARK(IsBlockedInAZone)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zv::world
