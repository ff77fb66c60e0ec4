/*
 * Checks how five card slots per player are sized, coloured, tapped and animated, from pure
 * functions up to the panel column that hosts both zones. The plain tests fill slot inputs by hand
 * and read back state, border and tap action. The fixture tests instead put cards into a real
 * match, turn that match into zone inputs, show the widget and click it, while the handlers append
 * strings to a shared call log that is compared afterwards. After changing the match, the zone
 * tests pass fresh inputs to the widget before checking it again. The last group repeats the
 * wiring through the column and a gameplay state.
 */
#include "screens/match/widgets/socket_zones.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/player_panel_column.h"
#include "support/match_screen_fixture.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::unitCard;

// Starts from a unit card and strips what makes it a unit: the type is replaced and the stats are
// cleared. With oneShot set, the slot logic treats it as a trigger that goes through cooldown,
// ready and disabled, and a tap views it instead of casting it.
CardRef zonesTriggerCard(const std::string& name, int cost = 2) {
  return unitCard(name).cost(cost).card([](CardModel& card) {
    card.type = "socket";
    card.stats.reset();
    // The config object has to exist before its oneShot flag can be written on the next line.
    card.socketConfig = ZephynSocketConfig{};
    card.socketConfig->oneShot = true;
  });
}

// Counterpart of the trigger with oneShot off, so its look depends on the face: continuousActive
// when face up, passive when face down. It uses the type string "zephyn_socket" where the trigger
// uses "socket"; the tests expect both to count as socket cards.
CardRef zonesContinuousCard(const std::string& name) {
  return unitCard(name).cost(2).card([](CardModel& card) {
    card.type = "zephyn_socket";
    card.stats.reset();
    card.socketConfig = ZephynSocketConfig{};
    card.socketConfig->oneShot = false;
  });
}

// Builds a socketed card without any player state, for tests that call the pure functions
// directly. It is enabled and face down by default, and it starts in cooldown, which is why a test
// that wants the ready state clears isInCooldown first.
std::shared_ptr<SocketedCard> zonesSocketed(const CardRef& card, bool faceUp = false, Player owner = Player::player1) {
  return std::make_shared<SocketedCard>(card, "s", SocketedCardOptions{.isEnabled = true, .isFaceUp = faceUp}, owner, 0,
                                        1);
}

// Puts the card into the side's hand and from there into the slot, as socketing does.
bool zonesSocketInto(PlayerState& player, const CardRef& card, int slot, bool faceUp = false) {
  player.hand.push_back(card);
  return player.socketCard(card, slot, 1, faceUp);
}

// Baseline in which the owner may act: own turn, main phase, 5 Flow. Tests change one field at a
// time from here, so a different result can be traced to that field. Passing nullptr gives an
// empty slot, and the tap handlers stay unset until a test assigns them.
SocketSlotInputs zonesOwnMainPhase(std::shared_ptr<SocketedCard> card, int flow = 5) {
  SocketSlotInputs slot;
  slot.socketedCard = std::move(card);
  slot.isCurrentTurn = true;
  slot.phase = GamePhase::mainPhase;
  slot.currentFlow = flow;
  return slot;
}

// Without a height limit the width decides the slot size; with one, the tighter of the two wins
// and the 1 : 1.4 shape is kept.
TEST(SocketZonesMetricsTest, SlotsKeepTheirShapeAndTheFormFollowsTheBox) {
  const SocketZonesMetrics wide = SocketZonesMetrics::of(240, std::nullopt);
  EXPECT_EQ(wide.spacing, 3);
  // For 240 px the slot is (240 - 16) / 5 = 44.8 wide and 62.72 high. The 16 includes the four 3
  // px gaps between five slots.
  EXPECT_DOUBLE_EQ(wide.slotWidth, (240 - 16) / 5.0);
  EXPECT_DOUBLE_EQ(wide.slotHeight, 1.4 * wide.slotWidth);
  EXPECT_FALSE(wide.shortHeader);
  EXPECT_TRUE(SocketZonesMetrics::of(199, 100.0).shortHeader);
  // A low box limits the height; the width follows to keep 1 : 1.4.
  const SocketZonesMetrics low = SocketZonesMetrics::of(240, 60.0);
  // The parts beside the slots take 15 + 4 + 18 + 2 = 39, which leaves 60 - 39 = 21 for the height
  // and 21 / 1.4 = 15 for the width.
  EXPECT_DOUBLE_EQ(low.slotHeight, 60 - (15 + 4 + 18 + 2));
  EXPECT_DOUBLE_EQ(low.slotWidth, low.slotHeight / 1.4);
  struct Case {
    double width;
    double height;
    SocketZonesForm form;
  };
  // The cases sit in pairs on both sides of a limit: width 29 against 30, height 15 against 16,
  // and height 28 against 29. Width 79 shows that a tall box still loses the full form when it is
  // too narrow. Moving a limit by one pixel makes a case fail.
  for (const Case c : {Case{29, 100, SocketZonesForm::nothing}, Case{30, 100, SocketZonesForm::rowOnly},
                       Case{240, 15, SocketZonesForm::countOnly}, Case{240, 16, SocketZonesForm::rowOnly},
                       Case{240, 28, SocketZonesForm::rowOnly}, Case{240, 29, SocketZonesForm::full},
                       Case{79, 100, SocketZonesForm::rowOnly}}) {
    // Packs both numbers into one trace value, so a failure at 29 x 100 is reported as 29100.
    SCOPED_TRACE(c.width * 1000 + c.height);
    EXPECT_EQ(SocketZonesMetrics::of(c.width, c.height).form, c.form);
  }
}

// The order of the checks matters because a slot can fit several descriptions at once. The
// opponent's face-down trigger, for example, is also a card in cooldown, yet it must come out as
// hidden.
TEST(SocketSlotStateTest, TheFirstMatchingRowDecidesTheLook) {
  SocketSlotInputs empty = zonesOwnMainPhase(nullptr);
  EXPECT_EQ(computeSocketState(empty).kind, SocketStateKind::empty);

  SocketSlotInputs hidden = zonesOwnMainPhase(zonesSocketed(zonesTriggerCard("Snare")));
  hidden.isOpponent = true;
  const SocketState hiddenState = computeSocketState(hidden);
  EXPECT_EQ(hiddenState.kind, SocketStateKind::hidden);
  // The hidden state carries no card, so code that draws from the state alone cannot reveal which
  // card lies there.
  EXPECT_EQ(hiddenState.card, nullptr);
  EXPECT_FALSE(hiddenState.showToggle);

  EXPECT_EQ(computeSocketState(zonesOwnMainPhase(zonesSocketed(unitCard("Knight")))).kind, SocketStateKind::notSocket);
  EXPECT_EQ(computeSocketState(zonesOwnMainPhase(zonesSocketed(zonesContinuousCard("Aura"), true))).kind,
            SocketStateKind::continuousActive);
  EXPECT_EQ(computeSocketState(zonesOwnMainPhase(zonesSocketed(zonesContinuousCard("Aura"), false))).kind,
            SocketStateKind::passive);

  // One trigger object is changed step by step: cooldown when new, ready once the cooldown is
  // cleared, disabled after toggleEnabled. The inputs share the pointer, so each new
  // computeSocketState call sees the latest change.
  auto trigger = zonesSocketed(zonesTriggerCard("Snare"));
  const SocketState cooldown = computeSocketState(zonesOwnMainPhase(trigger));
  EXPECT_EQ(cooldown.kind, SocketStateKind::cooldown);
  EXPECT_EQ(cooldown.icon, "hourglass_bottom");
  EXPECT_TRUE(cooldown.showToggle);
  trigger->isInCooldown = false;
  EXPECT_EQ(computeSocketState(zonesOwnMainPhase(trigger)).kind, SocketStateKind::ready);
  EXPECT_EQ(computeSocketState(zonesOwnMainPhase(trigger)).statusColor, QColor::fromRgba(material::kAmber));
  trigger->toggleEnabled();
  const SocketState disabled = computeSocketState(zonesOwnMainPhase(trigger));
  EXPECT_EQ(disabled.kind, SocketStateKind::disabled);
  EXPECT_EQ(disabled.icon, "block");

  // No toggle outside the own main phase.
  SocketSlotInputs otherTurn = zonesOwnMainPhase(trigger);
  otherTurn.isCurrentTurn = false;
  EXPECT_FALSE(computeSocketState(otherTurn).showToggle);
  SocketSlotInputs battle = zonesOwnMainPhase(trigger);
  battle.phase = GamePhase::battlePhase;
  EXPECT_FALSE(computeSocketState(battle).showToggle);
}

// Keeps two questions apart: whether a slot's card can be cast at all, and whether the Flow is
// enough right now. The first decides the tap, the second the green border.
TEST(SocketSlotStateTest, TheCastableBorderComparesFlowWithTheEffectiveCost) {
  const CardRef knight = unitCard("Knight").cost(3);
  SocketSlotInputs slot = zonesOwnMainPhase(zonesSocketed(knight), 2);
  slot.onCastTap = [](const QRect&) {};
  EXPECT_TRUE(canInteractForCast(slot));
  EXPECT_FALSE(isCastableNow(slot));
  EXPECT_NE(computeSocketBorder(slot, computeSocketState(slot)).color, QColor::fromRgba(0xFF66BB6A));
  // With 2 Flow against a cost of 3 the tap is still a cast; missing Flow takes away the border
  // but not the action.
  EXPECT_EQ(socketTapAction(slot), SocketTapAction::cast);
  slot.currentFlow = 3;
  EXPECT_EQ(computeSocketBorder(slot, computeSocketState(slot)).color, QColor::fromRgba(0xFF66BB6A));
  // A cost reduced to 2 is affordable with 2 Flow.
  slot.currentFlow = 2;
  // The effective cost replaces the printed one in the comparison: 2 Flow fails against the
  // printed 3 but meets the reduced 2.
  slot.effectiveCost = 2;
  EXPECT_TRUE(isCastableNow(slot));

  // A one-shot trigger is not cast: a tap shows it.
  SocketSlotInputs trigger = zonesOwnMainPhase(zonesSocketed(zonesTriggerCard("Snare")), 9);
  trigger.onCardTap = [] {};
  trigger.onCastTap = [](const QRect&) {};
  EXPECT_FALSE(canInteractForCast(trigger));
  EXPECT_EQ(socketTapAction(trigger), SocketTapAction::viewCard);
}

// Targeting outranks the normal look and tap. The opponent's face-down trigger would otherwise do
// nothing, but as a valid target it gets a red border of width 2 and takes the tap.
TEST(SocketSlotStateTest, TargetsAndEmptySlotsHaveTheirBorders) {
  SocketSlotInputs valid = zonesOwnMainPhase(zonesSocketed(zonesTriggerCard("Snare")));
  valid.isOpponent = true;
  valid.isValidTarget = true;
  valid.onTap = [] {};
  const SocketBorder red = computeSocketBorder(valid, computeSocketState(valid));
  EXPECT_EQ(red.color, QColor::fromRgba(material::kRed));
  EXPECT_EQ(red.width, 2);
  EXPECT_EQ(socketTapAction(valid), SocketTapAction::target);
  valid.isSelectedTarget = true;
  // The slot is now both a valid and a selected target, and the selected colour has to win.
  EXPECT_EQ(computeSocketBorder(valid, computeSocketState(valid)).color, QColor::fromRgba(material::kGreen));

  SocketSlotInputs ownEmpty = zonesOwnMainPhase(nullptr);
  ownEmpty.onTap = [] {};
  EXPECT_EQ(computeSocketBorder(ownEmpty, computeSocketState(ownEmpty)).color, QColor::fromRgba(material::kCyan400));
  SocketSlotInputs theirEmpty = zonesOwnMainPhase(nullptr);
  theirEmpty.isOpponent = true;
  EXPECT_EQ(socketTapAction(theirEmpty), SocketTapAction::none);
  EXPECT_EQ(computeSocketBorder(theirEmpty, computeSocketState(theirEmpty)).width, 1);

  // An opponent's face-down card does nothing; face up it is shown.
  SocketSlotInputs theirs = zonesOwnMainPhase(zonesSocketed(unitCard("Knight")));
  theirs.isOpponent = true;
  theirs.onCardTap = [] {};
  EXPECT_EQ(socketTapAction(theirs), SocketTapAction::none);
  theirs.socketedCard = zonesSocketed(unitCard("Knight"), true);
  EXPECT_EQ(socketTapAction(theirs), SocketTapAction::viewCard);
}

// Hosts the zone widget on top of a real match. The constructor moves the match to the main phase,
// where player1 is the current player, so inputs made for player1 describe an own turn.
class SocketZonesTest : public test::MatchScreenFixture {
 protected:
  SocketZonesTest() { match.toPhase(GamePhase::mainPhase, 1); }
  // Destroys the widget while the call log and the rectangles still exist. Both are declared after
  // zones and would otherwise be destroyed before it, although the widget's handlers write to
  // them.
  ~SocketZonesTest() override { zones.reset(); }

  PlayerState& alice() { return match.state().player1; }
  PlayerState& bob() { return match.state().player2; }

  // Takes a snapshot of phase and turn but points into the live match for player and state. A test
  // that changes the match calls this again and hands the result to setInputs.
  SocketZonesInputs inputsFor(Player side, bool opponent) {
    SocketZonesInputs inputs;
    inputs.player = &match.state().getPlayerState(side);
    inputs.state = &match.state();
    inputs.isOpponent = opponent;
    inputs.isPlayer2 = side == Player::player2;
    inputs.phase = match.state().phase;
    inputs.isCurrentTurn = match.state().currentPlayer == side;
    // The opponent's zone gets no slot, toggle or cast handler, while viewing a card is wired for
    // both sides. The column tests at the end expect the same split from the real panel.
    if (!opponent) {
      inputs.onSlotTap = [this](int slot) { calls.push_back("slot " + std::to_string(slot)); };
      inputs.onToggleEnabled = [this](int slot) { calls.push_back("toggle " + std::to_string(slot)); };
      inputs.onCastTap = [this](int slot, const QRect& rect) {
        calls.push_back("cast " + std::to_string(slot));
        castRects.push_back(rect);
      };
    }
    inputs.onCardTap = [this](const CardRef& card, const std::string& owner) {
      calls.push_back("card " + card->name + " of " + owner);
    };
    return inputs;
  }

  SocketZones& build(SocketZonesInputs inputs, QSize size = {260, 120}) {
    // The old zone must go before the old window is replaced. It is a child of that window, so the
    // window would delete it first and the unique_ptr would then delete it a second time.
    zones.reset();
    window = std::make_unique<QWidget>();
    window->resize(size + QSize(20, 20));
    zones = std::make_unique<SocketZones>(std::move(inputs), frames, window.get());
    // The 10 px offset makes window coordinates differ from zone coordinates, so a rectangle
    // reported in the wrong system is noticed.
    zones->setGeometry(QRect(QPoint(10, 10), size));
    window->show();
    // Lets the pending show and layout events run, so that the slots have their geometry before a
    // test clicks them.
    QApplication::processEvents();
    return *zones;
  }

  // Clicks the middle of the card face rather than of the whole slot widget, because the slot also
  // has a separate toggle area that reacts differently.
  void tapSlot(int index) {
    SocketSlotView* slot = zones->slot(index);
    QTest::mouseClick(slot, Qt::LeftButton, {}, slot->faceRect().center().toPoint());
  }

  std::unique_ptr<QWidget> window;
  std::unique_ptr<SocketZones> zones;
  std::vector<std::string> calls;
  std::vector<QRect> castRects;
};

TEST_F(SocketZonesTest, TheOwnSideCastsSocketsAndTogglesItsSlots) {
  ASSERT_TRUE(zonesSocketInto(alice(), unitCard("Knight").cost(9), 0, false));
  ASSERT_TRUE(zonesSocketInto(alice(), zonesTriggerCard("Snare"), 1, false));
  build(inputsFor(Player::player1, false));
  EXPECT_EQ(zones->headerText(), QStringLiteral("Zephyn Sockets (2/5)"));
  // Three taps cover the three own-side outcomes: a card that is no socket card is cast, a
  // one-shot trigger is viewed, and an empty slot reports its index.
  tapSlot(0);
  tapSlot(1);
  tapSlot(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"cast 0", "card Snare of Alice", "slot 2"}));
  ASSERT_EQ(castRects.size(), 1u);
  EXPECT_EQ(castRects[0].topLeft(), zones->slot(0)->mapTo(window.get(), QPoint(0, 0)));

  SocketSlotView* snare = zones->slot(1);
  ASSERT_TRUE(snare->showsToggleButton());
  // The click goes to the same widget as a face tap; the position inside toggleRect is what makes
  // it a toggle.
  QTest::mouseClick(snare, Qt::LeftButton, {}, snare->toggleRect().center().toPoint());
  EXPECT_EQ(calls.back(), "toggle 1");
  // The handler merely logs the request, so the test flips the card itself. The snare pointer is
  // used again after setInputs, which therefore has to keep the existing slot views.
  alice().socketSlots[1]->toggleEnabled();
  zones->setInputs(inputsFor(Player::player1, false));
  EXPECT_EQ(snare->state().kind, SocketStateKind::disabled);
}

TEST_F(SocketZonesTest, TheOpponentsHiddenCardsShowNothingAndTakeNoTap) {
  ASSERT_TRUE(zonesSocketInto(bob(), zonesTriggerCard("Snare"), 0, false));
  build(inputsFor(Player::player2, true));
  SocketSlotView* hidden = zones->slot(0);
  EXPECT_EQ(hidden->state().kind, SocketStateKind::hidden);
  EXPECT_FALSE(hidden->showsDetails());
  EXPECT_FALSE(hidden->showsNameStrip());
  // Slot 0 holds the face-down card and slot 1 is empty; neither may log anything on the
  // opponent's side.
  tapSlot(0);
  tapSlot(1);
  EXPECT_TRUE(calls.empty());
  bob().socketSlots[0]->flipFaceUp();
  zones->setInputs(inputsFor(Player::player2, true));
  EXPECT_TRUE(hidden->showsDetails());
  tapSlot(0);
  EXPECT_EQ(calls, std::vector<std::string>{"card Snare of Bob"});
}

// Covers the dual and the single targeting mode, each with its own slot set and handler. The call
// log is not cleared between the two builds, so the final list still begins with "dual 2".
TEST_F(SocketZonesTest, TargetingSendsTheChoiceOnEitherSide) {
  ASSERT_TRUE(zonesSocketInto(bob(), zonesTriggerCard("Snare"), 2, false));
  SocketZonesInputs inputs = inputsFor(Player::player2, true);
  inputs.isDualSocketTargeting = true;
  inputs.dualTargetSlots = {2};
  // Slot 2 is in both sets, so its border must be green for selected, not red for merely valid.
  inputs.dualSelectedSlots = {2};
  inputs.onDualSocketTap = [this](int slot) { calls.push_back("dual " + std::to_string(slot)); };
  build(std::move(inputs));
  EXPECT_TRUE(zones->slot(2)->inputs().isSelectedTarget);
  EXPECT_EQ(zones->slot(2)->border().color, QColor::fromRgba(material::kGreen));
  tapSlot(2);
  tapSlot(3);
  EXPECT_EQ(calls, std::vector<std::string>{"dual 2"});

  SocketZonesInputs single = inputsFor(Player::player1, false);
  single.isSocketTargeting = true;
  single.socketTargetSlots = {4};
  single.onSocketTargetTap = [this](int slot) { calls.push_back("target " + std::to_string(slot)); };
  build(std::move(single));
  EXPECT_EQ(zones->slot(4)->border().color, QColor::fromRgba(material::kRed));
  // An own empty slot that is no target keeps its own tap; the controller ignores it meanwhile.
  tapSlot(4);
  tapSlot(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"dual 2", "target 4", "slot 0"}));
}

// Details disappear step by step as the slot narrows: at 42 px the name strip and the toggle
// button are gone, at 39 px the details as well.
TEST_F(SocketZonesTest, NarrowSlotsDropTheNameAndTheToggle) {
  ASSERT_TRUE(zonesSocketInto(alice(), zonesTriggerCard("Snare"), 0, false));
  SocketSlotInputs slot = socketSlotInputs(inputsFor(Player::player1, false), 0, 42, 58.8);
  SocketSlotView wide(slot, frames);
  EXPECT_TRUE(wide.showsDetails());
  EXPECT_FALSE(wide.showsNameStrip());
  EXPECT_FALSE(wide.showsToggleButton());
  // The compact slot is higher than the card face: 58.8, which is 1.4 times 42, plus the compact
  // toggle space, even though no toggle button is shown.
  EXPECT_DOUBLE_EQ(wide.slotSize().height(), 58.8 + SocketSlotView::kCompactToggleSpace);
  slot.width = 39;
  SocketSlotView narrow(slot, frames);
  EXPECT_FALSE(narrow.showsDetails());

  build(inputsFor(Player::player1, false), {29, 100});
  EXPECT_EQ(zones->metrics().form, SocketZonesForm::nothing);
  EXPECT_FALSE(zones->slot(0)->isVisible());
  build(inputsFor(Player::player1, false), {240, 15});
  EXPECT_EQ(zones->countOnlyText(), QStringLiteral("⬡ 1/5"));
  // One pixel below 200 the header loses its words and keeps the count.
  build(inputsFor(Player::player1, false), {199, 120});
  EXPECT_EQ(zones->headerText(), QStringLiteral("1/5"));
}

// Every form of the zone, down to the count alone in a 14 px strip and the row of slots too low
// for their numbers, writes its texts at 11 px or more inside their boxes.
TEST_F(SocketZonesTest, EveryFormWritesItsTextsAtElevenPixelsInsideTheirBoxes) {
  for (const QSize size : {QSize(260, 110), QSize(180, 60), QSize(240, 24), QSize(240, 14)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    // The watch exists before the widget is built and grabbed, so it covers the painting in
    // between. A new one for each size ties a reported overflow to the size named in the trace.
    TextOverflowWatch watch;
    watch.setSmallestTextPx(kSmallestTextPx);
    (void)build(inputsFor(Player::player1, false), size).grab();
    EXPECT_TRUE(watch.overflows().empty()) << testing::PrintToString(watch.lines());
  }
}

// Follows both effects on the test clock. A flash answers a card that appears after the first
// display; the severance answers a card that leaves, and it outlasts the changes made to the slot
// in the meantime.
TEST_F(SocketZonesTest, ANewCardFlashesAndALeavingOnePlaysTheSeverance) {
  ASSERT_TRUE(zonesSocketInto(alice(), zonesTriggerCard("Snare"), 0, false));
  build(inputsFor(Player::player1, false));
  SocketSlotView* slot = zones->slot(0);
  // Already there when first shown: no flash.
  EXPECT_FALSE(slot->isFlashing());

  ASSERT_TRUE(zonesSocketInto(alice(), zonesContinuousCard("Aura"), 1, true));
  zones->setInputs(inputsFor(Player::player1, false));
  EXPECT_TRUE(zones->slot(1)->isFlashing());
  EXPECT_EQ(zones->slot(1)->flashColor(), QColor::fromRgba(material::kCyan));
  EXPECT_NEAR(zones->slot(1)->flashStrength(), 0.7, 1e-9);
  advance(600);
  EXPECT_FALSE(zones->slot(1)->isFlashing());
  EXPECT_EQ(zones->slot(1)->flashStrength(), 0.0);

  // A new copy of the same card does not flash.
  alice().socketSlots[1] = zonesSocketed(alice().socketSlots[1]->card, true);
  // The slot now holds a different SocketedCard object around the same card, so comparing the
  // object pointers would wrongly start a flash here.
  zones->setInputs(inputsFor(Player::player1, false));
  EXPECT_FALSE(zones->slot(1)->isFlashing());

  alice().socketSlots[0].reset();
  zones->setInputs(inputsFor(Player::player1, false));
  EXPECT_TRUE(slot->isDestroying());
  // While the effect runs, the slot is exactly as high as its inputs say, with no toggle space
  // added. The slot is already empty in the match, but its tap must not report "slot 0" yet.
  EXPECT_DOUBLE_EQ(slot->slotSize().height(), slot->inputs().height);
  tapSlot(0);
  EXPECT_TRUE(calls.empty());
  // A card that comes and goes again during the effect does not restart it.
  advance(400);
  ASSERT_TRUE(zonesSocketInto(alice(), zonesTriggerCard("Snare II"), 0, false));
  zones->setInputs(inputsFor(Player::player1, false));
  EXPECT_TRUE(slot->isFlashing());
  alice().socketSlots[0].reset();
  zones->setInputs(inputsFor(Player::player1, false));
  // Counted from the first removal, this is 400 + 480 = 880, still running, and the next 40 reach
  // 920, finished. Had the second removal restarted the effect at 400, just 520 would have passed
  // by then and it would still be playing.
  advance(480);
  EXPECT_TRUE(slot->isDestroying());
  advance(40);
  EXPECT_FALSE(slot->isDestroying());
  EXPECT_EQ(slot->state().kind, SocketStateKind::empty);
}

// Samples the curves by progress from 0 to 1. Opacity is half at 0.05, full in the middle and zero
// at the end; the scale first swells to 1.08 at 0.15 and then ends at 0.70.
TEST(SocketSlotEnvelopes, TheSeveranceRisesHoldsAndShrinks) {
  EXPECT_DOUBLE_EQ(SocketSlotView::destructionOpacity(0.05), 0.5);
  EXPECT_DOUBLE_EQ(SocketSlotView::destructionOpacity(0.5), 1);
  EXPECT_NEAR(SocketSlotView::destructionOpacity(1), 0, 1e-9);
  EXPECT_NEAR(SocketSlotView::destructionScale(0.15), 1.08, 1e-9);
  EXPECT_NEAR(SocketSlotView::destructionScale(1), 0.70, 1e-9);
}

// --- The column's wiring --------------------------------------------------------------------------

class PlayerPanelSocketsTest : public SocketZonesTest {
 protected:
  // The column goes first because it was built on the gameplay state. Resetting it explicitly also
  // leaves a null pointer, so a late change callback from the gameplay state finds nothing to
  // refresh.
  ~PlayerPanelSocketsTest() override {
    column.reset();
    gameplay.reset();
  }
  // Meant to be called once per test: a second call would replace the gameplay state while the old
  // column built on it still exists.
  PlayerPanelColumn& buildColumn(Player human) {
    gameplay = std::make_unique<MatchGameplayState>(
        match.gameManager(),
        [this] {
          // The gameplay state is created before the column, so a change reported in between must
          // be ignored.
          if (column) column->refresh();
        },
        false, human);
    PlayerPanelSources sources;
    sources.pulseEvents = &pulses;
    sources.onSocketSlotTap = [this](int slot) { calls.push_back("slot " + std::to_string(slot)); };
    sources.onToggleSocketEnabled = [this](int slot) { calls.push_back("toggle " + std::to_string(slot)); };
    sources.setSelectedElementRect = [this](const QRect& rect) { castRects.push_back(rect); };
    sources.onSelectSocketForCast = [this](int slot) { calls.push_back("cast " + std::to_string(slot)); };
    sources.confirmZephynSocketTarget = [this](Player owner, int slot) {
      calls.push_back("confirm " + std::to_string(static_cast<int>(owner)) + " " + std::to_string(slot));
    };
    column = std::make_unique<PlayerPanelColumn>(*gameplay, frames, std::move(sources));
    column->resize(240, 600);
    column->show();
    QApplication::processEvents();
    return *column;
  }

  Broadcast<PlayerPulseEvent> pulses{scheduler};
  std::unique_ptr<MatchGameplayState> gameplay;
  std::unique_ptr<PlayerPanelColumn> column;
};

// The human plays player2 here, which proves that own and opponent follow the human player and not
// the player number. It is player1's turn, yet player2's handlers are set: the turn is passed on
// as a flag and does not remove them.
TEST_F(PlayerPanelSocketsTest, TheOpponentsZoneGetsNoOwnSideOperations) {
  buildColumn(Player::player2);
  const SocketZonesInputs& theirs = column->socketZones(Player::player1)->inputs();
  EXPECT_TRUE(theirs.isOpponent);
  EXPECT_FALSE(theirs.onSlotTap);
  EXPECT_FALSE(theirs.onToggleEnabled);
  EXPECT_FALSE(theirs.onCastTap);
  const SocketZonesInputs& own = column->socketZones(Player::player2)->inputs();
  EXPECT_TRUE(own.onSlotTap);
  EXPECT_TRUE(own.onCastTap);
  EXPECT_FALSE(own.isCurrentTurn);
}

TEST_F(PlayerPanelSocketsTest, ACastTapKeepsTheSlotsRectangleFirst) {
  ASSERT_TRUE(zonesSocketInto(alice(), unitCard("Knight").cost(1), 3, false));
  buildColumn(Player::player1);
  SocketSlotView* slot = column->socketZones(Player::player1)->slot(3);
  QTest::mouseClick(slot, Qt::LeftButton, {}, slot->faceRect().center().toPoint());
  EXPECT_EQ(calls, std::vector<std::string>{"cast 3"});
  ASSERT_EQ(castRects.size(), 1u);
  // The reported rectangle has the size of the card face rounded outward to whole pixels, not that
  // of the whole slot widget.
  EXPECT_EQ(castRects[0].size(), slot->faceRect().toAlignedRect().size());
}

TEST_F(PlayerPanelSocketsTest, SocketTargetsAreSplitBySide) {
  ASSERT_TRUE(zonesSocketInto(bob(), zonesTriggerCard("Snare"), 1, false));
  buildColumn(Player::player1);
  // The mixed target list must be divided by owner, so slot 1 reaches player2's zone and slot 0
  // reaches player1's. The test never refreshes the column itself; buildColumn gave the gameplay
  // state a callback for that.
  gameplay->startZephynSocketTargeting(zonesTriggerCard("Breaker"), {{Player::player2, 1}, {Player::player1, 0}});
  EXPECT_EQ(column->socketZones(Player::player2)->inputs().socketTargetSlots, std::set<int>{1});
  EXPECT_EQ(column->socketZones(Player::player1)->inputs().socketTargetSlots, std::set<int>{0});
  SocketSlotView* target = column->socketZones(Player::player2)->slot(1);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->faceRect().center().toPoint());
  // Confirming needs the owner along with the slot number, since the same number exists on both
  // sides.
  EXPECT_EQ(calls, std::vector<std::string>{"confirm " + std::to_string(static_cast<int>(Player::player2)) + " 1"});
}

}  // namespace
}  // namespace zv
