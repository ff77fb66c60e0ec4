#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/color/argb.h"
#include "core/json/json.h"
#include "game/story/story_script.h"
#include "world/world_calendar.h"
#include "world/world_collision.h"
#include "world/world_conditions.h"
#include "world/world_day_cycle.h"
#include "world/world_geometry.h"
#include "world/world_shop.h"

// A zone: one walkable map of the world, read from its JSON file under "assets/world_maps/" with
// the looks and sizes of the object catalogue under "assets/objects/". Every record is immutable
// once read.
namespace zv::world {

inline constexpr std::string_view kZoneFolder = "assets/world_maps/";
inline constexpr std::string_view kObjectFolder = "assets/objects/";
// The zone the cycle starts with when no other is found.
inline constexpr std::string_view kDefaultZonePath = "assets/world_maps/earth.json";

// One row of hill silhouettes on the horizon; a larger parallax slides farther as the player walks.
struct BgLayer {
  Argb color = 0xFF6F9A5A;
  double parallax = 0.3;

  static BgLayer fromJson(const Json& json);
  bool operator==(const BgLayer&) const = default;
};

// Scenery without interaction, drawn by its render kind.
struct Prop {
  Point position;
  double w = 60.0;
  double h = 120.0;
  Argb color = 0xFF3A2A1A;
  std::string kind = "stone";

  // "x" and "y" are required.
  static Prop fromJson(const Json& json);
  bool operator==(const Prop&) const = default;
};

// A hole in the ground; walking stops short of its rim.
struct Hole {
  Point position;
  double r = 120.0;

  // "x" and "y" are required.
  static Hole fromJson(const Json& json);
  bool operator==(const Hole&) const = default;
};

// Something the player can open: a signpost, a chest, a door, a shop counter.
struct Interactable {
  Point position;
  double r = 44.0;
  std::string label = "Examine";
  std::string kind = "signpost";
  std::vector<StoryBeat> dialogue;
  double w = 44.0;
  double h = 84.0;
  Argb color = 0xFFFFD76A;
  // The world flag that marks it as used.
  std::optional<std::string> once;
  // Gone once its flag is set.
  bool consume = false;
  // The render kind once its flag is set ("chest_open").
  std::optional<std::string> finishedRender;
  std::optional<std::vector<ShopEntry>> shop;
  // The phases of the day in which it stands; none listed means always.
  std::vector<std::string> cycles;
  // A world condition that must hold for it to show.
  std::optional<std::string> showIf;

  // The simple form of a zone's "interactables": "x" and "y" (required), "r", "label", "kind" and
  // "dialogue"; always 44 × 84 in #FFD76A, never used up, in every phase.
  static Interactable fromJson(const Json& json);

  Point interactPos() const { return position; }
  double interactR() const { return r; }
  // `finishedRender` once the flag is set, else `kind`.
  const std::string& renderKind(const WorldFlags& flags) const;
  bool isConsumed(const WorldFlags& flags) const;
  // Whether it stands during the named phase: always without `cycles`, never without a phase.
  bool activeAt(const std::optional<std::string>& phase) const;

  bool operator==(const Interactable&) const = default;
};

// One entry of the object catalogue: the looks and size a placed object takes unless its zone says
// otherwise, and whether it blocks walking.
struct ObjectDef {
  std::string id = "?";
  std::string render = "stone";
  double w = 60.0;
  double h = 70.0;
  Argb color = 0xFF8A8A86;
  double interactR = 48.0;
  bool blocks = false;

  static ObjectDef fromJson(const Json& json);
  bool operator==(const ObjectDef&) const = default;
};

// Object id → definition, in the order ids were first stored.
using ObjectCatalog = tsl::ordered_map<std::string, ObjectDef>;

struct Zone {
  static constexpr Size kDefaultWorldSize{2000.0, 1400.0};

  std::string name = "Zone";
  std::string planet = "Eris";
  Size worldSize = kDefaultWorldSize;
  Point spawn{1000.0, 900.0};
  Argb skyTop = 0xFF9FC6E0;
  Argb skyBottom = 0xFFDCEAD0;
  Argb horizon = 0xFF7FA86A;
  Argb ground = 0xFF3F5D3A;
  std::string currencyId = "credits";
  std::string currencySymbol = "✦";
  std::string currencyName = "Credits";
  std::int64_t currencyDecimals = 0;
  // The day's palette keyframes, in day order.
  std::vector<CycleDef> cycles;
  WorldCalendar calendar;
  std::vector<std::string> cyclePhases;
  std::optional<std::string> leapPhase;
  std::vector<BgLayer> backgroundLayers;
  // The zone's "props", then its placed objects that nobody can open.
  std::vector<Prop> props;
  std::vector<Hole> holes;
  // The zone's "interactables", then its placed objects that play beats or keep a shop.
  std::vector<Interactable> interactables;
  // Until a zone file is read, the open ground of a world of the default size.
  CollisionModel collision{.navGrid = WorldGrid::empty(kDefaultWorldSize),
                           .rawGrid = WorldGrid::empty(kDefaultWorldSize),
                           .polygons = {},
                           .circles = {}};

  // Reads a zone file, placing its "objects" with the catalogue's defaults (an unknown or absent
  // "type" takes the grey stone of `ObjectDef`). A value of the wrong kind or a missing "x" or "y"
  // throws JsonTypeError naming it, and so does a walk grid that cannot be sized; a "calendar" or
  // "collision" that is no object counts as absent.
  static Zone fromJson(const Json& json, const ObjectCatalog& objectCatalog);
  // The zone shown when no zone file can be read: "Test Grove", two trees and a stone.
  static Zone fallback();

  // The palette of the moment for a world cycle, none without keyframes (the zone's own colours
  // then stand all day).
  std::optional<CycleDef> cycleFor(std::int64_t cycle) const;
};

// The zone asset paths in cycle order: every ".json" under "assets/world_maps/" but the interiors,
// by "order" (999 when absent or unreadable) and then by path. Never empty: without any, the one
// default path.
Task<std::vector<std::string>> discoverZones();

// The zone at `index` of the paths, counted round the list either way. Never fails: an empty list
// or a file that cannot be read gives `Zone::fallback()`.
Task<Zone> loadZoneAt(std::vector<std::string> paths, std::int64_t index, ObjectCatalog objectCatalog);

// Every ".json" asset under "assets/objects/", in listing order; a later file with a stored id
// replaces that entry in its place, and a file that cannot be read is skipped.
Task<ObjectCatalog> loadObjectCatalog();

}  // namespace zv::world
