/*
 * Drives card casting through the controller as the screen would: put cards in hand, select one,
 * call onCastCard, then confirm a choice or let virtual time run. A cast either reports an error,
 * opens a selection mode in the gameplay state, or starts an activation whose overlay stays up for
 * a display time before it resolves. The first tests follow that path, including computer and
 * networked sides; the later ones check the confirms and the lists of legal targets. Tests that
 * loop over cases call start() and TearDown() for each case, so no case sees another's match. The
 * screen double records errors and sent messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "game/ai/controller/ai_controller.h"
#include "game/network/game_action_message.h"
#include "game/unified/unified_game_controller.h"
#include "support/casting_fixture.h"

namespace zv {
namespace {

using test::castingSocketCard;
using test::castingSpell;
using test::itemCard;
using test::unitCard;

// Gives a spell a cast cost paid in units or cards. It edits a copy of the card that castingSpell
// returns and wraps that copy in a new CardRef. Pass an empty target for a spell that needs
// nothing beyond its cost.
CardRef castingCostCard(const std::string& name, const std::string& type, int count,
                        const std::string& target = "target_enemy") {
  CardModel card = *castingSpell(name, target);
  card.castCost = CastCost{.type = type, .count = count};
  return makeCardRef(std::move(card));
}

// Puts a target filter on the first effect, or on a second effect that is added for the purpose.
CardRef castingFilteredSpell(const std::string& name, const Json& filter, bool onSecondEffect = false) {
  CardModel card = *castingSpell(name, "target_enemy");
  if (onSecondEffect) {
    // The first effect is copied before any filter is set, so it stays unfiltered and only the
    // copy gets the filter.
    card.effects.push_back(card.effects.front());
    card.effects.back().targetFilter = filter;
  } else {
    card.effects.front().targetFilter = filter;
  }
  return makeCardRef(std::move(card));
}

// Returns card names, despite the function's name, in the order of the list. Comparing the result
// therefore checks the order as well.
std::vector<std::string> castingIds(const std::vector<UnitRef>& units) {
  std::vector<std::string> names;
  for (const UnitRef& unit : units) names.push_back(unit->card->name);
  return names;
}

using CastingActivationTest = test::CastingFixture;

// --- CAST: refusals and the modes it opens -----------------------------------------------------------

TEST_F(CastingActivationTest, RefusedCastsReportWhyAndLeaveTheMatchAsItWas) {
  // arrange runs on a freshly started match, sets up the board and returns the card to cast. The
  // loop adds that card to the hand, so arrange must not do it itself.
  struct Case {
    const char* name;
    std::function<CardRef(CastingActivationTest&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tribute of 2 with 1 candidate",
       [](CastingActivationTest& t) {
         t.put(Player::player1, {12, 6});
         return castingCostCard("Pact", "sacrifice_units", 2);
       },
       "Not enough units to tribute (need 2, have 1)"},
      {"discard of 2 from a hand of 2",
       [](CastingActivationTest& t) {
         // The hand becomes Spare and Purge, two cards, but the card being cast cannot pay for
         // itself. That leaves one, hence "have 1".
         t.hand({castingSpell("Spare")});
         return castingCostCard("Purge", "discard_cards", 2);
       },
       "Need 2 card(s) to discard (have 1)"},
      {"karmic balance with both scrap piles empty",
       [](CastingActivationTest&) { return castingSpell("Balance", "", "karmic_balance"); },
       "Both scrap piles are empty"},
      {"unit with its deployment zone full",
       [](CastingActivationTest& t) {
         // Rows 12 to 14 and columns 5 to 9 are the 15 cells of player 1's deployment zone. One
         // free cell among them would make the cast valid.
         for (int row = 12; row <= 14; ++row)
           for (int col = 5; col <= 9; ++col) t.put(Player::player1, {row, col});
         return unitCard("Squire");
       },
       "No valid placement positions for Squire"},
      {"item without own units", [](CastingActivationTest&) { return itemCard("Blade"); },
       "No valid targets for Blade"},
      {"unit target without a visible enemy",
       [](CastingActivationTest& t) {
         // The enemy is on the board but player 1 is given no visible cells, so it is sight that
         // rules the target out.
         t.put(Player::player2, {3, 3});
         t.sees(Player::player1, {});
         return castingSpell("Bolt", "target_enemy");
       },
       "No valid targets for Bolt"},
      {"swap with one candidate",
       [](CastingActivationTest& t) {
         t.put(Player::player1, {12, 6});
         return castingSpell("Shuffle", "target_two_non_champion_units");
       },
       "Not enough valid units to swap (need at least 2)"},
      {"face-up socket target without one",
       [](CastingActivationTest& t) {
         // The slot is filled but the card is not face up, so the message differs from that of an
         // empty board.
         t.socket(Player::player2, 0, castingSocketCard("Ward", false));
         return castingSpell("Shatter", "target_face_up_zephyn_socket");
       },
       "No face-up zephyn socket targets"},
      {"two socket targets with one socketed card",
       [](CastingActivationTest& t) {
         t.socket(Player::player2, 0, castingSocketCard("Ward", false));
         return castingSpell("Exchange", "target_two_zephyn_sockets");
       },
       "Need at least 2 socketed cards to cast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const CardRef card = c.arrange(*this);
    // Takes over whatever hand arrange left and appends the card, which keeps cards such as Spare
    // at the lower indices.
    std::vector<CardRef> cards = side(Player::player1).hand;
    cards.push_back(card);
    hand(cards);
    select(card);
    // Taken after the hand and the selection are set, so that a difference can only come from
    // onCastCard.
    const std::uint64_t before = match().fingerprint();
    controller->onCastCard();
    // Compares the whole list, so a second error message would fail the case too.
    EXPECT_EQ(screen->errors, std::vector<std::string>{c.error});
    EXPECT_EQ(match().fingerprint(), before);
    EXPECT_FALSE(controller->showActivationOverlay);
    EXPECT_FALSE(anyModeOpen());
    // Ends this case's match before the next start(). gtest calls TearDown once more after the
    // test body, so the fixture's version has to bear being called again.
    TearDown();
  }
}

TEST_F(CastingActivationTest, CastDoesNothingUnderTheOverlayAndWaitsForASummonedUnitsCell) {
  start();
  const CardRef bolt = castingSpell("Bolt");
  hand({bolt});
  select(bolt);
  // Only the flag is set, with no activation behind it: the flag alone must make onCastCard return
  // without an error.
  controller->showActivationOverlay = true;
  controller->onCastCard();
  EXPECT_TRUE(screen->errors.empty());
  EXPECT_EQ(side(Player::player1).hand.size(), 1u);

  controller->showActivationOverlay = false;
  // A unit still waiting for its cell blocks a new cast as well, but this time the player is told
  // why.
  controller->pendingPlacementCard = unitCard("Squire");
  controller->onCastCard();
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Place summoned unit first"});
  EXPECT_FALSE(controller->showActivationOverlay);
  EXPECT_FALSE(anyModeOpen());
}

// A card may need several choices. Each case checks that the first one needed opens its mode, and
// that no overlay appears before the choices are made.
TEST_F(CastingActivationTest, TheFirstNeedOfTheCardOpensItsMode) {
  struct Case {
    const char* name;
    std::function<CardRef(CastingActivationTest&)> arrange;
    // Looks at the gameplay state after the cast and says whether the expected mode is open with
    // the expected candidates.
    std::function<bool(const MatchGameplayState&)> opened;
  };
  const std::vector<Case> cases = {
      {"tribute before a unit target",
       [](CastingActivationTest& t) {
         // Both a tribute candidate and a legal enemy target are present, so only the order of the
         // checks decides which mode opens.
         t.put(Player::player1, {12, 6});
         t.put(Player::player2, {2, 6});
         return castingCostCard("Pact", "sacrifice_units", 1);
       },
       [](const MatchGameplayState& s) {
         return s.tributeCard && s.requiredTributeCount == 1 && s.validTributeTargets.size() == 1 &&
                !s.spellTargetingCard;
       }},
      {"discard cost",
       [](CastingActivationTest& t) {
         t.hand({castingSpell("Spare")});
         return castingCostCard("Purge", "discard_cards", 1);
       },
       [](const MatchGameplayState& s) {
         // Index 1 because Spare holds place 0 and Purge was appended after it. The index tells
         // the mode which card of the hand is being paid for.
         return s.discardCostCard && s.discardCostCardIndex == 1 && s.requiredDiscardCount == 1;
       }},
      {"item offers the own units that can carry it",
       [](CastingActivationTest& t) {
         // Only Squire qualifies: Guard's slot takes armor and the Blade is a weapon, Rock is a
         // structure, and Raider belongs to the other side.
         t.put(Player::player1, {12, 6}, unitCard("Squire").itemSlots(1));
         t.put(Player::player1, {12, 8}, unitCard("Guard").itemSlots(1, {"armor"}));
         t.put(Player::player1, {12, 7}, unitCard("Rock").structure());
         t.put(Player::player2, {2, 6}, unitCard("Raider").itemSlots(1));
         return itemCard("Blade", "weapon");
       },
       [](const MatchGameplayState& s) {
         return s.spellTargetingCard && s.validSpellTargets.size() == 1 &&
                s.validSpellTargets[0]->card->name == "Squire";
       }},
      {"socket slot",
       [](CastingActivationTest& t) {
         t.socket(Player::player2, 1, castingSocketCard("Ward", false));
         return castingSpell("Shatter", "target_zephyn_socket");
       },
       [](const MatchGameplayState& s) {
         return s.socketTargetingCard &&
                s.validSocketTargets == std::vector<SocketSlotRef>{{.owner = Player::player2, .slotIndex = 1}};
       }},
      {"swap",
       [](CastingActivationTest& t) {
         t.put(Player::player1, {12, 6});
         t.put(Player::player2, {2, 6});
         return castingSpell("Shuffle", "target_two_non_champion_units");
       },
       [](const MatchGameplayState& s) { return s.swapTargetingCard && s.validSwapTargets.size() == 2; }},
      {"visible tile",
       [](CastingActivationTest& t) {
         // Given out of order on purpose. The offered cells must come back by row, so {3, 4}
         // stands before {7, 7}.
         t.sees(Player::player1, {{7, 7}, {3, 4}});
         return castingSpell("Flare", "target_visible_tile");
       },
       [](const MatchGameplayState& s) {
         return s.spellTileTargetingCard && s.validSpellTilePositions == std::vector<Position>{{3, 4}, {7, 7}};
       }},
      {"placement tile",
       [](CastingActivationTest& t) {
         // Both cells are visible, but only {13, 6} lies in the deployment zone. {4, 4} is outside
         // it and has no builder beside it.
         t.sees(Player::player1, {{13, 6}, {4, 4}});
         return castingSpell("Barricade", "empty_tile_deploy_or_builder");
       },
       [](const MatchGameplayState& s) {
         return s.spellTileTargetingCard && s.validSpellTilePositions == std::vector<Position>{{13, 6}};
       }},
      {"unit target",
       [](CastingActivationTest& t) {
         t.put(Player::player2, {2, 6});
         return castingSpell("Bolt", "target_enemy");
       },
       [](const MatchGameplayState& s) { return s.spellTargetingCard && s.validSpellTargets.size() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const CardRef card = c.arrange(*this);
    std::vector<CardRef> cards = side(Player::player1).hand;
    cards.push_back(card);
    hand(cards);
    select(card);
    // Any non-empty rectangle will do; the check below is that opening a mode clears it.
    controller->selectedElementRect = ScreenRect{1, 2, 3, 4};
    controller->onCastCard();
    EXPECT_TRUE(screen->errors.empty()) << (screen->errors.empty() ? "" : screen->errors.front());
    EXPECT_TRUE(c.opened(*controller->state));
    EXPECT_FALSE(controller->selectedElementRect);
    EXPECT_FALSE(controller->showActivationOverlay);
    TearDown();
  }
}

// --- The activation overlay --------------------------------------------------------------------------

TEST_F(CastingActivationTest, ALocalSpellShowsForTheDisplayTimeThenResolves) {
  // The second value is the expected display time: 3000 ms times the speed setting, so 0.5 gives
  // 1500 ms.
  for (const auto& [speed, ms] : std::vector<std::pair<double, std::int64_t>>{{1.0, 3000}, {0.5, 1500}}) {
    SCOPED_TRACE(speed);
    start(std::nullopt, speed);
    const CardRef bolt = castingSpell("Bolt");
    hand({castingSpell("Spare"), bolt});
    select(bolt);
    controller->onCastCard();
    // The streamed text is evaluated only when the assertion fails, and then the list does have a
    // first entry.
    ASSERT_TRUE(screen->errors.empty()) << screen->errors.front();
    EXPECT_TRUE(controller->showActivationOverlay);
    ASSERT_TRUE(controller->currentActivation);
    EXPECT_EQ(controller->currentActivation->card, bolt);
    EXPECT_EQ(spots, std::vector<std::string>{"card_play"});
    EXPECT_EQ(controller->state->selectedHandIndex, 1) << "the cast card is shown selected";
    // Stops one millisecond short of the display time and then steps onto it, which pins the exact
    // moment of resolution.
    scheduler.advanceBy(ms - 1);
    EXPECT_TRUE(controller->showActivationOverlay);
    scheduler.advanceBy(1);
    EXPECT_FALSE(controller->showActivationOverlay);
    EXPECT_FALSE(controller->currentActivation);
    // Bolt has left the hand and Spare remains.
    EXPECT_EQ(side(Player::player1).hand.size(), 1u);
    EXPECT_EQ(controller->gameManager->activationManager->currentActivation(), nullptr);
    TearDown();
  }
}

TEST_F(CastingActivationTest, ATimerOfAnActivationResolvedMeanwhileDoesNothing) {
  start();
  const CardRef bolt = castingSpell("Bolt");
  hand({bolt});
  select(bolt);
  controller->onCastCard();
  ASSERT_TRUE(controller->showActivationOverlay);
  // Resolves by hand while the display timer is still pending. A result that tests false means
  // that no error came back.
  EXPECT_FALSE(controller->gameManager->resolveCurrentActivation());
  EXPECT_FALSE(controller->showActivationOverlay);
  // The old timer now comes due. It must notice that its activation is gone instead of trying to
  // resolve again.
  scheduler.advanceBy(3000);
  EXPECT_TRUE(screen->errors.empty()) << "no second resolution: " << screen->errors.front();
}

TEST_F(CastingActivationTest, AnActivationQueuedBehindKeepsItsOverlayAndEndsInItsTurn) {
  start();
  const CardRef bolt = castingSpell("Bolt");
  const CardRef ward = castingSocketCard("Ward", true);
  hand({bolt});
  select(bolt);
  controller->onCastCard();
  // Starts while Bolt is still showing, so the banner has to queue and Bolt stays the current
  // activation.
  controller->showFaceUpSocketBanner(ward, Player::player1);
  EXPECT_EQ(controller->currentActivation->card, bolt);
  scheduler.advanceBy(3000);
  // The spell resolved and the banner became current inside that resolution: its overlay stays.
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->card, ward);
  EXPECT_TRUE(controller->showActivationOverlay);
  // The banner gets a full display time of its own, counted from the moment it became current, so
  // the two take 6000 ms together.
  scheduler.advanceBy(3000);
  EXPECT_FALSE(controller->showActivationOverlay);
  EXPECT_FALSE(controller->currentActivation);
  EXPECT_EQ(controller->gameManager->activationManager->currentActivation(), nullptr);
  EXPECT_EQ(spots, std::vector<std::string>{"card_play"}) << "a banner plays no sound";
  EXPECT_EQ(screen->sentActions(), std::vector<std::string>{"cast_spell"}) << "a banner is never mirrored";
}

TEST_F(CastingActivationTest, TheComputersActivationShowsButIsNeitherMirroredNorResolvedHere) {
  start();
  const CardRef bolt = castingSpell("Bolt");
  hand({bolt}, Player::player2);
  // Makes player 2 the active side before its card is started, so that the activation counts as
  // the computer's.
  match().currentPlayer = Player::player2;
  ASSERT_FALSE(controller->gameManager->startCardActivation(bolt));
  EXPECT_TRUE(controller->showActivationOverlay);
  EXPECT_EQ(spots, std::vector<std::string>{"card_play"});
  EXPECT_EQ(controller->state->viewingCard, bolt);
  EXPECT_EQ(controller->state->viewingCardOwnerName, side(Player::player2).name);
  // More than three display times. The overlay would be gone by now if the controller had set its
  // own timer for this play.
  scheduler.advanceBy(10000);
  EXPECT_TRUE(controller->showActivationOverlay);
  EXPECT_TRUE(screen->sent.empty());
  // Stands in for the computer, which has to resolve its own play. This call is what closes the
  // overlay.
  EXPECT_FALSE(controller->gameManager->resolveCurrentActivation());
  EXPECT_FALSE(controller->showActivationOverlay);
  EXPECT_FALSE(controller->pendingPlacementCard);
}

// The computer on this machine's seat of a networked match waits out the display itself and then
// resolves its play: the display end the controller keeps for a person's plays must not resolve it
// first, or the computer finds nothing left to resolve, takes a play that stood for a failure and
// never hears of one that did fail.
TEST_F(CastingActivationTest, AComputerSeatResolvesItsOwnPlayOnceAndLogsOnlyARealFailure) {
  struct Case {
    const char* name;
    bool cellTakenDuringDisplay;
  };
  for (const Case& c : {Case{"the cell stays free", false}, Case{"the cell is taken meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so the log counts below start from zero.
    log::ScopedCapture capture;
    start(game_modes::onlineBotTest(nullptr, Player::player1, "ws://127.0.0.1:1"));
    ASSERT_TRUE(controller->p1AIController);
    const CardRef squire = unitCard("Squire").cost(1);
    hand({squire});
    // Holds the running computer phase while the test moves the clock and changes the board in
    // between.
    TaskScope turn;
    turn.spawn(controller->processAIMainPhase(), "computer main phase");
    // Bounds the wait to 20 virtual seconds. If nothing is ever sent, the assertion below fails
    // instead of the loop running forever.
    const std::int64_t giveUpAt = scheduler.now() + 20000;
    while (screen->sent.empty() && scheduler.now() < giveUpAt) scheduler.advanceBy(10);
    ASSERT_EQ(screen->sentActions(), std::vector<std::string>{"summon"}) << "sent as its activation starts";
    // The computer picks the cell itself, so the test has to read it from the message that was
    // sent.
    const std::optional<WirePosition> sentCell = GameActionMessage::fromJson(screen->sent[0]).position;
    const std::optional<Position> cell = sentCell ? sentCell->cell() : std::nullopt;
    ASSERT_TRUE(cell);
    // The summon has been announced but not resolved, so the cell can still be taken. This is what
    // makes the resolution fail.
    if (c.cellTakenDuringDisplay) put(Player::player2, *cell);
    // Long enough for the display, the resolution and the rest of the phase, up to the end_phase
    // message expected below.
    scheduler.advanceBy(60000);

    const std::vector<UnitRef> units = match().getPlayerUnits(Player::player1);
    // Counts by the card reference itself, not by name, so only a unit made from this very card is
    // found.
    const auto squires = std::count_if(units.begin(), units.end(), [&](const UnitRef& u) { return u->card == squire; });
    EXPECT_TRUE(side(Player::player1).hand.empty());
    EXPECT_FALSE(controller->showActivationOverlay);
    EXPECT_EQ(controller->gameManager->activationManager->currentActivation(), nullptr);
    EXPECT_TRUE(screen->errors.empty()) << "the computer's play is not the screen's to report";
    EXPECT_EQ(screen->sentActions(), (std::vector<std::string>{"summon", "end_phase"})) << "the play is sent once";
    EXPECT_EQ(capture.count("No active activation"), 0u);
    if (c.cellTakenDuringDisplay) {
      EXPECT_EQ(capture.count("[AIController]   -> Resolution failed: "), 1u);
      EXPECT_EQ(controller->p1AIController->unitsSummonedThisTurn(), 0);
      EXPECT_EQ(squires, 0);
      // A failed summon does not give the card back: it has left the hand and lies on top of the
      // scrap pile.
      EXPECT_EQ(side(Player::player1).scrapPile.back(), squire);
    } else {
      EXPECT_EQ(capture.count("Resolution failed"), 0u);
      EXPECT_TRUE(capture.contains("[AIController] Summon phase complete. Units summoned this turn: 1"));
      EXPECT_EQ(squires, 1);
    }
    TearDown();
  }
}

TEST_F(CastingActivationTest, ANetworkedSideMirrorsItsHandSocketAndUnitCastsAsThePeerReplaysThem) {
  start(game_modes::lanHost("Host", "Guest"));
  const CardRef blast = castingSpell("Blast", "", "damage_all_visible_enemies");
  const CardRef cinder = castingSpell("Cinder");
  const CardRef bolt = castingSpell("Bolt");
  const CardRef squire = unitCard("Squire");
  socket(Player::player1, 3, blast);
  socket(Player::player1, 2, cinder);
  // Hand places matter below: Spare is 0, Bolt 1 and Squire 2. Once Bolt is cast, Squire moves to
  // 1.
  hand({castingSpell("Spare"), bolt, squire});

  // A one-shot cast the engine refuses: nothing is sent, the card stays in its slot.
  controller->onCastFromSocket(3);
  EXPECT_EQ(screen->errors, std::vector<std::string>{"No visible enemy units to target"});
  EXPECT_TRUE(side(Player::player1).socketSlots[3]);
  // If the slot stayed pending after the refusal, the next cast from the hand could be taken for a
  // socket cast.
  EXPECT_FALSE(controller->pendingSocketCastSlot);
  EXPECT_TRUE(screen->sent.empty());

  // The next hand spell is a hand cast.
  select(bolt);
  controller->onCastCard();
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0],
            (Json{{"type", "game_action"}, {"action", "cast_spell"}, {"card_index", 1}, {"card_id", "spell_Bolt"}}));
  scheduler.advanceBy(3000);

  controller->onCastFromSocket(2);
  ASSERT_EQ(screen->sent.size(), 2u);
  EXPECT_EQ(
      screen->sent[1],
      (Json{{"type", "game_action"}, {"action", "cast_from_socket"}, {"slot_index", 2}, {"card_id", "spell_Cinder"}}));
  // The slot is already empty when the activation starts, before the display time has passed.
  EXPECT_FALSE(side(Player::player1).socketSlots[2]);
  scheduler.advanceBy(3000);

  // A unit is told to the peer only once it stands on its cell.
  select(squire);
  controller->onCastCard();
  EXPECT_EQ(screen->sent.size(), 2u);
  scheduler.advanceBy(3000);
  EXPECT_EQ(controller->pendingPlacementCard, squire);
  EXPECT_TRUE(controller->state->awaitingPlacement);
  EXPECT_EQ(controller->state->deploymentCard, squire);
  // The whole deployment zone, 3 rows by 5 columns, since no unit stands in it yet.
  EXPECT_EQ(controller->state->deploymentPositions.size(), 15u);
  EXPECT_TRUE(logged("[Placement] Valid positions for Squire (activator=Player.player1): 15 tiles: Position(12, 5)"));
  EXPECT_TRUE(
      logged("[Activation] handleActivationStarted: Squire by P1 (CardActivationType.summon), localPlayer=1, "
             "isLocal=true"));
  EXPECT_EQ(screen->sent.size(), 2u);
  // Still just the one error from the refused socket cast at the start.
  EXPECT_EQ(screen->errors.size(), 1u);

  // Once it stands the peer is told where, and which card of the hand it was: the game server
  // takes the card by the place it held when it was cast and by its id, and refuses a summon
  // without them.
  const Position cell = controller->state->deploymentPositions.back();
  TaskScope taps;
  taps.spawn(controller->onCellTap(cell, nullptr), "placement tap");
  scheduler.advanceBy(100);
  ASSERT_EQ(screen->sent.size(), 3u);
  const GameActionMessage summon = GameActionMessage::fromJson(screen->sent[2]);
  EXPECT_EQ(summon.action, "summon");
  EXPECT_EQ(summon.cardIndex, 1) << "Squire's place in the hand once Bolt had left it";
  EXPECT_EQ(summon.cardId, squire->id);
  EXPECT_EQ(summon.position, WirePosition(cell));
  EXPECT_FALSE(controller->pendingPlacementCard);
  // The stored hand index must go together with the card, or a later summon could be sent with a
  // stale place.
  EXPECT_FALSE(controller->pendingPlacementHandIndex);
}

// --- The confirms ------------------------------------------------------------------------------------

TEST_F(CastingActivationTest, TheSwapCastsWithTheUnitsInTheOrderTheyWereChosen) {
  start();
  const UnitRef first = put(Player::player1, {12, 6});
  const UnitRef second = put(Player::player2, {2, 6});
  const CardRef shuffle = castingSpell("Shuffle", "target_two_non_champion_units");
  hand({shuffle});
  select(shuffle);
  controller->onCastCard();
  // The enemy is chosen first on purpose, against the order in which the units were placed, so
  // that the checks can tell choosing order from board order.
  controller->state->toggleSwapSelection(second);
  controller->confirmSwapSelection();
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Select 2 units to swap"});
  // The refused confirm kept the first choice, so one more unit completes the pair.
  controller->state->toggleSwapSelection(first);
  controller->confirmSwapSelection();
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->targetUnit, second);
  EXPECT_EQ(controller->currentActivation->swapTargetUnit, first);
  EXPECT_FALSE(controller->state->swapTargetingCard);
}

TEST_F(CastingActivationTest, TheTributeAndTileConfirmsAskForACompleteChoice) {
  start();
  const UnitRef fodder = put(Player::player1, {12, 6});
  const UnitRef other = put(Player::player1, {12, 7});
  // The empty target means that nothing is left to choose after the tribute, so its confirm starts
  // the activation at once.
  const CardRef pact = castingCostCard("Pact", "sacrifice_units", 2, "");
  const CardRef flare = castingSpell("Flare", "target_visible_tile");
  hand({pact, flare});
  select(pact);
  controller->onCastCard();
  controller->state->toggleTributeSelection(fodder);
  controller->confirmTributeSelection();
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Select 2 units to tribute"});
  EXPECT_TRUE(controller->state->tributeCard);
  controller->state->toggleTributeSelection(other);
  controller->confirmTributeSelection();
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->tributeUnits, (std::vector<UnitRef>{fodder, other}));
  EXPECT_FALSE(controller->state->tributeCard);
  // Lets Pact resolve first, because onCastCard does nothing while the overlay is up.
  scheduler.advanceBy(3000);

  sees(Player::player1, {{5, 5}});
  select(flare);
  controller->onCastCard();
  // {6, 6} is not among the visible cells, so it was never offered. The refusal leaves the mode
  // open for another try.
  controller->confirmSpellTilePlacement({6, 6});
  EXPECT_EQ(screen->errors.back(), "Invalid placement position");
  EXPECT_TRUE(controller->state->spellTileTargetingCard);
  controller->confirmSpellTilePlacement({5, 5});
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->targetPosition, (Position{5, 5}));
  EXPECT_FALSE(controller->state->spellTileTargetingCard);
}

TEST_F(CastingActivationTest, TheDiscardCostModeClosesBeforeTheEngineIsAsked) {
  start();
  const CardRef purge = castingCostCard("Purge", "discard_cards", 1, "");
  // Purge sits in the middle, at index 1, so the cards that can pay for it are 0 and 2.
  hand({castingSpell("Spare"), purge, castingSpell("Other")});
  select(purge);
  controller->onCastCard();
  controller->confirmDiscardCostAndCast();
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Select 1 card(s) to discard"});
  EXPECT_TRUE(controller->state->discardCostCard);

  controller->state->toggleDiscardSelection(2);
  // Drained only after the mode has opened, so the refusal comes at the confirm and not at
  // onCastCard.
  side(Player::player1).flow = 0;
  controller->confirmDiscardCostAndCast();
  EXPECT_EQ(screen->errors.back(), "Not enough Flow (need 1, have 0)");
  EXPECT_FALSE(controller->state->discardCostCard) << "a refusal leaves the mode closed";
  EXPECT_EQ(side(Player::player1).hand.size(), 3u);

  side(Player::player1).flow = 10;
  // The refusal closed the mode, so the card has to be selected and cast again before anything can
  // be chosen.
  select(purge);
  controller->onCastCard();
  controller->state->toggleDiscardSelection(0);
  controller->confirmDiscardCostAndCast();
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->discardedCardIndices, std::vector<int>{0});
}

// --- Targets -----------------------------------------------------------------------------------------

TEST_F(CastingActivationTest, SpellTargetsAreTheUnitsThePlayerMakesOut) {
  start();
  const UnitRef champion = put(Player::player1, {13, 7}, unitCard("Own Champion").hero());
  champion->category = UnitCategory::champion;
  const UnitRef hurt = put(Player::player1, {12, 6}, unitCard("Hurt"));
  // Below its maximum of 10 hit points, which makes it a target for the heal.
  hurt->hp = 4;
  const UnitRef raised = put(Player::player1, {12, 7}, unitCard("Raised"));
  // A permanent bonus of 5 lifts the maximum from 10 to 15 while the current hit points stay
  // behind, so this unit can be healed although it took no damage.
  raised->bonuses[BonusSource::permanent].hp = 5;
  put(Player::player1, {12, 8}, unitCard("Whole"));
  const UnitRef enemy = put(Player::player2, {2, 6}, unitCard("Enemy"));
  const UnitRef enemyChampion = put(Player::player2, {1, 7}, unitCard("Enemy Champion"));
  enemyChampion->category = UnitCategory::champion;
  put(Player::player2, {2, 9}, unitCard("Fogged"));
  const UnitRef lurker = put(Player::player2, {2, 8}, unitCard("Lurker"));
  // Stands on a visible cell but is stealthed, so it must be missing from each list below.
  lurker->statuses.push_back("Stealthed");
  // A unit without an owner. It is visible, yet even target_unit does not offer it.
  put(std::nullopt, {7, 7}, unitCard("Wolf"));
  // {2, 9} is left out, which hides Fogged. The cells of the other units are all listed.
  sees(Player::player1, {{13, 7}, {12, 6}, {12, 7}, {12, 8}, {2, 6}, {1, 7}, {2, 8}, {7, 7}});

  struct Case {
    CardRef card;
    std::vector<std::string> names;
  };
  // The expected names follow the order in which the units were placed, not their rows: Enemy on
  // row 2 comes before Enemy Champion on row 1.
  const std::vector<Case> cases = {
      {castingSpell("Bolt", "target_enemy"), {"Enemy", "Enemy Champion"}},
      {castingSpell("Mend", "target_ally", "heal_target"), {"Hurt", "Raised"}},
      {castingSpell("Rally", "target_ally"), {"Own Champion", "Hurt", "Raised", "Whole"}},
      {castingSpell("Hex", "any_non_champion_unit"), {"Hurt", "Raised", "Whole", "Enemy"}},
      {castingSpell("Ping", "target_unit"), {"Own Champion", "Hurt", "Raised", "Whole", "Enemy", "Enemy Champion"}},
      {castingSpell("Nothing", "all_enemies"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card->name);
    EXPECT_EQ(castingIds(controller->getValidSpellTargets(*c.card)), c.names);
  }
  EXPECT_EQ(raised->maxHp(), 15) << "the raised maximum is what a heal fills";
  (void)enemy;
}

// A filter takes effect only on the first effect and only in a usable form. An empty list, a plain
// string instead of a list, or a filter on the second effect leaves all three enemies as targets.
TEST_F(CastingActivationTest, OnlyTheFirstEffectsFilterNarrowsTheTargets) {
  start();
  // The only unit whose basic attack carries "fire", so a working require_manifest filter leaves
  // just this one.
  put(Player::player2, {2, 6},
      unitCard("Flamer").stats([](CardStats& stats) { stats.basicAttackManifests = {"fire"}; }));
  put(Player::player2, {2, 7}, unitCard("Slasher"));
  put(Player::player2, {2, 8}, unitCard("Wall").structure());
  struct Case {
    const char* name;
    CardRef card;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"fire only", castingFilteredSpell("Douse", Json{{"require_manifest", Json::array({"fire"})}}), {"Flamer"}},
      {"empty list",
       castingFilteredSpell("Any", Json{{"require_manifest", Json::array()}}),
       {"Flamer", "Slasher", "Wall"}},
      {"not a list", castingFilteredSpell("Odd", Json{{"require_manifest", "fire"}}), {"Flamer", "Slasher", "Wall"}},
      {"no structures", castingFilteredSpell("Soft", Json{{"exclude_structures", true}}), {"Flamer", "Slasher"}},
      {"second effect",
       castingFilteredSpell("Late", Json{{"require_manifest", Json::array({"fire"})}}, true),
       {"Flamer", "Slasher", "Wall"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(castingIds(controller->getValidSpellTargets(*c.card)), c.names);
  }
}

TEST_F(CastingActivationTest, PlacementCellsAreFreeVisibleDryCellsOfTheZoneAndNextToBuilders) {
  start();
  GameState& state = match();
  // Wet, occupied and free cells are mixed in the zone: {12, 5} is river and {12, 6} holds a unit,
  // so of the visible zone cells {12, 7} and {13, 5} remain.
  state.editTile({12, 5})->type = TileType::river;
  put(Player::player1, {12, 6});
  sees(Player::player1, {{12, 5}, {12, 6}, {12, 7}, {13, 5}, {9, 2}, {8, 2}, {10, 2}, {9, 1}, {9, 3}});
  // Stands outside the deployment zone, so the cells around it can only be offered because it is a
  // builder for stone.
  const UnitRef builder =
      put(Player::player1, {9, 2}, unitCard("Mason").passive("builder", Json{{"materials", Json::array({"stone"})}}));
  // One of the builder's four neighbours is water and drops out, which leaves {8, 2}, {10, 2} and
  // {9, 3}.
  state.editTile({9, 1})->type = TileType::ocean;
  CardModel token = *unitCard("Stone Wall").id("token_stone_wall").build();
  token.material = "stone";
  token.rarity = "token";
  // The spell names its structure only by id. The token has to be registered so that its material
  // can be found and matched with the builder's.
  controller->gameManager->registerTokenCards({makeCardRef(std::move(token))});
  CardModel barricade = *castingSpell("Barricade", "empty_tile_deploy_or_builder", "summon_structure");
  barricade.effects.front().value = "token_stone_wall";
  // Zone cells come first, by row, and then the builder's neighbours in the order up, down, right.
  EXPECT_EQ(controller->getValidSpellPlacementPositions(barricade),
            (std::vector<Position>{{12, 7}, {13, 5}, {8, 2}, {10, 2}, {9, 3}}));
  (void)builder;
}

TEST_F(CastingActivationTest, BridgesGoOnFreeRiverCellsBesideUnitsAndBushesOnGrassAround) {
  start();
  GameState& state = match();
  // Three of the four cells beside the unit at {7, 7} become river and the fourth riverOcean,
  // which must count as a place for a bridge too.
  for (const Position cell : {Position{6, 7}, Position{8, 7}, Position{7, 6}})
    state.editTile(cell)->type = TileType::river;
  state.editTile({7, 8})->type = TileType::riverOcean;
  // Already bridged, so this cell is no longer free.
  state.editTile({6, 7})->upgrade = TileUpgrade::woodBridge(Player::player1);
  put(Player::player1, {7, 7});
  // An enemy standing on the river cell blocks it just as an own unit would.
  put(Player::player2, {8, 7});
  // {8, 8} is left out: it is a diagonal neighbour like the three bush cells, but unseen and so
  // not offered.
  sees(Player::player1, {{6, 7}, {8, 7}, {7, 6}, {7, 8}, {6, 6}, {6, 8}, {8, 6}});
  EXPECT_EQ(UnifiedGameController::_getValidBridgePlacementPositions(state, Player::player1),
            (std::vector<Position>{{7, 6}, {7, 8}}));
  // Bushes use the diagonal neighbours as well. The four straight ones are water here, so only
  // diagonals can appear.
  EXPECT_EQ(UnifiedGameController::_getValidBushPlacementPositions(state, Player::player1),
            (std::vector<Position>{{6, 6}, {6, 8}, {8, 6}}));
}

TEST_F(CastingActivationTest, SocketSlotsAreListedSlotBySlotPlayerOneFirst) {
  start();
  // Both players use slot 3, so the result shows which side comes first within a slot. Player 2's
  // slot 0 still precedes player 1's slot 3.
  socket(Player::player1, 3, castingSocketCard("A", false));
  socket(Player::player2, 0, castingSocketCard("B", true), true);
  socket(Player::player2, 3, castingSocketCard("C", false));
  EXPECT_EQ(controller->getValidZephynSocketTargets(),
            (std::vector<SocketSlotRef>{{Player::player2, 0}, {Player::player1, 3}, {Player::player2, 3}}));
  EXPECT_EQ(controller->getValidFaceUpZephynSocketTargets(), (std::vector<SocketSlotRef>{{Player::player2, 0}}));
}

TEST_F(CastingActivationTest, TwoSlotTargetingUnchoosesASlotTappedTwiceAndCastsOnTheSecondDistinctOne) {
  start();
  socket(Player::player1, 1, castingSocketCard("A", false));
  socket(Player::player2, 0, castingSocketCard("B", false));
  const CardRef exchange = castingSpell("Exchange", "target_two_zephyn_sockets");
  hand({exchange});
  select(exchange);
  controller->onCastCard();
  ASSERT_TRUE(controller->state->dualSocketTargetingCard);
  // Slot 4 is empty and so was not offered. The tap must be ignored and not counted as a first
  // choice.
  controller->handleDualZephynSocketSelection(Player::player1, 4);
  EXPECT_TRUE(controller->state->selectedDualSockets.empty()) << "a slot that was not offered";
  controller->handleDualZephynSocketSelection(Player::player1, 1);
  controller->handleDualZephynSocketSelection(Player::player1, 1);
  EXPECT_TRUE(controller->state->selectedDualSockets.empty());
  EXPECT_FALSE(controller->currentActivation);
  // There is no separate confirm: the second distinct slot starts the cast. Player 2's slot is
  // tapped first and so becomes the first target, although player 1 would come first in a list.
  controller->handleDualZephynSocketSelection(Player::player2, 0);
  controller->handleDualZephynSocketSelection(Player::player1, 1);
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->targetSocketOwner, Player::player2);
  EXPECT_EQ(controller->currentActivation->targetSocketSlot, 0);
  EXPECT_EQ(controller->currentActivation->targetSocketOwner2, Player::player1);
  EXPECT_EQ(controller->currentActivation->targetSocketSlot2, 1);
  EXPECT_FALSE(controller->state->dualSocketTargetingCard);
}

TEST_F(CastingActivationTest, OneSlotTargetingTakesOnlyAnOfferedSlot) {
  start();
  socket(Player::player2, 2, castingSocketCard("Ward", false));
  const CardRef shatter = castingSpell("Shatter", "target_zephyn_socket");
  hand({shatter});
  select(shatter);
  controller->onCastCard();
  // Slot 3 is empty. The wrong choice is reported and the mode stays open, so the right slot can
  // follow without casting again.
  controller->confirmZephynSocketTarget(Player::player2, 3);
  EXPECT_EQ(screen->errors, std::vector<std::string>{"Invalid target"});
  EXPECT_FALSE(controller->currentActivation);
  EXPECT_TRUE(controller->state->socketTargetingCard);
  controller->confirmZephynSocketTarget(Player::player2, 2);
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->targetSocketSlot, 2);
  EXPECT_FALSE(controller->state->socketTargetingCard);
}

// Champions and buildings cannot be swapped, whether a building is marked by its card or by the
// unit's category. Unlike the spell targets above, a visible unit without an owner does count.
TEST_F(CastingActivationTest, SwapCandidatesAreMovableUnitsOfTheLocalSideAndVisibleOthers) {
  start();
  const UnitRef champion = put(Player::player1, {13, 7}, unitCard("Champion"));
  champion->category = UnitCategory::champion;
  put(Player::player1, {12, 6}, unitCard("Squire"));
  put(Player::player1, {12, 7}, unitCard("Rock").structure());
  const UnitRef keep = put(Player::player1, {12, 8}, unitCard("Keep"));
  // Its card is an ordinary unit and only the category says building, so this checks the category
  // apart from Rock's structure card.
  keep->category = UnitCategory::building;
  put(Player::player2, {2, 6}, unitCard("Raider"));
  // On a cell missing from the visible ones, so it is not offered although it could otherwise be
  // moved.
  put(Player::player2, {2, 9}, unitCard("Hidden"));
  put(std::nullopt, {7, 7}, unitCard("Wolf"));
  sees(Player::player1, {{13, 7}, {12, 6}, {12, 7}, {12, 8}, {2, 6}, {7, 7}});
  EXPECT_EQ(castingIds(controller->getValidSwapTargets()), (std::vector<std::string>{"Squire", "Raider", "Wolf"}));
}

}  // namespace
}  // namespace zv
