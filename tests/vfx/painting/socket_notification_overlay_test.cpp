/*
 * Checks how socket notifications appear over the board. The overlay tests put notifications into
 * a store, move a scheduler on by hand, and read back which popups exist and how they are drawn.
 * The placement and look tests call static functions of the popup with plain values and need
 * neither store nor widget. The art tests build single popups under different app modes and ask
 * where their picture came from.
 */
#include "vfx/painting/socket_notification_overlay.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/screen_fixture.h"
#include "support/temp_folder.h"
#include "widgets/painting/card_art_images.h"

namespace zv {
namespace {

// The column gives x and the row gives y, on a 61 px pitch from an 8 px margin: row 8, column 7
// starts at (435, 496).
QPointF originOf(const Position& cell) { return {cell.col * 61.0 + 8, cell.row * 61.0 + 8}; }

CardRef socketNotificationOverlaySocketCard() {
  return makeCardRef(CardModel{.id = "socket_test", .name = "Drums", .type = "zephyn_socket", .karma = "black"});
}

class SocketNotificationOverlayTest : public test::ScreenFixture {
 protected:
  // An overlay already built hears of a new notification in a microtask, so a test calls this
  // before it looks for the popup.
  void deliver() { scheduler.runMicrotasks(); }
  std::unique_ptr<SocketNotificationOverlay> build() {
    auto made = std::make_unique<SocketNotificationOverlay>(store, frames);
    made->resize(940, 940);
    made->setCellOrigin(originOf, 60);
    made->show();
    return made;
  }

  SocketNotificationController store{scheduler};
};

// There is no deliver() here: what is already live must be picked up by the time build() returns.
// The second notification has neither card nor text and still needs a popup.
TEST_F(SocketNotificationOverlayTest, AnOverlayBuiltWhileTwoAreLiveShowsBothAtOnce) {
  store.showNotification(socketNotificationOverlaySocketCard(), "Drums", "Your units gain +1 ATK.", "black",
                         Position{5, 5});
  store.showNotification(nullptr, "Ward", std::nullopt, "white", Position{6, 2});
  const auto overlay = build();
  ASSERT_EQ(overlay->shown().size(), 2u);
  for (const auto& [id, event] : overlay->shown()) EXPECT_NE(overlay->popupFor(id), nullptr) << id;
}

TEST_F(SocketNotificationOverlayTest, FollowsAdditionsAndRemovals) {
  const auto overlay = build();
  store.showNotification(socketNotificationOverlaySocketCard(), "Drums", "Text", "black", Position{5, 5});
  EXPECT_TRUE(overlay->shown().empty()) << "delivered after the step";
  deliver();
  ASSERT_EQ(overlay->shown().size(), 1u);
  scheduler.advanceBy(SocketNotificationController::kLifetimeMs);
  EXPECT_TRUE(overlay->shown().empty());
  EXPECT_EQ(overlay->findChildren<SocketNotificationPopup*>().size(), 0);
}

TEST_F(SocketNotificationOverlayTest, APopupWithoutEffectTextHasNoBarAndIsShorter) {
  store.showNotification(socketNotificationOverlaySocketCard(), "Drums", "Your units gain +1 Slash and +1 Crush ATK.",
                         "black", Position{5, 5});
  store.showNotification(socketNotificationOverlaySocketCard(), "Drums", std::nullopt, "black", Position{5, 9});
  const auto overlay = build();
  // This relies on the order of shown(): the notification added first, the one with text, has to
  // come first.
  const SocketNotificationPopup* withText = overlay->popupFor(overlay->shown().begin()->first);
  const SocketNotificationPopup* without = overlay->popupFor(std::next(overlay->shown().begin())->first);
  EXPECT_TRUE(withText->hasDescriptionBar());
  EXPECT_FALSE(without->hasDescriptionBar());
  EXPECT_LT(without->cardRect().height(), withText->cardRect().height());
}

// The box of the pixels at least nine tenths as strong as the strongest: the card's opaque body,
// without the glow and shadow that fade out around it.
struct CardBody {
  QRect box;
  int strongest = 0;
};

// The limit follows the strongest pixel, so a half-faded card is measured like a settled one: with
// a strongest alpha of 255 pixels from 230 up count, with 128 those from 116 up. That needs the
// strongest first, hence two passes.
CardBody cardBodyOf(const QImage& picture) {
  CardBody body;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) body.strongest = std::max(body.strongest, qAlpha(picture.pixel(x, y)));
  // Without the check for a strongest above 0, an empty picture would pass as 0 >= 0 at each pixel
  // and its box would be the whole picture.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (body.strongest > 0 && qAlpha(picture.pixel(x, y)) * 10 >= body.strongest * 9) body.box |= QRect(x, y, 1, 1);
  return body;
}

// Each frame of the entry shows the settled card risen, grown and faded in by the entry's curves,
// about the card's own centre, and once the entry is over the settled card stands where it was laid.
TEST_F(SocketNotificationOverlayTest, TheEntryRisesGrowsAndFadesTheSettledCard) {
  const auto overlay = build();
  store.showNotification(socketNotificationOverlaySocketCard(), "Drums", "Your units gain +1 ATK.", "black",
                         Position{8, 7});
  deliver();
  SocketNotificationPopup* popup = overlay->popupFor(overlay->shown().begin()->first);
  ASSERT_NE(popup, nullptr);
  // cardRect() is in the overlay's coordinates but the rendered picture starts at the popup's
  // corner, so the popup's position is taken off first.
  const QRectF card = popup->cardRect().translated(-QPointF(popup->geometry().topLeft()));

  std::int64_t elapsed = 0;
  for (const double t : {0.25, 0.5, 0.75}) {
    // advanceBy takes a step, while t is a share of the whole entry, so the time already run is
    // subtracted: from 0.25 to 0.5 is a quarter of kEntryMs.
    scheduler.advanceBy(static_cast<std::int64_t>(t * SocketNotificationPopup::kEntryMs) - elapsed);
    elapsed = static_cast<std::int64_t>(t * SocketNotificationPopup::kEntryMs);
    const auto entry = SocketNotificationPopup::entryAt(t);
    const CardBody body = cardBodyOf(test::renderWidget(*popup));
    SCOPED_TRACE(testing::Message() << "t " << t);
    EXPECT_NEAR(body.strongest, entry.opacity * 255, 2);
    EXPECT_NEAR(body.box.width(), card.width() * entry.scale, 3);
    EXPECT_NEAR(body.box.height(), card.height() * entry.scale, 3);
    EXPECT_NEAR(body.box.center().x(), card.center().x(), 2);
    // The slide is a share of the card's height, positive downwards: at 0.1 a card 150 px high is
    // centred 15 px below its settled place.
    EXPECT_NEAR(body.box.center().y(), card.center().y() + entry.slide * card.height(), 2);
  }

  scheduler.advanceBy(SocketNotificationPopup::kEntryMs);
  const CardBody settled = cardBodyOf(test::renderWidget(*popup));
  EXPECT_EQ(settled.strongest, 255);
  EXPECT_NEAR(settled.box.width(), card.width(), 2);
  EXPECT_NEAR(settled.box.center().y(), card.center().y(), 2);
}

// The popup is centred on its cell: 435 + 30 - 70 = 395. It opens 180 px above the cell's top, 400
// - 180 = 220, but from row 0 that would be -172, so it goes below the cell at 8 + 60 + 8 = 76.
TEST(SocketNotificationPlacement, OpensAboveItsCellOrJustBelowNearTheTop) {
  const QSizeF area(940, 940);
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(8 + 7 * 61, 8), 60, area), QPointF(8 + 7 * 61 + 30 - 70, 8 + 68))
      << "no room above row 0: 8 px below the cell";
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(300, 400), 60, area), QPointF(260, 220));
}

// Unheld, the first three would lie at x 860, x -60 and y 720, past the limits 796, 4 and 520. In
// the 100 px square the right and bottom limits, -44 and -80, fall below the left and top ones,
// which must win.
TEST(SocketNotificationPlacement, IsHeldInsideTheArea) {
  const QSizeF area(940, 700);
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(900, 400), 60, area).x(), 940 - 144)
      << "the right edge stays 4 px inside";
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(-20, 400), 60, area).x(), 4);
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(300, 900), 60, area).y(), 700 - 180);
  EXPECT_EQ(SocketNotificationPopup::placement(QPointF(300, 300), 60, QSizeF(100, 100)), QPointF(4, 0))
      << "an area too small for the popup holds it at its top-left";
}

// Karma is matched with its case, so "Black" does not get the colour of "black". White's glow is
// its own colour with alpha AA, and a null card is valid input with a glyph of its own.
TEST(SocketNotificationPopupLook, KarmaColoursAndTypeGlyphs) {
  EXPECT_EQ(SocketNotificationPopup::karmaColor("white").rgba(), 0xFFFFD700u);
  EXPECT_EQ(SocketNotificationPopup::karmaColor("black").rgba(), 0xFF8B00FFu);
  EXPECT_EQ(SocketNotificationPopup::karmaColor("Black").rgba(), 0xFF6B8E9Fu);
  EXPECT_EQ(SocketNotificationPopup::glowColor("white").rgba(), 0xAAFFD700u);
  EXPECT_EQ(SocketNotificationPopup::typeGlyph(nullptr), "auto_fix_high");
  const CardModel unit{.id = "u", .type = "unit"};
  const CardModel building{.id = "b", .type = "building"};
  EXPECT_EQ(SocketNotificationPopup::typeGlyph(&unit), "person");
  EXPECT_EQ(SocketNotificationPopup::typeGlyph(&building), "home");
}

TEST(SocketNotificationPopupLook, EntersFadingRisingAndGrowing) {
  const auto start = SocketNotificationPopup::entryAt(0);
  EXPECT_DOUBLE_EQ(start.opacity, 0);
  EXPECT_DOUBLE_EQ(start.slide, 0.5);
  EXPECT_DOUBLE_EQ(start.scale, 0.6);
  const auto end = SocketNotificationPopup::entryAt(1);
  EXPECT_DOUBLE_EQ(end.opacity, 1);
  EXPECT_DOUBLE_EQ(end.slide, 0);
  EXPECT_DOUBLE_EQ(end.scale, 1);
  EXPECT_GT(SocketNotificationPopup::entryAt(0.6).scale, 1.0) << "ease-out-back overshoots before settling";
}

// A popup's miniature over art in an in-memory bundle, with a developer checkout beside it.
class SocketNotificationArt : public test::ScreenFixture {
 protected:
  // The image cache is shared by the whole process, so it is emptied lest a picture from an
  // earlier test answer for this path. The folder is made here because an output file stream does
  // not create missing directories.
  SocketNotificationArt() {
    bundle->add("assets/cards/art/drums.png", test::solidImageBytes(Qt::red));
    AssetBundle::setInstance(bundle);
    CardArtImages::instance().clear();
    std::filesystem::create_directories(checkout.path() / "assets/cards/art");
  }
  ~SocketNotificationArt() override {
    AssetBundle::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    CardArtImages::instance().clear();
  }
  // The checkout is named whatever the mode, so the mode alone decides whether it is used. A test
  // may call this again to change modes.
  void build(const std::string& appMode) {
    BuildSettings settings;
    settings.appMode = appMode;
    settings.devCheckout = checkout.path().string();
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  void writeCopy() {
    std::ofstream(checkout.path() / "assets/cards/art/drums.png", std::ios::binary) << test::solidImageBytes(Qt::green);
  }
  // The scheduler runs until idle before the source is read, so that loading the picture has had
  // its turn. Each call starts from a new popup.
  SocketNotificationPopup::ArtSource sourceFor(const std::string& imagePath) {
    CardModel card{.id = "socket_drums", .name = "Drums", .type = "zephyn_socket", .karma = "black"};
    card.art = CardIllustration{.imagePath = imagePath};
    const SocketNotificationEvent event("socket_Drums_1", makeCardRef(std::move(card)), "Drums", std::nullopt, "black",
                                        Position{4, 4}, 0);
    SocketNotificationPopup popup(event, frames);
    scheduler.runUntilIdle();
    return popup.artSource();
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  test::TempFolder checkout;
};

TEST_F(SocketNotificationArt, ADebugBuildDrawsTheCheckoutsCopyWhenThereIsOne) {
  build("debug");
  EXPECT_EQ(sourceFor("assets/cards/art/drums.png"), SocketNotificationPopup::ArtSource::asset);
  // The asset has already been drawn for this path; the copy must still win in the next popup,
  // though the image cache is not cleared in between.
  writeCopy();
  EXPECT_EQ(sourceFor("assets/cards/art/drums.png"), SocketNotificationPopup::ArtSource::checkout);
}

TEST_F(SocketNotificationArt, OtherBuildsDrawTheAssetWhateverLiesOnDisk) {
  writeCopy();
  for (const char* mode : {"release", "demo"}) {
    build(mode);
    EXPECT_EQ(sourceFor("assets/cards/art/drums.png"), SocketNotificationPopup::ArtSource::asset) << mode;
  }
}

TEST_F(SocketNotificationArt, APathLeavingItsFolderOrMissingArtShowsTheFallback) {
  build("debug");
  // This names the very file writeCopy() makes, so the fallback shows that the path was refused,
  // not that the file was absent.
  const std::string outside = (checkout.path() / "assets/cards/art/drums.png").string();
  writeCopy();
  EXPECT_EQ(sourceFor(outside), SocketNotificationPopup::ArtSource::none) << "an absolute path is never read";
  EXPECT_EQ(sourceFor("../assets/cards/art/drums.png"), SocketNotificationPopup::ArtSource::none);
  EXPECT_EQ(sourceFor("assets/cards/art/missing.png"), SocketNotificationPopup::ArtSource::none);
}

}  // namespace
}  // namespace zv
