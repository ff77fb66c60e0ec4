/*
 * Drives the overlay through `setIllustration` and reads back, through `shown()`, the entries it
 * would paint: opacity, offset, frame and caption. Time moves only when a test advances the
 * fixture's scheduler, so a transition can be examined halfway. Pictures come from a process-wide
 * asset bundle which the fixture replaces before it builds the overlay and clears again
 * afterwards.
 */
#include "screens/story/widgets/illustration_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"
#include "widgets/painting/curves.h"

namespace zv {
namespace {

constexpr std::string_view kTinyVector =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect width="200" height="100" fill="#7B1FA2"/></svg>)";

// An overlay on a 1600 x 900 screen over the shipped illustrations and two of the test's own.
class IllustrationOverlayTest : public test::ScreenFixture {
 protected:
  // Copies the shipped illustrations into a bundle in memory, so that the test can add its own
  // beside them without touching the disk. `X.SVG` has its extension in capitals to try the
  // recognition of vectors, and `broken.png` exists but holds plain text, so loading finds it and
  // decoding fails. An asset that cannot be loaded as text is left out.
  IllustrationOverlayTest() {
    auto assets = std::make_shared<MemoryAssetBundle>();
    FileAssetBundle shipped(test::buildRoot());
    for (const std::string& path : shipped.listAssets("assets/story/illustrations/"))
      if (const auto text = shipped.loadText(path)) assets->add(path, *text);
    assets->add("assets/story/illustrations/arcana/X.SVG", std::string(kTinyVector));
    assets->add("assets/story/illustrations/places/broken.png", "not a picture");
    AssetBundle::setInstance(assets);
    host.resize(1600, 900);
    overlay = new IllustrationOverlay(frames, &host);
  }
  // The bundle instance is global and would otherwise carry over into the next test. This body
  // runs before the members are destroyed, so `host` and the overlay go when the instance is
  // already cleared.
  ~IllustrationOverlayTest() override { AssetBundle::setInstance(nullptr); }

  // Passes true for visible at every call. With the default "fade" a new path starts a timed
  // change, so a test that wants the final state without advancing the scheduler passes "none".
  void show(const std::string& path, std::string position = "center", double scale = 1.0,
            std::string transition = "fade", std::optional<std::string> caption = std::nullopt) {
    overlay->setIllustration(path, std::move(caption), std::move(position), scale, std::move(transition), true);
  }

  QWidget host;
  // Built with `host` as its parent, which deletes it; the fixture must not.
  IllustrationOverlay* overlay = nullptr;
};

TEST_F(IllustrationOverlayTest, ContentShowsOnlyWhileVisibleWithAPathAndNoneSwitchesAtOnce) {
  // A path that is not visible counts as no picture, hence the key "empty"; the next call tries
  // the reverse, visible without a path.
  overlay->setIllustration(std::string("arcana/the_fool_card.svg"), std::nullopt, "center", 1.0, "none", false);
  EXPECT_EQ(overlay->shownKey(), "empty");
  EXPECT_TRUE(overlay->shown().empty());
  overlay->setIllustration(std::nullopt, std::nullopt, "center", 1.0, "none", true);
  EXPECT_TRUE(overlay->shown().empty());

  show("arcana/the_fool_card.svg", "center", 1.0, "none");
  ASSERT_EQ(overlay->shown().size(), 1u);
  EXPECT_EQ(overlay->shown()[0].opacity, 1.0);
  overlay->setIllustration(std::string("arcana/the_fool_card.svg"), std::nullopt, "center", 1.0, "none", false);
  EXPECT_TRUE(overlay->shown().empty()) << "hidden at once";
}

TEST_F(IllustrationOverlayTest, AChangeFadesOver500MsAndASlideRisesFromATenthBelow) {
  show("arcana/the_fool_card.svg");
  // Half of the 500 ms: the opacity runs evenly with time, 250 / 500 = 0.5. A fade leaves the
  // offset at 0 throughout.
  scheduler.advanceBy(250);
  ASSERT_EQ(overlay->shown().size(), 1u);
  EXPECT_NEAR(overlay->shown()[0].opacity, 0.5, 1e-9);
  EXPECT_EQ(overlay->shown()[0].offsetY, 0.0);
  scheduler.advanceBy(250);
  EXPECT_EQ(overlay->shown()[0].opacity, 1.0);

  show("places/academy_gates.svg", "center", 1.0, "slide");
  std::vector<IllustrationOverlay::Shown> both = overlay->shown();
  // During a change both pictures are listed, the leaving one first and the arriving one after it,
  // so index 1 is the new picture.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].key, "places/academy_gates.svg");
  // The screen is 900 high, so the slide starts at 900 / 10 = 90.
  EXPECT_NEAR(both[1].offsetY, 90.0, 1e-9) << "a tenth of the screen below its place";
  scheduler.advanceBy(250);
  both = overlay->shown();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NEAR(both[0].opacity, 0.5, 1e-9) << "the old picture fades out meanwhile";
  EXPECT_NEAR(both[1].opacity, 0.5, 1e-9);
  // The offset follows an ease-out curve while the opacity stays linear, so at half time the
  // picture has already risen more than half of the way.
  EXPECT_NEAR(both[1].offsetY, 90.0 * (1 - curves::kEaseOutCubic.transform(0.5)), 1e-9);
  // Enough frames to pass the 250 ms that remain; only then is the old entry dropped.
  runFrames(16);
  ASSERT_EQ(overlay->shown().size(), 1u) << "the old picture is gone once faded";
  EXPECT_EQ(overlay->shown()[0].offsetY, 0.0);
  // Only the position differs here. The change is keyed by the path, so moving a picture must not
  // fade it against itself.
  show("places/academy_gates.svg", "top");
  EXPECT_EQ(overlay->shown().size(), 1u) << "the same path starts no change";
}

TEST_F(IllustrationOverlayTest, APictureFitsItsFrameAtItsScaleAndVectorsAreKnownInAnyCase) {
  show("arcana/the_fool_card.svg", "center", 0.5, "none");
  const IllustrationOverlay::Shown fool = overlay->shown().at(0);
  EXPECT_TRUE(fool.isSvg);
  EXPECT_FALSE(fool.missing);
  // Scale 0.5 shrinks the frame's limits on both sides. The card reaches the height limit, 900 / 4
  // = 225, before the width limit of 560, and keeps the centre of the screen, (800, 450).
  EXPECT_LE(fool.frame.width(), 560.0);
  EXPECT_LE(fool.frame.height(), 225.0 + 1e-9);
  EXPECT_NEAR(fool.frame.height(), 225.0, 1e-9) << "the tall card is bound by its height";
  EXPECT_NEAR(fool.frame.center().x(), 800.0, 1e-9);
  EXPECT_NEAR(fool.frame.center().y(), 450.0, 1e-9);

  show("arcana/X.SVG", "left", 1.0, "none");
  const IllustrationOverlay::Shown vector = overlay->shown().at(0);
  EXPECT_TRUE(vector.isSvg);
  EXPECT_FALSE(vector.missing);
  // The picture is 200 x 100 and is not enlarged to fill its limits. "left" puts it 32 from the
  // edge and centres it vertically: (900 - 100) / 2 = 400.
  EXPECT_EQ(vector.frame, QRectF(32, 400, 200, 100)) << "a small picture keeps its size";
}

TEST_F(IllustrationOverlayTest, TheCaptionSitsUnderThePictureAtTheTop) {
  show("places/academy_gates.svg", "top", 1.0, "none", std::string("The gates of the academy"));
  const IllustrationOverlay::Shown gates = overlay->shown().at(0);
  EXPECT_EQ(gates.frame.top(), 32.0);
  EXPECT_EQ(gates.captionText, QStringLiteral("The gates of the academy"));
  // The caption is placed from the picture's frame, not from the screen, so it follows the
  // picture's bottom edge and centre.
  EXPECT_NEAR(gates.caption.top(), gates.frame.bottom() + IllustrationOverlay::kCaptionGap, 1e-9);
  EXPECT_NEAR(gates.caption.center().x(), gates.frame.center().x(), 1e-9);
  // An empty string is a caption that was given, unlike nullopt, yet it must take no box. The
  // frame then ends at 900 - 32 = 868, the same margin as at the top.
  show("places/academy_gates.svg", "bottom", 1.0, "none", std::string(""));
  EXPECT_TRUE(overlay->shown().at(0).caption.isEmpty()) << "an empty caption has no box";
  EXPECT_NEAR(overlay->shown().at(0).frame.bottom(), 900 - 32, 1e-9);
}

TEST_F(IllustrationOverlayTest, ARasterThatCannotBeReadShowsTheNotFoundBox) {
  // Two ways to fail, an asset that does not exist and one whose bytes are no picture, end in the
  // same 300 x 200 box naming the path.
  for (const char* path : {"places/nowhere.png", "places/broken.png"}) {
    show(path, "center", 1.0, "none");
    const IllustrationOverlay::Shown missing = overlay->shown().at(0);
    EXPECT_TRUE(missing.missing) << path;
    EXPECT_EQ(missing.frame.size(), QSizeF(300, 200)) << path;
    EXPECT_EQ(missing.notFoundText, QStringLiteral("Image not found:\n") + QString::fromUtf8(path));
  }
  // The capture has to be in place before the call whose message it looks for.
  log::ScopedCapture logs;
  show("../secret.png", "center", 1.0, "none");
  EXPECT_TRUE(overlay->shown().at(0).missing) << "a path leaving the folder is never read";
  EXPECT_TRUE(logs.contains("[StoryScene] Refused path that leaves its folder: ../secret.png"));
  // A vector fails differently from a raster: its entry stays in the list, not marked missing,
  // with an empty frame.
  show("places/nowhere.svg", "center", 1.0, "none");
  EXPECT_FALSE(overlay->shown().at(0).missing);
  EXPECT_TRUE(overlay->shown().at(0).frame.isEmpty()) << "a vector that cannot be read shows nothing";
}

}  // namespace
}  // namespace zv
