/*
 * Casts single spells through the AI controller and checks what each one is aimed at: a unit, a
 * pair of units, a tile or one or two socket slots. A test lays out the board so that the rule
 * under test and its nearest rival would pick different targets, puts one spell in the hand and
 * calls playTurn. The chosen target is then read from the recorded activation, in places also from
 * the outgoing message, and the reasoning from the captured log. When the controller finds no
 * worthwhile target, it is expected to hold the spell, which shows as an empty activation list.
 * Scores in the log are matched as text, so a change to a weight or a message shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/controller/ai_controller.h"
#include "game/core/models/socketed_card.h"
#include "game/core/models/tile.h"
#include "support/ai_spell_fixture.h"

namespace zv {
namespace {

using test::castleCard;
using test::onPlay;
using test::spellCard;
using test::threatUnit;
using test::unitCard;

class AISpellTargetTest : public test::AISpellTest {
 protected:
  // The one spell cast: its activation and its message.
  const CardActivation& cast() {
    // Exactly one activation and one message are expected per turn. If nothing was cast, these
    // record the failure and the static stand-by with no targets keeps the returned reference
    // valid.
    EXPECT_EQ(activations.size(), 1u);
    EXPECT_EQ(messages.size(), 1u);
    static const CardActivation none(nullptr, Player::player1, CardActivationType::spell, {});
    return activations.empty() ? none : *activations.front();
  }
  // The card's full health is 20 whatever is passed; the argument sets only the current health, so
  // a low number makes a wounded champion. The unit is also recorded as its owner's championUnit.
  UnitRef champion(Player owner, Position cell, int hp = 20) {
    UnitRef unit =
        match.unit(owner, cell, unitCard(owner == Player::player1 ? "Own Champion" : "Enemy Champion").hp(20).hero(),
                   UnitOptions{.category = UnitCategory::champion});
    unit->hp = hp;
    match.player(owner).championUnit = unit;
    return unit;
  }
  // Wipes terrain and upgrades so that only what a test adds can affect a tile's score. Call it
  // before terrain(), which it would overwrite. The ASSERT leaves just this helper when it fails,
  // not the calling test.
  void everyTileGrass() {
    for (int row = 0; row < match.state().boardHeight; ++row) {
      for (int col = 0; col < match.state().boardWidth; ++col) {
        Tile* tile = match.state().editTile({row, col});
        ASSERT_NE(tile, nullptr);
        tile->type = TileType::grass;
        tile->upgrade.reset();
      }
    }
  }
  void terrain(Position cell, TileType type) { match.state().editTile(cell)->type = type; }
};

// --- Karmic Balance -------------------------------------------------------------------------------

CardRef spellKarmaCard(const char* karma, int cost) {
  // A card weighs its cost in the pile's score: white counts up, black down and neutral not at
  // all. Black at cost 4 gives the p1=-4 logged further below.
  return unitCard(std::string(karma) + " card").cost(cost).card([karma](CardModel& card) { card.karma = karma; });
}

struct SpellKarmaCase {
  const char* name;
  int first;   // player 1's pile score
  int second;  // player 2's pile score
  // Null when the spell is expected to stay in the hand.
  const char* target;
  const char* line;
  friend void PrintTo(const SpellKarmaCase& c, std::ostream* out) { *out << c.name; }
};

class AIKarmicBalanceTest : public AISpellTargetTest, public ::testing::WithParamInterface<SpellKarmaCase> {};

// The remainder is the sum of the two pile scores. Below zero it is damage for an enemy, above
// zero healing for an ally, and its size is the amount. For example 3 and -5 leave -2, damage that
// kills the Weakling at 2 health but not the Brute at 5, while 4 and -1 leave 3, a heal.
TEST_P(AIKarmicBalanceTest, TheRemainderDecidesBetweenAnEnemyToDamageAndAnAllyToHeal) {
  const SpellKarmaCase& c = GetParam();
  for (const auto& [side, score] : {std::pair{Player::player1, c.first}, std::pair{Player::player2, c.second}}) {
    std::vector<CardRef>& pile = match.player(side).scrapPile;
    // A neutral card in both piles shows that such cards add nothing: with 1 and 0 the logged
    // remainder is 1, not 3.
    pile.push_back(spellKarmaCard("neutral", 1));
    if (score > 0) pile.push_back(spellKarmaCard("white", score));
    if (score < 0) pile.push_back(spellKarmaCard("black", -score));
  }
  // Champions never count, however weak or hurt.
  champion(Player::player2, {1, 7}, 1);
  champion(Player::player1, {13, 7}, 1);
  match.unit(Player::player2, {4, 4}, threatUnit("Brute", 9, 5));
  match.unit(Player::player2, {4, 8}, threatUnit("Weakling", 1, 2));
  // Of a full 10, Scratched misses 2 and Wounded 7, so the heal goes to Wounded. The own champion
  // misses 19 and would win if champions counted.
  match.unit(Player::player1, {10, 4}, unitCard("Scratched"))->hp = 8;
  match.unit(Player::player1, {10, 8}, unitCard("Wounded"))->hp = 3;
  match.hand(Player::player1,
             {spellCard("Karmic Balance", {onPlay("test_effect", "any_non_champion_unit"), onPlay("karmic_balance")})});
  playTurn();

  EXPECT_TRUE(capture.contains(c.line)) << c.line;
  if (c.target == nullptr) {
    EXPECT_TRUE(activations.empty());
    EXPECT_TRUE(capture.contains("  -> No valid target found for targeted spell"));
  } else {
    ASSERT_NE(cast().targetUnit, nullptr);
    EXPECT_EQ(cast().targetUnit->card->name, c.target);
  }
}

// The last argument turns each case's name into the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Piles, AIKarmicBalanceTest,
                         ::testing::Values(SpellKarmaCase{"DamageKillsTheWeakling", 3, -5, "Weakling",
                                                          "  -> Karmic Balance: damage target (killable) Weakling"},
                                           SpellKarmaCase{"RemainderOfOneIsTooLittle", 1, 0, nullptr,
                                                          "  -> Karmic Balance: |remainder|=1 < 2, too low value"},
                                           SpellKarmaCase{"RemainderZeroWouldFizzle", 2, -2, nullptr,
                                                          "  -> Karmic Balance: remainder=0, would fizzle, skip"},
                                           SpellKarmaCase{"HealTheAllyMissingMost", 4, -1, "Wounded",
                                                          "  -> Karmic Balance: heal target Wounded (missing 7 HP)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISpellTargetTest, KarmicBalanceWithoutAKillDamagesTheGreatestThreat) {
  // Four damage kills neither the Brute (5 health) nor the Sturdy (6), so threat decides, 9
  // against 2. The champion at 1 health would be a kill, which shows that it is passed over here
  // as well.
  match.player(Player::player1).scrapPile.push_back(spellKarmaCard("black", 4));
  champion(Player::player2, {1, 7}, 1);
  match.unit(Player::player2, {4, 4}, threatUnit("Brute", 9, 5));
  match.unit(Player::player2, {4, 8}, threatUnit("Sturdy", 2, 6));
  // The card has no karmic_balance effect this time, so the special targeting does not depend on
  // one being present.
  match.hand(Player::player1, {spellCard("Karmic Balance", {onPlay("test_effect", "any_non_champion_unit")})});
  playTurn();
  EXPECT_TRUE(capture.contains("  -> Karmic Balance: p1=-4, p2=0, remainder=-4"));
  EXPECT_TRUE(capture.contains("  -> Karmic Balance: damage target (threat) Brute"));
  EXPECT_EQ(cast().targetUnit->card->name, "Brute");
}

// --- Damage and unit targets --------------------------------------------------------------------

CardRef spellBolt(int damage, std::optional<std::string> manifest = std::nullopt) {
  CardEffect effect = onPlay("damage", "target_enemy_unit", damage);
  // The damage type travels in the effect's value map; without it the bolt carries no type at all.
  if (manifest) effect.valueMap = Json{{"damage_type", *manifest}};
  return spellCard("Bolt", {effect});
}

TEST_F(AISpellTargetTest, ADamageSpellGoesForTheChampionWhateverItsHealth) {
  // The strongest rival possible: highest threat and a certain kill. The champion at full health,
  // which 3 damage cannot kill, still comes first.
  match.unit(Player::player2, {4, 4}, threatUnit("Weakling", 9, 1));
  UnitRef enemy = champion(Player::player2, {1, 7}, 20);
  match.hand(Player::player1, {spellBolt(3)});
  playTurn();
  EXPECT_EQ(cast().targetUnit, enemy);
  EXPECT_TRUE(capture.contains("  -> Spell target: Champion (highest priority, 3 perceived dmg)"));
}

struct SpellCastleCase {
  const char* name;
  double castlePriority;
  bool castle;
  friend void PrintTo(const SpellCastleCase& c, std::ostream* out) { *out << c.name; }
};

class AISpellCastleTest : public AISpellTargetTest, public ::testing::WithParamInterface<SpellCastleCase> {};

// The two cases sit on either side of the threshold: 0.5 is enough and 0.49 is not.
TEST_P(AISpellCastleTest, TheCastleIsTargetedFromAPriorityOfOneHalf) {
  // The personality has to be changed before the turn is played, so the controller is set up
  // first.
  controller(AIMode::basic, [](AIPersonality& p) { p.targeting.castlePriority = GetParam().castlePriority; });
  // Of so little threat that, passed over as a castle, it loses to the unit.
  CardRef keep = castleCard().card([](CardModel& card) { card.aiTags = AITags{.threatLevel = 1}; });
  UnitRef castle = match.unit(Player::player2, {1, 7}, keep, UnitOptions{.category = UnitCategory::building});
  UnitRef orc = match.unit(Player::player2, {4, 4}, threatUnit("Orc", 2, 10));
  match.hand(Player::player1, {spellBolt(3)});
  playTurn();
  EXPECT_EQ(cast().targetUnit, GetParam().castle ? castle : orc);
}

INSTANTIATE_TEST_SUITE_P(Priorities, AISpellCastleTest,
                         ::testing::Values(SpellCastleCase{"Half", 0.5, true},
                                           SpellCastleCase{"BelowHalf", 0.49, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISpellTargetTest, AUnitTheSpellKillsAsTheSideJudgesItComesBeforeAGreaterThreat) {
  controller(AIMode::basic, [](AIPersonality& p) { p.meta.statAccuracy = 0.5; });
  // 4 fire damage against 3 fire defence: 4 × 0.5 + 1 × 0.5 = 2.5, seen as 3.
  UnitRef tough = match.unit(Player::player2, {4, 4}, threatUnit("Tough", 9, 4));
  UnitRef frail = match.unit(Player::player2, {4, 8}, threatUnit("Frail", 1, 3));
  // With a defence of 3 the true damage is 1, which kills neither unit, and the raw 4 would kill
  // both. Only the blended 3 separates them: it reaches Frail's 3 health but not Tough's 4, so
  // Frail is taken although Tough is the far greater threat.
  tough->manifestDef["fire"] = 3;
  frail->manifestDef["fire"] = 3;
  match.hand(Player::player1, {spellBolt(4, "fire")});
  playTurn();
  EXPECT_EQ(cast().targetUnit, frail);
  EXPECT_TRUE(capture.contains("  -> Spell target: Killable Frail (3 dmg vs 3 HP)"));
}

TEST_F(AISpellTargetTest, WithoutAKillTheBestDamageForThreatWins) {
  // 3 + 3 / 10 × 5 = 4.5 against 2 + 3 / 4 × 5 = 5.75.
  match.unit(Player::player2, {4, 4}, threatUnit("Big", 3, 10));
  UnitRef small = match.unit(Player::player2, {4, 8}, threatUnit("Small", 2, 4));
  match.hand(Player::player1, {spellBolt(3)});
  playTurn();
  EXPECT_EQ(cast().targetUnit, small);
  EXPECT_TRUE(capture.contains("  -> Spell target: Best efficiency Small (3 perceived dmg)"));
  EXPECT_TRUE(capture.contains("  -> Visible enemy targets for spell: 2"));
}

TEST_F(AISpellTargetTest, AWeakeningGoesToTheChampionElseTheGreatestThreat) {
  match.unit(Player::player2, {4, 4}, threatUnit("Lesser", 3));
  // There is no champion on this board, so threat decides. Dread and Equal tie at 8, and the tie
  // goes to the one placed first.
  UnitRef first = match.unit(Player::player2, {4, 6}, threatUnit("Dread", 8));
  match.unit(Player::player2, {4, 8}, threatUnit("Equal", 8));
  match.hand(Player::player1, {spellCard("Curse", {onPlay("apply_debuff", "target_enemy_unit")}, 10, "control")});
  playTurn();
  EXPECT_EQ(cast().targetUnit, first);
}

TEST_F(AISpellTargetTest, ASupportSpellGoesToTheMostHurtAllyElseTheFirst) {
  controller(AIMode::random);
  // Bruised has fewer points left, 5 against 6, but has lost only half of its 10, while Battered
  // is down 14 of 20. How hurt a unit is therefore does not mean its lowest remaining health.
  match.unit(Player::player1, {10, 4}, unitCard("Bruised").hp(10))->hp = 5;
  UnitRef worst = match.unit(Player::player1, {10, 6}, unitCard("Battered").hp(20));
  worst->hp = 6;
  match.hand(Player::player1, {spellCard("Mend", {onPlay("heal", "ally_unit", 3)}, 10, "support")});
  playTurn();
  EXPECT_EQ(cast().targetUnit, worst);
}

// Both units are at full health, so there is no wound to rank them by and the first one placed is
// taken.
TEST_F(AISpellTargetTest, ASupportSpellWithNoOneHurtGoesToTheFirstOwnUnit) {
  controller(AIMode::random);
  UnitRef first = match.unit(Player::player1, {10, 4}, unitCard("Fresh"));
  match.unit(Player::player1, {10, 6}, unitCard("Hale"));
  match.hand(Player::player1, {spellCard("Ward", {onPlay("test_effect", "ally_unit")}, 10, "support")});
  playTurn();
  EXPECT_EQ(cast().targetUnit, first);
}

TEST_F(AISpellTargetTest, TheFirstEffectsFilterDropsStructuresAndUnitsWithoutTheManifest) {
  // The filter sits on a passive effect ahead of the damage effect, and still limits the targets
  // of the whole spell.
  CardEffect filter;
  filter.trigger = "passive";
  filter.effect = "test_effect";
  filter.targetFilter = Json{{"exclude_structures", true}, {"require_manifest", Json::array({"fire"})}};
  // Tower deals fire but is a structure; Slasher is no structure but lacks fire. Each fails one
  // condition only, and each has threat 9 against Burner's 1, so either would be chosen if its
  // condition were ignored.
  match.unit(Player::player2, {4, 2},
             threatUnit("Tower", 9).structure().stats([](CardStats& s) { s.basicAttackManifests = {"fire"}; }));
  match.unit(Player::player2, {4, 4},
             threatUnit("Slasher", 9).stats([](CardStats& s) { s.basicAttackManifests = {"slash"}; }));
  UnitRef burner = match.unit(Player::player2, {4, 8},
                              threatUnit("Burner", 1).stats([](CardStats& s) { s.basicAttackManifests = {"fire"}; }));
  match.hand(Player::player1, {spellCard("Douse", {filter, onPlay("damage", "target_enemy_unit", 1)})});
  playTurn();
  EXPECT_EQ(cast().targetUnit, burner);
}

// --- Placements -----------------------------------------------------------------------------------

CardRef spellUpgrade(const char* kind, const char* target) {
  CardEffect effect = onPlay("place_tile_upgrade", target);
  // The upgrade's kind is carried as the effect's value, while the target word limits which tiles
  // may take it.
  effect.value = kind;
  return spellCard(std::string("Grow ") + kind, {effect}, 10, "support");
}

TEST_F(AISpellTargetTest, ABushFacingThreeEnemiesBeatsOneBesideTwoAlliesAndABush) {
  everyTileGrass();
  // Found first: beside two own units and a bush, far from every enemy (8).
  match.unit(Player::player1, {12, 10}, unitCard("Left"));
  match.unit(Player::player1, {12, 12}, unitCard("Right"));
  terrain({13, 11}, TileType::bush);
  // Beside an own structure only: three enemies 2 to 4 cells away (15).
  match.unit(Player::player1, {7, 2}, unitCard("Post").structure());
  // From (7, 3) the foes are two columns away and at most one row off, close enough for all three
  // to count. That makes 15 points against the 8 of the tile between Left and Right.
  for (const Position cell : {Position{7, 5}, Position{6, 5}, Position{8, 5}})
    match.unit(Player::player2, cell, unitCard("Foe"));
  match.hand(Player::player1, {spellUpgrade("bush", "grass_tile_adjacent")});
  playTurn();
  EXPECT_EQ(cast().targetPosition, (Position{7, 3}));
  // The message to the peer must name the same tile as the local activation, or the two sides
  // would build in different places.
  EXPECT_EQ(messages.at(0).position, WirePosition(Position{7, 3}));
  EXPECT_TRUE(capture.contains("  -> Placement position: Position(7, 3)"));
}

TEST_F(AISpellTargetTest, AWoodBridgeGoesOnTheRiverNearerTheEnemy) {
  everyTileGrass();
  // The spell needs a river tile beside an own unit; the Builder at (7, 7) touches all three
  // prepared tiles, so adjacency rules none of them out.
  match.unit(Player::player1, {7, 7}, unitCard("Builder"));
  terrain({7, 6}, TileType::river);       // 5 from the enemy: 5 + 3
  terrain({7, 8}, TileType::riverOcean);  // 3 from the enemy: 7 + 3
  terrain({6, 7}, TileType::river);       // already bridged
  match.state().editTile({6, 7})->upgrade = TileUpgrade::woodBridge();
  match.unit(Player::player2, {7, 11}, unitCard("Foe"));
  match.hand(Player::player1, {spellUpgrade("wood_bridge", "river_tile_unit_adjacent")});
  playTurn();
  EXPECT_EQ(cast().targetPosition, (Position{7, 8}));
}

CardRef spellBarricade() {
  return spellCard("Barricade", {onPlay("summon_structure", "empty_tile_deploy_or_builder")}, 10, "utility");
}

TEST_F(AISpellTargetTest, WithNoEnemyInSightAStructureGoesBesideTheOwnCastle) {
  everyTileGrass();
  // The castle is at (14, 9) and the answer (13, 8) is diagonal to it, so diagonal cells count as
  // beside.
  UnitRef castle = match.unit(Player::player1, {14, 9}, castleCard(), UnitOptions{.category = UnitCategory::building});
  own().castleUnit = castle;
  match.hand(Player::player1, {spellBarricade()});
  playTurn();
  EXPECT_EQ(cast().targetPosition, (Position{13, 8}));
}

// Deliberate: a castle is known by the side's castle, else by a card id naming one.
TEST_F(AISpellTargetTest, WithoutACastleOfRecordAUnitNamedCastleServes) {
  everyTileGrass();
  // This match sets no castleUnit, so the id castle_keep is all that marks the unit as a castle.
  // The card's shown name, Keep, would not do.
  match.unit(Player::player1, {14, 5}, unitCard("Keep").id("castle_keep").structure());
  match.hand(Player::player1, {spellBarricade()});
  playTurn();
  EXPECT_EQ(cast().targetPosition, (Position{13, 5}));
}

TEST_F(AISpellTargetTest, WithAnEnemyInSightAStructureGoesTwoCellsFromIt) {
  everyTileGrass();
  // Distance is counted as rows plus columns: from the Scout at (11, 5), the cell (12, 6) is one
  // row and one column off and so 2 away, although the two cells touch at a corner.
  match.unit(Player::player2, {11, 5}, unitCard("Scout"));
  match.hand(Player::player1, {spellBarricade()});
  playTurn();
  // (12, 5) is 1 away and scores 3; (12, 6) is the first 2 away and scores 8.
  EXPECT_EQ(cast().targetPosition, (Position{12, 6}));
}

TEST_F(AISpellTargetTest, AFireTotemGoesAmongTheEnemies) {
  everyTileGrass();
  // The cell (5, 6) lies between the two foes and touches both, which no other cell in their row
  // does.
  match.unit(Player::player2, {5, 5}, unitCard("Foe"));
  match.unit(Player::player2, {5, 7}, unitCard("Foe"));
  // Beside both and next to them (13); the water cell above would tie it first.
  terrain({4, 6}, TileType::water);
  match.hand(Player::player1,
             {spellCard("Totem", {onPlay("summon_structure", "empty_tile_in_vision")}, 10, "utility")});
  playTurn();
  EXPECT_EQ(cast().targetPosition, (Position{5, 6}));
}

// --- Meteor ---------------------------------------------------------------------------------------

struct SpellMeteorCase {
  const char* name;
  // The damage dealt at the centre of the blast.
  int centre;
  // The first enemy's current health out of 10; 0 places no enemy at all.
  int hp;
  std::optional<int> besideHp;  // a second enemy beside the first
  bool ownBeside;
  std::optional<Position> target;
  const char* line;
  friend void PrintTo(const SpellMeteorCase& c, std::ostream* out) { *out << c.name; }
};

class AIMeteorTest : public AISpellTargetTest, public ::testing::WithParamInterface<SpellMeteorCase> {};

// A score of 5 is the least that is cast; below it the spell is held, even with an enemy in view.
// The best tile and its score are logged either way, which lets the held cases check the
// arithmetic too.
TEST_P(AIMeteorTest, TheBlastCentreMustScoreFive) {
  const SpellMeteorCase& c = GetParam();
  // The board's own upgrades would each add a point.
  everyTileGrass();
  if (c.hp > 0) match.unit(Player::player2, {5, 5}, unitCard("Target").hp(10))->hp = c.hp;
  if (c.besideHp) match.unit(Player::player2, {5, 6}, unitCard("Beside").hp(10))->hp = *c.besideHp;
  if (c.ownBeside) match.unit(Player::player1, {5, 6}, unitCard("Ally"));
  match.hand(Player::player1,
             {spellCard("Meteor Call", {onPlay("damage_tile_area", "target_visible_tile", c.centre)})});
  playTurn();
  EXPECT_TRUE(capture.contains(c.line)) << c.line;
  if (c.target) {
    EXPECT_EQ(cast().targetPosition, *c.target);
    EXPECT_EQ(messages.at(0).position, WirePosition(*c.target));
  } else {
    EXPECT_TRUE(activations.empty());
    EXPECT_TRUE(capture.contains("  -> No good meteor target (holding for better opportunity)"));
  }
}

// With a centre of 5, killing a target at 3 health scores 8. A centre of 4 on a target with 6
// health scores 4 and is held. An ally next to the target drags the score down to 3 even though
// the centre is back at 5. With nothing in view the best score is 0 and there is no position, so
// the log prints null.
INSTANTIATE_TEST_SUITE_P(
    Blasts, AIMeteorTest,
    ::testing::Values(SpellMeteorCase{"KillsTheTarget", 5, 3, std::nullopt, false, Position{5, 5},
                                      "  -> Best meteor target: Position(5, 5) (score: 8)"},
                      SpellMeteorCase{"TooLittleDamage", 4, 6, std::nullopt, false, std::nullopt,
                                      "  -> Best meteor score 4 at Position(5, 5) — below threshold 5, holding"},
                      // The weak neighbour lifts the first cell to 7; centred on it, the blast scores 8.
                      SpellMeteorCase{"AWeakNeighbour", 4, 6, 1, false, Position{5, 6},
                                      "  -> Best meteor target: Position(5, 6) (score: 8)"},
                      SpellMeteorCase{"AnAllyBeside", 5, 6, std::nullopt, true, std::nullopt,
                                      "  -> Best meteor score 3 at Position(5, 5) — below threshold 5, holding"},
                      SpellMeteorCase{"NothingInSight", 5, 0, std::nullopt, false, std::nullopt,
                                      "  -> Best meteor score 0 at null — below threshold 5, holding"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Sockets --------------------------------------------------------------------------------------

CardRef spellSocketCard(const char* name, std::optional<bool> oneShot = std::nullopt) {
  // Starts from a unit card and strips the stats, so what remains is a plain socket card. Leaving
  // oneShot out gives it no socket config; false makes it continuous and true a one-shot trap.
  return unitCard(name).card([oneShot](CardModel& card) {
    card.type = "socket";
    card.stats.reset();
    if (oneShot) card.socketConfig = ZephynSocketConfig{.oneShot = *oneShot};
  });
}

class AISocketSpellTest : public AISpellTargetTest {
 protected:
  // Puts the card straight into the slot without going through a hand, so either player can be
  // given any layout, face up or down. A card is in cooldown unless ready is asked for.
  std::shared_ptr<SocketedCard> socket(Player owner, int slot, CardRef card, bool faceUp, bool ready = false) {
    auto socketed =
        std::make_shared<SocketedCard>(card, "socket", SocketedCardOptions{.isFaceUp = faceUp}, owner, slot, 1);
    socketed->isInCooldown = !ready;
    match.player(owner).socketSlots[static_cast<std::size_t>(slot)] = socketed;
    return socketed;
  }
};

// Two slots are picked by score: the opponent's face-down card leads with 260, then the own
// face-down card beats the own face-up one, 60 to 40.
TEST_F(AISocketSpellTest, TwoSocketTargetsTakeTheOpponentsCardThenTheOwnFaceDownOne) {
  socket(Player::player2, 2, spellSocketCard("Their Ward"), false);
  socket(Player::player1, 0, spellSocketCard("Shown"), true);
  socket(Player::player1, 3, spellSocketCard("Hidden"), false);
  match.hand(Player::player1, {spellCard("Exchange", {onPlay("test_effect", "target_two_zephyn_sockets")})});
  playTurn();

  EXPECT_EQ(cast().targetSocketOwner, Player::player2);
  EXPECT_EQ(cast().targetSocketSlot, 2);
  EXPECT_EQ(cast().targetSocketOwner2, Player::player1);
  EXPECT_EQ(cast().targetSocketSlot2, 3);
  // Own cards are logged by name, but the opponent's hidden one only as a face-down card, since
  // the side may not know what it is.
  EXPECT_TRUE(capture.contains("  Dual socket candidate: opponent slot 2 face-down card score=260"));
  EXPECT_TRUE(capture.contains("  Dual socket candidate: own slot 0 Shown score=40"));
  EXPECT_TRUE(capture.contains("  Dual socket candidate: own slot 3 Hidden score=60"));
  EXPECT_TRUE(capture.contains("  -> Selected dual socket targets: P2 slot 2, P1 slot 3"));
  const GameActionMessage& sent = messages.at(0);
  EXPECT_EQ(sent.targetSocketOwner, "player2");
  EXPECT_EQ(sent.slotIndex, 2);
  EXPECT_EQ(sent.targetSocketOwner2, "player1");
  EXPECT_EQ(sent.slotIndex2, 3);
}

// A single socketed card, own or not, cannot make a pair, so the spell stays in the hand instead
// of being cast with one target.
TEST_F(AISocketSpellTest, TwoSocketTargetsNeedTwoSocketedCards) {
  socket(Player::player1, 0, spellSocketCard("Lone"), false);
  match.hand(Player::player1, {spellCard("Exchange", {onPlay("test_effect", "target_two_zephyn_sockets")})});
  playTurn();
  EXPECT_TRUE(capture.contains("  Not enough sockets to target (need 2, found 1)"));
  EXPECT_TRUE(capture.contains("  -> No valid dual socket targets found"));
  EXPECT_TRUE(activations.empty());
}

// The face-up continuous card wins with 100 although the face-down one sits in the lower slot, so
// it is not position that decides.
TEST_F(AISocketSpellTest, ASocketSpellPrefersAFaceUpContinuousCard) {
  socket(Player::player2, 0, spellSocketCard("Veiled"), false);
  socket(Player::player2, 1, spellSocketCard("Aura", false), true);
  match.hand(Player::player1, {spellCard("Shatter", {onPlay("test_effect", "target_zephyn_socket")})});
  playTurn();
  EXPECT_EQ(cast().targetSocketSlot, 1);
  EXPECT_TRUE(capture.contains("  Socket target candidate: slot 1 Aura score=100"));
  EXPECT_TRUE(capture.contains("  -> Selected socket target: P2 slot 1"));
}

// Deliberate: what lies face down in the opponent's slots is hidden from the side, so a ready
// trap weighs as any face-down card.
TEST_F(AISocketSpellTest, AnOpponentsFaceDownCardIsJudgedUnseen) {
  socket(Player::player2, 0, spellSocketCard("Plain"), false);
  socket(Player::player2, 1, spellSocketCard("Snare", true), false, true);
  // Makes sure the trap really could trigger now; otherwise passing it over would prove nothing.
  ASSERT_TRUE(match.player(Player::player2).socketSlots[1]->canTriggerOnTurn(1));
  match.hand(Player::player1, {spellCard("Shatter", {onPlay("test_effect", "target_zephyn_socket")})});
  playTurn();
  // Weighed alike, the two cards tie and the lower slot is taken. Snare must not appear in the log
  // either, since its name would give the hidden card away.
  EXPECT_EQ(cast().targetSocketSlot, 0);
  EXPECT_FALSE(capture.contains("Snare"));
}

TEST_F(AISocketSpellTest, AFaceUpOnlySpellFindsNothingAmongFaceDownCards) {
  // The only card is face down, so the face-up rule leaves no candidate, and the log speaks of no
  // opponent sockets although one slot is filled.
  socket(Player::player2, 0, spellSocketCard("Veiled"), false);
  match.hand(Player::player1, {spellCard("Dispel", {onPlay("test_effect", "target_face_up_zephyn_socket")})});
  playTurn();
  EXPECT_TRUE(capture.contains("  No opponent sockets to target"));
  EXPECT_TRUE(capture.contains("  -> No valid face-up zephyn socket target found"));
  EXPECT_TRUE(activations.empty());
}

// --- Swaps ----------------------------------------------------------------------------------------

struct SpellSwapCase {
  const char* name;
  Position own;
  int ownThreat;
  Position enemy;
  int enemyThreat;
  // The score expected in the log, checked whether or not the pair is swapped.
  int score;
  bool cast;
  friend void PrintTo(const SpellSwapCase& c, std::ostream* out) { *out << c.name; }
};

class AISwapTest : public AISpellTargetTest, public ::testing::WithParamInterface<SpellSwapCase> {};

// The champions stand at (13, 7) and (1, 7), and each unit's way to the enemy champion is part of
// the score. Weak units equally far from it score -17. Swapping (7, 6) for (6, 6) brings the own
// unit one row closer, which with an enemy of threat 2 gives just 1. Threat 3 lifts that to 24,
// past the 10 that is needed.
TEST_P(AISwapTest, APairIsSwappedFromTenPoints) {
  const SpellSwapCase& c = GetParam();
  champion(Player::player1, {13, 7});
  champion(Player::player2, {1, 7});
  UnitRef mine = match.unit(Player::player1, c.own, threatUnit("Mine", c.ownThreat));
  UnitRef theirs = match.unit(Player::player2, c.enemy, threatUnit("Theirs", c.enemyThreat));
  match.hand(Player::player1, {spellCard("Swap", {onPlay("test_effect", "target_two_non_champion_units")})});
  playTurn();
  EXPECT_TRUE(capture.contains("  Swap candidate: Mine <-> Theirs score=" + std::to_string(c.score)));
  if (c.cast) {
    EXPECT_EQ(cast().targetUnit, mine);
    EXPECT_EQ(cast().swapTargetUnit, theirs);
    // The message carries both units by instance id, the own one first, matching targetUnit and
    // swapTargetUnit of the activation.
    EXPECT_EQ(messages.at(0).unitId, mine->instanceId);
    EXPECT_EQ(messages.at(0).targetUnitId2, theirs->instanceId);
  } else {
    EXPECT_TRUE(activations.empty());
    EXPECT_TRUE(capture.contains("  -> No valid swap pair found"));
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, AISwapTest,
                         ::testing::Values(SpellSwapCase{"EquallyFarWeakPair", {7, 3}, 1, {7, 11}, 1, -17, false},
                                           SpellSwapCase{"OneCloserAgainstThreatTwo", {7, 6}, 1, {6, 6}, 2, 1, false},
                                           SpellSwapCase{
                                               "OneCloserAgainstThreatThree", {7, 6}, 1, {6, 6}, 3, 24, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISpellTargetTest, ASwapNeedsTwoSwappableUnitsOnTheBoard) {
  // Two units are on the board, but the champion may not be swapped, so only one counts and the
  // log reports 1.
  champion(Player::player2, {1, 7});
  match.unit(Player::player1, {7, 6}, threatUnit("Mine", 1));
  match.hand(Player::player1, {spellCard("Swap", {onPlay("test_effect", "target_two_non_champion_units")})});
  playTurn();
  EXPECT_TRUE(capture.contains("  Swap: Not enough valid units (1)"));
  EXPECT_TRUE(activations.empty());
}

}  // namespace
}  // namespace zv
