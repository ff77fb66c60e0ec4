/*
 * Checks how the walking world moves and answers input: first the plain helpers for frame steps,
 * held keys and dust, then a whole screen state driven by hand. The fixture feeds that state
 * ticker times and records the sounds, repaints and after-frame steps it asks for. A test presses
 * keys, taps a screen point or sets fields directly, runs frames where time matters, and then
 * reads the state's fields. The first frame on a fresh ticker only fixes the starting time, so
 * nobody walks in it.
 */
#include "world/world_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "world/world_beats.h"
#include "world/world_camera.h"
#include "world/world_frame.h"

namespace zv::world {
namespace {

// Integer division gives 16,666 microseconds, a little under a sixtieth of a second, so sixty
// frames come to 999,960. Distances walked over many frames are therefore compared with a
// tolerance.
constexpr std::int64_t kFrameUs = 1'000'000 / 60;

// --- The pieces of a frame ------------------------------------------------------------------------

TEST(WorldFrameSteps, AFrameIsCappedAndCutIntoEqualStepsOfAtMostASixtieth) {
  struct Case {
    double seconds;
    int count;
  };
  // Time is capped at a quarter second and cut into the fewest steps no longer than a sixtieth:
  // 0.02 s is 1.2 sixtieths and takes 2 steps, while 2 s becomes 0.25 s and takes 15. Zero,
  // negative and non-finite times still give one step, so infinity does not count as a long frame.
  const Case cases[] = {
      {0.0, 1},
      {1.0 / 60.0, 1},
      {0.02, 2},
      {0.05, 3},
      {0.25, 15},
      {2.0, 15},
      {-1.0, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 1},
  };
  for (const Case& c : cases) {
    const FrameSteps steps = frameSteps(c.seconds);
    EXPECT_EQ(steps.count, c.count) << c.seconds;
    // A NaN step would fail here too, because NaN is not less than or equal to anything.
    EXPECT_LE(steps.dt, kLongestStepSeconds + 1e-12) << c.seconds;
  }
  EXPECT_DOUBLE_EQ(frameSteps(2.0).dt * 15, 0.25);
  EXPECT_DOUBLE_EQ(frameSteps(0.02).dt, 0.01);
  EXPECT_EQ(frameSteps(-1.0).dt, 0.0);
}

TEST(WorldHeldKeys, SumTheirDirectionsAndOppositeKeysCancel) {
  struct Case {
    std::set<WorldKey> held;
    Point direction;
  };
  // Y grows downwards, so W is -1. Keys for the same direction count once: W, arrow up and D give
  // {1, -1}, not {1, -2}. The result is not scaled to unit length, so the walking code has to do
  // that for diagonals.
  const Case cases[] = {
      {{}, {0, 0}},
      {{WorldKey::w}, {0, -1}},
      {{WorldKey::arrowDown}, {0, 1}},
      {{WorldKey::a, WorldKey::arrowUp}, {-1, -1}},
      {{WorldKey::w, WorldKey::s}, {0, 0}},
      {{WorldKey::arrowLeft, WorldKey::d}, {0, 0}},
      {{WorldKey::w, WorldKey::arrowUp, WorldKey::d}, {1, -1}},
      {{WorldKey::space, WorldKey::i}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(heldDirection(c.held), c.direction);
}

TEST(WorldDust, AMotePastAnEdgeComesBackBeyondTheOtherOne) {
  // Motes wrap 10 pixels outside the view. In one second the first goes from -9 to -11, beyond
  // -10, and is put at 600 + 10 = 610; the third goes from 809 to 811 and returns at -10. The axes
  // wrap independently, so the fourth mote changes both.
  std::vector<Dust> dust = {
      {{100, -9}, {0, -2}, 1},    // past the top
      {{-9, 300}, {-2, 0}, 1},    // past the left
      {{809, 300}, {2, 0}, 1},    // past the right
      {{-9, -9}, {-2, -2}, 1},    // past both the top and the left
      {{400, 300}, {8, -12}, 1},  // drifting inside
  };
  driftDust(dust, Size{800, 600}, 1.0);
  EXPECT_EQ(dust[0].position, (Point{100, 610}));
  EXPECT_EQ(dust[1].position, (Point{810, 300}));
  EXPECT_EQ(dust[2].position, (Point{-10, 300}));
  EXPECT_EQ(dust[3].position, (Point{810, 610}));
  EXPECT_EQ(dust[4].position, (Point{408, 288}));
}

// --- The screen state's frame and input -----------------------------------------------------------

// An open field with a signpost that talks, a stall that only sells, a stall that greets and then
// sells, a bare stone that does nothing, and a wall 10 pixels thick to the east.
constexpr const char* kFieldZone = R"({"name": "Field", "spawn": {"x": 1000, "y": 900},
    "interactables": [
      {"x": 1000, "y": 600, "r": 44, "label": "Signpost", "dialogue": [{"text": "North."}]},
      {"x": 400, "y": 400, "label": "Bare stone"}],
    "objects": [
      {"type": "stall", "x": 400, "y": 900, "r": 40, "label": "Stall", "effect": {"shop": [{"id": "apple", "price": 1}]}},
      {"type": "stall", "x": 400, "y": 1100, "r": 40, "label": "Greeter",
       "effect": {"text": "Welcome!", "shop": [{"id": "pear", "price": 2}]}}],
    "colliders": [[[1500, 200], [1510, 200], [1510, 1300], [1500, 1300]]]})";

// Indices into the zone's interactables: the entries of "interactables" come first and the two
// objects follow. Another entry in the first list of kFieldZone would shift the stall and the
// greeter.
constexpr std::size_t kSignpost = 0;
constexpr std::size_t kBareStone = 1;
constexpr std::size_t kStall = 2;
constexpr std::size_t kGreeter = 3;

// Holds one screen state standing at the field's spawn, (1000, 900), with its outside effects
// turned into lists and counters. The zone is assigned directly, so a test that does not change
// zones needs no loading.
class WorldMovement : public ::testing::Test {
 protected:
  WorldMovement() {
    // The bundle instance is global, so the destructor clears it again to keep one test's assets
    // from reaching the next.
    AssetBundle::setInstance(assets);
    state.zone = Zone::fromJson(parseJson(kFieldZone), {});
    state.scene.position = state.zone->spawn;
    repaintWatch = state.addListener([this] { ++repaints; });
  }
  ~WorldMovement() override { AssetBundle::setInstance(nullptr); }

  // Frames of 1/60 s from where the ticker stands, the first of a fresh ticker at 0.
  void frames(int count) {
    // The ticker reports total time, not the length of a frame, and the total moves on after each
    // call. Adding 2,000,000 between two calls therefore makes the next frame see a gap of
    // 2,016,666 microseconds.
    for (int k = 0; k < count; ++k) {
      state.onTick(elapsedUs);
      elapsedUs += kFrameUs;
    }
  }
  // Plays what follows a drawn frame: pending microtasks, then the queued steps in order, with
  // microtasks again after each so that work begun by a step can go on. It ends only when the
  // queue is empty.
  void frameDrawn() {
    scheduler.runMicrotasks();
    while (!afterFrame.empty()) {
      // The step leaves the queue before it runs, because it may add another one to the same
      // queue.
      auto step = std::move(afterFrame.front());
      afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  }
  bool key(WorldKey k, KeyPhase phase = KeyPhase::down) { return state.handleKey(WorldKeyEvent{k, phase}); }
  // Where the view shows a ground point, for a tap on it.
  Point onScreen(Point ground) const { return computeGroundCam(state.viewSize, state.scene.position).toScreen(ground); }
  // The returned pointer is shared with state.npcs, so a test can move or hide the person later
  // and see what the state does to them.
  std::shared_ptr<Npc> addNpc(Point at, const char* dialogue = R"([{"text": "Hello."}])") {
    auto npc = std::make_shared<Npc>();
    npc->name = "Walker";
    npc->position = at;
    npc->dialogue = beatsFromJson(parseJson(dialogue));
    state.npcs.push_back(npc);
    return npc;
  }

  // Members are destroyed in reverse order: the scheduler and the lists must outlive the state
  // whose ports use them, and repaintWatch, declared last, goes while the state still exists.
  VirtualScheduler scheduler;
  std::vector<std::string> spots;
  std::deque<std::function<void()>> afterFrame;
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  WorldMapTestScreenState state{WorldMapPorts{
      .scheduler = scheduler,
      .playSpot = [this](std::string spot) { spots.push_back(std::move(spot)); },
      .afterFrame = [this](std::function<void()> step) { afterFrame.push_back(std::move(step)); },
  }};
  std::int64_t elapsedUs = 0;
  int repaints = 0;
  Subscription repaintWatch;
};

TEST_F(WorldMovement, HoldingTwoKeysWalksTheDiagonalAtWalkingSpeedAfterAStillFirstFrame) {
  EXPECT_TRUE(key(WorldKey::w));
  EXPECT_TRUE(key(WorldKey::d));
  const Point start = state.scene.position;
  frames(1);
  EXPECT_EQ(state.scene.position, start) << "the first frame has no time";
  frames(60);
  const Point walked = state.scene.position - start;
  // Sixty timed frames at 230 pixels a second give just under 230 pixels. If the diagonal were not
  // scaled to unit length, it would be about 325.
  EXPECT_NEAR(lengthOf(walked), 230.0, 1.0);
  EXPECT_NEAR(walked.x, -walked.y, 1e-6);
  EXPECT_NEAR(state.scene.facing.x, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(state.scene.facing.y, -std::sqrt(0.5), 1e-9);
  // The count includes the first frame, although nobody moved in it.
  EXPECT_EQ(state.frameCount.value(), 61);

  EXPECT_TRUE(key(WorldKey::d, KeyPhase::up));
  frames(30);
  EXPECT_NEAR(state.scene.position.x, start.x + walked.x, 1e-6) << "with D released only W walks";
}

TEST_F(WorldMovement, OppositeKeysStandStillWhileATapsPathIsStillFollowed) {
  // W and S add up to no direction, which does not count as a keyboard walk and so leaves the path
  // alone. Its 100 pixels take about 0.43 s, well within the sixty timed frames.
  key(WorldKey::w);
  key(WorldKey::s);
  state.scene.path = {{1000, 800}};
  state.scene.goal = Point{1000, 800};
  frames(61);
  EXPECT_EQ(state.scene.position, (Point{1000, 800}));
  EXPECT_TRUE(state.scene.path.empty());
  EXPECT_FALSE(state.scene.goal);
}

TEST_F(WorldMovement, AKeyboardWalkDropsTheTapWalkAndReleasesThePersonWaiting) {
  // The walker stands beyond the wall, hundreds of pixels away, so the tap's walk cannot have
  // ended by itself within the two frames below.
  const auto walker = addNpc({1600, 900});
  state.onTapWorld(onScreen(walker->position));
  ASSERT_TRUE(state.pending);
  EXPECT_TRUE(walker->engaged);
  key(WorldKey::arrowLeft);
  frames(2);
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(walker->engaged);
  EXPECT_TRUE(state.scene.path.empty());
  EXPECT_FALSE(state.scene.goal);
  EXPECT_LT(state.scene.position.x, 1000);
}

TEST_F(WorldMovement, AStalledFrameWalksAQuarterSecondAndNeverThroughAThinWall) {
  state.scene.position = {1490, 700};
  key(WorldKey::d);
  // This frame only starts the clock. The next sees over two seconds, capped to 0.25 s and cut
  // into 15 steps of about 3.8 pixels, too short to jump a wall 10 pixels thick. A single move of
  // 57.5 pixels would go from 1490 to 1547.5, past the whole wall.
  frames(1);
  elapsedUs += 2'000'000;
  frames(1);
  EXPECT_LT(state.scene.position.x, 1500) << "the wall between 1500 and 1510 stops the walker";
  EXPECT_LE(distanceBetween(state.scene.position, {1490, 700}), 57.5 + 1e-9);

  // In the open the same stall walks the full cap, 230 * 0.25 = 57.5 pixels; D is still held from
  // above.
  state.scene.position = {1000, 700};
  elapsedUs += 2'000'000;
  frames(1);
  EXPECT_NEAR(state.scene.position.x, 1057.5, 1e-9);
}

TEST_F(WorldMovement, WithoutAZoneAFrameDoesNothing) {
  state.zone.reset();
  key(WorldKey::d);
  frames(3);
  EXPECT_EQ(state.frameCount.value(), 0);
  // No time is noted either, so the gap without a zone is not later taken for one long frame.
  EXPECT_FALSE(state.lastElapsedUs);
}

TEST_F(WorldMovement, WhileModalThePlayerAndThePeopleStandAndOnlyTheDustDrifts) {
  state.seedDust();
  const auto walker = addNpc({700, 700});
  walker->path = {Waypoint{{700, 300}}};
  const std::vector<Dust> before = state.dust;
  state.beats = beatsFromJson(parseJson(R"([{"text": "Wait."}])"));
  // Set directly, because a key event during a dialogue would empty heldKeys, and here D has to be
  // held while the dialogue is open.
  state.heldKeys = {WorldKey::d};
  frames(10);
  EXPECT_EQ(state.scene.position, state.zone->spawn);
  EXPECT_EQ(walker->position, (Point{700, 700}));
  EXPECT_NE(state.dust, before);
  EXPECT_EQ(state.frameCount.value(), 10);

  state.beats.clear();
  frames(10);
  EXPECT_LT(walker->position.y, 700);
}

TEST_F(WorldMovement, AKeyDuringADialogueOrAnOverlayForgetsTheWalkHeldIntoIt) {
  key(WorldKey::d);
  state.beats = beatsFromJson(parseJson(R"([{"text": "Hold on."}])"));
  EXPECT_FALSE(key(WorldKey::space)) << "the dialogue's views take the keys";
  EXPECT_TRUE(state.heldKeys.empty());
  state.beats.clear();
  // If D were still held, the nine timed frames would carry the player about 34 pixels east.
  frames(10);
  EXPECT_EQ(state.scene.position, state.zone->spawn);

  key(WorldKey::d);
  state.inventoryOpen = true;
  // Even the repeat of a key already held makes the world forget it while an overlay is open.
  EXPECT_FALSE(key(WorldKey::d, KeyPhase::repeat));
  EXPECT_TRUE(state.heldKeys.empty());
  state.inventoryOpen = false;
  frames(10);
  EXPECT_EQ(state.scene.position, state.zone->spawn);
}

TEST_F(WorldMovement, EscapeOverAnOverlayClosesOnlyTheInventoryAndTheMenu) {
  // With nothing open, Escape would open the menu. Any open overlay changes that, so menuOpen has
  // to stay false here.
  state.alchemyOpen = true;
  EXPECT_TRUE(key(WorldKey::escape)) << "handled, though the open overlay is another";
  EXPECT_TRUE(state.alchemyOpen);
  EXPECT_FALSE(state.menuOpen);
  state.inventoryOpen = true;
  state.menuOpen = true;
  EXPECT_FALSE(key(WorldKey::i));
  EXPECT_FALSE(key(WorldKey::escape, KeyPhase::up));
  EXPECT_TRUE(key(WorldKey::escape));
  EXPECT_FALSE(state.inventoryOpen);
  EXPECT_FALSE(state.menuOpen);
  EXPECT_TRUE(state.alchemyOpen);

  state.alchemyOpen = false;
  // An optional holding an empty list still has a value, and that is what the check below asks,
  // not whether there are goods.
  state.shop = std::vector<ShopEntry>{};
  EXPECT_TRUE(key(WorldKey::escape));
  EXPECT_TRUE(state.shop) << "the shop has its own close button";
}

TEST_F(WorldMovement, TheKeyTableOpensOverlaysCyclesZonesAndHoldsWalkingKeys) {
  for (const char* id : {"a", "b", "c"})
    assets->add(std::string("assets/world_maps/") + id + ".json", std::string(R"({"name": ")") + id + "\"}");
  state.zonePaths = {"assets/world_maps/a.json", "assets/world_maps/b.json", "assets/world_maps/c.json"};

  EXPECT_TRUE(key(WorldKey::bracketLeft));
  // Loading a zone goes through microtasks and after-frame steps, so the index and the zone are
  // read only once these have run.
  frameDrawn();
  EXPECT_EQ(state.zoneIndex, 2);
  EXPECT_EQ(state.zone->name, "c");
  // One step forward from index 2 wraps round to 0, as there are three paths.
  EXPECT_TRUE(key(WorldKey::bracketRight));
  frameDrawn();
  EXPECT_EQ(state.zoneIndex, 0);
  EXPECT_EQ(state.zone->name, "a");

  EXPECT_FALSE(key(WorldKey::other));
  EXPECT_FALSE(key(WorldKey::other, KeyPhase::up));
  EXPECT_FALSE(key(WorldKey::space, KeyPhase::repeat));
  EXPECT_FALSE(key(WorldKey::m, KeyPhase::up));
  EXPECT_TRUE(key(WorldKey::arrowUp));
  EXPECT_TRUE(key(WorldKey::arrowUp, KeyPhase::repeat));
  EXPECT_EQ(state.heldKeys, std::set<WorldKey>{WorldKey::arrowUp}) << "a repeat changes nothing";
  EXPECT_TRUE(key(WorldKey::arrowUp, KeyPhase::up));
  EXPECT_TRUE(state.heldKeys.empty());
  EXPECT_TRUE(key(WorldKey::space)) << "Space with nothing in front is handled all the same";

  const int before = repaints;
  EXPECT_TRUE(key(WorldKey::i));
  EXPECT_TRUE(state.inventoryOpen);
  // Closed by hand, since an open inventory would keep the next key from opening the menu. Writing
  // the field notifies no listener, so the three repaints counted below come from the three key
  // presses.
  state.inventoryOpen = false;
  EXPECT_TRUE(key(WorldKey::m));
  EXPECT_TRUE(state.menuOpen);
  state.menuOpen = false;
  EXPECT_TRUE(key(WorldKey::escape));
  EXPECT_TRUE(state.menuOpen);
  EXPECT_EQ(repaints - before, 3);

  state.menuOpen = false;
  state.dispose();
  EXPECT_FALSE(key(WorldKey::m)) << "a world no longer shown handles nothing";
  EXPECT_FALSE(state.menuOpen);
}

TEST_F(WorldMovement, ATapCloseByOnAClearLineGivesNoWalk) {
  // The tap lies about 14.4 pixels away, too near to be worth a walk.
  state.onTapWorld(onScreen(state.scene.position + Point{12, 8}));
  EXPECT_TRUE(state.scene.path.empty());
  EXPECT_FALSE(state.scene.goal);

  // Nothing stands between, so the path is a single leg. Going to the screen and back costs a
  // little precision, hence the tolerance.
  state.onTapWorld(onScreen({1000, 780}));
  ASSERT_EQ(state.scene.path.size(), 1u);
  EXPECT_NEAR(state.scene.path[0].y, 780, 1e-6);
  EXPECT_TRUE(state.scene.goal);

  state.beats = beatsFromJson(parseJson(R"([{"text": "Busy."}])"));
  state.onTapWorld(onScreen({1200, 900}));
  EXPECT_NEAR(state.scene.path[0].y, 780, 1e-6) << "a tap during a dialogue is ignored";
}

TEST_F(WorldMovement, ATapOnATargetWalksToItsSideAndOpensItOnArrival) {
  state.onTapWorld(onScreen({1010, 610}));
  ASSERT_TRUE(state.pending);
  EXPECT_EQ(*state.pending, Interactive::ofInteractable(kSignpost));
  ASSERT_EQ(state.scene.path.size(), 1u);
  EXPECT_EQ(state.scene.goal, (Point{1000, 668})) << "44 + 24 from the signpost, on the player's side";
  // From 900 to 668 is 232 pixels. Sixty timed frames cover just under 230, so it takes 61, and
  // one more for the first frame without time.
  frames(62);
  EXPECT_LT(distanceBetween(state.scene.position, {1000, 668}), 1e-6);
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(state.scene.goal);
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->text, "North.");
  EXPECT_EQ(spots, std::vector<std::string>{"selection_confirm"});
  EXPECT_EQ(state.scene.facing, (Point{0, -1}));
}

TEST_F(WorldMovement, FromTheTargetsOwnPointTheWalkApproachesFromBelow) {
  state.scene.position = {1000, 600};
  // Player and target share one point, which gives no side to approach from, so the walk takes the
  // one below: 600 + 44 + 24 = 668.
  state.onTapWorld(onScreen({1000, 600}));
  EXPECT_EQ(state.scene.goal, (Point{1000, 668}));

  // Already at the approach point: nothing to walk, so it opens at once.
  state.clearPending();
  state.scene.position = {1000, 668};
  state.onTapWorld(onScreen({1000, 600}));
  EXPECT_FALSE(state.pending);
  EXPECT_NE(state.currentBeat(), nullptr);
}

TEST_F(WorldMovement, OpeningTakesWhatTheTargetCarries) {
  struct Case {
    std::size_t target;
    bool dialogue;
    bool shopNow;
    bool shopAfter;
    std::vector<std::string> spots;
  };
  const Case cases[] = {
      {kSignpost, true, false, false, {"selection_confirm"}},
      {kStall, false, true, false, {"selection_confirm", "menu_open"}},
      {kGreeter, true, false, true, {"selection_confirm"}},
      {kBareStone, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(state.zone->interactables[c.target].label);
    state.beats.clear();
    state.shop.reset();
    state.shopAfterDialogue.reset();
    spots.clear();
    state.scene.position = state.zone->spawn;
    // A leftover walk, to show that interacting ends it even at the stone, which opens nothing.
    state.scene.path = {{1, 1}};
    state.interact(Interactive::ofInteractable(c.target));
    EXPECT_EQ(!state.beats.empty(), c.dialogue);
    EXPECT_EQ(state.shop.has_value(), c.shopNow);
    EXPECT_EQ(state.shopAfterDialogue.has_value(), c.shopAfter);
    EXPECT_EQ(spots, c.spots);
    EXPECT_TRUE(state.scene.path.empty());
    // For the greeter this is (-600, 200), about 632.5 long, so the player's facing has x =
    // -0.949.
    const Point toTarget = state.zone->interactables[c.target].position - state.zone->spawn;
    EXPECT_NEAR(state.scene.facing.x, toTarget.x / lengthOf(toTarget), 1e-9) << "the player always turns";
  }
  // The greeter's shop opens when its dialogue closes, without another sound.
  state.beats.clear();
  spots.clear();
  state.interact(Interactive::ofInteractable(kGreeter));
  // The greeting is a single beat, so one advance closes the dialogue and brings out the shop that
  // was waiting in shopAfterDialogue.
  state.advanceBeat();
  ASSERT_TRUE(state.shop);
  EXPECT_EQ(state.shop->front().id, "pear");
  EXPECT_EQ(spots, std::vector<std::string>{"selection_confirm"});
}

TEST_F(WorldMovement, APersonTalkedToHoldsStillAndTurnsEvenWhenNothingIsSaid) {
  // The flag is never set, so no beat is left to show, yet the interaction still sounds and turns
  // the person.
  const auto walker = addNpc({1000, 700}, R"([{"condition": "flag:never", "text": "Hidden."}])");
  state.interact(Interactive::ofNpc(walker));
  EXPECT_EQ(spots, std::vector<std::string>{"selection_confirm"});
  EXPECT_EQ(walker->facing, (Point{0, 1})) << "turned to the player below";
  EXPECT_TRUE(state.beats.empty());
  EXPECT_FALSE(walker->engaged) << "the dialogue closed as it began, and so released them";

  const auto talker = addNpc({1100, 900});
  state.interact(Interactive::ofNpc(talker));
  EXPECT_TRUE(talker->engaged);
  EXPECT_EQ(state.talkingNpc, talker);
  EXPECT_EQ(talker->facing, (Point{-1, 0}));
}

// A person is drawn standing up from their feet, so a click on the head lands on ground far behind
// them: every point of the drawn figure is theirs all the same, and where two figures overlap the
// one drawn in front takes it.
TEST_F(WorldMovement, AClickAnywhereOnAPersonsFigureTargetsThemAndTheFrontOneWhereTwoOverlap) {
  const auto far = addNpc({1300, 450});
  const auto near = addNpc({1310, 520});
  const GroundCam camera = computeGroundCam(state.viewSize, state.scene.position);
  // Turns a place on the figure into a screen point: across counts body widths from the middle, so
  // 0.5 is an edge, and up counts body heights from the feet. Focal length over the depth at the
  // feet gives the size, so the same fractions fit both people.
  const auto figurePoint = [&](const std::shared_ptr<Npc>& person, double across, double up) {
    const Point foot = camera.toScreen(person->position);
    const double scale = camera.focal / camera.depthAt(person->position.y);
    return Point{foot.x + across * kPersonWidth * scale, foot.y - up * kPersonHeight * scale};
  };
  struct Case {
    const char* name;
    Point at;
    std::shared_ptr<Npc> person;
  };
  // No frame runs between the cases, so the player stands still and the camera computed above
  // stays right. Each tap replaces the target of the one before, and the last has to drop it.
  for (const Case& c : {
           Case{"the near one's head", figurePoint(near, 0.0, 0.92), near},
           Case{"the near one's chest, at the edge", figurePoint(near, -0.45, 0.6), near},
           Case{"the near one's feet", figurePoint(near, 0.1, 0.02), near},
           Case{"the far one's head above the near one", figurePoint(far, 0.0, 0.97), far},
           Case{"the far one's side beside the near one", figurePoint(far, -0.48, 0.5), far},
           Case{"the sky well above both", figurePoint(far, 0.0, 1.6), nullptr},
       }) {
    SCOPED_TRACE(c.name);
    state.onTapWorld(c.at);
    if (c.person == nullptr) {
      EXPECT_FALSE(state.pending);
      continue;
    }
    ASSERT_TRUE(state.pending);
    EXPECT_EQ(state.pending->npc, c.person);
    EXPECT_TRUE(c.person->engaged);
    EXPECT_EQ(state.personAt(c.at)->npc, c.person);
    ASSERT_TRUE(state.scene.goal);
    EXPECT_NEAR(distanceBetween(*state.scene.goal, c.person->position), Npc::kInteractR + kApproachMargin, 1e-6)
        << "the walk ends beside the person, not behind them";
  }
}

TEST_F(WorldMovement, APersonWithNothingToSayIsNotKeptWaitingByATap) {
  // An empty dialogue differs from one whose beats are all hidden: a tap here does not even sound.
  const auto mute = addNpc({1000, 850}, "[]");
  state.onTapWorld(onScreen(mute->position));
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(mute->engaged);
  EXPECT_TRUE(spots.empty());
}

TEST_F(WorldMovement, TheFacedTargetIsTheNearestInFrontWithinReach) {
  state.scene.facing = {0, -1};
  EXPECT_EQ(state.facingInteractable(), std::nullopt) << "the signpost is 300 away, beyond 44 + 64";
  state.scene.position = {1000, 700};
  EXPECT_EQ(state.facingInteractable(), Interactive::ofInteractable(kSignpost));
  state.scene.facing = {0, 1};
  EXPECT_EQ(state.facingInteractable(), std::nullopt) << "behind the player";
  // The signpost is straight above and the facing has unit length, so minus its y is the cosine of
  // the angle between them. 0.26 is accepted and 0.24 refused, which puts the limit near 0.25.
  state.scene.facing = {std::sqrt(1 - 0.26 * 0.26), -0.26};
  EXPECT_EQ(state.facingInteractable(), Interactive::ofInteractable(kSignpost)) << "just inside 75.5 degrees";
  state.scene.facing = {std::sqrt(1 - 0.24 * 0.24), -0.24};
  EXPECT_EQ(state.facingInteractable(), std::nullopt);
  // The facing is still the one just refused; at half a pixel from the target it no longer
  // matters.
  state.scene.position = {1000, 600.5};
  EXPECT_EQ(state.facingInteractable(), Interactive::ofInteractable(kSignpost)) << "within a pixel, any way";

  // At equal distance the interactable comes before a person.
  state.scene.position = {1000, 700};
  state.scene.facing = {0, -1};
  const auto twin = addNpc({1000, 600});
  EXPECT_EQ(state.facingInteractable(), Interactive::ofInteractable(kSignpost));
  // Now 50 pixels away against the signpost's 100, so the person wins by distance.
  twin->position = {1000, 650};
  EXPECT_EQ(state.facingInteractable(), Interactive::ofNpc(twin));
  twin->showIf = "flag:never";
  EXPECT_EQ(state.facingInteractable(), Interactive::ofInteractable(kSignpost)) << "a hidden person is no target";
}

TEST_F(WorldMovement, TheNearbyTargetRepaintsOnlyWhenItChanges) {
  state.scene.position = {1000, 700};
  state.scene.facing = {0, -1};
  frames(1);
  EXPECT_EQ(state.nearby, Interactive::ofInteractable(kSignpost));
  const int after = repaints;
  frames(5);
  EXPECT_EQ(repaints, after);
  state.scene.facing = {0, 1};
  frames(1);
  EXPECT_FALSE(state.nearby);
  EXPECT_EQ(repaints, after + 1);

  // No frame has run since this turn, so nearby is still empty. Space opens the signpost all the
  // same, which means it looks for the faced target itself and does not rely on nearby.
  state.scene.facing = {0, -1};
  EXPECT_TRUE(key(WorldKey::space));
  EXPECT_NE(state.currentBeat(), nullptr);
}

TEST_F(WorldMovement, TargetsLeaveOutTheUsedUpTheOutOfHoursAndTheHidden) {
  Interactable chest;
  chest.position = {10, 10};
  chest.once = "chest.opened";
  chest.consume = true;
  Interactable lamp;
  // The field names no phases, so its time of day is never "Night" and the lamp stays out.
  lamp.cycles = {"Night"};
  Interactable secret;
  secret.showIf = "flag:secret";
  state.zone->interactables = {chest, lamp, secret};
  EXPECT_EQ(state.targets(), std::vector<Interactive>{Interactive::ofInteractable(0)});
  state.world.flags.insert("chest.opened");
  // Flags are stored without the "flag:" that conditions put before them.
  state.world.flags.insert("secret");
  // A target keeps its index in the zone's own list, here 2, although it is the only one left.
  EXPECT_EQ(state.targets(), std::vector<Interactive>{Interactive::ofInteractable(2)});
}

}  // namespace
}  // namespace zv::world
