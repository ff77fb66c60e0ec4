/*
 * Plays cards through the activation executor on a small match and checks what each play leaves in
 * hand, scrap pile, flow, board and messages. A play has two halves: startActivation checks it,
 * takes the flow for a unit or spell and queues the activation, and resolve carries out the
 * current one; an item pays when it resolves. Tests that change the board in between call the
 * halves themselves, others go through the play helper. The fixture wires chain, summon and log
 * callbacks into plain vectors, so the order of events can be compared, and refused plays are
 * compared by snapshot.
 */
#include "game/orchestration/card_activation_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/chain/chain_controller.h"
#include "game/chain/continuous_socket_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/summon_executor.h"
#include "support/match_builder.h"
#include "support/recording_animator.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::matchSnapshot;
using test::RecordingAnimator;
using test::RecordingVfxPlayer;
using test::trapCard;
using test::unitCard;

// Just the keyword is required: the null value suits effects without a number, such as
// poker_gambit, and the target stays empty unless a test names one, as the blast case does.
CardEffect onPlay(std::string keyword, Json value = nullptr, std::optional<std::string> target = std::nullopt) {
  return CardEffect{.trigger = "on_play", .effect = std::move(keyword), .target = std::move(target), .value = value};
}

test::CardBuilder cardActivationExecutorSpellCard(std::string name, std::vector<CardEffect> effects = {}) {
  // Members of a braced initializer are evaluated in order, so the id copies the name before the
  // next member moves it away. Read the other way round, the id would be built from a moved-from
  // string.
  CardModel card{.id = "spell_" + name, .name = std::move(name), .type = "spell", .rarity = "common"};
  card.effects = std::move(effects);
  return test::CardBuilder(std::move(card));
}

// Without a filter a sacrifice_units cost accepts champions and structures too, as the count of 6
// in the tribute test shows.
CastCost castCost(std::string type, int count, std::optional<CastCostFilter> filter = std::nullopt) {
  return CastCost{.type = std::move(type), .count = count, .filter = std::move(filter)};
}

// The builder comes in by value, is changed and handed back, so a card made inline can be given a
// cost in one expression. The cost is captured by reference, so the callback has to run before
// this function returns.
test::CardBuilder withCost(test::CardBuilder card, CastCost cost) {
  card.card([&cost](CardModel& model) { model.castCost = cost; });
  return card;
}

// Joins the activation executor to the objects it drives. The base supplies the match, and the
// members work on that one state, so a unit placed by the summon executor can be read straight
// from the match.
class CardActivationTest : public test::MatchTest {
 protected:
  CardActivationTest() {
    // Chain and sockets get the state through pointers, while the executors take it in their
    // constructors, so these two need this step before the first play.
    chain.setGameState(&match.state());
    sockets.gameState = &match.state();
    // The two chain hooks and the aura callback write into one vector, which makes their relative
    // order testable: a summon is expected first, the aura recalculation after it.
    chain.onUnitSummonedHook = [this](const UnitRef& unit, const CardRef&) {
      events.push_back("summoned:" + unit->card->name);
    };
    chain.onSpellCastHook = [this](const CardRef& spell, Player) { events.push_back("cast:" + spell->name); };
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    summons.onRecalculateAuras = [this] { events.push_back("auras"); };
    // A unit played with a chosen cell is placed at resolve through this summon executor; its aura
    // callback is how the tests see that it ran.
    executor.summonExecutor = &summons;
    match->actionLog = std::make_shared<GameActionLog>();
    // Five flow out of ten is what the expected amounts count from; a test that needs another
    // amount sets it before starting the play.
    p1().flow = 5;
    p1().maxFlow = 10;
  }

  PlayerState& p1() { return match.player(Player::player1); }
  PlayerState& p2() { return match.player(Player::player2); }
  // Hands back the reference it added, so a test can later look for that very card in the hand or
  // the scrap pile.
  CardRef inHand(CardRef card) {
    p1().hand.push_back(card);
    return card;
  }
  // Compares whole lines, leading spaces included, so an indented line such as the one for a
  // discard must be given with its indent.
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  bool played(std::string_view effectId) const {
    return std::any_of(vfx.calls.begin(), vfx.calls.end(), [&](const auto& call) { return call.effectId == effectId; });
  }
  static bool holds(const std::vector<CardRef>& cards, const CardRef& card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
  }
  // Starts the play and resolves it at once, as the display's end would.
  std::optional<std::string> play(const CardRef& card, CardActivationTargets targets = {}) {
    // A refusal ends the helper here. With nothing queued, going on to resolve would answer "No
    // active activation" and hide the reason the test wants to see.
    if (auto refusal = executor.startActivation(card, std::move(targets))) return refusal;
    return executor.resolve();
  }

  // Members are built from top to bottom and the executors take the ones above them as arguments.
  // Moving the scheduler, manager or chain below their users would hand out objects that are not
  // built yet.
  VirtualScheduler scheduler;
  CardActivationManager manager{scheduler, match->log()};
  ChainController chain{scheduler};
  ContinuousSocketSystem sockets;
  RecordingVfxPlayer vfx;
  RecordingAnimator animator;
  HitsplatController hitsplats{scheduler};
  SpellEffectExecutor spells{match.state(), scheduler, &hitsplats, &vfx, nullptr, nullptr};
  ItemSystemExecutor items{match.state(), &hitsplats, &vfx, nullptr};
  SummonExecutor summons{match.state(), chain, sockets, &vfx, &animator};
  CardActivationExecutor executor{match.state(), manager, chain, &vfx, spells, items, &hitsplats};
  std::vector<std::string> events;
  std::vector<std::string> logLines;
};

// --- The checks of a play, in their order --------------------------------------------------------

struct CardActivationExecutorRefusalCase {
  const char* name;
  // Arranges the match and returns the card to play. A scene that wants the card in hand has to
  // put it there itself.
  std::function<CardRef(test::TestMatch&)> setUp;
  // Runs after setUp, so it can look up by cell the units that setUp placed. A null function means
  // that the play names no targets.
  std::function<CardActivationTargets(test::TestMatch&)> targets;
  std::string refusal;
  // GoogleTest finds this function by argument-dependent lookup and prints the case by its name
  // instead of its raw bytes.
  friend void PrintTo(const CardActivationExecutorRefusalCase& c, std::ostream* out) { *out << c.name; }
};

// Pairs the fixture with one row of the refusal table; GoogleTest builds a new fixture, and so a
// new match, for each row.
class StartActivationRefusalTest : public CardActivationTest,
                                   public ::testing::WithParamInterface<CardActivationExecutorRefusalCase> {};

TEST_P(StartActivationRefusalTest, TheFirstFailingCheckIsAnsweredAndNothingChanges) {
  const CardActivationExecutorRefusalCase& param = GetParam();
  const CardRef card = param.setUp(match);
  const CardActivationTargets targets = param.targets ? param.targets(match) : CardActivationTargets{};
  // Taken once the scene and its targets are ready, so a difference found later can come from
  // startActivation alone.
  const Json before = matchSnapshot(match.state());
  const int flow = p1().flow;

  EXPECT_EQ(executor.startActivation(card, targets), param.refusal);

  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_EQ(p1().flow, flow);
  EXPECT_EQ(manager.currentActivation(), nullptr);
}

// Serves the table's captureless lambdas, which receive the match but have no fixture and so
// cannot call inHand.
CardRef handCard(test::TestMatch& match, CardRef card) {
  match.player(Player::player1).hand.push_back(card);
  return card;
}

std::vector<CardActivationExecutorRefusalCase> refusalCases() {
  // The first row breaks two rules at once: its card is missing from the hand and costs 9 against
  // 5 flow. The answer names the hand, which fixes the order of these two checks.
  return {
      {"NotInHandBeforeFlow", [](test::TestMatch&) { return CardRef(unitCard("Far Knight").cost(9)); }, nullptr,
       "Card not in hand"},
      {"FlowBelowTheCost",
       [](test::TestMatch& m) {
         m.player(Player::player1).flow = 3;
         return handCard(m, unitCard("Knight").cost(4));
       },
       nullptr, "Not enough Flow (need 4, have 3)"},
      {"OutsideTheMainPhase",
       [](test::TestMatch& m) {
         // A cost of 1 is covered by the 5 flow, so the phase is what remains to refuse the play.
         m->phase = GamePhase::battlePhase;
         return handCard(m, unitCard("Knight").cost(1));
       },
       nullptr, "Can only play cards during Main Phase"},
      {"ASecondHeroOfOneCard",
       [](test::TestMatch& m) {
         const CardRef hero = unitCard("Paladin").hero();
         // The unit on the board and the card in hand are made from the same card, which is what
         // the hero rule looks for.
         m.unit(Player::player1, {12, 5}, hero);
         return handCard(m, hero);
       },
       nullptr, "You already control a Paladin"},
      {"ATributeWithNoUnits",
       [](test::TestMatch& m) { return handCard(m, withCost(unitCard("Dragon"), castCost("sacrifice_units", 2))); },
       nullptr, "Card requires tribute - select 2 units to sacrifice"},
      {"ATributeWithOneUnitOfTwo",
       [](test::TestMatch& m) {
         m.unit(Player::player1, {12, 5}, unitCard("Squire"));
         return handCard(m, withCost(unitCard("Dragon"), castCost("sacrifice_units", 2)));
       },
       [](test::TestMatch& m) {
         return CardActivationTargets{.tributeUnits = std::vector<UnitRef>{m->unitAt({12, 5})}};
       },
       "Need 2 tribute units (selected 1)"},
      {"OneUnitNamedTwiceIsOneTribute",
       [](test::TestMatch& m) {
         m.unit(Player::player1, {12, 5}, unitCard("Squire"));
         return handCard(m, withCost(unitCard("Dragon"), castCost("sacrifice_units", 2)));
       },
       [](test::TestMatch& m) {
         // The list has two entries but one unit, and the answer counts 1, so tributes are counted
         // by unit and not by entry.
         return CardActivationTargets{.tributeUnits = std::vector<UnitRef>{m->unitAt({12, 5}), m->unitAt({12, 5})}};
       },
       "Need 2 tribute units (selected 1)"},
      {"ATributeTheFilterExcludes",
       [](test::TestMatch& m) {
         m.unit(Player::player1, {12, 5}, unitCard("Squire"));
         // Squire and champion together meet the count of 2, so the filter is left as the reason
         // for the refusal.
         m.champion(Player::player1, {13, 5});
         return handCard(
             m, withCost(unitCard("Dragon"), castCost("sacrifice_units", 2, CastCostFilter{.excludeChampion = true})));
       },
       [](test::TestMatch& m) {
         return CardActivationTargets{.tributeUnits = std::vector<UnitRef>{m->unitAt({12, 5}), m->unitAt({13, 5})}};
       },
       "Champion cannot be tributed for this summon"},
      {"TooFewCardsToDiscard",
       [](test::TestMatch& m) {
         // The hand holds two cards, but one is the spell being played, which cannot pay for
         // itself; hence "have 1".
         handCard(m, unitCard("Spare"));
         return handCard(m, withCost(cardActivationExecutorSpellCard("Insight"), castCost("discard_cards", 2)));
       },
       nullptr, "Need 2 cards to discard (have 1)"},
      {"HitPointsTheChampionCannotSpare",
       [](test::TestMatch& m) {
         // Paying 3 of 3 would leave the champion at 0. The cost must leave at least 1, as the hit
         // point test further down does with 4.
         m.champion(Player::player1, {13, 7}, unitCard("Champion").hp(3).hero());
         return handCard(m, withCost(cardActivationExecutorSpellCard("Blood Pact"), castCost("pay_hp", 3)));
       },
       nullptr, "Not enough HP to pay (need 3, champion has 3)"},
      {"ACellOutsideTheZone", [](test::TestMatch& m) { return handCard(m, unitCard("Knight")); },
       [](test::TestMatch&) {
         // Row 11 is refused, while the summons below succeed on row 12, one row further back.
         return CardActivationTargets{.targetPosition = Position{11, 7}};
       },
       "Can only place units in your deployment zone"},
      {"AnUnknownKind",
       [](test::TestMatch& m) {
         return handCard(m, test::CardBuilder(CardModel{.id = "relic_x", .name = "Relic", .type = "relic"}));
       },
       nullptr, "Unknown card type"},
      {"AnItemTheTargetCannotCarry",
       [](test::TestMatch& m) {
         // The peasant gets no item slots, unlike the knights in the item tests below.
         m.unit(Player::player1, {12, 5}, unitCard("Peasant"));
         return handCard(m, itemCard("Sword", "weapon"));
       },
       [](test::TestMatch& m) {
         return CardActivationTargets{.targetUnit = m->unitAt({12, 5})};
       },
       "Target unit cannot equip this item"},
      {"NoVisibleEnemyForABlast",
       [](test::TestMatch& m) {
         // The whole board is visible, so sight is not the obstacle: the one enemy is a structure,
         // which does not count as a unit for this blast.
         m.seesEverything(Player::player1);
         m.unit(Player::player2, {2, 7}, unitCard("Wall").structure());
         return handCard(m, cardActivationExecutorSpellCard("Blast", {onPlay("damage", 2, "all_visible_enemies")}));
       },
       nullptr, "No visible enemy units to target"},
      {"NoDamagedAllyForAHeal",
       [](test::TestMatch& m) {
         m.unit(Player::player1, {12, 5}, unitCard("Healthy"));
         return handCard(m, cardActivationExecutorSpellCard("Mend", {onPlay("heal_lowest_ally", 3)}));
       },
       nullptr, "No damaged allies to heal"},
      {"APokerGambitWithAThinDeck",
       [](test::TestMatch& m) {
         // Player 1 meets the minimum of 5 exactly, so the refusal comes from player 2's four
         // cards and shows that both decks are checked.
         for (int i = 0; i < 5; ++i) m.player(Player::player1).deck.push_back(unitCard("Filler"));
         for (int i = 0; i < 4; ++i) m.player(Player::player2).deck.push_back(unitCard("Filler"));
         return handCard(m, cardActivationExecutorSpellCard("Gambit", {onPlay("poker_gambit")}));
       },
       nullptr, "Both players need at least 5 cards in their deck"},
  };
}

INSTANTIATE_TEST_SUITE_P(CardActivation, StartActivationRefusalTest, ::testing::ValuesIn(refusalCases()),
                         [](const ::testing::TestParamInfo<CardActivationExecutorRefusalCase>& info) {
                           // Generated test names must be unique and free of spaces and
                           // punctuation, which is why the rows are named in single joined words.
                           return std::string(info.param.name);
                         });

// Flow 4 against cost 4 is the least that passes and leaves 0. The payment belongs to the start,
// while the card stays in hand until resolve.
TEST_F(CardActivationTest, FlowEqualToTheCostStartsThePlayPaysItAndKeepsTheCardInHand) {
  p1().flow = 4;
  const CardRef knight = inHand(unitCard("Knight").cost(4));

  ASSERT_EQ(executor.startActivation(knight), std::nullopt);

  EXPECT_EQ(p1().flow, 0);
  EXPECT_TRUE(holds(p1().hand, knight));
  // Fatal on failure, because the next lines dereference the current activation.
  ASSERT_NE(manager.currentActivation(), nullptr);
  EXPECT_EQ(manager.currentActivation()->type, CardActivationType::summon);
  EXPECT_EQ(manager.currentActivation()->player, Player::player1);
}

// The counterpart of the hero refusal: again one card is both on the board and in hand, but
// without the hero mark a second copy is allowed.
TEST_F(CardActivationTest, ASecondCopyOfAnOrdinaryUnitMayBePlayed) {
  const CardRef knight = unitCard("Knight");
  match.unit(Player::player1, {12, 5}, knight);
  EXPECT_EQ(executor.startActivation(inHand(knight)), std::nullopt);
}

// With a socket as the source the hand is not checked. The spell still ends in its player's scrap
// pile, though it was never in the hand.
TEST_F(CardActivationTest, ACardCastFromASocketNeedNotBeInTheHand) {
  const CardRef bolt = cardActivationExecutorSpellCard("Bolt");
  ASSERT_EQ(executor.startActivation(bolt, {}, ActivationSource::socket), std::nullopt);
  EXPECT_EQ(executor.resolve(), std::nullopt);
  EXPECT_TRUE(holds(p1().scrapPile, bolt));
}

// The champion pays 3 of its 4 hit points and keeps 1, while the flow falls from 5 to 3 by the
// card's own cost.
TEST_F(CardActivationTest, AHitPointCostIsPaidByTheChampionWithTheFlow) {
  const UnitRef champion = match.champion(Player::player1, {13, 7}, unitCard("Champion").hp(4).hero());
  // Paying is not being hit: the immunity does not lower the price.
  champion->statuses.push_back("damage_immune");
  const CardRef pact = inHand(withCost(cardActivationExecutorSpellCard("Blood Pact").cost(2), castCost("pay_hp", 3)));

  ASSERT_EQ(executor.startActivation(pact), std::nullopt);

  EXPECT_EQ(champion->hp, 1);
  EXPECT_EQ(p1().flow, 3);
  EXPECT_EQ(match->messages.back(), "  → Paid 3 HP");
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
  const HitsplatEvent& shown = hitsplats.hitsplats().begin()->second;
  EXPECT_EQ(shown.type, HitsplatType::rawDamage);
  EXPECT_EQ(shown.value, 3);
  EXPECT_EQ(shown.unitInstanceId, champion->instanceId);
}

// The hand holds the spell and two spares, the fewest cards that cover a discard of two, since the
// spell itself does not count.
TEST_F(CardActivationTest, ADiscardCostWithOneCardMoreThanItsCountIsAccepted) {
  inHand(unitCard("Spare One"));
  inHand(unitCard("Spare Two"));
  EXPECT_EQ(executor.startActivation(
                inHand(withCost(cardActivationExecutorSpellCard("Insight"), castCost("discard_cards", 2)))),
            std::nullopt);
}

// Asks validateCastCost directly, so hand, flow and phase play no part. The squire is neither
// champion nor structure and passes each filter, so the rows differ in wording while the count
// stays at 1.
TEST_F(CardActivationTest, ASacrificeCostNamesTheKindOfUnitItsFilterAllows) {
  match.unit(Player::player1, {12, 5}, unitCard("Squire"));
  const struct {
    std::optional<CastCostFilter> filter;
    std::string refusal;
  } cases[] = {
      {std::nullopt, "Need 2 units to tribute (have 1)"},
      {CastCostFilter{.excludeChampion = true}, "Need 2 non-champion units to tribute (have 1)"},
      {CastCostFilter{.excludeStructure = true}, "Need 2 non-structure units to tribute (have 1)"},
      {CastCostFilter{.excludeChampion = true, .excludeStructure = true},
       "Need 2 non-champion, non-structure units to tribute (have 1)"},
  };
  for (const auto& entry : cases) {
    const CardRef rite =
        withCost(cardActivationExecutorSpellCard("Dark Rite"), castCost("sacrifice_units", 2, entry.filter));
    EXPECT_EQ(executor.validateCastCost(*rite, Player::player1), entry.refusal);
  }
  // A count of 0 asks for nothing, so the cost raises no objection.
  const CardRef free = withCost(cardActivationExecutorSpellCard("Free"), castCost("sacrifice_units", 0));
  EXPECT_EQ(executor.validateCastCost(*free, Player::player1), std::nullopt);
}

// Four of the rejected units break a single rule: the lich is a mage, the weak zombie has 1 hit
// point against a minimum of 2, the titan 20 against a maximum of 10, and the enemy ghoul is on
// the other side. The ghoul's additional beast subtype does not exclude it.
TEST_F(CardActivationTest, TributeTargetsAreTheOwnUnitsThatPassEveryFilterTest) {
  const auto subtyped = [](std::string name, std::vector<std::string> subtypes, int hp) {
    return unitCard(std::move(name)).hp(hp).card([&subtypes](CardModel& card) { card.unitSubtypes = subtypes; });
  };
  match.champion(Player::player1, {14, 7});
  match.unit(Player::player1, {12, 5}, unitCard("Tower").structure());
  const UnitRef ghoul = match.unit(Player::player1, {12, 6}, subtyped("Ghoul", {"undead", "beast"}, 4));
  match.unit(Player::player1, {12, 7}, subtyped("Lich", {"undead", "mage"}, 4));
  match.unit(Player::player1, {12, 8}, subtyped("Weak Zombie", {"undead"}, 1));
  match.unit(Player::player1, {12, 9}, subtyped("Titan Zombie", {"undead"}, 20));
  match.unit(Player::player2, {2, 7}, subtyped("Enemy Ghoul", {"undead"}, 4));
  const CastCostFilter filter{.excludeChampion = true,
                              .excludeStructure = true,
                              .requiredSubtypes = std::vector<std::string>{"undead"},
                              .excludedSubtypes = std::vector<std::string>{"mage"},
                              .minHp = 2,
                              .maxHp = 10};
  const CardRef horror = withCost(unitCard("Horror"), castCost("sacrifice_units", 1, filter));

  EXPECT_EQ(executor.getValidTributeTargets(*horror, Player::player1), std::vector<UnitRef>{ghoul});
  EXPECT_TRUE(executor.getValidTributeTargets(*unitCard().build(), Player::player1).empty());
  // Without a filter the champion, the tower and the four undead of player 1 count, which makes 6;
  // the enemy ghoul stays out.
  EXPECT_EQ(
      executor
          .getValidTributeTargets(*withCost(unitCard("Any"), castCost("sacrifice_units", 1)).build(), Player::player1)
          .size(),
      6u);
}

// --- Resolving -----------------------------------------------------------------------------------

TEST_F(CardActivationTest, ResolvingWithNothingCurrentIsRefusedAndASecondResolveFindsNothing) {
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(executor.resolve(), "No active activation");
  EXPECT_EQ(matchSnapshot(match.state()), before);

  ASSERT_EQ(play(inHand(cardActivationExecutorSpellCard("Bolt"))), std::nullopt);
  EXPECT_EQ(executor.resolve(), "No active activation");
}

// Both plays are queued before either resolves. The first resolve makes the second play current
// and the second empties the queue.
TEST_F(CardActivationTest, PlaysResolveInTheOrderTheyStarted) {
  const CardRef first = inHand(cardActivationExecutorSpellCard("First"));
  const CardRef second = inHand(cardActivationExecutorSpellCard("Second"));
  ASSERT_EQ(executor.startActivation(first), std::nullopt);
  ASSERT_EQ(executor.startActivation(second), std::nullopt);

  EXPECT_EQ(executor.resolve(), std::nullopt);
  EXPECT_EQ(manager.currentActivation()->card, second);
  EXPECT_EQ(executor.resolve(), std::nullopt);
  EXPECT_EQ(events, (std::vector<std::string>{"cast:First", "cast:Second"}));
  EXPECT_EQ(manager.currentActivation(), nullptr);
}

// Between cast and placement the card is in neither hand, scrap pile nor board, so the caller has
// to keep it and pass it to placeUnitAfterCast. The summon event waits for the placement as well.
TEST_F(CardActivationTest, AUnitWithoutACellLeavesTheHandAndWaitsForItsPlacement) {
  const CardRef knight = inHand(unitCard("Knight"));
  ASSERT_EQ(play(knight), std::nullopt);

  EXPECT_FALSE(holds(p1().hand, knight));
  EXPECT_FALSE(holds(p1().scrapPile, knight));
  EXPECT_EQ(match->messages.back(), "Player 1 casts Knight");
  EXPECT_TRUE(match->getPlayerUnits(Player::player1).empty());
  EXPECT_TRUE(events.empty());

  ASSERT_EQ(summons.placeUnitAfterCast(knight, {12, 6}), std::nullopt);
  EXPECT_NE(match->unitAt({12, 6}), nullptr);
}

TEST_F(CardActivationTest, AUnitWithACellArrivesAsThePlacementAfterACastWouldPlaceIt) {
  match.castle(Player::player1, {13, 7},
               castleCard("Keep").effect(CardEffect{.trigger = "passive", .effect = "summon_bonus_hp", .value = 2}));
  // The card's 4 hit points and the castle's bonus of 2 make the 6 expected below.
  const CardRef tower = inHand(unitCard("Watchtower").hp(4).structure().passive("flying"));

  ASSERT_EQ(play(tower, {.targetPosition = Position{12, 6}}), std::nullopt);

  const UnitRef unit = match->unitAt({12, 6});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->hp, 6);
  EXPECT_TRUE(unit->hasFlying());
  // Although its card is a structure, what arrives is in the unit category and does not block
  // movement.
  EXPECT_EQ(unit->category, UnitCategory::unit);
  EXPECT_FALSE(unit->blocksMovement);
  EXPECT_FALSE(holds(p1().hand, tower));
  EXPECT_EQ(match->messages.back(), "Player 1 summoned Watchtower at Position(12, 6)");
  EXPECT_EQ(events, (std::vector<std::string>{"summoned:Watchtower", "auras"}));
  ASSERT_EQ(animator.plays.size(), 1u);
  // Ends the recorded arrival by hand; the bonus glow is looked for after that.
  animator.finish(0);
  EXPECT_TRUE(played("buff_hp_glow"));
}

// The cell is free at the start and taken before resolve. The failed summon gives nothing back:
// the 2 flow stay paid, the card is scrapped, and the activation is cleared so that it does not
// hold up later plays.
TEST_F(CardActivationTest, ASummonWhoseCellWasTakenMeanwhileFailsAndItsCardGoesToTheScrapPile) {
  p1().flow = 3;
  const CardRef knight = inHand(unitCard("Knight").cost(2));
  ASSERT_EQ(executor.startActivation(knight, {.targetPosition = Position{12, 6}}), std::nullopt);
  match.unit(Player::player2, {12, 6}, unitCard("Intruder"));

  EXPECT_EQ(executor.resolve(), "Failed to place unit");

  EXPECT_FALSE(holds(p1().hand, knight));
  EXPECT_TRUE(holds(p1().scrapPile, knight));
  EXPECT_EQ(p1().flow, 1);
  EXPECT_EQ(match->unitAt({12, 6})->card->name, "Intruder");
  EXPECT_EQ(manager.currentActivation(), nullptr);
  EXPECT_TRUE(events.empty());
}

// The order of payment and gift shows in the flow: 10 less the cost of 2 is 8, and the gift of 3
// would make 11, cut to 10. Given before the payment, the gift would be lost to the cap and 8
// would remain.
TEST_F(CardActivationTest, EveryTributeIsGivenUpWithItsGiftCappedAtTheMaximumFlow) {
  p1().flow = 10;
  const CardRef giver =
      unitCard("Acolyte").effect(CardEffect{.trigger = "on_tribute", .effect = "gain_flow", .value = 3});
  const UnitRef a = match.unit(Player::player1, {12, 5}, giver);
  const UnitRef b = match.unit(Player::player1, {12, 8}, unitCard("Squire"));
  const UnitRef c = match.unit(Player::player1, {14, 9}, unitCard("Page").itemSlots(1));
  const CardRef ring = itemCard("Ring");
  ASSERT_TRUE(c->equipItem(ring, 0));
  const CardRef dragon = inHand(withCost(unitCard("Dragon").cost(2), castCost("sacrifice_units", 2)));

  // Three units are named for a cost of two, and all three are given up. The page's ring goes to
  // the scrap pile with it.
  ASSERT_EQ(play(dragon, {.targetPosition = Position{13, 7}, .tributeUnits = std::vector<UnitRef>{a, b, c}}),
            std::nullopt);

  EXPECT_EQ(p1().flow, 10);
  for (const UnitRef& tribute : {a, b, c}) {
    EXPECT_FALSE(match->isOnBoard(*tribute)) << tribute->card->name;
    EXPECT_TRUE(hasMessage("Player 1 tributed " + tribute->card->name));
    EXPECT_TRUE(holds(p1().scrapPile, tribute->card));
  }
  EXPECT_TRUE(holds(p1().scrapPile, ring));
  EXPECT_TRUE(hasMessage("Acolyte grants 3 Flow on tribute"));
  EXPECT_EQ(std::count_if(vfx.calls.begin(), vfx.calls.end(),
                          [](const auto& call) { return call.effectId == "sacrifice_unit"; }),
            3);
  EXPECT_EQ(match->getPlayerUnits(Player::player1).size(), 1u);
  EXPECT_EQ(match->unitAt({13, 7})->card, dragon);
}

// The play costs 1 of the 5 flow. Its card lands in the scrap pile, while the action log files the
// play under sockets.
TEST_F(CardActivationTest, ATrapActivationIsSetAndItsCardGoesToTheScrapPile) {
  const CardRef snare = inHand(trapCard("Snare").cost(1));
  ASSERT_EQ(play(snare), std::nullopt);

  EXPECT_FALSE(holds(p1().hand, snare));
  EXPECT_TRUE(holds(p1().scrapPile, snare));
  EXPECT_EQ(p1().flow, 4);
  EXPECT_EQ(match->messages.back(), "Player 1 set Snare");
  ASSERT_EQ(match->actionLog->size(), 1u);
  EXPECT_EQ(match->actionLog->actions().front().category, ActionCategory::socket);
}

TEST_F(CardActivationTest, ASpellPaysItsDiscardsFromTheHighestIndexThenRunsItsEffectsBeforeTheChain) {
  p1().flow = 2;
  const CardRef a = inHand(unitCard("A"));
  const CardRef spell = inHand(
      withCost(cardActivationExecutorSpellCard("Insight", {onPlay("gain_flow", 3)}), castCost("discard_cards", 2)));
  const CardRef b = inHand(unitCard("B"));
  const CardRef c = inHand(unitCard("C"));
  // Replaces the fixture's hook to read the flow at the moment the chain hears of the cast: 2 and
  // the effect's 3 make 5, so the effect has run by then.
  chain.onSpellCastHook = [this](const CardRef&, Player) {
    events.push_back("cast at flow " + std::to_string(p1().flow));
  };

  // 1 is the spell itself, 7 and -1 point nowhere, 2 is named twice.
  ASSERT_EQ(play(spell, {.discardedCardIndices = std::vector<int>{0, 2, 7, -1, 1, 2}}), std::nullopt);

  EXPECT_EQ(p1().hand, std::vector<CardRef>{c});
  // B at index 2 goes before A at index 0. Taking A first would shift the hand, and index 2 would
  // then point at C. The spell joins the pile after its discards.
  EXPECT_EQ(p1().scrapPile, (std::vector<CardRef>{b, a, spell}));
  EXPECT_TRUE(hasMessage("  → Discarded B"));
  EXPECT_TRUE(hasMessage("  → Discarded A"));
  EXPECT_TRUE(hasMessage("Player 1 cast Insight"));
  EXPECT_EQ(events, std::vector<std::string>{"cast at flow 5"});
}

// --- Items ---------------------------------------------------------------------------------------

TEST_F(CardActivationTest, AnItemWithoutATargetPaysOnlyItsCostAndFizzlesToTheScrapPile) {
  // The equip cost of 2 is not taken because nothing is equipped: 5 less the card's own 2 leaves
  // 3.
  const CardRef sword = inHand(itemCard("Sword").cost(2).item([](ItemConfig& config) { config.equipCost = 2; }));
  ASSERT_EQ(executor.startActivation(sword), std::nullopt);
  EXPECT_EQ(p1().flow, 5);

  EXPECT_EQ(executor.resolve(), std::nullopt);

  EXPECT_EQ(p1().flow, 3);
  EXPECT_TRUE(holds(p1().scrapPile, sword));
  EXPECT_FALSE(holds(p1().hand, sword));
  EXPECT_EQ(match->messages.back(), "Player 1 cast Sword - fizzled (no target)");
}

// Cost and equip cost add up to 4 against a flow of 2. The start looks at the card's cost alone,
// and the payment stops at 0 instead of going below it.
TEST_F(CardActivationTest, AnItemThatCoversItsCostButNotItsEquipCostIsAcceptedAndEmptiesTheFlow) {
  p1().flow = 2;
  const UnitRef knight = match.unit(Player::player1, {12, 5}, unitCard("Knight").itemSlots(1));
  const CardRef sword = inHand(itemCard("Sword").cost(2).item([](ItemConfig& config) { config.equipCost = 2; }));

  ASSERT_EQ(executor.startActivation(sword, {.targetUnit = knight}), std::nullopt);
  EXPECT_EQ(p1().flow, 2);
  EXPECT_EQ(executor.resolve(), std::nullopt);

  EXPECT_EQ(p1().flow, 0);
  EXPECT_NE(knight->getEquippedItem(0), nullptr);
  EXPECT_FALSE(holds(p1().hand, sword));
  // An equipped item is held by its bearer, so it is in neither the hand nor the scrap pile.
  EXPECT_FALSE(holds(p1().scrapPile, sword));
  EXPECT_EQ(match->messages.back(), "Player 1 equipped Sword to Knight");
  EXPECT_TRUE(played("equipment_equip"));
  EXPECT_EQ(executor.resolve(), "No active activation");
}

TEST_F(CardActivationTest, AnItemWhoseTargetLeftTheBoardFizzlesAsAnInvalidTarget) {
  const UnitRef knight = match.unit(Player::player1, {12, 5}, unitCard("Knight").itemSlots(1));
  const CardRef sword = inHand(itemCard("Sword").cost(1));
  ASSERT_EQ(executor.startActivation(sword, {.targetUnit = knight}), std::nullopt);
  ASSERT_TRUE(match->removeUnit(knight));

  // A fizzle is a completed play and not a refusal, so resolve answers empty although the target
  // is gone; the cost of 1 is paid all the same.
  EXPECT_EQ(executor.resolve(), std::nullopt);

  EXPECT_TRUE(knight->equippedItems.empty());
  EXPECT_TRUE(holds(p1().scrapPile, sword));
  EXPECT_EQ(p1().flow, 4);
  EXPECT_EQ(match->messages.back(), "Player 1 cast Sword - fizzled (invalid target)");
}

}  // namespace
}  // namespace zv
