/*
 * Reads the art from the source tree through the program's own bundle and loader, then checks it
 * as data and as pictures. Manifest entries are compared with the configuration and with their
 * decoded images, while loadouts are rendered to images and compared at chosen points. The asset
 * bundle and the image cache are shared by the whole process, so the fixture sets and clears them
 * around the tests.
 */
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "models/avatar_config.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"
#include "services/avatar_item_loader.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"
#include "widgets/avatar_renderer.h"
#include "widgets/painting/avatar_image_cache.h"

// The avatar art that ships: the canvas configuration, both bodies and every item manifest read
// cleanly, every picture decodes where it belongs, and the dolls dress as the builder will dress
// them.
namespace zv {
namespace {

// Gives a null image both for a missing file and for bytes that do not decode, so callers need
// only test isNull(). Configuration and manifests name their paths without the leading "assets/",
// which is added here.
QImage decodeAsset(const std::string& path) {
  const auto bytes = AssetBundle::instance().loadBytes("assets/" + path);
  if (!bytes) return {};
  QImage image;
  image.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
  return image;
}

class ShippedAvatarArt : public test::ScreenFixture {
 protected:
  // Installed once for the suite and taken back afterwards, because the instance is global. Paths
  // are resolved from the source root, hence the "assets/" prefix on them.
  static void SetUpTestSuite() { AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot())); }
  static void TearDownTestSuite() { AssetBundle::setInstance(nullptr); }

  // Cleared before and after each test, so that no picture loaded by one test can hide a failing
  // load in another.
  ShippedAvatarArt() { AvatarImageCache::instance().reset(); }
  ~ShippedAvatarArt() override { AvatarImageCache::instance().reset(); }

  // Read as start-up reads them.
  AvatarConfig config() { return runToCompletion(scheduler, AvatarItemLoader().loadConfig()); }
  // Reads the configuration again on each call and runs both loads to completion on the test's
  // scheduler, so the result is ready on return.
  AvatarItemCatalogue catalogue() { return runToCompletion(scheduler, AvatarItemLoader().loadAllItems(config())); }

  // Every manifest's items in the order the catalogue reads them.
  static std::vector<std::pair<std::string, AvatarItem>> manifestItems() {
    // Each item keeps the path of its manifest, which lets a test check that it is filed under the
    // right slot.
    std::vector<std::pair<std::string, AvatarItem>> items;
    for (const std::string& path : AssetBundle::instance().listAssets("assets/avatar/")) {
      // The listing covers the whole avatar folder, pictures included.
      if (!path.ends_with("_manifest.json")) continue;
      const Json manifest = parseJson(*AssetBundle::instance().loadText(path));
      EXPECT_TRUE(manifest.is_array()) << path;
      for (const Json& element : manifest) items.emplace_back(path, AvatarItem::fromJson(element));
    }
    return items;
  }

  // Renders a loadout on a transparent image and returns it. Each call builds a new renderer, so
  // pictures from two calls differ only by loadout and mode.
  QImage dressed(const AvatarLoadout& loadout, AvatarDisplayMode mode = AvatarDisplayMode::fullBody) {
    AvatarRenderer view(loadout, catalogue(), config(), mode, std::nullopt, frames);
    // Half the canvas of 512 × 1024. A portrait shows the top 0.4 of it: 1024 × 0.4 / 2 = 204.8,
    // rounded to 205 rows.
    view.resize(256, mode == AvatarDisplayMode::fullBody ? 512 : 205);
    // The renderer loads its pictures asynchronously; rendering before the scheduler is idle could
    // catch an unfinished doll.
    scheduler.runUntilIdle();
    EXPECT_FALSE(view.isLoading());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so that places where nothing is drawn
    // keep alpha 0 for the tests to find.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  static AvatarLoadout wearing(AvatarBodyType body, std::initializer_list<std::pair<AvatarSlot, const char*>> worn) {
    AvatarLoadout loadout = AvatarLoadout{}.withBodyType(body);
    // withEquipped() returns a changed loadout and leaves the old one alone, hence the assignment.
    // An empty list gives the bare body.
    for (const auto& [slot, id] : worn) loadout = loadout.withEquipped(slot, id);
    return loadout;
  }
};

TEST_F(ShippedAvatarArt, TheConfigurationNamesBothBodiesAndEverySlotsDepth) {
  const AvatarConfig shipped = config();
  EXPECT_EQ(shipped.canvasWidth, 512);
  EXPECT_EQ(shipped.canvasHeight, 1024);
  EXPECT_DOUBLE_EQ(shipped.portraitCropFraction, 0.4);
  for (const auto& [slot, name] : kAvatarSlotTable.entries)
    EXPECT_TRUE(shipped.defaultSlotZOrder.contains(std::string(name))) << name;
  // The backdrop, tails, wings and capes stand behind the body; clothes and faces in front.
  for (const AvatarSlot behind : {AvatarSlot::background, AvatarSlot::tail, AvatarSlot::wings, AvatarSlot::back})
    EXPECT_LT(shipped.defaultZOrderFor(behind), kAvatarBodyDepth);
  // A greater depth lies nearer the front, so a top falls over the trousers and a hat over the
  // hair.
  EXPECT_LT(shipped.defaultZOrderFor(AvatarSlot::bottom), shipped.defaultZOrderFor(AvatarSlot::top));
  EXPECT_LT(shipped.defaultZOrderFor(AvatarSlot::hair), shipped.defaultZOrderFor(AvatarSlot::hat));
  for (const AvatarBodyType type : {AvatarBodyType::male, AvatarBodyType::female}) {
    const AvatarBodyConfig* body = shipped.getBodyConfig(type);
    // Stops the test before the pointer is used if the configuration lacks this body.
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->bodyType, type);
    const QImage image = decodeAsset(body->assetPath);
    ASSERT_FALSE(image.isNull()) << body->assetPath;
    EXPECT_EQ(image.size(), QSize(512, 1024));
    // A figure on a transparent canvas.
    EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0);
    // A point on the middle column of the canvas, within the torso.
    EXPECT_EQ(image.pixelColor(256, 480).alpha(), 255);
    EXPECT_NE(body->anchorFor(AvatarSlot::hair), nullptr);
  }
  // The shorter body lifts the items of the head.
  EXPECT_GT(shipped.getBodyConfig(AvatarBodyType::female)->anchorFor(AvatarSlot::hat)->y,
            shipped.getBodyConfig(AvatarBodyType::male)->anchorFor(AvatarSlot::hat)->y);
}

TEST_F(ShippedAvatarArt, EveryItemReadsCleanlyAndItsPicturesDecodeOnTheCanvas) {
  const AvatarConfig shipped = config();
  const auto items = manifestItems();
  // Without this an empty listing would pass, as the loop below would check nothing.
  ASSERT_GT(items.size(), 20u);
  std::set<std::string> ids;
  for (const auto& [manifest, item] : items) {
    SCOPED_TRACE(item.id);
    // Ids must be unique across all manifests, not just within one, because a loadout names an
    // item by its id.
    EXPECT_TRUE(ids.insert(item.id).second) << "a second item " << item.id;
    EXPECT_FALSE(item.name.empty());
    // The slot's name appears twice in the path, as the folder and as the start of the file name,
    // so an item filed under another slot fails here.
    EXPECT_EQ(manifest, "assets/avatar/items/" + std::string(avatarSlotName(item.slot)) + "/" +
                            std::string(avatarSlotName(item.slot)) + "_manifest.json");
    // The depth is written both in the item and in the configuration, and the two must agree.
    EXPECT_EQ(item.defaultZOrder, shipped.defaultZOrderFor(item.slot));
    const QImage image = decodeAsset(item.assetPath);
    ASSERT_FALSE(image.isNull()) << item.assetPath;
    EXPECT_GE(item.offsetX, 0.0);
    EXPECT_GE(item.offsetY, 0.0);
    // The offset places the picture's top left corner on the canvas, so a picture 100 wide may
    // start at 412 at the latest.
    EXPECT_LE(item.offsetX + image.width(), 512.0);
    EXPECT_LE(item.offsetY + image.height(), 1024.0);
    if (item.pixelMaskPath) {
      const QImage mask = decodeAsset(*item.pixelMaskPath);
      ASSERT_FALSE(mask.isNull()) << *item.pixelMaskPath;
      // A mask of another size would not match its picture pixel for pixel.
      EXPECT_EQ(mask.size(), image.size());
    }
    // Fatal, because the next line dereferences the path.
    ASSERT_TRUE(item.thumbnailPath.has_value());
    EXPECT_EQ(decodeAsset(*item.thumbnailPath).size(), QSize(96, 96));
    EXPECT_TRUE(item.tags.has_value() && !item.tags->empty());
  }
}

TEST_F(ShippedAvatarArt, TheCatalogueDressesEverySlotTheBuilderOffers) {
  // Reading a slot that no item used yields 0, so a missing slot fails its count below.
  std::map<AvatarSlot, int> perSlot;
  int masked = 0;
  int hiding = 0;
  for (const auto& [manifest, item] : manifestItems()) {
    ++perSlot[item.slot];
    if (item.pixelMaskPath) ++masked;
    if (item.hideSlots && !item.hideSlots->empty()) {
      ++hiding;
      // An item that hid its own slot would hide itself.
      for (const AvatarSlot hidden : *item.hideSlots) EXPECT_NE(hidden, item.slot) << item.id;
    }
  }
  for (const AvatarSlot slot :
       {AvatarSlot::hair, AvatarSlot::eyes, AvatarSlot::mouth, AvatarSlot::top, AvatarSlot::bottom, AvatarSlot::shoes,
        AvatarSlot::hat, AvatarSlot::background, AvatarSlot::gloves, AvatarSlot::face, AvatarSlot::foreground})
    EXPECT_GE(perSlot[slot], 2) << avatarSlotName(slot);
  for (const AvatarSlot slot : {AvatarSlot::wings, AvatarSlot::tail, AvatarSlot::accessory1, AvatarSlot::accessory2})
    EXPECT_GE(perSlot[slot], 1) << avatarSlotName(slot);
  // At least one shipped item has to use a mask and one has to hide other slots, so that both
  // features are covered by real art.
  EXPECT_GE(masked, 1);
  EXPECT_GE(hiding, 1);
}

TEST_F(ShippedAvatarArt, BothBodiesDressFromHeadToFoot) {
  for (const AvatarBodyType body : {AvatarBodyType::male, AvatarBodyType::female}) {
    SCOPED_TRACE(kAvatarBodyTypeTable.name(body));
    // The bare body is the reference: each garment shows itself by changing a pixel of it.
    const AvatarLoadout bare = wearing(body, {});
    const AvatarLoadout clothed = wearing(body, {{AvatarSlot::hair, "hair_short_tousled"},
                                                 {AvatarSlot::eyes, "eyes_bright"},
                                                 {AvatarSlot::mouth, "mouth_smile"},
                                                 {AvatarSlot::top, "top_travellers_tunic"},
                                                 {AvatarSlot::bottom, "bottom_trail_trousers"},
                                                 {AvatarSlot::shoes, "shoes_trail_boots"}});
    const QImage plain = dressed(bare);
    const QImage worn = dressed(clothed);
    // The tunic covers the chest, the trousers the knees, the boots the feet and the hair the crown.
    for (const QPoint at : {QPoint(128, 230), QPoint(104, 400), QPoint(104, 480), QPoint(128, 64)})
      EXPECT_NE(plain.pixel(at), worn.pixel(at)) << at.x() << "," << at.y();
    // Nothing is drawn beside the figure without a backdrop.
    EXPECT_EQ(qAlpha(worn.pixel(8, 256)), 0);
  }
}

// Gloves sit on both hands over the sleeves, face marks on the skin under the eyes, and the
// foreground over everything, the figure still showing through it.
TEST_F(ShippedAvatarArt, GlovesFaceMarksAndForegroundsDressWhereTheyBelong) {
  struct Case {
    const char* id;
    AvatarSlot slot;
    // Each of these areas must hold at least one changed pixel.
    std::vector<QRect> changed;  // in the 256 × 512 view
  };
  // The rectangles are x, y, width and height. The hands cover columns 50 to 69 and 187 to 206,
  // about equally far from the middle column 128, and left means left in the picture.
  const QRect leftHand(50, 345, 20, 20), rightHand(187, 345, 20, 20);
  const QRect leftCheek(98, 118, 16, 18), rightCheek(142, 118, 16, 18);
  // The sigil marks one cheek only, and the snow is looked for in the bottom seven rows, 505 to
  // 511.
  const std::vector<Case> cases = {
      {"gloves_falconer_gauntlets", AvatarSlot::gloves, {leftHand, rightHand}},
      {"gloves_moonsilk", AvatarSlot::gloves, {leftHand, rightHand}},
      {"face_sun_freckles", AvatarSlot::face, {leftCheek, rightCheek}},
      {"face_tide_warpaint", AvatarSlot::face, {leftCheek, rightCheek}},
      {"face_moon_sigil", AvatarSlot::face, {rightCheek}},
      {"foreground_first_snow", AvatarSlot::foreground, {QRect(0, 505, 256, 7)}},
  };
  // QRect::bottom() and right() are the last row and column inside the area, so the loops include
  // them: top 505 with height 7 ends at 511.
  const auto differsIn = [](const QImage& a, const QImage& b, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) return true;
    return false;
  };
  for (const AvatarBodyType body : {AvatarBodyType::male, AvatarBodyType::female}) {
    const AvatarLoadout clothed = wearing(body, {{AvatarSlot::hair, "hair_short_tousled"},
                                                 {AvatarSlot::eyes, "eyes_bright"},
                                                 {AvatarSlot::top, "top_arcanist_coat"},
                                                 {AvatarSlot::shoes, "shoes_trail_boots"}});
    const QImage plain = dressed(clothed);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kAvatarBodyTypeTable.name(body)) + " " + c.id);
      // Each case adds one item to the same outfit, so any difference comes from that item or from
      // what it hides.
      const QImage worn = dressed(clothed.withEquipped(c.slot, c.id));
      for (const QRect& area : c.changed) EXPECT_TRUE(differsIn(plain, worn, area)) << area.x() << "," << area.y();
      // The eyes stay over any face mark.
      EXPECT_EQ(plain.pixel(113, 113), worn.pixel(113, 113));
    }
  }
  // The petals and the fireflies leave most of the figure as it was.
  const AvatarLoadout bare = wearing(AvatarBodyType::female, {});
  const QImage plain = dressed(bare);
  for (const char* id : {"foreground_falling_petals", "foreground_firefly_glow"}) {
    SCOPED_TRACE(id);
    const QImage worn = dressed(bare.withEquipped(AvatarSlot::foreground, id));
    // Samples every second pixel both ways, a quarter of the view, and counts only those where the
    // bare figure is not fully transparent.
    int same = 0;
    int figure = 0;
    for (int y = 0; y < plain.height(); y += 2)
      for (int x = 0; x < plain.width(); x += 2) {
        if (qAlpha(plain.pixel(x, y)) == 0) continue;
        ++figure;
        if (plain.pixel(x, y) == worn.pixel(x, y)) ++same;
      }
    // With 10000 figure samples more than 8000 must be unchanged, yet not all of them, or the
    // foreground would not have touched the figure. An empty figure fails too, since 0 is not
    // greater than 0.
    EXPECT_GT(same, figure * 8 / 10);
    EXPECT_LT(same, figure);
  }
}

TEST_F(ShippedAvatarArt, TheHelmHidesTheHairAndTheBackdropStandsBehindTheBody) {
  const AvatarLoadout helm = wearing(AvatarBodyType::male, {{AvatarSlot::hat, "hat_knight_helm"}});
  // Compares the whole images, so not even a strand of the braid may show around the helm.
  EXPECT_EQ(dressed(helm.withEquipped(AvatarSlot::hair, "hair_long_braid")), dressed(helm));

  const AvatarLoadout body = wearing(AvatarBodyType::female, {});
  const QImage plain = dressed(body);
  const QImage meadow = dressed(body.withEquipped(AvatarSlot::background, "background_twilight_meadow"));
  // The same spot beside the figure is clear when no backdrop is worn.
  EXPECT_EQ(qAlpha(meadow.pixel(8, 256)), 255);
  // View point (128, 240) is canvas point (256, 480), where the body is opaque, so a backdrop
  // behind it must not alter the pixel.
  EXPECT_EQ(meadow.pixel(128, 240), plain.pixel(128, 240));
  // The window's mask leaves the canvas clear outside its arch.
  const QImage window = dressed(body.withEquipped(AvatarSlot::background, "background_moon_window"));
  EXPECT_EQ(qAlpha(window.pixel(4, 20)), 0);
  // A point within the arch, where the backdrop is opaque.
  EXPECT_EQ(qAlpha(window.pixel(40, 300)), 255);
}

TEST_F(ShippedAvatarArt, ThePortraitShowsTheHeadAndShoulders) {
  const QImage portrait =
      dressed(wearing(AvatarBodyType::female, {{AvatarSlot::hair, "hair_silver_bob"}}), AvatarDisplayMode::portrait);
  // The top 40 % of the canvas fills the view: the head stands in its middle.
  EXPECT_EQ(qAlpha(portrait.pixel(128, 100)), 255);
  // Beside the head the view stays clear, as no backdrop is worn. The scale is still one half, so
  // this is canvas point (8, 200).
  EXPECT_EQ(qAlpha(portrait.pixel(4, 100)), 0);
}

}  // namespace
}  // namespace zv
