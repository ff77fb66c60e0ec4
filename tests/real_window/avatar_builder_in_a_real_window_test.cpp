/*
 * Drives the main menu and the avatar builder through real pointer clicks and checks that a chosen
 * outfit is saved and found again. The fixture loads the avatar files into an in-memory bundle and
 * starts the shared avatar, image and sound singletons afresh, since they outlive a single test.
 * Its helpers find a widget by route or item id, click it and move virtual time on, so each step
 * needs the page from the step before to be current. The test then reads results from the widgets,
 * the builder's controller, the service and the stored preferences.
 */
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
#include "builders/avatar_builder_controller.h"
#include "core/async/wait.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "screens/avatar_builder/avatar_builder_screen.h"
#include "screens/avatar_builder/widgets/equipped_sidebar.h"
#include "screens/avatar_builder/widgets/inventory_grid.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "services/avatar_service.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"
#include "widgets/painting/avatar_image_cache.h"
#include "widgets/snack_bar.h"

// A new player dresses their avatar in a real window on X, the window system's pointer moved over
// everything clicked.
namespace zv {
namespace {

using RouteNames = std::vector<std::string>;

// Every shipped avatar file (configuration, manifests and pictures) under its asset path.
void addShippedAvatarFiles(MemoryAssetBundle& bundle) {
  const std::filesystem::path root = test::sourceRoot();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "assets/avatar")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    // The bytes are read unformatted from a binary stream, so pictures arrive unchanged.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The key is relative to the source root, with forward slashes: a file at
    // <root>/assets/avatar/a/b.png is added as "assets/avatar/a/b.png".
    bundle.add(std::filesystem::relative(entry.path(), root).generic_string(), std::move(bytes));
  }
}

class AvatarBuilderInARealWindow : public test::RealWindowFixture {
 protected:
  // The files go in before the service initializes, and the old instance is dropped first so that
  // no avatar from an earlier test carries over.
  AvatarBuilderInARealWindow() {
    addShippedAvatarFiles(sandbox.assets());
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    AvatarImageCache::instance().reset();
    AvatarService::setInstance(nullptr);
    runToCompletion(scheduler, AvatarService::instance().initialize());
  }
  ~AvatarBuilderInARealWindow() override {
    // The pages go first, while the scheduler, context and singletons they were built on still
    // exist. The 100 ms and the event pass then let leftover work run before the singletons are
    // reset.
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    AvatarService::setInstance(nullptr);
    AvatarImageCache::instance().reset();
    SoundManager::resetInstance();
  }

  void open() {
    MainMenuScreen::registerRoute(routes, context);
    AvatarBuilderScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst("/main-menu");
    // Waits out the menu's entry time plus 100 ms, so that later clicks aim at buttons that have
    // stopped moving.
    advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget) {
    ::testing::AssertionResult over = pointAt(widget);
    // Clicks only when the pointer got onto the widget; otherwise the failed result goes back to
    // the caller's assertion with its reason.
    if (over) {
      pointer.click();
      advance(5 * FrameTicker::kFrameIntervalMs);
    }
    return over;
  }

  // Null when another screen is current, so callers must be on the right page before using the
  // result.
  MainMenuScreen* menu() const { return dynamic_cast<MainMenuScreen*>(navigator->currentPage()); }
  AvatarBuilderScreen* builder() const { return dynamic_cast<AvatarBuilderScreen*>(navigator->currentPage()); }
  const QWidget* menuButtonTo(std::string_view route) const {
    // Specs and buttons are matched by index: the spec at position i describes the button at
    // position i.
    const auto& specs = menu()->buttonSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i)
      if (specs[i].route == route) return menu()->buttons()[i];
    return nullptr;
  }
  // Searches just the cards the grid holds at the moment, and returns null when none has the id.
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
  // Takes a reference to members declared above it and in the base, so the declaration order
  // matters.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(19)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

// The menu, a hair and a top, "Save" and back; the builder opened again wears both. (The avatar on
// the person's card in a match is the debug game screen's own suite's.)
TEST_F(AvatarBuilderInARealWindow, DressSaveLeaveAndOpenAgainByPointer) {
  open();
  openTheBuilder();
  ASSERT_FALSE(builder()->topBar()->saveButton()->isEnabled());
  ASSERT_TRUE(clickOn(itemCard("hair_long_braid")));
  ASSERT_TRUE(clickOn(builder()->sidebar()->tile(AvatarSlot::top)));
  // Confirms that the tile click switched the slot before a card for a top is looked up.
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
  // Comparing the whole route list shows that Back removed the builder, rather than putting a
  // second menu on top of it.
  ASSERT_EQ(navigator->routeNames(), (RouteNames{"/main-menu"}));
  ASSERT_TRUE(AvatarService::instance().hasActiveAvatar());
  // Checks the stored preference as well as the service's state in memory.
  EXPECT_TRUE(sandbox.preferences().getString(AvatarService::kLoadoutKey));

  advance(MainMenuScreen::kEntryMs + 100);
  openTheBuilder();
  // The earlier builder has left the route list, so these ids come from the saved avatar, and
  // loading it must not count as an unsaved change.
  EXPECT_EQ(builder()->controller().getEquippedItemId(AvatarSlot::hair), "hair_long_braid");
  EXPECT_EQ(builder()->controller().getEquippedItemId(AvatarSlot::top), "top_travellers_tunic");
  EXPECT_FALSE(builder()->controller().hasUnsavedChanges());
}

}  // namespace
}  // namespace zv
