/*
 * Covers the popup that acts on the selected card or unit: which kind is chosen, what its buttons
 * offer, where it is placed and when the match body rebuilds it. A SelectionActionPopup reads a
 * MatchGameplayState and builds a widget from it, so a test changes the state first and then calls
 * show() for a new widget. Buttons answer through SelectionPopupCallbacks, which the fixture
 * writes to a recorder whose order is part of the check. The layer tests go through the real body
 * instead, where a change appears after notify() and one frame interval.
 */
#include "screens/match/widgets/selection_action_popup.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/selection_popup_frame.h"
#include "screens/match/widgets/socket_slot_selection_dialog.h"
#include "support/match_screen_fixture.h"

namespace zv {
namespace {

using test::unitCard;

// The keyword goes into the effect field under a passive trigger. With "spell_cost_reduction" and
// 1, the unit carrying it brings a spell of cost 4 down to 3.
CardEffect popupTestPassive(std::string keyword, Json value) {
  CardEffect effect;
  effect.trigger = "passive";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  return effect;
}

// Starts from the unit builder, then changes the type and drops the stats, so the card keeps no
// unit numbers.
CardRef popupSpell(const std::string& name, int cost) {
  return unitCard(name).cost(cost).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
}

// An empty oneShot leaves the socket config as the builder made it. True gives what the slot
// chooser calls a trigger socket, false a continuous one.
CardRef popupSocketCard(const std::string& name, std::optional<bool> oneShot, std::string karma = "white") {
  return unitCard(name).cost(2).card([oneShot, karma](CardModel& card) {
    card.type = "socket";
    card.karma = karma;
    card.stats.reset();
    if (oneShot) {
      card.socketConfig = ZephynSocketConfig{};
      card.socketConfig->oneShot = *oneShot;
    }
  });
}

// The popup over a match in Alice's main phase, with every callback recorded by name.
class SelectionPopupTest : public test::MatchScreenFixture {
 protected:
  SelectionPopupTest() {
    match.toPhase(GamePhase::mainPhase, 1);
    gameplay = std::make_unique<MatchGameplayState>(
        match.gameManager(), [this] { ++notifications; }, false);
    // Enough Flow for the cheap cards used here, so a disabled button has another cause unless the
    // test lowers this amount.
    alice().flow = 5;
  }
  ~SelectionPopupTest() override {
    // The widgets were built over the gameplay state, so they are destroyed before it.
    popup.reset();
    body.reset();
    gameplay.reset();
  }

  PlayerState& alice() { return match.state().player1; }

  SelectionPopupCallbacks callbacks() {
    SelectionPopupCallbacks out;
    out.onCastCard = match.recorder.callback("onCastCard");
    out.onSocketCard = [this](int slot) { match.recorder.record("onSocketCard " + std::to_string(slot)); };
    out.onCastFromSocket = [this](int slot) { match.recorder.record("onCastFromSocket " + std::to_string(slot)); };
    out.onChanged = [this] {
      // The suffix records whether the selection was already gone when the callback ran. A plain
      // "onChanged" would mean that the screen was told while the card was still selected.
      match.recorder.record(std::string("onChanged") + (gameplay->selectedCard() == nullptr ? " cleared" : ""));
    };
    return out;
  }

  // Each call makes a new chooser, which show() drops as soon as build() returns. The built widget
  // has to keep working without it.
  SelectionActionPopup chooser() { return SelectionActionPopup(*gameplay, callbacks()); }

  // The popup built now, shown alone in a window.
  QWidget& show() {
    // Built without a parent, the widget belongs to this pointer alone. The reset deletes the
    // previous popup, so a button obtained through child() must not be used after the next show().
    popup.reset(chooser().build(nullptr));
    popup->show();
    QApplication::processEvents();
    return *popup;
  }

  template <typename T = ActionButton>
  T* child(const char* name) {
    return popup->findChild<T*>(QString::fromLatin1(name));
  }

  UnitRef place(CardRef card, Player owner, Position at) { return match.placeUnit(card, owner, at); }

  // Sockets the card from Alice's hand, as casting it there would.
  bool socket(CardRef card, int slot, bool faceUp) {
    alice().hand.push_back(card);
    return alice().socketCard(card, slot, 1, faceUp);
  }

  void selectHandCard(CardRef card) {
    // The hand is replaced, not extended, so the card is at index 0 whatever an earlier selection
    // left there.
    alice().hand = {std::move(card)};
    gameplay->selectCard(0);
  }

  std::unique_ptr<MatchGameplayState> gameplay;
  std::unique_ptr<QWidget> popup;
  int notifications = 0;
};

// --- The chooser ----------------------------------------------------------------------------------

TEST_F(SelectionPopupTest, ChoosesThePopupByTheFirstRowThatHolds) {
  const UnitRef own = place(unitCard("Scout"), Player::player1, {10, 5});
  const UnitRef enemy = place(unitCard("Raider"), Player::player2, {9, 5});
  ASSERT_NE(own, nullptr);
  ASSERT_NE(enemy, nullptr);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    SelectionPopupKind expected;
  };
  // Rows are judged by the first condition that holds. A spectator gets nothing even with a unit
  // selected, and an enemy gets its read-out on either turn, while Alice's own unit or hand card
  // needs her turn.
  const std::vector<Case> cases{
      {"spectator with a unit",
       [&] {
         gameplay->selectUnit(own);
         gameplay->spectatorMode = true;
       },
       SelectionPopupKind::none},
      {"battle ability aimed",
       [&] {
         gameplay->selectUnit(own);
         gameplay->battleAbilityUnit = own;
       },
       SelectionPopupKind::none},
      {"battle ability costed",
       [&] {
         gameplay->selectUnit(own);
         gameplay->battleAbilityUnit = own;
         // The same unit with its ability in use, but with the cost still to be picked: this flag
         // brings the unit popup back, because without it the row above expects none.
         gameplay->abilityCostSelectionOpen = true;
       },
       SelectionPopupKind::unit},
      {"enemy on own turn", [&] { gameplay->selectUnit(enemy, true); }, SelectionPopupKind::enemyReadout},
      {"enemy on the other turn",
       [&] {
         gameplay->selectUnit(enemy, true);
         match.state().currentPlayer = Player::player2;
       },
       SelectionPopupKind::enemyReadout},
      {"own unit on the other turn",
       [&] {
         gameplay->selectUnit(own);
         match.state().currentPlayer = Player::player2;
       },
       SelectionPopupKind::none},
      {"hand card on the other turn",
       [&] {
         selectHandCard(popupSpell("Bolt", 1));
         match.state().currentPlayer = Player::player2;
       },
       SelectionPopupKind::none},
      {"own unit", [&] { gameplay->selectUnit(own); }, SelectionPopupKind::unit},
      {"hand card", [&] { selectHandCard(popupSpell("Bolt", 1)); }, SelectionPopupKind::handCard},
      {"socketed card", [&] { gameplay->socketCastSlotIndex = 2; }, SelectionPopupKind::socketedCard},
      {"nothing", [] {}, SelectionPopupKind::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with nothing selected on Alice's turn. Without this reset the second row
    // would inherit spectatorMode from the first and expect none for the wrong reason.
    gameplay->clearSelection();
    gameplay->spectatorMode = false;
    gameplay->battleAbilityUnit = nullptr;
    match.state().currentPlayer = Player::player1;
    c.arrange();
    EXPECT_EQ(chooser().choose(), c.expected);
  }
}

TEST_F(SelectionPopupTest, AMainPhaseUnitWithoutItemSlotsOrAbilitiesHasNoPopup) {
  // The chooser still answers "unit" for such a plain Scout, as the table above shows, yet the
  // built widget is the empty element. The kind alone therefore does not prove that there is
  // something to show.
  gameplay->selectUnit(place(unitCard("Scout"), Player::player1, {10, 5}));
  EXPECT_TRUE(isEmptyPopupElement(&show()));
  EXPECT_EQ(popup->size(), QSize(0, 0));
  // The placeholder must let the mouse through to whatever lies below it.
  EXPECT_TRUE(popup->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// --- The hand card popup -----------------------------------------------------------------------------

TEST_F(SelectionPopupTest, ATributeCardShortOfEligibleUnitsIsDisabledWithTheShortfall) {
  // Alice's champion and castle stand; with both excluded, only the one recruit counts.
  ASSERT_NE(place(unitCard("Recruit"), Player::player1, {11, 4}), nullptr);
  // The cost of 1 is well within the 5 Flow, so the tribute is the sole reason for the refusal: it
  // asks for 2 units, and the filter leaves 1.
  selectHandCard(unitCard("Colossus").cost(1).card([](CardModel& card) {
    card.castCost = CastCost{.type = "sacrifice_units",
                             .count = 2,
                             .filter = CastCostFilter{.excludeChampion = true, .excludeStructure = true}};
  }));
  show();
  ActionButton* tribute = child("castButton");
  ASSERT_NE(tribute, nullptr);
  EXPECT_EQ(tribute->shownLabel(), QStringLiteral("TRIBUTE"));
  EXPECT_FALSE(tribute->spec().enabled);
  EXPECT_EQ(tribute->shownHint(), QStringLiteral("Need 2 units to tribute (have 1)"));
}

TEST_F(SelectionPopupTest, TheHandPopupJudgesFlowByTheEffectiveCost) {
  // The Sage takes 1 off spells, so Storm costs 4 − 1 = 3, exactly the Flow at hand. Judged by the
  // printed cost the button would be disabled, and a strict comparison would fail here as well.
  ASSERT_NE(place(unitCard("Sage").effect(popupTestPassive("spell_cost_reduction", 1)), Player::player1, {11, 4}),
            nullptr);
  alice().flow = 3;
  selectHandCard(popupSpell("Storm", 4));
  show();
  const auto* badge = popup->findChild<FlowCostBadge*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("3 Flow"));
  EXPECT_TRUE(child("castButton")->spec().enabled);
  EXPECT_EQ(child("castButton")->shownHint(), QString());
}

TEST_F(SelectionPopupTest, AnItemCostsItsEquipCostOnTop) {
  alice().flow = 3;
  // The card's cost of 2 alone could be paid from 3 Flow. With the equip cost of 2 the total is 4,
  // which is what the badge shows and what disables the button.
  selectHandCard(test::itemCard("Blade").cost(2).item([](ItemConfig& item) { item.equipCost = 2; }));
  show();
  EXPECT_EQ(popup->findChild<FlowCostBadge*>()->text(), QStringLiteral("4 Flow"));
  EXPECT_FALSE(child("castButton")->spec().enabled);
  EXPECT_EQ(child("castButton")->shownHint(), QStringLiteral("Not enough Flow"));
}

TEST_F(SelectionPopupTest, OutsideTheMainPhaseAHandCardHasNoPopup) {
  selectHandCard(popupSpell("Bolt", 1));
  // The phase changes after the selection was made, so the card is still selected and the popup
  // has to look at the phase itself.
  match.state().phase = GamePhase::battlePhase;
  EXPECT_TRUE(isEmptyPopupElement(&show()));
}

TEST_F(SelectionPopupTest, FullSocketSlotsDisableSocketAndActivate) {
  // The fillers go in face-down through the player state, and each is asserted, since one failed
  // socketing would leave a slot open and make the buttons rightly enabled.
  for (int slot = 0; slot < kSocketSlotCount; ++slot) ASSERT_TRUE(socket(popupSocketCard("Filler", true), slot, false));
  selectHandCard(popupSocketCard("Drums", false));
  show();
  for (const char* name : {"socketButton", "activateButton"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(child(name), nullptr);
    EXPECT_FALSE(child(name)->spec().enabled);
    EXPECT_EQ(child(name)->shownHint(), QStringLiteral("No empty socket slots"));
  }
  // A socket card is not cast from the hand.
  EXPECT_EQ(child("castButton"), nullptr);
}

// SOCKET is enabled exactly when the socketing would take the card, and a refusal shows the reason
// the socketing would give, before any slot is picked (the turn's owner is the controller's check).
TEST_F(SelectionPopupTest, SocketIsOfferedOnlyWhereTheSocketingWouldTakeTheCard) {
  struct Case {
    const char* name;
    CardRef card;
    QString hint;
  };
  const std::vector<Case> cases = {
      {"a trigger socket card", popupSocketCard("Snare", true), QStringLiteral("Socket face-down (hidden)")},
      {"a continuous socket card", popupSocketCard("Drums", false), QStringLiteral("Socket face-down (hidden)")},
      {"a unit", unitCard("Squire"), QStringLiteral("Only socket cards can be socketed")},
      {"a spell", popupSpell("Bolt", 1), QStringLiteral("Only socket cards can be socketed")},
      {"an item", test::itemCard("Blade").cost(1), QStringLiteral("Only socket cards can be socketed")},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    selectHandCard(each.card);
    show();
    ActionButton* socketButton = child("socketButton");
    ASSERT_NE(socketButton, nullptr);
    // The expected state is derived from the expected hint: the face-down text goes with an
    // enabled button, the refusal text with a disabled one.
    EXPECT_EQ(socketButton->spec().enabled, each.hint == QStringLiteral("Socket face-down (hidden)"));
    // The hint is read from the spec, which carries one for enabled buttons too, whereas the
    // tooltip of an enabled button stays empty.
    EXPECT_EQ(socketButton->spec().hint.value_or(QString()), each.hint);
  }
}

TEST_F(SelectionPopupTest, CloseClearsTheSelectionAndThenEndsThePopup) {
  selectHandCard(popupSpell("Bolt", 1));
  show();
  QTest::mouseClick(child("closeButton"), Qt::LeftButton);
  // "cleared" proves the order: the selection is dropped first, and the screen hears of it
  // afterwards.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onChanged cleared"}));
}

TEST_F(SelectionPopupTest, ActivateSocketsFaceUpIntoTheChosenSlot) {
  selectHandCard(popupSocketCard("Drums", false));
  show();
  QTest::mouseClick(child("activateButton"), Qt::LeftButton);
  SocketSlotSelectionDialog* dialog = nullptr;
  // The slot dialog is not a child of the popup under test, so it is looked up among the
  // application's top-level widgets. The visibility check passes over a closed one that has not
  // been deleted yet.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<SocketSlotSelectionDialog*>(top); found != nullptr && found->isVisible())
      dialog = found;
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->slotRowRect(2).center().toPoint());
  EXPECT_FALSE(dialog->isVisible());
  // The facing travels inside the slot number: slot 2 chosen for a face-up socketing arrives as
  // 100 + 2 = 102. Whoever handles onSocketCard has to take the two apart again.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onSocketCard 102", "onChanged cleared"}));
  QApplication::processEvents();
}

// --- The socketed card popup ---------------------------------------------------------------------------

TEST_F(SelectionPopupTest, ASocketedCardCastsFromItsSlotAtItsEffectiveCost) {
  place(unitCard("Sage").effect(popupTestPassive("spell_cost_reduction", 1)), Player::player1, {11, 4});
  alice().flow = 3;
  ASSERT_TRUE(socket(popupSpell("Storm", 4), 1, false));
  // The slot index is zero-based, so index 1 is shown to the player as "Socket 2", while the cast
  // callback below still receives 1.
  gameplay->selectSocketedCardForCast(1);
  show();
  EXPECT_EQ(popup->findChild<SocketBadge*>()->text(), QStringLiteral("Socket 2 (Face-Down)"));
  EXPECT_EQ(popup->findChild<FlowCostBadge*>()->text(), QStringLiteral("3 Flow"));
  QTest::mouseClick(child("castButton"), Qt::LeftButton);
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onCastFromSocket 1", "onChanged cleared"}));
}

TEST_F(SelectionPopupTest, FaceUpAndOneShotSocketedCardsHaveNoPopup) {
  ASSERT_TRUE(socket(popupSpell("Storm", 1), 0, true));
  ASSERT_TRUE(socket(popupSocketCard("Trap", true), 1, false));
  ASSERT_TRUE(socket(popupSocketCard("Drums", false), 2, false));
  // Each pair is a slot and whether its popup is empty. Slot 0 holds a face-up card, slot 1 a
  // one-shot socket card and slot 4 nothing, so slot 2, with a face-down continuous card, is the
  // one row that gets a popup.
  for (const auto& [slot, empty] : std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, false}, {4, true}}) {
    SCOPED_TRACE(slot);
    // The index is written directly, so the popup itself has to turn down the slots that offer no
    // cast.
    gameplay->socketCastSlotIndex = slot;
    EXPECT_EQ(isEmptyPopupElement(&show()), empty);
  }
}

// --- The slot chooser ------------------------------------------------------------------------------------

TEST_F(SelectionPopupTest, TheSlotChooserOffersOnlyEmptySlots) {
  // One card lies face-down and the other face-up, because both ways of lying occupy a slot.
  ASSERT_TRUE(socket(popupSpell("Held", 1), 1, false));
  ASSERT_TRUE(socket(popupSpell("Held", 1), 3, true));
  std::vector<int> chosen;
  QWidget window;
  window.resize(1280, 720);
  window.show();
  auto* dialog = new SocketSlotSelectionDialog(&window, *popupSpell("Bolt", 1), alice(),
                                               [&chosen](int slot) { chosen.push_back(slot); });
  // The qualified name reaches QWidget::show() whatever function called show the dialog class
  // declares for itself.
  dialog->QWidget::show();
  // Every row is clicked in turn, including the occupied ones. Slots 1 and 3 are taken, so their
  // clicks must leave no trace in the result.
  for (int slot = 0; slot < kSocketSlotCount; ++slot)
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->slotRowRect(slot).center().toPoint());
  EXPECT_EQ(chosen, (std::vector<int>{0, 2, 4}));
  // It stays open: the opener closes it.
  EXPECT_TRUE(dialog->isVisible());
  QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->cancelRect().center().toPoint());
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SelectionPopupTest, TheSlotChooserNamesTheSocketKindAndTheKarmaColour) {
  // Cards of other types can be socketed too and are simply called "Card". For socket cards
  // oneShot decides between the trigger and the continuous wording.
  EXPECT_EQ(SocketSlotSelectionDialog::socketKindText(*popupSpell("Bolt", 1)), QStringLiteral("Card"));
  EXPECT_EQ(SocketSlotSelectionDialog::socketKindIcon(*popupSpell("Bolt", 1)), "loop");
  EXPECT_EQ(SocketSlotSelectionDialog::socketKindText(*popupSocketCard("Trap", true)),
            QStringLiteral("Trigger Socket"));
  EXPECT_EQ(SocketSlotSelectionDialog::socketKindText(*popupSocketCard("Drums", false)),
            QStringLiteral("Continuous Socket"));
  QWidget window;
  // Declared after the window, the dialog is destroyed before it. In the other order a parent
  // would try to delete a child that lives on the stack.
  SocketSlotSelectionDialog neutral(&window, *popupSocketCard("Grey", false, "neutral"), alice(), {});
  EXPECT_EQ(neutral.karmaColor(), QColor::fromRgba(0xFF9E9E9E));
}

// --- Buttons and badges ------------------------------------------------------------------------------------

TEST(SelectionPopupPieces, ADisabledButtonShowsItsHintAndAnEnabledOneNone) {
  ActionButton disabled(ActionButtonSpec{
      .icon = "bolt", .label = QStringLiteral("CAST"), .enabled = false, .hint = QStringLiteral("Not enough Flow")});
  // Both specs carry the same hint, so the enabled flag alone accounts for the difference in
  // tooltips.
  ActionButton enabled(ActionButtonSpec{
      .icon = "bolt", .label = QStringLiteral("CAST"), .enabled = true, .hint = QStringLiteral("Not enough Flow")});
  EXPECT_EQ(disabled.toolTip(), QStringLiteral("Not enough Flow"));
  EXPECT_EQ(enabled.toolTip(), QString());
  // An icon-only button keeps its label in the spec but shows none, and its size is fixed: 32
  // pixels square, or 48 when large.
  ActionButton iconOnly(ActionButtonSpec{.icon = "close", .label = QStringLiteral("CLOSE"), .iconOnly = true});
  EXPECT_EQ(iconOnly.shownLabel(), QString());
  EXPECT_EQ(iconOnly.sizeHint(), QSize(32, 32));
  ActionButton largeIconOnly(
      ActionButtonSpec{.icon = "close", .label = QStringLiteral("CLOSE"), .iconOnly = true, .large = true});
  EXPECT_EQ(largeIconOnly.sizeHint(), QSize(48, 48));
}

TEST(SelectionPopupPieces, ADisabledButtonIgnoresPresses) {
  int presses = 0;
  ActionButton button(ActionButtonSpec{.icon = "bolt", .enabled = false, .onPressed = [&presses] { ++presses; }});
  // No layout sizes this button, so it takes its size hint. QTest::mouseClick without a point aims
  // at the centre, which then lies inside the button.
  button.resize(button.sizeHint());
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(presses, 0);
}

TEST(SelectionPopupPieces, BadgesReadTheirCostAndSlot) {
  EXPECT_EQ(SocketBadge(0).text(), QStringLiteral("Socket 1 (Face-Down)"));
  EXPECT_EQ(SocketBadge(4).text(), QStringLiteral("Socket 5 (Face-Down)"));
  EXPECT_EQ(FlowCostBadge(3).text(), QStringLiteral("3 Flow"));
}

TEST(SelectionPopupPieces, AnUnaffordableItemIgnoresTapsAndRefusesThePointer) {
  int taps = 0;
  const CardRef card = test::itemCard("Flask");
  // The two buttons differ in the affordable flag alone and share one counter, so a total of 1
  // after two clicks means that just one of them reacted. The cursors below tell which.
  ItemActivationButton poor(EquippedItem(card), 3, false, [&taps] { ++taps; });
  ItemActivationButton rich(EquippedItem(card), 3, true, [&taps] { ++taps; });
  for (ItemActivationButton* button : {&poor, &rich}) {
    button->resize(button->sizeHint());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(poor.cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(rich.cursor().shape(), Qt::PointingHandCursor);
}

TEST(SelectionPopupPieces, TheItemsMenuIconTestsTheSubtypeBeforeThePossessedMark) {
  struct Case {
    std::optional<std::string> subtype;
    bool possessed;
    QString icon;
  };
  // Order and letter case both matter. "Consumable Weapon" matches two kinds and takes the
  // consumable icon, and a possessed weapon keeps the weapon icon. The possessed mark counts when
  // there is no subtype, and the box is left for an item with neither.
  for (const Case& c : std::vector<Case>{{"Consumable Weapon", false, QStringLiteral("🧪")},
                                         {"weapon", true, QStringLiteral("⚔️")},
                                         {"Armor", false, QStringLiteral("🛡️")},
                                         {"accessory", false, QStringLiteral("💍")},
                                         {std::nullopt, true, QStringLiteral("👻")},
                                         {std::nullopt, false, QStringLiteral("📦")}}) {
    CardModel card;
    card.type = "item";
    card.subtype = c.subtype;
    card.itemConfig = ItemConfig{};
    card.itemConfig->possessed = c.possessed;
    EXPECT_EQ(_getItemIcon(card), c.icon) << c.subtype.value_or("none");
  }
}

// --- Placement ----------------------------------------------------------------------------------------------

class SelectionPopupPlacementTest : public ::testing::Test {
 protected:
  // A 1500 × 900 screen with a 300 wide action panel and the default flex values: the board starts
  // at x = 1196 / 4 + 8 and a cell is 598 / 15 wide and 900 × 0.75 / 15 high, by the settings.
  QPoint place(QRect anchor, std::vector<Position> occupied = {}, QSize screen = {1500, 900}) {
    return selectionPopupTopLeft(SelectionPopupPlacement{.screen = screen,
                                                         .anchor = anchor,
                                                         .actionPanelWidth = 300,
                                                         .settings = &settings,
                                                         .occupiedCells = std::move(occupied)});
  }
  // The placement reads its flex values from here, and the tests that compute an expected edge use
  // the same object, so both sides follow the same numbers.
  UISettings settings;
};

TEST_F(SelectionPopupPlacementTest, AHandCardPopupSitsJustAboveTheHandArea) {
  // The game area's share of the 900 pixels: its flex over the sum of the game and hand flexes.
  // The rest of the height is the hand area.
  const double gameHeight = settings.gameAreaFlex() * 900.0 / (settings.gameAreaFlex() + settings.handAreaFlex());
  // The anchor begins 10 pixels below the game area, which is what marks it as a hand card. The
  // two units in far corners must not influence the result.
  const QPoint at = place(QRect(700, static_cast<int>(gameHeight) + 10, 80, 100), {{0, 0}, {14, 14}});
  EXPECT_EQ(at.y(), static_cast<int>(std::lround(gameHeight - 136)));
  // The card's centre is 700 + 80 / 2 = 740, and 160 is half of the popup's width of 320.
  EXPECT_EQ(at.x(), 740 - 160);
}

TEST_F(SelectionPopupPlacementTest, ThePopupGoesAboveUnlessUnitsStandThere) {
  // The board starts at x 254.2 with cells 46.9 wide and 50.4 high.
  const QRect unit(700, 400, 40, 40);
  const QPoint above = place(unit);
  // Centred on the unit: 700 + 20 = 720, less 160. The top is 132 above the unit, a height of 120
  // plus a gap of 12.
  EXPECT_EQ(above, QPoint(720 - 160, 400 - 132));
  // A unit over the element (row 5, from y 260): the right side is tried next.
  EXPECT_EQ(place(unit, {{5, 7}}), QPoint(700 + 40 + 12, 420 - 60));
  // And one on the right (row 7, column 12): the left side.
  EXPECT_EQ(place(unit, {{5, 7}, {7, 12}}), QPoint(700 - 332, 420 - 60));
  // A board full of units: above after all.
  std::vector<Position> everywhere;
  // With all 225 cells taken no side is free, and the search must fall back to its first choice.
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 15; ++col) everywhere.push_back({row, col});
  EXPECT_EQ(place(unit, everywhere), above);
}

TEST_F(SelectionPopupPlacementTest, AnEmptyClampRangeKeepsItsLowerBound) {
  // 500 wide: the board's left edge lies right of 500 − 528; 100 high: 100 − 128 lies above 8.
  const double flexSum = settings.infoPanelFlex() + settings.boardFlex() + settings.playerPanelFlex();
  const double boardLeft = settings.infoPanelFlex() / flexSum * (500 - 300 - 4) + 8;
  // Both upper bounds come out at −28, below the lower ones, since 500 − 528 and 100 − 128 are
  // negative. std::clamp is undefined for such a range, so the placement has to settle on the
  // lower bound explicitly.
  EXPECT_EQ(place(QRect(10, 10, 20, 20), {}, QSize(500, 100)), QPoint(static_cast<int>(std::lround(boardLeft)), 8));
}

TEST(SelectionPopupOccupancy, WallStructuresAndUnseenEnemiesLeaveTheirCellsFree) {
  VirtualScheduler scheduler;
  test::ScreenMatch match(scheduler, 7,
                          test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun").hp(20).hero(),
                                                   unitCard("Moon").hp(20).hero(), {unitCard("Recruit")}));
  match.toPhase(GamePhase::mainPhase, 1);
  const UnitRef wall = match.placeUnit(unitCard("Wall").id("wall_structure"), Player::player1, {7, 7});
  ASSERT_NE(wall, nullptr);
  // Without a viewer no vision filter applies, so the wall is the one unit missing from the list.
  // The size check confirms it: exactly one fewer than the units on the board.
  const std::vector<Position> all = selectionPopupOccupiedCells(match.state(), std::nullopt);
  EXPECT_EQ(std::count(all.begin(), all.end(), Position{7, 7}), 0);
  EXPECT_EQ(all.size(), match.state().unitsByPosition().size() - 1);
  // Vision is computed after the last unit is placed, because the filter and the check below both
  // ask isVisibleTo.
  match.state().calculateVision(Player::player1);
  for (const Position& cell : selectionPopupOccupiedCells(match.state(), Player::player1)) {
    const UnitRef holder = match.state().unitsByPosition().at(cell);
    EXPECT_TRUE(holder->owner == Player::player1 || match.state().isVisibleTo(cell, Player::player1));
  }
}

// --- In the body --------------------------------------------------------------------------------------------

class SelectionPopupLayerTest : public SelectionPopupTest {
 protected:
  void install() {
    // The body has to exist first, as the layer is installed into it.
    buildBody();
    SelectionPopupWiring wiring;
    wiring.callbacks = callbacks();
    // Replaces the recording callback with one that also does the screen's share: it drops the
    // anchor and the matching fact, then notifies, so the body finds no selected element at its
    // next frame.
    wiring.callbacks.onChanged = [this] {
      match.recorder.record("onChanged");
      anchor.reset();
      match.facts.hasSelectedElementRect = false;
      match.notify();
    };
    // The anchor is handed over as a function, so a test can move or clear it after installation
    // and have the new value read.
    wiring.anchor = [this] { return anchor; };
    SelectionPopupLayer::install(*body, *gameplay, std::move(wiring));
  }

  std::optional<QRect> anchor;
};

TEST_F(SelectionPopupLayerTest, CastCallsTheControllerAndThePopupIsGoneAtTheNextFrame) {
  install();
  selectHandCard(popupSpell("Bolt", 1));
  anchor = QRect(400, 700, 80, 90);
  // The facts are set by hand to agree with the selection and the anchor. notify() then announces
  // the change, and the layer is looked up after one frame interval has passed.
  match.facts.hasSelectedCard = true;
  match.facts.hasSelectedElementRect = true;
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  auto* layer = qobject_cast<SelectionPopupLayer*>(body->layerWidget(MatchLayer::selectionPopup));
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->popup(), nullptr);
  auto* cast = layer->popup()->findChild<ActionButton*>(QStringLiteral("castButton"));
  ASSERT_NE(cast, nullptr);
  EXPECT_TRUE(cast->isVisible());
  QTest::mouseClick(cast, Qt::LeftButton);
  // The recorder is shared with the fixture, which adds an entry of its own. It is removed so that
  // the comparison sees the popup's callbacks alone.
  std::erase(match.recorder.calls, "afterFrameRunner set");
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onCastCard", "onChanged"}));
  // The click clears the anchor at once, but the layer's removal is expected one frame later.
  EXPECT_FALSE(anchor.has_value());
  advance(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(body->layerWidget(MatchLayer::selectionPopup), nullptr);
}

// The pointer moving from the hand card onto CAST changes the hover, and every change rebuilds the
// screen: a popup that would look and act the same stays the one shown, so the pointer over it
// gets no leave; a popup that differs takes its place.
TEST_F(SelectionPopupLayerTest, ARebuildKeepsThePopupShownUnlessItWouldDiffer) {
  install();
  selectHandCard(popupSpell("Bolt", 1));
  anchor = QRect(400, 700, 80, 90);
  match.facts.hasSelectedCard = true;
  match.facts.hasSelectedElementRect = true;
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  auto* layer = qobject_cast<SelectionPopupLayer*>(body->layerWidget(MatchLayer::selectionPopup));
  ASSERT_NE(layer, nullptr);
  // Guarded pointers read as null if a rebuild deletes the widgets, so the comparisons below fail
  // cleanly instead of touching freed memory.
  const QPointer<QWidget> shown = layer->popup();
  const QPointer<ActionButton> cast = shown->findChild<ActionButton*>(QStringLiteral("castButton"));
  ASSERT_NE(cast, nullptr);
  ASSERT_TRUE(cast->spec().enabled);
  // The baseline for the checks below: the count must stay here through the hover changes and rise
  // by one when the popup really differs.
  const int builds = layer->builds();

  // The pointer enters the card at index 0 and then leaves it, giving two rebuilds that alter
  // nothing the popup shows.
  for (const std::optional<int> hovered : {std::optional<int>(0), std::optional<int>()}) {
    gameplay->setHoveredCardIndex(hovered);
    match.notify();
    advance(FrameTicker::kFrameIntervalMs);
    EXPECT_EQ(layer->popup(), shown.data());
    EXPECT_TRUE(cast != nullptr && cast->isVisible());
    EXPECT_EQ(layer->builds(), builds);
  }

  // Without the Flow the same card's popup disables CAST: a new popup, in the same layer.
  alice().flow = 0;
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  // The layer is compared by address: it stays, and just the popup inside it is replaced.
  EXPECT_EQ(body->layerWidget(MatchLayer::selectionPopup), layer);
  ASSERT_NE(layer->popup(), nullptr);
  EXPECT_NE(layer->popup(), shown.data());
  EXPECT_EQ(layer->builds(), builds + 1);
  auto* disabled = layer->popup()->findChild<ActionButton*>(QStringLiteral("castButton"));
  ASSERT_NE(disabled, nullptr);
  EXPECT_FALSE(disabled->spec().enabled);
  EXPECT_EQ(disabled->toolTip(), QStringLiteral("Not enough Flow")) << "and says why";
  // The old popup may be deleted already or merely hidden until its deletion, and either is
  // accepted.
  EXPECT_TRUE(shown == nullptr || !shown->isVisible()) << "the old popup went";
}

TEST_F(SelectionPopupLayerTest, TheLayerCoversOnlyThePopupNextToItsAnchor) {
  install();
  selectHandCard(popupSpell("Bolt", 1));
  anchor = QRect(400, 700, 80, 90);
  match.facts.hasSelectedCard = true;
  match.facts.hasSelectedElementRect = true;
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  auto* layer = qobject_cast<SelectionPopupLayer*>(body->layerWidget(MatchLayer::selectionPopup));
  ASSERT_NE(layer, nullptr);
  const auto* frame = qobject_cast<SelectionPopupFrame*>(layer->popup());
  ASSERT_NE(frame, nullptr);
  // The box is relative to the frame, so the layer's position is added before it is compared with
  // the anchor, whose top edge is at 700.
  const QRect box(layer->geometry().topLeft() + frame->boxRect().topLeft(), frame->boxRect().size());
  EXPECT_LT(box.bottom(), 700);
  // A layer as wide as the body would lie over parts of the board that have nothing to do with the
  // popup.
  EXPECT_LT(layer->width(), body->width() / 2);
}

}  // namespace
}  // namespace zv
