/*
 * Walks the story menus as a player does, from the home or the episode list into a new game, the
 * save slots and the gameplay screen, and checks the widgets, the active save profile and the
 * stored files. A test usually seeds an autosave or slots through the progress service, opens a
 * route by name, taps its way on and compares the outcome. The services, build settings and app
 * mode are shared by the whole process, so the fixture sets them up before a test and puts them
 * back after it. Saves and build settings have to be in place before a screen opens, because the
 * screens read them while loading.
 */
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/story/story_variables.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/main_menu_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/new_game_screen.h"
#include "screens/story/save_slots_screen.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/story_home_screen.h"
#include "screens/story/story_menu_views.h"
#include "screens/story/story_mode_screen.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/localization.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/story_save_sandbox.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using story_menu::EpisodeCard;

// The story menus over the main menu with the shipped episodes and cards, the saves in a sandbox
// and virtual time. Under a real display (QT_QPA_PLATFORM=xcb) the pointer is moved onto whatever
// is clicked.
class StoryMenusTest : public test::ScreenFixture {
 protected:
  // Besides the episodes this bundle holds the manifest, from which the list takes its episodes.
  // As the bundle belongs to the test, a test can put another manifest in before it opens the
  // list.
  StoryMenusTest() {
    LocalFileSystem disk;
    const auto root = test::sourceRoot();
    MemoryAssetBundle& assets = saves.database().assets();
    test::addShippedCards(assets);
    for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
      const std::string path = AIPersonalityManager::assetPath(id);
      assets.add(path, disk.readText(root / path));
    }
    for (const char* path :
         {"assets/story/episodes/manifest.json", "assets/story/episodes/ep_00_test.json",
          "assets/story/episodes/ep_01_awakening.json", "assets/story/episodes/ep_demo_tutorial.json",
          "assets/battles/story_ep01_first_duel.json"})
      if (disk.isFile(root / path)) assets.add(path, disk.readText(root / path));
    AIPersonalityManager::setInstance(nullptr);
    ScenarioLibrary::resetForTesting();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    StoryProgressService::resetInstance();
    StoryProgressService::configureInstance(scheduler);
    // The automatic start from launch settings happens once and is then spent. Without this reset,
    // a test that opens the list would depend on whether an earlier one had already used it up.
    StoryModeScreen::resetDevAutoLaunchForTesting();
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
  }
  ~StoryMenusTest() override {
    // The pages are destroyed while the services they use still exist, and the 100 ms let queued
    // callbacks finish before those services are reset.
    navigator.reset();
    scheduler.advanceBy(100);
    StoryProgressService::resetInstance();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    ScenarioLibrary::resetForTesting();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    // useBuild() changes both the build settings and the app mode. They are put back here even for
    // tests that never touched them, so no later test inherits a demo or release build.
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  // A build of that app mode and those launch settings.
  void useBuild(std::string appMode, std::string slot = {}, std::string flags = {}) {
    // Starts from the compiled settings, so whatever is not named keeps its normal value. Launch
    // variables are cleared so that none set for the real build can reach a test.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = std::move(appMode);
    build.launchSlot = std::move(slot);
    build.launchFlags = std::move(flags);
    build.launchVars.clear();
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    // Has to follow setInstance(), so that the mode is worked out with the new settings already in
    // place.
    AppModeConfig::initialize();
  }

  void openMenu() {
    MainMenuScreen::registerRoute(routes, context);
    StoryHomeScreen::registerRoute(routes, context);
    StoryModeScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1600, 900);
    navigator->show();
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }
  template <typename Screen>
  Screen* openRoute(std::string_view route) {
    // The menu is opened by the first call only; later calls push onto the stack that is already
    // there. The result is null if the page on top is not a Screen, and push()'s own result is
    // dropped on purpose.
    if (navigator == nullptr) openMenu();
    static_cast<void>(navigator->push(route));
    advance(600);
    return current<Screen>();
  }
  template <typename Screen>
  Screen* current() const {
    return dynamic_cast<Screen*>(navigator->currentPage());
  }

  void advance(std::int64_t ms) {
    // Steps frame by frame and not in one jump, so animations, timers and posted events follow
    // each other as they would on a running screen.
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  void pointAt(QWidget* widget, QPoint point) {
    // Only a real display follows the pointer; elsewhere it would stay where later suites look.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) QCursor::setPos(widget->mapToGlobal(point));
  }
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    pointAt(widget, widget->rect().center());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    advance(50);
  }
  void longPress(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const QPoint at(24, widget->height() / 2);
    pointAt(widget, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    // Holds the button 50 ms beyond the card's threshold, so the long press has fired before the
    // release. A shorter hold would end as an ordinary tap.
    advance(EpisodeCard::kLongPressMs + 50);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    advance(50);
  }
  template <typename Dialog>
  Dialog* shown() const {
    // A dialog that has been answered can still be a child of the navigator while it waits for
    // deletion, so only a visible one counts.
    for (Dialog* open : navigator->findChildren<Dialog*>())
      if (open->isVisible()) return open;
    return nullptr;
  }
  // Taps the button of the shown confirmation with that label.
  void answer(const QString& label) {
    ConfirmDialog* dialog = shown<ConfirmDialog>();
    ASSERT_NE(dialog, nullptr) << label.toStdString();
    for (DialogButtonView* button : dialog->buttons())
      if (button->label() == label) {
        // Returns right after the tap: the answer may destroy the dialog, and the loop must not go
        // on through the buttons of a dialog that is gone. A label that matches no button ends in
        // the failure below.
        tap(button);
        advance(400);
        return;
      }
    FAIL() << "no button " << label.toStdString();
  }
  void typeName(const QString& name) {
    TextPromptDialog* prompt = shown<TextPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    // setText() replaces the suggested name as a whole, so the tests need not clear the field
    // first.
    prompt->field()->setText(name);
    tap(prompt->confirmButton());
    advance(400);
  }
  void pickSheetEntry(const QString& title) {
    BottomSheet* sheet = shown<BottomSheet>();
    ASSERT_NE(sheet, nullptr) << title.toStdString();
    for (SheetEntryView* entry : sheet->entries())
      if (entry->entry().title == title) {
        // The wait is longer than for a plain dialog because an entry can close the sheet and open
        // another page or dialog. As with the buttons, the loop ends with the tap.
        tap(entry);
        advance(600);
        return;
      }
    FAIL() << "no entry " << title.toStdString();
  }
  // Without a sheet the list is empty, so a comparison with the expected titles fails cleanly and
  // touches no null pointer.
  std::vector<QString> sheetTitles() const {
    std::vector<QString> titles;
    if (BottomSheet* sheet = shown<BottomSheet>())
      for (SheetEntryView* entry : sheet->entries()) titles.push_back(entry->entry().title);
    return titles;
  }

  StoryProgressService& progress() { return StoryProgressService::instance(); }
  // Makes `state` the autosave of `profile`, written at once.
  void seed(StorySaveProfile profile, StoryState state) {
    // The profile is switched first, because the state is then written as the autosave of
    // whichever profile is active. It stays active afterwards, so a createSaveSlot() that follows
    // saves into the same profile.
    runToCompletion(scheduler, progress().useProfile(profile));
    runToCompletion(scheduler, progress().replaceState(std::move(state)));
  }
  static StoryState completedAwakening(std::int64_t plays) {
    // Each change returns a new state and leaves the old one alone, so the result has to be
    // assigned back. With plays = 3 the episode is started and completed three times, and its card
    // later reads "Completed 3 times"; with 0 the state stays the initial one.
    StoryState state = StoryState::initial();
    for (std::int64_t i = 0; i < plays; ++i)
      state = state.startEpisode("ep_01_awakening").completeEpisode("ep_01_awakening", true);
    return state;
  }

  test::StorySaveSandbox saves;
  // An empty table holds no translations, so the labels the tests compare cannot come from a
  // language file. It is declared before the context that is given it.
  Localization texts = Localization::fromJson(Json::object());
  RouteTable routes;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(7)};
  std::unique_ptr<AppNavigator> navigator;
};

// --- Story home and new game -------------------------------------------------------------------

TEST_F(StoryMenusTest, FreshInstallDisablesContinueAndNewGameStartsTheAwakeningWithoutAsking) {
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  ASSERT_NE(home, nullptr);
  // Checked first because the card's text and state mean something only once the saves have been
  // read.
  ASSERT_FALSE(home->isLoading());
  EXPECT_EQ(home->continueCard()->subtitle(), QStringLiteral("No saved progress yet"));
  EXPECT_FALSE(home->continueCard()->isEnabledCard());
  EXPECT_DOUBLE_EQ(home->continueCard()->drawnOpacity(), 0.5);
  tap(home->continueCard());
  advance(400);
  EXPECT_EQ(current<StoryHomeScreen>(), home) << "a disabled Continue opens nothing";

  tap(home->newGameCard());
  advance(600);
  auto* newGame = current<NewGameScreen>();
  ASSERT_NE(newGame, nullptr);
  EXPECT_FALSE(newGame->hasSavedProgress());
  EXPECT_FALSE(newGame->warningCard()->isVisible());
  tap(newGame->beginButton());
  advance(800);
  // With no progress to lose there must be neither a warning nor a question, and the tap leads
  // straight into the episode.
  EXPECT_EQ(shown<ConfirmDialog>(), nullptr);
  auto* story = current<StoryGameplayScreen>();
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(progress().activeProfile(), StorySaveProfile::storyMode);
  EXPECT_EQ(story->visit().isLoading, false);
}

TEST_F(StoryMenusTest, CancellingStartANewGameLeavesTheAutosaveByteIdentical) {
  seed(StorySaveProfile::storyMode, StoryState::initial().startEpisode("ep_01_awakening"));
  // The whole file is kept as text, so the later comparison also notices a save that was rewritten
  // with the same meaning but different bytes.
  const std::optional<std::string> before = saves.read("story_autosave.json");
  ASSERT_TRUE(before.has_value());
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->continueCard()->isEnabledCard());
  EXPECT_EQ(home->continueCard()->subtitle(), QStringLiteral("Resume: Awakening"));
  tap(home->newGameCard());
  advance(600);
  auto* newGame = current<NewGameScreen>();
  ASSERT_NE(newGame, nullptr);
  EXPECT_TRUE(newGame->warningCard()->isVisible());
  tap(newGame->beginButton());
  advance(400);
  ConfirmDialog* dialog = shown<ConfirmDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QStringLiteral("Start a new game?"));
  ASSERT_EQ(dialog->buttons().size(), 2u);
  EXPECT_EQ(dialog->buttons()[0]->label(), QStringLiteral("Cancel"));
  EXPECT_EQ(dialog->buttons()[1]->label(), QStringLiteral("Start new"));
  answer(QStringLiteral("Cancel"));
  // Long enough for a delayed autosave to have reached the file, had cancelling set one off.
  // Compared at once, a late write would slip through.
  advance(3000);
  EXPECT_EQ(current<NewGameScreen>(), newGame);
  EXPECT_EQ(saves.read("story_autosave.json"), before);

  // Asked again and answered yes, the progress starts afresh with the first episode.
  tap(newGame->beginButton());
  advance(400);
  answer(QStringLiteral("Start new"));
  advance(600);
  ASSERT_NE(current<StoryGameplayScreen>(), nullptr);
}

// A finished episode counts as progress, so Continue is enabled, but there is nothing to resume
// and it opens the list. The list works on the demo profile, and the way back has to undo that
// switch.
TEST_F(StoryMenusTest, ContinueWithoutAnEpisodeInProgressOpensTheListAndComesBackToTheStoryProfile) {
  seed(StorySaveProfile::storyMode, completedAwakening(1));
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->continueCard()->subtitle(), QStringLiteral("Resume: choose an episode"));
  tap(home->continueCard());
  advance(800);
  auto* list = current<StoryModeScreen>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(progress().activeProfile(), StorySaveProfile::demo);
  tap(list->topBar()->backButton());
  advance(800);
  EXPECT_EQ(current<StoryHomeScreen>(), home);
  // The home page was alive beneath the list all along, so it has to take its profile back when it
  // is shown again; otherwise it would go on with the demo saves.
  EXPECT_EQ(progress().activeProfile(), StorySaveProfile::storyMode);
  EXPECT_TRUE(home->continueCard()->isEnabledCard());
}

TEST_F(StoryMenusTest, AnAutosaveThatFailsToDecodeIsToldOnceOnTheHome) {
  saves.put("story_autosave.json", "{ not json");
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(home->notice()->isShowing());
  EXPECT_FALSE(home->notice()->text().isEmpty());
  // The warning is already gone from the service while the notice is still on show. That is why a
  // later visit to the home has nothing left to tell.
  EXPECT_FALSE(progress().loadWarning().has_value());
  advance(StoryHomeScreen::kWarningMs + 200);
  EXPECT_FALSE(home->notice()->isShowing());
  // Leaving the home and returning to it gives the notice a second chance to appear, which it must
  // not take.
  tap(home->newGameCard());
  advance(600);
  tap(current<NewGameScreen>()->topBar()->backButton());
  advance(800);
  EXPECT_FALSE(home->notice()->isShowing()) << "told once";
}

TEST_F(StoryMenusTest, BackFromAHomeOpenedFirstGoesToTheMainMenu) {
  // The routes are registered by hand because openMenu() would put the main menu underneath. Here
  // the home is the first page, so its back button has nothing to pop and must open the menu
  // itself.
  MainMenuScreen::registerRoute(routes, context);
  StoryHomeScreen::registerRoute(routes, context);
  navigator = std::make_unique<AppNavigator>(routes, frames);
  navigator->resize(1280, 720);
  navigator->show();
  navigator->openFirst("/story-home");
  advance(600);
  auto* home = current<StoryHomeScreen>();
  ASSERT_NE(home, nullptr);
  tap(home->topBar()->backButton());
  advance(800);
  EXPECT_NE(current<MainMenuScreen>(), nullptr);
}

// --- Save slots -----------------------------------------------------------------------------------

TEST_F(StoryMenusTest, NewSaveListsASlotAndRenamingToBlanksChangesNothing) {
  seed(StorySaveProfile::storyMode, StoryState::initial().startEpisode("ep_01_awakening"));
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  tap(home->loadGameCard());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  EXPECT_TRUE(slots->emptyView()->isVisible());
  EXPECT_TRUE(slots->slotCards().empty());

  tap(slots->newSaveButton());
  TextPromptDialog* prompt = shown<TextPromptDialog>();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->titleText(), QStringLiteral("New save"));
  EXPECT_EQ(prompt->fieldLabelText(), QStringLiteral("Name"));
  // The suggestion is the number of listed slots plus one, so an empty list offers "Save 1".
  EXPECT_EQ(prompt->field()->text(), QStringLiteral("Save 1"));
  typeName(QStringLiteral("  Before the duel  "));
  ASSERT_EQ(slots->slotCards().size(), 1u);
  // The name was typed with two blanks on either side and is stored without them.
  EXPECT_EQ(slots->slots()[0].slotName, "Before the duel");
  EXPECT_EQ(slots->notice()->text(), QStringLiteral("Saved \"Before the duel\""));
  // Only the beginning is compared: the episode's title, the number of completed episodes and the
  // dot before the last part, whose content is left open.
  EXPECT_TRUE(slots->slotCards()[0]->detail().startsWith(QStringLiteral("Awakening  \u00B7  0 completed  \u00B7  ")));

  const std::optional<std::string> file = saves.read("slot_1.json");
  tap(slots->slotCards()[0]->menuButton());
  advance(300);
  EXPECT_EQ(sheetTitles(), (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Overwrite with current"),
                                                 QStringLiteral("Rename"), QStringLiteral("Delete")}));
  pickSheetEntry(QStringLiteral("Rename"));
  ASSERT_NE(shown<TextPromptDialog>(), nullptr);
  EXPECT_EQ(shown<TextPromptDialog>()->titleText(), QStringLiteral("Rename save"));
  EXPECT_EQ(shown<TextPromptDialog>()->field()->text(), QStringLiteral("Before the duel"));
  typeName(QStringLiteral("   "));
  // A name of blanks is empty once trimmed, so the rename is dropped. The file is compared as a
  // whole, which shows that nothing was written, not merely that the name survived.
  EXPECT_EQ(saves.read("slot_1.json"), file);
  EXPECT_EQ(slots->slots()[0].slotName, "Before the duel");
}

TEST_F(StoryMenusTest, SlotActionsAskFirstAndTellTheirResult) {
  seed(StorySaveProfile::storyMode, StoryState::initial());
  // The slots get the ids 1, 2 and 3. After 2 is deleted, the next one becomes 4 and does not fill
  // the gap, so the list holds 1, 3 and 4.
  for (const char* name : {"one", "two", "three"}) runToCompletion(scheduler, progress().createSaveSlot(name));
  runToCompletion(scheduler, progress().deleteSaveSlot(2));
  runToCompletion(scheduler, progress().createSaveSlot("four"));
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  tap(home->loadGameCard());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->slotCards().size(), 3u);
  EXPECT_EQ(slots->slots()[0].id, 1);
  EXPECT_EQ(slots->slots()[2].id, 4);

  // The suggestion counts what is listed, not the ids.
  tap(slots->newSaveButton());
  ASSERT_NE(shown<TextPromptDialog>(), nullptr);
  EXPECT_EQ(shown<TextPromptDialog>()->field()->text(), QStringLiteral("Save 4"));
  tap(shown<TextPromptDialog>()->cancelButton());
  advance(300);
  EXPECT_EQ(slots->slotCards().size(), 3u);

  struct Case {
    SaveSlotsScreen::SlotAction action;
    QString title;
    QString message;
  };
  // The order matters: both cases work on the first slot, and removing it has to come last.
  const Case cases[] = {
      {SaveSlotsScreen::SlotAction::overwrite, QStringLiteral("Overwrite \"one\"?"),
       QStringLiteral("Overwrote \"one\"")},
      {SaveSlotsScreen::SlotAction::remove, QStringLiteral("Delete \"one\"?"), QStringLiteral("Deleted \"one\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    // Waits until the notice of the case before has gone, so that the check after Cancel cannot
    // mistake it for a new one.
    advance(SnackBar::kDurationMs + 200);
    // The action is run directly, without opening the slot's menu. It is asked for twice, first to
    // be cancelled and then to be confirmed, so both answers are seen for the same slot.
    slots->run(c.action, slots->slots()[0]);
    advance(300);
    ASSERT_NE(shown<ConfirmDialog>(), nullptr);
    EXPECT_EQ(shown<ConfirmDialog>()->title(), c.title);
    answer(QStringLiteral("Cancel"));
    EXPECT_FALSE(slots->notice()->isShowing());
    slots->run(c.action, slots->slots()[0]);
    advance(300);
    answer(QStringLiteral("Confirm"));
    EXPECT_EQ(slots->notice()->text(), c.message);
  }
  EXPECT_EQ(slots->slotCards().size(), 2u);
  EXPECT_FALSE(saves.has("slot_1.json"));
}

TEST_F(StoryMenusTest, LoadingASlotFromTheHomeContinuesIntoItsEpisode) {
  seed(StorySaveProfile::storyMode, StoryState::initial().startEpisode("ep_00_test"));
  runToCompletion(scheduler, progress().createSaveSlot("test run"));
  // The slot keeps the episode in progress while the autosave goes back to the beginning. Continue
  // is therefore disabled, and the episode can only have come from the slot.
  seed(StorySaveProfile::storyMode, StoryState::initial());
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  EXPECT_FALSE(home->continueCard()->isEnabledCard());
  tap(home->loadGameCard());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  tap(slots->slotCards().at(0));
  advance(300);
  ASSERT_NE(shown<ConfirmDialog>(), nullptr);
  EXPECT_EQ(shown<ConfirmDialog>()->title(), QStringLiteral("Load \"test run\"?"));
  answer(QStringLiteral("Confirm"));
  advance(1200);
  auto* story = current<StoryGameplayScreen>();
  ASSERT_NE(story, nullptr);
  // The home now lies beneath the story, yet its card already names the loaded episode, so it was
  // refreshed before the story opened over it.
  EXPECT_EQ(home->continueCard()->subtitle(), QStringLiteral("Resume: Test Episode: Every Beat"));
}

TEST_F(StoryMenusTest, AVanishedSlotEndsTheLoadQuietlyAndTheScreenStays) {
  seed(StorySaveProfile::storyMode, StoryState::initial());
  runToCompletion(scheduler, progress().createSaveSlot("gone"));
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  ASSERT_NE(home, nullptr);
  tap(home->loadGameCard());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  // Deleted behind the screen's back: its cards still show the slot, so the confirmed load meets
  // one that no longer exists.
  runToCompletion(scheduler, progress().deleteSaveSlot(1));
  tap(slots->slotCards().at(0));
  advance(300);
  answer(QStringLiteral("Confirm"));
  advance(600);
  EXPECT_EQ(current<SaveSlotsScreen>(), slots);
  EXPECT_FALSE(slots->notice()->isShowing());
}

TEST_F(StoryMenusTest, DamagedSlotsComeBackFromTheirBackupOnceOrStayListedForDeletion) {
  seed(StorySaveProfile::storyMode, StoryState::initial().startEpisode("ep_01_awakening"));
  runToCompletion(scheduler, progress().createSaveSlot("Before the duel"));
  runToCompletion(scheduler, progress().createSaveSlot("After the duel"));
  const std::optional<std::string> good = saves.read("slot_2.json");
  // Slot 2 gets a good backup and then a broken file; slot 3 is broken and has no backup. One
  // visit to the list thus shows both outcomes, next to an intact slot 1.
  saves.put(".backup/slot_2.json.bak", good.value());
  saves.put("slot_2.json", "{ torn by a crash");
  saves.put("slot_3.json", "[no backup]");
  auto* home = openRoute<StoryHomeScreen>("/story-home");
  tap(home->loadGameCard());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->slotCards().size(), 3u);
  EXPECT_EQ(slots->notice()->text(), QStringLiteral("Slot 2 was damaged and has been restored from its backup"));
  EXPECT_EQ(slots->slots()[1].slotName, "After the duel");
  EXPECT_FALSE(slots->slots()[1].damaged);
  // The restored file equals the original byte for byte, and the broken text is kept aside, so the
  // repair throws nothing away.
  EXPECT_EQ(saves.read("slot_2.json"), good);
  EXPECT_EQ(saves.read(".backup/slot_2.json.corrupt"), "{ torn by a crash");

  // The slot without a good copy stays listed: a tap offers only Delete.
  EXPECT_TRUE(slots->slots()[2].damaged);
  EXPECT_EQ(slots->slotCards()[2]->detail(), QStringLiteral("Damaged: this save cannot be loaded"));
  tap(slots->slotCards()[2]);
  advance(300);
  EXPECT_EQ(shown<ConfirmDialog>(), nullptr) << "a damaged slot is never offered to load";
  EXPECT_EQ(sheetTitles(), (std::vector<QString>{QStringLiteral("Delete")}));
  // Even a slot that cannot be read is deleted only after a confirmation, like any other.
  pickSheetEntry(QStringLiteral("Delete"));
  advance(300);
  answer(QStringLiteral("Confirm"));
  ASSERT_EQ(slots->slotCards().size(), 2u);
  EXPECT_FALSE(saves.has("slot_3.json"));

  // Told once: the restored slot reads now, so the list opened again says nothing of it.
  advance(SnackBar::kDurationMs + 7000);
  tap(slots->topBar()->backButton());
  advance(800);
  ASSERT_EQ(current<StoryHomeScreen>(), home);
  tap(home->loadGameCard());
  advance(600);
  // This is a new screen that reads the slots again; with the repaired file in place and slot 3
  // deleted it finds nothing damaged.
  auto* again = current<SaveSlotsScreen>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->slotCards().size(), 2u);
  EXPECT_FALSE(again->notice()->isShowing());
}

// --- Episode list ---------------------------------------------------------------------------------

TEST_F(StoryMenusTest, CardsShowStatusCountsAndOnlyACompletedAwakeningOffersSkipToBattle) {
  // One state covers three kinds of card: completed several times, completed once, and locked. The
  // first two also check the wording, "3 times" against "1 time".
  StoryState state = completedAwakening(3);
  state = state.startEpisode("ep_demo_tutorial").completeEpisode("ep_demo_tutorial", true);
  state = state.withEpisodeProgress({.episodeId = "ep_00_test", .status = EpisodeStatus::locked});
  seed(StorySaveProfile::demo, state);
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->view(), StoryModeScreen::View::list);
  EXPECT_EQ(list->episodeIds(), (std::vector<std::string>{"ep_00_test", "ep_01_awakening", "ep_demo_tutorial"}));
  EXPECT_EQ(list->card("ep_01_awakening")->completionText(), QStringLiteral("Completed 3 times"));
  EXPECT_EQ(list->card("ep_demo_tutorial")->completionText(), QStringLiteral("Completed 1 time"));
  EXPECT_NE(list->card("ep_01_awakening")->moreButton(), nullptr);
  EXPECT_EQ(list->card("ep_demo_tutorial")->moreButton(), nullptr);
  EXPECT_EQ(list->card("ep_00_test")->playButton(), nullptr);
  EXPECT_EQ(list->demoFooter(), nullptr);

  // A locked card answers neither a tap nor a long press.
  tap(list->card("ep_00_test"));
  longPress(list->card("ep_00_test"));
  EXPECT_EQ(current<StoryModeScreen>(), list);
  EXPECT_EQ(shown<BottomSheet>(), nullptr);
  EXPECT_FALSE(list->notice()->isShowing());

  longPress(list->card("ep_demo_tutorial"));
  EXPECT_EQ(sheetTitles(), (std::vector<QString>{QStringLiteral("Play Episode")}));
  EXPECT_EQ(shown<BottomSheet>()->entries()[0]->entry().subtitle, QStringLiteral("Replay from the beginning"));
  // The first sheet is closed before the next is opened, because the helpers look at the first
  // visible sheet and might otherwise read the old one.
  shown<BottomSheet>()->dismiss();
  advance(200);
  tap(list->card("ep_01_awakening")->moreButton());
  EXPECT_EQ(sheetTitles(), (std::vector<QString>{QStringLiteral("Play Episode"), QStringLiteral("Skip to Battle")}));
  pickSheetEntry(QStringLiteral("Skip to Battle"));
  auto* story = current<StoryGameplayScreen>();
  ASSERT_NE(story, nullptr);
}

TEST_F(StoryMenusTest, StartingALockedEpisodeIsRefusedForFourSeconds) {
  seed(StorySaveProfile::demo,
       StoryState::initial().withEpisodeProgress({.episodeId = "ep_00_test", .status = EpisodeStatus::locked}));
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  // Called directly, since a locked card does not react to a tap and the refusal could not be
  // reached through it.
  list->playEpisode("ep_00_test");
  advance(100);
  ASSERT_TRUE(list->notice()->isShowing());
  EXPECT_EQ(list->notice()->text(), QStringLiteral("This episode is locked"));
  // With the 100 ms above, this stops 300 ms before the notice is due to end, and the 600 ms that
  // follow go 300 ms past it. The two checks thus close in on its duration from both sides.
  advance(StoryModeScreen::kLockedNoticeMs - 400);
  EXPECT_TRUE(list->notice()->isShowing());
  advance(600);
  EXPECT_FALSE(list->notice()->isShowing());
  EXPECT_EQ(current<StoryModeScreen>(), list);
}

TEST_F(StoryMenusTest, DemoBuildListsOnlyDemoEpisodesWithTheFooter) {
  // The build is chosen before the route opens, because the list is filtered while it loads. Of
  // the three episodes in the manifest, the tutorial is the one that remains.
  useBuild("demo");
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->episodeIds(), (std::vector<std::string>{"ep_demo_tutorial"}));
  EXPECT_NE(list->demoFooter(), nullptr);
  EXPECT_EQ(progress().activeProfile(), StorySaveProfile::demo);
}

TEST_F(StoryMenusTest, DemoBuildWithoutDemoEpisodesShowsNoEpisodesAndNoFooter) {
  useBuild("demo");
  // Puts a manifest with a single episode, not a demo one, in place of the shipped one. The demo
  // filter then leaves nothing, which must give the empty view without the footer.
  saves.database().assets().add("assets/story/episodes/manifest.json", R"({"episodes": ["ep_00_test"]})");
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->view(), StoryModeScreen::View::empty);
  EXPECT_EQ(list->demoFooter(), nullptr);
}

TEST_F(StoryMenusTest, ASlotLoadedFromTheListsSaveButtonShowsOnTheCards) {
  // The slot remembers two completed runs and the autosave none, so the card's change from
  // unlocked to completed can be put down to the load alone.
  seed(StorySaveProfile::demo, completedAwakening(2));
  runToCompletion(scheduler, progress().createSaveSlot("two runs"));
  seed(StorySaveProfile::demo, StoryState::initial());
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->card("ep_01_awakening")->status(), EpisodeStatus::unlocked);
  tap(list->topBar()->action());
  advance(600);
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  tap(slots->slotCards().at(0));
  advance(300);
  answer(QStringLiteral("Confirm"));
  advance(800);
  // From the list, a loaded slot leads back to the same list with its cards refreshed, whereas a
  // slot loaded from the home goes on into the episode.
  EXPECT_EQ(current<StoryModeScreen>(), list);
  EXPECT_EQ(list->card("ep_01_awakening")->status(), EpisodeStatus::completed);
  EXPECT_EQ(list->card("ep_01_awakening")->completionText(), QStringLiteral("Completed 2 times"));
}

TEST_F(StoryMenusTest, LaunchSettingsApplyOnTheFirstLoadOfADebugBuildOnly) {
  seed(StorySaveProfile::demo, StoryState::initial());
  runToCompletion(scheduler, progress().createSaveSlot("dev"));
  // The slot created above is the first one, hence launch slot "1". The flag is not part of that
  // slot, so finding it shows that the launch flags were applied on top.
  useBuild("debug", "1", "met_mentor");
  auto* list = openRoute<StoryModeScreen>("/story-mode");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->storyState().hasFlag("met_mentor"));
  EXPECT_EQ(saves.log().count("[StoryDev] auto-launch"), 1u);
  tap(list->topBar()->backButton());
  advance(800);
  // The flag is now part of the saved state, so it has to be wiped before the list opens again;
  // otherwise the next check could not tell a second launch from the first.
  runToCompletion(scheduler, progress().replaceState(StoryState::initial()));
  list = openRoute<StoryModeScreen>("/story-mode");
  EXPECT_FALSE(list->storyState().hasFlag("met_mentor"));
  EXPECT_EQ(saves.log().count("[StoryDev] auto-launch"), 1u);

  // A missing slot is logged and the current state used; a release build ignores them all.
  StoryModeScreen::resetDevAutoLaunchForTesting();
  useBuild("debug", "9", "x");
  tap(list->topBar()->backButton());
  advance(800);
  list = openRoute<StoryModeScreen>("/story-mode");
  // Slot 9 does not exist, yet the flag is set all the same: a failed slot does not stop the flags
  // from being applied.
  EXPECT_TRUE(list->storyState().hasFlag("x"));
  EXPECT_EQ(saves.log().count("[StoryDev] slot 9 not found: Save slot not found: 9"), 1u);
  // Makes the launch available again, so that a missing flag "y" is due to the release build and
  // not to a launch that was already spent.
  StoryModeScreen::resetDevAutoLaunchForTesting();
  useBuild("release", "", "y");
  tap(list->topBar()->backButton());
  advance(800);
  list = openRoute<StoryModeScreen>("/story-mode");
  EXPECT_FALSE(list->storyState().hasFlag("y"));
}

}  // namespace
}  // namespace zv
