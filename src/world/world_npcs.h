#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/color/argb.h"
#include "core/json/json.h"
#include "game/story/story_script.h"
#include "world/world_conditions.h"
#include "world/world_geometry.h"
#include "world/world_zone.h"

// The people of a zone: who they are, where they walk, pause and stand at each time of day, and
// what they say. One JSON file each under "assets/npcs/", loaded where its "zone" names the zone
// the player is in.
namespace zv::world {

inline constexpr std::string_view kNpcFolder = "assets/npcs/";

// One stop of a walk.
struct Waypoint {
  Point position;
  // How long the walker waits on arrival.
  std::int64_t pauseMs = 0;
  // "up", "down", "left" or "right": the facing on arrival; anything else keeps the walking one.
  std::optional<std::string> face{};
  // Shown over the walker while it waits ("music" shows a note).
  std::optional<std::string> emote{};

  // "x" and "y" required; "pauseMs" truncated. A key of the wrong kind throws JsonTypeError.
  static Waypoint fromJson(const Json& json);
  bool operator==(const Waypoint&) const = default;
};

struct Npc {
  static constexpr double kInteractR = 40.0;

  std::string name = "NPC";
  // "npc" and "ghost" are drawn as figures, any other kind as an object of that kind.
  std::string kind = "npc";
  Argb color = 0xFF8A6DB0;
  // World pixels a second.
  double speed = 90.0;
  // "static", "once", "pingpong"; any other word loops.
  std::string pathMode = "loop";
  std::vector<Waypoint> path{};
  std::vector<StoryBeat> dialogue{};
  // Phase name → where the person stands from that phase on.
  tsl::ordered_map<std::string, Point> schedule{};
  // Seen and spoken to only while this world condition holds.
  std::optional<std::string> showIf{};

  // Where the person is now: "spawn", else the first waypoint, else the origin.
  Point position{};
  Point facing{0.0, 1.0};
  std::size_t waypointIndex = 0;
  // The step of a ping-pong walk, +1 or −1.
  int waypointDir = 1;
  // Milliseconds still to wait at the waypoint reached.
  double pauseLeft = 0.0;
  // Holds still: the player walks up to them or talks to them.
  bool engaged = false;
  std::optional<std::string> emote{};

  // Every key but "id" and "zone" of an NPC file (those are checked for their kind only); a key of
  // the wrong kind or a missing coordinate throws JsonTypeError naming it. An unreadable colour
  // text gives the default colour.
  static Npc fromJson(const Json& json);

  Point interactPos() const { return position; }
  double interactR() const { return kInteractR; }

  bool operator==(const Npc&) const = default;
};

// The zone id of a zone asset path: the file name without ".json" ("assets/world_maps/earth.json"
// is "earth").
std::string zoneIdOfPath(std::string_view path);

// Every NPC file under "assets/npcs/" whose "zone" is `zoneId`, in listing order, each at its
// start. A file that cannot be read, decoded or built is skipped without a word; without a listing
// there is nobody.
Task<std::vector<Npc>> loadNpcsOf(std::string zoneId);

// The next waypoint by the path mode: a loop goes round, a ping-pong turns at either end, a "once"
// walk stays at its last waypoint; a path of one waypoint or none keeps its index.
void advanceNpcWaypoint(Npc& npc);

// One frame of walking, `dt` seconds long, for everyone but the engaged, the still ("static") and
// those without a path: a wait counts down, else a step of speed × dt toward the waypoint through
// `slideMove` (a wall stops it; it tries again next frame), landing exactly on the waypoint when
// that is at most a step away, taking its facing, emote and pause, and walking on at once when it
// has no pause.
void tickNpcs(std::vector<std::shared_ptr<Npc>>& npcs, const Zone& zone, double dt);

// Places everyone whose schedule names `phase` at their spot, back at the start of their walk.
void applyNpcSchedules(std::vector<std::shared_ptr<Npc>>& npcs, const std::string& phase);

// The world's cycle: the variable "cycle" as a whole number, 1 when it was never set.
std::int64_t currentCycle(const WorldVars& vars);

// The name of the time of day: the zone's palette name for the cycle, else "Cycle <n>".
std::string timeOfDayIn(const Zone* zone, std::int64_t cycle);

// The day of the zone's calendar for the cycle; 0 without a zone.
std::int64_t currentDayIn(const Zone* zone, std::int64_t cycle);

}  // namespace zv::world
