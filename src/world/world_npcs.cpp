/*
 * Builds the people of a zone from their JSON files, walks them along their waypoints and puts
 * them in place for a time of day. A person carries their own walking state: the waypoint index,
 * the direction, the wait left and the engaged flag, which halts them altogether. Each call of
 * tickNpcs either counts down a wait, takes one step or arrives, and advanceNpcWaypoint picks the
 * next stop once a wait is over. The last functions read the cycle, its name and its day for the
 * rest of the world.
 */
#include "world/world_npcs.h"

#include <cmath>
#include <exception>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "world/world_beats.h"
#include "world/world_collision.h"
#include "world/world_day_cycle.h"

namespace zv::world {
namespace {

// A distance below which a walker counts as standing on its target and keeps its facing.
constexpr double kStandingStill = 0.001;

Point readPoint(const JsonReader& r) { return {r.requiredReal("x"), r.requiredReal("y")}; }

// The facing a waypoint asks for on arrival; the origin for none.
Point faceDirection(const std::optional<std::string>& face) {
  if (!face) return {};
  if (*face == "up") return {0.0, -1.0};
  if (*face == "down") return {0.0, 1.0};
  if (*face == "left") return {-1.0, 0.0};
  if (*face == "right") return {1.0, 0.0};
  // An unknown word gives the same origin as no word, which tickNpcs reads as keeping the walking
  // direction.
  return {};
}

}  // namespace

Waypoint Waypoint::fromJson(const Json& json) {
  const JsonReader r(json, "Waypoint");
  return Waypoint{
      .position = readPoint(r),
      .pauseMs = r.integer("pauseMs", 0),
      .face = r.optionalText("face"),
      .emote = r.optionalText("emote"),
  };
}

Npc Npc::fromJson(const Json& json) {
  const JsonReader r(json, "Npc");
  // Supplies the fallback for each missing key, so the defaults stand only in the struct.
  const Npc defaults;
  // Checked for their kind like every other key; the loader has already matched "zone".
  r.optionalText("id");
  // The results are dropped; the calls are made for the error they raise on a wrong kind.
  r.optionalText("zone");
  Npc npc;
  // Read before the spawn, because the first waypoint is the starting place when no spawn is
  // given.
  npc.path = r.recordList<Waypoint>("path");
  const std::optional<Json> spawn = r.optionalMap("spawn");
  if (spawn) {
    try {
      npc.position = readPoint(JsonReader(*spawn, "Spawn"));
    } catch (const JsonTypeError& e) {
      // The inner reader knows only "Spawn"; the error is rethrown so that it names the person's
      // record and the key within it.
      throw e.nestedIn(r.recordName(), "spawn");
    }
  } else if (!npc.path.empty()) {
    npc.position = npc.path.front().position;
  }
  npc.name = r.text("name", defaults.name);
  npc.kind = r.text("kind", defaults.kind);
  npc.color = readColor(r, "color", defaults.color);
  npc.speed = r.real("speed", defaults.speed);
  npc.pathMode = r.text("pathMode", defaults.pathMode);
  npc.dialogue = readBeats(r, "dialogue");
  const Json schedule = r.map("schedule");
  for (const auto& entry : schedule.items()) {
    try {
      if (!entry.value().is_object()) r.fail("schedule." + entry.key(), "map", entry.value());
      npc.schedule.insert_or_assign(entry.key(), readPoint(JsonReader(entry.value(), "Spot")));
    } catch (const JsonTypeError& e) {
      // An error raised by r.fail already names the full key and passes unchanged; only one from
      // reading the spot's coordinates needs the key added.
      if (e.record() != "Spot") throw;
      throw e.nestedIn(r.recordName(), "schedule." + entry.key());
    }
  }
  npc.showIf = r.optionalText("showIf");
  return npc;
}

std::string zoneIdOfPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last ending goes: "a.b.json" gives "a.b", and a name without it is kept whole.
  if (name.ends_with(".json")) name.remove_suffix(5);
  return std::string(name);
}

// The id is taken by value so that the coroutine owns it for as long as it runs.
Task<std::vector<Npc>> loadNpcsOf(std::string zoneId) {
  std::vector<Npc> npcs;
  try {
    const AssetBundle& assets = AssetBundle::instance();
    for (const std::string& path : assets.listAssets(kNpcFolder)) {
      if (!path.starts_with(kNpcFolder) || !path.ends_with(".json")) continue;
      try {
        const std::optional<std::string> text = assets.loadText(path);
        if (!text) continue;
        const std::optional<Json> document = tryParseJson(*text);
        if (!document || !document->is_object()) continue;
        const auto zone = document->find("zone");
        // Compared before the person is built, so files of other zones are not decoded further.
        if (zone == document->end() || !zone->is_string() || zone->get<std::string>() != zoneId) continue;
        // A throw while building leaves the list as it was, and the loop goes on with the next
        // file.
        npcs.push_back(Npc::fromJson(*document));
      } catch (const std::exception&) {
        continue;
      }
    }
  } catch (const std::exception&) {
    // Without a listing the zone has nobody.
    npcs.clear();
  }
  co_return npcs;
}

void advanceNpcWaypoint(Npc& npc) {
  const std::size_t n = npc.path.size();
  if (n <= 1) return;
  if (npc.pathMode == "pingpong") {
    // Signed, because a step back from index 0 gives −1. With three waypoints, index 2 and
    // direction +1, the next would be 3, so the direction turns and the index becomes 1. At least
    // two waypoints are needed for the turned step to be in range, which the early return sees to.
    const auto next = static_cast<std::int64_t>(npc.waypointIndex) + npc.waypointDir;
    if (next < 0 || next >= static_cast<std::int64_t>(n)) npc.waypointDir = -npc.waypointDir;
    npc.waypointIndex = static_cast<std::size_t>(static_cast<std::int64_t>(npc.waypointIndex) + npc.waypointDir);
  } else if (npc.pathMode == "once") {
    if (npc.waypointIndex < n - 1) ++npc.waypointIndex;
  } else {
    npc.waypointIndex = (npc.waypointIndex + 1) % n;
  }
}

void tickNpcs(std::vector<std::shared_ptr<Npc>>& npcs, const Zone& zone, double dt) {
  for (const std::shared_ptr<Npc>& person : npcs) {
    Npc& npc = *person;
    // An engaged person's wait does not run down either; it resumes where it stood.
    if (npc.engaged || npc.pathMode == "static" || npc.path.empty()) continue;
    if (npc.pauseLeft > 0.0) {
      // Seconds to milliseconds: a step of 1/60 s takes about 16.7 off the wait.
      npc.pauseLeft -= 1000.0 * dt;
      if (npc.pauseLeft <= 0.0) {
        npc.emote.reset();
        advanceNpcWaypoint(npc);
      }
      // The step that ends a wait does not walk as well; walking starts with the next call.
      continue;
    }
    // The remainder keeps the index within the path even if it was set beyond its end.
    const Waypoint& target = npc.path[npc.waypointIndex % npc.path.size()];
    const Point v = target.position - npc.position;
    const double d = lengthOf(v);
    if (d > kStandingStill) npc.facing = v * (1.0 / d);
    const double step = npc.speed * dt;
    // At the default 90 pixels a second, a step of 1/60 s covers 1.5 pixels; a waypoint that near
    // or nearer is reached now.
    if (d > step) {
      npc.position = slideMove(zone.collision, zone.worldSize, npc.position, v * (step / d));
      continue;
    }
    // Arrived: exactly on the waypoint, whatever stands there.
    npc.position = target.position;
    const Point face = faceDirection(target.face);
    if (face != Point{}) npc.facing = face;
    // Copied even when empty, so nothing shown at an earlier stop lingers.
    npc.emote = target.emote;
    npc.pauseLeft = static_cast<double>(target.pauseMs);
    if (npc.pauseLeft <= 0.0) {
      npc.emote.reset();
      // What is left of the step is not spent on the next stretch, unlike the player's walk.
      advanceNpcWaypoint(npc);
    }
  }
}

void applyNpcSchedules(std::vector<std::shared_ptr<Npc>>& npcs, const std::string& phase) {
  for (const std::shared_ptr<Npc>& person : npcs) {
    const auto spot = person->schedule.find(phase);
    // A phase the schedule does not name leaves the person where they are, still walking.
    if (spot == person->schedule.end()) continue;
    person->position = spot->second;
    // The direction is not reset: a ping-pong walker still set to −1 turns round at index 0 by
    // itself.
    person->waypointIndex = 0;
    person->pauseLeft = 0.0;
  }
}

std::int64_t currentCycle(const WorldVars& vars) {
  // Only a missing variable counts as 1; a stored 0 is returned as 0.
  if (!vars.contains("cycle")) return 1;
  return worldVarAsInt(vars, "cycle");
}

std::string timeOfDayIn(const Zone* zone, std::int64_t cycle) {
  if (zone != nullptr) {
    if (const std::optional<CycleDef> palette = zone->cycleFor(cycle)) return palette->name;
  }
  return "Cycle " + std::to_string(cycle);
}

std::int64_t currentDayIn(const Zone* zone, std::int64_t cycle) {
  if (zone == nullptr) return 0;
  return zone->calendar.dayAt(cycle).day;
}

}  // namespace zv::world
