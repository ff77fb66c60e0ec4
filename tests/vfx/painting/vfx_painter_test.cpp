/*
 * Tests the arithmetic behind painted effects (easing, layer timing, projectile path, particles,
 * frame step, suit mark), then paints whole effects into a QImage and reads the pixels back. The
 * picture tests wrap a definition in a VfxInstance, store it by id in a VfxEffectStates map and
 * hand that map to VfxPainter with a time, a clock and a random source. Clock and random source
 * are kept between paints, because particles move on from the frame before. The last tests hold
 * the drawn pixels against the box from VfxPainter::paintedBounds.
 */
#include "vfx/painting/vfx_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/test_paths.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

// One row for each curve, with what vfxEase must return inside the range. The ends are not in the
// row, because the test expects 0 and 1 of all curves alike.
struct EasingCase {
  const char* name;
  VfxEasing easing;
  std::array<double, 3> atQuarters;  // at 0.25, 0.5, 0.75
  friend void PrintTo(const EasingCase& c, std::ostream* out) { *out << c.name; }
};

class VfxEasingCurves : public ::testing::TestWithParam<EasingCase> {};

TEST_P(VfxEasingCurves, FollowTheirFormulaAndMeetTheEnds) {
  const EasingCase& c = GetParam();
  EXPECT_NEAR(vfxEase(c.easing, 0.25), c.atQuarters[0], 1e-9);
  EXPECT_NEAR(vfxEase(c.easing, 0.5), c.atQuarters[1], 1e-9);
  EXPECT_NEAR(vfxEase(c.easing, 0.75), c.atQuarters[2], 1e-9);
  EXPECT_NEAR(vfxEase(c.easing, 0.0), 0.0, 1e-9);
  EXPECT_NEAR(vfxEase(c.easing, 1.0), 1.0, 1e-9);
}

// easeIn is t squared, so 0.25 gives 0.0625; easeOut mirrors it, 1 - 0.75 squared = 0.4375. The
// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VfxEasingCurves,
    ::testing::Values(EasingCase{"linear", VfxEasing::linear, {0.25, 0.5, 0.75}},
                      EasingCase{"easeIn", VfxEasing::easeIn, {0.0625, 0.25, 0.5625}},
                      EasingCase{"easeOut", VfxEasing::easeOut, {0.4375, 0.75, 0.9375}},
                      EasingCase{"easeInOut", VfxEasing::easeInOut, {0.125, 0.5, 0.875}},
                      EasingCase{"bounce", VfxEasing::bounce, {0.47265625, 0.765625, 0.97265625}},
                      EasingCase{"elastic", VfxEasing::elastic, {-0.005524271728, -0.015625, 0.088388347648}},
                      EasingCase{"back", VfxEasing::back, {0.8174096875, 1.0876975, 1.0641365625}}),
    [](const auto& info) { return std::string(info.param.name); });

// Eased progress can leave the range 0 to 1: at 0.5 elastic gives -0.015625 and back 1.0876975.
// Code that uses it as an opacity or index has to allow for that.
TEST(VfxEasingCurves, ElasticWindsBelowZeroAndBackOvershootsOne) {
  EXPECT_LT(vfxEase(VfxEasing::elastic, 0.5), 0.0);
  EXPECT_GT(vfxEase(VfxEasing::back, 0.5), 1.0);
}

VfxLayer timedLayer(double delay, double duration, bool loop = false) {
  VfxLayer layer;
  layer.delay = delay;
  layer.duration = duration;
  layer.loop = loop;
  return layer;
}

TEST(VfxLayerTiming, ADelayedLayerShowsOnlyInsideItsWindow) {
  const VfxLayer layer = timedLayer(0.5, 1.0);
  // Both ends belong to the window, here 0.5 to 1.5, and progress is (time - delay) / duration, so
  // 1.0 gives 0.5. Outside it the result is empty, hence the ASSERT before the first dereference.
  EXPECT_FALSE(vfxLayerTime(layer, 0.499));
  ASSERT_TRUE(vfxLayerTime(layer, 0.5));
  EXPECT_DOUBLE_EQ(vfxLayerTime(layer, 0.5)->progress, 0.0);
  EXPECT_DOUBLE_EQ(vfxLayerTime(layer, 1.0)->progress, 0.5);
  EXPECT_DOUBLE_EQ(vfxLayerTime(layer, 1.5)->progress, 1.0);
  EXPECT_FALSE(vfxLayerTime(layer, 1.501));
}

TEST(VfxLayerTiming, ALoopingLayerStartsOverEachDuration) {
  const VfxLayer layer = timedLayer(0.0, 0.4, true);
  // 0.5 s into a 0.4 s loop is 0.1 s into the second round, so progress is 0.1 / 0.4 = 0.25. The
  // local time is not wrapped and stays at 0.5.
  ASSERT_TRUE(vfxLayerTime(layer, 0.5));
  EXPECT_NEAR(vfxLayerTime(layer, 0.5)->progress, 0.25, 1e-9);
  EXPECT_NEAR(vfxLayerTime(layer, 0.5)->local, 0.5, 1e-9);
  EXPECT_TRUE(vfxLayerTime(layer, 30.0));
}

// A layer without a length has no progress to run through: deliberately drawn at its start alone,
// finished, whether it loops or not (a modulo by zero would give no number at all).
TEST(VfxLayerTiming, ALayerWithoutALengthShowsOnlyAtItsStartFinished) {
  for (const bool loop : {false, true}) {
    for (const double duration : {0.0, -1.0}) {
      const VfxLayer layer = timedLayer(0.2, duration, loop);
      ASSERT_TRUE(vfxLayerTime(layer, 0.2)) << loop << duration;
      EXPECT_DOUBLE_EQ(vfxLayerTime(layer, 0.2)->progress, 1.0);
      EXPECT_FALSE(vfxLayerTime(layer, 0.25)) << loop << duration;
      EXPECT_FALSE(vfxLayerTime(layer, 0.1)) << loop << duration;
    }
  }
}

TEST(VfxProjectile, AnArcLiftsTheShotAboveItsLineAtMidFlight) {
  VfxLayer layer;
  // Linear easing keeps 0.5 at 0.5, so the point on the line is (200, 200). Screen y grows
  // downward, so the arc of 40 is subtracted: 200 - 40 = 160.
  layer.easing = VfxEasing::linear;
  layer.projectileArc = 40;
  const QPointF at = vfxProjectilePosition(layer, 0.5, QPointF(100, 200), QPointF(300, 200));
  EXPECT_DOUBLE_EQ(at.x(), 200);
  EXPECT_DOUBLE_EQ(at.y(), 160);
  layer.projectileArc.reset();
  EXPECT_EQ(vfxProjectilePosition(layer, 0.5, QPointF(100, 200), QPointF(300, 200)), QPointF(200, 200));
}

TEST(VfxProjectile, WithoutBothEndsTheShotRestsOnTheOneItHas) {
  VfxLayer layer;
  EXPECT_EQ(vfxProjectilePosition(layer, 0.5, std::nullopt, QPointF(30, 40)), QPointF(30, 40));
  EXPECT_EQ(vfxProjectilePosition(layer, 0.5, QPointF(10, 20), std::nullopt), QPointF(10, 20));
  EXPECT_EQ(vfxProjectilePosition(layer, 0.5, std::nullopt, std::nullopt), QPointF(0, 0));
}

TEST(VfxParticles, FadeInAndOutOverTheirShareOfLife) {
  VfxParticleConfig config;
  config.fadeIn = 0.1;
  config.fadeOut = 0.3;
  // Both fades are shares of the whole life: 0.05 / 0.1 = 0.5 going in, and from 0.7 onward (1 -
  // 0.85) / 0.3 = 0.5 going out.
  EXPECT_NEAR(VfxParticleSystem::opacityAt(config, 0.05), 0.5, 1e-9);
  EXPECT_NEAR(VfxParticleSystem::opacityAt(config, 0.5), 1.0, 1e-9);
  EXPECT_NEAR(VfxParticleSystem::opacityAt(config, 0.85), 0.5, 1e-9);
  config.fadeIn = 0;
  config.fadeOut = 0;
  EXPECT_DOUBLE_EQ(VfxParticleSystem::opacityAt(config, 0.0), 1.0) << "no share, no fade";
  EXPECT_DOUBLE_EQ(VfxParticleSystem::opacityAt(config, 1.0), 1.0);
}

// Takes the spread out of lifetime, speed and size, so that a test can calculate with the
// configured values.
VfxParticleConfig steadyConfig() {
  VfxParticleConfig config;
  config.lifetimeVariance = 0;
  config.speedVariance = 0;
  config.sizeVariance = 0;
  return config;
}

TEST(VfxParticles, DragSlowsOnlyTheSidewaysDriftAndGravityPullsDown) {
  VfxParticleConfig config = steadyConfig();
  config.drag = 1;
  config.gravity = 100;
  config.count = 1;
  VfxParticleSystem system(config, {0xFFFFFFFF, 0x00FFFFFF}, 0);
  Random random(7);
  system.initialize(QPointF(0, 0), 10.0, random);
  // The random start is overwritten so the step can be worked out by hand. The reference stays
  // usable across update because this spark, born at 10.0, is still alive at 10.1.
  VfxParticle& spark = system.particles().at(0);
  spark.birthTime = 10.0;
  spark.velocity = QPointF(50, -100);
  // In 0.1 s gravity adds 100 * 0.1 = 10 to y and drag takes 50 * 1 * 0.1 = 5 from x. The position
  // moves by the velocity already updated, -90 * 0.1 = -9; moving first would give -10.
  system.update(10.1, 0.1);
  EXPECT_NEAR(spark.velocity.y(), -90, 1e-9) << "10 px/s gained downward";
  EXPECT_NEAR(spark.velocity.x(), 45, 1e-9);
  EXPECT_NEAR(spark.position.y(), -9, 1e-9);
}

TEST(VfxParticles, UnbornParticlesWaitAndSpentOnesAreDropped) {
  VfxParticleConfig config = steadyConfig();
  config.count = 5;
  config.lifetime = 0.5;
  VfxParticleSystem system(config, {0xFFFFFFFF, 0x00FFFFFF}, 1.0);
  Random random(3);
  system.initialize(QPointF(5, 5), 100.0, random);
  ASSERT_EQ(system.particles().size(), 5u);
  for (const VfxParticle& p : system.particles()) {
    EXPECT_GE(p.birthTime, 101.0);
    EXPECT_LT(p.birthTime, 101.1);
  }
  system.update(100.5, 0.016);
  for (const VfxParticle& p : system.particles()) EXPECT_EQ(p.position, QPointF(5, 5));
  // The latest birth is just under 101.1, so with a lifetime of 0.5 the last particle is spent
  // before 101.6. This sum needs the lifetime variance of 0 from steadyConfig.
  system.update(101.7, 0.1);
  EXPECT_TRUE(system.particles().empty());
}

TEST(VfxParticles, AConeEmitsFromTheOriginAndARingOnItsRadius) {
  VfxParticleConfig config = steadyConfig();
  config.count = 12;
  config.emitRadius = 20;
  Random random(11);
  // A cone ignores emitRadius: its particles start exactly at the origin although the radius is
  // 20. The ring uses it as the distance from the origin.
  config.emitShape = VfxShape::cone;
  VfxParticleSystem cone(config, {0xFFFF0000, 0x00FF0000}, 0);
  cone.initialize(QPointF(50, 60), 0, random);
  for (const VfxParticle& p : cone.particles()) EXPECT_EQ(p.position, QPointF(50, 60));
  config.emitShape = VfxShape::ring;
  VfxParticleSystem ring(config, {0xFFFF0000, 0x00FF0000}, 0);
  ring.initialize(QPointF(50, 60), 0, random);
  for (const VfxParticle& p : ring.particles())
    EXPECT_NEAR(std::hypot(p.position.x() - 50, p.position.y() - 60), 20, 1e-9);
}

TEST(VfxParticles, OneSeedGivesTheSameSparksAndASecondInitialiseDoesNothing) {
  VfxParticleConfig config;
  config.emitShape = VfxShape::circle;
  config.emitRadius = 15;
  VfxParticleSystem first(config, {0xFFFF0000, 0xFF00FF00}, 0);
  VfxParticleSystem second(config, {0xFFFF0000, 0xFF00FF00}, 0);
  Random a(42);
  Random b(42);
  first.initialize(QPointF(0, 0), 1, a);
  second.initialize(QPointF(0, 0), 1, b);
  ASSERT_EQ(first.particles().size(), second.particles().size());
  for (std::size_t i = 0; i < first.particles().size(); ++i) {
    EXPECT_EQ(first.particles()[i].position, second.particles()[i].position);
    EXPECT_EQ(first.particles()[i].color, second.particles()[i].color);
  }
  // A repeated initialize must not even draw a number. Comparing the generator with a copy taken
  // before shows that, where the particle count alone would not.
  const Random before = a;
  first.initialize(QPointF(9, 9), 2, a);
  EXPECT_EQ(a, before);
  EXPECT_EQ(first.particles().size(), static_cast<std::size_t>(config.count));
}

TEST(VfxPaintClock, TheFirstPaintStepsASixtiethAndALateOneAtMostATenth) {
  VfxPaintClock clock;
  EXPECT_DOUBLE_EQ(clock.step(1000.0), 0.016);
  // 0.5 s have passed but the step is cut to 0.1, so particles do not leap after a stall. The
  // clock still remembers 1000.5 and not the shortened time, otherwise the next step could not be
  // 0.03.
  EXPECT_DOUBLE_EQ(clock.step(1000.5), 0.1);
  EXPECT_NEAR(clock.step(1000.53), 0.03, 1e-9);
  EXPECT_DOUBLE_EQ(clock.step(1000.2), 0.0) << "a clock set back steps nothing";
}

TEST(VfxPaintClock, TwoBoardsStepByTheirOwnFrames) {
  VfxPaintClock left;
  VfxPaintClock right;
  left.step(50.0);
  left.step(50.02);
  EXPECT_DOUBLE_EQ(right.step(50.03), 0.016) << "the other board's paints are not this one's";
}

TEST(VfxEffectStates, OneSystemPerParticleLayerInLayerOrder) {
  VfxDefinition definition;
  VfxLayer sparks = timedLayer(0.1, 1);
  sparks.particles = VfxParticleConfig{};
  VfxLayer plain = timedLayer(0.2, 1);
  VfxLayer embers = timedLayer(0.3, 1);
  embers.particles = VfxParticleConfig{};
  // The plain layer gets no system, so an index into the systems is not an index into the layers:
  // systems[1] belongs to layers[2].
  definition.layers = {sparks, plain, embers};
  const auto systems = VfxEffectState::particleSystemsFor(definition);
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_DOUBLE_EQ(systems[0].delay(), 0.1);
  EXPECT_DOUBLE_EQ(systems[1].delay(), 0.3);
  EXPECT_EQ(systems[0].colors().size(), 2u) << "a layer without stops gets its white and the transparent twin";
  EXPECT_FALSE(systems[0].isInitialized());
}

TEST(VfxSuitMark, KnowsTheFourSuitsInAnyCaseAndMarksOthersGrey) {
  EXPECT_EQ(vfxSuitInfo("Hearts").symbol, QStringLiteral("\u2665"));
  EXPECT_EQ(vfxSuitInfo("Hearts").color, 0xFFE91E63u);
  EXPECT_EQ(vfxSuitInfo("diamonds").color, 0xFFE53935u);
  EXPECT_EQ(vfxSuitInfo("CLUBS").symbol, QStringLiteral("\u2663"));
  EXPECT_EQ(vfxSuitInfo("spades").color, 0xFF7E57C2u);
  EXPECT_EQ(vfxSuitInfo("stars").symbol, QStringLiteral("?"));
  EXPECT_EQ(vfxSuitInfo("stars").color, 0xFF9E9E9Eu);
}

TEST(VfxSuitMark, RisesInHoldsAndFloatsAway) {
  const VfxSuitFrame start = vfxSuitFrame(0, 2);
  EXPECT_DOUBLE_EQ(start.offset, 25);
  EXPECT_DOUBLE_EQ(start.opacity, 0);
  const VfxSuitFrame hold = vfxSuitFrame(1, 2);
  EXPECT_DOUBLE_EQ(hold.scale, 1);
  EXPECT_DOUBLE_EQ(hold.opacity, 0.85);
  const VfxSuitFrame away = vfxSuitFrame(1.75, 2);
  EXPECT_DOUBLE_EQ(away.offset, -10);
  EXPECT_DOUBLE_EQ(away.scale, 1.2);
  EXPECT_NEAR(away.opacity, 0.425, 1e-9);
}

// One effect painted once into a clear picture.
class VfxPainterPicture : public ::testing::Test {
 protected:
  // Paints by default 0.1 s after the start, so a 1 s layer is at progress 0.1. The id is the same
  // in each call and insert_or_assign replaces the entry, so a second paint does not show the
  // first effect too. The list of particle systems stays empty, which suits definitions without
  // particle layers.
  QImage paint(VfxDefinition definition, std::optional<VfxScreenPoint> source, std::optional<VfxScreenPoint> target,
               std::int64_t atMicros = 100'000) {
    VfxInstance instance;
    instance.id = "vfx_0";
    instance.definition = std::make_shared<const VfxDefinition>(std::move(definition));
    instance.startMicros = 0;
    instance.sourceOffset = source;
    instance.targetOffset = target;
    states.insert_or_assign(instance.id, VfxEffectState{instance, {}});
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VfxPainter(states, atMicros, clock, random).paint(painter);
    return image;
  }
  static bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
  }

  VfxEffectStates states;
  VfxPaintClock clock;
  Random random{1};
};

TEST_F(VfxPainterPicture, ABeamNeedsBothEndsToBeDrawn) {
  VfxDefinition definition;
  VfxLayer beam = timedLayer(0, 1);
  beam.category = VfxCategory::beam;
  beam.blend = VfxBlend::normal;
  definition.layers = {beam};
  // With the target alone there is no line to draw. Given both ends, the beam runs from x 20 to x
  // 180 and has to cover its middle at (100, 100).
  EXPECT_TRUE(isBlank(paint(definition, std::nullopt, VfxScreenPoint{100, 100})));
  const QImage drawn = paint(definition, VfxScreenPoint{20, 100}, VfxScreenPoint{180, 100});
  EXPECT_GT(qAlpha(drawn.pixel(100, 100)), 200);
}

TEST_F(VfxPainterPicture, AnImpactAnchoredAtTheSourceIsDrawnThere) {
  VfxDefinition definition;
  VfxLayer impact = timedLayer(0, 1);
  impact.category = VfxCategory::impact;
  impact.blend = VfxBlend::normal;
  impact.anchor = std::string(kVfxAnchorSource);
  impact.colors = {VfxColor{0xFFFF0000, 0}, VfxColor{0xFFFF0000, 1}};
  definition.layers = {impact};
  const QImage image = paint(definition, VfxScreenPoint{40, 40}, VfxScreenPoint{160, 160});
  EXPECT_GT(qAlpha(image.pixel(40, 40)), 150);
  EXPECT_EQ(qAlpha(image.pixel(160, 160)), 0);
}

// A frame of the effect layer repaints only its effects' boxes, so whatever a shipped effect
// draws from its start to its end, suited, shot across the board or played on one cell, lies
// inside its box: a pixel outside would stay behind on the screen.
class VfxPaintedBounds : public ::testing::Test {
 protected:
  // Loads the shipped definitions once for the suite. The asset bundle is process-wide, so it is
  // taken away again for the tests that follow; the scheduler ends with this function, so loading
  // must be finished before it returns.
  static void SetUpTestSuite() {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    log::ScopedCapture quiet;
    runToCompletion(scheduler, database().initialize());
    AssetBundle::setInstance(nullptr);
  }
  static VfxDatabase& database() {
    static VfxDatabase shipped;
    return shipped;
  }

  // The pixels drawn outside the box over the effect's run, painted as the layer paints it, every
  // third frame.
  static int strayPixels(const std::shared_ptr<const VfxDefinition>& definition, std::optional<VfxScreenPoint> source,
                         VfxScreenPoint target, std::optional<std::string> suit) {
    VfxInstance instance{.id = "vfx_1", .definition = definition, .startMicros = 1'000'000};
    instance.sourceOffset = source;
    instance.targetOffset = target;
    instance.suit = std::move(suit);
    VfxEffectStates effects;
    effects.insert({instance.id, VfxEffectState{instance, VfxEffectState::particleSystemsFor(*definition)}});
    const std::optional<QRectF> bounds = VfxPainter::paintedBounds(effects.begin()->second);
    // -1 cannot pass the callers' comparison with 0, so an effect without a box fails instead of
    // counting as one without stray pixels.
    if (!bounds) return -1;
    // Rounds outward to whole pixels, so a pixel the box covers only in part counts as inside.
    const QRect box = bounds->toAlignedRect();
    VfxPaintClock clock;
    Random random{7};
    QImage image(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    int stray = 0;
    // Durations are in seconds, times in microseconds. The run goes half a second past the end: a
    // 1.2 s effect is followed for 1.7 s, which makes 36 frames.
    const std::int64_t end =
        instance.startMicros + static_cast<std::int64_t>(definition->calculatedDuration() * 1e6) + 500'000;
    for (std::int64_t now = instance.startMicros; now <= end; now += 48'000) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      VfxPainter(effects, now, clock, random).paint(painter);
      // Clear mode erases what the box holds, while a transparent fill in the default mode would
      // leave it as it is. What still has alpha afterwards was drawn outside.
      painter.setCompositionMode(QPainter::CompositionMode_Clear);
      painter.fillRect(box, Qt::transparent);
      painter.end();
      // The format keeps one 32-bit value per pixel, so rows have no padding and one index can run
      // over the whole picture.
      const auto* pixels = reinterpret_cast<const QRgb*>(image.constBits());
      for (qsizetype i = 0, n = image.width() * image.height(); i < n; ++i) stray += qAlpha(pixels[i]) != 0 ? 1 : 0;
    }
    return stray;
  }

  // Pixels beyond the canvas cannot be counted, so the points used below lie well away from its
  // edges.
  static constexpr int kCanvas = 720;
};

TEST_F(VfxPaintedBounds, HoldEveryPixelAShippedEffectDrawsFromStartToEnd) {
  // With an empty database the loop below would pass without checking a single effect.
  ASSERT_GT(database().allVfx().size(), 20u);
  for (const auto& [id, definition] : database().allVfx()) {
    SCOPED_TRACE(id);
    // A shot across three cells with a suit mark, and one played on a single cell.
    EXPECT_EQ(strayPixels(definition, VfxScreenPoint{250, 450}, VfxScreenPoint{430, 300}, "clubs"), 0);
    EXPECT_EQ(strayPixels(definition, std::nullopt, VfxScreenPoint{360, 360}, std::nullopt), 0);
  }
}

// With negative drag the particles gain sideways speed, so no box is given; the empty result tells
// the caller to repaint the whole layer.
TEST(VfxPaintedBoundsOf, ParticlesThatDragSpeedsUpAskForTheWholeLayer) {
  VfxDefinition definition;
  VfxLayer sparks = timedLayer(0, 1);
  sparks.category = VfxCategory::impact;
  sparks.particles = VfxParticleConfig{.drag = -2};
  definition.layers = {sparks};
  const auto shared = std::make_shared<const VfxDefinition>(definition);
  VfxEffectState effect{VfxInstance{.id = "vfx_1", .definition = shared, .targetOffset = VfxScreenPoint{50, 50}},
                        VfxEffectState::particleSystemsFor(definition)};
  EXPECT_FALSE(VfxPainter::paintedBounds(effect).has_value());
  // Without its particle systems the same effect has a box again, so the answer depends on the
  // systems it holds and not on the layer's particle config.
  effect.particleSystems.clear();
  ASSERT_TRUE(VfxPainter::paintedBounds(effect).has_value());
  EXPECT_TRUE(VfxPainter::paintedBounds(effect)->contains(QPointF(50, 50)));
}

}  // namespace
}  // namespace zv
