#include "screens/story/widgets/background_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "support/test_paths.h"
#include "widgets/painting/curves.h"

namespace zv {
namespace {

// The colour `argb` under a black veil of `black` opacity.
QColor veiled(QRgb argb, double black) {
  const QColor c = QColor::fromRgba(argb);
  return QColor::fromRgbF(static_cast<float>(c.redF() * (1 - black)), static_cast<float>(c.greenF() * (1 - black)),
                          static_cast<float>(c.blueF() * (1 - black)));
}

void expectNearColour(const QColor& shown, const QColor& expected, const char* where) {
  EXPECT_NEAR(shown.red(), expected.red(), 3) << where;
  EXPECT_NEAR(shown.green(), expected.green(), 3) << where;
  EXPECT_NEAR(shown.blue(), expected.blue(), 3) << where;
}

// A layer over an empty bundle unless a test installs the shipped one: the gradients alone.
class BackgroundLayerTest : public test::ScreenFixture {
 protected:
  BackgroundLayerTest() { AssetBundle::setInstance(std::make_shared<MemoryAssetBundle>()); }
  ~BackgroundLayerTest() override { AssetBundle::setInstance(nullptr); }

  BackgroundLayer& make(std::optional<std::string> id, BackgroundTransition transition = BackgroundTransition::fade) {
    layer = std::make_unique<BackgroundLayer>(std::move(id), frames, transition);
    layer->resize(1280, 720);
    return *layer;
  }
  static void useShippedAssets() { AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot())); }

  std::unique_ptr<BackgroundLayer> layer;
};

TEST_F(BackgroundLayerTest, AnIdPaintsItsGradientUnderTheVignette) {
  // The top and bottom edges lie at 0.42 of the vignette's radius: black at 8.75 % there.
  const double edgeVeil = 0.3 * ((360.0 / 864.0) - 0.3) / 0.4;
  struct Row {
    std::optional<std::string> id;
    QRgb top;
    QRgb bottom;
  };
  for (const Row& row : {Row{"courtyard", 0xFF1B5E20, 0xFF212121}, Row{"tavern", 0xFF212121, 0xFF000000},
                         Row{std::nullopt, 0xFF000000, 0xFF000000}}) {
    make(row.id);
    const QImage drawn = test::renderWidget(*layer);
    const std::string id = row.id.value_or("(none)");
    expectNearColour(drawn.pixelColor(640, 0), veiled(row.top, edgeVeil), id.c_str());
    expectNearColour(drawn.pixelColor(640, 719), veiled(row.bottom, edgeVeil), id.c_str());
    const QColor top = QColor::fromRgba(row.top);
    const QColor bottom = QColor::fromRgba(row.bottom);
    expectNearColour(
        drawn.pixelColor(640, 360),
        QColor((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2, (top.blue() + bottom.blue()) / 2),
        "the clear middle");
  }
  make(std::string("courtyard"));
  const QImage drawn = test::renderWidget(*layer);
  // A corner lies at 0.85 of the radius: black at 45 % over the gradient's colour there.
  const QColor corner = drawn.pixelColor(0, 719);
  expectNearColour(corner, veiled(0xFF212121, 0.45), "the corner");
}

TEST_F(BackgroundLayerTest, InAScreenItCoversTheWholeScreenAsItResizes) {
  QWidget screen;
  screen.resize(1280, 720);
  auto* inside = new BackgroundLayer(std::string("library"), frames, BackgroundTransition::fade,
                                     BackgroundLayer::kTransitionMs, &screen);
  test::showExposed(screen);
  EXPECT_EQ(inside->geometry(), QRect(0, 0, 1280, 720));
  screen.resize(1920, 1080);
  EXPECT_EQ(inside->geometry(), QRect(0, 0, 1920, 1080));
}

TEST_F(BackgroundLayerTest, OnlyAChangeOfIdSwitchesAndAFadeShowsBothFor500Ms) {
  make(std::string("courtyard"));
  EXPECT_FALSE(layer->isSwitching()) << "the first background is simply there";
  layer->setBackgroundId(std::string("courtyard"));
  EXPECT_FALSE(layer->isSwitching());
  EXPECT_EQ(layer->shownLayers().size(), 1u);

  layer->setBackgroundId(std::string("void"));
  EXPECT_EQ(layer->shownKey(), "void");
  runFrames(16);
  const std::vector<BackgroundLayer::ShownLayer> halfway = layer->shownLayers();
  ASSERT_EQ(halfway.size(), 2u);
  EXPECT_EQ(halfway[0].key, "courtyard");
  EXPECT_FALSE(halfway[0].incoming);
  EXPECT_EQ(halfway[1].key, "void");
  const double t = 256.0 / 500.0;
  EXPECT_NEAR(halfway[1].opacity, curves::kEaseIn.transform(t), 1e-9) << "the new one eases in";
  EXPECT_NEAR(halfway[0].opacity, curves::kEaseOut.transform(1 - t), 1e-9) << "the old one eases out";
  layer->setBackgroundId(std::string("void"));
  EXPECT_EQ(layer->shownLayers().size(), 2u) << "the same id again leaves the switch as it is";

  scheduler.advanceBy(500 - 256 - 1);
  EXPECT_EQ(layer->shownLayers().size(), 2u);
  runFrames(1);
  ASSERT_EQ(layer->shownLayers().size(), 1u);
  EXPECT_EQ(layer->shownLayers()[0].key, "void");
  EXPECT_EQ(layer->shownLayers()[0].opacity, 1.0);
  EXPECT_FALSE(layer->isSwitching());

  layer->setBackgroundId(std::nullopt);
  EXPECT_EQ(layer->shownKey(), "empty");
  EXPECT_TRUE(layer->isSwitching());
}

TEST_F(BackgroundLayerTest, EachTransitionMovesTheTwoBackgroundsItsOwnWay) {
  const double t = 0.5;
  const double in = curves::kEaseIn.transform(t);
  const double out = curves::kEaseOut.transform(1 - t);
  struct Row {
    BackgroundTransition transition;
    double inOpacity;
    double outOpacity;
    double inOffset;
    double outOffset;
  };
  for (const Row& row : {Row{BackgroundTransition::fade, in, out, 0, 0},
                         Row{BackgroundTransition::smoothFade, curves::kEaseInOut.transform(in),
                             curves::kEaseInOut.transform(out), 0, 0},
                         Row{BackgroundTransition::slideFromRight, 1, 1, (1 - in) * 1280, (1 - out) * 1280},
                         Row{BackgroundTransition::slideFromLeft, 1, 1, -(1 - in) * 1280, -(1 - out) * 1280}}) {
    const std::string name = kBackgroundTransitionTable.textForm(row.transition);
    make(std::string("library"), row.transition);
    layer->setBackgroundId(std::string("starfield"));
    scheduler.advanceBy(250);
    const std::vector<BackgroundLayer::ShownLayer> shown = layer->shownLayers();
    ASSERT_EQ(shown.size(), 2u) << name;
    EXPECT_NEAR(shown[1].opacity, row.inOpacity, 1e-9) << name;
    EXPECT_NEAR(shown[0].opacity, row.outOpacity, 1e-9) << name;
    EXPECT_NEAR(shown[1].offsetX, row.inOffset, 1e-6) << name;
    EXPECT_NEAR(shown[0].offsetX, row.outOffset, 1e-6) << name;
  }
  make(std::string("library"), BackgroundTransition::none);
  layer->setBackgroundId(std::string("starfield"));
  ASSERT_EQ(layer->shownLayers().size(), 1u) << "none covers the old one at once";
  EXPECT_EQ(layer->shownLayers()[0].key, "starfield");
}

TEST_F(BackgroundLayerTest, EveryBackgroundOfTheTableAndOfTheShippedEpisodesHasItsPicture) {
  useShippedAssets();
  std::set<std::string> ids;
  for (std::string_view id : knownBackgroundIds()) ids.insert(std::string(id));
  const auto manifest = AssetBundle::instance().loadText("assets/story/episodes/manifest.json");
  ASSERT_TRUE(manifest.has_value());
  // Each document is named: a loop over a part of a temporary would read it after it is gone.
  const Json episodes = Json::parse(*manifest);
  for (const Json& episodeId : episodes.at("episodes")) {
    const auto episode =
        AssetBundle::instance().loadText("assets/story/episodes/" + episodeId.get<std::string>() + ".json");
    ASSERT_TRUE(episode.has_value()) << episodeId.dump();
    const Json scenes = Json::parse(*episode);
    for (const Json& scene : scenes.at("scenes"))
      if (scene.contains("background") && scene.at("background").is_string())
        ids.insert(scene.at("background").get<std::string>());
  }
  for (const char* shipped : {"academy_entrance", "battle_arena", "crystal_chamber", "library", "training_grounds"})
    EXPECT_TRUE(ids.contains(shipped)) << shipped;
  for (const std::string& id : ids) {
    make(id);
    EXPECT_TRUE(layer->hasPicture()) << id;
  }
}

TEST_F(BackgroundLayerTest, APictureDrawsOverItsGradientAndAnIdLeavingTheFolderShowsTheGradientAlone) {
  useShippedAssets();
  make(std::string("crystal_chamber"));
  layer->resize(320, 180);
  const QImage pictured = test::renderWidget(*layer);
  log::ScopedCapture logs;
  make(std::string("../secret"));
  EXPECT_FALSE(layer->hasPicture());
  EXPECT_TRUE(logs.contains("[StoryScene] Refused path that leaves its folder: ../secret"));
  make(std::string("unknown_place"));
  EXPECT_FALSE(layer->hasPicture());
  layer->resize(320, 180);
  const QImage plain = test::renderWidget(*layer);
  int differing = 0;
  for (int y = 0; y < 180; y += 9)
    for (int x = 0; x < 320; x += 16)
      if (pictured.pixel(x, y) != plain.pixel(x, y)) ++differing;
  EXPECT_GT(differing, 100) << "the crystal chamber is more than a gradient";
}

}  // namespace
}  // namespace zv
