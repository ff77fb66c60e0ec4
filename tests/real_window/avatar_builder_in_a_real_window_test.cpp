#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "screens/avatar_builder/avatar_builder_controller.h"
#include "screens/avatar_builder/avatar_builder_screen.h"
#include "screens/avatar_builder/widgets/equipped_sidebar.h"
#include "screens/avatar_builder/widgets/inventory_grid.h"
#include "screens/debug/debug_gameplay_action_panel.h"
#include "screens/debug/debug_gameplay_screen.h"
#include "screens/debug/match_screen_view.h"
#include "screens/debug/widgets/game_mode_dialog.h"
#include "screens/debug/widgets/match_screen_banners.h"
#include "screens/debug/widgets/player_info_card.h"
#include "screens/debug/widgets/player_panel_column.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "services/avatar_service.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/avatar_renderer.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/avatar_image_cache.h"
#include "widgets/snack_bar.h"

// A new player dresses their avatar in a real window on X, the window system's pointer moved over
// everything clicked, and meets it again on their card in a match against the computer.
namespace zv {
namespace {

using RouteNames = std::vector<std::string>;

// Every shipped avatar file (configuration, manifests and pictures) under its asset path.
void addShippedAvatarFiles(MemoryAssetBundle& bundle) {
  const std::filesystem::path root = test::sourceRoot();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "assets/avatar")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bundle.add(std::filesystem::relative(entry.path(), root).generic_string(), std::move(bytes));
  }
}

void addShippedPersonalitiesForAvatar(MemoryAssetBundle& bundle) {
  LocalFileSystem disk;
  const auto root = test::sourceRoot();
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const std::string path = AIPersonalityManager::assetPath(id);
    bundle.add(path, disk.readText(root / path));
  }
}

class AvatarBuilderInARealWindow : public test::ScreenFixture {
 protected:
  AvatarBuilderInARealWindow() {
    test::addShippedCards(sandbox.assets());
    addShippedPersonalitiesForAvatar(sandbox.assets());
    addShippedAvatarFiles(sandbox.assets());
    AIPersonalityManager::setInstance(nullptr);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    AvatarImageCache::instance().reset();
    AvatarService::setInstance(nullptr);
    runToCompletion(scheduler, AvatarService::instance().initialize());
  }
  ~AvatarBuilderInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    AvatarService::setInstance(nullptr);
    AvatarImageCache::instance().reset();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  void frame() {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) frame();
  }
  bool playUntil(const std::function<bool()>& reached, int steps, std::int64_t stepMs) {
    for (int i = 0; i < steps; ++i) {
      if (reached()) return true;
      advance(stepMs);
    }
    return reached();
  }

  void open() {
    MainMenuScreen::registerRoute(routes, context);
    DebugGameplayScreen::registerRoute(routes, context);
    AvatarBuilderScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->setGeometry(0, 0, 1280, 720);
    navigator->show();
    ASSERT_TRUE(test::RealPointer::waitFor([&] { return navigator->windowHandle()->isExposed(); }, 5000));
    navigator->activateWindow();
    (void)test::RealPointer::waitFor([&] { return navigator->isActiveWindow(); }, 1000);
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget) {
    if (widget == nullptr) return ::testing::AssertionFailure() << "no widget to click";
    if (!widget->isVisible())
      return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is hidden";
    if (!pointer.moveOnto(*widget))
      return ::testing::AssertionFailure() << "the window system never delivered the move";
    if (!pointer.isOver(*widget))
      return ::testing::AssertionFailure()
             << "under the pointer is " << pointer.describeUnder() << ", not " << widget->metaObject()->className();
    pointer.click();
    advance(5 * FrameTicker::kFrameIntervalMs);
    return ::testing::AssertionSuccess();
  }

  MainMenuScreen* menu() const { return dynamic_cast<MainMenuScreen*>(navigator->currentPage()); }
  AvatarBuilderScreen* builder() const { return dynamic_cast<AvatarBuilderScreen*>(navigator->currentPage()); }
  DebugGameplayScreen* host() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  const QWidget* menuButtonTo(std::string_view route) const {
    const auto& specs = menu()->buttonSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i)
      if (specs[i].route == route) return menu()->buttons()[i];
    return nullptr;
  }
  const QWidget* itemCard(std::string_view id) const {
    for (AvatarItemCard* card : builder()->inventory()->grid()->cards())
      if (card->item().id == id) return card;
    return nullptr;
  }

  // The menu's "Avatar Builder", once it has slid in.
  void openTheBuilder() {
    ASSERT_NE(menu(), nullptr);
    ASSERT_TRUE(clickOn(menuButtonTo(AvatarBuilderScreen::kRoute)));
    advance(600);
    ASSERT_EQ(navigator->routeNames().back(), "/avatar-builder");
    ASSERT_NE(builder(), nullptr);
  }

  test::DatabaseSandbox sandbox;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(19)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  test::RealPointer pointer{[this] { frame(); }};
};

// The menu, a hair and a top, "Save" and back; a match shows the avatar on the person's card; the
// builder opened again wears both.
TEST_F(AvatarBuilderInARealWindow, DressSaveLeaveAndMeetTheAvatarInAMatchByPointer) {
  open();
  openTheBuilder();
  ASSERT_FALSE(builder()->topBar()->saveButton()->isEnabled());
  ASSERT_TRUE(clickOn(itemCard("hair_long_braid")));
  ASSERT_TRUE(clickOn(builder()->sidebar()->tile(AvatarSlot::top)));
  ASSERT_EQ(builder()->controller().selectedSlot(), AvatarSlot::top);
  ASSERT_TRUE(clickOn(itemCard("top_travellers_tunic")));
  EXPECT_EQ(builder()->sidebar()->tile(AvatarSlot::hair)->itemName(), QStringLiteral("Auburn Braid"));
  EXPECT_EQ(builder()->sidebar()->tile(AvatarSlot::top)->itemName(), QStringLiteral("Traveller's Tunic"));
  ASSERT_TRUE(builder()->topBar()->saveButton()->isEnabled());
  ASSERT_TRUE(clickOn(builder()->topBar()->saveButton()));
  EXPECT_EQ(builder()->messages()->text(), QStringLiteral("Avatar saved!"));
  EXPECT_FALSE(builder()->topBar()->saveButton()->isEnabled());
  ASSERT_TRUE(clickOn(builder()->topBar()->backButton()));
  advance(600);
  ASSERT_EQ(navigator->routeNames(), (RouteNames{"/main-menu"}));
  ASSERT_TRUE(AvatarService::instance().hasActiveAvatar());
  EXPECT_TRUE(sandbox.preferences().getString(AvatarService::kLoadoutKey));

  ASSERT_TRUE(clickOn(menu()->developerGameButton()));
  advance(100);
  GameModeDialog* dialog = navigator->findChild<GameModeDialog*>();
  ASSERT_NE(dialog, nullptr);
  game_mode_dialog::SideChip* sun = nullptr;
  for (game_mode_dialog::SideChip* chip : dialog->sideChips())
    if (chip->label() == QStringLiteral("Sun (1st)")) sun = chip;
  ASSERT_TRUE(clickOn(sun));
  ASSERT_TRUE(clickOn(dialog->startButton()));
  advance(600);
  ASSERT_NE(host(), nullptr);
  ASSERT_TRUE(playUntil([&] { return host()->matchView() != nullptr; }, 200, 100));
  PlayerInfoCard* card = host()->matchView()->playerPanel()->infoCard(Player::player1);
  ASSERT_NE(card, nullptr);
  auto* avatar = dynamic_cast<AvatarRenderer*>(card->avatar());
  ASSERT_NE(avatar, nullptr) << "the person's card shows the saved avatar";
  EXPECT_EQ(avatar->loadout().getEquippedItemId(AvatarSlot::hair), "hair_long_braid");
  EXPECT_EQ(avatar->loadout().getEquippedItemId(AvatarSlot::top), "top_travellers_tunic");
  ASSERT_TRUE(playUntil([&] { return !avatar->isLoading(); }, 100, 50));
  EXPECT_FALSE(avatar->bodyImage().isNull());

  // The hand kept, so the side panel with "Back to Menu" shows.
  QWidget* banner = nullptr;
  ASSERT_TRUE(playUntil(
      [&] { return (banner = host()->matchView()->body().layerWidget(MatchLayer::mulliganBanner)) != nullptr; }, 200,
      100));
  auto* mulligan = dynamic_cast<MatchBannerWidget*>(banner);
  ASSERT_NE(mulligan, nullptr);
  const std::optional<MatchBannerWidget::Button> keep = mulligan->button(MulliganBanner::kKeepHand);
  ASSERT_TRUE(keep);
  ASSERT_TRUE(pointer.moveOnto(*mulligan, keep->rect.center().toPoint()));
  pointer.click();
  advance(100);
  HostPanelButton* back = host()->actionPanel()->backButton();
  ASSERT_TRUE(playUntil([&] { return back->isVisible(); }, 100, 100));
  ASSERT_TRUE(clickOn(back));
  // The match's way out puts the menu in its place.
  ASSERT_TRUE(playUntil([&] { return menu() != nullptr; }, 40, 100));
  advance(MainMenuScreen::kEntryMs + 100);
  openTheBuilder();
  EXPECT_EQ(builder()->controller().getEquippedItemId(AvatarSlot::hair), "hair_long_braid");
  EXPECT_EQ(builder()->controller().getEquippedItemId(AvatarSlot::top), "top_travellers_tunic");
  EXPECT_FALSE(builder()->controller().hasUnsavedChanges());
}

}  // namespace
}  // namespace zv
