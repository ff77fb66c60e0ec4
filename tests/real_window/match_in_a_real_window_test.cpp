#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/board_camera_viewport.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/game_mode_dialog.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/socket_slot_selection_dialog.h"
#include "screens/splash_screen.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/host_panel_button.h"

// A match against the computer played in a real window on X, with the window system's pointer
// moved over everything that is clicked: the pointer's enter, leave and hover events, which the
// offscreen platform never sends, reach the screens as they reach them under a person's hand.
namespace zv {
namespace {

using Names = std::vector<std::string>;

// Copies the shipped personality files into the sandbox's assets, under their asset paths.
void addShippedOpponents(MemoryAssetBundle& bundle) {
  LocalFileSystem disk;
  const auto root = test::sourceRoot();
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const std::string path = AIPersonalityManager::assetPath(id);
    bundle.add(path, disk.readText(root / path));
  }
}

// Every Qt warning of the run, as the console would show it.
std::vector<std::string>& qtWarnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

void keepQtWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) qtWarnings().push_back(message.toStdString());
}

// Where the journey leaves its pictures for a person to look at; never compared by a test.
std::filesystem::path matchPictureFolder() {
  std::filesystem::path folder = test::buildRoot() / "real_window_pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

// Virtual time the match may take before a wait gives up, in steps of 250 ms.
constexpr int kMatchStepCap = 20000;
// How often the pointer goes from a hand card onto CAST: a few in CI, where each costs the
// painting of some forty frames; ZV_REAL_WINDOW_CASTS asks for more (100 shows the crash gone).
int castsByPointer() {
  const int asked = qEnvironmentVariableIntValue("ZV_REAL_WINDOW_CASTS");
  return asked > 0 ? asked : 25;
}
// Steps of a glide from a hand card onto its popup's button.
constexpr int kGlideSteps = 10;

// A new player's way into a match through the routes as the game registers them, over the
// shipped cards and opponents in a database of their own, on virtual time, in a top-level window
// at the screen's corner.
class MatchInARealWindow : public test::RealWindowFixture {
 protected:
  MatchInARealWindow() {
    qtWarnings().clear();
    _previousHandler = qInstallMessageHandler(keepQtWarning);
    test::addShippedCards(sandbox.assets());
    addShippedOpponents(sandbox.assets());
    AIPersonalityManager::setInstance(nullptr);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
  }
  ~MatchInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AnimationConfig::instance().setSpeedMultiplier(1.0);
    qInstallMessageHandler(_previousHandler);
  }

  // Plays on, in steps of virtual time, until `reached` holds; false when it never did.
  bool waitUntil(const std::function<bool()>& reached, int steps = kMatchStepCap, std::int64_t stepMs = 250) {
    for (int i = 0; i < steps; ++i) {
      if (reached()) return true;
      scheduler.advanceBy(stepMs);
      scheduler.runMicrotasks();
      QApplication::processEvents();
    }
    return reached();
  }

  // The window opened on `first`; the main menu shown once its parts have risen in.
  void open(std::string_view first = "/main-menu") {
    SplashScreen::registerRoute(routes, context);
    MainMenuScreen::registerRoute(routes, context);
    DebugGameplayScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst(std::string(first));
    if (first == "/main-menu") advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt,
                                     Qt::MouseButton button = Qt::LeftButton) {
    ::testing::AssertionResult over = pointAt(widget, local);
    if (over) pointer.click(button);
    return over;
  }
  // A hand card tapped once: the hand tells a tap from a double tap after its interval.
  ::testing::AssertionResult clickHandCard(int index) {
    ::testing::AssertionResult over = clickOn(view()->hand()->cardBox(index));
    advance(HandAreaWidget::kDoubleTapMs + 3 * FrameTicker::kFrameIntervalMs);
    return over;
  }
  ::testing::AssertionResult clickCell(Position at) {
    if (view()->board()->camera() != nullptr) return ::testing::AssertionFailure() << "the board is in a camera";
    BoardCell* cell = view()->board()->grid()->cellAt(at);
    if (cell == nullptr) return ::testing::AssertionFailure() << "no cell " << at;
    ::testing::AssertionResult over = clickOn(cell);
    advance(3 * FrameTicker::kFrameIntervalMs);
    return over;
  }
  ::testing::AssertionResult clickBanner(MatchLayer layer, std::string_view button) {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view()->body().layerWidget(layer));
    if (banner == nullptr) return ::testing::AssertionFailure() << "no banner";
    const std::optional<MatchBannerWidget::Button> found = banner->button(button);
    if (!found) return ::testing::AssertionFailure() << "no button " << button;
    ::testing::AssertionResult over = clickOn(banner, found->rect.center().toPoint());
    advance(100);
    return over;
  }
  // A popup button takes presses: its own flag, as the popup's buttons keep the pointer for their hint.
  static bool isActive(const QWidget& button) {
    if (const auto* action = qobject_cast<const ActionButton*>(&button)) return action->spec().enabled;
    return button.isEnabled();
  }
  // The popup's button of that name, once the popup stands.
  QWidget* popupButton(const char* name) {
    for (int i = 0; i < 10; ++i) {
      if (QWidget* layer = view()->body().layerWidget(MatchLayer::selectionPopup); layer != nullptr)
        for (QWidget* button : layer->findChildren<QWidget*>(QString::fromLatin1(name)))
          if (button->isVisible()) return button;
      frame();
    }
    return nullptr;
  }

  DebugGameplayScreen* host() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  // The side panel's log as shown.
  InlineActionLogWidget* shownLog() const {
    // The log has no meta-object of its own: found by its name.
    for (QWidget* found : navigator->findChildren<QWidget*>(QStringLiteral("inlineActionLog")))
      if (auto* log = dynamic_cast<InlineActionLogWidget*>(found); log != nullptr && log->isVisible()) return log;
    return nullptr;
  }
  // A card picture of the log wholly inside the log's view, the newest first.
  static CardThumbnail* pictureInView(const InlineActionLogWidget& log) {
    const QWidget* view = log.list()->viewport();
    for (int i = log.entryCount() - 1; i >= 0; --i) {
      const InlineActionLogEntry* line = log.entry(i);
      for (const auto* pictures : {&line->rowThumbnails(), &line->listThumbnails()})
        for (CardThumbnail* picture : *pictures)
          if (view->rect().contains(QRect(picture->mapTo(view, QPoint()), picture->size()))) return picture;
    }
    return nullptr;
  }
  MatchScreenView* view() const { return host()->matchView(); }
  UnifiedGameController& controller() const { return *host()->controller(); }
  GameManager& engine() const { return *controller().gameManager; }
  GameState& match() const { return *engine().gameState; }
  PlayerState& human() const { return match().player1; }

  bool isHumansMainPhase() const {
    return match().phase == GamePhase::mainPhase && match().currentPlayer == Player::player1 &&
           engine().turnManager->hasActionCompleter() && !controller().announcingPhase &&
           !controller().showActivationOverlay && !controller().endTurnQueued &&
           engine().responseManager->activeWindow() == nullptr;
  }
  bool isHumansBattleTurn() const {
    const UnitRef acting = controller().battleTurnUnit;
    return acting && acting->owner == Player::player1 && engine().turnManager->isWaitingForBattleAction &&
           !controller().announcingPhase;
  }
  DiscardDialog* openDiscardDialog() const {
    for (QWidget* open : navigator->findChildren<QWidget*>(QStringLiteral("discardDialog")))
      if (auto* dialog = dynamic_cast<DiscardDialog*>(open); dialog != nullptr && dialog->isVisible()) return dialog;
    return nullptr;
  }

  // The shipped card of that id, as the match knows it.
  CardRef shipped(std::string_view id) {
    if (_catalogue.empty()) _catalogue = test::loadShippedCatalogue(sandbox);
    for (const CardRef& card : _catalogue)
      if (card->id == id) return card;
    ADD_FAILURE() << "no shipped card " << id;
    return nullptr;
  }
  // The card put into the person's hand, as a draw would, and the hand shown again.
  int giveCard(std::string_view id) {
    human().hand.push_back(shipped(id));
    controller().notifyListeners();
    advance(3 * FrameTicker::kFrameIntervalMs);
    return static_cast<int>(human().hand.size()) - 1;
  }
  int handIndexOf(std::string_view id) const {
    for (std::size_t i = 0; i < human().hand.size(); ++i)
      if (human().hand[i]->id == id) return static_cast<int>(i);
    return -1;
  }

  // From the main menu through the developer game's dialog to the mulligan.
  void startAMatch() {
    open();
    startAMatchFromTheMenu();
  }
  void startAMatchFromTheMenu() {
    auto* menu = dynamic_cast<MainMenuScreen*>(navigator->currentPage());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(clickOn(menu->developerGameButton()));
    advance(100);
    GameModeDialog* dialog = navigator->findChild<GameModeDialog*>();
    ASSERT_NE(dialog, nullptr);
    game_mode_dialog::SideChip* sun = nullptr;
    for (game_mode_dialog::SideChip* chip : dialog->sideChips())
      if (chip->label() == QStringLiteral("Sun (1st)")) sun = chip;
    ASSERT_TRUE(clickOn(sun));
    ASSERT_EQ(dialog->state().side(), PlayerSide::sun);
    ASSERT_TRUE(clickOn(dialog->startButton()));
    advance(600);
    ASSERT_EQ(navigator->routeNames(), (Names{"/main-menu", "/debug-gameplay"}));
    ASSERT_NE(host(), nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
          return host()->matchView() != nullptr && view()->body().layerWidget(MatchLayer::mulliganBanner) != nullptr;
        },
        400, 100));
    ASSERT_EQ(match().phase, GamePhase::mulligan);
  }

  // The champion and the castle on the first offered cells, then on to the person's main phase.
  void placeAndPlayOn() {
    ASSERT_EQ(match().phase, GamePhase::setup);
    ASSERT_TRUE(waitUntil([&] { return !engine().getValidChampionPositions().empty(); }, 100, 50));
    ASSERT_TRUE(clickCell(engine().getValidChampionPositions().front()));
    ASSERT_TRUE(waitUntil([&] { return human().championUnit != nullptr; }, 100, 50));
    ASSERT_TRUE(waitUntil([&] { return !engine().getValidCastlePositions().empty(); }, 100, 50));
    ASSERT_TRUE(clickCell(engine().getValidCastlePositions().front()));
    ASSERT_TRUE(waitUntil([&] { return human().castleUnit != nullptr; }, 100, 50));
    ASSERT_TRUE(waitUntil([&] { return isHumansMainPhase(); })) << "phase " << static_cast<int>(match().phase);
  }

  // A hand card clicked, the pointer moved straight onto its popup's button, and that pressed: the
  // popup must stand still under the moving pointer, the same widgets all the way.
  ::testing::AssertionResult castFromHand(int index, const char* buttonName = "castButton") {
    if (::testing::AssertionResult over = clickHandCard(index); !over) return over;
    QPointer<QWidget> button = popupButton(buttonName);
    if (button == nullptr) return ::testing::AssertionFailure() << "no " << buttonName << " in the popup";
    if (!isActive(*button))
      return ::testing::AssertionFailure() << buttonName << " is disabled: " << button->toolTip().toStdString();
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    pointer.glideTo(onButton, kGlideSteps);
    if (button == nullptr) return ::testing::AssertionFailure() << "the popup was built again under the pointer";
    if (!pointer.isOver(*button))
      return ::testing::AssertionFailure() << "under the pointer is " << pointer.describeUnder();
    pointer.click();
    advance(100);
    return ::testing::AssertionSuccess();
  }

  // The person's one answer to what the screen asks now, given by pointer; false when nothing asks.
  // Main phases end at once, battle turns wait, responses pass and the hand-limit dialog discards
  // its first cards.
  bool answerByPointer() {
    if (DiscardDialog* discard = openDiscardDialog(); discard != nullptr) {
      discardByPointer(*discard);
      return true;
    }
    for (const auto& [layer, button] : {std::pair{MatchLayer::responsePrompt, ResponsePrompt::kPass},
                                        std::pair{MatchLayer::standbyPrompt, StandbyPrompt::kContinue}}) {
      auto* banner = dynamic_cast<MatchBannerWidget*>(view()->body().layerWidget(layer));
      if (banner == nullptr || !banner->button(button) || !banner->button(button)->enabled) continue;
      EXPECT_TRUE(clickBanner(layer, button));
      return true;
    }
    if (isHumansBattleTurn()) {
      if (QWidget* wait = popupButton("waitButton"); wait != nullptr) {
        EXPECT_TRUE(clickOn(wait));
        advance(100);
        return true;
      }
      // The popup stands over the selected unit: a click on the unit brings it.
      EXPECT_TRUE(clickCell(controller().battleTurnUnit->position));
      return true;
    }
    if (isHumansMainPhase()) {
      EXPECT_TRUE(clickOn(host()->actionPanel()->endTurnButton()));
      advance(100);
      return true;
    }
    return false;
  }
  // Plays on by pointer until `reached` holds; false when the match ended or time ran out first.
  bool playUntil(const std::function<bool()>& reached) {
    for (int step = 0; step < kMatchStepCap; ++step) {
      if (reached()) return true;
      if (match().phase == GamePhase::gameOver) return false;
      if (answerByPointer()) continue;
      scheduler.advanceBy(200);
      scheduler.runMicrotasks();
      QApplication::processEvents();
    }
    return reached();
  }
  void discardByPointer(DiscardDialog& dialog) {
    for (int i = 0; !dialog.isChoiceComplete() && i < dialog.requiredCount() + 8; ++i) {
      if (!dialog.isSelected(i)) {
        EXPECT_TRUE(clickOn(&dialog, dialog.tileRect(i).center().toPoint()));
      }
    }
    EXPECT_TRUE(clickOn(&dialog, dialog.confirmButtonRect().center().toPoint()));
    advance(200);
  }

  // The unit of the person's that the match has under that card id.
  UnitRef ownUnit(std::string_view id) const {
    for (const UnitRef& unit : match().getPlayerUnits(Player::player1))
      if (unit->card->id == id) return unit;
    return nullptr;
  }
  // A cast unit's placement: the first lit cell.
  ::testing::AssertionResult placeOnFirstLitCell() {
    if (!waitUntil([&] { return controller().pendingPlacementCard != nullptr; }, 200, 50))
      return ::testing::AssertionFailure() << "the cast unit never waited for its cell";
    if (controller().state->deploymentPositions.empty()) return ::testing::AssertionFailure() << "no lit cell";
    return clickCell(controller().state->deploymentPositions.front());
  }
  // A spell or item cast at a unit: CAST, then the unit's cell.
  ::testing::AssertionResult castAt(std::string_view id, const UnitRef& target) {
    if (::testing::AssertionResult cast = castFromHand(handIndexOf(id)); !cast) return cast;
    if (!waitUntil([&] { return controller().state->spellTargetingCard != nullptr; }, 100, 50))
      return ::testing::AssertionFailure() << id << " never asked for its unit";
    if (!controller().state->isValidSpellTarget(target)) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << target->card->name << " at " << target->position << " is not among the targets:";
      for (const UnitRef& unit : controller().state->validSpellTargets)
        failure << " " << unit->card->name << " at " << unit->position;
      return failure;
    }
    return clickCell(target->position);
  }

  void savePicture(const std::string& name) {
    frame();
    const std::filesystem::path path = matchPictureFolder() / ("match_" + name + ".png");
    EXPECT_TRUE(navigator->grab().save(QString::fromStdString(path.string()))) << path;
  }
  bool logMentions(std::string_view text) const {
    const std::vector<GameAction> lines = match().actionLog->actions();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const GameAction& line) { return line.message.find(text) != std::string::npos; });
  }

  std::size_t warningsWith(std::string_view text) const {
    return static_cast<std::size_t>(
        std::count_if(qtWarnings().begin(), qtWarnings().end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  // Before the rest, so that it goes after them: the database, assets and preferences of the match.
  test::DatabaseSandbox sandbox;
  log::ScopedCapture logged;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(13)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;

 private:
  QtMessageHandler _previousHandler = nullptr;
  std::vector<CardRef> _catalogue;
};

// The pointer goes from a hand card straight up onto CAST, time after time, and each time the
// card is cast: leaving the card while its popup opens must neither rebuild the popup under the
// pointer nor start the rebuild again from inside its own leave.
TEST_F(MatchInARealWindow, CastingFromTheHandTimeAfterTimeByPointer) {
  ASSERT_NO_FATAL_FAILURE(startAMatch());
  ASSERT_TRUE(clickBanner(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand));
  ASSERT_NO_FATAL_FAILURE(placeAndPlayOn());
  // A spell that pays for itself and has no target: the casts need no board and never run dry.
  // The announcements play at their quickest, so that a cast costs little more than its moves.
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  constexpr std::string_view kWindfall = "spell_diamonds_windfall";
  for (int cast = 0, casts = castsByPointer(); cast < casts; ++cast) {
    human().flow = std::max(human().flow, 1);
    const int index = giveCard(kWindfall);
    const std::size_t handBefore = human().hand.size();
    ASSERT_TRUE(castFromHand(index)) << "cast " << cast;
    ASSERT_TRUE(waitUntil([&] { return isHumansMainPhase() && human().hand.size() < handBefore; }, 400, 50))
        << "cast " << cast << " never resolved";
    // The card that slid into the cast card's place is not selected.
    EXPECT_EQ(controller().state->selectedCard(), nullptr) << "cast " << cast;
  }
  EXPECT_EQ(warningsWith("Unexpected null receiver"), 0u);
}

// A start as the game makes it: the splash's sky under the pointer, a click while the stars align
// does nothing, the click once it asks for one plays the exit into the main menu, and from there a
// match against the computer begins.
TEST_F(MatchInARealWindow, FromTheSplashThroughTheMenuIntoAMatchByPointer) {
  ASSERT_NO_FATAL_FAILURE(open(SplashScreen::kRoute));
  auto* splash = dynamic_cast<SplashScreen*>(navigator->currentPage());
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(clickOn(splash));
  advance(100);
  EXPECT_TRUE(splash->isLoading());
  EXPECT_FALSE(splash->isExiting()) << "a click before the prompt starts nothing";
  ASSERT_TRUE(waitUntil([&] { return splash->isReady(); }, 40, FrameTicker::kFrameIntervalMs * 5));
  ASSERT_TRUE(clickOn(splash, QPoint(splash->width() / 4, splash->height() / 4)));
  advance(FrameTicker::kFrameIntervalMs);
  EXPECT_TRUE(splash->isExiting());
  advance(SplashScreen::kMainMenuDelayMs + CosmicFadePageRoute::kForwardMs + MainMenuScreen::kEntryMs);
  ASSERT_EQ(navigator->routeNames(), (Names{"/main-menu"}));
  ASSERT_NO_FATAL_FAILURE(startAMatchFromTheMenu());
  EXPECT_EQ(warningsWith("Unexpected null receiver"), 0u);
}

// A new player's whole match: the menu, the dialog, the mulligan hand looked at, the champion and
// castle placed, each kind of hand card cast, a socket, a 2×2 unit summoned, selected on each of its
// cells, moved and attacking, the hand-limit dialog, then the match played to its result and the
// way back to the menu, every click on what the pointer stands over.
TEST_F(MatchInARealWindow, AWholeMatchFromTheMenuAndBackByPointer) {
  ASSERT_NO_FATAL_FAILURE(startAMatch());
  // The mulligan hand can be looked at under the banner: each card clicked shows in the info panel.
  for (int i = 0; i < view()->hand()->cardCount(); ++i) {
    ASSERT_TRUE(clickHandCard(i)) << "mulligan card " << i;
    EXPECT_EQ(view()->infoPanel()->choice().view, InfoPanelView::handCard) << "mulligan card " << i;
    EXPECT_EQ(view()->infoPanel()->choice().card, human().hand[static_cast<std::size_t>(i)]) << i;
  }
  ASSERT_TRUE(clickBanner(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand));
  ASSERT_NO_FATAL_FAILURE(placeAndPlayOn());

  // A card the person cannot pay: the tile is dimmed and CAST, disabled, says why under the pointer.
  human().flow = 0;
  const int drakeCard = giveCard("unit_black_038");
  EXPECT_TRUE(view()->hand()->cardBox(drakeCard)->look().dimmed);
  ASSERT_TRUE(clickHandCard(drakeCard));
  QWidget* unpaid = popupButton("castButton");
  ASSERT_NE(unpaid, nullptr);
  EXPECT_FALSE(isActive(*unpaid));
  pointer.glideTo(unpaid->mapToGlobal(unpaid->rect().center()), kGlideSteps);
  EXPECT_TRUE(test::RealPointer::waitFor([] { return QToolTip::isVisible(); }, 3000)) << "no reason shown";
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Not enough Flow"));
  ASSERT_TRUE(clickHandCard(drakeCard));
  EXPECT_EQ(controller().state->selectedCard(), nullptr) << "a second click puts the card back";
  human().flow = 40;

  // A unit, then a spell and an item on it.
  giveCard("unit_black_024");
  ASSERT_TRUE(castFromHand(handIndexOf("unit_black_024")));
  ASSERT_TRUE(placeOnFirstLitCell());
  ASSERT_TRUE(waitUntil([&] { return ownUnit("unit_black_024") != nullptr && isHumansMainPhase(); }, 200, 50));
  const UnitRef rats = ownUnit("unit_black_024");
  giveCard("spell_clubs_iron_skin");
  ASSERT_TRUE(castAt("spell_clubs_iron_skin", rats));
  // The castle's aura buffs it already: the spell's own buff names its card.
  const auto ironSkinned = [&] {
    return std::any_of(rats->buffs.begin(), rats->buffs.end(),
                       [](const BuffDebuffInstance& buff) { return buff.sourceName == "Iron Skin"; });
  };
  ASSERT_TRUE(waitUntil([&] { return ironSkinned() && isHumansMainPhase(); }, 200, 50)) << "no buff";
  // The buffed unit clicked: its chip names the spell and says the buff ends with the turn.
  ASSERT_TRUE(clickCell(rats->position));
  const BuffDebuffInstance& ironSkin = *std::find_if(rats->buffs.begin(), rats->buffs.end(),
                                                     [](const auto& buff) { return buff.sourceName == "Iron Skin"; });
  const auto* ironSkinChip =
      view()->infoPanel()->findChild<QWidget*>(QStringLiteral("buffChip_") + QString::fromStdString(ironSkin.id));
  ASSERT_NE(ironSkinChip, nullptr) << "no chip for the Iron Skin buff";
  ASSERT_TRUE(pointAt(ironSkinChip));
  EXPECT_EQ(ironSkinChip->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("Iron Skin"));
  ASSERT_NE(ironSkinChip->findChild<QLabel*>(QStringLiteral("duration")), nullptr);
  EXPECT_EQ(ironSkinChip->findChild<QLabel*>(QStringLiteral("duration"))->text(), QStringLiteral("(EOT)"));
  EXPECT_TRUE(ironSkinChip->toolTip().endsWith(QStringLiteral("Duration: End of Turn")))
      << ironSkinChip->toolTip().toStdString();
  ASSERT_TRUE(clickCell(rats->position));
  // Only a champion has item slots.
  giveCard("item_iron_buckler");
  ASSERT_TRUE(castAt("item_iron_buckler", human().championUnit));
  ASSERT_TRUE(waitUntil([&] { return handIndexOf("item_iron_buckler") < 0 && isHumansMainPhase(); }, 200, 50));
  EXPECT_TRUE(logMentions("Iron Buckler")) << "the equip is in the action log";
  ASSERT_TRUE(clickCell(human().championUnit->position));
  savePicture("equipped_champion");
  ASSERT_TRUE(clickCell(human().championUnit->position));

  // A socket card into its first free slot, through the slot dialog.
  giveCard("socket_neutral_echo_chamber");
  ASSERT_TRUE(castFromHand(handIndexOf("socket_neutral_echo_chamber"), "socketButton"));
  auto* slots = navigator->findChild<SocketSlotSelectionDialog*>();
  ASSERT_NE(slots, nullptr);
  int free = 0;
  while (free < 5 && !slots->isSlotSelectable(free)) ++free;
  ASSERT_TRUE(clickOn(slots, slots->slotRowRect(free).center().toPoint()));
  ASSERT_TRUE(
      waitUntil([&] { return handIndexOf("socket_neutral_echo_chamber") < 0 && isHumansMainPhase(); }, 200, 50));

  // The 2×2 drake answers on every cell it covers.
  ASSERT_TRUE(castFromHand(handIndexOf("unit_black_038")));
  ASSERT_TRUE(placeOnFirstLitCell());
  ASSERT_TRUE(waitUntil([&] { return ownUnit("unit_black_038") != nullptr && isHumansMainPhase(); }, 200, 50));
  const UnitRef drake = ownUnit("unit_black_038");
  for (const Position& cell : drake->footprintAt(drake->position)) {
    ASSERT_TRUE(clickCell(rats->position));
    ASSERT_EQ(controller().state->selectedUnit(), rats);
    ASSERT_TRUE(clickCell(cell));
    EXPECT_EQ(controller().state->selectedUnit(), drake) << "a click on " << cell;
    EXPECT_EQ(view()->infoPanel()->choice().unit, drake) << "a click on " << cell;
  }

  // Over the hand limit: the debug section draws, and END TURN asks for the discard.
  while (human().hand.size() <= 7 && !human().deck.empty())
    ASSERT_TRUE(clickOn(host()->findChild<QWidget*>(QStringLiteral("debugDrawButton"))));
  ASSERT_TRUE(clickOn(host()->actionPanel()->endTurnButton()));
  ASSERT_TRUE(waitUntil([&] { return openDiscardDialog() != nullptr; }, 100, 50));
  discardByPointer(*openDiscardDialog());
  EXPECT_EQ(human().hand.size(), 6u);

  // The drake's battle turn: it leaves the base by its lit cells and attacks what it then reaches.
  ASSERT_TRUE(playUntil([&] { return isHumansBattleTurn() && controller().battleTurnUnit == drake; }));
  ASSERT_TRUE(clickCell(drake->footprintAt(drake->position).back()));
  QWidget* move = popupButton("moveButton");
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(isActive(*move)) << move->toolTip().toStdString();
  ASSERT_TRUE(clickOn(move));
  const std::vector<Position> reachable = engine().getValidMovePositions(drake);
  ASSERT_FALSE(reachable.empty()) << "the drake gets no cell to move to from " << drake->position;
  const Position from = drake->position;
  ASSERT_TRUE(clickCell(reachable.back()));
  ASSERT_TRUE(waitUntil([&] { return drake->position != from; }, 200, 50));
  ASSERT_TRUE(playUntil([&] { return match().phase == GamePhase::mainPhase; }) || match().phase == GamePhase::gameOver);

  // The side panel's log, long by now: a page back by a click on its bar's groove, a card picture in
  // it named once the pointer rests on it and shown in the info panel by a click.
  ASSERT_TRUE(playUntil([&] { return isHumansMainPhase(); }));
  advance(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 100);
  InlineActionLogWidget* log = shownLog();
  ASSERT_NE(log, nullptr);
  QScrollBar* bar = log->list()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible()) << "the log fits its panel after " << log->entryCount() << " lines";
  ASSERT_EQ(bar->value(), bar->maximum());
  ASSERT_TRUE(clickOn(bar, QPoint(bar->width() / 2, 2)));
  advance(100);
  EXPECT_EQ(bar->value(), std::max(0, bar->maximum() - bar->pageStep()));
  CardThumbnail* picture = pictureInView(*log);
  ASSERT_NE(picture, nullptr) << "no card picture in the log's view";
  ASSERT_TRUE(pointAt(picture));
  advance(CardThumbnail::kNameDelayMs + 3 * FrameTicker::kFrameIntervalMs);
  EXPECT_TRUE(picture->isNameShown());
  const CardRef pictured = picture->card();
  ASSERT_TRUE(clickOn(picture));
  advance(100);
  EXPECT_EQ(controller().state->viewingCard, pictured);

  // A quick spell answered in a response window after the turn ends: paid, gone from the hand to the
  // scrap pile and logged, so the copy cannot answer the next window.
  ASSERT_TRUE(playUntil([&] { return isHumansMainPhase(); }));
  human().flow = std::max(human().flow, 5);
  const CardRef insight = shipped("spell_diamonds_insight");
  human().hand.push_back(insight);
  controller().notifyListeners();
  advance(3 * FrameTicker::kFrameIntervalMs);
  ASSERT_TRUE(clickOn(host()->actionPanel()->endTurnButton()));
  advance(100);
  const std::string firstOffer = ResponsePrompt::activateId(0);
  ASSERT_TRUE(playUntil([&] {
    auto* prompt = dynamic_cast<MatchBannerWidget*>(view()->body().layerWidget(MatchLayer::responsePrompt));
    return prompt != nullptr && prompt->button(firstOffer) && prompt->button(firstOffer)->enabled;
  }));
  savePicture("quick_spell_offered");
  const auto copies = [](const std::vector<CardRef>& cards) {
    return std::count_if(cards.begin(), cards.end(),
                         [](const CardRef& card) { return card->id == "spell_diamonds_insight"; });
  };
  const auto inHand = copies(human().hand);
  const auto scrapped = copies(human().scrapPile);
  const int flowBefore = human().flow;
  ASSERT_TRUE(clickBanner(MatchLayer::responsePrompt, firstOffer));
  // The chain resolves and the window goes on; any further window is passed.
  ASSERT_TRUE(playUntil(
      [&] { return copies(human().scrapPile) > scrapped && engine().responseManager->activeWindow() == nullptr; }));
  savePicture("quick_spell_answered");
  EXPECT_EQ(copies(human().scrapPile), scrapped + 1) << "one copy went to the scrap pile";
  // The copy used left the hand; the card it drew may be another copy.
  EXPECT_LE(copies(human().hand), inHand);
  EXPECT_LT(human().flow, flowBefore) << "the spell was paid";
  EXPECT_TRUE(logMentions("Sudden Insight"));

  // The enemy champion, worn down to its last point in the fog, falls to a blow at every enemy.
  ASSERT_TRUE(playUntil([&] { return isHumansMainPhase(); }));
  const UnitRef enemyChampion = match().player2.championUnit;
  ASSERT_NE(enemyChampion, nullptr);
  enemyChampion->hp = 1;
  human().flow = std::max(human().flow, 5);
  giveCard("spell_clubs_battle_fury");
  ASSERT_TRUE(castFromHand(handIndexOf("spell_clubs_battle_fury")));
  ASSERT_TRUE(waitUntil([&] { return controller().winnerName.has_value(); }, 400, 50))
      << "the champion has " << enemyChampion->hp << " HP, the phase is " << static_cast<int>(match().phase);
  advance(500);
  // The lines since followed the log back to its newest.
  if (InlineActionLogWidget* logAtTheEnd = shownLog(); logAtTheEnd != nullptr) {
    const QScrollBar* endBar = logAtTheEnd->list()->verticalScrollBar();
    EXPECT_EQ(endBar->value(), endBar->maximum());
  }
  auto* banner = dynamic_cast<GameResultBanner*>(view()->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(clickOn(banner, banner->buttonRect(GameResultButton::back).center().toPoint()));
  advance(1000);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));

  // Nothing on the console that is not a real fault.
  EXPECT_EQ(warningsWith("Unexpected null receiver"), 0u);
  EXPECT_EQ(logged.count("onLocalAction is NULL"), 0u);
}

}  // namespace
}  // namespace zv
