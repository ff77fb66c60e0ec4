/*
 * Checks how an avatar is put together from a body and worn items, and when its pictures are
 * loaded. A loadout goes through planLayers, which looks up item ids in the catalogue and works
 * out place and depth; the view then loads the planned pictures through the shared
 * AvatarImageCache and paints the layers over the body. Pictures not yet in the cache arrive when
 * the scheduler runs, so it has to run before the finished avatar is sampled. The bundle and the
 * cache are process-wide, and the fixture resets both around each test.
 */
#include "widgets/avatar_renderer.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/screen_fixture.h"
#include "widgets/painting/avatar_image_cache.h"

namespace zv {
namespace {

// The view's own drawing, without a window's background behind it.
// A doll on a canvas of 100 x 200: a white body, and items in plain colours so a sampled pixel
// says which one is on top.
class AvatarRendererTest : public test::ScreenFixture {
 protected:
  AvatarRendererTest() {
    bundle->add("assets/avatar/male.png", test::solidImageBytes(Qt::white, 200));
    bundle->add("assets/avatar/female.png", test::solidImageBytes(Qt::lightGray, 200));
    picture("hat_red", Qt::red);
    picture("hat_blue", Qt::blue);
    picture("hair_green", Qt::green);
    picture("mask_half", Qt::black);
    AssetBundle::setInstance(bundle);
    AvatarImageCache::instance().reset();

    // Canvas and view are both 100 x 200, so at full body a canvas position is also a pixel of the
    // rendered image. The one anchor is for a hat on the male body, and slots other than hair and
    // hat have no default depth.
    config.canvasWidth = 100;
    config.canvasHeight = 200;
    AvatarBodyConfig male{.bodyType = AvatarBodyType::male, .assetPath = "avatar/male.png", .anchors = {}};
    male.anchors.emplace("hat", AvatarAnchorPoint{.slot = AvatarSlot::hat, .x = 5, .y = 10});
    config.bodyTypes.push_back(male);
    config.bodyTypes.push_back({.bodyType = AvatarBodyType::female, .assetPath = "avatar/female.png", .anchors = {}});
    config.defaultSlotZOrder = {{"hair", 5}, {"hat", 8}};

    item("hat_red", AvatarSlot::hat);
    item("hat_blue", AvatarSlot::hat);
    item("hair_green", AvatarSlot::hair);
  }
  ~AvatarRendererTest() override {
    AvatarImageCache::instance().reset();
    AssetBundle::setInstance(nullptr);
  }

  void picture(const std::string& name, QColor color) {
    bundle->add("assets/avatar/" + name + ".png", test::solidImageBytes(color, 20));
  }
  // Replaces the whole entry when the id exists, so a second call drops earlier changes and starts
  // from defaults. To set another field of the same item, go through items instead of calling this
  // again.
  AvatarItem& item(const std::string& id, AvatarSlot slot) {
    auto [it, fresh] = items.insert_or_assign(
        id, AvatarItem{.id = id, .name = id, .slot = slot, .assetPath = "avatar/" + id + ".png"});
    return it.value();
  }
  static AvatarLoadout wearing(std::initializer_list<std::pair<AvatarSlot, std::string>> worn) {
    AvatarLoadout loadout;
    for (const auto& [slot, id] : worn) loadout = loadout.withEquipped(slot, id);
    return loadout;
  }
  // Loading starts as the view is built, so a test has to finish changing the catalogue and the
  // config before it calls this. The view has no parent and belongs to the caller.
  std::unique_ptr<AvatarRenderer> renderer(const AvatarLoadout& loadout,
                                           AvatarDisplayMode mode = AvatarDisplayMode::fullBody,
                                           std::optional<QColor> background = std::nullopt) {
    auto view = std::make_unique<AvatarRenderer>(loadout, items, config, mode, background, frames);
    view->resize(100, 200);
    return view;
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  AvatarConfig config;
  AvatarItemCatalogue items;
};

// --- Placing the worn items -----------------------------------------------------------------------

TEST_F(AvatarRendererTest, PlacesEachItemAtItsOffsetPlusTheBodysAnchor) {
  item("hat_red", AvatarSlot::hat).offsetX = 20;
  items["hat_red"].offsetY = 1.5;
  const AvatarLoadPlan plan = AvatarRenderer::planLayers(
      wearing({{AvatarSlot::hat, "hat_red"}, {AvatarSlot::hair, "hair_green"}}), items, config);
  EXPECT_EQ(plan.bodyPath, "avatar/male.png");
  ASSERT_EQ(plan.layers.size(), 2u);
  // Offset plus anchor: 20 + 5 = 25 across and 1.5 + 10 = 11.5 down. The plan is not sorted by
  // depth, as the hat at 8 stands before the hair at 5.
  EXPECT_DOUBLE_EQ(plan.layers[0].x, 25.0);
  EXPECT_DOUBLE_EQ(plan.layers[0].y, 11.5);
  EXPECT_EQ(plan.layers[0].zOrder, 8);
  // No anchor for hair on this body: the offset alone.
  EXPECT_DOUBLE_EQ(plan.layers[1].x, 0.0);
  EXPECT_EQ(plan.layers[1].zOrder, 5);
}

TEST_F(AvatarRendererTest, TheDepthIsTheOverrideElseTheSlotsDefaultNeverTheItemsOwn) {
  item("hat_red", AvatarSlot::hat).defaultZOrder = 99;
  // An override of 0 is a set value, not a missing one. The scarf below has no picture in the
  // bundle, but planning does not load pictures, so it still gets a layer.
  item("hat_blue", AvatarSlot::hat).zOrderOverride = 0;
  item("scarf", AvatarSlot::accessory2);
  const AvatarLoadPlan plan = AvatarRenderer::planLayers(
      wearing({{AvatarSlot::hat, "hat_red"}, {AvatarSlot::accessory1, "hat_blue"}, {AvatarSlot::accessory2, "scarf"}}),
      items, config);
  ASSERT_EQ(plan.layers.size(), 3u);
  EXPECT_EQ(plan.layers[0].zOrder, 8);
  EXPECT_EQ(plan.layers[1].zOrder, 0);
  EXPECT_EQ(plan.layers[2].zOrder, 0);  // a slot with no default depth
}

TEST_F(AvatarRendererTest, AnUnknownItemIsSkippedAndTheBodyDrawnAlone) {
  const auto view = renderer(wearing({{AvatarSlot::hat, "crown_of_nobody"}}));
  scheduler.runUntilIdle();
  EXPECT_TRUE(view->layers().empty());
  EXPECT_FALSE(view->bodyImage().isNull());
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(50, 100).rgb(), QColor(Qt::white).rgb());
}

TEST_F(AvatarRendererTest, AnItemWithoutAPictureIsDroppedAndTheOthersStay) {
  // This item is in the catalogue, so it can be planned and is dropped when its picture fails to
  // load; an unknown id has no entry to plan from.
  item("hat_missing", AvatarSlot::hat);
  const auto view = renderer(wearing({{AvatarSlot::hat, "hat_missing"}, {AvatarSlot::hair, "hair_green"}}));
  scheduler.runUntilIdle();
  ASSERT_EQ(view->layers().size(), 1u);
  EXPECT_EQ(view->layers()[0].slot, AvatarSlot::hair);
}

TEST_F(AvatarRendererTest, ABodyTypeWithoutItsOwnBodyTakesTheFirst) {
  config.bodyTypes.pop_back();
  const auto view = renderer(wearing({}).withBodyType(AvatarBodyType::female));
  scheduler.runUntilIdle();
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(50, 100).rgb(), QColor(Qt::white).rgb());
}

// --- Drawing order, hiding and masks -------------------------------------------------------------

TEST_F(AvatarRendererTest, AnOverrideOfZeroDrawsBeforeASlotDefaultOfFive) {
  // The hat, worn first and overridden to depth 0, lies under the hair at its slot's depth 5.
  item("hat_red", AvatarSlot::hat).zOrderOverride = 0;
  const auto view = renderer(wearing({{AvatarSlot::hair, "hair_green"}, {AvatarSlot::hat, "hat_red"}}));
  scheduler.runUntilIdle();
  ASSERT_EQ(view->layers().size(), 2u);
  // layers() is in drawing order. Had 0 been taken for no override, the hat would get its slot's
  // depth of 8 and paint red over the hair.
  EXPECT_EQ(view->layers()[0].slot, AvatarSlot::hat);
  // Hair at (0, 0), hat at its anchor (5, 10): where they overlap the hair shows.
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(10, 15).rgb(), QColor(Qt::green).rgb());
}

TEST_F(AvatarRendererTest, AnItemThatHidesTheHatSlotHidesTheHatWhateverItsDepth) {
  item("hat_red", AvatarSlot::hat).zOrderOverride = 50;
  item("hair_green", AvatarSlot::hair).hideSlots = std::vector<AvatarSlot>{AvatarSlot::hat};
  const auto loadout = wearing({{AvatarSlot::hat, "hat_red"}, {AvatarSlot::hair, "hair_green"}});
  const auto view = renderer(loadout);
  scheduler.runUntilIdle();
  EXPECT_EQ(view->hiddenSlots(), std::set<AvatarSlot>{AvatarSlot::hat});
  // The hat still counts as worn.
  EXPECT_EQ(view->loadout().getEquippedItemId(AvatarSlot::hat), "hat_red");
  // Hiding takes effect when painting, so the hat stays loaded and listed. It covers x 5 to 24 and
  // y 10 to 29, the hair 0 to 19 both ways, so (22, 25) lies on the hat alone and shows the body
  // once the hat is hidden.
  EXPECT_EQ(view->layers().size(), 2u);
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(10, 15).rgb(), QColor(Qt::green).rgb());
  EXPECT_EQ(shown.pixelColor(22, 25).rgb(), QColor(Qt::white).rgb());
}

TEST_F(AvatarRendererTest, AnItemWhoseMaskFailsIsDrawnWhole) {
  item("hair_green", AvatarSlot::hair).pixelMaskPath = "avatar/missing_mask.png";
  const auto view = renderer(wearing({{AvatarSlot::hair, "hair_green"}}));
  scheduler.runUntilIdle();
  ASSERT_EQ(view->layers().size(), 1u);
  // A failed mask leaves a null image and the item stays, unlike a failed item picture, which
  // loses the layer.
  EXPECT_TRUE(view->layers()[0].mask.isNull());
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(10, 10).rgb(), QColor(Qt::green).rgb());
}

TEST_F(AvatarRendererTest, AMaskThatLoadsCutsTheItem) {
  QImage half(20, 20, QImage::Format_ARGB32);
  // The mask is opaque in its left ten columns and clear in the right ten. The hair sits at (0,
  // 0), so mask and view columns match: x 5 keeps the green, x 15 is cut and shows the body.
  half.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) half.setPixelColor(x, y, Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  half.save(&buffer, "PNG");
  bundle->add("assets/avatar/mask_half.png", bytes.toStdString());
  item("hair_green", AvatarSlot::hair).pixelMaskPath = "avatar/mask_half.png";
  const auto view = renderer(wearing({{AvatarSlot::hair, "hair_green"}}));
  scheduler.runUntilIdle();
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(5, 10).rgb(), QColor(Qt::green).rgb());
  EXPECT_EQ(shown.pixelColor(15, 10).rgb(), QColor(Qt::white).rgb());
}

// --- The view -------------------------------------------------------------------------------------

TEST_F(AvatarRendererTest, APortraitTwiceAsWideAsItNeedsStandsCentredOnTheBackground) {
  const QColor backdrop(0xFF1A1A2E);
  const auto view = renderer(wearing({}), AvatarDisplayMode::portrait, backdrop);
  // The portrait is 100 x 80 of canvas; at 80 high it needs 100 wide and gets 200.
  view->resize(200, 80);
  scheduler.runUntilIdle();
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(10, 40).rgb(), backdrop.rgb());
  EXPECT_EQ(shown.pixelColor(190, 40).rgb(), backdrop.rgb());
  EXPECT_EQ(shown.pixelColor(100, 40).rgb(), QColor(Qt::white).rgb());
  // Of the 200 wide view 100 are spare, 50 on each side, so the portrait covers x 50 to 149 and
  // these two samples fall just outside it.
  EXPECT_EQ(shown.pixelColor(49, 40).rgb(), backdrop.rgb());
  EXPECT_EQ(shown.pixelColor(151, 40).rgb(), backdrop.rgb());
}

// A portrait a fifth of the canvas's size averages the art it leaves out: stripes a pixel wide turn
// grey, where drawing straight from the canvas would keep whichever stripe each pixel fell on.
TEST_F(AvatarRendererTest, ASmallPortraitAveragesTheArtItLeavesOut) {
  QImage stripes(100, 80, QImage::Format_ARGB32);
  for (int x = 0; x < stripes.width(); ++x)
    for (int y = 0; y < stripes.height(); ++y) stripes.setPixelColor(x, y, x % 2 == 0 ? Qt::black : Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  stripes.save(&buffer, "PNG");
  bundle->add("assets/avatar/hat_stripes.png", bytes.toStdString());
  item("hat_stripes", AvatarSlot::hat);
  const auto view = renderer(wearing({{AvatarSlot::hat, "hat_stripes"}}), AvatarDisplayMode::portrait);
  // At 20 wide a pixel spans 5 stripes, 2 or 3 of them white, so the average is 102 or 153; at 25
  // wide it spans 4 and gives about 128. A single stripe would give 0 or 255. Returning to the
  // first size checks that the picture is scaled afresh after a change.
  for (const QSize size : {QSize(20, 16), QSize(25, 20), QSize(20, 16)}) {
    view->resize(size);
    scheduler.runUntilIdle();
    const QImage shown = test::renderWithoutBackground(*view);
    for (const QPoint at :
         {QPoint(size.width() / 2, size.height() / 2), QPoint(size.width() * 3 / 4, size.height() / 2)}) {
      const QColor colour = shown.pixelColor(at);
      EXPECT_NEAR(colour.red(), 128, 40) << size.width() << " wide, at " << at.x() << "," << at.y();
      EXPECT_EQ(colour.alpha(), 255);
    }
  }
}

TEST_F(AvatarRendererTest, ShowsASmallRingWhileLoadingAndThePictureOnceLoaded) {
  const auto view = renderer(wearing({{AvatarSlot::hat, "hat_red"}}));
  QSignalSpy loaded(view.get(), &AvatarRenderer::loaded);
  EXPECT_TRUE(view->isLoading());
  const QImage ring = test::renderWithoutBackground(*view);
  int inRing = 0;
  int outside = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (ring.pixelColor(x, y).alpha() == 0) continue;
      const bool inBox = std::abs(x - 50) <= 12 && std::abs(y - 100) <= 12;
      // The conditional yields one of the two counters itself, so the increment lands there. Zero
      // outside means that neither body nor hat is painted early.
      ++(inBox ? inRing : outside);
    }
  }
  EXPECT_GT(inRing, 0);
  EXPECT_EQ(outside, 0);
  scheduler.runUntilIdle();
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(50, 100).rgb(), QColor(Qt::white).rgb());
}

TEST_F(AvatarRendererTest, OnlyAnotherLoadoutOrConfigurationLoadsAgain) {
  const AvatarLoadout loadout = wearing({{AvatarSlot::hat, "hat_red"}});
  const auto view = renderer(loadout);
  QSignalSpy loaded(view.get(), &AvatarRenderer::loaded);
  scheduler.runUntilIdle();
  ASSERT_EQ(loaded.count(), 1);

  // None of these five calls starts a load: a loadout or configuration equal to the current one
  // changes nothing, and the empty catalogue is kept for the next load.
  view->setItems({});
  view->setDisplayMode(AvatarDisplayMode::portrait);
  view->setBackgroundColor(QColor(Qt::black));
  view->setLoadout(loadout);
  view->setConfig(config);
  EXPECT_FALSE(view->isLoading());
  scheduler.runUntilIdle();
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(view->layers().size(), 1u);

  // The item map given last is the one the next load reads.
  view->setLoadout(wearing({{AvatarSlot::hat, "hat_blue"}}));
  scheduler.runUntilIdle();
  EXPECT_EQ(loaded.count(), 2);
  // The blue hat's id was looked up in the empty catalogue, so the load finished and signalled
  // without a layer.
  EXPECT_TRUE(view->layers().empty());

  view->setItems(items);
  AvatarConfig wider = config;
  wider.canvasWidth = 120;
  view->setConfig(wider);
  scheduler.runUntilIdle();
  EXPECT_EQ(loaded.count(), 3);
  EXPECT_EQ(view->layers().size(), 1u);
}

TEST_F(AvatarRendererTest, AnOlderLoadThatFinishesLastDoesNotReplaceTheNewerOne) {
  // The blue hat is decoded already, the red one is not: the later loadout finishes first.
  const auto warm = renderer(wearing({{AvatarSlot::hat, "hat_blue"}}));
  scheduler.runUntilIdle();
  const auto view = renderer(wearing({}));
  scheduler.runUntilIdle();
  QSignalSpy loaded(view.get(), &AvatarRenderer::loaded);
  view->setLoadout(wearing({{AvatarSlot::hat, "hat_red"}}));
  view->setLoadout(wearing({{AvatarSlot::hat, "hat_blue"}}));
  // Body and blue hat are already in the cache, so the second load ends inside setLoadout, before
  // the scheduler runs. The red hat arrives later, and its load must neither signal nor replace
  // the layers.
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(loaded.count(), 1);
  scheduler.runUntilIdle();
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(10, 15).rgb(), QColor(Qt::blue).rgb());
}

TEST_F(AvatarRendererTest, TwoRenderersOfTheSamePicturesDecodeEachOnce) {
  const auto loadout = wearing({{AvatarSlot::hat, "hat_red"}, {AvatarSlot::hair, "hair_green"}});
  const auto first = renderer(loadout);
  const auto second = renderer(loadout);
  scheduler.runUntilIdle();
  // Two renderers want three pictures each, the body, the hat and the hair: 6 requests but 3
  // decodes. The second asks before the first has its answer, so requests in flight have to be
  // shared too.
  EXPECT_EQ(AvatarImageCache::instance().decodeCount(), 3);
  EXPECT_EQ(first->layers().size(), 2u);
  EXPECT_EQ(second->layers().size(), 2u);
}

TEST_F(AvatarRendererTest, ARendererClosedWhileLoadingKeepsNothing) {
  auto view = renderer(wearing({{AvatarSlot::hat, "hat_red"}}));
  // Destroys the view while its pictures are still on the way; the cache has to clear those
  // requests without it, or the count below stays above 0.
  view.reset();
  scheduler.runUntilIdle();  // must not touch the closed view
  EXPECT_EQ(AvatarImageCache::instance().inFlightCount(), 0u);
}

}  // namespace
}  // namespace zv
