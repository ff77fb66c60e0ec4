/*
 * Checks how a zone file and the object catalogue become a playable zone: scenery, interactables,
 * colours, calendar and collision shapes. Inline JSON goes through Zone::fromJson, which throws
 * with the path of a bad key; the folder loader turns the same failure into a built-in grove.
 * Fixtures install an asset bundle, run discovery or loading on a virtual scheduler and clear the
 * bundle afterwards. The last suite loads the shipped objects and zones once, then checks the
 * names, doors, interiors and walking routes that tie them together.
 */
#include "world/world_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/record_json.h"
#include "support/test_paths.h"

namespace zv::world {
namespace {

using test::typeErrorPath;

// With the empty default catalogue no object type is known, so placed objects take the grey
// stone's looks wherever the entry gives none.
Zone zoneOf(std::string_view text, const ObjectCatalog& catalog = {}) {
  return Zone::fromJson(parseJson(text), catalog);
}

// Keeps the circles in the order the zone built them and drops their centres, so a comparison
// checks radius and order but not place.
std::vector<double> radiiOf(const Zone& zone) {
  std::vector<double> radii;
  for (const BlockCircle& circle : zone.collision.circles) radii.push_back(circle.r);
  return radii;
}

// Parses definitions as the folder loader would find them; an id given twice keeps the later
// definition.
ObjectCatalog catalogOf(std::initializer_list<const char*> entries) {
  ObjectCatalog catalog;
  for (const char* entry : entries) {
    ObjectDef def = ObjectDef::fromJson(parseJson(entry));
    // Copied out before def is moved, so the map key does not depend on an object whose contents
    // are being handed over.
    std::string id = def.id;
    catalog.insert_or_assign(std::move(id), std::move(def));
  }
  return catalog;
}

TEST(Zone, AZoneWithoutKeysIsTheDefaultZoneOnAnEmptyGrid) {
  const Zone zone = zoneOf("{}");
  EXPECT_EQ(zone.name, "Zone");
  EXPECT_EQ(zone.planet, "Eris");
  EXPECT_EQ(zone.worldSize, (Size{2000, 1400}));
  EXPECT_EQ(zone.spawn, (Point{1000, 900}));
  // Colours hold alpha, red, green and blue from the highest byte down. The leading FF makes each
  // of these defaults fully opaque.
  EXPECT_EQ(zone.skyTop, 0xFF9FC6E0u);
  EXPECT_EQ(zone.skyBottom, 0xFFDCEAD0u);
  EXPECT_EQ(zone.horizon, 0xFF7FA86Au);
  EXPECT_EQ(zone.ground, 0xFF3F5D3Au);
  EXPECT_EQ(zone.currencyId, "credits");
  EXPECT_EQ(zone.currencySymbol, "✦");
  EXPECT_EQ(zone.currencyName, "Credits");
  EXPECT_EQ(zone.currencyDecimals, 0);
  EXPECT_TRUE(zone.cycles.empty());
  EXPECT_TRUE(zone.cyclePhases.empty());
  EXPECT_EQ(zone.leapPhase, std::nullopt);
  EXPECT_TRUE(zone.backgroundLayers.empty());
  EXPECT_TRUE(zone.props.empty());
  EXPECT_TRUE(zone.holes.empty());
  EXPECT_TRUE(zone.interactables.empty());
  EXPECT_EQ(zone.calendar.weekdays, std::vector<std::string>{"Day"});
  EXPECT_EQ(zone.calendar.dayLength, 3.0);
  const CollisionModel& collision = zone.collision;
  // The grid follows from the world size and the cell size: 2000 / 50 gives 40 columns and 1400 /
  // 50 gives 28 rows.
  EXPECT_EQ(collision.rawGrid.cols(), 40);
  EXPECT_EQ(collision.rawGrid.rows(), 28);
  EXPECT_EQ(collision.rawGrid.cellSize(), 50.0);
  EXPECT_FALSE(collision.rawGrid.hasAnyBlocked());
  EXPECT_FALSE(collision.navGrid.hasAnyBlocked());
  EXPECT_TRUE(collision.circles.empty());
  EXPECT_TRUE(collision.polygons.empty());
}

TEST(Zone, ReadsEveryKeyOfAZoneFile) {
  // Gives most lists a full entry and a sparse one, so the same zone shows both the values read
  // and the defaults filled in beside them. skyBottom leaves out the "#", which is optional.
  const Zone zone = zoneOf(R"({
    "name": "Academy Grounds", "planet": "Earth", "order": 1,
    "worldSize": {"w": 2400, "h": 1600}, "spawn": {"x": 1200, "y": 1400},
    "skyTop": "#102030", "skyBottom": "405060", "horizonColor": "#708090", "groundColor": "#A0B0C0",
    "currency": {"id": "shards", "symbol": "◈", "name": "Shards", "decimals": 2.9},
    "cycles": [{"name": "Dawn", "skyTop": "#111111"}, {"name": "Night", "horizon": "#222222", "ground": "#333333"}],
    "calendar": {"weekdays": ["Sunday", "Moonday"], "months": ["Frost"], "monthDays": [30], "dayLength": 4},
    "cyclePhases": ["Morning", "Evening"], "leapPhase": "Witching Hour",
    "backgroundLayers": [{"color": "#445566", "parallax": 0.2}, {}],
    "props": [{"x": 10, "y": 20, "w": 30, "h": 40, "color": "#00FF00", "kind": "tree"}, {"x": 1, "y": 2}],
    "holes": [{"x": 500, "y": 600, "r": 50}, {"x": 700, "y": 800}],
    "colliders": [[[0, 0], [100, 0], [100, 100]]],
    "interactables": [{"x": 300, "y": 400, "r": 50, "label": "Read", "kind": "crystal",
                       "dialogue": [{"text": "Welcome."}]}]
  })");
  EXPECT_EQ(zone.name, "Academy Grounds");
  EXPECT_EQ(zone.planet, "Earth");
  EXPECT_EQ(zone.worldSize, (Size{2400, 1600}));
  EXPECT_EQ(zone.spawn, (Point{1200, 1400}));
  EXPECT_EQ(zone.skyTop, 0xFF102030u);
  EXPECT_EQ(zone.skyBottom, 0xFF405060u);
  EXPECT_EQ(zone.horizon, 0xFF708090u);
  EXPECT_EQ(zone.ground, 0xFFA0B0C0u);
  EXPECT_EQ(zone.currencyId, "shards");
  EXPECT_EQ(zone.currencySymbol, "◈");
  EXPECT_EQ(zone.currencyName, "Shards");
  // The file says 2.9; the number of decimals is cut to a whole number, not rounded up to 3.
  EXPECT_EQ(zone.currencyDecimals, 2);
  ASSERT_EQ(zone.cycles.size(), 2u);
  // A cycle may name just some of its colours. The others must stay as a plain CycleDef has them,
  // which comparing the whole struct checks.
  EXPECT_EQ(zone.cycles[0], (CycleDef{.name = "Dawn", .skyTop = 0xFF111111}));
  EXPECT_EQ(zone.cycles[1], (CycleDef{.name = "Night", .horizon = 0xFF222222, .ground = 0xFF333333}));
  EXPECT_EQ(zone.calendar.weekdays, (std::vector<std::string>{"Sunday", "Moonday"}));
  EXPECT_EQ(zone.calendar.monthDays, std::vector<std::int64_t>{30});
  EXPECT_EQ(zone.calendar.dayLength, 4.0);
  EXPECT_EQ(zone.cyclePhases, (std::vector<std::string>{"Morning", "Evening"}));
  EXPECT_EQ(zone.leapPhase, "Witching Hour");
  EXPECT_EQ(zone.backgroundLayers, (std::vector<BgLayer>{{0xFF445566, 0.2}, {0xFF6F9A5A, 0.3}}));
  // The sparse prop is a stone of 60 by 120 in brown. This differs from a placed object of unknown
  // type, which is a grey stone of 60 by 70, so the two sets of defaults must not be merged.
  EXPECT_EQ(zone.props,
            (std::vector<Prop>{{{10, 20}, 30, 40, 0xFF00FF00, "tree"}, {{1, 2}, 60, 120, 0xFF3A2A1A, "stone"}}));
  EXPECT_EQ(zone.holes, (std::vector<Hole>{{{500, 600}, 50}, {{700, 800}, 120}}));
  ASSERT_EQ(zone.interactables.size(), 1u);
  const Interactable& sign = zone.interactables[0];
  EXPECT_EQ(sign.position, (Point{300, 400}));
  EXPECT_EQ(sign.r, 50);
  EXPECT_EQ(sign.label, "Read");
  EXPECT_EQ(sign.kind, "crystal");
  ASSERT_EQ(sign.dialogue.size(), 1u);
  EXPECT_EQ(sign.dialogue[0].text, "Welcome.");
  // The simple form's fixed looks.
  EXPECT_EQ(sign.w, 44);
  EXPECT_EQ(sign.h, 84);
  EXPECT_EQ(sign.color, 0xFFFFD76Au);
  EXPECT_FALSE(sign.consume);
  EXPECT_EQ(sign.once, std::nullopt);
  EXPECT_EQ(sign.shop, std::nullopt);
  EXPECT_TRUE(sign.cycles.empty());
  // Without an authored grid the props block round their feet, then the holes at 0.9 of their radius.
  EXPECT_EQ(radiiOf(zone), (std::vector<double>{13.5, 27, 45, 108}));
  ASSERT_EQ(zone.collision.polygons.size(), 1u);
  // The point lies inside the triangle and far from each of the four circles, so the polygon alone
  // makes it blocked.
  EXPECT_TRUE(zone.collision.isBlocked({90, 10}));
}

TEST(Zone, TheSimpleInteractableTakesItsDefaults) {
  // The simple form has a default label and a reach of 44. An interactable made from a placed
  // object has an empty label and a reach of 48 instead.
  const Interactable sign = zoneOf(R"({"interactables": [{"x": 1, "y": 2}]})").interactables.at(0);
  EXPECT_EQ(sign.r, 44);
  EXPECT_EQ(sign.label, "Examine");
  EXPECT_EQ(sign.kind, "signpost");
  EXPECT_TRUE(sign.dialogue.empty());
}

TEST(Zone, AValueOfTheWrongKindOrAMissingPositionMakesTheFileUnreadable) {
  // Each row pairs a zone with the path its error must carry. Props and objects have no default
  // position, so leaving out x or y fails at that coordinate just as a wrong kind would. A null
  // planet next to a bad spawn reports the spawn.
  const struct {
    const char* zone;
    // Two rows hold proper numbers that cannot make a grid. A cell size of 0 would divide by zero,
    // and a world of 1e9 by 1e9 at 50 units a cell would need 20 million columns and as many rows,
    // so it is refused at worldSize.
    const char* path;
  } cases[] = {
      {R"({"name": 1})", "name"},
      {R"({"planet": null, "spawn": "here"})", "spawn"},
      {R"({"worldSize": {"w": "wide"}})", "worldSize.w"},
      {R"({"spawn": {"y": []}})", "spawn.y"},
      {R"({"skyTop": 255})", "skyTop"},
      {R"({"groundColor": false})", "groundColor"},
      {R"({"currency": {"decimals": "two"}})", "currency.decimals"},
      {R"({"currency": []})", "currency"},
      {R"({"cycles": [{"skyBottom": 1}]})", "cycles[0].skyBottom"},
      {R"({"cycles": {}})", "cycles"},
      {R"({"calendar": {"weekdays": "Monday"}})", "calendar.weekdays"},
      {R"({"cyclePhases": ["Morning", 2]})", "cyclePhases[1]"},
      {R"({"leapPhase": 3})", "leapPhase"},
      {R"({"backgroundLayers": [{"parallax": "far"}]})", "backgroundLayers[0].parallax"},
      {R"({"props": [{"y": 5}]})", "props[0].x"},
      {R"({"props": [{"x": 5, "y": 5}, {"x": 1}]})", "props[1].y"},
      {R"({"props": [{"x": 5, "y": 5, "kind": 4}]})", "props[0].kind"},
      {R"({"holes": [{"x": 5, "y": 5, "r": "big"}]})", "holes[0].r"},
      {R"({"colliders": [[[0, 0], [1]]]})", "colliders[0][1]"},
      {R"({"interactables": [{"x": 1, "y": 1, "dialogue": [{"speaker": 7}]}]})",
       "interactables[0].dialogue[0].speaker"},
      {R"({"objects": {}})", "objects"},
      {R"({"objects": [5]})", "objects[0]"},
      {R"({"objects": [{"y": 1}]})", "objects[0].x"},
      {R"({"objects": [{"x": 1, "y": 1, "type": 3}]})", "objects[0].type"},
      {R"({"objects": [{"x": 1, "y": 1, "cycles": "Night"}]})", "objects[0].cycles"},
      {R"({"objects": [{"x": 1, "y": 1, "blocks": "yes"}]})", "objects[0].blocks"},
      {R"({"objects": [{"x": 1, "y": 1, "effect": "open"}]})", "objects[0].effect"},
      {R"({"objects": [{"x": 1, "y": 1, "effect": {"consume": 1}}]})", "objects[0].effect.consume"},
      {R"({"objects": [{"x": 1, "y": 1, "effect": {"shop": [{"price": "9"}]}}]})", "objects[0].effect.shop[0].price"},
      {R"({"objects": [{"x": 1, "y": 1, "effect": {"money": "lots"}}]})", "objects[0].effect.money"},
      {R"({"objects": [{"x": 1, "y": 1, "dialogue": [{"text": 1}]}]})", "objects[0].dialogue[0].text"},
      {R"({"order": "first"})", "order"},
      {R"({"collision": {"cellSize": 0}})", "collision.cellSize"},
      {R"({"worldSize": {"w": 1e9, "h": 1e9}})", "worldSize"},
  };
  for (const auto& c : cases) EXPECT_EQ(typeErrorPath([&] { zoneOf(c.zone); }), c.path) << c.zone;
}

TEST(Zone, ACalendarOrCollisionThatIsNoObjectCountsAsAbsentAndInteriorOnlyAsExactlyTrue) {
  // These two keys are more lenient than currency, where a list is an error. Here a number, a text
  // or a list in place of the object leaves the default calendar and the default 40-column grid.
  const Zone zone = zoneOf(R"({"calendar": 5, "collision": "none", "interior": "yes"})");
  EXPECT_EQ(zone.calendar.weekdays, std::vector<std::string>{"Day"});
  EXPECT_EQ(zone.collision.rawGrid.cols(), 40);
  EXPECT_NO_THROW(zoneOf(R"({"calendar": [], "collision": [1], "interior": 1})"));
}

TEST(Zone, AnAuthoredGridStandsForThePropsFootprints) {
  // The world of 200 by 100 splits into four columns and two rows at 50 units, the same shape as
  // the authored rows, where "1" marks a blocked cell.
  const Zone zone = zoneOf(R"({"worldSize": {"w": 200, "h": 100},
    "collision": {"cellSize": 50, "grid": ["0100", "0000"]},
    "props": [{"x": 160, "y": 60, "w": 40}], "holes": [{"x": 20, "y": 20, "r": 10}]})");
  // Cells are addressed by column first and row second: the "1" is the second character of the
  // first row.
  EXPECT_TRUE(zone.collision.rawGrid.isBlockedCell(1, 0));
  // The prop would have blocked a circle of 18, 0.45 times 40, but an authored grid replaces the
  // props' circles. It does not replace the hole's, which stays at 0.9 times 10.
  EXPECT_EQ(radiiOf(zone), std::vector<double>{9});
}

TEST(ZoneColor, ReadsSixDigitsAsOpaqueAndEightAsTheWholeColour) {
  // Six digits get an opaque alpha and eight carry their own. Spaces around the text and repeated
  // "#" signs are dropped. Three digits are not widened as on the web: "#FFF" is the plain number
  // 0x00000FFF, whose alpha is 0. Text that is no hexadecimal number, or is empty, gives the
  // ground's default colour.
  const struct {
    const char* text;
    Argb color;
  } cases[] = {
      {"#FF0000", 0xFFFF0000},  {"00ff00", 0xFF00FF00}, {"#80FF0000", 0x80FF0000}, {" #0000FF ", 0xFF0000FF},
      {"##123456", 0xFF123456}, {"#FFF", 0x00000FFF},   {"#zzzzzz", 0xFF3F5D3A},   {"", 0xFF3F5D3A},
  };
  for (const auto& c : cases) {
    // The raw literal ends inside an open JSON string, which the colour text fills and the last
    // piece closes. That works as long as a case contains no quote or backslash.
    const Zone zone = zoneOf(std::string(R"({"groundColor": ")") + c.text + "\"}");
    EXPECT_EQ(zone.ground, c.color) << c.text;
  }
  // The sky goes through the same reading as the ground: the short form comes out fully
  // transparent and the eight-digit form half so.
  EXPECT_EQ(argbAlpha(zoneOf(R"({"skyTop": "#FFF"})").skyTop), 0u);
  EXPECT_EQ(argbAlpha(zoneOf(R"({"skyTop": "#80FF0000"})").skyTop), 0x80u);
}

TEST(ZoneObject, AnUnknownTypeIsAGreyStone) {
  const Zone zone = zoneOf(R"({"objects": [{"type": "nowhere", "x": 5, "y": 6}, {"x": 7, "y": 8},
    {"type": "nowhere", "x": 9, "y": 9, "dialogue": [{"text": "Cold."}]}]})");
  // An unknown type and a missing one look alike. The third object shares these looks but has
  // dialogue, so it moves to the interactables and must not be listed as a prop as well.
  EXPECT_EQ(zone.props,
            (std::vector<Prop>{{{5, 6}, 60, 70, 0xFF8A8A86, "stone"}, {{7, 8}, 60, 70, 0xFF8A8A86, "stone"}}));
  ASSERT_EQ(zone.interactables.size(), 1u);
  const Interactable& stone = zone.interactables[0];
  EXPECT_EQ(stone.kind, "stone");
  EXPECT_EQ(stone.r, 48);
  EXPECT_EQ(stone.w, 60);
  EXPECT_EQ(stone.h, 70);
  EXPECT_EQ(stone.color, 0xFF8A8A86u);
  EXPECT_EQ(stone.label, "");
}

TEST(ZoneObject, TakesTheCatalogueLooksUnlessTheEntrySaysOtherwise) {
  const ObjectCatalog catalog = catalogOf({
      R"({"id": "oak", "render": "tree", "w": 90, "h": 180, "color": "#3A2A1A", "interactR": 70, "blocks": true})",
  });
  // The three oaks cover the three cases: the first takes everything from the catalogue, the
  // second overrides the looks and stays a prop, and the third becomes interactive through its
  // dialogue.
  const Zone zone = zoneOf(R"({"objects": [
    {"type": "oak", "x": 100, "y": 200},
    {"type": "oak", "x": 300, "y": 400, "render": "bush", "w": 40, "h": 30, "color": "#00FF00", "blocks": false},
    {"type": "oak", "x": 500, "y": 600, "r": 30, "label": "Old oak", "dialogue": [{"text": "Carved initials."}],
     "cycles": ["Night"], "showIf": "flag:lovers"}
  ]})",
                           catalog);
  ASSERT_EQ(zone.props.size(), 2u);
  EXPECT_EQ(zone.props[0], (Prop{{100, 200}, 90, 180, 0xFF3A2A1A, "tree"}));
  EXPECT_EQ(zone.props[1], (Prop{{300, 400}, 40, 30, 0xFF00FF00, "bush"}));
  ASSERT_EQ(zone.interactables.size(), 1u);
  const Interactable& oak = zone.interactables[0];
  EXPECT_EQ(oak.kind, "tree");
  // The entry's r of 30 wins over the catalogue's interactR of 70. Its kind comes from the render
  // name "tree" and not from the type "oak".
  EXPECT_EQ(oak.r, 30);
  EXPECT_EQ(oak.label, "Old oak");
  EXPECT_EQ(oak.cycles, std::vector<std::string>{"Night"});
  EXPECT_EQ(oak.showIf, "flag:lovers");
  // The blocking objects' footprints come first, then every prop's, interactive objects never.
  const std::vector<BlockCircle> expected = {
      {{100, 200}, 40.5}, {{500, 600}, 40.5}, {{100, 200}, 40.5}, {{300, 400}, 18}};
  // The first two circles are the oaks that block, the plain one and the interactive one, each
  // 0.45 times 90. The last two come from the props, so the plain oak appears twice. The bush has
  // blocks set to false and still adds 0.45 times 40, because its circle comes from the prop list.
  EXPECT_EQ(zone.collision.circles, expected);
}

TEST(ZoneObject, AnEffectStandsInForTheDialogue) {
  // The dialogue and the effect are both given on purpose, to show which one is used.
  const Zone zone = zoneOf(R"({"objects": [{"x": 1, "y": 2, "render": "chest",
    "dialogue": [{"text": "Ignored."}],
    "effect": {"text": "A potion!", "item": "health_potion", "once": "chest.a", "finishedRender": "chest_open"}}]})");
  ASSERT_EQ(zone.interactables.size(), 1u);
  const Interactable& chest = zone.interactables[0];
  ASSERT_EQ(chest.dialogue.size(), 2u);
  // The effect's text fills the first beat, and a second beat follows with "..." as its text. The
  // entry's own line appears in neither.
  EXPECT_EQ(chest.dialogue[0].text, "A potion!");
  EXPECT_EQ(chest.dialogue[1].text, "...");
  EXPECT_EQ(chest.once, "chest.a");
  EXPECT_EQ(chest.finishedRender, "chest_open");
  EXPECT_FALSE(chest.consume);
  EXPECT_EQ(chest.shop, std::nullopt);
}

TEST(ZoneObject, AnEffectWithNeitherBeatsNorShopIsAPlainPropEvenWithALabelAndRadius) {
  // A once flag alone gives nothing to say or sell, and a label or reach does not make up for
  // that. The object is placed as scenery and cannot be tapped.
  const Zone zone = zoneOf(R"({"objects": [{"x": 1, "y": 2, "label": "Statue", "r": 90, "effect": {"once": "x"}}]})");
  EXPECT_TRUE(zone.interactables.empty());
  EXPECT_EQ(zone.props, (std::vector<Prop>{{{1, 2}, 60, 70, 0xFF8A8A86, "stone"}}));
}

TEST(ZoneObject, AShopAloneMakesAnInteractableThatOpensItAtOnce) {
  const Zone zone = zoneOf(R"({"objects": [{"x": 1, "y": 2, "render": "house",
    "effect": {"shop": [{"kind": "card", "id": "spell_diamonds_insight", "price": 30}, {"id": "health_potion"}]}}]})");
  ASSERT_EQ(zone.interactables.size(), 1u);
  const Interactable& stall = zone.interactables[0];
  // A shop counts as content of its own, so the object is interactive with no beats at all. The
  // second ware shows the defaults for an entry: kind "item" and price 0.
  EXPECT_TRUE(stall.dialogue.empty());
  EXPECT_EQ(stall.shop, (std::vector<ShopEntry>{{"card", "spell_diamonds_insight", 30}, {"item", "health_potion", 0}}));
}

TEST(ZoneObject, ObjectsFollowTheZonesOwnPropsAndInteractables) {
  // The objects key comes first in the text, yet its entries land behind the zone's own. The
  // result follows the order in which the lists are built and not the order of the keys in the
  // file.
  const Zone zone = zoneOf(R"({
    "objects": [{"x": 3, "y": 3, "dialogue": [{"text": "b"}]}, {"x": 4, "y": 4}],
    "props": [{"x": 1, "y": 1}], "interactables": [{"x": 2, "y": 2}]})");
  ASSERT_EQ(zone.props.size(), 2u);
  EXPECT_EQ(zone.props[0].position, (Point{1, 1}));
  EXPECT_EQ(zone.props[1].position, (Point{4, 4}));
  ASSERT_EQ(zone.interactables.size(), 2u);
  EXPECT_EQ(zone.interactables[0].position, (Point{2, 2}));
  EXPECT_EQ(zone.interactables[1].position, (Point{3, 3}));
}

TEST(Interactable, OnceFlagsConsumeOrChangeTheRenderKind) {
  // The crystal has a flag and is consumed, the first chest has a flag and a second look, and the
  // last chest has the look but no flag.
  const Zone zone = zoneOf(R"({"objects": [
    {"x": 1, "y": 1, "render": "crystal", "effect": {"text": "Shard.", "money": 5, "once": "x", "consume": true}},
    {"x": 2, "y": 2, "render": "chest", "effect": {"text": "Gold.", "money": 5, "once": "x",
                                                   "finishedRender": "chest_open"}},
    {"x": 3, "y": 3, "render": "chest", "effect": {"text": "Gold.", "money": 5, "finishedRender": "chest_open"}}
  ]})");
  const Interactable& crystal = zone.interactables.at(0);
  const Interactable& chest = zone.interactables.at(1);
  const Interactable& neverUsed = zone.interactables.at(2);
  const WorldFlags none;
  const WorldFlags used{"x"};
  // Being consumed takes two things: the consume setting and the once flag among the world's
  // flags. The crystal meets both after use, while the used chest lacks the setting and stays in
  // place.
  EXPECT_FALSE(crystal.isConsumed(none));
  EXPECT_TRUE(crystal.isConsumed(used));
  // Without a finishedRender the usual kind is kept even when the flag is set.
  EXPECT_EQ(crystal.renderKind(used), "crystal");
  EXPECT_FALSE(chest.isConsumed(used));
  EXPECT_EQ(chest.renderKind(none), "chest");
  EXPECT_EQ(chest.renderKind(used), "chest_open");
  // Without a once flag nothing marks it used.
  EXPECT_EQ(neverUsed.renderKind(used), "chest");
  EXPECT_FALSE(neverUsed.isConsumed(used));
}

TEST(Interactable, StandsOnlyInItsPhasesAndNeverWithoutAPhase) {
  Interactable always;
  Interactable nightly;
  nightly.cycles = {"Night"};
  // An empty cycles list means no restriction, so such an object stands even where the zone has no
  // phase. One that lists phases needs a phase to match.
  EXPECT_TRUE(always.activeAt(std::nullopt));
  EXPECT_TRUE(always.activeAt("Morning"));
  EXPECT_TRUE(nightly.activeAt("Night"));
  // Phase names are compared whole: "Night II" starts with "Night" but does not match it.
  EXPECT_FALSE(nightly.activeAt("Night II"));
  EXPECT_FALSE(nightly.activeAt("Morning"));
  EXPECT_FALSE(nightly.activeAt(std::nullopt));
  EXPECT_EQ(nightly.interactR(), 44);
  EXPECT_EQ(nightly.interactPos(), nightly.position);
}

TEST(ObjectDef, ReadsItsKeysWithTheStoneDefaults) {
  // The values stand in field order: id, render, width, height, colour, reach and blocks. A
  // definition without an id gets "?", which would then be its key in a catalogue.
  EXPECT_EQ(ObjectDef::fromJson(parseJson("{}")), (ObjectDef{"?", "stone", 60, 70, 0xFF8A8A86, 48, false}));
  EXPECT_EQ(ObjectDef::fromJson(parseJson(R"({"id": "door", "render": "door", "w": 80, "h": 130,
              "color": "#5A3A22", "interactR": 70, "blocks": true})")),
            (ObjectDef{"door", "door", 80, 130, 0xFF5A3A22, 70, true}));
  EXPECT_EQ(typeErrorPath([] { ObjectDef::fromJson(parseJson(R"({"blocks": "yes"})")); }), "blocks");
  EXPECT_EQ(typeErrorPath([] { ObjectDef::fromJson(parseJson(R"({"interactR": "far"})")); }), "interactR");
}

TEST(Zone, TheFallbackIsTheTestGrove) {
  // This zone is built in and needs no file, so it can stand in when loading fails.
  const Zone grove = Zone::fallback();
  EXPECT_EQ(grove.name, "Test Grove");
  EXPECT_EQ(grove.planet, "Eris");
  EXPECT_EQ(grove.worldSize, (Size{2000, 1400}));
  EXPECT_EQ(grove.spawn, (Point{1000, 900}));
  EXPECT_EQ(grove.skyTop, 0xFF9FC6E0u);
  EXPECT_EQ(grove.ground, 0xFF3F5D3Au);
  EXPECT_EQ(grove.backgroundLayers, (std::vector<BgLayer>{{0xFF8FB6DD, 0.1}, {0xFF7AA86A, 0.25}, {0xFF5F8A52, 0.45}}));
  EXPECT_EQ(grove.props, (std::vector<Prop>{{{700, 800}, 70, 150, 0xFF3A2A1A, "tree"},
                                            {{1300, 760}, 70, 150, 0xFF3A2A1A, "tree"},
                                            {{1000, 1100}, 60, 52, 0xFF8A8A86, "stone"}}));
  EXPECT_TRUE(grove.holes.empty());
  EXPECT_TRUE(grove.interactables.empty());
  EXPECT_TRUE(grove.cycles.empty());
  EXPECT_TRUE(grove.cyclePhases.empty());
  EXPECT_EQ(grove.leapPhase, std::nullopt);
  EXPECT_EQ(grove.currencyId, "credits");
  EXPECT_EQ(grove.calendar.dayLength, 3.0);
  EXPECT_TRUE(grove.collision.polygons.empty());
  EXPECT_EQ(grove.collision.rawGrid.cellSize(), 50.0);
  EXPECT_FALSE(grove.collision.rawGrid.hasAnyBlocked());
  // The two trees are 70 wide and block 31.5 each; the stone is 60 wide and blocks 27. The
  // footprints follow the same 0.45 rule as for a zone read from a file.
  EXPECT_EQ(radiiOf(grove), (std::vector<double>{31.5, 31.5, 27}));
}

TEST(Zone, TheCyclePaletteFollowsTheCalendarAndPhases) {
  // A zone without cycles has no palette to give, so callers must be ready for an empty result.
  EXPECT_EQ(zoneOf("{}").cycleFor(1), std::nullopt);
  // Four slots a day share two palettes. The colours come from the palette while the name comes
  // from the phase list, so slot 1 is called Morning with Dawn's sky and slot 4 Night with Dusk's.
  const Zone zone = zoneOf(R"({"calendar": {"dayLength": 4},
    "cyclePhases": ["Morning", "Afternoon", "Evening", "Night"],
    "cycles": [{"name": "Dawn", "skyTop": "#000000"}, {"name": "Dusk", "skyTop": "#FFFFFF"}]})");
  const std::optional<CycleDef> first = zone.cycleFor(1);
  const std::optional<CycleDef> last = zone.cycleFor(4);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->name, "Morning");
  EXPECT_EQ(first->skyTop, 0xFF000000u);
  EXPECT_EQ(last->name, "Night");
  EXPECT_EQ(last->skyTop, 0xFFFFFFFFu);
  // Cycles count from 1, so 5 is the first slot of the second day and starts the phases over.
  EXPECT_EQ(zone.cycleFor(5)->name, "Morning");
}

// Installs a fresh in-memory bundle for each test and clears it afterwards. Files added in the
// test body are visible because the shared pointer, not a copy, is installed.
class ZoneFiles : public ::testing::Test {
 protected:
  void SetUp() override { AssetBundle::setInstance(assets); }
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  std::vector<std::string> discover() { return runToCompletion(scheduler, discoverZones()); }
  // Passes the index on unchecked, since negative values and values past the end are part of what
  // is tested.
  Zone loadAt(std::vector<std::string> paths, std::int64_t index, ObjectCatalog catalog = {}) {
    return runToCompletion(scheduler, loadZoneAt(std::move(paths), index, std::move(catalog)));
  }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(ZoneFiles, DiscoveryOrdersByOrderThenPathAndLeavesInteriorsOut) {
  assets->add("assets/world_maps/woods.json", R"({"order": 2})");
  assets->add("assets/world_maps/bazaar.json", R"({"order": 2.9})");
  assets->add("assets/world_maps/earth.json", R"({"order": 1})");
  assets->add("assets/world_maps/library.json", R"({"order": 0, "interior": true})");
  assets->add("assets/world_maps/cellar.json", R"({"order": 0, "interior": "yes"})");
  assets->add("assets/world_maps/late.json", R"({"order": 1000})");
  assets->add("assets/world_maps/plain.json", R"({})");
  assets->add("assets/world_maps/broken.json", R"({"order": 0)");
  assets->add("assets/world_maps/list.json", R"([{"order": 0}])");
  assets->add("assets/world_maps/text_order.json", R"({"order": "0"})");
  assets->add("assets/world_maps/negative.json", R"({"order": -5})");
  assets->add("assets/world_maps/notes.txt", R"({"order": 0})");
  assets->add("assets/world_maps_old/earth.json", R"({"order": 0})");
  // A smaller order comes first. The 2.9 is cut to 2 and ties with woods, so the path decides.
  // Files without a usable order keep their place in the cycle, even the broken ones, and their
  // default lies below 1000, or late would come before list. The cellar stays because "yes" is not
  // true, while the library is left out.
  EXPECT_EQ(discover(), (std::vector<std::string>{
                            "assets/world_maps/negative.json",
                            "assets/world_maps/cellar.json",
                            "assets/world_maps/earth.json",
                            "assets/world_maps/bazaar.json",
                            "assets/world_maps/woods.json",
                            "assets/world_maps/broken.json",
                            "assets/world_maps/list.json",
                            "assets/world_maps/plain.json",
                            "assets/world_maps/text_order.json",
                            "assets/world_maps/late.json",
                        }));
}

TEST_F(ZoneFiles, WithoutZonesDiscoveryGivesTheDefaultPath) {
  // The path is given although no such file exists in the bundle. Callers can thus rely on at
  // least one path, and loading it falls back to the grove.
  EXPECT_EQ(discover(), std::vector<std::string>{"assets/world_maps/earth.json"});
  assets->add("assets/world_maps/library.json", R"({"interior": true})");
  // A world with nothing but interiors has an empty cycle as well, so the same default applies.
  EXPECT_EQ(discover(), std::vector<std::string>{"assets/world_maps/earth.json"});
}

TEST_F(ZoneFiles, LoadingCountsRoundThePathListEitherWay) {
  assets->add("assets/world_maps/a.json", R"({"name": "A"})");
  assets->add("assets/world_maps/b.json", R"({"name": "B"})");
  assets->add("assets/world_maps/c.json", R"({"name": "C"})");
  const std::vector<std::string> paths = {"assets/world_maps/a.json", "assets/world_maps/b.json",
                                          "assets/world_maps/c.json"};
  // The index wraps round the three paths in both directions: 7 leaves a remainder of 1 and gives
  // B. For -5 the remainder is brought into range first, -5 + 6 = 1, which gives B as well, where
  // C++'s own % would give -2.
  const std::pair<std::int64_t, const char*> cases[] = {{0, "A"}, {2, "C"}, {3, "A"}, {-1, "C"}, {-5, "B"}, {7, "B"}};
  for (const auto& [index, name] : cases) EXPECT_EQ(loadAt(paths, index).name, name) << index;
}

TEST_F(ZoneFiles, AnyZoneThatCannotBeReadShowsAsTheTestGroveWithoutAWord) {
  assets->add("assets/world_maps/no_x.json", R"({"name": "Broken", "props": [{"y": 4}]})");
  assets->add("assets/world_maps/half.json", R"({"name": "Half")");
  assets->add("assets/world_maps/list.json", R"([])");
  log::ScopedCapture capture;
  // The first three paths exist but cannot be used: a prop without x, cut-off JSON and a list at
  // the top. The last one was not added to the bundle, so a missing file is covered too.
  for (const char* path : {"assets/world_maps/no_x.json", "assets/world_maps/half.json", "assets/world_maps/list.json",
                           "assets/world_maps/earth.json"}) {
    const Zone zone = loadAt({path}, 0);
    EXPECT_EQ(zone.name, "Test Grove") << path;
    // Checks the collision as well as the name, so a half-read zone cannot pass by having just its
    // name replaced.
    EXPECT_EQ(radiiOf(zone), (std::vector<double>{31.5, 31.5, 27})) << path;
  }
  // With no paths there is nothing to wrap the index round, so the grove must be chosen before any
  // division by the list's length.
  EXPECT_EQ(loadAt({}, 3).name, "Test Grove");
  // Lines about other paths are let through; the test fails when one mentions the zone whose prop
  // has no x.
  for (const auto& line : capture.lines()) EXPECT_EQ(line.text.find("no_x"), std::string::npos) << line.text;
}

TEST_F(ZoneFiles, LoadingPlacesObjectsFromTheCatalogueItIsGiven) {
  assets->add("assets/world_maps/a.json", R"({"objects": [{"type": "lamp", "x": 1, "y": 2}]})");
  // The bundle holds no lamp definition, so the look can come just from the catalogue passed in.
  // Without it the kind would be "stone".
  const Zone zone = loadAt({"assets/world_maps/a.json"}, 0, catalogOf({R"({"id": "lamp", "render": "lamp"})"}));
  ASSERT_EQ(zone.props.size(), 1u);
  EXPECT_EQ(zone.props[0].kind, "lamp");
}

TEST_F(ZoneFiles, TheObjectCatalogueReadsItsFolderAndSkipsBadFiles) {
  assets->add("assets/objects/oak.json", R"({"id": "oak", "render": "tree"})");
  assets->add("assets/objects/town/lamp.json", R"({"id": "lamp", "render": "lamp"})");
  assets->add("assets/objects/broken.json", R"({"id": "broken", "w": "wide"})");
  assets->add("assets/objects/half.json", R"({"id": "half")");
  assets->add("assets/objects/oak_again.json", R"({"id": "oak", "render": "bush"})");
  assets->add("assets/objects.json", R"({"id": "beside"})");
  const ObjectCatalog catalog = runToCompletion(scheduler, loadObjectCatalog());
  std::vector<std::string> ids;
  for (const auto& [id, def] : catalog) ids.push_back(id);
  // The order is not alphabetical: oak was met before the lamp in the subfolder. oak_again
  // replaces the definition but leaves the id in its first place. objects.json lies beside the
  // folder and is not read.
  EXPECT_EQ(ids, (std::vector<std::string>{"oak", "lamp"}));
  EXPECT_EQ(catalog.at("oak").render, "bush");
}

// The shipped world: every object and zone file under assets/, read as the world map reads them.
class ShippedWorld : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, since reading and parsing the assets for each test
  // would repeat the same work. The tests share the results and must leave them unchanged.
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    catalog = new ObjectCatalog(runToCompletion(scheduler, loadObjectCatalog()));
    cycle = new std::vector<std::string>(runToCompletion(scheduler, discoverZones()));
    // Both loaders are done by now. The zone files below are read straight from disk and do not
    // need the instance.
    AssetBundle::setInstance(nullptr);
    // Keeps the parsed JSON under the file name without its ending, which is also the name doors
    // use. Tests can then look at what a file says before defaults are filled in.
    files = new std::map<std::string, Json>();
    for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kZoneFolder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      files->emplace(entry.path().stem().string(), parseJson(text.str()));
    }
  }
  // The three objects were made with new in SetUpTestSuite and belong to the suite, so they are
  // freed once, after its last test.
  static void TearDownTestSuite() {
    delete catalog;
    delete cycle;
    delete files;
  }

  static bool isInterior(const Json& file) { return file.value("interior", false) == true; }
  // Builds a new zone on each call, so callers keep the result when they need it more than once.
  // An id without a file makes at() throw.
  static Zone zoneNamed(const std::string& id) { return Zone::fromJson(files->at(id), *catalog); }
  // The zone a door's dialogue warps to, or none for anything else.
  static std::optional<std::string> warpOf(const Interactable& target) {
    // Gives the first match and ignores later beats. The text must read "warp.", a name and "=1".
    // Seven characters are not part of the name, hence size minus 7: "warp.library=1" has 14, so 7
    // are taken from position 5, giving "library".
    for (const StoryBeat& beat : target.dialogue) {
      const std::string effect = beat.setVar.value_or("");
      if (effect.starts_with("warp.") && effect.ends_with("=1")) return effect.substr(5, effect.size() - 7);
    }
    return std::nullopt;
  }

  static inline ObjectCatalog* catalog = nullptr;
  static inline std::vector<std::string>* cycle = nullptr;
  static inline std::map<std::string, Json>* files = nullptr;
};

TEST_F(ShippedWorld, EveryObjectFileLoadsUnderItsOwnName) {
  namespace fs = std::filesystem;
  std::set<std::string> fileIds;
  // Looks at the top folder alone, while the loader also reads subfolders, so a definition placed
  // deeper would make the two sets differ.
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kObjectFolder))
    if (entry.path().extension() == ".json") fileIds.insert(entry.path().stem().string());
  std::set<std::string> loaded;
  for (const auto& [id, def] : *catalog) loaded.insert(id);
  EXPECT_EQ(loaded, fileIds);
  for (const auto& [id, def] : *catalog) {
    EXPECT_GT(def.w, 0) << id;
    EXPECT_GT(def.h, 0) << id;
    // Something nobody sees must at least be felt: an invisible object is a wall.
    if (def.render == "transparent") {
      EXPECT_TRUE(def.blocks) << id;
    }
  }
}

TEST_F(ShippedWorld, EveryZoneFileReadsAndEveryPlacedTypeIsInTheCatalogue) {
  // Guards the loop below, which would pass without checking anything if no file were found.
  ASSERT_GE(files->size(), 5u);
  for (const auto& [id, file] : *files) {
    SCOPED_TRACE(id);
    EXPECT_NO_THROW(zoneNamed(id));
    // Looks at the JSON and not at the finished zone, because an unknown type does not throw: it
    // turns into a grey stone and a misspelled name would go unnoticed.
    for (const Json& placed : file.value("objects", Json::array())) {
      // Stops the test when the key is missing, because the next line reads it and indexing a
      // const object needs the key to exist.
      ASSERT_TRUE(placed.contains("type"));
      EXPECT_TRUE(catalog->contains(placed["type"].get<std::string>())) << placed["type"];
    }
  }
}

TEST_F(ShippedWorld, TheCycleStartsOnEarthAndLeavesTheInteriorsOut) {
  ASSERT_FALSE(cycle->empty());
  EXPECT_EQ(cycle->front(), kDefaultZonePath);
  std::size_t outdoor = 0;
  std::size_t interiors = 0;
  for (const auto& [id, file] : *files) {
    // Rebuilds the path as discovery writes it. The folder constant brings its own trailing slash,
    // so none is added here.
    const std::string path = std::string(kZoneFolder) + id + ".json";
    const bool inCycle = std::find(cycle->begin(), cycle->end(), path) != cycle->end();
    // Works in both directions: an outdoor zone left out of the cycle fails, and so does an
    // interior that slipped in.
    EXPECT_EQ(inCycle, !isInterior(file)) << id;
    (isInterior(file) ? interiors : outdoor) += 1;
  }
  EXPECT_GE(outdoor, 3u);
  EXPECT_GE(interiors, 2u);
}

TEST_F(ShippedWorld, EveryZoneIsAPlaceWithItsOwnDayAndCalendar) {
  for (const auto& [id, file] : *files) {
    SCOPED_TRACE(id);
    const Zone zone = zoneNamed(id);
    // "Zone" is the name a file without one would get, so this catches a missing key.
    EXPECT_NE(zone.name, "Zone");
    EXPECT_GE(zone.worldSize.w, 1000);
    EXPECT_GE(zone.cycles.size(), 4u);
    EXPECT_FALSE(zone.cyclePhases.empty());
    EXPECT_GE(zone.calendar.weekdays.size(), 2u);
    EXPECT_FALSE(zone.calendar.months.empty());
    // Every month the calendar reaches has a name.
    EXPECT_EQ(zone.calendar.monthDays.size(), zone.calendar.months.size());
    EXPECT_FALSE(zone.backgroundLayers.empty());
    EXPECT_GE(zone.props.size(), 8u);
    EXPECT_FALSE(zone.holes.empty());
    EXPECT_FALSE(zone.collision.polygons.empty());
    const auto has = [&zone](const std::function<bool(const Interactable&)>& test) {
      return std::any_of(zone.interactables.begin(), zone.interactables.end(), test);
    };
    EXPECT_TRUE(has([](const Interactable& target) { return target.kind == "signpost"; }));
    // A chest counts when it can be opened once, says something and changes its look afterwards.
    // One chest with all four is enough for a zone.
    EXPECT_TRUE(has([](const Interactable& chest) {
      return chest.kind == "chest" && chest.once && chest.finishedRender == "chest_open" && !chest.dialogue.empty();
    }));
    // Each day's phases name the day's slots, so the status bar never falls back to "Cycle n".
    for (std::int64_t cycle = 1; cycle <= 8; ++cycle) {
      const std::optional<CycleDef> palette = zone.cycleFor(cycle);
      ASSERT_TRUE(palette);
      EXPECT_FALSE(palette->name.starts_with("Cycle ")) << cycle;
    }
  }
}

TEST_F(ShippedWorld, OneZoneWalksAnAuthoredGridAndOneKeepsItsOwnMoneyToTheHundredth) {
  bool authoredGrid = false;
  bool ownCurrency = false;
  for (const auto& [id, file] : *files) {
    const Zone zone = zoneNamed(id);
    // Props and holes block as circles and leave the raw grid free, as the grove shows, so a
    // blocked cell here means the file brought its own grid.
    authoredGrid = authoredGrid || zone.collision.rawGrid.hasAnyBlocked();
    // Both conditions have to hold for the same zone; a foreign currency in one and two decimals
    // in another would not do.
    ownCurrency = ownCurrency || (zone.currencyId != "credits" && zone.currencyDecimals == 2);
  }
  EXPECT_TRUE(authoredGrid);
  EXPECT_TRUE(ownCurrency);
}

TEST_F(ShippedWorld, EveryShapeOfTheObjectPainterStandsSomewhere) {
  std::set<std::string> kinds;
  for (const auto& [id, file] : *files) {
    const Zone zone = zoneNamed(id);
    for (const Prop& prop : zone.props) kinds.insert(prop.kind);
    for (const Interactable& target : zone.interactables) {
      kinds.insert(target.kind);
      // A finished look is shown after use, so it counts as standing in the world even if nothing
      // starts out with it.
      if (target.finishedRender) kinds.insert(*target.finishedRender);
    }
  }
  for (const char* kind : {"tree", "bush", "house", "chest", "chest_open", "sign", "fountain", "barrel", "lamp",
                           "statue", "door", "interactable", "crystal", "signpost", "transparent", "stone"})
    EXPECT_TRUE(kinds.contains(kind)) << kind;
}

TEST_F(ShippedWorld, EveryDoorWarpsToAShippedZoneAndEveryInteriorIsEnteredAndLeft) {
  // Gathers the target of each door across all files, for the check on interiors after the loop.
  std::set<std::string> entered;
  for (const auto& [id, file] : *files) {
    SCOPED_TRACE(id);
    bool hasDoor = false;
    for (const Interactable& target : zoneNamed(id).interactables) {
      const std::optional<std::string> warp = warpOf(target);
      if (target.kind != "door") continue;
      hasDoor = true;
      // The target is dereferenced below, so a door without a warp has to end the test here.
      ASSERT_TRUE(warp) << target.label;
      EXPECT_TRUE(files->contains(*warp)) << *warp;
      // A door back into its own zone would lead nowhere new.
      EXPECT_NE(*warp, id);
      entered.insert(*warp);
      if (isInterior(file)) {
        EXPECT_FALSE(isInterior(files->at(*warp))) << "an interior leads outdoors";
      }
    }
    if (isInterior(file)) {
      EXPECT_TRUE(hasDoor) << "an interior has a way out";
    }
  }
  // Needs a pass of its own: an interior may come earlier in the map than the zone whose door
  // leads into it, so the set is complete just when the first loop has ended.
  for (const auto& [id, file] : *files) {
    if (isInterior(file)) {
      EXPECT_TRUE(entered.contains(id)) << id << " has a door in";
    }
  }
}

TEST_F(ShippedWorld, EverySpawnIsFreeAndAWalkFromItReachesEveryDoor) {
  for (const auto& [id, file] : *files) {
    SCOPED_TRACE(id);
    const Zone zone = zoneNamed(id);
    const CollisionModel& collision = zone.collision;
    // The exact shapes and the path grid are separate tests of the same point, and the spawn must
    // pass both, or a walk could not begin there.
    EXPECT_FALSE(collision.isBlocked(zone.spawn));
    EXPECT_FALSE(collision.navGrid.isBlockedWorld(zone.spawn));
    for (const Interactable& door : zone.interactables) {
      // Picks targets by their warp and not by kind, so anything that leads to another zone must
      // be reachable.
      if (!warpOf(door)) continue;
      SCOPED_TRACE(door.label);
      // A tap on the door walks to its approach point on the player's side, and opens it on arrival.
      const Point away = zone.spawn - door.position;
      const Point u = away * (1.0 / lengthOf(away));
      // Stands 24 units outside the door's reach. With the spawn at (1000, 900), a door at (1000,
      // 500) and r of 44, the direction is (0, 1) and the approach lies 68 below the door at
      // (1000, 568).
      const Point approach = door.position + u * (door.r + 24);
      const std::vector<Point> path = findPath(collision, zone.spawn, approach);
      // An empty path means no walk, so the distance is measured from the spawn itself, and passes
      // just when the spawn is already near the door.
      const Point arrival = path.empty() ? zone.spawn : path.back();
      // Allows 40 units more than the approach point's own distance, so a path that ends a little
      // short of it still counts as arriving.
      EXPECT_LE(distanceBetween(arrival, door.position), door.r + 64);
      // Starts at 1 because each step checks the leg from the point before. A path of one point or
      // none has no leg, and the distance above is then its whole test.
      for (std::size_t k = 1; k < path.size(); ++k) EXPECT_TRUE(lineClear(collision, path[k - 1], path[k])) << k;
    }
  }
}

}  // namespace
}  // namespace zv::world
