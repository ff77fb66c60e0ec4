/*
 * Builds whole frames from a small zone and checks the plain numbers that a painter would draw:
 * sky, hills, ground marks, standing things, shading and dust. Most tests change the fixture's
 * zone, scene, flags or variables and build again, as nothing carries over between frames; others
 * call the pure helpers for the hash, the sky, the hills, the scatter and the collision marks.
 * World points reach the screen through one ground camera that follows the player, so most
 * expected positions come from a point's depth relative to the player's row.
 */
#include "world/world_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zv::world {
namespace {

// The numbers below hang on this size: the horizon lies at 216, which is 0.3 of the height, and
// the player's foot lands at 640 across and 216 + 0.34 × 720 = 460.8 down.
constexpr Size kFrameView{1280, 720};

// A plain zone of 2000 × 1400 with no cycles, the player at its middle; each test adds what it needs.
class WorldFrameTest : public testing::Test {
 protected:
  WorldFrameTest() {
    zone.worldSize = {2000, 1400};
    zone.skyTop = 0xFF7DB8E8;
    zone.skyBottom = 0xFFDDEFF7;
    zone.horizon = 0xFF86B27A;
    zone.ground = 0xFF4C7A45;
    // With the player on row 900, a point on row y has raw depth 2000 − y, and its scale is 1100
    // divided by that depth. The player's own row therefore has depth 1100 and scale 1; row 400
    // has depth 1600 and scale 0.6875.
    scene.position = {1000, 900};
  }

  // The input is put together on each call, with the time of day worked out from the current zone
  // and variables, so a test can change a field and call again to see the effect.
  WorldFrame frame(Size view = kFrameView) {
    const WorldFrameInput input{
        .zone = zone,
        .scene = scene,
        .dust = dust,
        .npcs = npcs,
        .showCollision = showCollision,
        .flags = flags,
        .vars = vars,
        .time = timeOfDayOf(zone, vars),
    };
    return buildWorldFrame(input, view);
  }

  // Keeps the order of the frame's entities, so comparing the list checks the sorting as well as
  // what is shown.
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const FrameEntity& entity : frame().entities) out.push_back(entity.kind);
    return out;
  }

  // The reference points into the list passed in, so callers keep the entities in a named variable
  // while they use it.
  const FrameEntity& only(const std::vector<FrameEntity>& entities, const std::string& kind) {
    const auto found = std::find_if(entities.begin(), entities.end(),
                                    [&kind](const FrameEntity& entity) { return entity.kind == kind; });
    EXPECT_NE(found, entities.end()) << kind;
    return *found;
  }

  Prop prop(Point at, std::string kind) {
    Prop p;
    p.position = at;
    p.kind = std::move(kind);
    return p;
  }

  Zone zone;
  Scene scene;
  std::vector<Dust> dust;
  std::vector<std::shared_ptr<Npc>> npcs;
  bool showCollision = false;
  WorldFlags flags;
  WorldVars vars;
};

// --- The ground's hash -------------------------------------------------------------------------------

// Golden values of the two's-complement form, computed outside the game with exact 64-bit wrapping;
// the large and negative inputs overflow a signed product.
TEST(WorldFrameMix, GivesTheWrappingTwosComplementValuesWithoutSignedOverflow) {
  // Zero stays zero, and the last rows are near the ends of the 64-bit range, where the arithmetic
  // has to wrap. A change to the hash would move all the ground decoration that is derived from
  // it.
  const struct {
    std::int64_t n;
    double expected;
  } cases[] = {
      {0, 0.0},
      {1, 0.5933175760290201},
      {123456789, 0.532085322557057},
      {987654321987, 0.1066484745157177},
      {-123456789, 0.4387209878483419},
      {-987654321987654321, 0.12356165522875341},
      {7777777777777777777, 0.12247917667146734},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_DOUBLE_EQ(mix(c.n), c.expected);
  }
  const struct {
    std::int64_t j;
    std::int64_t i;
    double expected;
  } cells[] = {
      {1, 0, 0.3370998680298682},     {0, 1, 0.19295924165889586},  {5, 7, 0.9838684424682839},
      {-3, -11, 0.49474076018423807}, {-1, -1, 0.5843610994444979}, {1000000, -1000000, 0.5064268417220688},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << c.j << ", " << c.i);
    EXPECT_DOUBLE_EQ(cellMix(c.j, c.i), c.expected);
  }
  EXPECT_DOUBLE_EQ(cellMix(0, 0, 9, 4), 0.7107818665498783);
}

// --- The time of day and the sky ---------------------------------------------------------------------

TEST_F(WorldFrameTest, AZoneWithoutCyclesIsPaintedInItsOwnColoursWithoutAPhase) {
  const WorldTimeOfDay time = timeOfDayOf(zone, vars);
  // The order is sky top, sky bottom, horizon and ground, taken straight from the fixture's zone.
  EXPECT_EQ(time.palette, (WorldPalette{0xFF7DB8E8, 0xFFDDEFF7, 0xFF86B27A, 0xFF4C7A45}));
  EXPECT_EQ(time.cycleName, std::nullopt);
}

TEST_F(WorldFrameTest, TheDayProgressRunsFromTheDaysFirstSlotToItsLastAndIsHalfForADayOfOne) {
  // Dawn and Night set a sky top of their own; the night's colour is checked below to take the
  // place of the zone's.
  zone.cycles = {CycleDef{.name = "Dawn", .skyTop = 0xFFE8A27C}, CycleDef{.name = "Noon"}, CycleDef{.name = "Dusk"},
                 CycleDef{.name = "Night", .skyTop = 0xFF0E1630}};
  zone.calendar.dayLength = 4;
  // The cycle counts from 1, and the progress is the slot within the day divided by the day's
  // length less one. Cycle 2 of 4 gives 1/3 and cycle 4 gives 1; cycle 5 is the first slot of the
  // next day and starts at 0 again.
  const double expected[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0, 0.0};
  for (int cycle = 1; cycle <= 5; ++cycle) {
    SCOPED_TRACE(cycle);
    vars["cycle"] = cycle;
    const WorldTimeOfDay time = timeOfDayOf(zone, vars);
    EXPECT_NEAR(time.dayProgress, expected[cycle - 1], 1e-12);
    EXPECT_EQ(time.day, cycle == 5 ? 1 : 0);
  }
  vars["cycle"] = 4;
  EXPECT_EQ(timeOfDayOf(zone, vars).cycleName, "Night");
  EXPECT_EQ(timeOfDayOf(zone, vars).palette.skyTop, 0xFF0E1630u);

  // A day of one slot would divide zero by zero under that rule, so it is given the middle of the
  // arc.
  zone.calendar.dayLength = 1;
  EXPECT_DOUBLE_EQ(timeOfDayOf(zone, vars).dayProgress, 0.5);
  // At the middle of its arc the body stands highest, at 0.24 of the horizon's height.
  const Point noon = celestialBodyAt(0.5, 1280, 216);
  EXPECT_DOUBLE_EQ(noon.x, 640);
  EXPECT_NEAR(noon.y, 0.24 * 216, 1e-9);
}

TEST(WorldFrameSky, TheBodyRisesFromTheLeftAndSetsOnTheRight) {
  // The body travels from 60 inside the left edge to 60 inside the right one: 1280 − 60 = 1220.
  EXPECT_NEAR(celestialBodyAt(0, 1280, 216).x, 60, 1e-9);
  EXPECT_NEAR(celestialBodyAt(0, 1280, 216).y, 0.74 * 216, 1e-9);
  EXPECT_NEAR(celestialBodyAt(1, 1280, 216).x, 1220, 1e-9);
  EXPECT_NEAR(celestialBodyAt(1, 1280, 216).y, 0.74 * 216, 1e-9);
  // The arc is a parabola: the lift is half the horizon's height times 4p(1 − p). At a quarter of
  // the day that factor is 0.75, so the body stands at 159.84 − 81 = 78.84.
  EXPECT_NEAR(celestialBodyAt(0.25, 1280, 216).y, 0.74 * 216 - 0.5 * 216 * 0.75, 1e-9);
}

TEST(WorldFrameSky, ADarkSkyTopIsNightWithSixtyStarsAndALightOneIsDay) {
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFF000000), 0.0);
  EXPECT_NEAR(relativeLuminance(0xFFFFFFFF), 1.0, 1e-12);
  EXPECT_NEAR(relativeLuminance(0xFF808080), 0.2158605, 1e-6);
  // Luminance just either side of the threshold: 0x929292 is 0.2874, 0x8F8F8F 0.2747.
  EXPECT_FALSE(isNightSky(0xFF929292));
  EXPECT_TRUE(isNightSky(0xFF8F8F8F));
  EXPECT_FALSE(isNightSky(0xFF7DB8E8));  // the academy's noon
  EXPECT_TRUE(isNightSky(0xFF0E1630));   // its night
  EXPECT_TRUE(isNightSky(0xFF5B4C8A));   // its dusk shows stars too

  const std::vector<Star> stars = nightStars(1280, 216);
  ASSERT_EQ(stars.size(), 60u);
  EXPECT_EQ(stars[0], (Star{{23, 11}, 1.4, 110.0 / 255.0}));
  // Star i also takes its alpha from its index, as (37 × i mod 120 + 110) / 255: star 1 gives 147
  // / 255.
  EXPECT_EQ(stars[1], (Star{{160, 82}, 0.8, 147.0 / 255.0}));
  // Remainders are taken in reals: 137 × 10 + 23 round 1280, 71 × 10 + 11 round 0.82 × 216.
  EXPECT_NEAR(stars[10].center.x, 113, 1e-9);
  // 0.82 × 216 is 177.12, and 721 less four times that leaves 12.52. A whole-number remainder by
  // 177 would give 13 and shift the star.
  EXPECT_NEAR(stars[10].center.y, std::fmod(721.0, 0.82 * 216), 1e-9);
  EXPECT_DOUBLE_EQ(stars[10].alpha, (370 % 120 + 110) / 255.0);
  // No star may fall in the lowest part of the sky, next to the horizon.
  for (const Star& star : stars) {
    EXPECT_GE(star.center.x, 0);
    EXPECT_LT(star.center.x, 1280);
    EXPECT_LT(star.center.y, 0.82 * 216);
  }
}

TEST_F(WorldFrameTest, TheFrameShowsStarsOnlyAtNight) {
  EXPECT_FALSE(frame().sky.night);
  EXPECT_TRUE(frame().sky.stars.empty());
  // Night follows from the brightness of the sky's top colour and needs no cycle: this zone has
  // none.
  zone.skyTop = 0xFF0E1630;
  EXPECT_TRUE(frame().sky.night);
  EXPECT_EQ(frame().sky.stars.size(), 60u);
}

// --- The hills ----------------------------------------------------------------------------------------

TEST_F(WorldFrameTest, AZoneWithoutBackgroundLayersHasNoHills) { EXPECT_TRUE(frame().ground.hills.empty()); }

TEST(WorldFrameHills, EachLayerSlidesByItsParallaxRound220AndStandsLowerThanTheOneBefore) {
  const BgLayer layer{.color = 0xFF5E8A55, .parallax = 0.5};
  // The row starts one period of 220 left of the view and ends one period right of it, at 1280 +
  // 220 = 1500, so sliding never uncovers a gap at either side.
  const HillRow still = hillRowOf(layer, 0, 0, 1280, 216);
  EXPECT_DOUBLE_EQ(still.x0, -220);
  EXPECT_DOUBLE_EQ(still.crest, 170);
  EXPECT_DOUBLE_EQ(still.base, 216);
  EXPECT_DOUBLE_EQ(still.right, 1500);
  // Humps from -220 while below 1500: every 110, 16 of them.
  EXPECT_EQ(still.humps, 16);
  // Walking east slides the hills west, wrapping round one period.
  EXPECT_DOUBLE_EQ(hillRowOf(layer, 0, 100, 1280, 216).x0, -50);
  EXPECT_DOUBLE_EQ(hillRowOf(layer, 0, 440, 1280, 216).x0, -220);
  EXPECT_DOUBLE_EQ(hillRowOf(layer, 0, -100, 1280, 216).x0, -170);
  const HillRow third = hillRowOf(layer, 2, 0, 1280, 216);
  // For index 2 the crest is at 166 and the base at 232, a row 66 high against 46 for the first.
  EXPECT_DOUBLE_EQ(third.crest, 216 - 46 - 4);
  EXPECT_DOUBLE_EQ(third.base, 216 + 16);
  EXPECT_EQ(third.color, 0xFF5E8A55u);
}

// --- The ground --------------------------------------------------------------------------------------

TEST_F(WorldFrameTest, TheDecorationIsTheSameEveryFrameAndMovesWithTheGround) {
  const WorldFrame first = frame();
  // Two separately built frames must agree, so the decoration has to come from the cell's indices;
  // a random draw for each frame would make the ground flicker. The checks for emptiness below
  // make sure that something was compared.
  EXPECT_EQ(first.ground.decoration, frame().ground.decoration);
  EXPECT_FALSE(first.ground.decoration.patches.empty());
  EXPECT_FALSE(first.ground.decoration.pebbles.empty());
  EXPECT_FALSE(first.ground.decoration.tufts.empty());

  // The camera 20 east: a cell seen in both frames moves 20 × its scale west.
  const GroundCam before = computeGroundCam(kFrameView, {1000, 900});
  const GroundCam after = computeGroundCam(kFrameView, {1020, 900});
  // Cells are matched by their indices, since the two lists may start at different cells once the
  // camera has moved.
  std::map<std::pair<std::int64_t, std::int64_t>, ScatterCell> earlier;
  for (const ScatterCell& cell : scatterCells(before, kFrameView, 88)) earlier[{cell.j, cell.i}] = cell;
  int shared = 0;
  for (const ScatterCell& cell : scatterCells(after, kFrameView, 88)) {
    const auto found = earlier.find({cell.j, cell.i});
    if (found == earlier.end()) continue;
    ++shared;
    // The shift grows with the scale, so near cells move further than far ones. The height stays
    // exactly the same, because it depends on the row alone and the camera moved only east.
    EXPECT_NEAR(cell.at.x - found->second.at.x, -20 * cell.scale, 1e-6);
    EXPECT_DOUBLE_EQ(cell.at.y, found->second.at.y);
  }
  // Guards against an empty comparison: with no shared cells the loop above would pass without
  // checking anything.
  EXPECT_GT(shared, 100);
}

TEST_F(WorldFrameTest, TheScatterKeepsOnlyPointsOnTheVisibleGround) {
  for (const double cell : {88.0, 260.0}) {
    const std::vector<ScatterCell> cells = scatterCells(computeGroundCam(kFrameView, {1000, 900}), kFrameView, cell);
    ASSERT_FALSE(cells.empty());
    for (const ScatterCell& c : cells) {
      // Cells may stick out 40 on either side, so decoration is not cut off sharply at the view's
      // edge. Vertically they stay between the horizon and the bottom.
      EXPECT_GE(c.at.x, -40);
      EXPECT_LE(c.at.x, 1320);
      EXPECT_GE(c.at.y, 216);
      EXPECT_LE(c.at.y, 720);
      // Scale is largest at the nearest depth allowed, 90, where it is about 12.2.
      EXPECT_LE(c.scale, 1100.0 / 90.0);
    }
  }
  // A view without an area must give no cells, and must not hang or fail on the zero size.
  EXPECT_TRUE(scatterCells(computeGroundCam({0, 0}, {1000, 900}), {0, 0}, 88).empty());
}

TEST_F(WorldFrameTest, AHoleNearerThanRawDepth90IsNotDrawnAndOthersAreForeshortened) {
  // The raw depths are 1100, 89, 90 and 1600; the second is the one dropped, so the later results
  // move up by one place.
  zone.holes = {Hole{{1100, 900}, 40}, Hole{{500, 1911}, 40}, Hole{{500, 1910}, 40}, Hole{{900, 400}, 100}};
  const std::vector<HoleEllipse> holes = frame().ground.holes;
  ASSERT_EQ(holes.size(), 3u);
  const double floorK = 0.34 * 720 * 1100;
  EXPECT_NEAR(holes[0].center.x, 740, 1e-9);
  EXPECT_NEAR(holes[0].center.y, 460.8, 1e-9);
  EXPECT_DOUBLE_EQ(holes[0].rx, 40);
  // The width shrinks with the depth, the height with its square: the first hole is 40 wide and
  // about 8.9 high, the far one 68.75 and about 10.5.
  EXPECT_NEAR(holes[0].ry, 40 * floorK / (1100.0 * 1100.0), 1e-9);
  // The one at raw depth exactly 90 stays.
  EXPECT_NEAR(holes[1].rx, 40 * 1100.0 / 90.0, 1e-9);
  EXPECT_NEAR(holes[2].rx, 100 * 1100.0 / 1600.0, 1e-9);
  EXPECT_NEAR(holes[2].ry, 100 * floorK / (1600.0 * 1600.0), 1e-9);
}

TEST_F(WorldFrameTest, TheCollisionOverlayMarksCirclesCollidersAndBlockedCellsOnlyWhenAskedFor) {
  zone.collision.circles = {BlockCircle{{1000, 800}, 10}};
  EXPECT_EQ(frame().ground.collision, std::nullopt);
  showCollision = true;
  // The lattice from 990 to 1010 both ways, the five points within the radius.
  ASSERT_TRUE(frame().ground.collision.has_value());
  // The points are 10 apart. The centre and its four neighbours lie within the radius of 10, while
  // the corners are about 14.1 away.
  EXPECT_EQ(frame().ground.collision->samples.size(), 5u);
  EXPECT_TRUE(frame().ground.collision->outlines.empty());

  const GroundCam camera = computeGroundCam(kFrameView, {1000, 900});
  CollisionModel model = zone.collision;
  // Only the polygons are under test from here on, so the copied model gives up its circle.
  model.circles.clear();
  // Two points enclose no area, so such a collider must give neither samples nor an outline.
  model.polygons = {{{900, 700}, {1100, 700}}};
  EXPECT_EQ(collisionMarks(camera, kFrameView, model), CollisionMarks{});

  model.polygons = {{{900, 700}, {940, 700}, {940, 720}, {900, 720}}};
  CollisionMarks marks = collisionMarks(camera, kFrameView, model);
  EXPECT_FALSE(marks.samples.empty());
  ASSERT_EQ(marks.outlines.size(), 1u);
  EXPECT_EQ(marks.outlines[0].size(), 4u);
  // Outlines are given in view coordinates, already projected, with the corners in the order of
  // the collider.
  EXPECT_EQ(marks.outlines[0][0], camera.toScreen({900, 700}));

  // A collider reaching behind the viewer keeps the samples the view shows (down to 8 below its
  // bottom, about 574 south of the player) but loses its outline.
  model.polygons = {{{900, 1440}, {940, 1440}, {940, 1930}, {900, 1930}}};
  marks = collisionMarks(camera, kFrameView, model);
  EXPECT_TRUE(marks.outlines.empty());
  EXPECT_FALSE(marks.samples.empty());
  for (const Point& sample : marks.samples) EXPECT_LE(sample.y, 728);

  // A blocked cell of 50 gives its 5 × 5 lattice.
  CollisionModel gridded{.navGrid = WorldGrid::empty({2000, 1400}),
                         .rawGrid = WorldGrid::empty({2000, 1400}),
                         .polygons = {},
                         .circles = {}};
  gridded.rawGrid.blockCell(20, 14);
  EXPECT_EQ(collisionMarks(camera, kFrameView, gridded).samples.size(), 25u);
  // Behind the viewer, nothing.
  CollisionModel behind = gridded;
  // A taller grid is needed here: with cells of 50, a height of 1400 has 28 rows and no row 40.
  // That row covers 2000 to 2050, where the raw depth is zero or less.
  behind.rawGrid = WorldGrid::empty({2000, 2400});
  behind.rawGrid.blockCell(20, 40);
  EXPECT_TRUE(collisionMarks(camera, kFrameView, behind).samples.empty());
}

TEST_F(WorldFrameTest, AWalkWithAGoalDrawsItsLineThroughTheWaypointsLeftAndItsMarker) {
  // Without a goal both the line and the marker are absent.
  EXPECT_EQ(frame().ground.walk, WalkMarks{});
  const GroundCam camera = computeGroundCam(kFrameView, scene.position);
  scene.goal = Point{1200, 700};
  scene.path = {{1100, 800}, {1200, 700}};
  WalkMarks walk = frame().ground.walk;
  // The line begins at the player, who is not one of the waypoints, so two waypoints give three
  // points.
  EXPECT_EQ(walk.line, (std::vector<Point>{camera.toScreen({1000, 900}), camera.toScreen({1100, 800}),
                                           camera.toScreen({1200, 700})}));
  EXPECT_EQ(walk.goal, camera.toScreen({1200, 700}));
  // No waypoint left: the line is a single point, the marker stays.
  scene.path.clear();
  walk = frame().ground.walk;
  EXPECT_EQ(walk.line.size(), 1u);
  EXPECT_EQ(walk.goal, camera.toScreen({1200, 700}));
}

TEST_F(WorldFrameTest, TheWorldQuadIsTheZonesRectangleProjected) {
  const WorldFrame f = frame();
  // Corners 0 and 2 are opposite each other, so the four points run round the rectangle.
  EXPECT_EQ(f.ground.quad[0], f.camera.toScreen({0, 0}));
  EXPECT_EQ(f.ground.quad[2], f.camera.toScreen({2000, 1400}));
}

// --- The standing things -----------------------------------------------------------------------------

TEST_F(WorldFrameTest, ThingsAreSortedByTheirFootAndAPropBelowThePlayerComesAfterIt) {
  zone.props = {prop({1000, 950}, "stone"), prop({1000, 500}, "tree")};
  // The tree's row 500 is north of the player and the stone's row 950 south of it. Nearer things
  // come later in the list, so that painting in order lets them cover those behind.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"tree", "player", "stone"}));
}

TEST_F(WorldFrameTest, ThingsBehindTheViewerOrFarBesideTheViewAreLeftOutAndNearOnesStandAtDepth90) {
  // Raw depths 49 and 51 (1951 and 1949 south of the player's row 900 …), and 300 beside the view.
  zone.worldSize = {4000, 3000};
  // Things at a raw depth under 50 are dropped. At scale 1 on the player's row, "left" lands at
  // −301 and "right" at 1579, which is 299 past the edge; the margin lies between these two
  // distances, at 300.
  zone.props = {prop({1000, 1951}, "behind"), prop({1000, 1949}, "near"), prop({1000, 1900}, "close"),
                prop({1000 - 640 - 301, 900}, "left"), prop({1000 + 640 + 299, 900}, "right")};
  const std::vector<FrameEntity> entities = frame().entities;
  // "right" stands on the player's row and was gathered first.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"right", "player", "close", "near"}));
  const FrameEntity& nearOne = only(entities, "near");
  // Depth 90 would give a scale of about 12.2 and the prop at depth 100 one of 11; standing things
  // are held to 3 so that they do not fill the view.
  EXPECT_DOUBLE_EQ(nearOne.scale, 3);
  // The foot is not held back like the scale: the thing at raw depth 51 is placed as if at 90, far
  // below the bottom of the view.
  EXPECT_NEAR(nearOne.foot.y, 216 + 0.34 * 720 * 1100 / 90, 1e-9);
  EXPECT_DOUBLE_EQ(only(entities, "close").scale, 3);
  EXPECT_DOUBLE_EQ(only(entities, "player").scale, 1);
  EXPECT_NEAR(only(entities, "player").foot.x, 640, 1e-9);
  EXPECT_NEAR(only(entities, "player").foot.y, 460.8, 1e-9);
}

TEST_F(WorldFrameTest, ThePeopleAndThePlayerHaveTheirOwnSizesAndThePeopleTheirLooks) {
  auto person = std::make_shared<Npc>();
  person->position = {1050, 880};
  person->kind = "npc";
  person->facing = {1, 0};
  person->emote = "music";
  npcs.push_back(person);
  auto hidden = std::make_shared<Npc>();
  hidden->position = {900, 880};
  // Hidden until the flag is set, which is why there are two entities at first and three at the
  // end of the test.
  hidden->showIf = "flag:met";
  npcs.push_back(hidden);
  const std::vector<FrameEntity> entities = frame().entities;
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0].kind, "npc");
  EXPECT_EQ(entities[0].width, 38);
  EXPECT_EQ(entities[0].height, 90);
  EXPECT_TRUE(entities[0].isNpc);
  EXPECT_EQ(entities[0].facing, (Point{1, 0}));
  EXPECT_EQ(entities[0].emote, "music");
  // 50 east and 20 north is about 54 away, well within reach of the player.
  EXPECT_TRUE(entities[0].nearPlayer);
  EXPECT_EQ(entities[1].kind, "player");
  EXPECT_EQ(entities[1].height, 92);
  EXPECT_EQ(entities[1].color, kPlayerColor);
  EXPECT_FALSE(entities[1].isNpc);
  flags.insert("met");
  EXPECT_EQ(frame().entities.size(), 3u);
}

TEST_F(WorldFrameTest, InteractablesShowByTheirFlagsPhaseAndCondition) {
  Interactable chest;
  chest.position = {1000, 850};
  chest.kind = "chest";
  chest.once = "chest_opened";
  // The chest stays in place with another look once its flag is set, while the crystal, marked as
  // consumed, vanishes.
  chest.finishedRender = "chest_open";
  Interactable crystal;
  crystal.position = {1100, 850};
  crystal.kind = "crystal";
  crystal.once = "crystal_taken";
  crystal.consume = true;
  Interactable nightly;
  nightly.position = {900, 850};
  nightly.kind = "ghost_lamp";
  nightly.cycles = {"Night"};
  Interactable invisible;
  invisible.position = {950, 850};
  invisible.kind = "transparent";
  // Holds from the first day on, as days count from 0, so the interactable passes its condition
  // throughout the test.
  invisible.showIf = "day>=0";
  zone.interactables = {chest, crystal, nightly, invisible};
  // Without cycles the interactable that lists some is hidden; the invisible one stays a thing.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"chest", "crystal", "transparent", "player"}));
  flags.insert("chest_opened");
  flags.insert("crystal_taken");
  EXPECT_EQ(kinds(), (std::vector<std::string>{"chest_open", "transparent", "player"}));

  zone.cycles = {CycleDef{.name = "Day"}, CycleDef{.name = "Night"}};
  zone.calendar.dayLength = 2;
  // The second slot of a two-slot day is "Night", the phase the lamp asks for; it then takes its
  // place between the chest and the invisible one.
  vars["cycle"] = 2;
  EXPECT_EQ(kinds(), (std::vector<std::string>{"chest_open", "ghost_lamp", "transparent", "player"}));
}

TEST_F(WorldFrameTest, AMarkerIsNearWithin110OfThePlayer) {
  Interactable sign;
  sign.position = {1109, 900};
  Interactable farSign;
  farSign.position = {1000, 790};
  zone.interactables = {sign, farSign};
  const std::vector<FrameEntity> entities = frame().entities;
  ASSERT_EQ(entities.size(), 3u);
  // The limit itself does not count as near: 110 is out and 109 is in. The northern sign comes
  // first in the list although it was added second, because its foot is higher on the screen.
  EXPECT_FALSE(entities[0].nearPlayer);  // 110 away, to the north
  EXPECT_TRUE(entities[1].nearPlayer);   // 109 away, to the east
}

// --- The shading and the dust ------------------------------------------------------------------------

TEST(WorldFrameShading, WhiteKeepsOnlyTheTintInTheClearMiddleAndDarkensAtTheEdges) {
  const Size view{1280, 720};
  const std::array<double, 3> middle = shadedWhiteAt({640, 400}, view, 216);
  // White keeps 0.93 of itself and takes 0.07 of a warm tint, whose red part is 0x6B: about 0.959
  // in all. Neither edge band nor the vignette reaches this point.
  EXPECT_NEAR(middle[0], 0.93 + 0.07 * 0x6B / 255.0, 1e-12);
  EXPECT_NEAR(middle[2], 0.93 + 0.07 * 0x2A / 255.0, 1e-12);
  // At the top edge's middle: the top band's 0.2; 360 from the centre is within the vignette's clear
  // 0.6 of its radius of 960.
  const std::array<double, 3> top = shadedWhiteAt({640, 0}, view, 216);
  // The darkening acts on the white before the tint is laid over it, so the tint's share is not
  // reduced: 0.8 multiplies the 0.93 and leaves the second term alone.
  EXPECT_NEAR(top[0], 0.8 * 0.93 + 0.07 * 0x6B / 255.0, 1e-12);
  // 0.8 of the radius out, half of the vignette's 0.2.
  const std::array<double, 3> side = shadedWhiteAt({640 + 768, 360}, view, 216);
  EXPECT_NEAR(side[0], 0.9 * 0.93 + 0.07 * 0x6B / 255.0, 1e-12);
  // At the bottom edge's middle: the bottom band's full 0.27.
  const std::array<double, 3> bottom = shadedWhiteAt({640, 720}, view, 216);
  EXPECT_NEAR(bottom[1], 0.73 * 0.93 + 0.07 * 0x4A / 255.0, 1e-12);
}

TEST_F(WorldFrameTest, DustKeepsItsViewPlaceAndSize) {
  // Dust lives in view coordinates, so neither the camera nor the player's position moves it.
  dust = {Dust{{100, 200}, {1, 1}, 1.4}};
  const WorldFrame f = frame();
  ASSERT_EQ(f.dust.size(), 1u);
  EXPECT_EQ(f.dust[0].center, (Point{100, 200}));
  EXPECT_EQ(f.dust[0].radius, 1.4);
  // Each speck carries the shade of the spot where it floats, worked out at its centre, so it
  // matches its surroundings without being shaded again.
  EXPECT_EQ(f.dust[0].rgb, shadedWhiteAt({100, 200}, kFrameView, 216));
}

}  // namespace
}  // namespace zv::world
