#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "screens/debug/match_screen_view.h"
#include "screens/debug/widgets/board_cell.h"
#include "screens/debug/widgets/dialogs/discard_dialog.h"
#include "screens/debug/widgets/game_board_widget.h"
#include "screens/debug/widgets/game_result_banner.h"
#include "screens/debug/widgets/game_status_panel.h"
#include "screens/debug/widgets/hand_area_widget.h"
#include "screens/debug/widgets/inline_action_log_widget.h"
#include "screens/debug/widgets/match_screen_banners.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"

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
  cards.push_back(unitCard("Orb").id("relic_orb").card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  }));
  return cards;
}

constexpr int kPlayedTurnCap = 40;
// Virtual time the match may take, in steps of 50 ms.
constexpr int kPlayedStepCap = 40000;

class MatchPlayedOnScreen : public test::ScreenFixture {
 protected:
  MatchPlayedOnScreen() {
    PlayerPortraitVfxController::configureInstance(scheduler);
    GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
    config.customMap = true;
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{.gameManager =
                                         GameManagerOptions{.logSink = logSink, .sound = makeSilentVfxSound()}});
    controller->randomSeed = 11;
  }

  ~MatchPlayedOnScreen() override {
    view.reset();
    controller->dispose();
    scheduler.runUntilIdle();
    AnimationConfig::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // Initialises the controller without running the pre-battle intro's time, then shows the screen
  // over it with the hosts' action panel: the status panel, the inline log and END TURN.
  void open() {
    tasks.spawn(controller->initialize(playedCatalogue()), "initialize");
    for (int i = 0; i < 1000 && controller->isLoading; ++i) scheduler.advanceBy(1);
    ASSERT_FALSE(controller->isLoading);
    ASSERT_FALSE(controller->errorMessage);
    ActionPanelBuilder panel = [this](const ActionPanelRequest& request) {
      auto* box = new QWidget(request.parent);
      box->setObjectName(QStringLiteral("hostActionPanel"));
      auto* layout = new QVBoxLayout(box);
      auto* status = new GameStatusPanel(frames, statusInputs(), box);
      statusPanel = status;
      layout->addWidget(status);
      logPanel = new InlineActionLogWidget(*controller->state->actionLog, *controller->state, frames, box);
      layout->addWidget(logPanel, 1);
      auto* endTurn = new QPushButton(QStringLiteral("END TURN"), box);
      endTurn->setObjectName(QStringLiteral("endTurnButton"));
      QObject::connect(endTurn, &QPushButton::clicked, box, [this] { controller->endTurn(); });
      layout->addWidget(endTurn);
      QObject::connect(&request.body, &UnifiedGameScreenBody::controllerChanged, status, [this, status] {
        ++panelChanges;
        status->setInputs(statusInputs());
      });
      return box;
    };
    view = std::make_unique<MatchScreenView>(*controller, MatchScreenViewServices{frames, settings}, std::move(panel));
    view->resize(1280, 800);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The intro starts right after the set-up has come back.
    for (int i = 0; i < 100 && !controller->showingPreBattleIntro; ++i) scheduler.advanceBy(1);
    QApplication::processEvents();
  }

  GameStatusInputs statusInputs() const {
    return GameStatusInputs{
        .gameState = controller->gameState(), .mode = GameStatusMode::playerVsAi, .humanPlayer = Player::player1};
  }

  // A press and release at a point of the view, delivered to the widget the window finds there.
  void tapAt(QPoint point) {
    QWidget* target = view->childAt(point);
    if (target == nullptr) target = view.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view.get(), point));
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }
  void tapWidget(QWidget* widget, QPointF at) { tapAt(widget->mapTo(view.get(), at.toPoint())); }
  void tapCell(const Position& cell) {
    BoardCell* box = view->board()->grid()->cellAt(cell);
    ASSERT_NE(box, nullptr) << cell;
    tapWidget(box, QPointF(box->rect().center()));
  }
  bool tapBannerButton(MatchLayer layer, std::string_view id) {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(layer));
    if (banner == nullptr) return false;
    const std::optional<MatchBannerWidget::Button> button = banner->button(id);
    if (!button || !button->enabled) return false;
    tapWidget(banner, button->rect.center());
    return true;
  }
  QWidget* shown(const char* name) const {
    for (QWidget* widget : view->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (widget->isVisibleTo(view.get())) return widget;
    return nullptr;
  }

  // One look at the screen and the one input a person would give it now; false when nothing asks
  // for input.
  bool actOnce() {
    GameManager& engine = *controller->gameManager;
    const GameState& match = *engine.gameState;
    // A closed dialog may linger until it is deleted: the one shown is the one to answer.
    DiscardDialog* discard = nullptr;
    for (QWidget* open : view->findChildren<QWidget*>(QStringLiteral("discardDialog")))
      if (auto* dialog = dynamic_cast<DiscardDialog*>(open); dialog != nullptr && dialog->isVisible()) discard = dialog;
    if (discard != nullptr) {
      for (int i = 0; !discard->isChoiceComplete() && i < discard->requiredCount() + 8; ++i)
        if (!discard->isSelected(i)) tapWidget(discard, discard->tileRect(i).center());
      tapWidget(discard, discard->confirmButtonRect().center());
      ++inputs.discards;
      return true;
    }
    if (tapBannerButton(MatchLayer::responsePrompt, ResponsePrompt::kPass)) return ++inputs.passes, true;
    if (tapBannerButton(MatchLayer::standbyPrompt, StandbyPrompt::kContinue)) return ++inputs.standbys, true;
    if (tapBannerButton(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand)) return ++inputs.keeps, true;
    if (match.phase == GamePhase::setup && !controller->announcingPhase && !controller->relicActivationActive &&
        !controller->showActivationOverlay) {
      const SetupSubPhase step = engine.setupSubPhase();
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
    if (match.phase == GamePhase::mainPhase && match.currentPlayer == Player::player1 &&
        engine.turnManager->hasActionCompleter() && !controller->endTurnQueued) {
      auto* endTurn = view->findChild<QPushButton*>(QStringLiteral("endTurnButton"));
      tapWidget(endTurn, QPointF(endTurn->rect().center()));
      return ++inputs.endTurns, true;
    }
    return false;
  }

  struct Inputs {
    int keeps = 0;
    int setupTaps = 0;
    int endTurns = 0;
    int waits = 0;
    int passes = 0;
    int standbys = 0;
    int discards = 0;
  };

  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<MatchScreenView> view;
  TaskScope tasks;
  Inputs inputs;
  int panelChanges = 0;
  // The side panel's pieces have no meta-object of their own, so they are kept, not looked up.
  GameStatusPanel* statusPanel = nullptr;
  InlineActionLogWidget* logPanel = nullptr;
};

TEST_F(MatchPlayedOnScreen, FromTheIntroToTheResultBannerByTapsAlone) {
  open();
  ASSERT_TRUE(controller->showingPreBattleIntro);
  EXPECT_NE(view->body().preBattleIntroWidget(), nullptr);
  const GameState& match = *controller->gameManager->gameState;
  int steps = 0;
  for (; steps < kPlayedStepCap && match.phase != GamePhase::gameOver && match.turnNumber <= kPlayedTurnCap; ++steps) {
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
  EXPECT_EQ(inputs.keeps, 1);
  EXPECT_EQ(inputs.setupTaps, 2);
  EXPECT_GE(inputs.endTurns, 1);
  auto* banner = dynamic_cast<GameResultBanner*>(view->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  // Decided by side: the banner's result is the winner side's, never a name's.
  const std::optional<Player> winner = match.getWinner();
  EXPECT_EQ(controller->winnerPlayer, winner);
  const GameResultType expected = !winner                      ? GameResultType::draw
                                  : *winner == Player::player1 ? GameResultType::victory
                                                               : GameResultType::defeat;
  EXPECT_EQ(banner->config().resultType, expected);
  // The side panel followed the match to its end.
  GameStatusPanel* status = statusPanel;
  ASSERT_NE(status, nullptr);
  EXPECT_GT(panelChanges, 0);
  EXPECT_EQ(status->phaseChip().text, QStringLiteral("GAME OVER"));
  InlineActionLogWidget* log = logPanel;
  ASSERT_NE(log, nullptr);
  EXPECT_GT(log->entryCount(), 0);
  RecordProperty("turns", match.turnNumber);
  RecordProperty("waits", inputs.waits);
}

}  // namespace
}  // namespace zv
