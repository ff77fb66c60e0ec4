#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/json/json.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "support/test_paths.h"
#include "widgets/ai_character_portrait.h"

namespace zv {
namespace {

// Every shipped opponent's portrait, drawn from the checkout's assets as the match screen draws it.
class ShippedPortrait : public ::testing::TestWithParam<std::string_view> {
 protected:
  static void SetUpTestSuite() {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    // No developer checkout: the packaged picture is the one under test.
    BuildSettings settings;
    settings.appMode = "release";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  static void TearDownTestSuite() {
    AssetBundle::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  static AIPersonalityRef personality(std::string_view id) {
    const auto text = AssetBundle::instance().loadText(AIPersonalityManager::assetPath(id));
    if (!text) return nullptr;
    return std::make_shared<const AIPersonality>(AIPersonality::fromJson(parseJson(*text)));
  }

  VirtualScheduler scheduler;
};

TEST_P(ShippedPortrait, RendersAFinishedVectorBustInItsFrame) {
  const AIPersonalityRef opponent = personality(GetParam());
  ASSERT_NE(opponent, nullptr);
  QWidget stage;
  auto* portrait = new AICharacterPortrait(opponent, 160, true, scheduler, &stage);
  scheduler.runUntilIdle();
  ASSERT_NE(portrait->picture(), nullptr);
  EXPECT_EQ(portrait->picture()->source(), PortraitPicture::Source::assetVector);

  QImage shown(portrait->size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  portrait->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  // The picture fills the frame and is a picture, not a flat tile: many colours, none transparent.
  std::set<QRgb> colours;
  for (int y = 12; y < 148; y += 4) {
    for (int x = 12; x < 148; x += 4) {
      const QColor pixel = shown.pixelColor(x, y);
      EXPECT_EQ(pixel.alpha(), 255) << x << "," << y;
      colours.insert(pixel.rgb());
    }
  }
  EXPECT_GT(colours.size(), 60u);
  // The border is the character's own primary colour.
  EXPECT_EQ(shown.pixelColor(80, 2).rgb(), portrait->primary().rgb());
}

INSTANTIATE_TEST_SUITE_P(EveryShippedPersonality, ShippedPortrait,
                         ::testing::ValuesIn(AIPersonalityManager::kPersonalityIds),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace zv
