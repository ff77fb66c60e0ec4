/*
 * Checks how socket cards in a player's slots turn into unit bonuses and how their turn-start
 * effects run. A test places a SocketedCard, calls applyPassiveModifiers, then reads the socket
 * share of a unit's bonuses, its "aura_" marker buffs and the collected log lines. Each call
 * rebuilds bonuses from nothing, so a change to a socket shows only after the next call and
 * repeated calls do not add up. processStartOfTurnEffects is a separate path that resets the
 * sockets' per-turn counters and then runs effects such as flow gain, card draw and healing. Only
 * face-up sockets that are not one-shot take part in either kind of effect.
 */
#include "game/chain/continuous_socket_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// With no target the effect reaches all of the owner's units, structures included. Leaving out the
// stat makes the system look in the value map or the description instead.
CardEffect passive(std::string keyword, Json value, std::optional<std::string> target = std::nullopt,
                   std::optional<std::string> stat = std::nullopt, std::string description = {}) {
  return CardEffect{.trigger = "passive",
                    .effect = std::move(keyword),
                    .description = std::move(description),
                    .target = std::move(target),
                    .value = std::move(value),
                    .stat = std::move(stat)};
}

CardEffect atTurnStart(std::string keyword, Json value = nullptr) {
  return CardEffect{.trigger = "start_of_turn", .effect = std::move(keyword), .value = std::move(value)};
}

// A socket card; continuous unless `oneShot`.
CardRef continuousSocketSystemSocketCard(std::string name, std::vector<CardEffect> effects, bool oneShot = false) {
  // The id keeps the name as it is, spaces included, so "War Banner" gives "socket_card_War
  // Banner", which the marker later carries as its source.
  CardModel card{.id = "socket_card_" + name, .name = name, .type = "socket", .effects = std::move(effects)};
  card.socketConfig = ZephynSocketConfig{.oneShot = oneShot};
  return makeCardRef(std::move(card));
}

CardRef atkSocket(int amount, std::string target = "all_friendly_non_structures") {
  return continuousSocketSystemSocketCard("War Banner", {passive("modify_stat", amount, std::move(target), "atk")});
}

// The result points into the unit's buff vector, so it is valid only until that vector next
// changes, for example in another rebuild. Null means no buff has that id.
const BuffDebuffInstance* findBuff(const UnitOnBoard& unit, const std::string& id) {
  const auto found = std::find_if(unit.buffs.begin(), unit.buffs.end(), [&](const auto& b) { return b.id == id; });
  return found == unit.buffs.end() ? nullptr : &*found;
}

// Counts by id prefix alone, so a unit's own aura buff with an "aura_" id would be counted too.
// Use it only on units without such buffs.
int markerCount(const UnitOnBoard& unit) {
  return static_cast<int>(std::count_if(unit.buffs.begin(), unit.buffs.end(),
                                        [](const auto& buff) { return buff.id.starts_with("aura_"); }));
}

// A match in turn 4 with a continuous socket system over it; its lines are collected.
class ContinuousSocketTest : public test::MatchTest {
 protected:
  // The system holds a plain pointer to the match state, so later changes to units and slots are
  // seen without setting it again. Turn 4 reappears as the markers' appliedTurn.
  ContinuousSocketTest() {
    match->turnNumber = 4;
    sockets.gameState = &match.state();
    sockets.onLog = [this](const std::string& text) { lines.push_back(text); };
  }

  // Overwrites whatever is in the slot. The returned pointer is shared with the slot, so changing
  // its card or isFaceUp changes the placed socket. Owner and slot go into the instance id: player
  // 1, slot 2 gives "player1_socket_2_1".
  std::shared_ptr<SocketedCard> socket(Player owner, int slot, CardRef card, bool faceUp = true) {
    auto& side = match.player(owner);
    auto socketed = std::make_shared<SocketedCard>(std::move(card), socketedCardId(owner, slot, 1),
                                                   SocketedCardOptions{.isFaceUp = faceUp}, owner, slot, 1);
    side.socketSlots[slot] = socketed;
    return socketed;
  }

  // Compares whole lines, so one changed character in a log text fails the test.
  bool logged(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }

  ContinuousSocketSystem sockets;
  std::vector<std::string> lines;
};

TEST_F(ContinuousSocketTest, AnAtkSocketRaisesEveryNonStructureAllyOnceWithOneMarker) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const auto archer = match.unit(Player::player1, {12, 9}, unitCard("Archer"));
  const auto wall = match.unit(Player::player1, {11, 5}, unitCard("Wall").structure());
  const auto enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  const auto socketed = socket(Player::player1, 2, atkSocket(2));

  sockets.applyPassiveModifiers();
  // The second call is the point of the test: the bonus must stay 2 rather than grow to 4, and the
  // marker must not be doubled.
  sockets.applyPassiveModifiers();

  for (const auto& ally : {knight, archer}) {
    EXPECT_EQ(ally->bonuses[BonusSource::socket].atk, 2) << ally->card->name;
    EXPECT_EQ(ally->effectiveAtkWithItems(), 4) << ally->card->name;
    ASSERT_EQ(markerCount(*ally), 1) << ally->card->name;
    // The marker id joins the socket's and the unit's instance ids, so each pair of socket and
    // unit has an id of its own, which a rebuild can recognise.
    const auto* marker = findBuff(*ally, "aura_" + socketed->instanceId + "_" + ally->instanceId);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->description, "+2 atk");
    EXPECT_EQ(marker->name, "War Banner");
    EXPECT_EQ(marker->sourceCardId, "socket_card_War Banner");
    EXPECT_EQ(marker->iconId, "buff_aura");
    EXPECT_EQ(marker->category, BuffDebuffCategory::magical);
    EXPECT_FALSE(marker->canBeDispelled);
    EXPECT_EQ(marker->appliedTurn, 4);
    // The marker only describes the effect. The number itself lives in the socket bonuses, so the
    // marker must carry no stat modifiers of its own.
    EXPECT_TRUE(marker->statModifiers.empty());
  }
  for (const auto& untouched : {wall, enemy}) {
    EXPECT_EQ(untouched->bonuses[BonusSource::socket].atk, 0) << untouched->card->name;
    EXPECT_EQ(markerCount(*untouched), 0) << untouched->card->name;
  }
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Applied atk +2 to Knight from socket player1_socket_2_1"));
}

TEST_F(ContinuousSocketTest, ARemovedSocketTakesItsBonusesAndMarkersAwayAtTheNextRebuild) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0, atkSocket(2));
  sockets.applyPassiveModifiers();

  // A null slot is an empty slot. The bonus and the marker go when the next rebuild finds no
  // socket to grant them.
  match.player(Player::player1).socketSlots[0] = nullptr;
  sockets.applyPassiveModifiers();

  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 0);
  EXPECT_EQ(markerCount(*knight), 0);
}

// The first socket is face down, the second face up but one-shot, so each condition is tested on
// its own. Both carry a passive and a turn-start effect.
TEST_F(ContinuousSocketTest, ASocketTurnedFaceDownOrOneShotGivesNothingAndRunsNoTurnStart) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0,
         continuousSocketSystemSocketCard(
             "Hidden Banner", {passive("modify_stat", 3, std::nullopt, "atk"), atTurnStart("gain_flow", 2)}),
         false);
  socket(Player::player1, 1,
         continuousSocketSystemSocketCard(
             "Trap Banner", {passive("modify_stat", 3, std::nullopt, "atk"), atTurnStart("gain_flow", 2)}, true));
  // Flow 1 of 10 leaves room to gain, so an unchanged 1 shows that the effects did not run rather
  // than that they hit the maximum.
  match.player(Player::player1).flow = 1;
  match.player(Player::player1).maxFlow = 10;

  sockets.applyPassiveModifiers();
  sockets.processStartOfTurnEffects(Player::player1);

  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 0);
  EXPECT_EQ(markerCount(*knight), 0);
  EXPECT_EQ(match.player(Player::player1).flow, 1);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(sockets.getActiveStatModifiers(Player::player1).empty());
}

// Deliberate: the marker describes the socket as it was when the marker was made.
TEST_F(ContinuousSocketTest, AChangedValueMovesTheBonusButKeepsTheMarkerDescription) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const auto socketed = socket(Player::player1, 0, atkSocket(2));
  sockets.applyPassiveModifiers();

  // Swapping the card keeps the same SocketedCard and so the same instance id. The rebuild finds a
  // marker with the expected id and keeps it, text included, while the bonus is computed afresh
  // and goes from 2 to 5.
  socketed->card = atkSocket(5);
  sockets.applyPassiveModifiers();

  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 5);
  ASSERT_EQ(markerCount(*knight), 1);
  EXPECT_EQ(knight->buffs.front().description, "+2 atk");
}

// A manifest key is an element followed by Atk or Def: "fireAtk" lands in manifestAtk under
// "fire". The zero "fireDef" creates no map entry and no text.
TEST_F(ContinuousSocketTest, ManifestStatsDropZeroEntriesAndDescribeNegativesWithoutAPlus) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0,
         continuousSocketSystemSocketCard(
             "Ember Rune", {passive("modify_manifest_stats", Json{{"fireAtk", 1}, {"fireDef", 0}, {"magicDef", -2}})}));

  sockets.applyPassiveModifiers();

  EXPECT_EQ(knight->bonuses[BonusSource::socket].manifestAtk.at("fire"), 1);
  EXPECT_FALSE(knight->bonuses[BonusSource::socket].manifestDef.contains("fire"));
  EXPECT_EQ(knight->bonuses[BonusSource::socket].manifestDef.at("magic"), -2);
  EXPECT_EQ(knight->effectiveManifestDef().at("magic"), -2);
  ASSERT_EQ(markerCount(*knight), 1);
  EXPECT_EQ(knight->buffs.front().description, "+1 fireAtk, -2 magicDef");
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Applied fire ATK +1 to Knight from socket player1_socket_0_1"));
  // The log writes a plus sign in front of the number even when it is negative, hence "+-2", while
  // the marker text shows "-2".
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Applied magic DEF +-2 to Knight from socket player1_socket_0_1"));
}

// Stat names are matched without regard to case, and several effects on one card add up: "ATTACK"
// 1 and "Atk" 7 give 8.
TEST_F(ContinuousSocketTest, EachStatNameReachesItsOwnField) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0,
         continuousSocketSystemSocketCard(
             "Many Banners",
             {passive("modify_stat", 1, std::nullopt, "ATTACK"), passive("modify_stat", 2, std::nullopt, "Defense"),
              passive("modify_stat", 3, std::nullopt, "visionRange"),
              passive("modify_stat", 4, std::nullopt, "movement"), passive("modify_stat", 5, std::nullopt, "Speed"),
              passive("modify_stat", 6, std::nullopt, "luck"), passive("modify_stat", 7, std::nullopt, "Atk")}));

  sockets.applyPassiveModifiers();

  // "Atk" alone names no manifest, so it is plain attack.
  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 1 + 7);
  EXPECT_EQ(knight->bonuses[BonusSource::socket].def, 2);
  EXPECT_EQ(knight->bonuses[BonusSource::socket].vision, 3);
  EXPECT_EQ(knight->bonuses[BonusSource::socket].move, 4);
  EXPECT_EQ(knight->bonuses[BonusSource::socket].speed, 5);
  EXPECT_TRUE(knight->bonuses[BonusSource::socket].manifestAtk.empty());
  // An unknown stat such as "luck" is still logged as applied, but changes none of the fields
  // checked above.
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Applied luck +6 to Knight from socket player1_socket_0_1"));
}

// The filter decides only whether structures are included. Even "enemy_units" reaches the socket
// owner's units, and neither the enemy nor the neutral unit gains anything.
TEST_F(ContinuousSocketTest, TargetFiltersOnlyEverReachTheOwnersUnits) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const auto tower = match.unit(Player::player1, {11, 5}, unitCard("Tower").structure());
  const auto enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  const auto stray = match.neutral({7, 7});
  struct Case {
    std::optional<std::string> filter;
    bool reachesStructures;
  };
  for (const Case& c :
       {Case{std::nullopt, true}, Case{"all_friendly_units", true}, Case{"all_units", true},
        Case{"all_non_structures", false}, Case{"all_friendly_non_structures", false}, Case{"enemy_units", true}}) {
    SCOPED_TRACE(c.filter.value_or("none"));
    // Each round puts its card in slot 0 again and so replaces the previous one, which is why the
    // bonus is 1 in every round instead of climbing.
    socket(Player::player1, 0,
           continuousSocketSystemSocketCard("Banner", {passive("modify_stat", 1, c.filter, "def")}));
    sockets.applyPassiveModifiers();
    EXPECT_EQ(knight->bonuses[BonusSource::socket].def, 1);
    EXPECT_EQ(tower->bonuses[BonusSource::socket].def, c.reachesStructures ? 1 : 0);
    EXPECT_EQ(enemy->bonuses[BonusSource::socket].def, 0);
    EXPECT_EQ(stray->bonuses[BonusSource::socket].def, 0);

    // The query takes a bare card and an owner, so it can be asked about a card that sits in no
    // slot. Its value of 9 is never applied to a unit.
    const CardRef card = continuousSocketSystemSocketCard("Banner", {passive("modify_stat", 9, c.filter, "def")});
    const auto affected = sockets.getAffectedUnitsForCard(*card, Player::player1);
    const std::vector<UnitRef> expected =
        c.reachesStructures ? std::vector<UnitRef>{knight, tower} : std::vector<UnitRef>{knight};
    EXPECT_EQ(affected, expected);
  }
}

// The tower was placed first, yet the knight is listed first: the first effect skips structures,
// and the tower only joins through a later effect aimed at all units. Units reached again are not
// repeated.
TEST_F(ContinuousSocketTest, AffectedUnitsAreListedOnceInTheOrderFirstReached) {
  const auto tower = match.unit(Player::player1, {11, 5}, unitCard("Tower").structure());
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const CardRef card =
      continuousSocketSystemSocketCard("Banner", {passive("modify_stat", 1, "all_non_structures", "atk"),
                                                  passive("modify_manifest_stats", "not a map", "all_units"),
                                                  passive("grant_ability", "flying", "all_units")});

  EXPECT_EQ(sockets.getAffectedUnitsForCard(*card, Player::player1), (std::vector<UnitRef>{knight, tower}));
  EXPECT_TRUE(sockets.getAffectedUnitsForCard(*card, Player::player2).empty());
}

struct StatNameCase {
  const char* label;
  CardEffect effect;
  std::optional<std::string> expected;
  // GoogleTest finds this function by argument lookup and prints the label when a case fails;
  // without it the struct would be shown as raw bytes.
  friend void PrintTo(const StatNameCase& c, std::ostream* out) { *out << c.label; }
};

class StatNameReading : public ::testing::TestWithParam<StatNameCase> {};

// The sources are tried in a fixed order: the stat field, then "stat" in the value map, then words
// in the description. The first one that is present decides.
TEST_P(StatNameReading, FollowsTheSettingThenTheValueMapThenTheDescription) {
  EXPECT_EQ(ContinuousSocketSystem::_parseStatName(GetParam().effect), GetParam().expected);
}

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores. Note "valueMapNull": a "stat" key holding null ends the search with no result,
// although the description says "atk". In "defBeforeVision" the text names two stats and def wins.
INSTANTIATE_TEST_SUITE_P(
    ContinuousSocketSystem, StatNameReading,
    ::testing::Values(
        StatNameCase{"setting", passive("modify_stat", 1, std::nullopt, "speed", "gain attack"), "speed"},
        StatNameCase{"valueMap", passive("modify_stat", Json{{"stat", "move"}}, std::nullopt, std::nullopt, "attack"),
                     "move"},
        StatNameCase{"valueMapNull", passive("modify_stat", Json{{"stat", nullptr}}, std::nullopt, std::nullopt, "atk"),
                     std::nullopt},
        StatNameCase{"attackWord", passive("modify_stat", 1, std::nullopt, std::nullopt, "Your units ATTACK harder"),
                     "atk"},
        StatNameCase{"defBeforeVision",
                     passive("modify_stat", 1, std::nullopt, std::nullopt, "Better defence and vision"), "def"},
        StatNameCase{"vision", passive("modify_stat", 1, std::nullopt, std::nullopt, "+1 vision range"), "visionRange"},
        StatNameCase{"nothing", passive("modify_stat", 1, std::nullopt, std::nullopt, "Your units glow"),
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// The value must be stored as a JSON integer: 2.0 is a floating-point value and "2" a string, so
// both are ignored. A whole 0 passes that test but changes nothing, so it leaves no marker either.
TEST_F(ContinuousSocketTest, ANonWholeValueGivesNoModifier) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0,
         continuousSocketSystemSocketCard("Odd Banner", {passive("modify_stat", 2.0, std::nullopt, "atk"),
                                                         passive("modify_stat", "2", std::nullopt, "atk"),
                                                         passive("modify_stat", 0, std::nullopt, "atk")}));

  sockets.applyPassiveModifiers();

  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 0);
  EXPECT_EQ(markerCount(*knight), 0);
}

// The clean-up removes a buff whose id starts with "aura_" unless its source starts with "aura:",
// which marks a unit's own aura. So "aura_war_cry_1" stays, "bd_rage" lacks the prefix and stays,
// and "aura_old_socket_x" with source "c_2" goes as a leftover marker.
TEST_F(ContinuousSocketTest, UnitAuraBuffsAndOtherBuffsSurviveTheCleanUp) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  knight->buffs.push_back(BuffDebuffInstance{.id = "aura_war_cry_1", .name = "War Cry", .sourceCardId = "aura:c_1"});
  knight->buffs.push_back(BuffDebuffInstance{.id = "bd_rage", .name = "Rage"});
  knight->buffs.push_back(BuffDebuffInstance{.id = "aura_old_socket_x", .name = "Old", .sourceCardId = "c_2"});

  sockets.applyPassiveModifiers();

  ASSERT_EQ(knight->buffs.size(), 2u);
  EXPECT_EQ(knight->buffs[0].id, "aura_war_cry_1");
  EXPECT_EQ(knight->buffs[1].id, "bd_rage");
}

// No socket is placed, so the values planted here have no source. The rebuild must clear them on
// every unit, including units that no socket reaches.
TEST_F(ContinuousSocketTest, ARebuildReplacesBonusesThatNoSocketGrantsAnyMore) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  knight->bonuses[BonusSource::socket].atk = 9;
  knight->bonuses[BonusSource::socket].manifestAtk["fire"] = 3;
  knight->bonuses[BonusSource::socket].grantedAbilities = {"flying"};

  sockets.applyPassiveModifiers();

  EXPECT_EQ(knight->bonuses[BonusSource::socket].atk, 0);
  EXPECT_TRUE(knight->bonuses[BonusSource::socket].manifestAtk.empty());
  EXPECT_TRUE(knight->bonuses[BonusSource::socket].grantedAbilities.empty());
}

// An ability name can come from the value itself, from "ability" in a value map, or from a known
// word in the description, matched in any case.
TEST_F(ContinuousSocketTest, GrantedAbilitiesReachTheUnitsTheirTargetNamesAndLeaveWithTheSocket) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const auto tower = match.unit(Player::player1, {11, 5}, unitCard("Tower").structure());
  const auto enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  const auto drums =
      socket(Player::player1, 0,
             continuousSocketSystemSocketCard(
                 "Drums", {passive("grant_ability", "first_strike", "all_friendly_non_structures"),
                           passive("grant_ability", Json{{"ability", "flying"}}),
                           passive("grant_ability", nullptr, std::nullopt, std::nullopt, "Units become CONCEALED"),
                           passive("grant_ability", nullptr, std::nullopt, std::nullopt, "Units glow"),
                           passive("grant_ability", "first_strike")}));

  sockets.applyPassiveModifiers();
  sockets.applyPassiveModifiers();

  // Five effects give four grants, because "Units glow" names no known ability.
  EXPECT_EQ(sockets.getActiveAbilityGrants(Player::player1).size(), 4u);
  // The first and last effects both give first_strike, but a unit's ability list holds each name
  // once, at the place where it first came up.
  EXPECT_EQ(knight->bonuses[BonusSource::socket].grantedAbilities,
            (std::vector<std::string>{"first_strike", "flying", "concealed"}));
  EXPECT_TRUE(knight->hasAnyAbility("first_strike"));
  // The first effect skips structures, so the tower gets first_strike only from the last effect
  // and lists it at the end.
  EXPECT_EQ(tower->bonuses[BonusSource::socket].grantedAbilities,
            (std::vector<std::string>{"flying", "concealed", "first_strike"}));
  EXPECT_TRUE(enemy->bonuses[BonusSource::socket].grantedAbilities.empty());
  ASSERT_EQ(markerCount(*knight), 1);
  // The marker text lists one entry per grant and does not merge repeats, so first_strike shows
  // twice here though the ability list holds it once.
  EXPECT_EQ(knight->buffs.front().description, "first_strike, flying, concealed, first_strike");
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Granted flying to Tower from socket " + drums->instanceId));

  // Turning the socket face down ends its grants just as removing it would, once the next rebuild
  // has run.
  drums->isFaceUp = false;
  sockets.applyPassiveModifiers();

  EXPECT_TRUE(knight->bonuses[BonusSource::socket].grantedAbilities.empty());
  EXPECT_FALSE(knight->hasAnyAbility("first_strike"));
  EXPECT_EQ(markerCount(*knight), 0);
}

// The card lists the ability first, but the marker text puts stat changes ahead of abilities
// whatever the order on the card.
TEST_F(ContinuousSocketTest, AMarkerListsTheStatChangesBeforeTheAbilities) {
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  socket(Player::player1, 0,
         continuousSocketSystemSocketCard(
             "Drums", {passive("grant_ability", "first_strike"), passive("modify_stat", 1, std::nullopt, "atk")}));

  sockets.applyPassiveModifiers();

  ASSERT_EQ(markerCount(*knight), 1);
  EXPECT_EQ(knight->buffs.front().description, "+1 atk, first_strike");
}

// With no gameState set, the calls return early without logging and the queries give empty lists,
// even for a card that would otherwise reach units.
TEST(ContinuousSocketSystemWithoutMatch, DoesNothingAndFindsNothing) {
  ContinuousSocketSystem sockets;
  std::vector<std::string> lines;
  sockets.onLog = [&](const std::string& text) { lines.push_back(text); };
  sockets.applyPassiveModifiers();
  sockets.processStartOfTurnEffects(Player::player1);
  EXPECT_TRUE(sockets.getActiveStatModifiers(Player::player1).empty());
  EXPECT_TRUE(sockets.getAffectedUnitsForCard(*atkSocket(1), Player::player1).empty());
  EXPECT_TRUE(lines.empty());
}

// --- Start of turn -------------------------------------------------------------------------------

TEST_F(ContinuousSocketTest, GainFlowStopsAtTheMaximum) {
  // 8 + 3 would be 11, so flow stops at the maximum of 10. The log names the effect's value, 3,
  // together with the total after capping.
  auto& side = match.player(Player::player1);
  side.flow = 8;
  side.maxFlow = 10;
  socket(Player::player1, 0, continuousSocketSystemSocketCard("Tithe Engine", {atTurnStart("gain_flow", 3)}));

  sockets.processStartOfTurnEffects(Player::player1);

  EXPECT_EQ(side.flow, 10);
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Tithe Engine: Gained 3 Flow (now 10)"));
}

// The value of 2 is ignored: one card moves from the deck of three to the hand, which leaves two.
TEST_F(ContinuousSocketTest, DrawCardDrawsExactlyOneWhateverTheValue) {
  auto& side = match.player(Player::player1);
  side.deck = {unitCard("A"), unitCard("B"), unitCard("C")};
  socket(Player::player1, 0, continuousSocketSystemSocketCard("Archive", {atTurnStart("draw_card", 2)}));

  sockets.processStartOfTurnEffects(Player::player1);

  EXPECT_EQ(side.hand.size(), 1u);
  EXPECT_EQ(side.deck.size(), 2u);
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Archive: Drew a card"));
}

// The log line depends on a card really being drawn, so an empty deck gives neither a card nor a
// message.
TEST_F(ContinuousSocketTest, DrawCardFromAnEmptyDeckSaysNothing) {
  socket(Player::player1, 0, continuousSocketSystemSocketCard("Archive", {atTurnStart("draw_card")}));
  sockets.processStartOfTurnEffects(Player::player1);
  EXPECT_TRUE(match.player(Player::player1).hand.empty());
  EXPECT_TRUE(lines.empty());
}

// Every unit of the owner is healed, each up to its own maximum: the champion goes from 15 to 19
// and the knight from 3 to 7, while the castle would reach 33 and stops at 30. The enemy stays at
// 3.
TEST_F(ContinuousSocketTest, HealAllReachesBuildingsAndTheChampionUpToEachCeiling) {
  const auto champion = match.champion(Player::player1, {13, 7});
  const auto castle = match.castle(Player::player1, {13, 10});
  const auto knight = match.unit(Player::player1, {12, 7}, unitCard("Knight").hp(10));
  const auto enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider").hp(10));
  champion->hp = 15;
  castle->hp = 29;
  knight->hp = 3;
  enemy->hp = 3;
  socket(Player::player1, 0, continuousSocketSystemSocketCard("Sanctuary Bell", {atTurnStart("heal_all", 4)}));

  sockets.processStartOfTurnEffects(Player::player1);

  EXPECT_EQ(champion->hp, 19);
  EXPECT_EQ(castle->hp, 30);
  EXPECT_EQ(knight->hp, 7);
  EXPECT_EQ(enemy->hp, 3);
  EXPECT_TRUE(logged("[ContinuousSocketSystem] Sanctuary Bell: Healed all units for 4"));
}

// The counters are reset even on a face-down, one-shot socket whose effects would not run, so the
// reset must not sit behind the check that picks active sockets.
TEST_F(ContinuousSocketTest, TurnStartClearsEverySocketsCountersAndReportsUnknownKeywords) {
  const auto trigger = socket(Player::player1, 0, continuousSocketSystemSocketCard("Alarm", {}, true), false);
  trigger->triggersThisTurn = 2;
  trigger->hasUsedIgnitionThisTurn = true;
  socket(Player::player1, 1,
         continuousSocketSystemSocketCard("Odd Engine", {atTurnStart("summon_dragon", 1), atTurnStart("gain_flow")}));
  auto& side = match.player(Player::player1);
  side.flow = 2;
  side.maxFlow = 10;

  sockets.processStartOfTurnEffects(Player::player1);

  EXPECT_EQ(trigger->triggersThisTurn, 0);
  EXPECT_FALSE(trigger->hasUsedIgnitionThisTurn);
  EXPECT_EQ(side.flow, 3);  // a missing value counts as 1
  // An unknown keyword is logged and skipped, and the next effect on the same card still runs. The
  // exact list also shows that resetting the counters logs nothing.
  EXPECT_EQ(lines, (std::vector<std::string>{"[ContinuousSocketSystem] Unknown start_of_turn effect: summon_dragon",
                                             "[ContinuousSocketSystem] Odd Engine: Gained 1 Flow (now 3)"}));
}

}  // namespace
}  // namespace zv
