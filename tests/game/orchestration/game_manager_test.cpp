/*
 * Checks how GameManager builds, runs and ends a match outside of combat: the deal and its
 * seeding, the wiring of its executors, mulligan and set-up, turn-start effects, game over and
 * disposal. Most tests call start() and then walk the phases in order, since placements are
 * refused until endMulliganPhase() has opened the set-up and the castle has to wait for the
 * champion. Later phases are often forced by writing to the state. Results are read from the
 * state, its messages, its action log and the captured developer log, with a virtual scheduler as
 * the only clock.
 */
#include "game/orchestration/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/core/rules/win_condition.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

// The castle's refusal text, shared by the two cases that block the centre exit.
constexpr const char* kLongCastleRefusal =
    "Invalid position for Castle (must be in starting base, not occupied, and not blocking center exit)";

// Takes the value as Json, so one helper serves effects whatever the type of their amount.
CardEffect startEffect(std::string trigger, std::string keyword, Json value) {
  CardEffect effect;
  effect.trigger = std::move(trigger);
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  return effect;
}

std::vector<CardRef> gameManagerDeckOf(const std::string& prefix, int count) {
  // Ids join prefix and index, so "Alice" gives Alice0, Alice1 and so on. Every call builds new
  // card objects.
  std::vector<CardRef> deck;
  for (int i = 0; i < count; ++i)
    deck.push_back(unitCard(prefix + " " + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// Hands from two matches hold different card objects even when the deal is the same, so they are
// compared by id.
std::vector<std::string> cardIds(const std::vector<CardRef>& cards) {
  std::vector<std::string> ids;
  for (const CardRef& card : cards) ids.push_back(card->id);
  return ids;
}

class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() {
    // Counts the starts, so a test can tell a game that began once from one that never began or
    // began twice.
    manager.onGameStarted = [this] { ++gamesStarted; };
  }

  MatchSide side(const std::string& name, int deckSize = 20) {
    return MatchSide{.champion = unitCard(name + " Champion").hp(20).hero(),
                     .deck = gameManagerDeckOf(name, deckSize),
                     .name = name};
  }
  // With default options this deals a standard match with its walls. Each call replaces the
  // running match, so anything set on the old state is gone afterwards.
  void start(MatchSetupOptions options = {}, int deckSize = 20) {
    manager.initializeGame(side("Alice", deckSize), side("Bob", deckSize), std::move(options));
  }
  GameState& state() { return *manager.gameState; }
  PlayerState& player(Player side) { return state().getPlayerState(side); }
  // Looks for the text anywhere in a line, so callers may pass only the telling part.
  bool logged(std::string_view text) const {
    return std::any_of(sink->lines.begin(), sink->lines.end(),
                       [&](const log::CapturedLine& line) { return line.text.find(text) != std::string::npos; });
  }
  // Mulligan over, player 1 places champion and castle on the usual cells.
  void placeBothSidesLocally() {
    // A failed assertion in a helper returns from the helper only; the calling test is marked as
    // failed but carries on.
    ASSERT_EQ(manager.placeChampionDuringSetup({13, 7}), std::nullopt);
    ASSERT_EQ(manager.placeCastleDuringSetup({14, 7}), std::nullopt);
  }

  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> sink = std::make_shared<log::CapturingSink>();
  // The manager registers its animation orchestrator here. Clock, sink and slot all come before
  // the manager so that they outlive it.
  AnimationOrchestratorSlot slot;
  GameManager manager{scheduler, GameManagerOptions{.logSink = sink, .orchestratorSlot = &slot}};
  int gamesStarted = 0;
};

// --- The new match --------------------------------------------------------------------------------

TEST_F(GameManagerTest, InitializeGameDealsTheOpeningOfAStandardMatch) {
  start();
  for (Player side : {Player::player1, Player::player2}) {
    EXPECT_EQ(player(side).hand.size(), 4u);
    // Four of the 20 cards go to the opening hand, which leaves 16.
    EXPECT_EQ(player(side).deck.size(), 16u);
    EXPECT_EQ(player(side).flow, 3);
    EXPECT_EQ(player(side).maxFlow, 10);
  }
  EXPECT_EQ(state().currentPlayer, Player::player1);
  EXPECT_EQ(state().phase, GamePhase::mulligan);
  EXPECT_EQ(state().turnNumber, 1);
  EXPECT_EQ(state().boardWidth, 15);
  EXPECT_EQ(state().boardHeight, 15);
  // Neither side has placed anything yet, so these 24 units come with the standard map itself.
  EXPECT_EQ(state().unitsById().size(), 24u);
  // Guards the index below: with fewer than two messages the unsigned subtraction would wrap
  // round.
  ASSERT_GE(state().messages.size(), 2u);
  EXPECT_EQ(state().messages[state().messages.size() - 2], "Game started!");
  EXPECT_EQ(state().messages.back(), "Mulligan phase - review your hand, then place Champion and Castle");
  EXPECT_TRUE(logged("[GameManager.initializeGame] Creating SpellEffectExecutor, unitOverlayController=NULL"));
  EXPECT_EQ(manager.aiController, nullptr);
  EXPECT_EQ(manager.playerPulses(), nullptr);
  EXPECT_FALSE(manager.matchAnimator().hasActiveAnimations());
  // The walls already stand in both sides' building memory.
  EXPECT_FALSE(state().lastKnownBuildings[Player::player1].empty());
}

TEST_F(GameManagerTest, CustomMapAndShortDeckAreTakenAsGiven) {
  // Width and height differ on purpose, so that swapping the two would show.
  start(MatchSetupOptions{.boardHeight = 9, .boardWidth = 11, .customMap = true}, 3);
  EXPECT_TRUE(state().unitsById().empty());
  EXPECT_EQ(state().boardWidth, 11);
  EXPECT_EQ(state().boardHeight, 9);
  // Three cards are fewer than the usual opening hand of four, so the whole deck is dealt and the
  // draw pile is left empty.
  EXPECT_EQ(player(Player::player1).hand.size(), 3u);
  EXPECT_TRUE(player(Player::player2).deck.empty());
}

TEST_F(GameManagerTest, TheSameSeedDealsTheSameMatch) {
  const auto dealWith = [&](std::uint64_t seed) {
    // The other match starts at a different clock time, so equal deals can come only from the
    // seed.
    VirtualScheduler otherClock(VirtualScheduler::kDefaultEpochMicros + 12345);
    GameManager other(otherClock, GameManagerOptions{.logSink = nullptr});
    other.setRandomSeed(seed);
    other.initializeGame(side("Alice"), side("Bob"));
    EXPECT_EQ(other.randomSeed, seed);
    // The hand's ids make a wrong deal easy to read, while the fingerprint covers the state as a
    // whole.
    return std::pair(cardIds(other.gameState->player1.hand), other.gameState->fingerprint());
  };
  manager.setRandomSeed(77);
  start();
  EXPECT_EQ(dealWith(77), std::pair(cardIds(player(Player::player1).hand), state().fingerprint()));
  // Only the hands are compared here, which is enough to show that another seed deals other cards.
  EXPECT_NE(dealWith(78).first, cardIds(player(Player::player1).hand));
}

TEST_F(GameManagerTest, WithoutASeedTheMatchDrawsOneFromTheClock) {
  start();
  // The seed drawn from the clock is kept in the match's context only; the manager's own setting
  // stays empty.
  EXPECT_FALSE(manager.randomSeed.has_value());
  EXPECT_EQ(state().context().seed(), static_cast<std::uint64_t>(scheduler.epochMicros()));
}

TEST_F(GameManagerTest, ASeedGivenLaterReseedsEveryGeneratorOfTheMatch) {
  start();
  // Given after the deal, so the generators already in use must be reset, not just those of the
  // next match.
  manager.setRandomSeed(5);
  const MatchGenerators expected(5);
  EXPECT_EQ(state().context().generators(), expected);
  // The battle systems draw from the match's own generators.
  EXPECT_EQ(&manager.berserkSystem->random, &state().context().generators().berserk);
  // Compares addresses rather than values: a copy with the same seed would compare equal at first
  // and then drift apart with the first draw.
  EXPECT_EQ(&manager.endOfBattlePhaseSystem->random(), &state().context().generators().endOfBattle);
}

TEST_F(GameManagerTest, ANewMatchEndsTheWaitsOfThePreviousOne) {
  start();
  manager.turnManager->actionCompleter.emplace();
  // The future is taken before the second start, because that start also removes the completer it
  // came from.
  Future<void> waiting = manager.turnManager->actionCompleter->future();
  manager.turnManager->isProcessingTurn = true;
  start();
  ASSERT_TRUE(waiting.isCompleted());
  // The old wait ends with an error, so code waiting on it unwinds instead of going on as if the
  // action had been taken.
  EXPECT_NE(waiting.error(), nullptr);
  EXPECT_FALSE(manager.turnManager->isProcessingTurn);
  EXPECT_FALSE(manager.turnManager->actionCompleter.has_value());
  // The turn manager must point at the new state and not at the one that was replaced.
  EXPECT_EQ(manager.turnManager->gameState, manager.gameState.get());
}

// A spell still drawing when the match is disposed of stops where it waits.
TEST_F(GameManagerTest, TheMatchsSpellsLogThroughItAndEndWithIt) {
  start();
  ASSERT_NE(manager.spellEffectExecutor, nullptr);
  CardEffect draw;
  draw.trigger = "on_play";
  draw.effect = "draw_cards";
  // Asks for three cards, so that the spell still has draws to come when the match is disposed of.
  draw.value = 3;
  const std::size_t hand = player(Player::player1).hand.size();
  manager.spellEffectExecutor->startSpellEffects(
      CardActivation(unitCard("Insight").effect(draw), Player::player1, CardActivationType::spell, {}));
  EXPECT_TRUE(logged("[SpellEffect] executeSpellEffects called for Insight"));
  manager.dispose();
  scheduler.runUntilIdle();
  // The first card arrives as soon as the spell starts. The other two would follow on the clock,
  // and the disposal stops them even though the scheduler is then run until idle.
  EXPECT_EQ(player(Player::player1).hand.size(), hand + 1);
  EXPECT_EQ(manager.spellEffectExecutor->runningSpellCount(), 0u);
}

TEST_F(GameManagerTest, SetAIConfigTakesTheMatchSettings) {
  EXPECT_EQ(manager.aiConfig, AIConfig{});
  // Before any configuration the mode is skip; calling setAIConfig() without arguments switches to
  // the values checked below.
  EXPECT_EQ(manager.aiConfig.mode, AIMode::skip);
  manager.setAIConfig();
  EXPECT_EQ(manager.aiConfig.mode, AIMode::basic);
  EXPECT_EQ(manager.aiConfig.delayMs, 600);
  EXPECT_DOUBLE_EQ(manager.aiConfig.retreatThreshold, 0.35);
  EXPECT_TRUE(manager.aiConfig.holdReactiveSpells);
}

TEST_F(GameManagerTest, TheHostsOverlaysReachTheExecutorsAndTheItemDeathClearsThem) {
  UnitOverlayController overlays(scheduler);
  // Has to be set before start(), because initializeGame hands the controller to the executors it
  // creates.
  manager.unitOverlayController = &overlays;
  start();
  EXPECT_TRUE(logged("[GameManager.initializeGame] Creating SpellEffectExecutor, unitOverlayController=PRESENT"));
  EXPECT_EQ(manager.chainController->effectResolver.overlays, &overlays);

  UnitOnBoard unit(unitCard("Blessed"), "blessed", Player::player1, {12, 7});
  BuffDebuffInstance buff;
  buff.id = "buff_1";
  // The overlay is stored under the unit's instance id and the buff's id, so the unit must carry a
  // buff with that same id for the clearing to find it.
  unit.buffs.push_back(buff);
  overlays.updateBuffOverlay(unit.instanceId, buff.id, std::nullopt, 1, 1);
  ASSERT_EQ(overlays.overlayCount(), 1u);
  // Calls the hook directly, as the item executor would, without having to stage an item death.
  manager.itemSystemExecutor->onClearBuffDebuffOverlays(unit);
  EXPECT_EQ(overlays.overlayCount(), 0u);
}

TEST_F(GameManagerTest, ItemActionsAreTheItemExecutorsOwn) {
  start();
  const UnitRef unit = std::make_shared<UnitOnBoard>(unitCard("Bearer"), "bearer", Player::player1, Position{12, 7});
  const CardRef item = test::itemCard("Sword");
  // Both calls are refused during the mulligan and change nothing, so asking twice gives the same
  // answer whichever side is evaluated first.
  EXPECT_EQ(manager.equipItemToUnit(item, unit), manager.itemSystemExecutor->equipItemToUnit(item, unit));
  // Makes sure that the comparison above matched two refusals and not two empty results.
  EXPECT_TRUE(manager.equipItemToUnit(item, unit).has_value()) << "the mulligan is no main phase";
  EXPECT_EQ(manager.unequipItemFromUnit(unit, 0), manager.itemSystemExecutor->unequipItemFromUnit(unit, 0));
  EXPECT_EQ(manager.useItemAbility(unit, 0), manager.itemSystemExecutor->useItemAbility(unit, 0));
}

TEST_F(GameManagerTest, ACardPlayedThroughTheMatchsExecutorsArrivesWithTheChainAndTheAuras) {
  start();
  manager.endMulliganPhase();
  placeBothSidesLocally();
  // Set-up ends in the draw phase, so the main phase is forced to allow a card to be played.
  state().phase = GamePhase::mainPhase;
  state().currentPlayer = Player::player1;
  state().actionLog = std::make_shared<GameActionLog>();
  std::vector<std::string> summoned;
  // Replaces the summon hook with one that records names, which shows that the arrival went
  // through the chain controller.
  manager.chainController->onUnitSummonedHook = [&summoned](const UnitRef& unit, const CardRef&) {
    summoned.push_back(unit->card->name);
  };
  const CardRef knight = unitCard("Knight").cost(1);
  player(Player::player1).hand.push_back(knight);
  player(Player::player1).flow = 3;

  // The order matters: the card is activated, then resolved, and only then put on the board. Each
  // step returns an empty optional on success.
  ASSERT_EQ(manager.cardActivationExecutor->startActivation(knight), std::nullopt);
  ASSERT_EQ(manager.cardActivationExecutor->resolve(), std::nullopt);
  EXPECT_EQ(manager.placeUnitAfterCast(knight, {12, 6}), std::nullopt);

  const UnitRef unit = state().unitAt({12, 6});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->owner, Player::player1);
  EXPECT_EQ(summoned, std::vector<std::string>{"Knight"});
  EXPECT_EQ(state().messages.back(), "Alice placed Knight at Position(12, 6)");
  EXPECT_TRUE(manager.animationHelper->hasActiveAnimations());
  EXPECT_TRUE(logged("[CardActivationExecutor] resolve: Knight, type: CardActivationType.summon"));
  // The knight just placed now fills the cell, so a repeat is refused by the board and not by the
  // card.
  EXPECT_EQ(manager.placeUnitAfterCast(knight, {12, 6}), "Position occupied");
}

// A unit whose arrival casts away one card and then draws two, as the shipped oracle does: the
// first card of the hand goes to the scrap pile before the draw.
TEST_F(GameManagerTest, AnArrivalThatDiscardsSendsTheFirstHandCardAwayBeforeItsDraw) {
  start();
  manager.endMulliganPhase();
  placeBothSidesLocally();
  state().phase = GamePhase::mainPhase;
  state().currentPlayer = Player::player1;
  const CardRef oracle = unitCard("Oracle")
                             .cost(1)
                             .effect(CardEffect{.trigger = "on_summon", .effect = "discard_cards", .value = 1})
                             .effect(CardEffect{.trigger = "on_summon", .effect = "draw_cards", .value = 2});
  PlayerState& me = player(Player::player1);
  const CardRef first = unitCard("First").id("unit_first");
  const CardRef second = unitCard("Second").id("unit_second");
  // The oracle sits between the two others, so "first" is still at the front once the oracle has
  // left the hand.
  me.hand = {first, oracle, second};
  me.flow = 3;
  const std::size_t deck = me.deck.size();
  // Both draws must find a card, or the counts below would not hold.
  ASSERT_GE(deck, 2u);

  ASSERT_EQ(manager.cardActivationExecutor->startActivation(oracle), std::nullopt);
  ASSERT_EQ(manager.cardActivationExecutor->resolve(), std::nullopt);
  ASSERT_EQ(manager.placeUnitAfterCast(oracle, {12, 6}), std::nullopt);
  // The draws take time on the clock, so the effects are complete only after this.
  scheduler.runUntilIdle();

  ASSERT_FALSE(me.scrapPile.empty());
  EXPECT_EQ(me.scrapPile.back(), first);
  // Three cards held, less the oracle played and one discarded, plus two drawn, makes three.
  // Drawing before discarding would give the same count, so the scrap pile and the front card
  // settle which card went.
  EXPECT_EQ(me.hand.size(), 3u);
  EXPECT_EQ(me.hand.front(), second);
  EXPECT_EQ(me.deck.size(), deck - 2);
}

// --- Mulligan and set-up --------------------------------------------------------------------------

TEST_F(GameManagerTest, EndingTheMulliganEntersTheSetup) {
  start();
  manager.endMulliganPhase();
  EXPECT_EQ(state().phase, GamePhase::setup);
  EXPECT_TRUE(manager.isInSetup());
  // One call closes the mulligan for both sides.
  EXPECT_TRUE(player(Player::player1).hasUsedMulligan);
  EXPECT_TRUE(player(Player::player2).hasUsedMulligan);
  EXPECT_EQ(state().messages.back(), "Setup Phase: Place your Champion");
  // Outside the mulligan it does nothing.
  const auto messages = state().messages;
  // The phase is now set-up, so a repeated call must neither add messages nor begin the set-up
  // again.
  manager.endMulliganPhase();
  EXPECT_EQ(state().messages, messages);
}

struct SetupRefusalCase {
  const char* name;
  // Performs all the steps of the case and returns the answer of the last one, the step meant to
  // be refused.
  std::function<std::optional<std::string>(GameManager&)> act;
  const char* refusal;
  // Columns taken by player 1's castle. At 2, a castle placed at (12, 6) also covers (12, 7).
  int castleWidth = 1;
};

TEST_F(GameManagerTest, SetupRefusalsChangeNothing) {
  const SetupRefusalCase cases[] = {
      {"champion outside the zone",
       [](GameManager& m) {
         // Row 11 lies just above the starting zone, whose rows are 12 to 14.
         return m.placeChampionDuringSetup({11, 7});
       },
       "Invalid position for Champion"},
      {"champion left of the zone",
       [](GameManager& m) {
         // Column 4 lies just left of the zone, whose columns are 5 to 9.
         return m.placeChampionDuringSetup({12, 4});
       },
       "Invalid position for Champion"},
      {"castle first",
       [](GameManager& m) {
         return m.placeCastleDuringSetup({14, 7});
       },
       "Must place Champion first"},
      {"second champion",
       [](GameManager& m) {
         m.placeChampionDuringSetup({13, 7});
         return m.placeChampionDuringSetup({13, 8});
       },
       "Already placed Champion"},
      {"castle on the centre exit",
       [](GameManager& m) {
         // The champion goes down first, or the castle would be refused for coming too early and
         // not for its cell.
         m.placeChampionDuringSetup({13, 7});
         return m.placeCastleDuringSetup({12, 7});
       },
       kLongCastleRefusal},
      {"wide castle over the centre exit",
       [](GameManager& m) {
         m.placeChampionDuringSetup({13, 7});
         return m.placeCastleDuringSetup({12, 6});
       },
       kLongCastleRefusal, 2},
      {"king for player 2",
       [](GameManager& m) {
         // The king's placement uses row 13, which lies in player 1's zone, so it is refused once
         // player 2 is the current side.
         m.gameState->currentPlayer = Player::player2;
         return m.placeKingDuringSetup();
       },
       "Invalid position for Champion"},
  };
  for (const SetupRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new match for each case, so that no placement carries over into the next one.
    start(MatchSetupOptions{.player1Castle = castleCard("Keep").size(c.castleWidth, 1)});
    manager.endMulliganPhase();
    std::optional<std::string> refusal = c.act(manager);
    // What the case set up before its refused step stays; the refused step adds nothing.
    const auto units = state().unitsById().size();
    const auto messages = state().messages.size();
    EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
    // Runs the whole case a second time. Earlier steps that worked before are now refused too, so
    // unit and message counts must stay exactly the same.
    refusal = c.act(manager);
    EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
    EXPECT_EQ(state().unitsById().size(), units);
    EXPECT_EQ(state().messages.size(), messages);
    EXPECT_EQ(gamesStarted, 0);
  }
}

TEST_F(GameManagerTest, PlacementsOutsideTheSetupAreRefused) {
  start();
  // The match is still in the mulligan here, before the set-up has opened.
  EXPECT_EQ(manager.placeChampionDuringSetup({13, 7}), std::optional<std::string>("Not in setup phase"));
  EXPECT_EQ(manager.placeCastleDuringSetup({14, 7}), std::optional<std::string>("Not in setup phase"));
}

TEST_F(GameManagerTest, ValidSetupCellsCoverTheFreeZoneAndKeepTheExitFree) {
  // The custom map brings no units of its own, so the whole zone is free: three rows of five
  // columns make 15 cells.
  start(MatchSetupOptions{.customMap = true});
  manager.endMulliganPhase();
  const auto champion = manager.getValidChampionPositions();
  // Columns 5 to 9 of rows 12 to 14.
  EXPECT_EQ(champion.size(), 15u);
  EXPECT_EQ(champion.front(), (Position{12, 5}));
  const auto castle = manager.getValidCastlePositions();
  // The same 15 cells less the centre exit at (12, 7), which the castle may not block although the
  // champion may stand there.
  EXPECT_EQ(castle.size(), 14u);
  EXPECT_EQ(std::count(castle.begin(), castle.end(), Position{12, 7}), 0);
}

TEST_F(GameManagerTest, PlacingChampionAndCastleStartsTheGame) {
  CardRef keep = castleCard("Keep").effect(startEffect("on_game_start", "gain_flow", 2));
  start(MatchSetupOptions{.player1Castle = keep});
  manager.endMulliganPhase();
  ASSERT_EQ(manager.placeChampionDuringSetup({13, 7}), std::nullopt);
  EXPECT_EQ(manager.setupSubPhase(), SetupSubPhase::placeCastle);
  EXPECT_EQ(state().messages.back(), "Now place your Castle");
  // The last placement missing: with it the set-up completes and the castle's start effect is
  // applied.
  ASSERT_EQ(manager.placeCastleDuringSetup({14, 7}), std::nullopt);

  EXPECT_EQ(manager.setupSubPhase(), SetupSubPhase::complete);
  // Exactly one start, even though two placements led up to it.
  EXPECT_EQ(gamesStarted, 1);
  EXPECT_EQ(state().phase, GamePhase::drawPhase);
  EXPECT_EQ(state().messages.back(), "Alice goes first");
  EXPECT_EQ(player(Player::player1).championUnit->instanceId, "player1_champion");
  EXPECT_EQ(player(Player::player1).championUnit->category, UnitCategory::champion);
  EXPECT_EQ(player(Player::player1).castleUnit->instanceId, "player1_castle");
  // Three flow from the deal plus two from the castle's effect; the log line below shows player 2
  // still at three.
  EXPECT_EQ(player(Player::player1).flow, 5);
  EXPECT_TRUE(logged("[GameStart] Player 1 starting flow bonus increased by 2"));
  EXPECT_TRUE(logged("[GameStart] Post-bonus flow: P1=5/10, P2=3/10"));
}

TEST_F(GameManagerTest, WithoutCastlesTheChampionCompletesTheSetup) {
  start();
  // Set after start(), since a new match brings a new state that would not have the flag.
  state().noCastle = true;
  manager.endMulliganPhase();
  ASSERT_EQ(manager.placeChampionDuringSetup({13, 7}), std::nullopt);
  EXPECT_EQ(gamesStarted, 1);
  EXPECT_EQ(state().phase, GamePhase::drawPhase);
}

TEST_F(GameManagerTest, DebugModePlacesTheComputerSideNearItsPreferredCells) {
  start(MatchSetupOptions{.debugMode = true});
  // Something already stands on the computer's preferred champion cell.
  state().placeUnit(std::make_shared<UnitOnBoard>(unitCard("Squatter"), "squatter", Player::player2, Position{1, 7}),
                    {1, 7});
  manager.endMulliganPhase();
  const PlayerState& computer = player(Player::player2);
  // Both units are dereferenced further down, so the test stops here if either is missing.
  ASSERT_TRUE(computer.championUnit);
  ASSERT_TRUE(computer.castleUnit);
  // With (1, 7) taken the champion falls back to (0, 7). That is the castle's own preferred cell,
  // so the castle in turn moves aside to (0, 6).
  EXPECT_EQ(computer.championUnit->position, (Position{0, 7}));
  EXPECT_EQ(computer.castleUnit->position, (Position{0, 6}));
  EXPECT_EQ(state().currentPlayer, Player::player1);
  // Only the computer's side is complete, so the game must wait for the human placements.
  EXPECT_EQ(gamesStarted, 0);
  EXPECT_TRUE(logged("[SetupExecutor] Switched currentPlayer to Player.player1 for human setup"));
  placeBothSidesLocally();
  EXPECT_EQ(gamesStarted, 1);
}

TEST_F(GameManagerTest, TwoComputerSidesCompleteTheSetupThemselves) {
  start(MatchSetupOptions{.debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager.endMulliganPhase();
  // The two sides mirror each other on the 15 rows: champions on rows 13 and 1, castles on rows 14
  // and 0, all in column 7.
  EXPECT_EQ(player(Player::player1).championUnit->position, (Position{13, 7}));
  EXPECT_EQ(player(Player::player1).castleUnit->position, (Position{14, 7}));
  EXPECT_EQ(player(Player::player2).championUnit->position, (Position{1, 7}));
  EXPECT_EQ(player(Player::player2).castleUnit->position, (Position{0, 7}));
  EXPECT_EQ(gamesStarted, 1);
  EXPECT_EQ(state().phase, GamePhase::drawPhase);
}

// A host whose sides nobody plays finishes a set-up left open with the computer's own placement:
// player 2 is never put on player 1's rows, which refuse it.
TEST_F(GameManagerTest, TheSetupFallbackPlacesEachSideLeftOnItsOwnRows) {
  // The fallback is tried with either side as the current player, because the outcome must not
  // depend on whose turn the set-up stopped at.
  for (const Player current : {Player::player2, Player::player1}) {
    SCOPED_TRACE(kPlayerTable.textForm(current));
    // The fixture's counter runs on across matches, so it is cleared for each round.
    gamesStarted = 0;
    start();
    manager.endMulliganPhase();
    state().currentPlayer = current;
    ASSERT_EQ(state().phase, GamePhase::setup);
    if (current == Player::player2) {
      EXPECT_EQ(manager.placeKingDuringSetup(), "Invalid position for Champion") << "row 13 is not player 2's";
    }
    manager.setupExecutor->autoPlaceRemainingSides();

    EXPECT_EQ(gamesStarted, 1);
    EXPECT_EQ(state().phase, GamePhase::drawPhase);
    EXPECT_EQ(player(Player::player1).championUnit->position, (Position{13, 7}));
    EXPECT_EQ(player(Player::player1).castleUnit->position, (Position{14, 7}));
    EXPECT_EQ(player(Player::player2).championUnit->position, (Position{1, 7}));
    EXPECT_EQ(player(Player::player2).castleUnit->position, (Position{0, 7}));
  }
}

TEST_F(GameManagerTest, NetworkedSetupWaitsForThePeer) {
  start(MatchSetupOptions{.isMultiplayer = true, .player1IsAI = false, .player2IsAI = true});
  // In a networked match this call ends only the local mulligan, so the phase does not move until
  // the peer has finished too.
  manager.endMulliganPhase();
  EXPECT_EQ(state().phase, GamePhase::mulligan) << "the peer has not finished its mulligan";
  // Written directly in place of a network message. The next call then finds both sides ready and
  // enters the set-up.
  player(Player::player2).hasUsedMulligan = true;  // the peer's mulligan arrived
  manager.endMulliganPhase();
  ASSERT_EQ(state().phase, GamePhase::setup);
  EXPECT_EQ(state().currentPlayer, Player::player1);

  placeBothSidesLocally();
  EXPECT_EQ(state().messages.back(), "Waiting for opponent to place units...");
  EXPECT_TRUE(manager.isWaitingForRemoteSetup());
  EXPECT_EQ(gamesStarted, 0);

  // Naming the player places a unit on the peer's behalf, although player 1 made the earlier
  // placements.
  ASSERT_EQ(manager.placeChampionDuringSetup({1, 7}, Player::player2), std::nullopt);
  // The peer's champion alone is not enough; its castle must arrive as well before the game
  // begins.
  EXPECT_TRUE(manager.isWaitingForRemoteSetup());
  ASSERT_EQ(manager.placeCastleDuringSetup({0, 7}, Player::player2), std::nullopt);
  EXPECT_FALSE(manager.isWaitingForRemoteSetup());
  EXPECT_EQ(gamesStarted, 1);
  EXPECT_EQ(player(Player::player2).castleUnit->instanceId, "player2_castle");
}

TEST_F(GameManagerTest, BriefingLeadsToChampionPlacement) {
  start();
  std::vector<SetupSubPhase> changes;
  manager.setupExecutor->onSetupSubPhaseChanged = [&](SetupSubPhase phase) { changes.push_back(phase); };
  manager.setupExecutor->beginChampionPlacement();  // not in the briefing: nothing
  manager.setupExecutor->enterBriefing();
  manager.setupExecutor->beginChampionPlacement();
  // Exactly two changes are recorded, so the first beginChampionPlacement() call, made before the
  // briefing, was ignored.
  EXPECT_EQ(changes, (std::vector{SetupSubPhase::briefing, SetupSubPhase::placeChampion}));
}

// --- Turn-start effects through the owner's slot --------------------------------------------------

TEST_F(GameManagerTest, TurnStartFlowGainIsCappedAndRecorded) {
  start(MatchSetupOptions{.customMap = true});
  state().actionLog = std::make_shared<GameActionLog>();
  state().placeUnit(std::make_shared<UnitOnBoard>(unitCard("Well").effect(startEffect("on_turn_start", "flow_gain", 3)),
                                                  "well", Player::player1, Position{10, 3}),
                    {10, 3});
  // One below the cap of 10, so only one point of the gain of 3 can take effect.
  player(Player::player1).flow = 9;
  // Called through the turn manager's slot, as a turn would, to check that the manager has wired
  // it up.
  manager.turnManager->onTurnStartEffects(Player::player1);
  EXPECT_EQ(player(Player::player1).flow, 10);
  EXPECT_TRUE(logged("[UnitTurnStart] Alice gains +1 Flow from unit effects"));
  const auto actions = state().actionLog->actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].category, ActionCategory::flow);
  // The action log keeps the 3 the effect asked for, while the developer log gives the +1 actually
  // gained.
  EXPECT_NE(actions[0].message.find("3"), std::string::npos);
}

TEST_F(GameManagerTest, CastleTurnStartDrawCountsWhatItAskedFor) {
  CardRef keep = castleCard("Keep").effect(startEffect("on_turn_start", "draw_cards", 2));
  start(MatchSetupOptions{.player1Castle = keep}, 5);
  manager.endMulliganPhase();
  placeBothSidesLocally();
  state().actionLog = std::make_shared<GameActionLog>();
  // Leaves a single card in the deck, so that the castle's draw of two runs out halfway.
  player(Player::player1).deck.resize(1);
  const auto hand = player(Player::player1).hand.size();
  manager.turnManager->onTurnStartEffects(Player::player1);
  // One card really arrives, yet the action log message at the end still says two.
  EXPECT_EQ(player(Player::player1).hand.size(), hand + 1);
  EXPECT_EQ(std::count_if(sink->lines.begin(), sink->lines.end(),
                          [](const log::CapturedLine& line) { return line.text.starts_with("[TurnStart]"); }),
            1);
  const auto actions = state().actionLog->actions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back().message, "Keep: Alice drew 2 cards");
}

// --- Game over ------------------------------------------------------------------------------------

TEST_F(GameManagerTest, BothChampionsFallingAtOnceIsADraw) {
  // Two computer sides finish the set-up on their own, which gives both players the champion this
  // test needs.
  start(MatchSetupOptions{.debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager.endMulliganPhase();
  state().actionLog = std::make_shared<GameActionLog>();
  player(Player::player1).championUnit->hp = 0;
  player(Player::player2).championUnit->hp = 0;
  // Both champions are already at zero when the check runs, so it sees the two losses together and
  // not one after the other.
  manager._checkGameOver();
  EXPECT_EQ(state().phase, GamePhase::gameOver);
  EXPECT_EQ(state().messages.back(), kDrawReason);
  // A draw has no winner, so no victory is recorded in the action log.
  EXPECT_EQ(state().actionLog->size(), 0u);
}

TEST_F(GameManagerTest, ADestroyedCastleEndsTheMatchForItsOpponent) {
  start(MatchSetupOptions{.debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager.endMulliganPhase();
  state().actionLog = std::make_shared<GameActionLog>();
  // A check with everything still standing comes first, to show that the later end is caused by
  // the castle alone.
  manager._checkGameOver();
  EXPECT_EQ(state().phase, GamePhase::drawPhase) << "nothing is over yet";
  player(Player::player2).castleUnit->hp = 0;
  manager._checkGameOver();
  EXPECT_EQ(state().phase, GamePhase::gameOver);
  EXPECT_EQ(state().messages.back(), "Bob's Castle was destroyed!");
  const auto actions = state().actionLog->actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].message, "Alice wins!");
  // A second check finds the match already over and logs no second victory.
  manager._checkGameOver();
  // Still a single entry, so callers may repeat the check after the match has ended.
  EXPECT_EQ(state().actionLog->size(), 1u);
}

// --- Disposal -------------------------------------------------------------------------------------

TEST_F(GameManagerTest, DisposalLeavesNothingPendingAndWithdrawsTheOrchestrator) {
  // The manager registers its orchestrator when it is constructed, before any match exists.
  EXPECT_NE(slot.current(), nullptr);
  start();
  // A hitsplat, a visual effect and an open wait are all left running, so that the disposal has
  // something of each kind to end.
  manager.hitsplatController->showDamage(3, {7, 7}, "unit");
  manager.vfxController->play("flow_gain_sparkle", {7, 7});
  manager.turnManager->actionCompleter.emplace();
  Future<void> waiting = manager.turnManager->actionCompleter->future();
  manager.dispose();
  // Checked without running the scheduler, so the timers must be cancelled by dispose() and not
  // simply run out.
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  EXPECT_EQ(slot.current(), nullptr);
  EXPECT_TRUE(waiting.isCompleted());
  // A second disposal must be harmless, as an owner may already have been disposed of when it is
  // told to again.
  manager.dispose();
}

TEST_F(GameManagerTest, ANewOwnerTakesOverTheOrchestratorSlot) {
  const auto first = slot.current();
  // Shares the slot with the fixture's manager, so constructing it replaces the orchestrator
  // registered there.
  GameManager second(scheduler, GameManagerOptions{.logSink = nullptr, .orchestratorSlot = &slot});
  EXPECT_NE(slot.current(), first);
  // The older manager may withdraw only its own entry; emptying the slot regardless would leave
  // the newer match without an orchestrator.
  manager.dispose();
  EXPECT_NE(slot.current(), nullptr) << "the older match's disposal leaves the newer one's orchestrator";
}

}  // namespace
}  // namespace zv
