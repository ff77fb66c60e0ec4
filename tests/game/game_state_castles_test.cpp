/*
 * Tests parts of the match state that work on a whole board: the fallback castle cards, the
 * starting walls and their demolition, the effective cost of a card, the instant attack and the
 * recalculation of item bonuses at a Sun or Moon shift. The fixtures share a match helper: its own
 * methods, called with a dot, set up the board, while the arrow reaches the game state under test.
 * Units are held by reference handles, so a test can still read a unit after it has left the
 * board. Damage, cost and bonus figures are worked out from the small numbers given to each card.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/models/shield.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::CardBuilder;
using test::MatchTest;
using test::unitCard;

// --- Built-in castles -----------------------------------------------------------------------------

class BuiltInCastle : public MatchTest {
 protected:
  // With both castle cards removed, getCastleCardForPlayer has to fall back to the built-in card
  // of each side.
  void SetUp() override {
    match.player(Player::player1).castleCard = nullptr;
    match.player(Player::player2).castleCard = nullptr;
  }
};

TEST_F(BuiltInCastle, EachSideWithoutACastleGetsItsOwnFreshCard) {
  const CardRef merchant = match->getCastleCardForPlayer(Player::player1);
  const CardRef bastion = match->getCastleCardForPlayer(Player::player2);
  EXPECT_EQ(merchant->id, "castle_jack_diamonds");
  EXPECT_EQ(bastion->id, "castle_queen_clubs");
  const CardRef again = match->getCastleCardForPlayer(Player::player1);
  // The handles differ while the cards behind them are equal: each call builds a new card, so two
  // callers do not share one object.
  EXPECT_NE(again, merchant);
  EXPECT_EQ(*again, *merchant);
}

// A card the player already has is returned as the same handle, not as a copy or a new build.
TEST_F(BuiltInCastle, ASidesOwnCastleCardWins) {
  const CardRef own = test::castleCard("Keep");
  match.player(Player::player2).castleCard = own;
  EXPECT_EQ(match->getCastleCardForPlayer(Player::player2), own);
}

TEST_F(BuiltInCastle, TheMerchantsStrongholdDrawsACardAtTheStart) {
  // Takes a copy on purpose. The built-in card is made anew on each call and its handle ends with
  // this statement, so a reference would be left dangling.
  const CardModel card = *match->getCastleCardForPlayer(Player::player1);
  EXPECT_EQ(card.name, "Merchant's Stronghold");
  EXPECT_EQ(card.type, "unit");
  EXPECT_EQ(card.subtype, "castle");
  EXPECT_EQ(card.karma, "neutral");
  EXPECT_EQ(card.cost, 10);
  EXPECT_EQ(card.rarity, "legendary");
  EXPECT_EQ(card.cardNumber, "C06/006");
  ASSERT_TRUE(card.art.has_value());
  EXPECT_EQ(card.art->imagePath, "assets/cards/art/castle_jack_diamonds.jpg");
  EXPECT_FALSE(card.art->isTemp);
  ASSERT_TRUE(card.stats.has_value());
  EXPECT_EQ(card.stats->hp, 25);
  EXPECT_EQ(card.stats->visionRange, 5);
  EXPECT_EQ(card.stats->move, 0);
  EXPECT_TRUE(card.stats->isStructure);
  EXPECT_TRUE(card.stats->isCastle);
  // The castle has no attack value at all, which the card model keeps apart from an attack of 0.
  EXPECT_EQ(card.stats->atk, std::nullopt);
  EXPECT_EQ(card.stats->manifestDef(),
            (TextKeyedMap<std::int64_t>{{"slash", 3}, {"stab", 3}, {"fire", 4}, {"shock", 4}, {"magic", 5}}));
  EXPECT_EQ(card.stats->heroRank, "jack");
  EXPECT_TRUE(card.hasSuit());
  EXPECT_EQ(card.suitSymbol(), "♦");
  ASSERT_EQ(card.effects.size(), 1u);
  EXPECT_EQ(card.effects[0].trigger, "on_game_start");
  EXPECT_EQ(card.effects[0].effect, "draw_cards");
  EXPECT_EQ(card.effects[0].effectiveIntValue(), 1);
  EXPECT_EQ(card.effects[0].description, "Trade Routes: Draw 1 extra card at the start of the game.");
}

// The bastion differs from the other side's castle in karma, sight and defences, and its effect is
// a standing aura instead of one at the start of the game.
TEST_F(BuiltInCastle, TheWarBastionRaisesNearbyAlliesAttack) {
  const CardModel card = *match->getCastleCardForPlayer(Player::player2);
  EXPECT_EQ(card.name, "War Bastion");
  EXPECT_EQ(card.karma, "black");
  EXPECT_EQ(card.cost, 10);
  EXPECT_EQ(card.cardNumber, "C03/006");
  EXPECT_EQ(card.art->imagePath, "assets/cards/art/castle_queen_clubs.jpg");
  EXPECT_EQ(card.stats->visionRange, 3);
  EXPECT_EQ(card.stats->manifestDef(),
            (TextKeyedMap<std::int64_t>{{"slash", 5}, {"stab", 4}, {"crush", 6}, {"fire", 4}, {"poison", 4}}));
  EXPECT_EQ(card.suitSymbol(), "♣");
  ASSERT_EQ(card.effects.size(), 1u);
  const CardEffect& banner = card.effects[0];
  EXPECT_EQ(banner.trigger, "passive");
  EXPECT_EQ(banner.effect, "aura_manifest_atk");
  // The range appears twice on the card, in the target word and in the radius field, and both have
  // to say 2.
  EXPECT_EQ(banner.target, "nearby_allies_range_2");
  EXPECT_EQ(banner.radius, 2);
  // The aura's value is a map, not a single number: 1 more attack for each of the three manifests
  // named.
  EXPECT_EQ(banner.effectiveValue(), (Json{{"slashAtk", 1}, {"stabAtk", 1}, {"crushAtk", 1}}));
}

// Writing to JSON and reading back has to give an equal card, so a field that is lost or changed
// on the way fails the comparison.
TEST_F(BuiltInCastle, BothSurviveTheCardJsonUnchanged) {
  for (Player player : {Player::player1, Player::player2}) {
    const CardModel card = *match->getCastleCardForPlayer(player);
    EXPECT_EQ(test::roundTrip(card), card);
  }
}

// --- Starting walls -------------------------------------------------------------------------------

class WallSetup : public MatchTest {
 protected:
  // Walls are recognised by the card's name, which the built-in card and the catalogue card used
  // below both carry.
  std::vector<UnitRef> walls() const {
    std::vector<UnitRef> found;
    for (const UnitRef& unit : match->unitList())
      if (unit->card->name == "Wall") found.push_back(unit);
    return found;
  }
};

// Numbering does not restart for the second side: player 1 has walls 0 to 11 and player 2 has 12
// to 23.
TEST_F(WallSetup, TwentyFourWallsAreNumberedAcrossBothSides) {
  match->placeStartingWalls();
  EXPECT_EQ(walls().size(), 24u);
  EXPECT_EQ(match->unitsById().size(), 24u);
  EXPECT_EQ(match->unitAt({12, 4})->instanceId, "player1_wall_0");
  EXPECT_EQ(match->unitAt({11, 10})->instanceId, "player1_wall_11");
  EXPECT_EQ(match->unitAt({0, 4})->instanceId, "player2_wall_12");
  EXPECT_EQ(match->unitAt({3, 10})->instanceId, "player2_wall_23");
  const std::vector<Position> cells = match->getWallPositions(Player::player2);
  ASSERT_EQ(cells.size(), 12u);
  // The order of getWallPositions fixes the ids: the cell at index i of player 2 holds wall 12 +
  // i, so index 0 is player2_wall_12. Reordering those positions would rename the walls.
  for (std::size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(match->unitAt(cells[i])->instanceId, "player2_wall_" + std::to_string(12 + i));
  // Wall ids are their own numbering: the match's instance counter is untouched.
  EXPECT_EQ(match->instanceCounter(), 0);
}

TEST_F(WallSetup, EachIsABlockingBuildingOfItsSideThatSeesOneCell) {
  match->placeStartingWalls();
  for (const UnitRef& wall : walls()) {
    // The side is read from the id and then compared with the owner, so a wall whose id and owner
    // disagree fails here.
    const Player side = wall->instanceId.starts_with("player1") ? Player::player1 : Player::player2;
    EXPECT_EQ(wall->owner, side);
    EXPECT_EQ(wall->category, UnitCategory::building);
    EXPECT_EQ(wall->zIndex, 5);
    EXPECT_TRUE(wall->blocksMovement);
    EXPECT_TRUE(wall->blocksVision);
    EXPECT_EQ(wall->visionRange, 1);
    EXPECT_EQ(wall->card->id, "token_wall");
    EXPECT_EQ(wall->hp, 10);
    EXPECT_EQ(wall->def, 3);
    EXPECT_EQ(wall->move, 0);
  }
  EXPECT_EQ(match->getPlayerUnits(Player::player1).size(), 12u);
  // The list returned by walls() is gone after this statement, but the card lives on because the
  // unit on the board still holds it.
  const CardModel& card = *walls().front()->card;
  EXPECT_EQ(card.rarity, "token");
  EXPECT_EQ(card.cardNumber, "T005/---");
  ASSERT_TRUE(card.art.has_value());
  EXPECT_EQ(card.art->imagePath, "assets/cards/art/token_wall.jpg");
  EXPECT_EQ(card.description, "A defensive wall that blocks movement and vision.");
  EXPECT_TRUE(card.effects.empty());
  EXPECT_TRUE(card.stats->isStructure);
  EXPECT_FALSE(card.stats->isCastle);
}

// The walls share the one card passed in, as the handle comparison shows, and their hit points
// come from it: 14 instead of the built-in 10.
TEST_F(WallSetup, TheCatalogueWallCardIsUsedWhenGiven) {
  const CardRef catalogueWall = unitCard("Wall").id("token_wall").hp(14).structure();
  match->placeStartingWalls(catalogueWall);
  for (const UnitRef& wall : walls()) EXPECT_EQ(wall->card, catalogueWall);
  EXPECT_EQ(match->unitAt({12, 4})->hp, 14);
}

// --- Demolition -----------------------------------------------------------------------------------

class Demolition : public WallSetup {
 protected:
  // The log is attached after the walls are placed, so it starts empty and each count in these
  // tests comes from demolition alone.
  void SetUp() override {
    match->placeStartingWalls();
    match->actionLog = log;
  }

  // A refusal leaves the board, the messages, the log and the piles as they were.
  void expectRefused(const UnitRef& target, Player player, const std::string& reason) {
    // The target has to be on the board, and no demolition may have succeeded earlier in the test,
    // since the messages and the log are expected to be empty.
    const std::size_t units = match->unitsById().size();
    EXPECT_EQ(match->demolishWall(target, player), reason);
    EXPECT_EQ(match->unitsById().size(), units);
    EXPECT_EQ(match->unitAt(target->position), target);
    EXPECT_TRUE(match->messages.empty());
    EXPECT_EQ(log->size(), 0u);
  }

  std::shared_ptr<GameActionLog> log = std::make_shared<GameActionLog>();
};

// Ownership is checked before the phase: even in the battle phase the answer is about the owner,
// not about the Main Phase.
TEST_F(Demolition, AnEnemyWallIsNotYoursInAnyPhase) {
  for (GamePhase phase : {GamePhase::mainPhase, GamePhase::battlePhase}) {
    match->phase = phase;
    expectRefused(match->unitAt({0, 4}), Player::player1, "Not your wall");
  }
}

TEST_F(Demolition, YourCastleIsNotAWall) {
  // The keep belongs to the player who asks, so the refusal rests on what the unit is and not on
  // whose it is.
  const UnitRef keep = match.castle(Player::player1, {13, 7});
  expectRefused(keep, Player::player1, "Not a wall");
}

TEST_F(Demolition, OutsideTheMainPhaseNothingIsDemolished) {
  // The wall is the player's own, which leaves the phase as the one rule broken.
  for (GamePhase phase : {GamePhase::battlePhase, GamePhase::drawPhase, GamePhase::endPhase}) {
    match->phase = phase;
    expectRefused(match->unitAt({12, 4}), Player::player1, "Can only demolish during Main Phase");
  }
}

TEST_F(Demolition, InTheMainPhaseTheWallGoesAndItsCellIsFree) {
  const UnitRef wall = match->unitAt({12, 4});
  // An empty result means success; a refusal comes back as the text of its reason.
  EXPECT_EQ(match->demolishWall(wall, Player::player1), std::nullopt);
  // The wall has to leave both lookups, by cell and by id, and the total drops from 24 to 23.
  EXPECT_EQ(match->unitAt({12, 4}), nullptr);
  EXPECT_EQ(match->unitById("player1_wall_0"), nullptr);
  EXPECT_EQ(match->unitsById().size(), 23u);
  // Demolition puts the wall's card on neither scrap pile, unlike a unit that falls in an attack.
  EXPECT_TRUE(match.player(Player::player1).scrapPile.empty());
  EXPECT_TRUE(match.player(Player::player2).scrapPile.empty());
  EXPECT_EQ(match->messages, (std::vector<std::string>{"Wall demolished at Position(12, 4)"}));
  ASSERT_EQ(log->size(), 1u);
  const GameAction line = log->actions().front();
  EXPECT_EQ(line.category, ActionCategory::other);
  EXPECT_EQ(line.message, "Wall demolished at Position(12, 4)");
  EXPECT_TRUE(line.isPlayer1);
  // The freed cell takes a unit again.
  EXPECT_NE(match.unit(Player::player1, {12, 4}), nullptr);
}

// Player 2 removes a wall while player 1 is the current player. The log entry is marked with the
// side that demolished, not with the side whose turn it is.
TEST_F(Demolition, ThePhaseDecidesNotWhoseTurnItIs) {
  match->currentPlayer = Player::player1;
  EXPECT_EQ(match->demolishWall(match->unitAt({0, 4}), Player::player2), std::nullopt);
  ASSERT_EQ(log->size(), 1u);
  EXPECT_FALSE(log->actions().front().isPlayer1);
}

TEST_F(Demolition, AWallAlreadyDemolishedIsNotReportedGoneAgain) {
  const UnitRef wall = match->unitAt({12, 4});
  ASSERT_EQ(match->demolishWall(wall, Player::player1), std::nullopt);
  // The first demolition left its message here. Clearing it lets the check below show that the
  // second call adds none, while the log simply stays at one entry.
  match->messages.clear();
  EXPECT_EQ(match->demolishWall(wall, Player::player1), "Wall is not on the board");
  EXPECT_TRUE(match->messages.empty());
  EXPECT_EQ(log->size(), 1u);
}

TEST_F(Demolition, WorksWithoutAnActionLog) {
  // The log is optional: without one the demolition still goes through and still leaves its
  // message for the players.
  match->actionLog = nullptr;
  EXPECT_EQ(match->demolishWall(match->unitAt({12, 4}), Player::player1), std::nullopt);
  EXPECT_EQ(match->messages.size(), 1u);
}

// --- Effective cost -------------------------------------------------------------------------------

CardEffect reduction(std::string keyword, Json value, std::optional<std::string> target = std::nullopt,
                     std::string trigger = "passive") {
  // The effect carries its amount in value and its scope in target. The trigger defaults to
  // passive, and the NotPassive row overrides it to show that other triggers do not lower a cost.
  return CardEffect{.trigger = std::move(trigger),
                    .effect = std::move(keyword),
                    .target = std::move(target),
                    .value = std::move(value)};
}

CardRef spell(int cost, std::string karma = "neutral") {
  // The id is built from karma before karma is moved from. Designated initialisers run in the
  // order written, so moving the .karma entry ahead of .id would leave the id without its suffix.
  return makeCardRef(
      CardModel{.id = "spell_" + karma, .name = "Bolt", .type = "spell", .karma = std::move(karma), .cost = cost});
}

struct CastleCostCase {
  const char* name;
  std::vector<std::vector<CardEffect>> units;  // one unit of player 1 per entry
  CardRef card;
  int expected;
  friend void PrintTo(const CastleCostCase& c, std::ostream* out) { *out << c.name; }
};

class EffectiveCost : public MatchTest, public ::testing::WithParamInterface<CastleCostCase> {};

// The reductions of the player's units are summed first and the limits are applied to the sum. A
// sum below zero counts as no reduction, and a card that costs something never drops under 1.
TEST_P(EffectiveCost, TheLivingUnitsReductionsNeverRaiseTheCostNorTakeItBelowOne) {
  const CastleCostCase& c = GetParam();
  for (std::size_t i = 0; i < c.units.size(); ++i) {
    CardBuilder card = unitCard("Acolyte " + std::to_string(i));
    // The effects of one entry go onto a single card, while separate entries become separate units
    // side by side in row 12. The table can therefore test stacking on one unit as well as across
    // several.
    for (const CardEffect& effect : c.units[i]) card.effect(effect);
    match.unit(Player::player1, {12, static_cast<int>(i)}, card);
  }
  EXPECT_EQ(match->getEffectiveCost(*c.card, Player::player1), c.expected);
}

// A unit of cost 4 for the rows where a reduction aimed at spells, or at an unknown target, must
// leave the cost alone.
const CardRef kUnitCard = unitCard("Soldier").cost(4);

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectiveCost,
    ::testing::Values(
        CastleCostCase{"NoReduction", {}, spell(5), 5},
        CastleCostCase{"SpellReduction", {{reduction("spell_cost_reduction", 2)}}, spell(5), 3},
        CastleCostCase{"NeverBelowOne",
                       {{reduction("spell_cost_reduction", 4)}, {reduction("spell_cost_reduction", 3)}},
                       spell(5),
                       1},
        CastleCostCase{"SpellReductionSkipsUnits", {{reduction("spell_cost_reduction", 2)}}, kUnitCard, 4},
        CastleCostCase{"NegativeOffsetsOthers",
                       {{reduction("spell_cost_reduction", 3), reduction("spell_cost_reduction", -1)}},
                       spell(5),
                       3},
        CastleCostCase{"NegativeAloneNeverRaises", {{reduction("spell_cost_reduction", -2)}}, spell(3), 3},
        CastleCostCase{
            "WhiteReductionOnWhite", {{reduction("cost_reduction", -2, "white_spells")}}, spell(4, "white"), 2},
        CastleCostCase{
            "WhiteReductionOnBlack", {{reduction("cost_reduction", -2, "white_spells")}}, spell(4, "black"), 4},
        CastleCostCase{"WhiteReductionOnAUnit", {{reduction("cost_reduction", -2, "white_spells")}}, kUnitCard, 4},
        CastleCostCase{"BlackReduction", {{reduction("cost_reduction", 1, "black_spells")}}, spell(4, "black"), 3},
        CastleCostCase{"AllSpells", {{reduction("cost_reduction", 1, "all_spells")}}, spell(4, "white"), 3},
        CastleCostCase{"Spells", {{reduction("cost_reduction", 1, "spells")}}, spell(4, "black"), 3},
        CastleCostCase{"UnknownTarget", {{reduction("cost_reduction", 2, "units")}}, kUnitCard, 4},
        CastleCostCase{"NoTarget", {{reduction("cost_reduction", 2)}}, spell(4), 4},
        CastleCostCase{"TextValue", {{reduction("spell_cost_reduction", "2")}}, spell(5), 3},
        CastleCostCase{"RealValue", {{reduction("spell_cost_reduction", 2.9)}}, spell(5), 3},
        CastleCostCase{"UnreadableValue", {{reduction("spell_cost_reduction", "two")}}, spell(5), 5},
        CastleCostCase{"NotPassive", {{reduction("spell_cost_reduction", 2, std::nullopt, "on_play")}}, spell(5), 5},
        CastleCostCase{"FreeStaysFree", {{reduction("spell_cost_reduction", 2)}}, spell(0), 0}),
    [](const auto& info) { return std::string(info.param.name); });

class EffectiveCostUnits : public MatchTest {};

TEST_F(EffectiveCostUnits, AFallenUnitAndAnEnemyReduceNothing) {
  const UnitRef acolyte =
      match.unit(Player::player1, {12, 3}, unitCard("Acolyte").effect(reduction("spell_cost_reduction", 2)));
  match.unit(Player::player2, {2, 3}, unitCard("Heretic").effect(reduction("spell_cost_reduction", 2)));
  // With both units on the board the cost is 3. Were the enemy's reduction counted as well, it
  // would be 1.
  EXPECT_EQ(match->getEffectiveCost(*spell(5), Player::player1), 3);
  // Setting hp directly leaves the unit on the board, so the next check shows that having no hit
  // points is enough to end its reduction.
  acolyte->hp = 0;
  EXPECT_EQ(match->getEffectiveCost(*spell(5), Player::player1), 5);
  EXPECT_EQ(match->getEffectiveCost(*spell(5), Player::player2), 3);
}

// --- Instant attack -------------------------------------------------------------------------------

class InstantAttack : public MatchTest {
 protected:
  // Attacker and defender stand on neighbouring cells, within reach of a plain attack. The builder
  // is taken by value, so a test can pass a chained temporary.
  UnitRef attackerOf(CardBuilder card) { return match.unit(Player::player1, {7, 7}, card); }
  UnitRef defenderOf(CardBuilder card) { return match.unit(Player::player2, {6, 7}, card); }
};

// The guard takes 4 - 1 = 3 and the knight takes the full counter of 3, so both end at 7.
// Countering does not use up the guard's own attack.
TEST_F(InstantAttack, BothBlowsLandAndTheAttackerIsSpent) {
  const UnitRef knight = attackerOf(unitCard("Knight").atk(4).hp(10));
  const UnitRef guard = defenderOf(unitCard("Guard").atk(3).def(1).hp(10));
  EXPECT_TRUE(match->attack(knight, guard));
  EXPECT_EQ(guard->hp, 7);
  EXPECT_EQ(knight->hp, 7);
  EXPECT_TRUE(knight->hasAttacked);
  EXPECT_FALSE(guard->hasAttacked);
}

TEST_F(InstantAttack, ARefusedAttackChangesNothing) {
  const UnitRef knight = attackerOf(unitCard("Knight").atk(4));
  // Three rows away from the attacker, so the attack is refused for distance.
  const UnitRef far = match.unit(Player::player2, {4, 7}, unitCard("Far").atk(3));
  knight->addShield(createPermanentShield(match->ids(), ShieldOptions{.value = 2}));
  EXPECT_FALSE(match->attack(knight, far));
  EXPECT_EQ(far->hp, 10);
  EXPECT_EQ(knight->hp, 10);
  EXPECT_FALSE(knight->hasAttacked);
  // The shield would show a blow even if the hit points did not, so it has to keep its 2 points as
  // well.
  EXPECT_EQ(knight->shields.front().currentValue, 2);

  const UnitRef near = defenderOf(unitCard("Near"));
  // The second refusal has another cause: the target is adjacent, but the attacker has already
  // attacked.
  knight->hasAttacked = true;
  EXPECT_FALSE(match->attack(knight, near));
  EXPECT_EQ(near->hp, 10);
}

// 6 damage kills the guard with its 5 hit points before it can answer. The shield proves that no
// counter was dealt, since a blow of 5 would have used up its 2 points first.
TEST_F(InstantAttack, AFirstStrikeThatKillsTakesNoCounterAndKeepsItsShields) {
  const UnitRef duelist = attackerOf(unitCard("Duelist").atk(6).passive("first_strike"));
  duelist->applyCardPassives();
  duelist->addShield(createPermanentShield(match->ids(), ShieldOptions{.value = 2}));
  const UnitRef guard = defenderOf(unitCard("Guard").atk(5).hp(5));
  EXPECT_TRUE(match->attack(duelist, guard));
  EXPECT_FALSE(match->isOnBoard(*guard));
  EXPECT_EQ(duelist->hp, 10);
  EXPECT_EQ(duelist->shields.front().currentValue, 2);
  EXPECT_EQ(match.player(Player::player2).scrapPile.size(), 1u);
}

// The guard survives with 7 hit points and strikes back for 4, leaving the duelist at 6. First
// strike decides who hits first but does not cancel the counter of a survivor.
TEST_F(InstantAttack, AFirstStrikeThatDoesNotKillTakesTheCounter) {
  const UnitRef duelist = attackerOf(unitCard("Duelist").atk(3).passive("first_strike"));
  duelist->applyCardPassives();
  const UnitRef guard = defenderOf(unitCard("Guard").atk(4).hp(10));
  EXPECT_TRUE(match->attack(duelist, guard));
  EXPECT_EQ(duelist->hp, 6);
}

// Two strikes of 3 come off the shield as 6, so 10 goes to 4 and the hit points stay whole.
// Doubling applied after the shield would leave it at 7.
TEST_F(InstantAttack, DoubleStrikePutsTwiceTheDamageAgainstTheShields) {
  const UnitRef twinblade = attackerOf(unitCard("Twinblade").atk(3));
  // The ability is written straight into the item bonuses, so the test needs no item card to grant
  // it.
  twinblade->bonuses[BonusSource::item].grantedAbilities = {"double_strike"};
  const UnitRef guard = defenderOf(unitCard("Guard").atk(0).hp(10));
  guard->addShield(createPermanentShield(match->ids(), ShieldOptions{.value = 10}));
  EXPECT_TRUE(match->attack(twinblade, guard));
  EXPECT_EQ(guard->shields.front().currentValue, 4);
  EXPECT_EQ(guard->hp, 10);
}

TEST_F(InstantAttack, ACounterTheShieldsAbsorbTriggersNoOnDamagedHandling) {
  // The rune heals its bearer after any plain hit that reaches it.
  const CardEffect rune{.trigger = "on_damaged",
                        .effect = "rune_absorption",
                        .valueMap = Json{{"absorb_types", {"physical"}}, {"heal_amount", 3}}};
  const UnitRef knight = attackerOf(unitCard("Rune Knight").atk(1).hp(10).effect(rune));
  // Starting at 5 of 10 hit points leaves room to heal; at full health a wrongly triggered rune
  // would go unnoticed.
  knight->hp = 5;
  knight->addShield(createPermanentShield(match->ids(), ShieldOptions{.value = 10}));
  const UnitRef guard = defenderOf(unitCard("Guard").atk(4).hp(10));
  EXPECT_TRUE(match->attack(knight, guard));
  // The counter of 4 takes the shield from 10 to 6. Hit points remain at 5, not 8, so the heal of
  // 3 did not run.
  EXPECT_EQ(knight->shields.front().currentValue, 6);
  EXPECT_EQ(knight->hp, 5);

  // Without the shield the counter lands and the rune answers it.
  const UnitRef bare = match.unit(Player::player1, {6, 6}, unitCard("Bare Rune").atk(1).hp(10).effect(rune));
  bare->hp = 5;
  // The guard has already countered the knight in this test and counters again here, so countering
  // once does not use it up.
  EXPECT_TRUE(match->attack(bare, guard));
  EXPECT_EQ(bare->hp, 4);  // 5 - 4 + 3
}

TEST_F(InstantAttack, AChosenManifestHitsWithThatManifest) {
  const auto mageStats = [](CardStats& s) {
    s.fireAtk = 6;
    s.slashAtk = 2;
    // Slash stands first in the list and has an attack of 2, so the choice of fire in the call
    // below makes a visible difference.
    s.basicAttackManifests = {"slash", "fire"};
  };
  const UnitRef mage = attackerOf(unitCard("Mage").stats(mageStats));
  const UnitRef guard = defenderOf(unitCard("Guard").atk(0).hp(10).stats([](CardStats& s) { s.fireDef = 1; }));
  guard->addShield(createPermanentShield(
      match->ids(), ShieldOptions{.value = 3, .manifestFilter = std::vector<std::string>{"slash"}}));
  EXPECT_TRUE(match->attack(mage, guard, "fire"));
  // Fire deals 6 - 1 = 5, taking the guard from 10 to 5. The shield answers slash alone, so it
  // neither absorbs the fire nor loses points.
  EXPECT_EQ(guard->hp, 5);
  EXPECT_EQ(guard->shields.front().currentValue, 3);
}

TEST_F(InstantAttack, WhenBothFallTheDefenderIsRemovedFirst) {
  // A neutral attacker's card and a player 2 defender's card both go to player 2's pile, in removal
  // order.
  const UnitRef beast = match.neutral({7, 7}, unitCard("Beast").atk(5).hp(3));
  const UnitRef guard = defenderOf(unitCard("Guard").atk(5).hp(4));
  // The beast's 5 damage exceeds the guard's 4 hit points, yet the guard's counter still lands and
  // fells the beast with its 3. Without first strike a dying defender strikes back.
  EXPECT_TRUE(match->attack(beast, guard));
  EXPECT_FALSE(match->isOnBoard(*guard));
  EXPECT_FALSE(match->isOnBoard(*beast));
  EXPECT_EQ(match.player(Player::player2).scrapPile, (std::vector<CardRef>{guard->card, beast->card}));
}

// --- Sun and Moon shift ---------------------------------------------------------------------------

CardEffect phaseItemEffect(Json value, std::string phase) {
  // The effect keyword is not set: the bonus lies in the value map, and phaseCondition names the
  // half of the cycle in which it applies.
  return CardEffect{.trigger = "on_equip", .value = std::move(value), .phaseCondition = std::move(phase)};
}

// Turn 4 falls in the Moon half and turn 7 in the Sun half, so the test passes through both with
// one item that has a bonus for each.
TEST(SunMoonShift, ItemsSwitchToTheHalfOfTheCycleTheMatchIsIn) {
  test::TestMatch match({.turnNumber = 4});
  const UnitRef knight = match.unit(Player::player1, {7, 7}, unitCard("Knight").itemSlots(1));
  const UnitRef bare = match.unit(Player::player1, {7, 9}, unitCard("Bare").atk(2));
  // Equipping reckons the Sun half, so a Moon match still shows the Sun bonus until the shift.
  ASSERT_TRUE(knight->equipItem(test::itemCard("Tideglass")
                                    .effect(phaseItemEffect(Json{{"atk", 2}}, "sun"))
                                    .effect(phaseItemEffect(Json{{"def", 3}}, "moon")),
                                0));
  // Fixes the starting point: without a Sun bonus in place, the zero after the recalculation would
  // prove nothing.
  ASSERT_EQ(knight->bonuses[BonusSource::item].atk, 2);

  // The item bonuses are replaced, not added to: the 2 attack of the Sun half has to vanish as the
  // 3 defence of the Moon half appears, and the other way round at turn 7.
  match->recalculateAllUnitBonuses();
  EXPECT_EQ(knight->bonuses[BonusSource::item].atk, 0);
  EXPECT_EQ(knight->bonuses[BonusSource::item].def, 3);
  EXPECT_EQ(bare->bonuses[BonusSource::item].atk, 0);
  // A unit without items passes through the same recalculation and keeps the attack of 2 from its
  // card.
  EXPECT_EQ(bare->effectiveAtkWithItems(), 2);

  match->turnNumber = 7;  // the next cycle opens in the Sun
  match->recalculateAllUnitBonuses();
  EXPECT_EQ(knight->bonuses[BonusSource::item].atk, 2);
  EXPECT_EQ(knight->bonuses[BonusSource::item].def, 0);
  EXPECT_TRUE(test::isConsistent(match.state()));
}

}  // namespace
}  // namespace zv
