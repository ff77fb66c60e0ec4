/*
 * Checks the people of the world map from their JSON to their walk: reading and its errors, the
 * choice of the next waypoint, movement and pauses per tick, placing by schedule, and loading by
 * zone. Most tests build people from short JSON texts and call the functions directly, with the
 * time step given by hand. The last test reads the shipped files instead and holds their data to
 * what the walking code needs, since walkers go in straight lines and do not find a way round
 * walls.
 */
#include "world/world_npcs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/record_json.h"
#include "support/test_paths.h"
#include "world/world_confidants.h"

namespace zv::world {
namespace {

using test::typeErrorPath;

Npc npcOf(std::string_view text) { return Npc::fromJson(parseJson(text)); }

// An open meadow of the default size with one wall, for walkers to stop against.
Zone walledMeadow() {
  // The wall covers x 600 to 640 from the top edge down to y 1400; the tests place their walkers
  // to the left of it.
  return Zone::fromJson(parseJson(R"({"colliders": [[[600, 0], [640, 0], [640, 1400], [600, 1400]]]})"), {});
}

std::shared_ptr<Npc> walker(std::string_view text) { return std::make_shared<Npc>(npcOf(text)); }

// The waypoint indices a walker heads for, starting with the one it heads for now.
std::vector<std::size_t> visits(Npc npc, int steps) {
  // The person is taken by value, so the caller's copy does not advance. The result holds the
  // starting index and steps - 1 advances.
  std::vector<std::size_t> seen{npc.waypointIndex};
  for (int i = 1; i < steps; ++i) {
    advanceNpcWaypoint(npc);
    seen.push_back(npc.waypointIndex);
  }
  return seen;
}

// A bare JSON member without braces, so that each test can join its own members to it. The caller
// adds the braces and the commas.
constexpr const char* kThreeStops = R"("path": [{"x": 100, "y": 100}, {"x": 200, "y": 100}, {"x": 300, "y": 100}])";

TEST(Npc, TakesItsDefaultsAndStartsAtItsSpawnOrFirstWaypoint) {
  const Npc bare = npcOf("{}");
  EXPECT_EQ(bare.name, "NPC");
  EXPECT_EQ(bare.kind, "npc");
  // Colours carry their alpha in the top byte: the default is opaque, and "#FFEB3B" below becomes
  // 0xFFFFEB3B.
  EXPECT_EQ(bare.color, 0xFF8A6DB0u);
  EXPECT_EQ(bare.speed, 90);
  EXPECT_EQ(bare.pathMode, "loop");
  EXPECT_EQ(bare.position, (Point{0, 0}));
  EXPECT_EQ(bare.facing, (Point{0, 1}));
  EXPECT_EQ(bare.waypointDir, 1);
  EXPECT_FALSE(bare.engaged);
  EXPECT_EQ(bare.interactR(), 40);

  const Npc full = npcOf(R"({
    "id": "zephyr_walk", "zone": "earth", "name": "Zephyr", "kind": "ghost", "color": "#FFEB3B", "speed": 60,
    "pathMode": "pingpong", "spawn": {"x": 5, "y": 6},
    "path": [{"x": 10, "y": 20, "pauseMs": 1500.7, "face": "up", "emote": "music"}, {"x": 30, "y": 40}],
    "dialogue": [{"speaker": "fool", "text": "Hello!"}],
    "schedule": {"Night": {"x": 70, "y": 80}, "Morning": {"x": 1, "y": 2}},
    "showIf": "flag:met_zephyr"})");
  EXPECT_EQ(full.color, 0xFFFFEB3Bu);
  EXPECT_EQ(full.position, (Point{5, 6}));
  // The pause is cut to whole milliseconds, 1500.7 to 1500, not rounded.
  EXPECT_EQ(full.path[0], (Waypoint{{10, 20}, 1500, "up", "music"}));
  EXPECT_EQ(full.path[1], (Waypoint{{30, 40}, 0, std::nullopt, std::nullopt}));
  ASSERT_EQ(full.dialogue.size(), 1u);
  EXPECT_EQ(full.dialogue[0].speaker, "fool");
  // The schedule keeps the order of the file. A container sorted by key would put "Morning" first.
  EXPECT_EQ(full.schedule.begin()->first, "Night");
  EXPECT_EQ(full.schedule.at("Morning"), (Point{1, 2}));
  EXPECT_EQ(full.showIf, "flag:met_zephyr");

  // Without a spawn the walker starts at its first waypoint; with both, as above, the spawn wins.
  EXPECT_EQ(npcOf(std::string("{") + kThreeStops + "}").position, (Point{100, 100}));
  // A colour that is text but not readable falls back to the default, while a number in its place
  // is an error, as the next test shows.
  EXPECT_EQ(npcOf(R"({"color": "violet"})").color, 0xFF8A6DB0u);
}

TEST(Npc, AValueOfTheWrongKindOrAMissingCoordinateNamesItsKey) {
  // The path names the innermost key at fault: a point lacking y gives "path[0].y", but a spawn
  // that is an array is wrong as a whole and gives "spawn". Coordinates have no default, unlike
  // speed or name, so a missing one is an error too.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"speed": "fast"})", "speed"},
      {R"({"path": [{"x": 1}]})", "path[0].y"},
      {R"({"path": {"x": 1, "y": 2}})", "path"},
      {R"({"spawn": {"x": 1}})", "spawn.y"},
      {R"({"spawn": [1, 2]})", "spawn"},
      {R"({"schedule": {"Night": {"y": 1}}})", "schedule.Night.x"},
      {R"({"schedule": {"Night": [1, 2]}})", "schedule.Night"},
      {R"({"dialogue": [{"text": 4}]})", "dialogue[0].text"},
      {R"({"id": 7})", "id"},
      {R"({"color": 255})", "color"},
      {R"({"path": [{"x": 1, "y": 2, "pauseMs": "long"}]})", "path[0].pauseMs"},
  };
  for (const auto& [text, path] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(typeErrorPath([text = text] { npcOf(text); }), path);
  }
}

TEST(NpcWaypoints, EachPathModeChoosesTheNextStopItsWay) {
  const std::string three = std::string("{") + kThreeStops;
  EXPECT_EQ(visits(npcOf(three + "}"), 5), (std::vector<std::size_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(visits(npcOf(three + R"(, "pathMode": "wander"})"), 4), (std::vector<std::size_t>{0, 1, 2, 0}));
  // Pingpong turns at both ends without visiting the end stop twice, so 2 is followed by 1 and 0
  // by 1.
  EXPECT_EQ(visits(npcOf(three + R"(, "pathMode": "pingpong"})"), 6), (std::vector<std::size_t>{0, 1, 2, 1, 0, 1}));
  // Once keeps returning the last stop, so the index never runs past the path.
  EXPECT_EQ(visits(npcOf(three + R"(, "pathMode": "once"})"), 5), (std::vector<std::size_t>{0, 1, 2, 2, 2}));
  // With a single stop the index has nowhere to go and must stay in range.
  EXPECT_EQ(visits(npcOf(R"({"path": [{"x": 1, "y": 1}]})"), 3), (std::vector<std::size_t>{0, 0, 0}));
}

TEST(NpcMovement, AWalkerAt90MovesOneAndAHalfPixelsAFrameAndLandsOnTheWaypoint) {
  const Zone meadow = walledMeadow();
  std::vector<std::shared_ptr<Npc>> npcs{walker(R"({"spawn": {"x": 100, "y": 100},
      "path": [{"x": 104, "y": 100}, {"x": 104, "y": 200}]})")};
  Npc& npc = *npcs[0];
  // 90 pixels a second over a sixtieth is 1.5, so the first two ticks go from 100 to 101.5 and
  // 103.
  tickNpcs(npcs, meadow, 1.0 / 60);
  EXPECT_NEAR(npc.position.x, 101.5, 1e-9);
  EXPECT_EQ(npc.facing, (Point{1, 0}));
  tickNpcs(npcs, meadow, 1.0 / 60);
  EXPECT_NEAR(npc.position.x, 103.0, 1e-9);
  // One pixel left, less than a step: it lands exactly and heads for the next stop at once.
  tickNpcs(npcs, meadow, 1.0 / 60);
  // The half pixel left over from the step is not spent on the next leg: y is still 100 after
  // landing.
  EXPECT_EQ(npc.position, (Point{104, 100}));
  EXPECT_EQ(npc.waypointIndex, 1u);
  tickNpcs(npcs, meadow, 1.0 / 60);
  EXPECT_EQ(npc.facing, (Point{0, 1}));
  EXPECT_NEAR(npc.position.y, 101.5, 1e-9);
}

TEST(NpcMovement, APauseShowsTheEmoteUntilItRunsOutThenTheWalkGoesOn) {
  const Zone meadow = walledMeadow();
  std::vector<std::shared_ptr<Npc>> npcs{walker(R"({"spawn": {"x": 100, "y": 100},
      "path": [{"x": 100, "y": 100, "pauseMs": 2000, "emote": "music", "face": "left"}, {"x": 300, "y": 100}]})")};
  Npc& npc = *npcs[0];
  // The walker already stands on its first stop, so a tick without any time is enough to arrive
  // and begin the pause.
  tickNpcs(npcs, meadow, 0);
  EXPECT_EQ(npc.emote, "music");
  EXPECT_EQ(npc.facing, (Point{-1, 0}));
  EXPECT_EQ(npc.pauseLeft, 2000);
  // Three half seconds use up 1500 of the 2000 ms, so the emote is still shown.
  for (int i = 0; i < 3; ++i) tickNpcs(npcs, meadow, 0.5);
  EXPECT_EQ(npc.emote, "music");
  EXPECT_EQ(npc.position, (Point{100, 100}));
  // This tick uses the last 500 ms. It ends the pause and turns to the next stop but does not
  // walk; the tick after it covers 90 * 0.5 = 45 pixels.
  tickNpcs(npcs, meadow, 0.5);
  EXPECT_EQ(npc.emote, std::nullopt);
  EXPECT_EQ(npc.waypointIndex, 1u);
  EXPECT_EQ(npc.position, (Point{100, 100}));
  tickNpcs(npcs, meadow, 0.5);
  EXPECT_EQ(npc.position, (Point{145, 100}));
}

TEST(NpcMovement, TheStillTheEngagedAndThePathlessNeverMoveAndWallsStopWalkers) {
  const Zone meadow = walledMeadow();
  // In order: a static person with a path, one without a path, one about to be engaged, and a fast
  // one heading for a point beyond the wall. The last covers 60 pixels a tick and would reach x
  // 900 within six of the thirty ticks if nothing stopped it.
  std::vector<std::shared_ptr<Npc>> npcs{
      walker(std::string(R"({"pathMode": "static", "spawn": {"x": 50, "y": 50}, )") + kThreeStops + "}"),
      walker(R"({"spawn": {"x": 50, "y": 60}})"),
      walker(std::string(R"({"spawn": {"x": 50, "y": 70}, )") + kThreeStops + "}"),
      walker(R"({"spawn": {"x": 560, "y": 300}, "speed": 600, "path": [{"x": 900, "y": 300}]})"),
  };
  npcs[2]->engaged = true;
  for (int i = 0; i < 30; ++i) tickNpcs(npcs, meadow, 0.1);
  EXPECT_EQ(npcs[0]->position, (Point{50, 50}));
  EXPECT_EQ(npcs[1]->position, (Point{50, 60}));
  EXPECT_EQ(npcs[2]->position, (Point{50, 70}));
  // Against the wall it stands and tries again every frame; it does not look for another way.
  EXPECT_LT(npcs[3]->position.x, 600);
  EXPECT_EQ(npcs[3]->position.y, 300);
  EXPECT_EQ(npcs[3]->waypointIndex, 0u);
}

TEST(NpcSchedules, PlaceOnlyThoseWithASpotForThePhaseBackAtTheStartOfTheirWalk) {
  std::vector<std::shared_ptr<Npc>> npcs{
      walker(std::string(R"({"schedule": {"Night": {"x": 900, "y": 900}}, )") + kThreeStops + "}"),
      walker(R"({"spawn": {"x": 5, "y": 5}, "schedule": {"Morning": {"x": 1, "y": 1}}})"),
      walker(R"({"pathMode": "static", "spawn": {"x": 7, "y": 7}, "schedule": {"Night": {"x": 8, "y": 8}}})"),
  };
  // Leaves the first walker in the middle of its walk, to see which parts of that state a schedule
  // resets: the waypoint and the pause are, the direction and the emote are not.
  npcs[0]->waypointIndex = 2;
  npcs[0]->pauseLeft = 500;
  npcs[0]->waypointDir = -1;
  npcs[0]->emote = "music";
  applyNpcSchedules(npcs, "Night");
  EXPECT_EQ(npcs[0]->position, (Point{900, 900}));
  EXPECT_EQ(npcs[0]->waypointIndex, 0u);
  EXPECT_EQ(npcs[0]->pauseLeft, 0);
  EXPECT_EQ(npcs[0]->waypointDir, -1);
  EXPECT_EQ(npcs[0]->emote, "music");
  EXPECT_EQ(npcs[1]->position, (Point{5, 5}));
  // Being static keeps a person from walking, not from being placed.
  EXPECT_EQ(npcs[2]->position, (Point{8, 8}));
  // A phase with a numeral is a name of its own.
  applyNpcSchedules(npcs, "Morning I");
  EXPECT_EQ(npcs[1]->position, (Point{5, 5}));
}

TEST(WorldTime, TheCycleDayAndTimeOfDayFollowTheZone) {
  WorldVars vars;
  EXPECT_EQ(currentCycle(vars), 1);
  vars.insert_or_assign("cycle", Json(4.8));
  // A fractional cycle is cut, not rounded, so 4.8 is 4. A value that is no number gives 0, while
  // a missing one gives 1.
  EXPECT_EQ(currentCycle(vars), 4);
  vars.insert_or_assign("cycle", Json("dusk"));
  EXPECT_EQ(currentCycle(vars), 0);

  EXPECT_EQ(timeOfDayIn(nullptr, 4), "Cycle 4");
  EXPECT_EQ(currentDayIn(nullptr, 9), 0);
  const Zone plain = Zone::fromJson(parseJson("{}"), {});
  EXPECT_EQ(timeOfDayIn(&plain, 4), "Cycle 4");
  EXPECT_EQ(currentDayIn(&plain, 4), 1);
  // The zone has both phases and named cycles, and the phases win: cycle 1 is "Morning", not
  // "Dawn".
  const Zone phased = Zone::fromJson(parseJson(R"({"cyclePhases": ["Morning", "Evening", "Night"],
      "cycles": [{"name": "Dawn"}, {"name": "Dusk"}], "calendar": {"dayLength": 3}})"),
                                     {});
  EXPECT_EQ(timeOfDayIn(&phased, 1), "Morning");
  // Cycles count from 1 and the three phases repeat, so cycle 6 has index (6 - 1) % 3 = 2,
  // "Night".
  EXPECT_EQ(timeOfDayIn(&phased, 6), "Night");
  // Six cycles lie before the seventh, which makes two full days of three.
  EXPECT_EQ(currentDayIn(&phased, 7), 2);
}

TEST(ZoneIds, AreTheFileNamesWithoutTheirExtension) {
  EXPECT_EQ(zoneIdOfPath("assets/world_maps/earth.json"), "earth");
  EXPECT_EQ(zoneIdOfPath("assets/world_maps/inner/golden_apple_tavern.json"), "golden_apple_tavern");
  EXPECT_EQ(zoneIdOfPath("earth"), "earth");
}

TEST(NpcFiles, LoadThePeopleOfOneZoneSkippingBadFilesAndStrangers) {
  auto assets = std::make_shared<MemoryAssetBundle>();
  // Only the first and the last file count. The others have a speed of the wrong kind, a missing
  // coordinate, another zone, no zone, a zone that is a number, and JSON that breaks off. Each is
  // skipped without stopping the rest, and the last shows that subfolders are searched.
  assets->add("assets/npcs/a_zephyr.json", R"({"zone": "earth", "name": "Zephyr"})");
  assets->add("assets/npcs/b_fast.json", R"({"zone": "earth", "name": "Kael", "speed": "fast"})");
  assets->add("assets/npcs/c_no_y.json", R"({"zone": "earth", "path": [{"x": 1}]})");
  assets->add("assets/npcs/d_woods.json", R"({"zone": "whispering_woods", "name": "Maren"})");
  assets->add("assets/npcs/e_nowhere.json", R"({"name": "Drifter"})");
  assets->add("assets/npcs/f_numbered.json", R"({"zone": 1, "name": "Number"})");
  assets->add("assets/npcs/g_half.json", R"({"zone": "earth")");
  assets->add("assets/npcs/school/h_cipher.json", R"({"zone": "earth", "name": "Cipher"})");
  AssetBundle::setInstance(assets);
  VirtualScheduler scheduler;
  std::vector<std::string> names;
  for (const Npc& npc : runToCompletion(scheduler, loadNpcsOf("earth"))) names.push_back(npc.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zephyr", "Cipher"}));
  // A zone nobody belongs to gives an empty list, not an error.
  EXPECT_TRUE(runToCompletion(scheduler, loadNpcsOf("eris_bazaar")).empty());
  AssetBundle::setInstance(nullptr);
}

Json readShippedFile(const std::filesystem::path& path) {
  // A file that cannot be opened reads as empty text, which is not valid JSON.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return parseJson(text.str());
}

// The shipped people, read as the world map reads them, in the zones they belong to: everyone can
// stand where they start, stop and are scheduled, and walk the straight legs of their walk (people
// do not look for another way), and every schedule names a phase their zone has.
TEST(ShippedPeople, EveryoneStandsAndWalksFreelyInAShippedZone) {
  namespace fs = std::filesystem;
  // The first pass goes through the real loader, which skips files it cannot read. The second
  // reads the same files directly, so a skipped person shows up as a difference in the counts.
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  const ObjectCatalog catalog = runToCompletion(scheduler, loadObjectCatalog());
  const std::vector<Confidant> confidants = runToCompletion(scheduler, loadConfidants());
  std::map<std::string, std::size_t> loadedPerZone;
  std::map<std::string, Zone> zones;
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kZoneFolder)) {
    if (entry.path().extension() != ".json") continue;
    const std::string id = entry.path().stem().string();
    zones.emplace(id, Zone::fromJson(readShippedFile(entry.path()), catalog));
    loadedPerZone[id] = runToCompletion(scheduler, loadNpcsOf(id)).size();
  }
  // Cleared before the second pass, because an ASSERT that fails there leaves the test at once.
  AssetBundle::setInstance(nullptr);

  std::map<std::string, std::size_t> filesPerZone;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kNpcFolder)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Json file = readShippedFile(entry.path());
    ASSERT_TRUE(file.contains("zone"));
    const std::string zoneId = file["zone"].get<std::string>();
    ASSERT_TRUE(zones.contains(zoneId)) << zoneId;
    ++filesPerZone[zoneId];
    const Zone& zone = zones.at(zoneId);
    const Npc npc = Npc::fromJson(file);
    names.insert(npc.name);
    EXPECT_FALSE(npc.dialogue.empty());

    std::set<std::string> phases(zone.cyclePhases.begin(), zone.cyclePhases.end());
    if (zone.leapPhase) phases.insert(*zone.leapPhase);
    // The order matters below: the starting point and the scheduled spots go in before the stops
    // of the path.
    std::vector<Point> stands{npc.position};
    for (const auto& [phase, spot] : npc.schedule) {
      EXPECT_TRUE(phases.contains(phase)) << phase;
      stands.push_back(spot);
    }
    for (const Waypoint& stop : npc.path) stands.push_back(stop.position);
    for (const Point& p : stands) EXPECT_FALSE(zone.collision.isBlocked(p)) << p.x << ", " << p.y;

    // People who do not walk need only free places to stand, so they have no legs to check.
    if (npc.pathMode == "static" || npc.path.empty()) continue;
    std::vector<std::pair<Point, Point>> legs;
    for (std::size_t i = 0; i + 1 < npc.path.size(); ++i)
      legs.emplace_back(npc.path[i].position, npc.path[i + 1].position);
    // Every other mode goes from the last stop back to the first, which adds a closing leg.
    // Pingpong returns along the legs already listed, and once stops at the end.
    if (npc.pathMode != "once" && npc.pathMode != "pingpong")
      legs.emplace_back(npc.path.back().position, npc.path.front().position);
    // From where the walker starts or is placed, it heads for its first stop.
    for (std::size_t i = 0; i + npc.path.size() < stands.size(); ++i)
      legs.emplace_back(stands[i], npc.path.front().position);
    for (const auto& [a, b] : legs)
      EXPECT_TRUE(lineClear(zone.collision, a, b))
          << "(" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
  }
  // Everyone loads in their own zone, and every zone has people.
  for (const auto& [zoneId, count] : loadedPerZone) {
    // A zone without any file gets a count of 0 from the map's operator[]. The directory walk does
    // not enter subfolders as the loader does, so the counts agree only while the people lie
    // directly in kNpcFolder.
    EXPECT_EQ(count, filesPerZone[zoneId]) << zoneId;
    EXPECT_GE(count, 3u) << zoneId;
  }
  for (const Confidant& confidant : confidants) EXPECT_TRUE(names.contains(confidant.name)) << confidant.name;
}

}  // namespace
}  // namespace zv::world
