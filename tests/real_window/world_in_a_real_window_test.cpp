#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/world/widgets/world_alchemy_overlay.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_overlay_layer.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_camera.h"
#include "screens/world/world_map_test_screen.h"
#include "screens/world/world_map_test_screen_state.h"
#include "screens/world/world_overlays.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

// A player walks the world map in a real window on X, the window system's pointer moved over the
// world and everything clicked, while the world's people walk about.
namespace zv {
namespace {

using world::WorldMapTestScreen;

class WorldInARealWindow : public test::RealWindowFixture {
 protected:
  WorldInARealWindow() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot()));
    routes.add("/main-menu",
               [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
    WorldMapTestScreen::registerRoute(routes, context);
  }
  ~WorldInARealWindow() override {
    navigator.reset();
    scheduler.runUntilIdle();
    QApplication::processEvents();
    SoundManager::resetInstance();
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  void open() {
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt) {
    ::testing::AssertionResult over = pointAt(widget, local);
    if (over) {
      pointer.click();
      advance(2 * FrameTicker::kFrameIntervalMs);
    }
    return over;
  }

  MainMenuScreen* menu() const { return dynamic_cast<MainMenuScreen*>(navigator->currentPage()); }
  WorldMapTestScreen* world() const { return dynamic_cast<WorldMapTestScreen*>(navigator->currentPage()); }
  QWidget* worldButton() const {
    for (auto* button : menu()->developerButtons())
      if (button->labelText() == QStringLiteral("World Map Test")) return button;
    return nullptr;
  }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  Localization texts = Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor"})"));
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(23)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

// The menu's "World Map Test", the arrival told line by line under the pointer, the pointer
// wandering over the world while its people walk, a click on the ground that the player walks to,
// the alchemy table opened from the world's menu and closed by its cross, and the back arrow to the
// menu.
TEST_F(WorldInARealWindow, FromTheMenuAcrossTheFirstZoneAndBackByPointer) {
  open();
  ASSERT_NE(menu(), nullptr);
  ASSERT_TRUE(clickOn(worldButton()));
  advance(400);
  QPointer<WorldMapTestScreen> screen = world();
  ASSERT_NE(screen, nullptr);
  world::WorldMapTestScreenState& state = screen->state();
  ASSERT_TRUE(state.zone);

  for (int line = 0; line < 20 && !state.beats.empty(); ++line) {
    auto* box = qobject_cast<DialogueBox*>(screen->dialogueLine());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(clickOn(box, box->panelRect().center()));
  }
  ASSERT_TRUE(state.beats.empty());

  // Over the world and off it again while the people walk: the view answers every enter, move and
  // leave, and the player stays put.
  world::WorldView* view = screen->worldView();
  const world::Point still = state.scene.position;
  for (const QPoint local : {QPoint(80, 80), QPoint(900, 500), QPoint(640, 120), QPoint(200, 600)}) {
    ASSERT_TRUE(pointer.glideTo(view->mapToGlobal(local), 6));
    advance(200);
  }
  ASSERT_TRUE(pointer.glideTo(screen->backButton()->mapToGlobal(screen->backButton()->rect().center()), 6));
  advance(200);
  EXPECT_NEAR(state.scene.position.x, still.x, 1e-6);
  EXPECT_NEAR(state.scene.position.y, still.y, 1e-6);

  // A click on the ground a little below and left of the player walks there.
  const world::GroundCam camera = world::computeGroundCam(state.viewSize, state.scene.position);
  const world::Point target{still.x - 60, still.y + 40};
  const world::Point onView = camera.toScreen(target);
  ASSERT_TRUE(clickOn(view, QPoint(static_cast<int>(std::lround(onView.x)), static_cast<int>(std::lround(onView.y)))));
  ASSERT_TRUE(state.scene.goal);
  advance(1500);
  EXPECT_LT(world::lengthOf(state.scene.position - target), 12.0);
  EXPECT_FALSE(state.scene.goal);

  // The menu's alchemy table over the world while its dust drifts: the pointer over the table, off it
  // onto the dim and back, and its cross closes it.
  const auto* hud = dynamic_cast<world::WorldHudButtons*>(screen->overlays().view(world::kHudKey));
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(clickOn(hud->button(world::WorldHudAction::menu)));
  const auto* menuPanel = dynamic_cast<world::WorldMenuOverlay*>(screen->overlays().view(world::kMenuKey));
  ASSERT_NE(menuPanel, nullptr);
  ASSERT_TRUE(clickOn(menuPanel->entryButton(world::WorldMenuEntry::alchemy)));
  advance(300);
  const auto* table = dynamic_cast<world::WorldAlchemyOverlay*>(screen->overlays().view(world::kAlchemyKey));
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(screen->worldHidden().isEmpty());
  const QRect box = table->boxRect();
  for (const QPoint local : {box.center(), box.topLeft() + QPoint(-20, -20), box.bottomRight() - QPoint(30, 30),
                             QPoint(box.right() + 20, box.center().y()), box.center()}) {
    ASSERT_TRUE(pointer.glideTo(table->mapToGlobal(local), 6));
    advance(200);
  }
  ASSERT_TRUE(clickOn(table->closeButton()));
  advance(300);
  EXPECT_EQ(screen->overlays().view(world::kAlchemyKey), nullptr);
  EXPECT_TRUE(screen->worldHidden().isEmpty());

  ASSERT_TRUE(clickOn(screen->backButton()));
  advance(1000);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/main-menu"}));
  EXPECT_TRUE(screen.isNull());
}

}  // namespace
}  // namespace zv
