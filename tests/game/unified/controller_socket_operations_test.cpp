/*
 * Drives the controller's socket handlers and checks what they do to the match, the screen and the
 * peer. A test starts a match through the shared casting fixture, arranges hand, slots or Flow,
 * calls a handler such as onSocketCard or onCastFromSocket, then reads the player's side along
 * with the errors, messages and notifications the screen recorded. Time is virtual: a banner stays
 * up until the scheduler has advanced 3000 ms, so nothing here really waits. Table-driven tests
 * start a new match per row and tear it down at the end of the row, which keeps one row's errors
 * and slots out of the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "game/ai/controller/ai_controller.h"
#include "game/unified/unified_game_controller.h"
#include "support/casting_fixture.h"

namespace zv {
namespace {

using test::castingSocketCard;
using test::castingSpell;
using test::unitCard;

using SocketOperationsTest = test::CastingFixture;

// Builds a spell that can sit in a socket and is used up by its cast. The card model is copied
// before the socket config is added, so the card castingSpell returned is not changed.
CardRef socketsOneShotSpell(const std::string& name, const std::string& target = "", int cost = 1) {
  CardModel card = *castingSpell(name, target, "casting_test_effect", cost);
  card.socketConfig = ZephynSocketConfig{.oneShot = true};
  return makeCardRef(std::move(card));
}

// The code passed to onSocketCard packs two things: the slot number, plus 100 when the card is
// asked to lie face up. So 102 is slot 2 face up and 2 is slot 2 face down. The request is only
// honoured for a continuous card: 104 with a trigger card lands in slot 4 but face down.
TEST_F(SocketOperationsTest, TheSlotCodeCarriesTheSlotAndTheFaceAndATriggerCardLiesFaceDown) {
  struct Case {
    const char* name;
    bool continuous;
    int code;
    int slot;
    bool faceUp;
  };
  const std::vector<Case> cases = {
      {"continuous face up", true, 102, 2, true},
      {"continuous face down", true, 2, 2, false},
      {"trigger asked face up", false, 104, 4, false},
      {"trigger face down", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(game_modes::lanHost("Host", "Guest"));
    const CardRef card = castingSocketCard("Ward", c.continuous);
    // The spare card comes first so that the socketed card has hand index 1. The message checked
    // below must then carry the card's real index, not a default 0.
    hand({castingSpell("Spare"), card});
    select(card);
    controller->onSocketCard(c.code);
    ASSERT_TRUE(screen->errors.empty()) << screen->errors.front();
    // The slot is looked up by the decoded number, so a code taken as a plain index would fail
    // here.
    const auto& slot = side(Player::player1).socketSlots[static_cast<std::size_t>(c.slot)];
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->card, card);
    EXPECT_EQ(slot->isFaceUp, c.faceUp);
    // Two cards were in hand and only the selected one left it.
    EXPECT_EQ(side(Player::player1).hand.size(), 1u);
    EXPECT_EQ(side(Player::player1).flow, 10) << "socketing costs nothing";
    ASSERT_EQ(screen->sent.size(), 1u);
    // The peer is told the face the card ended up with, not the one asked for: code 104 sends
    // slot_index 4 with face_up false.
    EXPECT_EQ(screen->sent[0], (Json{{"type", "game_action"},
                                     {"action", "socket"},
                                     {"card_index", 1},
                                     {"slot_index", c.slot},
                                     {"card_id", "socket_Ward"},
                                     {"face_up", c.faceUp}}));
    // A trigger card asked face up is logged as set face down, never as activated.
    const std::string line = controller->state->actionLog->actions().back().message;
    EXPECT_EQ(line.find("activated Ward") != std::string::npos, c.faceUp) << line;
    EXPECT_EQ(controller->showActivationOverlay, c.faceUp) << "the banner of a card turned face up";
    // Ends this row's match by hand. GoogleTest calls TearDown once more after the test body, so
    // the fixture's TearDown has to cope with running again for the last row.
    TearDown();
  }
}

TEST_F(SocketOperationsTest, TappingASlotSocketsAContinuousCardFaceUpWithItsBannerAndBonuses) {
  start();
  const UnitRef knight = put(Player::player1, {12, 6});
  const UnitRef champion = put(Player::player1, {13, 7}, unitCard("Champion").hero());
  // The socket animation takes its source from the champion, which is why the log line below names
  // cell (13, 7).
  side(Player::player1).championUnit = champion;
  const CardRef ward = castingSocketCard("Ward", true);
  hand({ward});
  select(ward);
  controller->onSocketSlotTap(1);
  ASSERT_TRUE(side(Player::player1).socketSlots[1]);
  EXPECT_TRUE(side(Player::player1).socketSlots[1]->isFaceUp);
  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 1) << "the bonus holds at once";
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->type, CardActivationType::socket);
  EXPECT_TRUE(spots.empty()) << "a banner plays no sound";
  // The two steps pin the banner's length from both sides: still up at 2999 ms, gone at 3000 ms.
  // The socket animation starts only once the banner has closed.
  scheduler.advanceBy(2999);
  EXPECT_TRUE(controller->showActivationOverlay);
  EXPECT_FALSE(logged("[AnimationOrchestrator] playSocketActivation: Ward"));
  scheduler.advanceBy(1);
  EXPECT_FALSE(controller->showActivationOverlay);
  EXPECT_EQ(controller->gameManager->activationManager->currentActivation(), nullptr);
  // The two targets are the knight and the champion, the two units placed for this player.
  EXPECT_TRUE(logged("[AnimationOrchestrator] playSocketActivation: Ward (source=Position(13, 7), 2 target(s))"));

  // The same tap with a trigger card takes the other path: it goes face down and raises no banner.
  // Slot 0 is used because Ward still occupies slot 1.
  const CardRef trap = castingSocketCard("Snare", false);
  hand({trap});
  select(trap);
  controller->onSocketSlotTap(0);
  ASSERT_TRUE(side(Player::player1).socketSlots[0]);
  EXPECT_FALSE(side(Player::player1).socketSlots[0]->isFaceUp);
  EXPECT_FALSE(controller->showActivationOverlay);
}

// Each row breaks one condition for socketing and expects exactly one error, with hand, slot 1 and
// outgoing messages untouched. Code 5 asks for slot 5, which lies past the end of the row, and
// fails with the same message as an occupied slot.
TEST_F(SocketOperationsTest, SocketingRefusalsLeaveHandAndSlotsAlone) {
  struct Case {
    const char* name;
    std::function<void(SocketOperationsTest&, const CardRef&)> arrange;
    std::function<void(UnifiedGameController&)> act;
    std::string error;
  };
  const auto tapSlot1 = [](UnifiedGameController& c) { c.onSocketSlotTap(1); };
  const std::vector<Case> cases = {
      {"nothing selected",
       [](SocketOperationsTest& t, const CardRef&) { t.controller->state->selectedHandIndex.reset(); }, tapSlot1,
       "Select a card from your hand first"},
      {"outside the main phase",
       [](SocketOperationsTest& t, const CardRef&) { t.match().phase = GamePhase::battlePhase; }, tapSlot1,
       "Can only socket cards during Main Phase"},
      {"the opponent's turn",
       [](SocketOperationsTest& t, const CardRef&) { t.match().currentPlayer = Player::player2; }, tapSlot1,
       "Not your turn"},
      {"an occupied slot",
       [](SocketOperationsTest& t, const CardRef&) { t.socket(Player::player1, 1, castingSocketCard("Old", false)); },
       tapSlot1, "Failed to socket card"},
      {"every slot filled",
       [](SocketOperationsTest& t, const CardRef&) {
         // Filling the whole row also occupies the tapped slot 1, yet the expected error is the
         // one about having no empty slot. That check therefore has to come before the attempt to
         // socket, which reports only a general failure.
         for (int slot = 0; slot < kSocketSlotCount; ++slot)
           t.socket(Player::player1, slot, castingSocketCard("Old", false));
       },
       tapSlot1, "No empty socket slots"},
      {"a slot off the row", [](SocketOperationsTest&, const CardRef&) {},
       [](UnifiedGameController& c) { c.onSocketCard(5); }, "Failed to socket card"},
      {"a spell",
       [](SocketOperationsTest& t, const CardRef&) {
         // Replaces both the hand and the selection made by the loop below, so the tap meets a
         // card of the wrong type.
         const CardRef bolt = castingSpell("Bolt");
         t.hand({bolt});
         t.select(bolt);
       },
       tapSlot1, "Only socket cards can be socketed"},
      {"a unit waiting for its cell",
       [](SocketOperationsTest& t, const CardRef&) { t.controller->pendingPlacementCard = unitCard("Squire"); },
       tapSlot1, "Place summoned unit first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const CardRef ward = castingSocketCard("Ward", false);
    hand({ward});
    select(ward);
    // Runs after Ward has been selected, so a row can undo the selection or swap the hand.
    c.arrange(*this, ward);
    // Taken after the row's arrangement, because some rows change the hand or slot 1 themselves;
    // the comparison must show only what the handler did.
    const std::vector<CardRef> handBefore = side(Player::player1).hand;
    const auto slotBefore = side(Player::player1).socketSlots[1];
    c.act(*controller);
    EXPECT_EQ(screen->errors, std::vector<std::string>{c.error});
    EXPECT_EQ(side(Player::player1).hand, handBefore);
    EXPECT_EQ(side(Player::player1).socketSlots[1], slotBefore);
    EXPECT_TRUE(screen->sent.empty());
    TearDown();
  }
}

// Casting a face-down continuous card from its slot costs its Flow, here 3 of 10, leaving 7. A
// second cast is refused as already active and must not charge again.
TEST_F(SocketOperationsTest, CastingAFaceDownContinuousCardPaysAndTurnsItFaceUpOnce) {
  start(game_modes::lanHost("Host", "Guest"));
  const CardRef ward = castingSocketCard("Ward", true, 3);
  socket(Player::player1, 4, ward);
  controller->onCastFromSocket(4);
  ASSERT_TRUE(screen->errors.empty()) << screen->errors.front();
  EXPECT_TRUE(side(Player::player1).socketSlots[4]->isFaceUp);
  EXPECT_EQ(side(Player::player1).flow, 7);
  ASSERT_EQ(screen->sent.size(), 1u);
  // The message has the same form as one for socketing from the hand; a card_index of -1 marks
  // that the card came from its slot instead.
  EXPECT_EQ(screen->sent[0], (Json{{"type", "game_action"},
                                   {"action", "socket"},
                                   {"card_index", -1},
                                   {"slot_index", 4},
                                   {"card_id", "socket_Ward"},
                                   {"face_up", true}}));
  // Lets the first cast's banner run out, so that the second cast is judged on the card being face
  // up and not on an open overlay.
  scheduler.advanceBy(3000);
  controller->onCastFromSocket(4);
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Ward is already active"});
  EXPECT_EQ(side(Player::player1).flow, 7);
}

// A one-shot card is consumed by casting, so a refusal must come before the card, the Flow or the
// scrap pile is touched. The first row has 1 Flow for a cost of 2; the second can pay but finds no
// enemy unit on the board.
TEST_F(SocketOperationsTest, ARefusedOneShotCastKeepsTheCardInItsSlot) {
  struct Case {
    const char* name;
    int flow;
    std::string target;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"too little Flow", 1, "", "Not enough Flow (need 2)"},
      {"no unit to target", 10, "target_enemy", "No valid targets for Bolt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const CardRef bolt = socketsOneShotSpell("Bolt", c.target, 2);
    socket(Player::player1, 0, bolt);
    side(Player::player1).flow = c.flow;
    controller->onSelectSocketForCast(0);
    controller->onCastFromSocket(0);
    EXPECT_EQ(screen->errors, std::vector<std::string>{c.error});
    ASSERT_TRUE(side(Player::player1).socketSlots[0]);
    EXPECT_EQ(side(Player::player1).socketSlots[0]->card, bolt);
    EXPECT_TRUE(side(Player::player1).scrapPile.empty());
    EXPECT_EQ(side(Player::player1).flow, c.flow);
    // No pending slot and no banner may outlive the refusal, since the cast has not begun.
    EXPECT_FALSE(controller->pendingSocketCastSlot);
    EXPECT_FALSE(controller->currentActivation);
    TearDown();
  }
}

// Choosing a target is a separate step from starting the cast. Until castSpellWithTarget succeeds,
// the card stays in slot 1 and pendingSocketCastSlot remembers where it came from; only then is
// the slot emptied and the Flow paid.
TEST_F(SocketOperationsTest, AOneShotCardLeavesItsSlotOnlyWhenItsTargetIsChosen) {
  start();
  const UnitRef raider = put(Player::player2, {2, 6}, unitCard("Raider"));
  const CardRef bolt = socketsOneShotSpell("Bolt", "target_enemy");
  socket(Player::player1, 1, bolt);
  controller->onSelectSocketForCast(1);
  controller->onCastFromSocket(1);
  EXPECT_EQ(controller->state->spellTargetingCard, bolt);
  EXPECT_EQ(controller->pendingSocketCastSlot, 1);
  EXPECT_TRUE(side(Player::player1).socketSlots[1]) << "still in its slot while the target is chosen";

  // Cancelled as the board does on an empty cell: the card is where it was.
  controller->state->cancelSpellTargeting();
  // cancelSpellTargeting does not stand in for this reset: the second cast below also cancels the
  // targeting, and its spell still leaves the slot.
  controller->pendingSocketCastSlot.reset();
  EXPECT_EQ(side(Player::player1).socketSlots[1]->card, bolt);

  controller->onCastFromSocket(1);
  // Closes the targeting but keeps the pending slot, so the cast that follows still counts as
  // coming from slot 1.
  controller->state->cancelSpellTargeting();
  controller->castSpellWithTarget(bolt, raider);
  ASSERT_TRUE(screen->errors.empty()) << screen->errors.front();
  EXPECT_FALSE(side(Player::player1).socketSlots[1]);
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->targetUnit, raider);
  EXPECT_FALSE(controller->pendingSocketCastSlot);
  // One cast was paid, 10 - 1 = 9; the cancelled attempt cost nothing.
  EXPECT_EQ(side(Player::player1).flow, 9);
}

// These guards refuse the cast before anything is paid, so Flow stays at 10. Slot 0 holds a
// castable card in each row, and the first row points at the empty slot 2 instead.
TEST_F(SocketOperationsTest, CastFromSocketGuardsComeBeforeTheCost) {
  struct Case {
    const char* name;
    std::function<void(SocketOperationsTest&)> arrange;
    int slot;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"an empty slot", [](SocketOperationsTest&) {}, 2, "No card in that socket"},
      {"outside the main phase", [](SocketOperationsTest& t) { t.match().phase = GamePhase::endPhase; }, 0,
       "Can only cast from socket during Main Phase"},
      {"the opponent's turn", [](SocketOperationsTest& t) { t.match().currentPlayer = Player::player2; }, 0,
       "Not your turn"},
      {"a unit waiting for its cell",
       [](SocketOperationsTest& t) { t.controller->pendingPlacementCard = unitCard("Squire"); }, 0,
       "Place summoned unit first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    socket(Player::player1, 0, socketsOneShotSpell("Bolt"));
    c.arrange(*this);
    controller->onCastFromSocket(c.slot);
    EXPECT_EQ(screen->errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(side(Player::player1).socketSlots[0]);
    EXPECT_EQ(side(Player::player1).flow, 10);
    TearDown();
  }
}

TEST_F(SocketOperationsTest, OnlyAFaceDownTriggerCardSwitchesAndOnlyThenTheScreenHears) {
  start();
  socket(Player::player1, 0, castingSocketCard("Snare", false));
  socket(Player::player1, 1, castingSocketCard("Ward", true), true);
  int notified = screen->notifications;
  controller->onToggleSocketEnabled(0);
  EXPECT_FALSE(side(Player::player1).socketSlots[0]->isEnabled);
  EXPECT_EQ(screen->notifications, notified + 1);
  notified = screen->notifications;
  // Slot 1 holds a face-up continuous card and slot 3 is empty. Both calls are ignored without an
  // error, and the screen is not notified because nothing changed.
  controller->onToggleSocketEnabled(1);
  controller->onToggleSocketEnabled(3);
  EXPECT_TRUE(side(Player::player1).socketSlots[1]->isEnabled);
  EXPECT_EQ(screen->notifications, notified);
  controller->pendingPlacementCard = unitCard("Squire");
  controller->onToggleSocketEnabled(0);
  // Still off from the first call: a switch that went through while a unit waits for its cell
  // would have turned it on again.
  EXPECT_FALSE(side(Player::player1).socketSlots[0]->isEnabled);
  EXPECT_TRUE(screen->errors.empty());
}

// No message carries the switch, so the peer's copy of the match would still fire the trigger.
TEST_F(SocketOperationsTest, ANetworkedMatchKeepsEveryTriggerOn) {
  start(game_modes::lanHost("Host", "Guest"));
  socket(Player::player1, 0, castingSocketCard("Snare", false));
  const int notified = screen->notifications;
  controller->onToggleSocketEnabled(0);
  EXPECT_TRUE(side(Player::player1).socketSlots[0]->isEnabled);
  // Unlike the ignored switches in a local match, this refusal is told to the player.
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Socket triggers stay enabled in a networked match"});
  EXPECT_EQ(screen->notifications, notified);
  EXPECT_TRUE(screen->sent.empty());
}

// Selecting by slot does two things at once: it remembers the slot for a later cast and opens the
// card for viewing. Tapping a socketed card only views it, and works with the activation overlay
// showing.
TEST_F(SocketOperationsTest, SelectingAndViewingASocketedCard) {
  start();
  const CardRef ward = castingSocketCard("Ward", true);
  socket(Player::player1, 2, ward);
  controller->onSelectSocketForCast(2);
  EXPECT_EQ(controller->state->socketCastSlotIndex, 2);
  EXPECT_EQ(controller->state->viewingCard, ward);

  const CardRef other = castingSocketCard("Other", false);
  controller->selectedElementRect = ScreenRect{1, 1, 1, 1};
  controller->showActivationOverlay = true;
  controller->onSocketCardTap(other, "Guest");
  EXPECT_EQ(controller->state->viewingCard, other);
  EXPECT_EQ(controller->state->viewingCardOwnerName, "Guest");
  // The rectangle belonged to the element selected before, so it must not stay behind for the
  // newly viewed card.
  EXPECT_FALSE(controller->selectedElementRect);
}

// The computer does not go through the tap handlers; its controller calls a hook that the game
// controller installs. The hook must give the same bonus and banner as a person's card, credited
// to player 2.
TEST_F(SocketOperationsTest, TheComputersFaceUpSocketPlaysThroughTheControllersHook) {
  start();
  ASSERT_TRUE(controller->p2AIController);
  ASSERT_TRUE(controller->p2AIController->onFaceUpSocketActivation);
  const CardRef ward = castingSocketCard("Ward", true);
  socket(Player::player2, 0, ward, true);
  const UnitRef knight = put(Player::player2, {2, 6});
  // Holds the hook's task while it waits for the banner. It has to live until the clock has been
  // advanced below.
  TaskScope computer;
  computer.spawn(controller->p2AIController->onFaceUpSocketActivation(ward, Player::player2));
  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 1);
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->player, Player::player2);
  scheduler.advanceBy(3000);
  EXPECT_FALSE(controller->showActivationOverlay);
  // No champion was set for player 2 here, so the source is null, and the knight is the single
  // target.
  EXPECT_TRUE(logged("[AnimationOrchestrator] playSocketActivation: Ward (source=null, 1 target(s))"));
}

}  // namespace
}  // namespace zv
