/*
 * Checks the side panel of the debug match screen: its swap with the tribute panel, its labels and
 * sections at different sizes, and when its buttons show, work or ask first. The fixture starts a
 * whole match in the host screen, and tests then write straight into the game state to reach the
 * situation they need. After such a write they notify the listeners, call refresh() or build a new
 * panel, so that the widgets read the new state. Tests about size use a second, standalone panel
 * over the same controller, which must go before the host that holds that controller.
 */
#include "screens/match/debug_gameplay_action_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/debug_section_widget.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;

// 35 cards with distinct ids: 25 units, 6 items, 3 heroes and a castle. The number is part of the
// id, as in unit_0 to unit_24, so no two cards are taken for the same one.
std::vector<CardRef> panelPool() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 6; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch", "Cedar"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(20));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  return cards;
}

// A running match against the computer in the host screen, the human on the Sun side, with the
// side panel the host gave the match screen.
class DebugGameplayPanelTest : public test::ScreenFixture {
 protected:
  // The sources answer with no saved deck, no player name and no personalities, so the match has
  // to start from the card pool alone. Audio and portrait effects are configured before the screen
  // exists, since the match it starts may use them at once.
  DebugGameplayPanelTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    DebugGameplaySources sources;
    sources.cardPool = []() -> Task<std::vector<CardRef>> { co_return panelPool(); };
    sources.deckById = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.localPlayerName = []() -> Task<std::optional<std::string>> { co_return std::nullopt; };
    sources.enabledPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      co_return std::vector<AIPersonalityRef>{};
    };
    sources.makeController = [this](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler);
      controller->randomSeed = 5;
      return controller;
    };
    DebugGameplayOptions options;
    options.selection = GameModeSelection{.side = PlayerSide::sun};
    screen = std::make_unique<DebugGameplayScreen>(context, std::move(options), std::move(sources));
    screen->resize(1600, 900);
    screen->show();
    // Past the pre-battle intro, which shows alone.
    settle(UnifiedGameController::kPreBattleIntroMs + 500);
  }
  // The standalone panel holds on to the host's controller, so it goes before the screen. Time
  // then moves on 100 ms while the singletons still exist, to let pending callbacks finish.
  ~DebugGameplayPanelTest() override {
    standalone.reset();
    screen.reset();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  void settle(std::int64_t ms = 200) {
    // Advances in whole frames and rounds up, so settle(kFrameIntervalMs) is exactly one frame,
    // enough for a panel to follow a notification.
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  UnifiedGameController& controller() const { return *screen->controller(); }
  GameState& match() const { return *controller().gameManager->gameState; }
  DebugGameplayActionPanel& panel() const { return *screen->actionPanel(); }
  // Puts a unit of player 1 on the board under the id "tribute_" plus its name. A refused square
  // is reported with that name, but the unit is returned all the same.
  UnitRef place(const std::string& name, Position at) {
    UnitRef unit = makeUnit(unitCard(name).id("tribute_" + name), "tribute_" + name, Player::player1, at);
    EXPECT_TRUE(match().placeUnit(unit, at)) << name;
    return unit;
  }
  // The panel alone over the same controller at a size of its own.
  DebugGameplayActionPanel& panelAt(
      QSize size, std::function<void()> onBack = [] {}) {
    // Each call replaces the panel of the call before, so a reference from an earlier call is dead
    // afterwards; a test finishes with one size before asking for the next.
    standalone = std::make_unique<DebugGameplayActionPanel>(
        controller(), frames, [] {}, std::move(onBack));
    standalone->resize(size);
    standalone->show();
    QApplication::processEvents();
    return *standalone;
  }

  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(9)};
  std::unique_ptr<DebugGameplayScreen> screen;
  std::unique_ptr<DebugGameplayActionPanel> standalone;
};

TEST_F(DebugGameplayPanelTest, TheTributePanelTakesThePanelsPlaceAndShowsTheChoice) {
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  const UnitRef a = place("Ash", {12, 3});
  const UnitRef b = place("Briar", {12, 5});
  const UnitRef c = place("Cinder", {12, 9});
  // The cost asks for two units while three stand on the board, which leaves one candidate too
  // many for the limit check below.
  CardRef summon = unitCard("Bone Colossus").id("colossus").card([](CardModel& card) {
    card.castCost = CastCost{.type = "sacrifice_units", .count = 2};
  });
  MatchGameplayState& state = *controller().state;
  state.startTributeSelection(summon, {a, b, c}, 2);
  // The selection was opened on the state object directly, so the test itself tells the listeners
  // and then gives the panel a frame to follow.
  controller().notifyListeners();
  settle(FrameTicker::kFrameIntervalMs);

  TributeSelectionPanel& tribute = *panel().tributePanel();
  EXPECT_TRUE(panel().isShowingTribute());
  EXPECT_FALSE(tribute.isHidden());
  EXPECT_TRUE(panel().actionColumn()->isHidden()) << "no END TURN, New Game or Back while a tribute waits";
  EXPECT_EQ(tribute.cardNameText(), QStringLiteral("Bone Colossus"));
  EXPECT_EQ(tribute.castCostText(), QStringLiteral("Tribute 2 units"));
  EXPECT_EQ(tribute.counterText(), QStringLiteral("0 / 2"));
  EXPECT_FALSE(tribute.summonButton()->isButtonEnabled());

  // All three are toggled, but the third finds the limit of 2 reached and isn't taken: Ash and
  // Briar stay, in the order they were chosen, and the counter reads 2 / 2.
  for (const UnitRef& unit : {a, b, c}) state.toggleTributeSelection(unit);
  controller().notifyListeners();
  settle(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(tribute.selectedNames(), (std::vector<QString>{QStringLiteral("Ash"), QStringLiteral("Briar")}));
  EXPECT_EQ(tribute.counterText(), QStringLiteral("2 / 2"));
  EXPECT_TRUE(tribute.isCounterComplete());
  EXPECT_TRUE(tribute.summonButton()->isButtonEnabled());

  // Toggling a chosen unit gives it back, so the count drops to 1 of 2 and Summon is disabled
  // again.
  state.toggleTributeSelection(a);
  controller().notifyListeners();
  settle(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(tribute.selectedNames(), (std::vector<QString>{QStringLiteral("Briar")}));
  EXPECT_EQ(tribute.counterText(), QStringLiteral("1 / 2"));
  EXPECT_FALSE(tribute.isCounterComplete());
  EXPECT_FALSE(tribute.summonButton()->isButtonEnabled());
  tap(tribute.summonButton());
  EXPECT_EQ(state.tributeCard, summon) << "a disabled Summon does nothing";

  // Calls the controller past the disabled button. It checks the count itself: with 1 of 2 chosen
  // it shows a notice and leaves the selection open.
  controller().confirmTributeSelection();
  EXPECT_EQ(screen->notice()->text(), QStringLiteral("Select 2 units to tribute"));
  EXPECT_EQ(state.tributeCard, summon);

  tap(tribute.cancelButton());
  settle(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(state.tributeCard, nullptr);
  EXPECT_FALSE(panel().isShowingTribute());
  EXPECT_FALSE(panel().actionColumn()->isHidden());
  EXPECT_TRUE(tribute.isHidden());
}

TEST_F(DebugGameplayPanelTest, TheSizeClassesShortenTheLabelsAndDropTheDividerHintAndDeveloperSection) {
  // The human's main phase, without which END TURN would be hidden and its label couldn't be
  // compared as a visible one.
  match().phase = GamePhase::mainPhase;
  match().currentPlayer = Player::player1;

  DebugGameplayActionPanel& narrow = panelAt({149, 700});
  // size() here is the panel's own size class and not QWidget's QSize, which has no such member.
  EXPECT_TRUE(narrow.size().narrow);
  EXPECT_TRUE(narrow.endTurnButton()->isVisible());
  EXPECT_EQ(narrow.endTurnButton()->label(), QStringLiteral("END"));
  EXPECT_EQ(narrow.newGameButton()->label(), QStringLiteral("New"));
  EXPECT_EQ(narrow.backButton()->label(), QStringLiteral("Back"));
  EXPECT_TRUE(narrow.statusDivider()->isVisible());
  EXPECT_TRUE(narrow.debugSection()->isVisible());

  // One pixel wider than the panel above: 149 is narrow and 150 is not. The checks below test the
  // height limits in the same way, with 299 against 300 for the developer section and 399 against
  // 400 for the divider and hint.
  DebugGameplayActionPanel& wide = panelAt({150, 700});
  EXPECT_EQ(wide.endTurnButton()->label(), QStringLiteral("END TURN"));
  EXPECT_EQ(wide.newGameButton()->label(), QStringLiteral("New Game"));
  EXPECT_EQ(wide.backButton()->label(), QStringLiteral("Back to Menu"));

  EXPECT_FALSE(panelAt({200, 299}).debugSection()->isVisible());
  EXPECT_TRUE(panelAt({200, 300}).debugSection()->isVisible());

  match().phase = GamePhase::battlePhase;
  UnitRef knight = makeUnit(unitCard("Knight"), "knight", Player::player1, {10, 4});
  // The unit is never placed on the board; the battle box needs only the controller's current
  // battle unit.
  controller().battleTurnUnit = knight;
  DebugGameplayActionPanel& lower = panelAt({200, 399});
  EXPECT_FALSE(lower.statusDivider()->isVisible());
  EXPECT_EQ(lower.battleUnitText(), QStringLiteral("Knight"));
  EXPECT_FALSE(lower.battleHint()->isVisible());
  DebugGameplayActionPanel& tall = panelAt({200, 400});
  EXPECT_TRUE(tall.statusDivider()->isVisible());
  EXPECT_TRUE(tall.battleHint()->isVisible());
  EXPECT_EQ(tall.battleHint()->text(), QStringLiteral("Select action from popup"));
  controller().battleTurnUnit = nullptr;
}

// Button 1 leaves and button 0 stays; Escape counts as staying. leaves is the number of times the
// back callback may have run once the dialog is answered.
TEST_F(DebugGameplayPanelTest, BackToMenuInARunningMatchLeavesOnlyWhenThePlayerConfirms) {
  struct Case {
    const char* answer;
    std::function<void(ConfirmDialog&)> give;
    int leaves;
  };
  const std::vector<Case> cases = {
      {"Leave", [](ConfirmDialog& dialog) { dialog.choose(1); }, 1},
      {"Stay", [](ConfirmDialog& dialog) { dialog.choose(0); }, 0},
      {"Escape", [](ConfirmDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    int left = 0;
    DebugGameplayActionPanel& side = panelAt({200, 700}, [&left] { ++left; });
    tap(side.backButton());
    ConfirmDialog* dialog = side.leaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Leave this match?"));
    ASSERT_EQ(dialog->buttons().size(), 2u);
    EXPECT_EQ(left, 0);
    // A second tap while the question is open asks nothing more.
    tap(side.backButton());
    EXPECT_EQ(side.leaveDialog(), dialog);

    c.give(*dialog);
    settle();
    EXPECT_EQ(left, c.leaves);
    EXPECT_EQ(side.leaveDialog(), nullptr);
    // Leaving only calls the callback; the panel doesn't end the match itself.
    EXPECT_NE(match().phase, GamePhase::gameOver);
  }
}

TEST_F(DebugGameplayPanelTest, BackToMenuAfterTheMatchEndedLeavesWithoutAsking) {
  match().phase = GamePhase::gameOver;
  int left = 0;
  DebugGameplayActionPanel& side = panelAt({200, 700}, [&left] { ++left; });
  tap(side.backButton());
  // No time passes between the tap and this check, so the callback has to run within the click.
  EXPECT_EQ(left, 1);
  EXPECT_EQ(side.leaveDialog(), nullptr);
}

TEST_F(DebugGameplayPanelTest, OffTheHumansTurnThereIsNoEndTurnAndTheDeveloperButtonsAreGrey) {
  match().phase = GamePhase::mainPhase;
  match().currentPlayer = Player::player2;
  DebugGameplayActionPanel& panel = panelAt({200, 700});
  EXPECT_FALSE(panel.endTurnButton()->isVisible());
  EXPECT_FALSE(panel.debugSection()->drawButton()->isTappable());
  EXPECT_FALSE(panel.debugSection()->addFlowButton()->isTappable());

  // A computer unit's battle turn shows no box.
  match().phase = GamePhase::battlePhase;
  controller().battleTurnUnit = makeUnit(unitCard("Raider"), "raider", Player::player2, {3, 4});
  // The phase and the unit were written directly into the game, so the panel is told to read them
  // again.
  panel.refresh();
  EXPECT_FALSE(panel.battleUnitBox()->isVisible());
  controller().battleTurnUnit = nullptr;

  match().phase = GamePhase::mainPhase;
  match().currentPlayer = Player::player1;
  panel.refresh();
  EXPECT_TRUE(panel.endTurnButton()->isVisible());
  EXPECT_TRUE(panel.debugSection()->addFlowButton()->isTappable());
  PlayerState& human = match().player1;
  // Flow is filled to its maximum first, so the tap has to go beyond the limit: with a maximum of
  // 5, the result would be 6.
  human.flow = human.maxFlow;
  const int before = human.flow;
  tap(panel.debugSection()->addFlowButton());
  EXPECT_EQ(human.flow, before + 1) << "+F goes past the Flow limit";
}

struct TributeScaleCase {
  const char* name;
  QSize size;
  int counterPixels;
  int titlePixels;
  int listPixels;
  int gap;
  // Both buttons have room for their icon beside the whole label.
  bool iconsFit;
  // gtest finds this through argument-dependent lookup and prints the row's name in a failure in
  // place of the struct's raw bytes.
  friend void PrintTo(const TributeScaleCase& c, std::ostream* out) { *out << c.name; }
};

class DebugGameplayTributeScale : public DebugGameplayPanelTest,
                                  public ::testing::WithParamInterface<TributeScaleCase> {};

TEST_P(DebugGameplayTributeScale, TextsFollowTheSmallerScaleAndGapsTheHeightScale) {
  const TributeScaleCase& c = GetParam();
  const UnitRef a = place("Ash", {12, 3});
  const UnitRef b = place("Briar", {12, 5});
  CardRef summon = unitCard("Bone Colossus").id("colossus").card([](CardModel& card) {
    card.castCost = CastCost{.type = "sacrifice_units", .count = 2};
  });
  controller().state->startTributeSelection(summon, {a, b}, 2);
  // One unit is chosen so that a label for a selected unit exists to be measured. The panel is
  // made after the selection, so it reads it on creation and needs no notification.
  controller().state->toggleTributeSelection(a);

  TributeSelectionPanel& tribute = *panelAt(c.size).tributePanel();
  ASSERT_EQ(tribute.size(), c.size);
  const auto pixels = [&tribute](const char* name) {
    // Labels are found by object name. A missing one gives -1, which matches no expected size, so
    // the check fails without touching a null pointer.
    const QLabel* label = tribute.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->font().pixelSize() : -1;
  };
  EXPECT_EQ(pixels("tributeCounter"), c.counterPixels);
  EXPECT_EQ(pixels("tributeTitle"), c.titlePixels);
  EXPECT_EQ(pixels("tributeSelectedUnit"), c.listPixels);
  EXPECT_EQ(tribute.layout()->spacing(), c.gap);
  // The height follows the panel's width alone, and a button has room when its size hint is no
  // wider than the button. The two sides are compared as booleans, so a row that expects no room
  // fails if there is some.
  for (HostPanelButton* button : {tribute.cancelButton(), tribute.summonButton()}) {
    EXPECT_EQ(button->height(), TributeSelectionPanel::buttonHeightFor(c.size.width()));
    EXPECT_EQ(button->sizeHint().width() <= button->width(), c.iconsFit) << button->label().toStdString();
  }
}

// The rows fit a full size of 200 by 600 with scales that stop at 1. At 160 by 480 both scales are
// 0.8: 28 becomes 22.4 and shows as 22, 12 becomes 9.6 and shows as 10, and the gap of 10 becomes
// 8. At 100 by 600 the texts halve, 13 to 6.5 and so up to the minimum, while the gap stays 10
// because the height is full; at 200 by 300 the gap halves to 5. The row names become test names,
// so they hold only letters.
INSTANTIATE_TEST_SUITE_P(Sizes, DebugGameplayTributeScale,
                         // Texts never go below 8 px.
                         ::testing::Values(TributeScaleCase{"full", {200, 600}, 28, 13, 12, 10, true},
                                           TributeScaleCase{"wide", {320, 700}, 28, 13, 12, 10, true},
                                           TributeScaleCase{"eightTenths", {160, 480}, 22, 10, 10, 8, false},
                                           TributeScaleCase{"narrow", {100, 600}, 14, 8, 8, 10, false},
                                           TributeScaleCase{"short", {200, 300}, 14, 8, 8, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
