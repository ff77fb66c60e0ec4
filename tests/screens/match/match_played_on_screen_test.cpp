/*
 * Drives the match screen with synthetic mouse, wheel and key input, and checks both the
 * controller's state and the painted pixels. open() builds a seeded controller, then a view over
 * it; close() takes them down in the opposite order, because the view refers to the controller.
 * The match's clock moves as the tests advance the scheduler, so they alternate input, scheduler
 * steps and Qt event processing. actOnce() picks an input from the present state, and playUntil()
 * repeats it until a test's condition holds. Helpers such as giveCard and putUnit edit the match
 * directly, then notify the listeners so the screen catches up before the next tap.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/board_camera_viewport.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/debug_section_widget.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "screens/match/widgets/socket_slot_selection_dialog.h"
#include "screens/match/widgets/socket_zones.h"
#include "support/casting_fixture.h"
#include "support/match_builder.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/widget_text_fit.h"

// A whole match against the computer played on the match screen by mouse input alone, as a person
// at the screen plays it: the hand kept, the champion and the castle placed on offered cells, END
// TURN in every main phase, WAIT in every battle turn, PASS on every response and the discard
// dialog answered, until the result banner.
namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

// Cheap, quick and hard-hitting units, and frail champions: the computer, which plays its cards,
// ends a match against a side that only waits in a few turns.
std::vector<CardRef> playedCatalogue() {
  std::vector<CardRef> cards;
  // The index goes into both name and id, so the 25 units count as different cards: "Raider 0" is
  // unit_raider_0 and "Raider 24" is unit_raider_24. With move 4 and a slash attack of 4 against
  // champions of 6 hp, two undiminished hits are enough to bring a champion down.
  for (int i = 0; i < 25; ++i)
    cards.push_back(unitCard("Raider " + std::to_string(i))
                        .id("unit_raider_" + std::to_string(i))
                        .hp(4)
                        .move(4)
                        .stats([](CardStats& stats) {
                          stats.slashAtk = 4;
                          stats.basicAttackManifests = {"slash"};
                        }));
  for (const char* name : {"Alder", "Birch"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(6).move(2));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  // The unit builder is reused for a card that is no unit: the type is overwritten and the unit
  // stats are dropped, so nothing of the builder's unit side stays in the relic.
  cards.push_back(unitCard("Orb").id("relic_orb").card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  }));
  return cards;
}

// A spell the person may answer a window with; holding one also makes the standby phase wait.
CardRef quickSpell() {
  return makeCardRef(CardModel{.id = "spell_flash_step",
                               .name = "Flash Step",
                               .type = "spell",
                               .effects = {CardEffect{.trigger = "quick", .effect = "draw", .value = 1}}});
}

// A spell with a cast cost of that kind ("sacrifice_units", "discard_cards").
CardRef costSpell(const std::string& name, const std::string& type) {
  // The fixture's spell is copied into a CardModel of its own before the cost is added, so the
  // card that castingSpell returned stays as it was. With count 1, a single discarded card or a
  // single sacrificed unit pays the cost, which lets the cases below finish the choice with one
  // tap.
  CardModel card = *test::castingSpell(name);
  card.castCost = CastCost{.type = type, .count = 1};
  return makeCardRef(std::move(card));
}

// A quick unit of the person's with one battle ability; it acts first in the battle phase.
CardRef battleAbilityUnit(const std::string& name, CardEffect ability) {
  // The trigger is overwritten whatever the caller passed, so callers describe just the effect.
  // Speed 9 puts the unit ahead of the speed 1 enemy that toBattleTurnOf sets beside it.
  ability.trigger = "battle_ability";
  return unitCard(name).id("unit_" + name).speed(9).hp(20).effect(std::move(ability));
}

// A witch whose battle ability hexes one enemy in reach: it waits for a target.
CardRef hexingWitch() {
  // Range 1 fits the way toBattleTurnOf sets up the fight: it looks for the enemy's cell one step
  // from the unit first, so the target is in reach without a move. The effect leaves a debuff
  // named Hex, which is what the case that completes the ability looks for.
  return battleAbilityUnit("Witch",
                           CardEffect{.effect = "apply_debuff",
                                      .target = std::string("target_enemy"),
                                      .valueMap = Json{{"name", "Hex"}, {"stats", Json{{"atk", -1}}}, {"range", 1}}});
}

// A unit with one ability for the main phase.
CardRef activatedAbilityUnit(const std::string& name, CardEffect ability) {
  // As in battleAbilityUnit, the trigger is forced here. Speed and hp stay at the builder's
  // values, since these units are used in the main phase they are put down in and need not live
  // through a battle.
  ability.trigger = "activated_ability";
  return unitCard(name).id("unit_" + name).effect(std::move(ability));
}

// The last turn number at which the played-through tests still go on. A match that has not ended
// by then fails the first test's game over check instead of running on to the step cap.
constexpr int kPlayedTurnCap = 40;
// Virtual time the match may take, in steps of 50 ms.
constexpr int kPlayedStepCap = 40000;

// How a case's match is made: the board's size, and whether the side panel is the match host's own
// (with its developer section) or the plain one of the status panel, the inline log and END TURN.
struct PlayedSetup {
  // Fifteen cells a side is the size the searches over rows and columns in the tests count on. The
  // camera cases ask for 20, because they need a board that is shown through a
  // BoardCameraViewport.
  int boardSize = 15;
  // Selects which builder open() hands to the view, and with it which of the fixture's panel
  // pointers get set: hostPanel when true, statusPanel and logPanel when false.
  bool hostPanel = false;
  // Below about 1900 px the socket slots are too narrow for their switches.
  QSize size{1280, 800};
};

// Owns one match at a time. The scheduler, the frame ticker and the settings come from
// ScreenFixture, and open() may be called repeatedly within one test, each call replacing the
// match before it.
class MatchPlayedOnScreen : public test::ScreenFixture {
 protected:
  // The portrait controller is a process-wide instance, so it is bound to this fixture's scheduler
  // before a view exists that could use it, and is reset again in the destructor.
  MatchPlayedOnScreen() { PlayerPortraitVfxController::configureInstance(scheduler); }

  // close() comes first, while the shared instances are still configured, because tearing down the
  // view and the controller may still reach them. Resetting the instances afterwards keeps one
  // test's configuration from carrying over into the next.
  ~MatchPlayedOnScreen() override {
    close();
    AnimationConfig::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // The order matters. The view goes first because it holds a reference to the controller; then
  // the controller is disposed and the scheduler drained, so that work still queued runs while the
  // controller object exists; only then is it freed. Calling this with nothing open is harmless,
  // since reset() on an empty pointer does nothing and the controller part is skipped.
  void close() {
    view.reset();
    if (controller) {
      controller->dispose();
      scheduler.runUntilIdle();
      controller.reset();
    }
    // The panels were widgets inside the view and went with it, so the pointers are cleared here
    // to keep a later test step from using a deleted widget. The counters restart too, which makes
    // them count for one match.
    statusPanel = nullptr;
    logPanel = nullptr;
    enemy = nullptr;
    hostPanel = nullptr;
    inputs = {};
    panelChanges = 0;
  }

  // A new seeded match, initialised without running the pre-battle intro's time, with the screen
  // shown over it.
  void open(PlayedSetup setup = {}) {
    // Starting with close() lets a test call open() in a loop, as the input cases do, without two
    // matches sharing the scheduler.
    close();
    GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
    // The board size in the configuration is paired with the customMap switch, so both are set
    // even for the default of 15.
    config.customMap = true;
    config.customBoardSize = setup.boardSize;
    logSink = std::make_shared<log::CapturingSink>();
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{.gameManager =
                                         GameManagerOptions{.logSink = logSink, .sound = makeSilentVfxSound()}});
    // The seed is fixed before initialize is spawned, so that the set-up can already draw from it
    // and repeated runs see the same match. Another seed, or another catalogue, would change which
    // cards are dealt and how the computer's turns go.
    controller->randomSeed = 11;
    tasks.spawn(controller->initialize(playedCatalogue()), "initialize");
    // Loading is given at most 1000 virtual milliseconds and the loop stops at the first one where
    // isLoading has cleared. Steps of 1 ms keep the overshoot small, so hardly any of the intro's
    // own time is used up before the view exists.
    for (int i = 0; i < 1000 && controller->isLoading; ++i) scheduler.advanceBy(1);
    ASSERT_FALSE(controller->isLoading);
    ASSERT_FALSE(controller->errorMessage);
    ActionPanelBuilder panel = setup.hostPanel ? hostPanelBuilder() : plainPanelBuilder();
    // The view is built once loading is over, because the plain panel's builder dereferences the
    // controller's state and its action log. The builder also captures the fixture, so the view
    // must not outlive it.
    view = std::make_unique<MatchScreenView>(*controller, MatchScreenViewServices{frames, settings}, std::move(panel));
    view->resize(setup.size);
    ASSERT_TRUE(test::showExposed(*view));
    // The intro starts right after the set-up has come back.
    for (int i = 0; i < 100 && !controller->showingPreBattleIntro; ++i) scheduler.advanceBy(1);
    QApplication::processEvents();
    // The screen shows it at its next frame.
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
  }

  // The match host's own side panel.
  ActionPanelBuilder hostPanelBuilder() {
    // The panel is created under the parent in the request, which takes ownership by Qt's rules;
    // the fixture keeps a plain pointer so that tests can reach its buttons. The two callbacks are
    // empty, so whatever the panel asks for through them has no effect in these tests.
    return [this](const ActionPanelRequest& request) -> QWidget* {
      hostPanel = new DebugGameplayActionPanel(
          *controller, frames, [] {}, [] {}, request.parent);
      hostPanel->resize(request.size);
      // Passing the panel as the receiver ends the connection when the panel is destroyed, so the
      // body cannot call refresh() on a deleted panel during teardown.
      QObject::connect(&request.body, &UnifiedGameScreenBody::controllerChanged, hostPanel,
                       &DebugGameplayActionPanel::refresh);
      return hostPanel;
    };
  }

  // The status panel, the inline log and END TURN, as the hosts have them.
  ActionPanelBuilder plainPanelBuilder() {
    // The widgets are all children of box, and box belongs to the request's parent, so the stored
    // pointers are borrowed and last as long as the view. The log gets stretch 1 and the other two
    // none, so it takes the height left over between the status panel and the button.
    return [this](const ActionPanelRequest& request) -> QWidget* {
      auto* box = new QWidget(request.parent);
      box->setObjectName(QStringLiteral("hostActionPanel"));
      auto* layout = new QVBoxLayout(box);
      auto* status = new GameStatusPanel(frames, statusInputs(), box);
      statusPanel = status;
      layout->addWidget(status);
      logPanel = new InlineActionLogWidget(*controller->state->actionLog, *controller->state, frames, box);
      layout->addWidget(logPanel, 1);
      auto* endTurn = new QPushButton(QStringLiteral("END TURN"), box);
      // This name is how actOnce and tapEndTurn find the button. Renaming it would leave them
      // without a button in the person's main phase.
      endTurn->setObjectName(QStringLiteral("endTurnButton"));
      QObject::connect(endTurn, &QPushButton::clicked, box, [this] { controller->endTurn(); });
      layout->addWidget(endTurn);
      // The status panel keeps a snapshot of inputs, so each change has to hand it a new one. The
      // count next to it lets a test prove that changes really reached the panel and that its
      // final text is not just left from construction.
      QObject::connect(&request.body, &UnifiedGameScreenBody::controllerChanged, status, [this, status] {
        ++panelChanges;
        status->setInputs(statusInputs());
      });
      return box;
    };
  }

  // Built anew from the controller at each call: once for the panel's construction and again on
  // each controllerChanged. Only a current controller makes sense here, so it must not be called
  // between matches.
  GameStatusInputs statusInputs() const {
    return GameStatusInputs{
        .gameState = controller->gameState(), .mode = GameStatusMode::playerVsAi, .humanPlayer = Player::player1};
  }

  // A press and release at a point of the view, delivered to the widget the window finds there,
  // then the frame at which the screen shows its answer: a person's next input never comes sooner.
  void tapAt(QPoint point) {
    // The receiver is looked up by position, so a widget lying over the intended one gets the
    // click, just as it would on the real screen. childAt returns null where no child covers the
    // point, and then the view itself is the receiver. The point is converted to the receiver's
    // own coordinates, because that is what mouseClick expects.
    QWidget* target = view->childAt(point);
    if (target == nullptr) target = view.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view.get(), point));
    // Scheduler work started by the click runs first, then the Qt events it posted, then one frame
    // and the events of that frame. A caller may therefore look at the state straight after a tap,
    // although something that needs more than one frame, such as a popup's placement, still calls
    // for settle().
    scheduler.runMicrotasks();
    QApplication::processEvents();
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
  }
  // Takes a point in the widget's own coordinates. The widget has to be a descendant of the view,
  // as mapTo requires; content inside the camera's scene is not, which is why tapCell converts by
  // another route.
  void tapWidget(QWidget* widget, QPointF at) { tapAt(widget->mapTo(view.get(), at.toPoint())); }

  // On a board the camera shows, the cell lies in the camera's scene: the tap lands where the camera
  // shows the cell.
  void tapCell(const Position& cell) {
    BoardCell* box = view->board()->grid()->cellAt(cell);
    ASSERT_NE(box, nullptr) << cell;
    const QPoint centre = box->rect().center();
    BoardCameraViewport* camera = view->board()->camera();
    // Without a camera the cell is an ordinary descendant of the view and can be mapped directly.
    if (camera == nullptr) return tapWidget(box, QPointF(centre));
    // The climb ends at the widget without a parent, the root of what the camera shows. The cell's
    // centre is expressed in that root's coordinates, contentToViewport applies the camera's
    // present pan and zoom, and the result is a point on the camera, which does lie in the view.
    QWidget* content = box;
    while (content->parentWidget() != nullptr) content = content->parentWidget();
    tapWidget(camera, camera->contentToViewport(QPointF(box->mapTo(content, centre))));
  }
  // Returns false without sending anything when the layer holds no banner, the banner lacks that
  // button, or the button is disabled. That is what lets actOnce try one prompt after another and
  // count only the taps it really made.
  bool tapBannerButton(MatchLayer layer, std::string_view id) {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(layer));
    if (banner == nullptr) return false;
    const std::optional<MatchBannerWidget::Button> button = banner->button(id);
    if (!button || !button->enabled) return false;
    tapWidget(banner, button->rect.center());
    return true;
  }
  // Several widgets may share a name while one replaces another, so hidden ones are skipped and
  // the first visible one in findChildren order is taken. Visibility is judged relative to the
  // view, so a widget inside a hidden container does not count.
  QWidget* shown(const char* name) const {
    for (QWidget* widget : view->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (widget->isVisibleTo(view.get())) return widget;
    return nullptr;
  }

  // One look at the screen and the one input a person would give it now; false when nothing asks
  // for input.
  bool actOnce() {
    // The checks run from the most pressing to the least: a dialog or a prompt that holds up the
    // match comes before the board, and END TURN comes last. Moving END TURN up would end turns
    // over an open question. Returning false means the caller has to let time pass, while true
    // means a tap has already advanced it.
    GameManager& engine = *controller->gameManager;
    const GameState& match = *engine.gameState;
    // A closed dialog may linger until it is deleted: the one shown is the one to answer.
    DiscardDialog* discard = nullptr;
    for (QWidget* open : view->findChildren<QWidget*>(QStringLiteral("discardDialog")))
      if (auto* dialog = dynamic_cast<DiscardDialog*>(open); dialog != nullptr && dialog->isVisible()) discard = dialog;
    if (discard != nullptr) {
      // Tiles are tapped from index 0 until the dialog reports a complete choice, skipping those
      // already selected, since a second tap could take one back. With two cards required, tiles 0
      // and 1 normally suffice; the bound would then be 10 tries, so a dialog that ignores taps
      // ends the loop instead of hanging the test.
      for (int i = 0; !discard->isChoiceComplete() && i < discard->requiredCount() + 8; ++i)
        if (!discard->isSelected(i)) tapWidget(discard, discard->tileRect(i).center());
      tapWidget(discard, discard->confirmButtonRect().center());
      ++inputs.discards;
      return true;
    }
    // The comma expression counts the tap and yields true. It is evaluated only after the tap was
    // made, so the counters hold inputs that were sent, not inputs that were considered.
    if (tapBannerButton(MatchLayer::responsePrompt, ResponsePrompt::kPass)) return ++inputs.passes, true;
    if (tapBannerButton(MatchLayer::standbyPrompt, StandbyPrompt::kContinue)) return ++inputs.standbys, true;
    if (tapBannerButton(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand)) return ++inputs.keeps, true;
    // Nothing is placed while an announcement, a relic activation or an activation overlay is up.
    // The function then falls through to false and the caller's clock carries the match past it.
    if (match.phase == GamePhase::setup && !controller->announcingPhase && !controller->relicActivationActive &&
        !controller->showActivationOverlay) {
      const SetupSubPhase step = engine.setupSubPhase();
      // An empty list of offered cells means the match is not ready for this placement, so no tap
      // is made and front() is not called on an empty list. One champion and one castle make the
      // two set-up taps the first test expects.
      if (step == SetupSubPhase::placeChampion && !engine.getValidChampionPositions().empty()) {
        tapCell(engine.getValidChampionPositions().front());
        return ++inputs.setupTaps, true;
      }
      if (step == SetupSubPhase::placeCastle && !engine.getValidCastlePositions().empty()) {
        tapCell(engine.getValidCastlePositions().front());
        return ++inputs.setupTaps, true;
      }
    }
    const UnitRef acting = controller->battleTurnUnit;
    // With the popup up, WAIT is tapped. With no popup and no selection, the unit is tapped to
    // bring the popup up, which is not counted as an input. With a selection but no popup yet,
    // neither branch acts, and the match gets time to place it.
    if (acting && acting->owner == Player::player1 && engine.turnManager->isWaitingForBattleAction) {
      if (QWidget* wait = shown("waitButton")) {
        tapWidget(wait, QPointF(wait->rect().center()));
        return ++inputs.waits, true;
      }
      // The popup stands over the selected unit: a tap on its cell selects it.
      if (!controller->state->selectedUnit()) {
        tapCell(acting->position);
        return true;
      }
    }
    // hasActionCompleter tells that the turn loop has really stopped for the person, and
    // endTurnQueued that an earlier tap is still being worked off. Without the second test the
    // same turn could be ended twice.
    if (match.phase == GamePhase::mainPhase && match.currentPlayer == Player::player1 &&
        engine.turnManager->hasActionCompleter() && !controller->endTurnQueued) {
      QWidget* endTurn = shown("endTurnButton");
      tapWidget(endTurn, QPointF(endTurn->rect().center()));
      return ++inputs.endTurns, true;
    }
    return false;
  }

  // Plays on as a person does (see actOnce) until `reached` holds; false when it never did.
  bool playUntil(const std::function<bool()>& reached) {
    // The condition is tested before anything is tapped, so a wait for the main phase returns with
    // END TURN still untouched. It is also tested before the game over exit, which lets a caller
    // wait for game over itself and get true. Idle steps take 200 ms, so 40000 of them would cover
    // 8000 virtual seconds; steps that tap advance the clock by a frame at least.
    for (int step = 0; step < kPlayedStepCap; ++step) {
      if (reached()) return true;
      if (controller->gameManager->gameState->phase == GamePhase::gameOver) return false;
      if (actOnce()) continue;
      // Nothing the person answers runs against the clock, so longer steps paint less often.
      scheduler.advanceBy(200);
      QApplication::processEvents();
    }
    // The last step may have brought the condition about after the loop's final test, so it is
    // asked once more.
    return reached();
  }

  // The person's main phase, its banners gone and the turn loop waiting for the person.
  bool isHumansMainPhase() const {
    // The announcement and the activation overlay are ruled out too, because tests tap cards and
    // cells right after this holds and nothing may lie over the board then.
    const GameManager& engine = *controller->gameManager;
    return engine.gameState->phase == GamePhase::mainPhase && engine.gameState->currentPlayer == Player::player1 &&
           engine.turnManager->hasActionCompleter() && !controller->announcingPhase &&
           !controller->showActivationOverlay && !controller->endTurnQueued;
  }
  // A battle turn of one of the person's units, waiting for its action.
  bool isHumansBattleTurn() const {
    // This holds for whichever of the person's units is acting, the champion included. A test that
    // cares about one unit also compares battleTurnUnit, as toBattleTurnOf does.
    const UnitRef acting = controller->battleTurnUnit;
    return acting && acting->owner == Player::player1 &&
           controller->gameManager->turnManager->isWaitingForBattleAction && !controller->announcingPhase;
  }

  // A reference into the running match. It becomes invalid at the next open(), so a test fetches
  // it anew instead of keeping it across matches.
  PlayerState& human() { return controller->gameManager->gameState->player1; }
  // A card given to the person's hand, as a draw would, and shown.
  int giveCard(const CardRef& card) {
    // The card goes straight to the end of the hand without taking one from the deck. The index
    // returned is therefore the last one: a hand of five becomes six and the result is 5, ready
    // for tapHandCard. The notification and the frame come before the return because the hand must
    // already show the card when it is tapped.
    human().hand.push_back(card);
    controller->notifyListeners();
    settle(FrameTicker::kFrameIntervalMs);
    return static_cast<int>(human().hand.size()) - 1;
  }
  // A card set in one of the side's slots as if socketed on an earlier turn, and shown.
  void setInSlot(const CardRef& card, int slot, bool faceUp, Player owner = Player::player1) {
    // The card passes through the side's hand before socketCard is called on it, so the slot is
    // filled by the match's own operation and a refusal shows up as a failed assertion. Cases use
    // the owner argument to fill the computer's slots, which no input of the person's could do.
    PlayerState& side = controller->gameManager->gameState->getPlayerState(owner);
    side.hand.push_back(card);
    ASSERT_TRUE(side.socketCard(card, slot, 0, faceUp));
    controller->notifyListeners();
    settle(FrameTicker::kFrameIntervalMs);
  }
  // The nearest cell to `from`, by steps, where the card's unit may stand.
  std::optional<Position> freeCellNear(Position from, const CardRef& card) const {
    const GameState& match = *controller->gameManager->gameState;
    // The probe belongs to player 1 even when putUnit is placing an enemy. It is used only to
    // choose a cell; placeUnit still decides about the real unit, and putUnit reports a refusal.
    const UnitRef probe = makeUnit(card, std::string(), Player::player1, from);
    // Walks outward in rings of equal step distance, so the first hit is a nearest one. For steps
    // = 2, dr = -2 gives column offset 0, dr = -1 gives 1 and -1, and dr = 0 gives 2 and -2. At
    // the tips of a ring both offsets are 0 and the same cell is asked twice, which does no harm.
    // Cells past the edge are also offered to canPlaceUnit. The starting cell itself is not tried.
    for (int steps = 1; steps <= 6; ++steps)
      for (int dr = -steps; dr <= steps; ++dr)
        for (const int dc : {steps - std::abs(dr), std::abs(dr) - steps}) {
          const Position cell{from.row + dr, from.col + dc};
          if (match.canPlaceUnit(*probe, cell)) return cell;
        }
    return std::nullopt;
  }
  // A unit on the board as if summoned on an earlier turn, next to `near`, and shown.
  UnitRef putUnit(const CardRef& card, std::optional<Player> owner, Position near) {
    GameState& match = *controller->gameManager->gameState;
    const std::optional<Position> cell = freeCellNear(near, card);
    // ADD_FAILURE records the failure but does not stop the test, so the null result has to be
    // checked by the caller.
    if (!cell) {
      ADD_FAILURE() << "no room near " << near;
      return nullptr;
    }
    // The owner may be absent, which makes a neutral unit. The prefix goes into the generated
    // instance id, so units made from the same card still have different ids.
    const std::string prefix = owner ? std::string(kPlayerTable.name(*owner)) + "_unit" : std::string("neutral_unit");
    UnitRef unit = makeUnit(card, match.generateInstanceId(prefix), owner, *cell);
    if (!match.placeUnit(unit, *cell)) {
      ADD_FAILURE() << "the match refused a unit at " << *cell;
      return nullptr;
    }
    // The unit was put down without a summon, so the person's vision is computed here by hand. It
    // has to come before the notification, or the frame drawn next would show the board with the
    // old vision.
    match.calculateVision(Player::player1);
    controller->notifyListeners();
    settle(FrameTicker::kFrameIntervalMs);
    return unit;
  }
  // Beside the person's champion.
  UnitRef putOwnUnit(const CardRef& card) { return putUnit(card, Player::player1, human().championUnit->position); }
  void tapEndTurn() {
    // Unlike actOnce, this reports a missing button, because the callers count on being in the
    // person's main phase.
    QWidget* endTurn = shown("endTurnButton");
    ASSERT_NE(endTurn, nullptr);
    tapWidget(endTurn, QPointF(endTurn->rect().center()));
  }
  // The person's quick unit of that card beside its champion and an enemy beside the unit, then the
  // match played on to the unit's battle turn; null when it never came.
  UnitRef toBattleTurnOf(const CardRef& card) {
    // Must be called in the person's main phase with the champion on the board. The enemy gets 30
    // hp so that it outlasts the exchange, and speed 1 so that the quicker unit has its turn
    // first. While waiting, playUntil answers prompts and taps WAIT for other units of the
    // person's, so only the named unit reaches the test with its turn unused.
    const UnitRef unit = putOwnUnit(card);
    if (unit == nullptr) return nullptr;
    enemy = putUnit(unitCard("Target").id("unit_target").hp(30).speed(1), Player::player2, unit->position);
    tapEndTurn();
    if (!playUntil([&] { return isHumansBattleTurn() && controller->battleTurnUnit == unit; })) {
      ADD_FAILURE() << "the unit's battle turn never came";
      return nullptr;
    }
    // The popup for the acting unit needs a few frames before its buttons can be found.
    settle();
    return unit;
  }
  // The question behind tapBannerButton without the tap. It serves as a playUntil condition: since
  // the condition is tested before actOnce, the prompt is still open when the test gets control,
  // not already passed or continued.
  bool bannerOffers(MatchLayer layer, std::string_view id) const {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(layer));
    if (banner == nullptr) return false;
    const std::optional<MatchBannerWidget::Button> button = banner->button(id);
    return button && button->enabled;
  }
  // A link of the person's from the card stands on the open window's chain or on one resolved.
  bool chainedByPerson(const CardRef& card) const {
    // Whether the chain has resolved by the time of the check depends on timing, so both places
    // are searched. A link counts when the person activated it and its effect comes from this very
    // card; a link without an effect is skipped.
    const ResponseManager& responses = *controller->gameManager->responseManager;
    std::vector<Chain> chains = responses.chainManager.chainHistory();
    if (const auto& window = responses.activeWindow(); window != nullptr && window->chain)
      chains.push_back(*window->chain);
    for (const Chain& chain : chains)
      for (const ChainLinkRef& link : chain.links)
        if (link->activatingPlayer == Player::player1 && link->effect && link->effect->sourceCard == card) return true;
    return false;
  }
  // Keeps the order of findChildren, on which a caller relies when it picks the second cost button
  // by index.
  std::vector<QWidget*> shownAll(const char* name) const {
    std::vector<QWidget*> found;
    for (QWidget* widget : view->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (widget->isVisibleTo(view.get())) found.push_back(widget);
    return found;
  }
  // A single tap, told from a double tap once the hand's interval has passed.
  void tapHandCard(int index) {
    // cardBox is asked anew at each call, because the hand may have been rebuilt since the last
    // one.
    QWidget* box = view->hand()->cardBox(index);
    ASSERT_NE(box, nullptr) << index;
    tapWidget(box, QPointF(box->rect().center()));
    settle(HandAreaWidget::kDoubleTapMs + FrameTicker::kFrameIntervalMs);
  }
  // Time for what an input opens (a popup is placed after a frame).
  void settle(std::int64_t ms = 3 * FrameTicker::kFrameIntervalMs) {
    // Time goes by frame by frame with events processed in between, so animations and deferred
    // layout run as on a live screen. A duration that is no whole number of frames is rounded up
    // to the next one, and zero does nothing.
    for (std::int64_t passed = 0; passed < ms; passed += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  void tapShown(const char* name) {
    // Waiting before the lookup lets calls be chained: one tap opens a popup, the next call finds
    // its button. Looking first would miss a popup that has not been placed yet.
    settle();
    QWidget* widget = shown(name);
    ASSERT_NE(widget, nullptr) << name;
    tapWidget(widget, QPointF(widget->rect().center()));
  }
  SocketSlotView* ownSlot(int index) const {
    // Null when the panel has no zones for the person, so callers assert on the result before they
    // ask for a rectangle.
    SocketZones* zones = view->playerPanel()->socketZones(Player::player1);
    return zones != nullptr ? zones->slot(index) : nullptr;
  }
  // A pan key held for `frames` frames on the board's camera.
  void holdKey(Qt::Key key, int frames) {
    BoardCameraViewport* camera = view->board()->camera();
    ASSERT_NE(camera, nullptr);
    // The key goes straight to the camera, whatever widget has the focus. The camera is meant to
    // move during the frames between press and release, so the frame count sets how far it goes;
    // the release stops it before the next key is tried.
    QTest::keyPress(camera, key);
    for (int i = 0; i < frames; ++i) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
    QTest::keyRelease(camera, key);
    QApplication::processEvents();
  }

  // Filled in by actOnce alone, so taps that a test makes itself do not appear here. The first
  // test compares keeps and set-up taps with exact numbers and prints others when the match does
  // not end.
  struct Inputs {
    int keeps = 0;
    int setupTaps = 0;
    int endTurns = 0;
    int waits = 0;
    int passes = 0;
    int standbys = 0;
    int discards = 0;
  };

  // Receives the match's log through the game manager's options. open() replaces it with a new
  // one, so the lines belong to the current match.
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  // Declared before the view, so that even without close() the view would be destroyed first,
  // members being destroyed in reverse order.
  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<MatchScreenView> view;
  // The controller's asynchronous initialize runs in this scope, and open() advances the scheduler
  // until it has finished loading.
  TaskScope tasks;
  Inputs inputs;
  // Counts the controllerChanged signals that reached the plain panel. With the host's panel it
  // stays 0, as that builder does not touch it.
  int panelChanges = 0;
  // The side panel's pieces have no meta-object of their own, so they are kept, not looked up.
  GameStatusPanel* statusPanel = nullptr;
  // Like statusPanel, set only by the plain panel's builder; null while the host's panel is in
  // use.
  InlineActionLogWidget* logPanel = nullptr;
  // Null unless the match was opened with hostPanel = true. Cases that use its buttons therefore
  // name that setup.
  DebugGameplayActionPanel* hostPanel = nullptr;
  // The enemy `toBattleTurnOf` set beside the unit.
  UnitRef enemy;
};

// Checks the whole route once: the match has to end, the banner has to agree with the match's
// winner, and the side panel must have kept up. The loop is written out instead of using playUntil
// because it needs the turn cap and smaller idle steps.
TEST_F(MatchPlayedOnScreen, FromTheIntroToTheResultBannerByTapsAlone) {
  open();
  ASSERT_TRUE(controller->showingPreBattleIntro);
  EXPECT_NE(view->body().preBattleIntroWidget(), nullptr);
  const GameState& match = *controller->gameManager->gameState;
  int steps = 0;
  // Three limits end the loop: game over, a turn number above 40, or 40000 steps. Only the first
  // is a success, and the assertion after the loop tells them apart with the turn and step
  // numbers.
  for (; steps < kPlayedStepCap && match.phase != GamePhase::gameOver && match.turnNumber <= kPlayedTurnCap; ++steps) {
    // A tap has already advanced the scheduler by a frame, so the extra 50 ms are for the rounds
    // where nobody was asked for anything.
    if (actOnce()) continue;
    scheduler.advanceBy(50);
    QApplication::processEvents();
  }
  // The banner stands once its layer is made.
  for (int i = 0; i < 100 && view->body().layerWidget(MatchLayer::resultBanner) == nullptr; ++i) {
    scheduler.advanceBy(50);
    QApplication::processEvents();
  }
  const TurnManager& turns = *controller->gameManager->turnManager;
  if (match.phase != GamePhase::gameOver) {
    const std::size_t from = logSink->lines.size() > 40 ? logSink->lines.size() - 40 : 0;
    for (std::size_t i = from; i < logSink->lines.size(); ++i) std::cerr << logSink->lines[i].text << "\n";
  }
  // The message lists the flags that actOnce and the turn loop depend on, so a stalled match shows
  // in the failure text what it was waiting for.
  ASSERT_EQ(match.phase, GamePhase::gameOver)
      << "turn " << match.turnNumber << " after " << steps << " steps; current "
      << static_cast<int>(match.currentPlayer) << ", acting "
      << (controller->battleTurnUnit ? controller->battleTurnUnit->card->name : std::string("none")) << ", waiting "
      << turns.isWaitingForBattleAction << ", completer " << turns.hasActionCompleter() << ", selected "
      << (controller->state->selectedUnit() != nullptr) << ", rect " << controller->selectedElementRect.has_value()
      << ", popup " << (view->body().layerWidget(MatchLayer::selectionPopup) != nullptr) << ", activation "
      << controller->showActivationOverlay << ", end queued " << controller->endTurnQueued << ", waits " << inputs.waits
      << ", ends " << inputs.endTurns << ", discard wait "
      << (controller->discardCompleter.has_value() && !controller->discardCompleter->isCompleted()) << ", dialogs "
      << view->findChildren<QWidget*>(QStringLiteral("discardDialog")).size() << ", hand " << match.player1.hand.size()
      << ", discards " << inputs.discards;
  // Exact counts catch an input that had to be repeated: one KEEP, and one cell each for the
  // champion and the castle. The number of ended turns depends on the match, so only a lower bound
  // is asked for.
  EXPECT_EQ(inputs.keeps, 1);
  EXPECT_EQ(inputs.setupTaps, 2);
  EXPECT_GE(inputs.endTurns, 1);
  auto* banner = dynamic_cast<GameResultBanner*>(view->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  // Decided by side: the banner's result is the winner side's, never a name's.
  const std::optional<Player> winner = match.getWinner();
  EXPECT_EQ(controller->winnerPlayer, winner);
  // A match over without a winner is a draw. Otherwise the person, who is player 1, sees a victory
  // if player 1 won and a defeat if not.
  const GameResultType expected = !winner                      ? GameResultType::draw
                                  : *winner == Player::player1 ? GameResultType::victory
                                                               : GameResultType::defeat;
  EXPECT_EQ(banner->config().resultType, expected);
  // Minimized, the banner leaves the final board to look at; its pill brings it back.
  tapWidget(banner, banner->buttonRect(GameResultButton::minimize).center());
  settle();
  EXPECT_TRUE(controller->resultBannerCollapsed);
  // Looked up again after the tap, since the layer may by now hold another widget than the one
  // tapped. The same pointer must not be trusted across a change of the banner's form.
  banner = dynamic_cast<GameResultBanner*>(view->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->config().isMinimized);
  tapWidget(banner, banner->buttonRect(GameResultButton::pill).center());
  settle();
  EXPECT_FALSE(controller->resultBannerCollapsed);
  // The side panel followed the match to its end.
  GameStatusPanel* status = statusPanel;
  ASSERT_NE(status, nullptr);
  EXPECT_GT(panelChanges, 0);
  EXPECT_EQ(status->phaseChip().text, QStringLiteral("GAME OVER"));
  InlineActionLogWidget* log = logPanel;
  ASSERT_NE(log, nullptr);
  EXPECT_GT(log->entryCount(), 0);
  // These go into the test report as properties of the run, so the length of the match can be read
  // there without a failure.
  RecordProperty("turns", match.turnNumber);
  RecordProperty("waits", inputs.waits);
}

// A frame repaints only the parts of the screen that changed, so what the window shows after each
// frame must be what a fresh render of the whole screen shows: a part whose picture changed without
// asking to be repainted would go on showing its old picture there. Looked at every few steps of
// the first turns of a match, with either side panel.
TEST_F(MatchPlayedOnScreen, EveryFrameLeavesInTheWindowWhatAFreshRenderShows) {
  // A look is taken at steps 0, 20, 40 and so on, so the thirtieth comes at step 580 and ends the
  // loop. Comparing whole windows is slow, which is why not every step is looked at.
  constexpr int kLookEvery = 20;
  constexpr int kMostLooks = 30;
  for (const bool withHostPanel : {false, true}) {
    SCOPED_TRACE(withHostPanel ? "the match host's panel" : "the plain panel");
    open(PlayedSetup{.hostPanel = withHostPanel});
    // Bound after open(), because the reference belongs to the match that was just made and the
    // one from the previous round is gone.
    const GameState& match = *controller->gameManager->gameState;
    int looks = 0;
    int stale = 0;
    // Compares the window with a fresh render and reports where they differ. Pending events are
    // processed first, so that a repaint already asked for counts as done and only a repaint that
    // nobody asked for shows up.
    const auto look = [&](int step) {
      QApplication::processEvents();
      // The screen's picture of the window is taken before view->grab() renders the widgets anew,
      // so the render cannot influence it. Both are converted to the same format, or equal
      // pictures could compare as different.
      const QImage onScreen = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ++looks;
      // After three reported differences the pixel search is skipped, though looks are still
      // counted, so a persistent fault does not flood the output.
      if (onScreen == fresh || stale >= 3) return;
      ++stale;
      QRect differs;
      // Grows one rectangle round the differing pixels. Differences at (10, 20) and (14, 22) alone
      // give 10,20 5x3. The widget at its centre is named as a hint, and it may be an innocent one
      // when two distant places differ.
      for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
          if (onScreen.pixel(x, y) != fresh.pixel(x, y)) differs |= QRect(x, y, 1, 1);
      const QWidget* under = view->childAt(differs.center());
      ADD_FAILURE() << "step " << step << ", turn " << match.turnNumber << ", phase " << static_cast<int>(match.phase)
                    << ": the window differs from a fresh render in " << differs.x() << "," << differs.y() << " "
                    << differs.width() << "x" << differs.height() << ", under "
                    << (under != nullptr
                            ? under->objectName().toStdString() + " (" + under->metaObject()->className() + ")"
                            : std::string("nothing"));
    };
    for (int step = 0; step < kPlayedStepCap && match.phase != GamePhase::gameOver &&
                       match.turnNumber <= kPlayedTurnCap && looks < kMostLooks;
         ++step) {
      if (!actOnce()) {
        scheduler.advanceBy(50);
        QApplication::processEvents();
      }
      if (step % kLookEvery == 0) look(step);
    }
    // Guards against an empty success: if the match ended before thirty looks had been taken, the
    // comparison would have covered less than intended.
    EXPECT_EQ(looks, kMostLooks);
    EXPECT_EQ(stale, 0);
  }
}

// A unit the person selected stays selected through the end of the turn (and through WAIT); when its
// battle turn comes the board must report its cell again, or its popup never shows and nothing
// brings it back. While the popup waits for the player nothing is drawn: the unit's selection glow
// under it holds still instead of having the popup drawn again at every frame of its pulse.
TEST_F(MatchPlayedOnScreen, AUnitStillSelectedWhenItsBattleTurnComesGetsItsPopup) {
  open();
  ASSERT_TRUE(playUntil([this] { return isHumansMainPhase(); }));
  // Speed 9 brings its battle turn early and 20 hp keep it from falling before that turn comes,
  // which would make the wait below fail.
  const UnitRef unit = putOwnUnit(unitCard("Sentinel").id("unit_sentinel").speed(9).hp(20));
  ASSERT_NE(unit, nullptr);
  // Selected by a tap in the main phase, before END TURN. The tap is the point of the test:
  // selecting the unit later would bring the popup up in the ordinary way.
  tapCell(unit->position);
  settle();
  ASSERT_EQ(controller->state->selectedUnit(), unit);
  tapEndTurn();
  // The comparison with unit is needed because other units of the person's have battle turns too,
  // and playUntil taps WAIT for those.
  ASSERT_TRUE(playUntil([&] { return isHumansBattleTurn() && controller->battleTurnUnit == unit; }));
  settle();
  EXPECT_EQ(controller->state->selectedUnit(), unit);
  ASSERT_NE(shown("waitButton"), nullptr) << "the acting unit's popup";
  // Half a second of frames lets what is still moving into place finish, so that the count below
  // sees only the standing popup.
  runFrames(30);
  QApplication::processEvents();
  // The search starts at the button and climbs to the SelectionPopupLayer round it, since paints
  // are to be counted for the layer, not just for one button.
  QWidget* layer = shown("waitButton");
  while (layer != nullptr && qobject_cast<SelectionPopupLayer*>(layer) == nullptr) layer = layer->parentWidget();
  ASSERT_NE(layer, nullptr);
  {
    // The block limits the counting to the sixty frames; the taps that follow repaint the layer
    // and must not be counted.
    test::PaintEvents paints(*layer);
    runFrames(60);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "a second of frames with the popup standing";
    // No paint could also mean that something ran each frame without drawing. No registered frame
    // callbacks shows that nothing was left running.
    EXPECT_EQ(frames.callbackCount(), 0u);
  }
  // Lost by a click on an empty cell, it comes back with a click on the unit.
  std::optional<Position> empty;
  // Takes the first cell in row order without a unit. Both loop conditions test empty, so the
  // search stops at once; 15 is the default board size with which the match was opened.
  for (int row = 0; row < 15 && !empty; ++row)
    for (int col = 0; col < 15 && !empty; ++col)
      if (controller->gameManager->gameState->unitAt({row, col}) == nullptr) empty = Position{row, col};
  ASSERT_TRUE(empty.has_value());
  tapCell(*empty);
  settle();
  EXPECT_EQ(shown("waitButton"), nullptr);
  tapCell(unit->position);
  settle();
  EXPECT_NE(shown("waitButton"), nullptr) << "a click on the unit brings the popup back";
  EXPECT_EQ(frames.callbackCount(), 0u) << "the popup back over the unit holds its glow again";
}

// Each input the screen takes and the controller operation it reaches, each on a match of its own:
// the check looks at what the operation changed.
TEST_F(MatchPlayedOnScreen, EachInputReachesItsControllerOperation) {
  // One row of the table: the set-up to open, the moment to play up to, the input to give there
  // and what must hold afterwards. The loop at the end calls reached, input and check in this
  // order.
  struct Case {
    std::string name;
    PlayedSetup setup;
    std::function<bool()> reached;
    std::function<void()> input;
    std::function<void()> check;
  };
  // Captured by reference and set by the loop after each open(), so the lambdas written here work
  // on whichever match is running. It must not be used before the loop has set it.
  GameManager* engine = nullptr;
  const auto phase = [&engine] { return engine->gameState->phase; };
  // playUntil tests this before actOnce would tap KEEP, so the mulligan question is still
  // unanswered when a case's input runs.
  const auto mulliganOffered = [this] {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(MatchLayer::mulliganBanner));
    return banner != nullptr && banner->button(MulliganBanner::kKeepHand).has_value();
  };
  const auto humansMain = [this] { return isHumansMainPhase(); };
  const auto humansBattle = [this] { return isHumansBattleTurn(); };
  // From here on come values that an input writes for its check to read. Cases run one after
  // another and fill in what they read, so none depends on what an earlier case left behind.
  std::size_t handBefore = 0;
  int flowBefore = 0;
  UnitRef acting;
  UnitRef placed;
  Position cell;
  CardRef card;
  int countBefore = 0;
  std::optional<std::string> chosenManifest;

  const std::vector<Case> cases = {
      {"KEEP: endMulliganPhase",
       {},
       mulliganOffered,
       [this] { ASSERT_TRUE(tapBannerButton(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand)); },
       [&] { EXPECT_EQ(phase(), GamePhase::setup); }},
      {"MULLIGAN: doMulligan",
       {},
       mulliganOffered,
       [this] { ASSERT_TRUE(tapBannerButton(MatchLayer::mulliganBanner, MulliganBanner::kMulligan)); },
       [this] { EXPECT_TRUE(human().hasUsedMulligan); }},
      {"an offered cell in the set-up: handleSetupTap",
       {},
       [&] {
         // The same conditions under which actOnce would place the champion, tested just before it
         // could. The cell list must not be empty because the input takes its front.
         return phase() == GamePhase::setup && engine->setupSubPhase() == SetupSubPhase::placeChampion &&
                !engine->getValidChampionPositions().empty() && !controller->announcingPhase;
       },
       [&] {
         cell = engine->getValidChampionPositions().front();
         tapCell(cell);
         scheduler.runMicrotasks();
       },
       [&] {
         ASSERT_NE(human().championUnit, nullptr);
         EXPECT_EQ(human().championUnit->position, cell);
       }},
      {"a hand card: selectCard",
       {},
       humansMain,
       [this] { tapHandCard(0); },
       [this] { EXPECT_EQ(controller->state->selectedCard(), human().hand.front()); }},
      {"CAST on a unit card, then a lit cell: onCastCard and the placement",
       {},
       humansMain,
       [&] {
         // Kept before the tap, because casting takes the card out of the hand and the check needs
         // to compare it with the unit's card.
         card = human().hand.front();
         tapHandCard(0);
         tapShown("castButton");
         // The card's announcement first, then its cells.
         for (int i = 0; i < 100 && controller->state->deploymentPositions.empty(); ++i) settle();
         ASSERT_FALSE(controller->state->deploymentPositions.empty());
         cell = controller->state->deploymentPositions.front();
         tapCell(cell);
         scheduler.runMicrotasks();
       },
       [&] {
         const UnitRef placed = engine->gameState->unitAt(cell);
         ASSERT_NE(placed, nullptr);
         EXPECT_EQ(placed->card, card);
         EXPECT_EQ(placed->owner, Player::player1);
       }},
      {"a right click: onCellSecondaryTap",
       {},
       humansMain,
       [this] {
         // Cell 7,7 is the middle of a 15 by 15 board. The click is sent to the cell directly
         // because tapAt sends only the left button.
         BoardCell* box = view->board()->grid()->cellAt({7, 7});
         ASSERT_NE(box, nullptr);
         QTest::mouseClick(box, Qt::RightButton, {}, box->rect().center());
         QApplication::processEvents();
       },
       [this] {
         EXPECT_EQ(controller->state->selectedTilePosition, (Position{7, 7}));
       }},
      {"a socket card, then an empty slot: onSocketSlotTap",
       {},
       humansMain,
       [&] {
         card = test::castingSocketCard("Snare", false);
         // giveCard returns the index of the card it added, which is the one tapHandCard needs,
         // however many cards the hand already held.
         tapHandCard(giveCard(card));
         SocketSlotView* slot = ownSlot(0);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->faceRect().center());
       },
       [&] {
         ASSERT_NE(human().socketSlots[0], nullptr);
         EXPECT_EQ(human().socketSlots[0]->card, card);
       }},
      {"the switch under a face-down trigger: onToggleSocketEnabled",
       {.size = {1920, 1080}},
       humansMain,
       [this] {
         // The trigger is put face down in slot 1, since the switch is offered beneath such a
         // card. The check expects it off, so one tap has to have reached the switch and only
         // once.
         setInSlot(test::castingSocketCard("Snare", false), 1, false);
         SocketSlotView* slot = ownSlot(1);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->toggleRect().center());
       },
       [this] {
         ASSERT_NE(human().socketSlots[1], nullptr);
         EXPECT_FALSE(human().socketSlots[1]->isEnabled);
       }},
      {"a castable socketed card: onSelectSocketForCast",
       {},
       humansMain,
       [this] {
         // The spell is copied so that a socketConfig can be added without altering the fixture's
         // card. The check expects slot 2 as the chosen one, which also tells a cast selection
         // from a mere viewing of the card.
         CardModel bolt = *test::castingSpell("Bolt", "", "casting_test_effect", 0);
         bolt.socketConfig = ZephynSocketConfig{.oneShot = true};
         setInSlot(makeCardRef(std::move(bolt)), 2, false);
         SocketSlotView* slot = ownSlot(2);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->faceRect().center());
       },
       [this] { EXPECT_EQ(controller->state->socketCastSlotIndex, 2); }},
      {"a face-up socketed card: onSocketCardTap",
       {},
       humansMain,
       [&] {
         // The counterpart of the case before: tapped face up, the card is opened for viewing and
         // no cast is started.
         card = test::castingSocketCard("Ward", true);
         setInSlot(card, 3, true);
         SocketSlotView* slot = ownSlot(3);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->faceRect().center());
       },
       [&] { EXPECT_EQ(controller->state->viewingCard, card); }},
      {"END TURN: endTurn",
       {.hostPanel = true},
       humansMain,
       [this] {
         ASSERT_NE(hostPanel, nullptr);
         tapWidget(hostPanel->endTurnButton(), QPointF(hostPanel->endTurnButton()->rect().center()));
       },
       [&] {
         // How far the end of the turn has got by now depends on the turn loop: it may be queued,
         // the loop may no longer be waiting, or the phase may have moved on. One of the three is
         // enough.
         EXPECT_TRUE(controller->endTurnQueued || !engine->turnManager->hasActionCompleter() ||
                     phase() != GamePhase::mainPhase);
       }},
      {"Draw in the developer section: debugDrawCard",
       {.hostPanel = true},
       humansMain,
       [&] {
         handBefore = human().hand.size();
         MiniDebugButton* draw = hostPanel->debugSection()->drawButton();
         tapWidget(draw, QPointF(draw->rect().center()));
       },
       [&] { EXPECT_EQ(human().hand.size(), handBefore + 1); }},
      {"+F in the developer section: debugAddFlow",
       {.hostPanel = true},
       humansMain,
       [&] {
         flowBefore = human().flow;
         MiniDebugButton* add = hostPanel->debugSection()->addFlowButton();
         tapWidget(add, QPointF(add->rect().center()));
       },
       [&] { EXPECT_EQ(human().flow, flowBefore + 1); }},
      {"the acting unit, then WAIT: onWaitBattleAction",
       {},
       humansBattle,
       [&] {
         // The unit is remembered because battleTurnUnit may already name the next one when the
         // check runs. It is tapped only if nothing is selected, since a second tap on a selected
         // unit could undo the selection.
         acting = controller->battleTurnUnit;
         if (!controller->state->selectedUnit()) tapCell(acting->position);
         tapShown("waitButton");
       },
       [&] { EXPECT_TRUE(controller->battleTurnUnit != acting || !engine->turnManager->isWaitingForBattleAction); }},
      {"the acting unit, MOVE, then a reachable cell: the walk",
       {},
       humansBattle,
       [&] {
         acting = controller->battleTurnUnit;
         if (!controller->state->selectedUnit()) tapCell(acting->position);
         tapShown("moveButton");
         // The offered cells are read before the walk, while the unit still stands at its starting
         // point. Sixty frames then give the walk time to end, so the check can compare the final
         // position.
         const std::vector<Position> reachable = engine->getValidMovePositions(acting);
         ASSERT_FALSE(reachable.empty());
         cell = reachable.front();
         tapCell(cell);
         for (int i = 0; i < 60; ++i) {
           scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
           QApplication::processEvents();
         }
       },
       [&] { EXPECT_EQ(acting->position, cell); }},

      // --- The hand card's popup and its modes ---
      {"SOCKET on a socket card, then a slot of the chooser: onSocketCard",
       {},
       humansMain,
       [&] {
         card = test::castingSocketCard("Snare", false);
         tapHandCard(giveCard(card));
         tapShown("socketButton");
         settle();
         // The chooser is found by its type. Row 3 is tapped and the check looks at slot 3, so a
         // row that led to a neighbouring slot would be noticed; the card is expected face down.
         auto* chooser = view->findChild<SocketSlotSelectionDialog*>();
         ASSERT_NE(chooser, nullptr);
         tapWidget(chooser, chooser->slotRowRect(3).center());
       },
       [&] {
         ASSERT_NE(human().socketSlots[3], nullptr);
         EXPECT_EQ(human().socketSlots[3]->card, card);
         EXPECT_FALSE(human().socketSlots[3]->isFaceUp);
       }},
      {"a socketed spell, then CAST: onCastFromSocket",
       {},
       humansMain,
       [&] {
         // Begins like the case that only selects a socketed spell, then goes on to CAST. The
         // check therefore looks at the activation and at the emptied slot instead of the
         // selection.
         CardModel bolt = *test::castingSpell("Bolt", "", "casting_test_effect", 0);
         bolt.socketConfig = ZephynSocketConfig{.oneShot = true};
         card = makeCardRef(std::move(bolt));
         setInSlot(card, 2, false);
         SocketSlotView* slot = ownSlot(2);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->faceRect().center());
         tapShown("castButton");
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->card, card);
         EXPECT_EQ(human().socketSlots[2], nullptr) << "the cast takes the card out of its slot";
       }},
      {"a discard cost, CAST, then the card to discard: confirmDiscardCostAndCast",
       {},
       humansMain,
       [&] {
         card = costSpell("Purge", "discard_cards");
         tapHandCard(giveCard(card));
         tapShown("castButton");
         // Between CAST and the payment the state holds the card that waits for its cost. Without
         // this check a spell cast at once would leave the next tap with another meaning.
         ASSERT_TRUE(controller->state->discardCostCard);
         // The cost's one card completes the choice and casts.
         tapHandCard(0);
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->card, card);
         EXPECT_EQ(controller->currentActivation->discardedCardIndices, std::vector<int>{0});
         EXPECT_FALSE(controller->state->discardCostCard);
       }},
      {"a one-slot spell, CAST, then the enemy's slot: confirmZephynSocketTarget",
       {},
       humansMain,
       [&] {
         // The computer's slot 1 is filled for the person to aim at. The check compares owner and
         // slot, because slot 1 alone would fit the person's own side as well.
         setInSlot(test::castingSocketCard("Ward", false), 1, false, Player::player2);
         card = test::castingSpell("Shatter", "target_zephyn_socket");
         tapHandCard(giveCard(card));
         tapShown("castButton");
         ASSERT_TRUE(controller->state->socketTargetingCard);
         SocketSlotView* slot = view->playerPanel()->socketZones(Player::player2)->slot(1);
         ASSERT_NE(slot, nullptr);
         tapWidget(slot, slot->faceRect().center());
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->card, card);
         EXPECT_EQ(controller->currentActivation->targetSocketOwner, Player::player2);
         EXPECT_EQ(controller->currentActivation->targetSocketSlot, 1);
       }},
      {"a two-slot spell, CAST, then two slots: handleDualZephynSocketSelection",
       {},
       humansMain,
       [&] {
         // The two targets differ in both owner and slot, 0 on the computer's side and 4 on the
         // person's, so the check would notice if the first and second choice were swapped.
         setInSlot(test::castingSocketCard("Ward", false), 0, false, Player::player2);
         setInSlot(test::castingSocketCard("Snare", false), 4, false);
         card = test::castingSpell("Exchange", "target_two_zephyn_sockets");
         tapHandCard(giveCard(card));
         tapShown("castButton");
         ASSERT_TRUE(controller->state->dualSocketTargetingCard);
         SocketSlotView* theirs = view->playerPanel()->socketZones(Player::player2)->slot(0);
         ASSERT_NE(theirs, nullptr);
         tapWidget(theirs, theirs->faceRect().center());
         settle();
         SocketSlotView* ours = ownSlot(4);
         ASSERT_NE(ours, nullptr);
         tapWidget(ours, ours->faceRect().center());
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->targetSocketOwner, Player::player2);
         EXPECT_EQ(controller->currentActivation->targetSocketSlot, 0);
         EXPECT_EQ(controller->currentActivation->targetSocketOwner2, Player::player1);
         EXPECT_EQ(controller->currentActivation->targetSocketSlot2, 4);
       }},
      {"a tribute cost, CAST, the unit, then SUMMON: confirmTributeSelection",
       {.hostPanel = true},
       humansMain,
       [&] {
         // The host's panel is needed here because SUMMON is a button of its tribute panel.
         // Tapping the unit only marks it; the activation comes with SUMMON, and the check expects
         // exactly this one unit as the tribute.
         placed = putOwnUnit(unitCard("Fodder").id("unit_fodder"));
         ASSERT_NE(placed, nullptr);
         card = costSpell("Pact", "sacrifice_units");
         tapHandCard(giveCard(card));
         tapShown("castButton");
         ASSERT_TRUE(controller->state->tributeCard);
         tapCell(placed->position);
         settle();
         HostPanelButton* summon = hostPanel->tributePanel()->summonButton();
         ASSERT_TRUE(summon->isVisibleTo(view.get()));
         tapWidget(summon, QPointF(summon->rect().center()));
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->tributeUnits, std::vector<UnitRef>{placed});
         EXPECT_FALSE(controller->state->tributeCard);
       }},
      {"a tribute cost, CAST, then CANCEL: cancelTributeSelection",
       {.hostPanel = true},
       humansMain,
       [&] {
         // A unit must be there to sacrifice, though it is not chosen. After CANCEL neither the
         // waiting card nor an activation may remain.
         ASSERT_NE(putOwnUnit(unitCard("Fodder").id("unit_fodder")), nullptr);
         tapHandCard(giveCard(costSpell("Pact", "sacrifice_units")));
         tapShown("castButton");
         ASSERT_TRUE(controller->state->tributeCard);
         settle();
         HostPanelButton* cancel = hostPanel->tributePanel()->cancelButton();
         ASSERT_TRUE(cancel->isVisibleTo(view.get()));
         tapWidget(cancel, QPointF(cancel->rect().center()));
       },
       [&] {
         EXPECT_FALSE(controller->state->tributeCard);
         EXPECT_FALSE(controller->currentActivation);
       }},
      {"an aimed spell, CAST, then CANCEL on the strip: cancelSpellTargeting",
       {},
       humansMain,
       [&] {
         tapHandCard(giveCard(test::castingSpell("Mend", "target_ally")));
         tapShown("castButton");
         settle();
         ASSERT_TRUE(tapBannerButton(MatchLayer::spellTargetingStrip, TargetingStrip::kCancel));
       },
       [&] {
         EXPECT_FALSE(controller->state->spellTargetingCard);
         EXPECT_FALSE(controller->currentActivation);
       }},
      {"an aimed spell, CAST, then a lit unit: the cast at it",
       {},
       humansMain,
       [&] {
         card = test::castingSpell("Mend", "target_ally");
         tapHandCard(giveCard(card));
         tapShown("castButton");
         ASSERT_TRUE(controller->state->spellTargetingCard);
         // The champion is an ally that is certain to be on the board in the main phase, so no
         // further unit has to be put down.
         tapCell(human().championUnit->position);
       },
       [&] {
         ASSERT_TRUE(controller->currentActivation);
         EXPECT_EQ(controller->currentActivation->card, card);
         EXPECT_EQ(controller->currentActivation->targetUnit, human().championUnit);
       }},

      // --- A unit's main-phase popup ---
      {"a unit's item, USE: onUseItem",
       {},
       humansMain,
       [&] {
         placed = putOwnUnit(unitCard("Squire").id("unit_squire").itemSlots(1));
         ASSERT_NE(placed, nullptr);
         ASSERT_TRUE(
             placed->equipItem(test::itemCard("Horn").item([](ItemConfig& item) { item.activateCost = 1; }), 0));
         // Flow is set to a known amount that covers the cost of 1, so the check can expect
         // exactly 4.
         human().flow = 5;
         tapCell(placed->position);
         tapShown("useItemButton");
       },
       [&] { EXPECT_EQ(human().flow, 4); }},
      {"a unit's ability, USE: onUseUnitAbility",
       {},
       humansMain,
       [&] {
         // Pays 1 Flow to draw 1 card: from 5 Flow the check expects 4, and one card more in the
         // hand. The two changes together show that the cost was paid and the effect ran.
         placed = putOwnUnit(activatedAbilityUnit(
             "Sage",
             CardEffect{.effect = "draw_cards", .value = 1, .cost = Json{{"type", "pay_flow"}, {"amount", 1}}}));
         ASSERT_NE(placed, nullptr);
         human().flow = 5;
         countBefore = static_cast<int>(human().hand.size());
         tapCell(placed->position);
         tapShown("useAbilityButton");
       },
       [&] {
         EXPECT_EQ(human().flow, 4);
         EXPECT_EQ(static_cast<int>(human().hand.size()), countBefore + 1);
       }},
      {"a unit's discard ability, USE, a card, CONFIRM: onUseUnitAbility with the card",
       {},
       humansMain,
       [&] {
         // Discards one card for 2 Flow: 5 becomes 7 and the hand is one smaller. The first entry
         // of the list is tapped, and the check expects the hand's front card, remembered
         // beforehand, to be the one that is gone.
         placed = putOwnUnit(activatedAbilityUnit(
             "Altar", CardEffect{.effect = "discard_for_flow", .value = 2, .cost = "discard_card"}));
         ASSERT_NE(placed, nullptr);
         human().flow = 5;
         countBefore = static_cast<int>(human().hand.size());
         card = human().hand.front();
         tapCell(placed->position);
         tapShown("useAbilityButton");
         tapShown("discardEntry");
         tapShown("confirmButton");
       },
       [&] {
         EXPECT_EQ(human().flow, 7);
         EXPECT_EQ(static_cast<int>(human().hand.size()), countBefore - 1);
         EXPECT_EQ(std::count(human().hand.begin(), human().hand.end(), card), 0);
       }},
      {"a wall, DEMOLISH: onDemolishWall",
       {},
       humansMain,
       [&] {
         placed = putOwnUnit(unitCard("Wall").id("token_wall"));
         ASSERT_NE(placed, nullptr);
         // The cell is remembered because the check asks the match what stands there, and the wall
         // should no longer do so.
         cell = placed->position;
         tapCell(cell);
         tapShown("demolishButton");
       },
       [&] { EXPECT_EQ(engine->gameState->unitAt(cell), nullptr); }},

      // --- A unit's battle turn ---
      {"ATTACK..., a manifest, then the enemy: onAttackTypeSelected and the attack",
       {},
       humansMain,
       [&] {
         // Two manifests make the popup offer a choice, hence the two buttons asserted below. The
         // first is slash, in the order they are listed here.
         placed = toBattleTurnOf(unitCard("Brute").id("unit_brute").speed(9).hp(20).stats([](CardStats& stats) {
           stats.basicAttackManifests = {"slash", "crush"};
           stats.slashAtk = 3;
           stats.crushAtk = 3;
         }));
         ASSERT_NE(placed, nullptr);
         tapShown("attackButton");
         ASSERT_EQ(shownAll("attackTypeButton").size(), 2u);
         tapShown("attackTypeButton");
         // Read between the choice and the attack, since the state need not keep the manifest once
         // the attack is under way. The two seconds after the tap let the attack play out before
         // the hp are compared with 30.
         chosenManifest = controller->state->selectedManifest;
         tapCell(enemy->position);
         settle(2000);
       },
       [&] {
         EXPECT_EQ(chosenManifest, std::optional<std::string>("slash"));
         EXPECT_TRUE(placed->hasAttacked);
         EXPECT_LT(enemy->hp, 30);
       }},
      {"ABILITY on the unit itself: onUseBattleAbility",
       {},
       humansMain,
       [&] {
         // The buff falls on the unit itself, so there is no target to choose and the button alone
         // carries the ability out. Besides the buff, the check wants the turn to have passed on.
         placed = toBattleTurnOf(battleAbilityUnit(
             "Herald", CardEffect{.effect = "apply_buff_self",
                                  .valueMap = Json{{"name", "Rally"}, {"stats", Json{{"atk", 1}}}, {"duration", 1}}}));
         ASSERT_NE(placed, nullptr);
         tapShown("abilityButton");
         settle();
       },
       [&] {
         EXPECT_TRUE(std::any_of(placed->buffs.begin(), placed->buffs.end(),
                                 [](const BuffDebuffInstance& buff) { return buff.name == "Rally"; }));
         EXPECT_NE(controller->battleTurnUnit, placed) << "the ability ends the unit's turn";
       }},
      {"ABILITY of a chosen cost, then an amount: onAbilityCostSelected",
       {},
       humansMain,
       [&] {
         // A cost from 1 to 3 Flow gives three amount buttons. The second stands for 2, so 5 Flow
         // become 3.
         CardEffect ability{.effect = "apply_buff_self",
                            .valueMap = Json{{"name", "Rally"}, {"stats", Json{{"atk", 1}}}}};
         ability.costConfig =
             EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 1}, {"max", 3}, {"scale_effect", 1}}};
         placed = toBattleTurnOf(battleAbilityUnit("Mender", std::move(ability)));
         ASSERT_NE(placed, nullptr);
         // Set only now, in the battle turn, because the phases played through on the way here
         // could have changed an amount set earlier.
         human().flow = 5;
         tapShown("abilityButton");
         settle();
         const std::vector<QWidget*> amounts = shownAll("costButton");
         ASSERT_EQ(amounts.size(), 3u);
         tapWidget(amounts[1], QPointF(amounts[1]->rect().center()));
         settle();
       },
       [&] {
         EXPECT_EQ(human().flow, 3) << "two Flow chosen";
         EXPECT_NE(controller->battleTurnUnit, placed);
       }},
      {"ABILITY of a chosen cost, then CANCEL: onAbilityCostCancelled",
       {},
       humansMain,
       [&] {
         // Stops at the open cost choice. Cancelling must drop the choice and the pending ability
         // and still leave the unit its turn, which a completed ability would have used up.
         CardEffect ability{.effect = "apply_buff_self", .valueMap = Json{{"name", "Rally"}}};
         ability.costConfig =
             EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 1}, {"max", 3}, {"scale_effect", 1}}};
         placed = toBattleTurnOf(battleAbilityUnit("Mender", std::move(ability)));
         ASSERT_NE(placed, nullptr);
         tapShown("abilityButton");
         ASSERT_TRUE(controller->state->abilityCostSelectionOpen);
         tapShown("cancelButton");
       },
       [&] {
         EXPECT_FALSE(controller->state->abilityCostSelectionOpen);
         EXPECT_FALSE(controller->state->battleAbilityUnit);
         EXPECT_EQ(controller->battleTurnUnit, placed) << "the unit still has its turn";
       }},
      {"ABILITY aimed, then CANCEL on the strip: cancelBattleAbilityTargeting",
       {},
       humansMain,
       [&] {
         // The same aimed ability as in the next case, given up on the strip: no target mode
         // remains and the turn is still the unit's.
         placed = toBattleTurnOf(hexingWitch());
         ASSERT_NE(placed, nullptr);
         tapShown("abilityButton");
         settle();
         ASSERT_TRUE(tapBannerButton(MatchLayer::battleAbilityStrip, TargetingStrip::kCancel));
       },
       [&] {
         EXPECT_FALSE(controller->state->battleAbilityUnit);
         EXPECT_FALSE(controller->state->isBattleAbilityUnitTargeting);
         EXPECT_EQ(controller->battleTurnUnit, placed);
       }},
      {"ABILITY aimed, then the lit enemy: executeBattleAbility",
       {},
       humansMain,
       [&] {
         // The enemy beside the unit is within the range of 1, so it is an offered target. The Hex
         // has to be on the enemy, and the unit's turn has to be over.
         placed = toBattleTurnOf(hexingWitch());
         ASSERT_NE(placed, nullptr);
         tapShown("abilityButton");
         ASSERT_TRUE(controller->state->isBattleAbilityUnitTargeting);
         tapCell(enemy->position);
         settle(2000);
       },
       [&] {
         EXPECT_TRUE(std::any_of(enemy->debuffs.begin(), enemy->debuffs.end(),
                                 [](const BuffDebuffInstance& debuff) { return debuff.name == "Hex"; }));
         EXPECT_NE(controller->battleTurnUnit, placed);
       }},

      // --- The prompts and dialogs the turn loop waits on ---
      // The window at the end of the computer's draw phase comes to the person once the computer
      // has passed: the prompt shows when priority does.
      {"PASS on a response window in the computer's turn: passResponse",
       {},
       humansMain,
       [&] {
         card = quickSpell();
         giveCard(card);
         tapEndTurn();
         // Asks for the computer's turn as well as for the prompt, so windows that open earlier,
         // in the person's own turn, are passed by playUntil. The spell must survive those passes,
         // which the check confirms by counting it in the hand.
         ASSERT_TRUE(playUntil([&] {
           return engine->gameState->currentPlayer == Player::player2 &&
                  bannerOffers(MatchLayer::responsePrompt, ResponsePrompt::kPass);
         }));
         ASSERT_FALSE(controller->localResponseOffers().empty());
         ASSERT_TRUE(tapBannerButton(MatchLayer::responsePrompt, ResponsePrompt::kPass));
       },
       [&] {
         EXPECT_TRUE(controller->localResponseOffers().empty());
         EXPECT_EQ(std::count(human().hand.begin(), human().hand.end(), card), 1) << "the spell stays in the hand";
       }},
      {"ACTIVATE on a response window: activateResponse",
       {},
       humansMain,
       [&] {
         card = quickSpell();
         giveCard(card);
         tapEndTurn();
         // The first offer is the one activated. The quick spell is the only card here given to
         // the person as a response, so the check looks for a link that comes from it.
         const std::string first = ResponsePrompt::activateId(0);
         ASSERT_TRUE(playUntil([&] { return bannerOffers(MatchLayer::responsePrompt, first); }));
         ASSERT_TRUE(tapBannerButton(MatchLayer::responsePrompt, first));
       },
       [&] { EXPECT_TRUE(chainedByPerson(card)); }},
      {"CONTINUE on the standby prompt: endStandby",
       {},
       humansMain,
       [&] {
         giveCard(quickSpell());
         tapEndTurn();
         ASSERT_TRUE(playUntil([&] { return bannerOffers(MatchLayer::standbyPrompt, StandbyPrompt::kContinue); }));
         ASSERT_TRUE(controller->isWaitingOnLocalStandby());
         ASSERT_TRUE(tapBannerButton(MatchLayer::standbyPrompt, StandbyPrompt::kContinue));
       },
       [&] { EXPECT_FALSE(controller->isWaitingOnLocalStandby()); }},
      {"the hand-limit dialog, its cards, then its confirm: the discard",
       {},
       humansMain,
       [&] {
         while (static_cast<int>(human().hand.size()) < kHandLimit + 2) giveCard(unitCard("Spare").id("unit_spare"));
         // The hand now holds two cards over the limit. Counting the scrap pile before the turn
         // ends lets the check require that exactly two cards arrived there.
         countBefore = static_cast<int>(human().scrapPile.size());
         tapEndTurn();
         DiscardDialog* dialog = nullptr;
         // The condition also stores the dialog it finds. It is tested before actOnce, which would
         // otherwise fill in and confirm the dialog itself.
         ASSERT_TRUE(playUntil([&] {
           for (QWidget* open : view->findChildren<QWidget*>(QStringLiteral("discardDialog")))
             if (auto* shownDialog = dynamic_cast<DiscardDialog*>(open); shownDialog && shownDialog->isVisible())
               dialog = shownDialog;
           return dialog != nullptr;
         }));
         for (int i = 0; !dialog->isChoiceComplete(); ++i) tapWidget(dialog, dialog->tileRect(i).center());
         tapWidget(dialog, dialog->confirmButtonRect().center());
         settle();
       },
       [&] {
         EXPECT_EQ(static_cast<int>(human().hand.size()), kHandLimit);
         EXPECT_EQ(static_cast<int>(human().scrapPile.size()), countBefore + 2);
       }},
  };

  // The camera of a board wider than the standard one, by its keys and the wheel.
  struct Pan {
    // One key and the signs by which it should change the camera's offset. The offset moves
    // against the direction of view: D looks to the right, so the content goes left and dx is -1.
    Qt::Key key;
    const char* name;
    int dx;
    int dy;
  };
  const std::vector<Pan> pans = {
      {Qt::Key_D, "D", -1, 0}, {Qt::Key_Right, "right", -1, 0}, {Qt::Key_A, "A", 1, 0},  {Qt::Key_Left, "left", 1, 0},
      {Qt::Key_W, "W", 0, 1},  {Qt::Key_Up, "up", 0, 1},        {Qt::Key_S, "S", 0, -1}, {Qt::Key_Down, "down", 0, -1}};
  // One camera takes every pan key in turn; each first leaves the edge it would push against.
  std::vector<QPointF> moves;
  std::vector<Case> cameraCases;
  cameraCases.push_back({"the pan keys: the camera",
                         {.boardSize = 20},
                         humansMain,
                         [&] {
                           for (const Pan& pan : pans) {
                             // The opposite key is held for 20 frames and the tested one for 10,
                             // so the camera has room to move and does not start at the edge it is
                             // pushed towards. For D, with dx = -1, the key held first is A; for
                             // W, with dy = 1, it is S.
                             const Qt::Key away = pan.dx != 0 ? (pan.dx > 0 ? Qt::Key_D : Qt::Key_A)
                                                              : (pan.dy > 0 ? Qt::Key_S : Qt::Key_W);
                             holdKey(away, 20);
                             const QPointF before = view->board()->camera()->offset();
                             holdKey(pan.key, 10);
                             moves.push_back(view->board()->camera()->offset() - before);
                           }
                         },
                         [&] {
                           // Fails if the input stopped before the last key, in which case the
                           // list would be shorter than the table.
                           ASSERT_EQ(moves.size(), pans.size());
                           // Only the direction is compared, not the distance. For a key that pans
                           // sideways the vertical change has to be exactly 0, and the other way
                           // round.
                           const auto sign = [](double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; };
                           for (std::size_t i = 0; i < pans.size(); ++i) {
                             SCOPED_TRACE(pans[i].name);
                             EXPECT_EQ(sign(moves[i].x()), pans[i].dx) << moves[i].x();
                             EXPECT_EQ(sign(moves[i].y()), pans[i].dy) << moves[i].y();
                           }
                         }});
  double zoomBefore = 1;
  cameraCases.push_back({"the wheel: the camera's zoom",
                         {.boardSize = 20},
                         humansMain,
                         [&] {
                           BoardCameraViewport* camera = view->board()->camera();
                           ASSERT_NE(camera, nullptr);
                           zoomBefore = camera->zoom();
                           // A turn away from the person, delivered where the window would deliver it.
                           const QPoint centre = camera->mapTo(view.get(), camera->rect().center());
                           QWidget* target = view->childAt(centre);
                           ASSERT_NE(target, nullptr);
                           const QPointF at(target->mapFrom(view.get(), centre));
                           // An angle delta of 120 is one ordinary wheel notch in Qt's units, and
                           // a positive one zooms in here. The event is sent synchronously to the
                           // widget under the camera's centre and may live on the stack.
                           QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                             Qt::NoModifier, Qt::NoScrollPhase, false);
                           QApplication::sendEvent(target, &wheel);
                           QApplication::processEvents();
                         },
                         [&] { EXPECT_GT(view->board()->camera()->zoom(), zoomBefore); }});

  std::vector<Case> all = cases;
  all.insert(all.end(), cameraCases.begin(), cameraCases.end());
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    open(c.setup);
    // Has to come between open() and playUntil, since the conditions in the table read the match
    // through this pointer.
    engine = controller->gameManager.get();
    ASSERT_TRUE(playUntil(c.reached)) << "the input's moment never came";
    // The input makes its own preparations, such as giving cards, and the check follows without
    // further frames beyond the pending events. An input whose effect takes longer therefore ends
    // with its own settling time.
    c.input();
    QApplication::processEvents();
    c.check();
  }
}

// A notification repaints only what it changed: a card opened for viewing rebuilds the info panel,
// while the banners and buttons over the board, the Flow displays, the status panel, the players'
// cards and their socket zones, which show the same, are not repainted whole (only where something
// beneath them moves); the window still shows what a fresh render does. In a battle turn the
// banner, the popup and the layout button stand over the board together, and restacking them in
// place would repaint all of them and all they cover.
TEST_F(MatchPlayedOnScreen, ANotificationRepaintsNoPartThatShowsTheSame) {
  struct Case {
    const char* name;
    std::function<bool()> reached;
    // Whether the info panel should switch to the opened card: yes in the main phase, no in the
    // battle turn, where the acting unit is selected. Both outcomes are checked, so the second
    // case tests a notification that changes nothing in that panel.
    bool infoPanelChanges;
    // Names of widgets expected to stand over the board at that moment, added to those that both
    // cases watch.
    std::vector<const char*> layers;
  };
  const std::vector<Case> cases = {
      {"the person's main phase", [this] { return isHumansMainPhase(); }, true, {"uiSettingsButton"}},
      {"a battle turn of the person's",
       [this] { return isHumansBattleTurn(); },
       false,
       {"battlePhaseBanner", "selectionPopupLayer", "uiSettingsButton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open({.size = QSize(1920, 1080)});
    ASSERT_TRUE(playUntil(c.reached));
    // The popup must be part of the scene in the battle case, so the unit is selected if it is not
    // yet. The ten frames after it let the popup and the banners come to rest before paints are
    // counted.
    if (isHumansBattleTurn() && !controller->state->selectedUnit()) tapCell(controller->battleTurnUnit->position);
    settle(10 * FrameTicker::kFrameIntervalMs);
    std::vector<std::string> kept = {"flowDisplayP1",    "flowDisplayP2", "gameStatusPanel", "playerInfoCardP1",
                                     "playerInfoCardP2", "socketZonesP1", "socketZonesP2"};
    kept.insert(kept.end(), c.layers.begin(), c.layers.end());
    std::vector<QWidget*> widgets;
    for (const std::string& name : kept) {
      widgets.push_back(shown(name.c_str()));
      ASSERT_NE(widgets.back(), nullptr) << name;
    }
    // The slots are watched one by one as well. A zone's own paint region would not tell that a
    // slot inside it had been drawn again in full.
    for (const char* zone : {"socketZonesP1", "socketZonesP2"}) {
      for (SocketSlotView* slot : shown(zone)->findChildren<SocketSlotView*>()) {
        kept.push_back(std::string(zone) + "/" + slot->objectName().toStdString());
        widgets.push_back(slot);
      }
    }
    // The watches start after everything has settled, so what they gather comes from the single
    // notification below. They are dropped at the end of the round, before the next open() deletes
    // the widgets.
    std::vector<std::unique_ptr<test::PaintEvents>> paints;
    for (QWidget* widget : widgets) paints.push_back(std::make_unique<test::PaintEvents>(*widget));
    auto* infoPanel = view->findChild<InfoPanelWidget*>();
    ASSERT_NE(infoPanel, nullptr);
    // A QPointer turns null when its widget is deleted. With a plain pointer, a new portrait
    // allocated at the old address would look like the same one.
    const QPointer<QWidget> portrait = shown("aiCharacterPortrait");
    ASSERT_NE(portrait, nullptr);

    // The state is changed directly and followed by one notification and one frame, so no tap adds
    // repaints of its own.
    controller->state->viewingCard = human().deck.front();
    controller->notifyListeners();
    settle(FrameTicker::kFrameIntervalMs);

    EXPECT_EQ(infoPanel->choice().view == InfoPanelView::viewingCard, c.infoPanelChanges);
    EXPECT_EQ(shown("aiCharacterPortrait"), portrait.data()) << "the computer's portrait was made anew";
    // Subtracts what was painted from the widget's rectangle and wants something left over. For a
    // widget of 100x40, a painted strip of 30x40 leaves 70x40 and passes; a full repaint leaves
    // nothing and fails.
    for (std::size_t i = 0; i < kept.size(); ++i)
      EXPECT_FALSE((QRegion(widgets[i]->rect()) - paints[i]->region).isEmpty()) << kept[i] << " repainted whole";
    const QImage onScreen = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect differs;
    // The pixels are compared only when both pictures have the same size, since a point outside
    // one of them has no colour. With different sizes the test still fails, with an empty
    // rectangle in the message.
    for (int y = 0; y < fresh.height() && onScreen.size() == fresh.size(); ++y)
      for (int x = 0; x < fresh.width(); ++x)
        if (onScreen.pixel(x, y) != fresh.pixel(x, y)) differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(onScreen == fresh) << "the window differs from a fresh render in " << differs.x() << "," << differs.y()
                                   << " " << differs.width() << "x" << differs.height();
  }
}

// At 1280 x 720 every text the match screen shows fits where it stands and is at least 11 px tall:
// the pre-battle intro, a battle turn of the person's with a full hand of long names and the acting
// unit in the info panel, and the result once the match is over. Each text that does not is listed.
TEST_F(MatchPlayedOnScreen, EveryTextFitsItsBoxAndIsAtLeast11PxIn1280By720) {
  // Lives through the whole test and gathers what the three looks find, so one run lists the
  // misfits of the intro, the battle turn and the result together.
  TextOverflowWatch watch;
  // Sizes are judged on the pictures looked at, once what rises or grows into place has settled.
  const auto look = [this, &watch] {
    // The size limit holds only during a look and is lifted again after it, so text painted small
    // while it grows into place is not reported. The grab renders the whole view and thereby
    // passes its texts under the watch; its picture is not needed.
    watch.setSmallestTextPx(kSmallestTextPx);
    (void)view->grab();
    reportWidgetTextOverflows(*view);
    watch.setSmallestTextPx(0);
  };
  open({.size = QSize(1280, 720)});
  settle(600);
  look();
  ASSERT_TRUE(playUntil([this] { return isHumansBattleTurn(); }));
  if (!controller->state->selectedUnit()) tapCell(controller->battleTurnUnit->position);
  // A long name in a hand of eight puts the card titles under the tightest conditions this test
  // sets up. The cards are given during the battle turn, after the unit was selected, so that the
  // popup and the full hand are looked at together.
  const CardRef longName = unitCard("Sovereign of the Everlasting Dawn").id("unit_sovereign").hp(4);
  while (human().hand.size() < 8) giveCard(longName);
  settle(10 * FrameTicker::kFrameIntervalMs);
  look();
  // This condition is met by game over itself; playUntil tests it before its own game over exit
  // and so returns true. The two seconds that follow give the result banner time to appear and
  // come to rest.
  ASSERT_TRUE(playUntil([this] { return controller->gameManager->gameState->phase == GamePhase::gameOver; }));
  settle(2000);
  look();
  // The lines are joined into one message, so a failure shows every misfit that was gathered and
  // not only the first.
  std::string found;
  for (const std::string& line : watch.lines()) found += "\n  " + line;
  EXPECT_TRUE(watch.overflows().empty()) << found;
}

}  // namespace
}  // namespace zv
