/*
 * Builds a zone from its JSON file and settles which file that is. Paths are first put in cycle
 * order, an index is then wrapped into that list, and the chosen document is read record by
 * record, with the object catalogue filling in what a placed object leaves out. The readers throw
 * on a value of the wrong kind and add the place where it stood on the way out. The loading tasks
 * at the end catch these errors and settle for a default path, a fallback zone or an empty
 * catalogue.
 */
#include "world/world_zone.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "game/story/campaign_catalog.h"
#include "world/world_beats.h"

namespace zv::world {
namespace {

// Where a zone without "order" stands in the cycle: after every zone that names a smaller one.
constexpr double kUnorderedZone = 999.0;

// An object of `key` read by `read`, its errors named from the outer record ("worldSize.w").
template <typename Read>
auto nestedObject(const JsonReader& outer, std::string_view key, std::string_view recordName, Read read) {
  const Json value = outer.map(std::string(key));
  try {
    return read(JsonReader(value, std::string(recordName)));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(outer.recordName(), std::string(key));
  }
}

// The asset's JSON object; none when it is missing, is no JSON or holds something else.
std::optional<Json> readObjectAsset(const AssetBundle& assets, const std::string& path) {
  const std::optional<std::string> text = assets.loadText(path);
  std::optional<Json> document = text ? tryParseJson(*text) : std::nullopt;
  // Callers go on to look keys up by name, so a list or a bare number at the top level must not
  // get through.
  if (document && !document->is_object()) return std::nullopt;
  return document;
}

Point readPosition(const JsonReader& r) { return {r.requiredReal("x"), r.requiredReal("y")}; }

// What placing one entry of "objects" adds to the zone.
struct PlacedObject {
  std::optional<Prop> prop;
  std::optional<Interactable> interactable;
  std::optional<BlockCircle> blockingCircle;
};

// Reads one entry with the catalogue definition as the default for each look and size, then
// decides whether it becomes a prop or an interactable. With a definition of w 80, an entry
// without "w" is 80 wide, and one with "w": 30 is 30 wide.
PlacedObject placeObject(const Json& json, const ObjectCatalog& catalog) {
  const JsonReader o(json, "ZoneObject");
  const std::optional<std::string> type = o.optionalText("type");
  ObjectDef def;
  if (type) {
    const auto found = catalog.find(*type);
    if (found != catalog.end()) def = found->second;
  }
  const Point position = readPosition(o);
  std::string render = o.text("render", def.render);
  const double w = o.real("w", def.w);
  const double h = o.real("h", def.h);
  const Argb color = readColor(o, "color", def.color);
  const double r = o.real("r", def.interactR);
  std::string label = o.text("label", "");
  std::vector<std::string> cycles = o.textList("cycles");
  std::optional<std::string> showIf = o.optionalText("showIf");
  const bool blocks = o.flag("blocks", def.blocks);
  // Read for its kinds even where an effect stands in for it.
  std::vector<StoryBeat> beats = readBeats(o, "dialogue");

  std::optional<std::vector<ShopEntry>> shop;
  std::optional<std::string> once;
  bool consume = false;
  std::optional<std::string> finishedRender;
  // The effect's beats replace the entry's "dialogue" outright, even if the effect yields none.
  // The shop, the flag and the finished look can come only from here.
  if (o.has("effect")) {
    const Json effect = o.requiredMap("effect");
    try {
      beats = beatsFromEffect(effect);
      const JsonReader e(effect, "Effect");
      shop = e.optionalRecordList<ShopEntry>("shop");
      once = e.optionalText("once");
      consume = e.flag("consume", false);
      finishedRender = e.optionalText("finishedRender");
    } catch (const JsonTypeError& error) {
      throw error.nestedIn(o.recordName(), "effect");
    }
  }

  PlacedObject placed;
  // Only beats or a shop make an entry something to open. Otherwise it turns into scenery, and its
  // label, radius, phases and condition go no further, since a Prop has no field for them. The
  // test asks whether a shop is there, not how many entries it has.
  if (!beats.empty() || shop) {
    placed.interactable = Interactable{
        .position = position,
        .r = r,
        .label = std::move(label),
        .kind = std::move(render),
        .dialogue = std::move(beats),
        .w = w,
        .h = h,
        .color = color,
        .once = std::move(once),
        .consume = consume,
        .finishedRender = std::move(finishedRender),
        .shop = std::move(shop),
        .cycles = std::move(cycles),
        .showIf = std::move(showIf),
    };
  } else {
    placed.prop = Prop{.position = position, .w = w, .h = h, .color = color, .kind = std::move(render)};
  }
  // Independent of the choice above, so scenery and interactables can both block. The width is the
  // entry's own where it gives one, so a resized object blocks by its new size.
  if (blocks) placed.blockingCircle = footprintCircle(position, w);
  return placed;
}

}  // namespace

// The defaults come from a default-built record, which leaves the member initialisers as the
// single place to change them. The other record readers below work the same way.
BgLayer BgLayer::fromJson(const Json& json) {
  const JsonReader r(json, "BgLayer");
  const BgLayer defaults;
  return BgLayer{.color = readColor(r, "color", defaults.color), .parallax = r.real("parallax", defaults.parallax)};
}

Prop Prop::fromJson(const Json& json) {
  const JsonReader r(json, "Prop");
  const Prop defaults;
  return Prop{
      .position = readPosition(r),
      .w = r.real("w", defaults.w),
      .h = r.real("h", defaults.h),
      .color = readColor(r, "color", defaults.color),
      .kind = r.text("kind", defaults.kind),
  };
}

Hole Hole::fromJson(const Json& json) {
  const JsonReader r(json, "Hole");
  return Hole{.position = readPosition(r), .r = r.real("r", Hole{}.r)};
}

// The fields not named here keep their initialisers. Flags, shops, phases and conditions reach an
// interactable only through placeObject.
Interactable Interactable::fromJson(const Json& json) {
  const JsonReader r(json, "Interactable");
  const Interactable defaults;
  return Interactable{
      .position = readPosition(r),
      .r = r.real("r", defaults.r),
      .label = r.text("label", defaults.label),
      .kind = r.text("kind", defaults.kind),
      .dialogue = readBeats(r, "dialogue"),
  };
}

// The look changes only if a finished look and a flag name are both given and that flag is set.
// The result refers into this object, so it must not outlive it.
const std::string& Interactable::renderKind(const WorldFlags& flags) const {
  if (finishedRender && once && flags.contains(*once)) return *finishedRender;
  return kind;
}

// Without a flag name nothing can mark it as used, so `consume` alone never removes it.
bool Interactable::isConsumed(const WorldFlags& flags) const { return consume && once && flags.contains(*once); }

// Phase names must match exactly. With cycles of "night" alone, "night" gives true, while "day"
// and a missing phase give false.
bool Interactable::activeAt(const std::optional<std::string>& phase) const {
  if (cycles.empty()) return true;
  if (!phase) return false;
  return std::find(cycles.begin(), cycles.end(), *phase) != cycles.end();
}

ObjectDef ObjectDef::fromJson(const Json& json) {
  const JsonReader r(json, "ObjectDef");
  const ObjectDef defaults;
  return ObjectDef{
      .id = r.text("id", defaults.id),
      .render = r.text("render", defaults.render),
      .w = r.real("w", defaults.w),
      .h = r.real("h", defaults.h),
      .color = readColor(r, "color", defaults.color),
      .interactR = r.real("interactR", defaults.interactR),
      .blocks = r.flag("blocks", defaults.blocks),
  };
}

// Starts from a default zone and overwrites it field by field; a throw on the way discards the
// half-read zone. The order of steps matters: the listed props and interactables are read first,
// the placed objects are appended to them, and the collision is built last because it needs the
// world size and the finished props and holes.
Zone Zone::fromJson(const Json& json, const ObjectCatalog& objectCatalog) {
  const JsonReader r(json, "Zone");
  const Zone defaults;
  Zone zone = defaults;
  zone.worldSize = nestedObject(r, "worldSize", "WorldSize", [&defaults](const JsonReader& size) {
    return Size{size.real("w", defaults.worldSize.w), size.real("h", defaults.worldSize.h)};
  });
  zone.spawn = nestedObject(r, "spawn", "Spawn", [&defaults](const JsonReader& spawn) {
    return Point{spawn.real("x", defaults.spawn.x), spawn.real("y", defaults.spawn.y)};
  });

  zone.props = r.recordList<Prop>("props");
  zone.holes = r.recordList<Hole>("holes");
  // Held aside until the collision is built, like the circles of blocking objects below; the zone
  // has no field of its own for either.
  std::vector<Polygon> polygons = parseColliders(r.any("colliders"));
  zone.interactables = r.recordList<Interactable>("interactables");

  std::vector<BlockCircle> objectCircles;
  const Json objects = r.any("objects");
  // Null passes as a zone without objects, and the loop below then does not run.
  if (!objects.is_null() && !objects.is_array()) r.fail("objects", "list of maps", objects);
  for (std::size_t i = 0; objects.is_array() && i < objects.size(); ++i) {
    // Names the entry in an error by its index from zero, so the third one is "objects[2]".
    const std::string path = "objects[" + std::to_string(i) + "]";
    if (!objects[i].is_object()) r.fail(path, "map", objects[i]);
    PlacedObject placed;
    try {
      placed = placeObject(objects[i], objectCatalog);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn(r.recordName(), path);
    }
    // placeObject fills exactly one of the interactable and the prop; a blocking circle may come
    // with either.
    if (placed.interactable) zone.interactables.push_back(std::move(*placed.interactable));
    if (placed.prop) zone.props.push_back(std::move(*placed.prop));
    if (placed.blockingCircle) objectCircles.push_back(*placed.blockingCircle);
  }

  // Writes straight into the zone, so the 0 it returns is not used.
  nestedObject(r, "currency", "Currency", [&zone, &defaults](const JsonReader& currency) {
    zone.currencyId = currency.text("id", defaults.currencyId);
    zone.currencySymbol = currency.text("symbol", defaults.currencySymbol);
    zone.currencyName = currency.text("name", defaults.currencyName);
    zone.currencyDecimals = currency.integer("decimals", defaults.currencyDecimals);
    return 0;
  });
  zone.name = r.text("name", defaults.name);
  zone.planet = r.text("planet", defaults.planet);
  zone.skyTop = readColor(r, "skyTop", defaults.skyTop);
  zone.skyBottom = readColor(r, "skyBottom", defaults.skyBottom);
  zone.horizon = readColor(r, "horizonColor", defaults.horizon);
  zone.ground = readColor(r, "groundColor", defaults.ground);
  zone.cycles = r.recordList<CycleDef>("cycles");
  const auto calendar = r.object().find("calendar");
  if (calendar != r.object().end() && calendar->is_object()) {
    try {
      zone.calendar = WorldCalendar::fromJson(*calendar);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn(r.recordName(), "calendar");
    }
  }
  zone.cyclePhases = r.textList("cyclePhases");
  zone.leapPhase = r.optionalText("leapPhase");
  zone.backgroundLayers = r.recordList<BgLayer>("backgroundLayers");
  // Only the zone cycle's order uses it, but a zone file of the wrong kind there is unreadable.
  r.optionalReal("order");

  CollisionSources sources{.objectCircles = std::move(objectCircles), .polygons = std::move(polygons)};
  // Runs after the placed objects were appended, so their props are handed over along with the
  // listed ones. Only position and width go in, not the height.
  for (const Prop& prop : zone.props) sources.props.push_back({prop.position, prop.w});
  for (const Hole& hole : zone.holes) sources.holes.push_back({hole.position, hole.r});
  zone.collision = buildCollision(json, zone.worldSize, sources);
  return zone;
}

// Written as JSON and sent through fromJson, so it gets its defaults and its collision the same
// way as a zone from a file. Keys left out here, such as the world size, take the values of a
// default Zone. The content must stay valid: loadZoneAt calls this outside its try block, so a
// throw from here would reach whoever awaits the task.
Zone Zone::fallback() {
  const auto prop = [](double x, double y, double w, double h, const char* color, const char* kind) {
    return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"color", color}, {"kind", kind}};
  };
  const auto layer = [](const char* color, double parallax) { return Json{{"color", color}, {"parallax", parallax}}; };
  const Json grove = {
      {"name", "Test Grove"},
      {"planet", "Eris"},
      {"backgroundLayers", Json::array({layer("#8FB6DD", 0.1), layer("#7AA86A", 0.25), layer("#5F8A52", 0.45)})},
      {"props", Json::array({prop(700, 800, 70, 150, "#3A2A1A", "tree"), prop(1300, 760, 70, 150, "#3A2A1A", "tree"),
                             prop(1000, 1100, 60, 52, "#8A8A86", "stone")})},
  };
  // No "objects" are placed, so an empty catalogue is enough.
  return fromJson(grove, {});
}

std::optional<CycleDef> Zone::cycleFor(std::int64_t cycle) const {
  return cyclePaletteFor(cycles, cyclePhases, leapPhase, calendar, cycle);
}

// Sorts pairs of order and path, which compares the order first and the path only between equal
// orders. Orders 2 for "a", 1 for "c" and none for "b" give c, a, b.
Task<std::vector<std::string>> discoverZones() {
  std::vector<std::pair<double, std::string>> ordered;
  try {
    const AssetBundle& assets = AssetBundle::instance();
    for (std::string& path : assets.listAssets(kZoneFolder)) {
      if (!path.starts_with(kZoneFolder) || !path.ends_with(".json")) continue;
      double order = kUnorderedZone;
      try {
        // A file that cannot be read as an object keeps its place in the list with the default
        // order; loadZoneAt then shows the fallback zone for it.
        if (const std::optional<Json> document = readObjectAsset(assets, path)) {
          const auto interior = document->find("interior");
          // Only a plain true keeps a zone out of the cycle.
          if (interior != document->end() && interior->is_boolean() && interior->get<bool>()) continue;
          const auto key = document->find("order");
          // The fraction is cut off, so 1.2 and 1.9 both count as 1 and the path decides between
          // them.
          if (key != document->end() && key->is_number()) order = std::trunc(key->get<double>());
        }
      } catch (const std::exception&) {
        order = kUnorderedZone;
      }
      // The path is moved out of the listing here, so it must not be used later in the loop body.
      ordered.emplace_back(order, std::move(path));
    }
  } catch (const std::exception&) {
    // A failed listing drops the paths gathered so far too, which leaves the default path alone in
    // the result.
    ordered.clear();
  }
  std::sort(ordered.begin(), ordered.end());
  std::vector<std::string> paths;
  paths.reserve(ordered.size());
  for (auto& [order, path] : ordered) paths.push_back(std::move(path));
  if (paths.empty()) paths.emplace_back(kDefaultZonePath);
  co_return paths;
}

// The list and the catalogue are taken by value, so the coroutine owns them and does not depend on
// the caller's copies while it is suspended.
Task<Zone> loadZoneAt(std::vector<std::string> paths, std::int64_t index, ObjectCatalog objectCatalog) {
  // Must come before the wrapping below, which divides by the number of paths.
  if (paths.empty()) co_return Zone::fallback();
  const auto count = static_cast<std::int64_t>(paths.size());
  // The remainder keeps the sign of the index, hence the added count. With 3 paths, index 4 gives
  // 1, and index -1 gives -1, then 2.
  const std::int64_t at = ((index % count) + count) % count;
  try {
    const std::optional<Json> document = readObjectAsset(AssetBundle::instance(), paths[static_cast<std::size_t>(at)]);
    if (document) co_return Zone::fromJson(*document, objectCatalog);
  } catch (const std::exception&) {
    // Any zone that cannot be read shows as the fallback.
  }
  co_return Zone::fallback();
}

// With the empty catalogue returned on failure, zones still load: each placed object then falls
// back on the ObjectDef defaults for whatever its entry leaves out.
Task<ObjectCatalog> loadObjectCatalog() {
  try {
    co_return readCampaignCatalog<ObjectDef>(AssetBundle::instance(), kObjectFolder);
  } catch (const std::exception&) {
    co_return ObjectCatalog{};
  }
}

}  // namespace zv::world
