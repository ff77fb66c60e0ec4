/*
 * Plays effects through a VfxController on virtual time and checks what follows: a numbered
 * instance, start and end events, sounds and screen effects at their layers' delays, and the
 * clean-up that ends the effect. The fixture joins the controller to its own database and a sound
 * port that records calls. An effect has to be registered before it is played. Sounds and active
 * instances can be read straight away, while stream events arrive as microtasks and are read
 * through delivered(). Time moves only when a test advances the scheduler, so limits such as 799
 * against 800 ms are exact.
 */
#include "vfx/vfx_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

// Answers each sound with the next handle at once, or, for ids marked slow, when the test says.
class RecordingSound final : public VfxSoundPort {
 public:
  // The request is recorded before any waiting, so a slow sound counts as played while its handle
  // is still outstanding. The id is taken by value because a coroutine may outlive the caller's
  // string.
  Task<std::optional<VoiceHandle>> playSfx(std::string sfxId) override {
    played.push_back(sfxId);
    if (auto slow = slowSounds.find(sfxId); slow != slowSounds.end()) co_return co_await slow->second.future();
    co_return nextHandle++;
  }
  Task<void> stopHandle(VoiceHandle handle) override {
    stopped.push_back(handle);
    co_return;
  }

  std::vector<std::string> played;
  std::vector<VoiceHandle> stopped;
  // Indexing this map with an id creates its completer and thereby marks the sound as slow. That
  // has to happen before the effect is played, or the sound is answered at once.
  std::map<std::string, Completer<std::optional<VoiceHandle>>> slowSounds;
  // The first sound of each test gets 100, the next 101, which lets the tests tell which sound a
  // handle belongs to.
  VoiceHandle nextHandle = 100;
};

// Times are in seconds, whereas the scheduler is advanced in milliseconds: layer(0.3, 0.5) starts
// at 300 and ends at 800.
VfxLayer layer(double delay, double duration, std::optional<std::string> sfxId = std::nullopt,
               std::optional<VfxScreenConfig> screen = std::nullopt) {
  VfxLayer result;
  result.delay = delay;
  result.duration = duration;
  result.sfxId = std::move(sfxId);
  result.screen = std::move(screen);
  return result;
}

// Without explicit layers the effect has a single silent one that runs from 0 to 0.5 seconds.
VfxDefinition effect(std::string id, std::vector<VfxLayer> layers = {layer(0.0, 0.5)}) {
  VfxDefinition definition;
  definition.id = std::move(id);
  definition.layers = std::move(layers);
  return definition;
}

VfxScreenConfig flash() {
  VfxScreenConfig screen;
  screen.flash = true;
  return screen;
}

// A controller over its own database and a recording sound port, with its clean-up started and
// its three streams written down as they are delivered.
class VfxControllerTest : public testing::Test {
 protected:
  VfxControllerTest() {
    // Set before initialize() so that lines logged from there on are captured as well.
    vfx.onLog = [this](const std::string& line) { logLines.push_back(line); };
    vfx.initialize();
    // The three streams write into one list, with "+" for a start and "-" for an end, so a test
    // can check the order between them. The subscriptions are kept as members so that they last as
    // long as the test.
    startedSub =
        vfx.onEffectStarted().listen([this](const VfxInstance& instance) { events.push_back("+" + instance.id); });
    endedSub = vfx.onEffectEnded().listen([this](const std::string& id) { events.push_back("-" + id); });
    screenSub = vfx.onScreenEffect().listen([this](const VfxScreenConfig&) { events.push_back("screen"); });
  }

  // Matches a complete line, not a part of one.
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }
  // Runs the pending microtasks first, since events published by the controller have not reached
  // the listeners before that. Taking the list also empties it, so each call returns only what is
  // new since the last one.
  std::vector<std::string> delivered() {
    scheduler.runMicrotasks();
    return std::exchange(events, {});
  }

  VirtualScheduler scheduler;
  VfxDatabase database;
  std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
  // Declared after the scheduler, the sound port and the database because it is constructed from
  // them and must be destroyed before them.
  VfxController vfx{scheduler, sound, &database};
  std::vector<std::string> logLines;
  std::vector<std::string> events;
  Subscription startedSub;
  Subscription endedSub;
  Subscription screenSub;
};

// A number is used up only once the id has been found, so the play after the failed one gets vfx_1
// and not vfx_2.
TEST_F(VfxControllerTest, InstancesAreNumberedFromZeroAndAFailedLookupUsesNoNumber) {
  database.registerVfx(effect("spark"));
  const auto first = vfx.play("spark", Position{3, 4}, Position{1, 1}, "player1_unit_2");
  EXPECT_FALSE(vfx.play("no_such_effect", Position{3, 4}).has_value());
  const auto second = vfx.play("spark", Position{5, 5});

  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, "vfx_0");
  EXPECT_EQ(second->id, "vfx_1");
  EXPECT_EQ(first->target, (Position{3, 4}));
  EXPECT_EQ(first->source, (Position{1, 1}));
  EXPECT_EQ(first->targetUnitId, "player1_unit_2");
  EXPECT_EQ(first->startMicros, scheduler.epochMicros());
  EXPECT_EQ(vfx.activeEffects().size(), 2u);
  EXPECT_EQ(delivered(), (std::vector<std::string>{"+vfx_0", "+vfx_1"}));
  EXPECT_TRUE(logged("[VfxController] Playing VFX: spark (vfx_1)"));
}

// Twelve ids are known, and the log names ten followed by dots. They appear in registration order;
// sorted as text, fx_10 would come right after fx_1.
TEST_F(VfxControllerTest, AnUnknownIdPlaysNothingAndListsAtMostTenKnownIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back("fx_" + std::to_string(i));
    database.registerVfx(effect(ids.back()));
  }
  EXPECT_FALSE(vfx.playEffect(VfxPlayRequest{.effectId = "nope"}).has_value());
  // The database reports false because registerVfx() was used without initialize(). Lookups work
  // all the same, as the other tests show.
  EXPECT_TRUE(logged("[VfxController] playEffect: request.effectId=nope, dbInitialized=false"));
  EXPECT_TRUE(logged("[VfxController] VFX not found: nope"));
  EXPECT_TRUE(logged("[VfxController] Available VFX: fx_0, fx_1, fx_2, fx_3, fx_4, fx_5, fx_6, fx_7, fx_8, fx_9..."));
  EXPECT_TRUE(vfx.activeEffects().empty());
  EXPECT_TRUE(delivered().empty());
  EXPECT_TRUE(sound->played.empty());
}

// The general lookup fails first, and playDamage then reports that failure with a line of its own.
TEST_F(VfxControllerTest, PlayDamageWithAnUnknownIdAddsItsOwnFailureLine) {
  EXPECT_FALSE(vfx.playDamage("nope", Position{2, 3}).has_value());
  EXPECT_TRUE(logged("[VfxController] playDamage called: effectId=nope, position=" + Position{2, 3}.toString()));
  EXPECT_TRUE(logged("[VfxController] playDamage failed - no instance created"));
}

// The layers end at 0.4 and 0.3 + 0.5 = 0.8 seconds, so the effect lasts 800 ms.
TEST_F(VfxControllerTest, AnEffectEndsAtTheFirstCleanUpTickAtOrAfterItsLongestLayer) {
  database.registerVfx(effect("burst", {layer(0.0, 0.4, "boom"), layer(0.3, 0.5, "crackle")}));
  ASSERT_TRUE(vfx.play("burst", Position{7, 7}));
  EXPECT_EQ(sound->played, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(delivered(), (std::vector<std::string>{"+vfx_0"}));

  scheduler.advanceBy(300);
  EXPECT_EQ(sound->played, (std::vector<std::string>{"boom", "crackle"}));
  // The second layer's handle joins the same list when its sound starts, 300 ms after the effect.
  EXPECT_EQ(*vfx.activeEffects().at("vfx_0").sfxHandles, (std::vector<VoiceHandle>{100, 101}));

  scheduler.advanceTo(799);
  EXPECT_TRUE(vfx.activeEffects().contains("vfx_0"));
  EXPECT_TRUE(sound->stopped.empty());
  EXPECT_TRUE(delivered().empty());

  scheduler.advanceTo(800);
  EXPECT_TRUE(vfx.activeEffects().empty());
  // The sounds are stopped with the effect and not with their layers: "boom" belongs to a layer
  // that ended at 400 but keeps its handle until 800.
  EXPECT_EQ(sound->stopped, (std::vector<VoiceHandle>{100, 101}));
  EXPECT_EQ(delivered(), (std::vector<std::string>{"-vfx_0"}));
}

// With no layers to measure, totalDuration decides. The effect is due at 120 ms but leaves on a
// clean-up tick, so it is checked before that at 100 and after it at 150.
TEST_F(VfxControllerTest, AnEffectWithoutTimedLayersLastsItsTotalDuration) {
  auto definition = effect("glow", {});
  definition.totalDuration = 0.12;
  database.registerVfx(definition);
  ASSERT_TRUE(vfx.play("glow", Position{1, 1}));
  scheduler.advanceTo(100);
  EXPECT_TRUE(vfx.activeEffects().contains("vfx_0"));
  scheduler.advanceTo(150);
  EXPECT_TRUE(vfx.activeEffects().empty());
}

TEST_F(VfxControllerTest, AScreenLayerComesAtItsDelayAndAtOnceWithoutOne) {
  database.registerVfx(
      effect("quake", {layer(0.0, 1.0, std::nullopt, flash()), layer(0.25, 0.5, std::nullopt, flash())}));
  ASSERT_TRUE(vfx.play("quake", Position{4, 4}));
  // The start event comes ahead of the screen effect, even though both belong to the same call of
  // play().
  EXPECT_EQ(delivered(), (std::vector<std::string>{"+vfx_0", "screen"}));
  scheduler.advanceTo(249);
  EXPECT_TRUE(delivered().empty());
  scheduler.advanceTo(250);
  EXPECT_EQ(delivered(), (std::vector<std::string>{"screen"}));
}

// An empty id is treated like no id at all. The two layers cover the sound due at once and the one
// due after a delay.
TEST_F(VfxControllerTest, ALayerWithAnEmptySoundIdPlaysNoSound) {
  database.registerVfx(effect("hush", {layer(0.0, 0.3, ""), layer(0.1, 0.3, "")}));
  ASSERT_TRUE(vfx.play("hush", Position{4, 4}));
  scheduler.advanceTo(200);
  EXPECT_TRUE(sound->played.empty());
}

TEST_F(VfxControllerTest, ASoundThatIsNotPlayedLeavesNoHandle) {
  sound->slowSounds["muted"];
  database.registerVfx(effect("quiet", {layer(0.0, 0.3, "muted")}));
  ASSERT_TRUE(vfx.play("quiet", Position{4, 4}));
  // Answering with no value means that the sound was not played, so there is nothing to stop later
  // and the list stays empty.
  sound->slowSounds["muted"].complete(std::nullopt);
  EXPECT_TRUE(vfx.activeEffects().at("vfx_0").sfxHandles->empty());
}

// The effect is gone at 100 ms while its sound is still pending. When handle 42 arrives, no active
// effect is left to stop it later, so the controller has to do so on arrival.
TEST_F(VfxControllerTest, ASoundThatStartsAfterItsEffectEndedIsStoppedAtOnce) {
  sound->slowSounds["late"];
  database.registerVfx(effect("brief", {layer(0.0, 0.1, "late")}));
  ASSERT_TRUE(vfx.play("brief", Position{4, 4}));
  scheduler.advanceTo(100);
  ASSERT_TRUE(vfx.activeEffects().empty());
  // Completing resumes the waiting coroutine directly; the next line sees the stop without running
  // any microtasks.
  sound->slowSounds["late"].complete(VoiceHandle{42});
  EXPECT_EQ(sound->stopped, (std::vector<VoiceHandle>{42}));
}

// A sound started this way belongs to no instance, so no clean-up stops it, even after a second.
// An empty id is ignored, and after dispose() the call does nothing.
TEST_F(VfxControllerTest, ASoundOfItsOwnPlaysAtOnceIsNeverStoppedAndNoneAfterDisposal) {
  vfx.playSfx("gong");
  vfx.playSfx("");
  EXPECT_EQ(sound->played, (std::vector<std::string>{"gong"}));
  EXPECT_TRUE(vfx.activeEffects().empty());
  scheduler.advanceBy(1000);
  EXPECT_TRUE(sound->stopped.empty());

  vfx.dispose();
  vfx.playSfx("gong");
  EXPECT_EQ(sound->played.size(), 1u);
  EXPECT_TRUE(sound->stopped.empty());
}

// The copy is taken before the "zap" layer starts at 200 ms, yet it shows handle 100 afterwards,
// because both instances point to one list.
TEST_F(VfxControllerTest, ARendererCopyKeepsTheIdentityAndSharesTheSoundList) {
  database.registerVfx(effect("bolt", {layer(0.0, 0.4), layer(0.2, 0.4, "zap")}));
  const auto instance = vfx.play("bolt", Position{2, 2}, Position{9, 9});
  ASSERT_TRUE(instance);
  const auto copy = instance->withScreenPositions(VfxScreenPoint{10, 20}, std::nullopt);
  EXPECT_EQ(copy.id, instance->id);
  EXPECT_EQ(copy.definition, instance->definition);
  EXPECT_EQ(copy.startMicros, instance->startMicros);
  EXPECT_EQ(copy.source, instance->source);
  EXPECT_EQ(copy.sourceOffset, (VfxScreenPoint{10, 20}));
  EXPECT_FALSE(copy.targetOffset.has_value());
  scheduler.advanceTo(200);
  EXPECT_EQ(*copy.sfxHandles, (std::vector<VoiceHandle>{100}));
  // Passing no value keeps the offset that is already there, so the source and target can be
  // filled in by separate calls.
  EXPECT_EQ(copy.withScreenPositions(std::nullopt, VfxScreenPoint{1, 2}).sourceOffset, (VfxScreenPoint{10, 20}));
}

// The difference is cut to whole milliseconds before it becomes seconds: 250,999 microseconds
// count as 250 ms, which gives 0.25.
TEST(VfxInstance, ElapsedCountsWholeMilliseconds) {
  const VfxInstance instance{.startMicros = 1'000'000};
  EXPECT_DOUBLE_EQ(instance.elapsed(1'000'000), 0.0);
  EXPECT_DOUBLE_EQ(instance.elapsed(1'250'999), 0.25);
  EXPECT_DOUBLE_EQ(instance.elapsed(1'800'000), 0.8);
}

// The "thunder" layer is due at 500 ms, so it is still waiting when dispose() runs. Only "rain"
// has a handle to stop, and the end event is still delivered after disposal.
TEST_F(VfxControllerTest, DisposeEndsEveryEffectStopsTheCleanUpAndStartsNoDelayedLayer) {
  database.registerVfx(effect("storm", {layer(0.0, 0.2, "rain"), layer(0.5, 0.5, "thunder", flash())}));
  ASSERT_TRUE(vfx.play("storm", Position{6, 6}));
  EXPECT_EQ(delivered(), (std::vector<std::string>{"+vfx_0"}));

  vfx.dispose();
  EXPECT_TRUE(vfx.activeEffects().empty());
  EXPECT_EQ(sound->stopped, (std::vector<VoiceHandle>{100}));
  EXPECT_EQ(delivered(), (std::vector<std::string>{"-vfx_0"}));
  // Zero pending timers shows that both the repeating clean-up and the delayed layer were
  // cancelled.
  EXPECT_EQ(scheduler.pendingTimers(), 0u);

  scheduler.advanceBy(2000);
  EXPECT_EQ(sound->played, (std::vector<std::string>{"rain"}));
  EXPECT_TRUE(delivered().empty());
  // The id is still registered, so this refusal comes from the disposal and not from the lookup.
  EXPECT_FALSE(vfx.play("storm", Position{6, 6}).has_value());
  EXPECT_TRUE(vfx.activeEffects().empty());
}

// The scheduler is configured before the first instance() call, which builds the controller. The
// effect is registered in the process-wide database, which is where this controller looks it up.
TEST(VfxControllerInstance, TheProcessWideControllerIsMadeOnceOverTheConfiguredScheduler) {
  VirtualScheduler scheduler;
  VfxDatabase::resetInstance();
  VfxDatabase::instance().registerVfx(effect("spark"));
  VfxController::configureInstance(scheduler);
  auto& controller = VfxController::instance();
  EXPECT_EQ(&controller, &VfxController::instance());
  controller.initialize();
  EXPECT_EQ(scheduler.pendingTimers(), 1u);
  EXPECT_TRUE(controller.play("spark", Position{1, 1}).has_value());
  // Has to run before the local scheduler goes out of scope, because the controller's clean-up
  // timer is registered with it.
  VfxController::resetInstance();
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  VfxDatabase::resetInstance();
}

}  // namespace
}  // namespace zv
