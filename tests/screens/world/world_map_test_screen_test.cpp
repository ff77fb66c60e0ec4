/*
 * Drives the world map screen through the game's own navigator, with made-up keys and clicks, and
 * checks both what the screen shows and what its state holds. A test first chooses its assets,
 * then opens the navigator, then acts and calls settle() so that queued work, frames and Qt events
 * catch up before it looks. Some steps go through the views, while others write the screen's state
 * directly and notify its listeners, which brings up an overlay without playing the game to that
 * point. The fixture puts process-wide instances in place for preferences, sound, build settings
 * and app mode, so their setup and teardown order matters to each test built on it. A few checks
 * at the bottom need no screen and work on a single view or function.
 */
#include "screens/world/world_map_test_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "game/story/story_deck_store.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/settings/settings_views.h"
#include "screens/story/story_deck_builder_screen.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/world/story_equipment_screen.h"
#include "screens/world/widgets/world_acquisition_toast.h"
#include "screens/world/widgets/world_alchemy_overlay.h"
#include "screens/world/widgets/world_card_inventory.h"
#include "screens/world/widgets/world_confidants_overlay.h"
#include "screens/world/widgets/world_duel_result_overlay.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_overlay_layer.h"
#include "screens/world/widgets/world_shop_overlay.h"
#include "screens/world/widgets/world_view.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "world/world_beats.h"
#include "world/world_camera.h"
#include "world/world_map_test_screen_state.h"
#include "world/world_movement.h"
#include "world/world_save_service.h"

namespace zv::world {
namespace {

// A page standing in for a screen opened over the world; it keeps the keys it is given.
class KeyKeepingPage final : public QWidget {
 public:
  KeyKeepingPage() {
    setObjectName(QStringLiteral("keyKeepingPage"));
    setFocusPolicy(Qt::StrongFocus);
  }
  std::vector<int> keys;

 protected:
  // Accepting the key ends its way here, where QWidget's own handler would ignore it and let it
  // climb to the parents. The list keeps presses in order of arrival and takes no releases.
  void keyPressEvent(QKeyEvent* event) override {
    keys.push_back(event->key());
    event->accept();
  }
};

// One, two or three small zones in the cycle, or a first zone whose file is no zone at all.
void addWorldScreenZones(MemoryAssetBundle& assets, int count) {
  // The count may be at most three, the length of both tables; nothing checks it, and a larger one
  // would read past their ends.
  const char* const zones[] = {
      R"({"name": "Yard", "order": 1, "spawn": {"x": 400, "y": 500}})",
      R"({"name": "Field", "order": 2, "spawn": {"x": 300, "y": 300}})",
      R"({"name": "Shore", "order": 3, "spawn": {"x": 500, "y": 400}})",
  };
  // The file names sort in the same order as the zones' "order" values, so Yard comes first and
  // Shore last whichever of the two decides. Tests rely on Yard being the zone that opens.
  const char* const names[] = {"a_yard", "b_field", "c_shore"};
  for (int i = 0; i < count; ++i) assets.add("assets/world_maps/" + std::string(names[i]) + ".json", zones[i]);
}

// The world map screen on the game's navigator over a sandboxed database and preferences, the
// shipped assets or a few small zones, the sound manager on a silent engine and a virtual clock.
class WorldMapTestScreenTest : public test::ScreenFixture {
 protected:
  // The members declared further down are already built when this body runs, so the preferences
  // can be installed here. The sound manager is reset before it is configured, so a test starts
  // with the silent engine on its own scheduler and not with what an earlier test left.
  WorldMapTestScreenTest() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    // The factories run when a route is opened, not here, so they use the context as it stands at
    // that time. The main menu is registered for all tests because leaving the world leads there
    // even if the world was opened first.
    routes.add("/main-menu",
               [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
    routes.add("/above", [] { return std::make_unique<KeyKeepingPage>(); });
    WorldMapTestScreen::registerRoute(routes, context);
  }
  // The navigator goes first, while the instances its pages may use still stand. Running the
  // scheduler dry then finishes work the closing pages queued, such as a save, before sound, build
  // settings and app mode are cleared. Left to member destruction, the pages would outlive those
  // instances.
  ~WorldMapTestScreenTest() override {
    navigator.reset();
    scheduler.runUntilIdle();
    SoundManager::resetInstance();
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  // Like useZones(), this must come before openNavigator(), since the world's files are read once
  // its screen opens. It replaces the whole bundle, so what is added to the sandbox's assets is
  // not seen through it.
  void useShippedAssets() { AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot())); }
  void useZones(int count) {
    test::addMigrationScripts(sandbox.assets());
    addWorldScreenZones(sandbox.assets(), count);
  }

  // The debug mode is in place before the navigator builds its first page, because the main menu's
  // developer buttons are looked up by a test. The order is build settings, then app mode, then
  // navigator. The default size is small, and tests with pixel positions such as (width / 2, 40)
  // assume a page about that size.
  void openNavigator(std::string_view first, QSize size = {640, 360}) {
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(size);
    navigator->show();
    navigator->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and key()
    // asks it where to send a key. Setting the active window by hand avoids waiting for a window
    // system to do it.
    QApplication::setActiveWindow(navigator.get());
    navigator->openFirst(first);
  }
  // The world opened first, its zone loaded and a frame drawn.
  void openWorld() {
    openNavigator(WorldMapTestScreen::kRoute);
    settle();
  }
  // Microtasks run first so that loads already finished reach the state, then the frames step and
  // draw it, then Qt delivers posted events such as layout and paint. The last round picks up
  // microtasks that the frames or events queued. A chain that needs more rounds than this needs a
  // second call.
  void settle(int frameCount = 2) {
    scheduler.runMicrotasks();
    runFrames(frameCount);
    QApplication::processEvents();
    scheduler.runMicrotasks();
  }

  // Null while another page is on top, because the cast is made on the current page. Tests that
  // open a screen over the world therefore hold on to the pointer they took before.
  WorldMapTestScreen* screen() const { return dynamic_cast<WorldMapTestScreen*>(navigator->currentPage()); }

  // A negative x stands for the widget's centre. The click is sent straight to the given widget,
  // whatever lies above it, so a test about who gets a tap must ask childAt() first.
  static void tap(QWidget* widget, QPoint at = {-1, -1}) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? widget->rect().center() : at);
  }
  // A key as the window hands it to the view with the focus (or to the window without one).
  void key(QEvent::Type type, int code, const QString& text = {}) {
    // The receiver is looked up afresh for each event, so a release can go to a different widget
    // than its press if the focus moved between them. sendEvent() returns after the event is
    // handled, so the state can be read right after.
    QWidget* receiver = QApplication::focusWidget();
    if (receiver == nullptr) receiver = navigator.get();
    QKeyEvent event(type, code, Qt::NoModifier, text);
    QApplication::sendEvent(receiver, &event);
  }
  void press(int code, const QString& text = {}) { key(QEvent::KeyPress, code, text); }
  void release(int code, const QString& text = {}) { key(QEvent::KeyRelease, code, text); }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  // The context below is built from these texts, and members are built in the order they are
  // declared, so the texts must stand above it.
  Localization texts = Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor"})"));
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(5)};
  RouteTable routes;
  // Declared last, so that even without the destructor's explicit reset it would be destroyed
  // before the routes and the context its pages were made with.
  std::unique_ptr<AppNavigator> navigator;
};

TEST_F(WorldMapTestScreenTest, ANewPlayerWalksTheFirstZoneFromTheDebugMenuAndLeavesWithASave) {
  useShippedAssets();
  // Saving is switched on before the world opens; the save expected at the end of the walk rests
  // on it.
  preferences->setBool(WorldSaveService::kPersistKey, true);
  openNavigator("/main-menu");
  // The menu's entry animation has to be over before its buttons are looked up and clicked; the
  // extra 100 ms puts the clock clearly past its end.
  scheduler.advanceBy(MainMenuScreen::kEntryMs + 100);
  auto* menu = dynamic_cast<MainMenuScreen*>(navigator->currentPage());
  ASSERT_NE(menu, nullptr);
  main_menu::SmallButtonView* worldButton = nullptr;
  for (auto* button : menu->developerButtons())
    if (button->labelText() == QStringLiteral("World Map Test")) worldButton = button;
  ASSERT_NE(worldButton, nullptr);
  tap(worldButton);
  scheduler.advanceBy(400);
  settle();
  // A QPointer turns null when its widget is destroyed, which is how the end of this test tells
  // that the screen is really gone. The state reference taken from it dies with the screen, so
  // nothing may read it after the back arrow.
  QPointer<WorldMapTestScreen> world = screen();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  ASSERT_TRUE(state.zone);
  EXPECT_TRUE(world->worldView()->worldPainter().hasFrame());
  // The arrival is told first, a click showing a line whole and the next one going on; the world
  // walks once it is over.
  ASSERT_FALSE(state.beats.empty());
  EXPECT_FALSE(world->hint()->isVisible());
  // The limit turns a dialogue that does not end into a failed check instead of an endless loop.
  // With two clicks to a line, twenty clicks are enough for ten lines. The box is fetched again on
  // each round because a click may have replaced or removed it.
  for (int click = 0; click < 20 && !state.beats.empty(); ++click) {
    auto* box = qobject_cast<DialogueBox*>(world->dialogueLine());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    tap(box, box->panelRect().center());
    settle(1);
  }
  ASSERT_TRUE(state.beats.empty());
  EXPECT_EQ(world->dialogueLine(), nullptr);
  EXPECT_TRUE(world->hint()->isVisible());
  EXPECT_TRUE(world->hint()->text().endsWith(QStringLiteral("Zephyn Academy"))) << world->hint()->text().toStdString();

  // D held for 30 frames walks right.
  const Point start = state.scene.position;
  press(Qt::Key_D, QStringLiteral("d"));
  runFrames(30);
  release(Qt::Key_D, QStringLiteral("d"));
  runFrames(1);
  // Fifty is a loose lower bound that shows a real walk without tying the test to the exact speed,
  // while y may not drift at all beyond rounding.
  EXPECT_GT(state.scene.position.x, start.x + 50);
  EXPECT_NEAR(state.scene.position.y, start.y, 1e-6);

  // A click on the ground a little below the player walks there.
  const Point before = state.scene.position;
  const GroundCam camera = computeGroundCam(state.viewSize, state.scene.position);
  const Point target{before.x - 40, before.y + 30};
  // The target is 40 left and 30 down, so 50 units away. Cutting the view position to whole pixels
  // moves the click a little off it, hence two tolerances: the player must end within 4 of the
  // goal the click really set, but only within 12 of the point computed here.
  const Point onView = camera.toScreen(target);
  tap(world->worldView(), QPoint(static_cast<int>(onView.x), static_cast<int>(onView.y)));
  ASSERT_TRUE(state.scene.goal);
  runFrames(24);
  EXPECT_LT(lengthOf(state.scene.position - *state.scene.goal), 4.0);
  EXPECT_LT(lengthOf(state.scene.position - target), 12.0);

  // "]" steps to the next zone.
  press(Qt::Key_BracketRight, QStringLiteral("]"));
  release(Qt::Key_BracketRight, QStringLiteral("]"));
  settle();
  // With a single shipped zone the step would go round to zone 1 and the text below could not be
  // "Zone 2/…". The total is read from the state, so adding zones to the game does not break the
  // check.
  ASSERT_GE(state.zonePaths.size(), 2u);
  EXPECT_EQ(world->zoneButton()->text(), QStringLiteral("Zone 2/%1").arg(state.zonePaths.size()));

  // The back arrow leads to the main menu, and leaving wrote the world.
  preferences->forgetWrites();
  tap(world->backButton());
  // A second of virtual time lets the page change finish, so that the old screen is destroyed and
  // its parting save is written. The writes were forgotten just before, so the one counted below
  // is not left over from the walk or the zone step.
  scheduler.advanceBy(1000);
  settle();
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/main-menu"}));
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(navigator->currentPage()), nullptr);
  EXPECT_TRUE(world.isNull());
  EXPECT_GE(preferences->writes(WorldSaveService::kSaveKey), 1);
  EXPECT_TRUE(preferences->getString(WorldSaveService::kSaveKey).has_value());
}

// With so many zones: whether the zone button shows, the hint, and "[" on the first zone going round
// to the last (with one zone it is taken and does nothing).
class WorldZoneControlsTest : public WorldMapTestScreenTest {
 protected:
  // Meant for one zone or three, as the name check at the end knows no other case. From index 0,
  // going back lands on zones - 1: with one zone that is 0 again, still Yard; with three it is 2,
  // Shore.
  void expectControls(int zones, bool button, const char* hint) {
    useZones(zones);
    openWorld();
    WorldMapTestScreen* world = screen();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->zoneButton()->isVisible(), button);
    EXPECT_EQ(world->hint()->text(), QString::fromUtf8(hint));
    press(Qt::Key_BracketLeft, QStringLiteral("["));
    settle();
    EXPECT_EQ(world->state().zoneIndex, zones - 1);
    if (button) {
      // QString::arg() fills each place marked %1, so three zones give "Zone 3/3".
      EXPECT_EQ(world->zoneButton()->text(), QStringLiteral("Zone %1/%1").arg(zones));
    }
    EXPECT_EQ(world->state().zone->name, zones == 1 ? "Yard" : "Shore");
  }
};

TEST_F(WorldZoneControlsTest, OneZoneHasNoZoneButtonAndNoSwapHint) {
  expectControls(1, false, "Tap to move \u00B7 WASD/Arrows \u00B7 Yard");
}

TEST_F(WorldZoneControlsTest, ThreeZonesShowTheButtonAndLeftBracketOnTheFirstReadsZoneThreeOfThree) {
  expectControls(3, true, "Tap to move \u00B7 WASD/Arrows \u00B7 [ ] swap zone \u00B7 Yard");
}

// QRect's right() and bottom() name the last pixel inside the rectangle, so a gap of 8 on the
// right reads width - 9: on a 640-wide page, 631. In the same way the hint's height - 11 is a gap
// of 10, and the collision button starts 6 pixels below the first free row under the zone button.
TEST_F(WorldMapTestScreenTest, TheZoneButtonStepsOnAndTheButtonsStandInTheirCorners) {
  useZones(2);
  openWorld();
  WorldMapTestScreen* world = screen();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->zoneButton()->text(), QStringLiteral("Zone 1/2"));
  EXPECT_EQ(world->backButton()->geometry().topLeft(), QPoint(8, 8));
  EXPECT_EQ(world->zoneButton()->geometry().right(), world->width() - 9);
  EXPECT_EQ(world->zoneButton()->geometry().top(), 8);
  EXPECT_EQ(world->collisionButton()->geometry().top(), world->zoneButton()->geometry().bottom() + 1 + 6);
  EXPECT_EQ(world->hint()->geometry().bottom(), world->height() - 11);
  tap(world->zoneButton());
  settle();
  EXPECT_EQ(world->zoneButton()->text(), QStringLiteral("Zone 2/2"));
  EXPECT_EQ(world->state().zone->name, "Field");
}

TEST_F(WorldMapTestScreenTest, CollisionDrawsTheOverlayInRedAndPressedAgainBothGo) {
  useZones(1);
  openWorld();
  WorldMapTestScreen* world = screen();
  ASSERT_NE(world, nullptr);
  // Asks the frame the painter holds and not the state's flag, so the checks below show that the
  // switch reached the picture. Having no frame counts as no overlay.
  const auto overlayDrawn = [world] {
    const WorldFrame* frame = world->worldView()->worldPainter().frame();
    return frame != nullptr && frame->ground.collision.has_value();
  };
  EXPECT_FALSE(overlayDrawn());
  EXPECT_EQ(world->collisionButton()->fill(), QColor::fromRgba(WorldHudButton::kOffFill));
  tap(world->collisionButton());
  settle();
  EXPECT_TRUE(world->state().showCollision);
  EXPECT_TRUE(overlayDrawn());
  const QColor on = world->collisionButton()->fill();
  // rgb() drops the transparency, so the red is compared alone here and the opacity by itself on
  // the next line, with some room because alpha is stored in steps.
  EXPECT_EQ(on.rgb(), QColor::fromRgba(0xFFFF5252).rgb());
  EXPECT_NEAR(on.alphaF(), 0.85, 0.01);
  tap(world->collisionButton());
  settle();
  EXPECT_FALSE(world->state().showCollision);
  EXPECT_FALSE(overlayDrawn());
  EXPECT_EQ(world->collisionButton()->fill(), QColor::fromRgba(WorldHudButton::kOffFill));
}

// Standing or walking, the world's picture follows it at every other frame, about thirty times a
// second, while the world steps at every frame: a walk covers its ground at its own speed. A paint
// that comes between two drawn frames (a grab here) shows the world as it stands at that moment,
// and draws nothing more after it.
TEST_F(WorldMapTestScreenTest, StandingOrWalkingTheWorldIsDrawnEveryOtherFrameAndAPaintShowsItNow) {
  useZones(1);
  openWorld();
  WorldMapTestScreen* world = screen();
  ASSERT_NE(world, nullptr);
  WorldView* view = world->worldView();
  const Hd2dPainter& painter = view->worldPainter();
  ASSERT_TRUE(painter.hasFrame());
  // Returned by value, because the painter's frame changes as pictures are drawn and a reference
  // could not be compared with what came later.
  const auto drawnDust = [&painter] { return painter.frame()->dust; };
  // The dust moves from one picture to the next, so a changed dust list marks a frame that was
  // drawn and an equal one a frame that was skipped. Twenty frames must therefore count ten,
  // standing and walking alike.
  const auto framesDrawn = [&](int count) {
    int drawn = 0;
    for (int frame = 0; frame < count; ++frame) {
      const std::vector<DustMote> before = drawnDust();
      runFrames(1);
      if (drawnDust() != before) ++drawn;
    }
    return drawn;
  };
  EXPECT_EQ(framesDrawn(20), 10);
  press(Qt::Key_D, QStringLiteral("d"));
  runFrames(1);
  const Point from = world->state().scene.position;
  EXPECT_EQ(framesDrawn(20), 10);
  // Position is measured over all twenty steps although ten were drawn. Speed is per second, so
  // the frames are turned into seconds: at an interval of 16 ms, say, 20 * 16 / 1000 is 0.32 s of
  // walking. The starting point is read one frame after the press, when the walk is under way.
  EXPECT_NEAR(world->state().scene.position.x - from.x, kWalkSpeed * 20 * FrameTicker::kFrameIntervalMs / 1000.0, 0.5);
  release(Qt::Key_D, QStringLiteral("d"));
  runFrames(2);

  std::vector<DustMote> behind = drawnDust();
  // Finds a moment when the picture lags behind the world. If this frame was drawn, the next one
  // is skipped, and after either branch the last frame stepped the world without drawing it.
  // Without that lag a grab would have nothing new to show and the check after it would fail.
  runFrames(1);
  if (drawnDust() != behind) {
    behind = drawnDust();
    runFrames(1);
  }
  ASSERT_EQ(drawnDust(), behind) << "a frame left to the next";
  view->grab();
  EXPECT_NE(drawnDust(), behind);
  const std::vector<DustMote> now = drawnDust();
  // No frame passes between the two grabs, so the second must find the picture current: the same
  // dust, and no further drawing counted.
  const std::int64_t pictures = painter.pictureDraws();
  view->grab();
  EXPECT_EQ(drawnDust(), now);
  EXPECT_EQ(painter.pictureDraws(), pictures);
}

TEST_F(WorldMapTestScreenTest, AScreenAboveTheWorldKeepsItsKeysAndThePlayerStaysPut) {
  useZones(1);
  openWorld();
  WorldMapTestScreen* world = screen();
  ASSERT_NE(world, nullptr);
  // A walk held when the screen above comes stops there.
  press(Qt::Key_D, QStringLiteral("d"));
  runFrames(2);
  ASSERT_TRUE(world->state().held(WorldKey::d));
  navigator->push("/above");
  // Gives the page change its time, so that the new page is on top and the position read below no
  // longer moves.
  scheduler.advanceBy(600);
  settle();
  auto* above = dynamic_cast<KeyKeepingPage*>(navigator->currentPage());
  ASSERT_NE(above, nullptr);
  above->setFocus();
  const Point standing = world->state().scene.position;
  press(Qt::Key_W, QStringLiteral("w"));
  press(Qt::Key_Space, QStringLiteral(" "));
  runFrames(20);
  EXPECT_EQ(above->keys, (std::vector<int>{Qt::Key_W, Qt::Key_Space}));
  EXPECT_TRUE(world->state().heldKeys.empty());
  EXPECT_EQ(world->state().scene.position, standing);
  // Lets go of W while the upper page has the keys, so the press after the return is a fresh one.
  release(Qt::Key_W, QStringLiteral("w"));

  // Back on top, the world takes its keys again and the view with the focus never sees them.
  navigator->pop();
  scheduler.advanceBy(600);
  settle();
  press(Qt::Key_W, QStringLiteral("w"));
  runFrames(10);
  EXPECT_LT(world->state().scene.position.y, standing.y - 10);
}

TEST_F(WorldMapTestScreenTest, OnlyTheRingShowsUntilTheFirstZoneAndABrokenFirstZoneIsTheTestGrove) {
  // Sets up its own single zone in place of useZones(): the file sits where the Yard would be but
  // holds no JSON, so the screen has to fall back on a zone of its own.
  test::addMigrationScripts(sandbox.assets());
  sandbox.assets().add("assets/world_maps/a_yard.json", "not a zone");
  openNavigator(WorldMapTestScreen::kRoute);
  settle();
  WorldMapTestScreen* world = screen();
  ASSERT_NE(world, nullptr);
  EXPECT_FALSE(world->loadingRing()->isVisible());
  EXPECT_TRUE(world->worldView()->isVisible());
  EXPECT_TRUE(world->hint()->text().endsWith(QStringLiteral("Test Grove")));
  // The small world's files load at once; a zone not yet stored is what a slow disk shows first.
  std::optional<Zone> stored = std::move(world->state().zone);
  // Moving out of an optional leaves it holding a moved-from zone, so it would still count as
  // loaded; the reset is what makes it empty.
  world->state().zone.reset();
  world->state().notifyListeners();
  EXPECT_TRUE(world->loadingRing()->isVisible());
  EXPECT_TRUE(world->loadingRing()->isTurning());
  for (QWidget* part : std::initializer_list<QWidget*>{world->worldView(), world->backButton(), world->zoneButton(),
                                                       world->collisionButton(), world->hint()})
    EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();
  world->state().zone = std::move(stored);
  // The screen answers the notification at once, which is why the visibility is checked without a
  // settle() in between.
  world->state().notifyListeners();
  EXPECT_FALSE(world->loadingRing()->isVisible());
}

TEST_F(WorldMapTestScreenTest, ADuelsResultShowsItsPanelOverTheWorldAndContinueTakesTheDialogueOn) {
  useZones(1);
  openWorld();
  WorldMapTestScreenState& state = screen()->state();
  ASSERT_TRUE(state.zone.has_value());
  EXPECT_EQ(screen()->duelResultPanel(), nullptr);
  // Puts the state where a won duel would leave it, with no duel played. The progress and the
  // result are set before rebuild(), so the build that makes the panel finds both. The later beats
  // are told apart by id: with won set, Continue must land on "duel_win" and not on the opening
  // line or "duel_loss".
  state.postDuelBeats = beatsFromJson(parseJson(
      R"([{"text": "A duel?"}, {"id": "duel_win", "text": "Well played."}, {"id": "duel_loss", "text": "Again."}])"));
  state.duelProgress = DuelProgress{.level = 2, .exp = 40};
  state.duelResult = std::make_shared<const DuelResult>(DuelResult{.won = true, .exp = 150, .newLevel = 2});
  state.rebuild();
  settle();
  WorldDuelResultOverlay* panel = screen()->duelResultPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  // Over every other view of the world, the HUD gone while it shows.
  const std::vector<std::string> shown = screen()->overlays().shownKeys();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), kDuelResultKey);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string(kHudKey)), 0);
  EXPECT_EQ(panel->mapTo(screen(), QPoint(0, 0)), QPoint(0, 0));
  EXPECT_EQ(panel->size(), screen()->size());
  EXPECT_EQ(panel->levelText(), QStringLiteral("Lv 2"));
  EXPECT_EQ(panel->progressText(), QStringLiteral("40/110"));
  EXPECT_TRUE(state.isModal());
  // Over everything, the world's own buttons included.
  EXPECT_EQ(screen()->childAt(screen()->backButton()->geometry().center()), panel);
  // A tap on the dim reaches no world below it.
  tap(panel, QPoint(4, panel->height() - 4));
  // The tap went to the lower left corner, away from the panel's content. The goal is checked
  // because a tap reaching the ground would have set one, as in the walking test.
  settle();
  EXPECT_FALSE(state.scene.goal.has_value());

  tap(panel->continueButton());
  settle();
  EXPECT_EQ(screen()->duelResultPanel(), nullptr);
  // The view is taken out of the layer, not just hidden, so nothing is left under its key to cover
  // the world.
  EXPECT_EQ(screen()->overlays().view(kDuelResultKey), nullptr);
  EXPECT_EQ(state.duelResult, nullptr);
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->id, "duel_win");
  EXPECT_NE(screen()->dialogueLine(), nullptr);
}

TEST_F(WorldMapTestScreenTest, QtKeysBecomeTheWorldsKeysWhateverTheLayoutAndRepeatsAreRepeats) {
  // The answer is an optional: an empty one means the key is not the world's and stays free for
  // the rest of the app. The repeat flag is Qt's own auto-repeat mark, which turns a press into a
  // repeat and not into a second press.
  const auto of = [](QEvent::Type type, int code, bool repeat = false,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return WorldMapTestScreen::worldKeyOf(QKeyEvent(type, code, modifiers, QString(), repeat));
  };
  EXPECT_EQ(of(QEvent::KeyPress, Qt::Key_W), (WorldKeyEvent{WorldKey::w, KeyPhase::down}));
  EXPECT_EQ(of(QEvent::KeyRelease, Qt::Key_Left), (WorldKeyEvent{WorldKey::arrowLeft, KeyPhase::up}));
  EXPECT_EQ(of(QEvent::KeyPress, Qt::Key_D, true), (WorldKeyEvent{WorldKey::d, KeyPhase::repeat}));
  EXPECT_EQ(of(QEvent::KeyPress, Qt::Key_BracketRight), (WorldKeyEvent{WorldKey::bracketRight, KeyPhase::down}));
  EXPECT_EQ(of(QEvent::KeyPress, Qt::Key_F11), std::nullopt);
  // Ctrl+S is the app's, but letting go of S with Ctrl down still stops the walk.
  EXPECT_EQ(of(QEvent::KeyPress, Qt::Key_S, false, Qt::ControlModifier), std::nullopt);
  EXPECT_EQ(of(QEvent::KeyRelease, Qt::Key_S, false, Qt::ControlModifier), (WorldKeyEvent{WorldKey::s, KeyPhase::up}));
}

}  // namespace
}  // namespace zv::world

namespace zv::world {
namespace {

// The world over one small zone whose potions the item catalogue knows, for the overlays' flows.
class WorldOverlayScreenTest : public WorldMapTestScreenTest {
 protected:
  // The potion's file goes in after the zones and before the screen opens, so the item catalogue
  // has its name and icon when the world loads. Tests add further files before calling this, for
  // the same reason.
  WorldMapTestScreen* openSmallWorld() {
    useZones(1);
    sandbox.assets().add("assets/items/health_potion.json",
                         R"({"id": "health_potion", "name": "Health Potion", "icon": "\u2764"})");
    openWorld();
    return screen();
  }
  // Null in three cases: no view under the key, a hidden view, or a view of another type. It reads
  // the current page, so it may be called only while the world is on top.
  template <typename View>
  View* shown(std::string_view key) const {
    QWidget* view = screen()->overlays().view(key);
    return view != nullptr && view->isVisible() ? dynamic_cast<View*>(view) : nullptr;
  }
  // Searches from the navigator, because the dialogs are found there and not inside the screen.
  // Skipping answered ones keeps a dialog that is still closing from being taken for a new
  // question when a test asks twice.
  ConfirmDialog* question() const {
    for (ConfirmDialog* dialog : navigator->findChildren<ConfirmDialog*>())
      if (dialog->isVisible() && !dialog->isAnswered()) return dialog;
    return nullptr;
  }
  // In the questions asked here index 0 is cancel and index 1 goes ahead. The answer passes
  // through queued work before the world acts on it, so two rounds are run before the caller
  // looks.
  void answer(ConfirmDialog& dialog, std::size_t index) {
    dialog.choose(index);
    settle();
    settle();
  }
  // An item the player has none of may have no entry at all, which counts as 0.
  std::int64_t potions() const {
    const auto& inventory = screen()->state().world.inventory;
    const auto found = inventory.find("health_potion");
    return found == inventory.end() ? 0 : found->second;
  }
};

TEST_F(WorldOverlayScreenTest, ANewPlayerOpensTheMenuGoesToTheInventoryAndDropsAPotion) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  // The keys are listed from the lowest view to the topmost. They are spelled out here and not
  // taken from the constants, so renaming a key shows up as a failure.
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_hud"}));
  auto* hud = shown<WorldHudButtons>(kHudKey);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->geometry().right(), world->width() - 1 - WorldMapTestScreen::kHudRight);
  EXPECT_EQ(hud->geometry().bottom(), world->height() - 1 - WorldMapTestScreen::kHudBottom);
  EXPECT_EQ(hud->button(WorldHudAction::menu)->toolTip(), QStringLiteral("Menu"));

  press(Qt::Key_M, QStringLiteral("m"));
  settle();
  auto* menu = shown<WorldMenuOverlay>(kMenuKey);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(shown<WorldHudButtons>(kHudKey), nullptr) << "an open panel hides the HUD";
  EXPECT_NE(shown<WorldStatusBar>(kStatusKey), nullptr) << "but not the status bar";
  tap(menu->entryButton(WorldMenuEntry::inventory));
  settle();
  // The menu's key is gone from the list: choosing an entry replaces the menu and does not stack
  // the bag on top of it.
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_inv"}));
  auto* bag = shown<WorldInventoryOverlay>(kInventoryKey);
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(bag->emptyDetailText(), QStringLiteral("Select an item."));

  const std::int64_t before = potions();
  ASSERT_EQ(before, 2);
  const std::vector<InvItem>& items = bag->items();
  // The potion is searched for by id, so the test does not depend on how the bag sorts. The
  // iterator is turned into an index because slots are addressed by place, and the index can still
  // be compared after the drop has changed the list.
  const auto potion =
      std::find_if(items.begin(), items.end(), [](const InvItem& i) { return i.id == "health_potion"; });
  ASSERT_NE(potion, items.end());
  const auto place = static_cast<std::size_t>(potion - items.begin());
  tap(bag->slot(place));
  settle();
  EXPECT_EQ(bag->detailName(), QStringLiteral("Health Potion"));
  EXPECT_EQ(bag->detailCount(), QStringLiteral("\u00D72"));
  ASSERT_EQ(bag->actionLabels(), (QStringList{QStringLiteral("Examine"), QStringLiteral("Drop")}));
  // The second action is Drop; the assertion above pins that order, so this click cannot land on
  // Examine unnoticed.
  tap(bag->actionButtons()[1]);
  settle();
  EXPECT_EQ(potions(), before - 1);
  EXPECT_TRUE(world->messages()->isVisible());
  EXPECT_EQ(world->messages()->text(), QStringLiteral("Dropped Health Potion."));
  // The same panel stays, with the same slot selected and a single potion now.
  EXPECT_EQ(shown<WorldInventoryOverlay>(kInventoryKey), bag);
  EXPECT_EQ(bag->selected(), place);
  EXPECT_EQ(bag->detailCount(), QString());
  scheduler.advanceBy(WorldMapTestScreenState::kToastMs);
  settle();
  EXPECT_FALSE(world->messages()->isVisible());

  // Escape closes the bag, back to the world.
  press(Qt::Key_Escape);
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_hud"}));
}

TEST_F(WorldOverlayScreenTest, ANewPlayerPutsTheWandOnTheFoolFromTheMenuAndTheWorldSavesIt) {
  preferences->setBool(WorldSaveService::kPersistKey, true);
  // Staff and wand share the weapon slot, which is why the wand can be offered in place of the
  // staff a new player's first card wears. The files supply the titles that the cards and rows are
  // found by.
  sandbox.assets().add("assets/equipment/eq_apprentice_staff.json",
                       R"({"id": "eq_apprentice_staff", "name": "Apprentice Staff", "slot": "weapon"})");
  sandbox.assets().add("assets/equipment/eq_voidpiercer_wand.json",
                       R"({"id": "eq_voidpiercer_wand", "name": "Voidpiercer Wand", "slot": "weapon"})");
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  press(Qt::Key_M, QStringLiteral("m"));
  settle();
  auto* menu = shown<WorldMenuOverlay>(kMenuKey);
  ASSERT_NE(menu, nullptr);
  tap(menu->entryButton(WorldMenuEntry::equipment));
  settle();
  // The equipment screen is a page of its own over the world, so screen() would be null from here
  // until the way back. The test keeps using the pointer it already has, which stays good because
  // the world is still alive below.
  auto* equipment = dynamic_cast<StoryEquipmentScreen*>(navigator->currentPage());
  ASSERT_NE(equipment, nullptr);
  EXPECT_FALSE(world->state().menuOpen);
  ASSERT_EQ(equipment->slotCards().size(), 4U);
  EXPECT_EQ(equipment->slotCards()[0]->look().title, QStringLiteral("Apprentice Staff"));

  tap(equipment->slotCards()[0]);
  settle();
  // The sheet is looked for under the navigator, and the last one in child order is taken, so a
  // sheet still on its way out is not mistaken for the new one.
  const auto sheets = navigator->findChildren<BottomSheet*>();
  ASSERT_FALSE(sheets.empty());
  EquipmentRow* wand = nullptr;
  for (EquipmentRow* row : sheets.back()->findChildren<EquipmentRow*>())
    if (row->look().title == QStringLiteral("Voidpiercer Wand")) wand = row;
  ASSERT_NE(wand, nullptr);
  tap(wand);
  settle();
  // The choice is in the world's state at once, while the equipment screen is still open; closing
  // it is not what applies it.
  EXPECT_EQ(world->state().world.championLoadout.at(0), "eq_voidpiercer_wand");

  tap(equipment->backButton());
  settle();
  settle();
  EXPECT_EQ(navigator->currentPage(), world);
  // Saves are held back for the debounce time after a change, so the clock has to pass it before
  // anything is stored. Looking for the wand's id in the saved text keeps the check free of the
  // save's exact layout.
  scheduler.advanceBy(WorldMapTestScreenState::kSaveDebounceMs + 100);
  settle();
  const std::optional<std::string> saved = preferences->getString(WorldSaveService::kSaveKey);
  ASSERT_TRUE(saved.has_value());
  EXPECT_NE(saved->find("eq_voidpiercer_wand"), std::string::npos);
}

TEST_F(WorldOverlayScreenTest, WhileADialogueShowsEveryTapGoesToItAndAChoiceCannotBeSkipped) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  StoryBeat first;
  first.text = "Hello there.";
  StoryBeat pick;
  pick.text = "Which way?";
  StoryChoice left;
  left.text = "Left";
  pick.choices = std::vector<StoryChoice>{left};
  // The lines go straight into the state, one plain and one with a choice, so both kinds of view
  // are met in turn. The index is set back to the first line before the listeners hear of it.
  state.beats = {first, pick};
  state.beatIndex = 0;
  state.notifyListeners();
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_dlg_barrier", "w_dlg_box"}));
  auto* box = qobject_cast<DialogueBox*>(world->dialogueLine());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->geometry().bottom(), world->height() - 1);
  EXPECT_EQ(box->width(), world->width());
  // A tap on the world well above the box lands on the barrier and moves the line on.
  QWidget* barrier = world->overlays().view(kDialogueBarrierKey);
  ASSERT_NE(barrier, nullptr);
  EXPECT_EQ(world->childAt(QPoint(world->width() / 2, 40)), barrier);
  tap(barrier, QPoint(world->width() / 2, 40));
  settle();
  EXPECT_EQ(state.beatIndex, 1u);
  // The same accessor now gives a choice panel where it gave a dialogue box, since the view
  // follows the kind of the current line. The box pointer from before must not be used past this
  // point.
  auto* panel = qobject_cast<ChoicePanel*>(world->dialogueLine());
  ASSERT_NE(panel, nullptr);
  tap(barrier, QPoint(world->width() / 2, 40));
  settle();
  EXPECT_EQ(state.beatIndex, 1u) << "a tap beside the panel skips no choice";
  ASSERT_EQ(panel->buttons().size(), 1u);
  tap(panel->buttons().front());
  settle();
  EXPECT_TRUE(state.beats.empty());
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_hud"}));
}

TEST_F(WorldOverlayScreenTest, SettingsComeFromTheMenuAndOnlyAResetAnswerWipesTheWorld) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  state.onHudButton(WorldHudAction::menu);
  settle();
  tap(shown<WorldMenuOverlay>(kMenuKey)->entryButton(WorldMenuEntry::settings));
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_settings"}));
  auto* settingsPanel = shown<WorldSettingsOverlay>(kSettingsKey);
  ASSERT_NE(settingsPanel, nullptr);

  // The apple makes this world differ from a fresh one. Without it the kept copy might equal a
  // fresh world, and a reset by mistake would pass as no change.
  state.world.addItem("golden_apple", 1);
  const WorldState kept = state.world;
  // Cancel, then a dismissal: nothing changes and nothing is said.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    tap(settingsPanel->resetButton());
    settle();
    ConfirmDialog* asked = question();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->title(), QStringLiteral("Reset world data?"));
    if (cancel) {
      answer(*asked, 0);
    } else {
      // Closing the question without choosing has to count as a cancel, so both rounds of the loop
      // end in the same checks.
      asked->dismiss();
      settle();
      settle();
    }
    EXPECT_EQ(state.world, kept);
    EXPECT_FALSE(world->messages()->isVisible());
  }
  tap(settingsPanel->resetButton());
  settle();
  ConfirmDialog* asked = question();
  ASSERT_NE(asked, nullptr);
  answer(*asked, 1);
  EXPECT_EQ(state.world, WorldState::fresh());
  EXPECT_TRUE(world->messages()->isVisible());
  EXPECT_EQ(world->messages()->text(), QStringLiteral("World data reset."));
  // Four seconds from the answer; the frames drawn since took a few of them.
  scheduler.advanceBy(WorldMapTestScreen::kResetMessageMs - 200);
  // The answer's two settles already ran four frames of the message's time. At 16 ms a frame, say,
  // that is 64 ms, less than the 200 ms held back, so the message still shows here; the 200 ms
  // that follow carry the clock past its end.
  EXPECT_TRUE(world->messages()->isVisible());
  scheduler.advanceBy(200);
  EXPECT_FALSE(world->messages()->isVisible());

  // "Persist world" on writes the world; off removes the save.
  settingsPanel->persistSwitch()->changed(true);
  // Running the clock until nothing is left brings the write or the removal to its end, however
  // long it was delayed.
  scheduler.runUntilIdle();
  EXPECT_TRUE(preferences->contains(WorldSaveService::kSaveKey));
  settingsPanel->persistSwitch()->changed(false);
  scheduler.runUntilIdle();
  EXPECT_FALSE(preferences->contains(WorldSaveService::kSaveKey));
  EXPECT_FALSE(settingsPanel->persist());

  // Closing the settings returns to the world, not to the menu.
  tap(settingsPanel->panel()->findChild<QWidget*>(QStringLiteral("panelClose")));
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_hud"}));
}

TEST_F(WorldOverlayScreenTest, TheCollectionsPreviewLiesAboveItAndItsDeckBuilderLeavesTheActiveDeckOnTheStatusBar) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  auto wolf = std::make_shared<CardModel>();
  wolf->id = "c_wolf";
  wolf->name = "Wolf";
  state.allCards = {wolf};
  // The ghost is owned but missing from the known cards, so it gets no tile and is not counted:
  // three copies are held, and the collection shows "2 cards" in a single tile.
  state.collection = CardCollection(CardCollection::Counts{{"c_wolf", 2}, {"c_ghost", 1}});
  tap(shown<WorldHudButtons>(kHudKey)->button(WorldHudAction::cards));
  settle();
  auto* collection = shown<WorldCardInventoryOverlay>(kCardsKey);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->shownTotal(), QStringLiteral("2 cards"));
  ASSERT_EQ(collection->tiles().size(), 1U);

  // The tile's signal is emitted by hand, so this checks what the world does with a tap and not
  // how the tile recognises one.
  Q_EMIT collection->tiles()[0]->tapped();
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_cards", "w_preview"}));
  auto* preview = shown<CardPreviewOverlay>(kPreviewKey);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->card(), wolf);
  EXPECT_FALSE(preview->canAdd()) << "the world's preview adds to no deck";
  // Qt draws a widget's children in list order, later ones on top, so a higher index means lying
  // above. The key list alone would not prove how the widgets are really stacked.
  const QObjectList& stack = world->children();
  EXPECT_GT(stack.indexOf(preview), stack.indexOf(collection)) << "the preview lies above the collection";
  // A tap on the preview's backdrop closes it, back to the same collection.
  tap(preview, QPoint(2, 2));
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_cards"}));
  EXPECT_EQ(shown<WorldCardInventoryOverlay>(kCardsKey), collection);

  tap(collection->deckBuilderButton());
  settle();
  auto* builder = dynamic_cast<StoryDeckBuilderScreen*>(navigator->currentPage());
  ASSERT_NE(builder, nullptr);
  EXPECT_FALSE(state.cardsOpen);
  // The deck the person makes active there is what the status bar shows once it closes.
  sandbox.run(StoryDeckStore::persist({"Tide Caller"}, "Tide Caller"));
  // The deck was stored straight in the database and not through the builder's buttons, so the
  // world can know of it only by reading the store again on return. That read is queued work,
  // hence the two settles.
  tap(builder->backButton());
  settle();
  settle();
  ASSERT_EQ(navigator->currentPage(), world);
  EXPECT_EQ(state.activeDeck, std::optional<std::string>("Tide Caller"));
  auto* status = shown<WorldStatusBar>(kStatusKey);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->segments().back().text, QStringLiteral("Tide Caller"));
}

TEST_F(WorldOverlayScreenTest, GainNoticesLetTapsThroughToTheGroundAndGoWhenTheirRunEnds) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  state.notifyGain(1, "Health Potion", {}, "\u2764");
  settle();
  auto* column = shown<AcquisitionToastColumn>(kAcquisitionsKey);
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->toasts().size(), 1U);
  EXPECT_EQ(column->toasts()[0]->captionText(), QStringLiteral("OBTAINED"));
  EXPECT_EQ(column->toasts()[0]->quantityText(), QStringLiteral("+1"));
  // The column's top edge lies the slide-in distance above the toasts' mark, so the two constants
  // have to be changed together with the placement.
  EXPECT_EQ(column->geometry().top() + static_cast<int>(AcquisitionToast::kSlideIn), WorldMapTestScreen::kToastsTop);
  EXPECT_EQ(column->geometry().center().x(), world->rect().center().x());

  // What lies under the notice takes the tap: the world, whose player walks there.
  const QPoint under = column->geometry().center();
  // childAt() passes over widgets that are transparent to the mouse, so getting the world view
  // here shows that the notice lets the tap through. The point is then mapped into the receiver's
  // own coordinates, which tap() expects.
  QWidget* receiver = world->childAt(under);
  ASSERT_EQ(receiver, world->worldView());
  tap(receiver, receiver->mapFrom(world, under));
  settle();
  EXPECT_TRUE(state.scene.goal.has_value());

  // The toast ends on a frame, so two frame intervals are added to its duration to be sure that
  // one falls after its end.
  scheduler.advanceBy(AcquisitionToast::kDurationMs + 2 * FrameTicker::kFrameIntervalMs);
  settle();
  EXPECT_TRUE(state.acquisitions.empty());
  EXPECT_EQ(world->overlays().view(kAcquisitionsKey), nullptr);
}

TEST_F(WorldOverlayScreenTest, TheMenusConfidantsShowTheirRanksAndCloseBackToTheWorld) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  state.confidants = {Confidant{.id = "sable", .name = "Sable", .arcana = "The Moon", .romance = true}};
  // Ranks live in the world's variables under "link." and the confidant's id. The 12 is above the
  // top rank on purpose: the row must show it as 10/10.
  state.world.vars.insert_or_assign("link.sable", Json(12));
  press(Qt::Key_M, QStringLiteral("m"));
  settle();
  tap(shown<WorldMenuOverlay>(kMenuKey)->entryButton(WorldMenuEntry::confidants));
  settle();
  auto* confidants = shown<WorldConfidantsOverlay>(kConfidantsKey);
  ASSERT_NE(confidants, nullptr);
  ASSERT_EQ(confidants->rows().size(), 1U);
  EXPECT_EQ(confidants->rows()[0]->rankText(), QStringLiteral("Rank 10/10"));
  confidants->close();
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_hud"}));
}

// The world was opened as the first page, so there is no menu beneath it to return to. Quitting
// must still end with the main menu as the single route.
TEST_F(WorldOverlayScreenTest, QuitToMainMenuGoesBack) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  press(Qt::Key_M, QStringLiteral("m"));
  settle();
  tap(shown<WorldMenuOverlay>(kMenuKey)->entryButton(WorldMenuEntry::quit));
  scheduler.advanceBy(1000);
  settle();
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/main-menu"}));
}

TEST_F(WorldOverlayScreenTest, AViewIsKeptUnderItsKeyAndAKeyWithoutASlotShowsNothing) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  QWidget* status = world->overlays().view(kStatusKey);
  ASSERT_NE(status, nullptr);
  // A view shows its content from the build that makes it.
  auto keeper = std::make_shared<Npc>();
  keeper->name = "Keeper";
  // The prompt is read right after the notification, with no settle(), so its text must be set in
  // the same build that creates it.
  state.nearby = Interactive::ofNpc(keeper);
  state.notifyListeners();
  auto* prompt = dynamic_cast<WorldHint*>(world->overlays().view(kPromptKey));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text(), QStringLiteral("Space / tap \u2014 Keeper"));
  EXPECT_EQ(prompt->geometry().bottom(), world->height() - 1 - WorldMapTestScreen::kPromptBottom);
  state.nearby.reset();
  // A slot that makes nothing stands for a key with no view yet.
  world->overlays().setSlot(kCardsKey, {});
  // An open panel hides the HUD even though its key has nothing to show, so the status bar is left
  // alone. It is also still the same widget as before, which shows that a rebuild keeps the views
  // it has.
  state.cardsOpen = true;
  state.notifyListeners();
  settle();
  EXPECT_EQ(world->overlays().view(kStatusKey), status);
  EXPECT_EQ(world->overlays().shownKeys(), std::vector<std::string>{"w_status"});
  // A later slot fills the key in the order the world gives.
  world->overlays().setSlot(kCardsKey, {.make = [](QWidget& parent) -> QWidget* { return new QWidget(&parent); }});
  state.inventoryOpen = true;
  state.notifyListeners();
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_inv", "w_cards"}));
  // The cards were open before the inventory, yet lie above it: the order comes from the world's
  // list of keys and not from when a view was opened. It is checked in Qt's child order too, which
  // decides what is drawn on top.
  const QObjectList& children = world->children();
  EXPECT_LT(children.indexOf(world->overlays().view(kInventoryKey)),
            children.indexOf(world->overlays().view(kCardsKey)));
}

TEST(WorldHudViews, StatusSegmentsFollowTheWorldLongTextsAreCutAndVolumesReadAsPercentages) {
  WorldStatusBar bar;
  const QString longName = QStringLiteral("The Very Long Deck Name Of The Wandering Scholar");
  const struct {
    const char* what;
    std::optional<std::string> deck;
    int segments;
  } cases[] = {{"no deck", std::nullopt, 5}, {"an empty deck", std::string(), 5}, {"a deck", "Wanderer", 6}};
  // A missing deck and an empty name must look the same: planet, time, date, money and level make
  // five segments, and a real name adds a sixth. The level stays at index 4 in each case because
  // the deck comes last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bar.setContent({.planet = "Eris",
                    .timeOfDay = "Morning",
                    .date = "Day \u00B7 Day 1 \u00B7 Yr 1",
                    .money = "\u27265",
                    .level = 3,
                    .deckName = c.deck});
    ASSERT_EQ(bar.segments().size(), static_cast<std::size_t>(c.segments));
    EXPECT_EQ(bar.segments()[4].text, QStringLiteral("Lv 3"));
  }
  bar.setContent({.planet = "Eris", .timeOfDay = "Morning", .deckName = longName.toStdString()});
  // With no date and no money given the bar has four segments and no blank ones in their place,
  // and the deck is still the last.
  ASSERT_EQ(bar.segments().size(), 4u);
  const WorldStatusBar::Segment& deck = bar.segments().back();
  EXPECT_EQ(deck.maxWidth, WorldStatusBar::kDeckMaxWidth);
  EXPECT_TRUE(deck.shown.endsWith(QChar(0x2026))) << deck.shown.toStdString();
  EXPECT_LE(WorldStatusBar::textWidth(deck.shown), WorldStatusBar::kDeckMaxWidth);
  EXPECT_EQ(bar.sizeFor(2000).width() <= WorldStatusBar::kMaxWidth, true);
  // 0.555 is 55.5 percent and must be rounded to 56; cutting off the fraction would give 55.
  EXPECT_EQ(WorldSettingsOverlay::percentText(0.555), QStringLiteral("56"));
  EXPECT_EQ(WorldSettingsOverlay::percentText(0.0), QStringLiteral("0"));
}

TEST_F(WorldOverlayScreenTest, AShopSellsWhatTheBalanceAffordsAndStaysOpenUntilItsCross) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  state.wallet.insert_or_assign("credits", 5.0);
  // The same potion stands at two prices, so the price is the one thing that tells the rows apart.
  // With 5 credits the first can just be paid, as an exact balance is enough, and the second at 6
  // cannot. Buying the first leaves 0, which closes that row as well.
  state.openShop({ShopEntry{"item", "health_potion", 5}, ShopEntry{"item", "health_potion", 6}});
  settle();
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_shop"}));
  auto* shop = shown<WorldShopOverlay>(kShopKey);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->rows().size(), 2u);
  EXPECT_FALSE(shop->rows()[1]->buyButton()->isTappable());
  const std::int64_t before = potions();
  tap(shop->rows()[0]->buyButton());
  settle();
  EXPECT_EQ(potions(), before + 1);
  EXPECT_EQ(state.wallet.at("credits"), 0.0);
  EXPECT_EQ(shown<WorldShopOverlay>(kShopKey), shop) << "the shop stays open";
  EXPECT_EQ(shop->moneyText(), QStringLiteral("\u27260"));
  EXPECT_FALSE(shop->rows()[0]->buyButton()->isTappable());
  // The dim does not close it; its cross does.
  tap(shop, QPoint(3, 3));
  settle();
  EXPECT_NE(shown<WorldShopOverlay>(kShopKey), nullptr);
  tap(shop->closeButton());
  settle();
  // The potion's gain notice is still running its few seconds over the world.
  EXPECT_EQ(world->overlays().shownKeys(), (std::vector<std::string>{"w_status", "w_acq", "w_hud"}));
}

TEST_F(WorldOverlayScreenTest, TheMenusAlchemyAsksBeforeItBreaksACardAndOnlyDisenchantDoes) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  CardModel imp;
  imp.id = "unit_imp";
  imp.name = "Fire Imp";
  imp.type = "unit";
  imp.rarity = "common";
  imp.karma = "black";
  state.allCards = {makeCardRef(imp)};
  // Two copies, so that breaking one leaves the card in the collection and the count shows that a
  // single copy was taken.
  state.collection = CardCollection(CardCollection::Counts{{"unit_imp", 2}});
  state.onHudButton(WorldHudAction::menu);
  settle();
  tap(shown<WorldMenuOverlay>(kMenuKey)->entryButton(WorldMenuEntry::alchemy));
  settle();
  auto* table = shown<WorldAlchemyOverlay>(kAlchemyKey);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->tiles().size(), 1u);

  // Both ways of not agreeing are tried, the cancel button and a dismissal. Either must leave two
  // copies and no materials before the answer that goes ahead is given.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    tap(table->tiles()[0]);
    settle();
    ConfirmDialog* asked = question();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->title(), QStringLiteral("Disenchant Fire Imp?"));
    EXPECT_EQ(asked->look().background, QColor::fromRgba(kDisenchantQuestionFill));
    if (cancel) {
      answer(*asked, 0);
    } else {
      asked->dismiss();
      settle();
      settle();
    }
    EXPECT_EQ(state.collection.count("unit_imp"), 2);
    EXPECT_TRUE(state.materials.empty());
  }
  tap(table->tiles()[0]);
  settle();
  ConfirmDialog* asked = question();
  ASSERT_NE(asked, nullptr);
  answer(*asked, 1);
  EXPECT_EQ(state.collection.count("unit_imp"), 1);
  EXPECT_EQ(world->messages()->text(), QStringLiteral("Disenchanted Fire Imp \u2192 +1 Arcane Dust, +1 Void Essence"));
  // The view is fetched again because the change of collection and materials may have rebuilt it.
  // The two chips are the two materials named in the message.
  table = shown<WorldAlchemyOverlay>(kAlchemyKey);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->materialChips().size(), 2u);
}

// Counts the paints of the widgets it watches, and the region painted of the first.
class PaintTally final : public QObject {
 public:
  // The list must not be empty, as its first widget is the one whose region is kept. Qt drops an
  // event filter when the filtering object is destroyed, so a tally needs no removal at the end of
  // its scope.
  explicit PaintTally(const std::vector<QWidget*>& widgets) : _first(widgets.front()) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  int paints = 0;
  QRegion firstPainted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      // The regions are joined over all paints, so one stray paint under a panel stays visible in
      // the sum however many clean ones follow.
      if (watched == _first) firstPainted += static_cast<QPaintEvent*>(event)->region();
    }
    // False lets the paint go on to the widget; the tally only watches, and true would swallow the
    // event.
    return false;
  }

 private:
  QObject* _first;
};

TEST(WorldPanelInside, OnlyAnOpaqueFillHidesAndOnlyClearOfItsCornersAndBorder) {
  // The box runs from 10.5 to 210.5 across and from 20.5 to 120.5 down. With the 1.5 border its
  // inside starts at x 12 and y 22, so (13, 70) and (110, 23) are hidden and (11, 70) is not. (20,
  // 30) is 9.5 from two edges and (200, 110) is 10.5 from the other two, both within a corner's
  // 16, so neither is hidden.
  const QRectF box(10.5, 20.5, 200, 100);
  const QRegion inside = opaqueInside(box, 16, 1.5, 0xFF161320);
  EXPECT_TRUE(inside.contains(QPoint(110, 70)));
  // The edges' middles are hidden up to the border, the corners' squares are not.
  EXPECT_TRUE(inside.contains(QPoint(13, 70)));
  EXPECT_FALSE(inside.contains(QPoint(11, 70)));
  EXPECT_TRUE(inside.contains(QPoint(110, 23)));
  EXPECT_FALSE(inside.contains(QPoint(20, 30)));
  EXPECT_FALSE(inside.contains(QPoint(200, 110)));
  EXPECT_TRUE((inside - QRegion(box.toAlignedRect())).isEmpty());
  // An alpha of F2 lets a little of the world through, so nothing beneath may be skipped. In the
  // box after it, two corners of 16 need 32 of a side that is 20 long, and no inside is left.
  EXPECT_TRUE(opaqueInside(box, 16, 1.5, 0xF21A1C24).isEmpty());
  EXPECT_TRUE(opaqueInside(QRectF(0, 0, 20, 20), 16, 1.5, 0xFF161320).isEmpty());
}

// The dust drifts beneath each panel of the world at every frame: the panel and all it holds are
// not painted again, and the world is painted only round the panel.
TEST_F(WorldOverlayScreenTest, WhatMovesBeneathAnOpaquePanelPaintsNeitherThePanelNorTheWorldThere) {
  WorldMapTestScreen* world = openSmallWorld();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  // Each row pairs the flag that opens a panel with the key its view is kept under, so one loop
  // body can serve them all. The keys only label the trace and find the view.
  const struct {
    bool WorldMapTestScreenState::*open;
    std::string_view key;
  } panels[] = {
      {&WorldMapTestScreenState::alchemyOpen, kAlchemyKey},
      {&WorldMapTestScreenState::cardsOpen, kCardsKey},
      {&WorldMapTestScreenState::menuOpen, kMenuKey},
      {&WorldMapTestScreenState::inventoryOpen, kInventoryKey},
      {&WorldMapTestScreenState::settingsOpen, kSettingsKey},
      {&WorldMapTestScreenState::confidantsOpen, kConfidantsKey},
  };
  for (const auto& [open, key] : panels) {
    SCOPED_TRACE(std::string(key));
    state.*open = true;
    state.notifyListeners();
    settle();
    QWidget* view = world->overlays().view(key);
    ASSERT_NE(view, nullptr);
    const auto* panel = dynamic_cast<const HidesWorld*>(view);
    ASSERT_NE(panel, nullptr);
    // The panel gives its region in its own coordinates; moving it by the view's position brings
    // it into the screen's, where the screen's own answer and the watched widgets are compared.
    const QRegion hidden = panel->worldHidden().translated(view->pos());
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(world->worldHidden(), hidden);

    // The world view has to come first, because the tally keeps the painted region of its first
    // widget alone. It is followed by those children of the panel that lie wholly in the hidden
    // region; one that sticks out may rightly be painted again.
    std::vector<QWidget*> watched{world->findChild<WorldView*>()};
    for (QWidget* child : view->findChildren<QWidget*>())
      if (child->isVisible() && (QRegion(QRect(child->mapTo(world, QPoint(0, 0)), child->size())) - hidden).isEmpty())
        watched.push_back(child);
    // Guards against an empty check: if hardly anything of the panel were watched, the paint count
    // would prove nothing about it.
    ASSERT_GT(watched.size(), 3u);
    // Made after the panel has settled, so the paints of its opening are not counted.
    PaintTally tally(watched);
    constexpr int kFrames = 30;
    for (int frame = 0; frame < kFrames; ++frame) settle(1);
    EXPECT_FALSE(tally.firstPainted.isEmpty()) << "the dust round the panel";
    EXPECT_FALSE(tally.firstPainted.intersects(hidden));
    EXPECT_LE(tally.paints, kFrames) << "the world alone, at most once a frame";

    // Each panel is closed before the next opens, since the screen's hidden region is expected to
    // equal that of the one open panel, and to be empty once it is gone.
    state.*open = false;
    state.notifyListeners();
    settle();
    EXPECT_TRUE(world->worldHidden().isEmpty());
  }
}

}  // namespace
}  // namespace zv::world
