/*
 * Runs a VfxRenderer against a real VfxController and database, and follows effects from play to
 * their end. A test registers a definition, plays it by id, and calls deliver, since the
 * controller's events reach the renderer only when the scheduler's microtasks run. After that
 * runFrames moves time on, and the tests read the renderer's active effects, flash colour and
 * repaint region or render it to a picture. The renderer has to be shown before an effect is
 * played, or it does not follow the controller.
 */
#include "vfx/painting/vfx_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/screen_fixture.h"

namespace zv {
namespace {

VfxLayer layerOf(VfxCategory category, double duration = 1.0) {
  VfxLayer layer;
  layer.category = category;
  layer.duration = duration;
  return layer;
}

// A renderer over a match board's cell mapping, following its own controller and database.
class VfxRendererTest : public test::ScreenFixture {
 protected:
  // The mapping gives a cell's top left corner, with the column setting x and the row setting y.
  // Cells are 60 wide at a spacing of 61, so a centre lies at index * 61 + 8 + 30; the pixel
  // checks below rely on these numbers.
  VfxRendererTest() {
    renderer.resize(940, 940);
    renderer.setCellMapping([](int row, int col) { return QPointF(col * 61.0 + 8, row * 61.0 + 8); }, QSizeF(60, 60));
    renderer.show();
    vfx.initialize();
  }
  ~VfxRendererTest() override { vfx.dispose(); }

  void define(std::string id, std::vector<VfxLayer> layers) {
    VfxDefinition definition;
    definition.id = std::move(id);
    definition.layers = std::move(layers);
    database.registerVfx(std::move(definition));
  }
  void deliver() { scheduler.runMicrotasks(); }

  // The order matters: the controller takes the database's address and the renderer refers to the
  // controller, so each is built after what it uses and destroyed before it.
  VfxDatabase database;
  VfxController vfx{scheduler, makeSilentVfxSound(), &database};
  VfxRenderer renderer{vfx, frames};
};

TEST_F(VfxRendererTest, AnEffectStandsAtTheCentresOfItsCells) {
  define("bolt", {layerOf(VfxCategory::projectile)});
  // The target comes first and the source second. Positions are row and column, so the target {2,
  // 5} has its centre at x 5 * 61 + 38 = 343 and y 2 * 61 + 38 = 160, and the source at x 221.
  const auto played = vfx.play("bolt", Position{2, 5}, Position{2, 3});
  ASSERT_TRUE(played);
  EXPECT_TRUE(renderer.activeEffects().empty()) << "delivered after the step that played it";
  deliver();
  ASSERT_EQ(renderer.activeEffects().size(), 1u);
  const VfxInstance& shown = renderer.activeEffects().at(played->id).instance;
  EXPECT_EQ(shown.sourceOffset, (VfxScreenPoint{3 * 61.0 + 8 + 30, 2 * 61.0 + 8 + 30}));
  EXPECT_EQ(shown.targetOffset, (VfxScreenPoint{5 * 61.0 + 8 + 30, 2 * 61.0 + 8 + 30}));
  EXPECT_EQ(shown.sfxHandles, played->sfxHandles) << "one list of sounds for both copies";
}

TEST_F(VfxRendererTest, ParticleLayersGetOneSystemEachInLayerOrder) {
  VfxLayer sparks = layerOf(VfxCategory::impact);
  sparks.particles = VfxParticleConfig{.count = 4};
  VfxLayer embers = layerOf(VfxCategory::aura);
  embers.particles = VfxParticleConfig{.count = 9};
  define("burst", {sparks, layerOf(VfxCategory::impact), embers});
  const auto played = vfx.play("burst", Position{4, 4});
  deliver();
  const auto& systems = renderer.activeEffects().at(played->id).particleSystems;
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_EQ(systems[0].config().count, 4);
  EXPECT_EQ(systems[1].config().count, 9);
}

TEST_F(VfxRendererTest, AnEndedEffectIsDroppedAndTheFramesStop) {
  define("short", {layerOf(VfxCategory::impact, 0.1)});
  vfx.play("short", Position{1, 1});
  deliver();
  EXPECT_EQ(renderer.activeEffects().size(), 1u);
  EXPECT_TRUE(frames.isRunning());
  // A frame is 16 ms, so twelve make 192 ms, well past the 100 ms layer. With no effect left the
  // frame source must stop too, or it would keep ticking for nothing.
  runFrames(12);
  EXPECT_TRUE(renderer.activeEffects().empty());
  EXPECT_FALSE(frames.isRunning());
}

TEST_F(VfxRendererTest, EffectsStartedBeforeItWasShownAreNotDrawn) {
  // Never shown, so it does not listen. The fixture's own renderer gets the same effect and proves
  // that the event was really sent.
  VfxRenderer late(vfx, frames);
  define("spark", {layerOf(VfxCategory::impact)});
  vfx.play("spark", Position{1, 1});
  deliver();
  EXPECT_FALSE(late.isFollowing());
  EXPECT_TRUE(late.activeEffects().empty());
  EXPECT_EQ(renderer.activeEffects().size(), 1u);
}

// The shake of 0.2 s lasts at least as long as the flashes used below, so the screen effect can
// still be held when the flash has faded. An empty colour leaves the choice to the renderer.
VfxLayer flashLayer(std::optional<Argb> color, double duration) {
  VfxLayer layer = layerOf(VfxCategory::screen);
  VfxScreenConfig screen;
  screen.flash = true;
  screen.flashColor = color;
  screen.flashIntensity = 0.4;
  screen.flashDuration = duration;
  screen.shakeDuration = 0.2;
  layer.screen = screen;
  return layer;
}

TEST_F(VfxRendererTest, AFlashWithoutAColourIsWhiteAndFadesOverItsDuration) {
  define("flash", {flashLayer(std::nullopt, 0.16)});
  vfx.play("flash", Position{1, 1});
  deliver();
  ASSERT_TRUE(renderer.flashColor());
  EXPECT_EQ(renderer.flashColor()->rgb(), QColor(Qt::white).rgb());
  EXPECT_NEAR(renderer.flashColor()->alphaF(), 0.4, 0.01);
  // Five frames are 80 ms, half of the 0.16 s, so the alpha has gone from 0.4 to 0.2. In the
  // picture that is 0.2 * 255 = 51.
  runFrames(5);
  EXPECT_NEAR(renderer.flashColor()->alphaF(), 0.2, 0.01);
  const QImage picture = test::renderWidget(renderer);
  EXPECT_NEAR(qAlpha(picture.pixel(900, 900)), 51, 2) << "the flash covers the whole board";
  // Now at 176 ms, past the flash but within the 200 ms shake: the colour is still there with
  // alpha 0. Twelve more frames reach 368 ms and end the screen effect.
  runFrames(6);
  EXPECT_EQ(renderer.flashColor()->alpha(), 0);
  EXPECT_TRUE(renderer.screenEffect()) << "held on through the shake";
  runFrames(12);
  EXPECT_FALSE(renderer.screenEffect());
}

TEST_F(VfxRendererTest, ASecondScreenEffectRestartsTheFlash) {
  define("red", {flashLayer(0xFFFF0000, 0.2)});
  vfx.play("red", Position{1, 1});
  deliver();
  // 64 ms of 200 have passed, which leaves 0.4 * (1 - 0.32) = 0.272.
  runFrames(4);
  EXPECT_LT(renderer.flashColor()->alphaF(), 0.3);
  vfx.play("red", Position{2, 2});
  deliver();
  EXPECT_NEAR(renderer.flashColor()->alphaF(), 0.4, 0.01);
  EXPECT_DOUBLE_EQ(renderer.screenElapsed(), 0);
}

// A flash without a length would divide by nothing: deliberately shown as no flash at all, while
// its effect and the other layers still draw.
TEST_F(VfxRendererTest, AFlashWithoutALengthShowsNothingButTheEffectStillDraws) {
  VfxLayer disc = layerOf(VfxCategory::impact);
  disc.blend = VfxBlend::normal;
  define("still", {flashLayer(0xFFFFFFFF, 0), disc});
  vfx.play("still", Position{3, 3});
  deliver();
  EXPECT_TRUE(renderer.screenEffect());
  EXPECT_FALSE(renderer.flashColor());
  const QImage picture = test::renderWidget(renderer);
  EXPECT_EQ(qAlpha(picture.pixel(900, 900)), 0);
  EXPECT_GT(qAlpha(picture.pixel(3 * 61 + 8 + 30, 3 * 61 + 8 + 30)), 0);
}

// A frame repaints the boxes of the running effects, not the board between them, and the whole
// layer while a flash covers it.
TEST_F(VfxRendererTest, AFrameRepaintsTheBoxesOfTheRunningEffectsOnly) {
  define("burst", {layerOf(VfxCategory::impact)});
  define("flash", {flashLayer(std::nullopt, 0.16)});
  vfx.play("burst", Position{2, 2});
  deliver();
  const auto centre = [](int row, int col) { return QPoint(col * 61 + 8 + 30, row * 61 + 8 + 30); };
  // An empty region means that the whole layer is repainted, so a value here shows that the frame
  // is limited to boxes.
  std::optional<QRegion> region = renderer.frameRegion();
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE(region->contains(QRect(centre(2, 2) - QPoint(25, 25), QSize(50, 50))));
  EXPECT_FALSE(region->intersects(QRect(centre(10, 10), QSize(60, 60))));

  vfx.play("flash", Position{1, 1});
  deliver();
  EXPECT_FALSE(renderer.frameRegion().has_value());
  // Faded out, the flash is held on through its shake but draws nothing: after the frame that
  // clears it, the frames repaint the boxes again.
  runFrames(12);
  // Twelve frames are 192 ms, between the end of the flash at 160 and that of the shake at 200.
  // One frame more would drop the screen effect and fail this check.
  ASSERT_TRUE(renderer.screenEffect());
  EXPECT_EQ(renderer.flashColor()->alpha(), 0);
  EXPECT_TRUE(renderer.frameRegion().has_value());
}

TEST_F(VfxRendererTest, DisposingTheRendererLeavesTheControllerItsEffects) {
  auto shortLived = std::make_unique<VfxRenderer>(vfx, frames);
  shortLived->show();
  define("long", {layerOf(VfxCategory::impact, 5)});
  vfx.play("long", Position{1, 1});
  deliver();
  EXPECT_EQ(vfx.onEffectStarted().listenerCount(), 2u);
  // Destroying a renderer must take its listeners off all three streams, otherwise the controller
  // would call into a dead object.
  shortLived.reset();
  EXPECT_EQ(vfx.onEffectStarted().listenerCount(), 1u);
  EXPECT_EQ(vfx.onEffectEnded().listenerCount(), 1u);
  EXPECT_EQ(vfx.onScreenEffect().listenerCount(), 1u);
  EXPECT_EQ(vfx.activeEffects().size(), 1u);
}

TEST_F(VfxRendererTest, ParticlesDrawFromTheRenderersOwnSeed) {
  VfxLayer sparks = layerOf(VfxCategory::impact);
  sparks.particles = VfxParticleConfig{.count = 6, .emitShape = VfxShape::circle, .emitRadius = 20};
  define("sparks", {sparks});
  VfxRenderer twin(vfx, frames);
  twin.resize(renderer.size());
  twin.setCellMapping([](int row, int col) { return QPointF(col * 61.0 + 8, row * 61.0 + 8); }, QSizeF(60, 60));
  twin.show();
  // Seeded before the first paint, because that is when the particles are created and numbers
  // drawn. The twin also needs the same size and mapping, since the positions start from the
  // cell's centre.
  renderer.setParticleRandom(Random(99));
  twin.setParticleRandom(Random(99));
  const auto played = vfx.play("sparks", Position{6, 6});
  deliver();
  test::renderWidget(renderer);
  test::renderWidget(twin);
  const auto& mine = renderer.activeEffects().at(played->id).particleSystems.at(0).particles();
  const auto& theirs = twin.activeEffects().at(played->id).particleSystems.at(0).particles();
  ASSERT_EQ(mine.size(), 6u);
  ASSERT_EQ(theirs.size(), 6u);
  for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i].position, theirs[i].position);
}

}  // namespace
}  // namespace zv
