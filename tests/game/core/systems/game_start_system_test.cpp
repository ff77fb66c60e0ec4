/*
 * Checks what cards grant when a game or a turn starts, what bonus HP castles give to a unit
 * summoned beside them, and how popup settings are read from and written to JSON. The builders at
 * the top make effects, MatchTest supplies the board, and each test passes castle, relic or board
 * to a static function of GameStartSystem and compares the returned totals, messages and visuals.
 * Two functions walk a map of units by position, where a large unit appears under several cells:
 * turn-start Flow is paid for each cell, while a summon bonus counts a castle once.
 */
#include "game/core/systems/game_start_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::castleCard;
using test::MatchTest;
using test::unitCard;
using Lines = std::vector<std::string>;

// Fills the struct directly without parsing JSON, so the raw value and intValue are set apart from
// each other and a test can give either one alone.
CardEffect startEffect(std::string trigger, std::string keyword, Json value = nullptr) {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(keyword), .value = std::move(value)};
}

// With no amount the effect is worth 1, as the tests with bare "gain_flow" and "draw_cards"
// effects expect.
CardEffect onGameStart(std::string keyword, std::optional<std::int64_t> amount = std::nullopt) {
  CardEffect effect = startEffect("on_game_start", std::move(keyword));
  effect.intValue = amount;
  return effect;
}

// Works on its own copy, so the effect passed in by name stays as it was.
CardEffect withVfx(CardEffect effect, std::string vfxId, std::int64_t durationMs) {
  effect.vfx = EffectVFXConfig{.vfxId = std::move(vfxId), .durationMs = durationMs};
  return effect;
}

// Leaving out the condition makes a draw that happens on every turn; leaving out the amount draws
// one card.
CardEffect onTurnStartDraw(std::optional<std::int64_t> amount = std::nullopt,
                           std::optional<EffectCondition> condition = std::nullopt) {
  CardEffect effect = startEffect("on_turn_start", "draw_cards");
  effect.intValue = amount;
  effect.effectCondition = std::move(condition);
  return effect;
}

// The params are handed over as they are, so broken settings can be tested too.
EffectCondition turnInterval(Json params) {
  return EffectCondition{.type = "turn_interval", .params = std::move(params)};
}

// Takes the tile types as raw Json so that a test can pass something other than a list.
CardEffect flowGain(std::optional<std::int64_t> amount = std::nullopt, std::optional<Json> tileTypes = std::nullopt) {
  CardEffect effect = startEffect("on_turn_start", "flow_gain");
  effect.intValue = amount;
  // Without tile types no condition is set at all, and the gain does not depend on the terrain.
  if (tileTypes)
    effect.effectCondition = EffectCondition{.type = "on_tile_type", .params = {{"tile_types", *tileTypes}}};
  return effect;
}

// The amount can come from the card's raw value or from intValue; AmountCase below runs through
// the combinations.
CardEffect summonBonus(Json value, std::optional<std::int64_t> amount = std::nullopt) {
  CardEffect effect = startEffect("passive", "summon_bonus_hp", std::move(value));
  effect.intValue = amount;
  return effect;
}

// --- Game start -----------------------------------------------------------------------------------

class GameStart : public MatchTest {};

TEST_F(GameStart, ACastlesFlowBonusGivesTheMaxFlowLine) {
  UnitRef keep =
      match.castle(Player::player1, {13, 7}, castleCard("Sun Keep").effect(onGameStart("increase_max_flow", 2)));
  const GameStartResult result = GameStartSystem::processGameStartEffects(*keep, "Player 1", log::processChannel());
  EXPECT_EQ(result.flowBonus, 2);
  EXPECT_EQ(result.extraCards, 0);
  // A castle's line says "Max Flow", while the relic in the next test says "additional Flow" for
  // the same effect and amount.
  EXPECT_EQ(result.messages, (Lines{"Sun Keep: Player 1 starts with +2 Max Flow"}));
  EXPECT_TRUE(result.drawVisuals.empty());
}

TEST_F(GameStart, ARelicWithTheSameEffectSaysAdditionalFlow) {
  const CardModel relic{.name = "Moon Shard", .type = "relic", .effects = {onGameStart("increase_max_flow", 2)}};
  const GameStartResult result =
      GameStartSystem::processRelicGameStartEffects("Player 2", relic, log::processChannel());
  EXPECT_EQ(result.flowBonus, 2);
  EXPECT_EQ(result.messages, (Lines{"Moon Shard: Player 2 starts with +2 additional Flow"}));
}

TEST_F(GameStart, FlowAndDrawEffectsAddUpAndOtherEffectsAreIgnored) {
  // Flow is 1 + 3 = 4 and cards are 2 + 1 = 3. The dragon has an unknown keyword and the 5 Flow
  // has the turn-start trigger, so neither adds anything or leaves a message.
  const CardModel relic{.name = "Hoard",
                        .type = "relic",
                        .effects = {onGameStart("gain_flow"), onGameStart("draw_cards", 2),
                                    onGameStart("increase_max_flow", 3), onGameStart("summon_dragon", 9),
                                    startEffect("on_turn_start", "gain_flow", 5), onGameStart("draw_cards")}};
  const GameStartResult result =
      GameStartSystem::processRelicGameStartEffects("Player 1", relic, log::processChannel());
  EXPECT_EQ(result.flowBonus, 4);
  EXPECT_EQ(result.extraCards, 3);
  // Messages follow the order of the effects on the card, with Flow and draw lines mixed, and
  // "card" is singular for one.
  EXPECT_EQ(result.messages,
            (Lines{"Hoard: Player 1 starts with +1 additional Flow", "Hoard: Player 1 draws 2 extra cards",
                   "Hoard: Player 1 starts with +3 additional Flow", "Hoard: Player 1 draws 1 extra card"}));
}

TEST_F(GameStart, TheCardsOwnLogMessageNamesThePlayerEverywhere) {
  CardEffect flow = onGameStart("gain_flow", 1);
  flow.actionLog = Json{{"message", "{player} feels the tide; {player} rises"}};
  CardEffect notText = onGameStart("draw_cards", 1);
  // A message that is not text is passed over, and the effect falls back to its standard line.
  notText.actionLog = Json{{"message", 5}};
  UnitRef keep = match.castle(Player::player1, {13, 7}, castleCard("Tide Keep").effect(flow).effect(notText));
  const GameStartResult result = GameStartSystem::processGameStartEffects(*keep, "Ada", log::processChannel());
  // The card's name is put in front of a custom message as well, so the template should not
  // contain it.
  EXPECT_EQ(result.messages, (Lines{"Tide Keep: Ada feels the tide; Ada rises", "Tide Keep: Ada draws 1 extra card"}));
}

TEST_F(GameStart, ADrawWithAVisualCarriesItsCountDescriptionAndPopup) {
  // Only the second effect gets a description and a popup, so the first shows what a visual holds
  // when the card gives neither.
  CardEffect plain = withVfx(onGameStart("draw_cards", 3), "card_draw_gold", 900);
  CardEffect described = withVfx(onGameStart("draw_cards", 1), "card_draw_blue", 500);
  described.description = "The library opens";
  described.notificationPopup = Json{{"anchor_on_unit", true}, {"hold_ms", 2000}};
  UnitRef keep = match.castle(Player::player1, {13, 7}, castleCard("Library").effect(plain).effect(described));

  const GameStartResult result = GameStartSystem::processGameStartEffects(*keep, "Player 1", log::processChannel());
  ASSERT_EQ(result.drawVisuals.size(), 2u);
  // Compares the whole struct, so the fields not named here must be at their defaults.
  EXPECT_EQ(result.drawVisuals[0],
            (DrawVfxInfo{.vfxId = "card_draw_gold", .durationMs = 900, .cardCount = 3, .sourceCardName = "Library"}));
  const DrawVfxInfo& second = result.drawVisuals[1];
  EXPECT_EQ(second.description, "The library opens");
  ASSERT_TRUE(second.popupConfig.has_value());
  EXPECT_TRUE(second.popupConfig->anchorOnUnit);
  EXPECT_EQ(second.popupConfig->holdMs, 2000);
  // The position is still unset in the returned visual, even though the effect sits on a castle
  // standing on the board.
  EXPECT_EQ(second.position, std::nullopt);
  // Effects with a visual count towards the total like others: 3 + 1 = 4.
  EXPECT_EQ(result.extraCards, 4);
}

// --- Turn start draws -----------------------------------------------------------------------------

TEST_F(GameStart, AnUnconditionedTurnStartDrawHappensEveryTurnAndNamesIt) {
  // Of the three effects only the turn-start draw may show. The Flow effect has the right trigger
  // but not a draw keyword, and the last draw belongs to the game start.
  UnitRef keep = match.castle(Player::player1, {13, 7},
                              castleCard("Scriptorium")
                                  .effect(onTurnStartDraw())
                                  .effect(startEffect("on_turn_start", "increase_max_flow", 2))
                                  .effect(onGameStart("draw_cards", 1)));
  for (int turn : {1, 4, 9}) {
    const TurnStartResult result =
        GameStartSystem::processTurnStartEffects(*keep, turn, "Player 1", log::processChannel());
    EXPECT_EQ(result.extraCards, 1);
    EXPECT_EQ(result.messages, (Lines{"Scriptorium: Player 1 draws 1 card (Turn " + std::to_string(turn) + ")"}));
  }
}

TEST_F(GameStart, ATurnStartDrawIgnoresTheCardsLogMessageAndPluralises) {
  CardEffect draw = withVfx(onTurnStartDraw(2), "card_draw_gold", 700);
  // At game start such a message replaces the standard line; at turn start the standard line with
  // the turn number is used regardless.
  draw.actionLog = Json{{"message", "never shown"}};
  UnitRef keep = match.castle(Player::player2, {1, 7}, castleCard("Archive").effect(draw));
  const TurnStartResult result = GameStartSystem::processTurnStartEffects(*keep, 4, "Player 2", log::processChannel());
  EXPECT_EQ(result.messages, (Lines{"Archive: Player 2 draws 2 cards (Turn 4)"}));
  ASSERT_EQ(result.drawVisuals.size(), 1u);
  EXPECT_EQ(result.drawVisuals[0].cardCount, 2);
  EXPECT_EQ(result.drawVisuals[0].description, std::nullopt);
}

// A set of interval settings with the turns on which a draw is expected.
struct IntervalCase {
  Json params;
  std::vector<int> drawTurns;  // within turns 1..10
  friend void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.params; }
};

class TurnIntervalCondition : public GameStart, public testing::WithParamInterface<IntervalCase> {};

TEST_P(TurnIntervalCondition, HoldsOnTheTurnsOfTheInterval) {
  UnitRef keep = match.castle(Player::player1, {13, 7},
                              castleCard("Clock Tower").effect(onTurnStartDraw(1, turnInterval(GetParam().params))));
  // Collects the turns that drew, so a failure shows the whole pattern and not just the first
  // wrong turn.
  std::vector<int> drawn;
  for (int turn = 1; turn <= 10; ++turn)
    if (GameStartSystem::processTurnStartEffects(*keep, turn, "Player 1", log::processChannel()).extraCards > 0)
      drawn.push_back(turn);
  EXPECT_EQ(drawn, GetParam().drawTurns);
}

// A draw falls on min_turn and on every interval-th turn after it, both being 1 when left out.
// With interval 2 and min_turn 3 the turns are 3, 5, 7 and 9; with interval 3 alone they are 1, 4,
// 7 and 10.
INSTANTIATE_TEST_SUITE_P(
    Params, TurnIntervalCondition,
    testing::Values(IntervalCase{Json::object(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                    IntervalCase{Json{{"interval", 2}, {"min_turn", 3}}, {3, 5, 7, 9}},
                    IntervalCase{Json{{"min_turn", 5}}, {5, 6, 7, 8, 9, 10}},
                    IntervalCase{Json{{"interval", 3}}, {1, 4, 7, 10}},
                    // Broken settings never draw rather than dividing by zero or drawing every turn.
                    IntervalCase{Json{{"interval", 0}}, {}}, IntervalCase{Json{{"interval", -2}}, {}},
                    IntervalCase{Json{{"interval", "two"}}, {}}, IntervalCase{Json{{"min_turn", true}}, {}}),
    zv::test::printedName);

TEST_F(GameStart, OtherConditionTypesHoldOnEveryTurn) {
  // The castle's draw does not evaluate a tile condition: it has no tile types to match here and
  // still draws.
  UnitRef keep = match.castle(Player::player1, {13, 7},
                              castleCard("Keep").effect(onTurnStartDraw(1, EffectCondition{.type = "on_tile_type"})));
  EXPECT_EQ(GameStartSystem::processTurnStartEffects(*keep, 2, "Player 1", log::processChannel()).extraCards, 1);
}

// --- Unit turn-start Flow -------------------------------------------------------------------------

TEST_F(GameStart, UnitsOfTheSideGainFlowOncePerEffect) {
  UnitRef monk = match.unit(Player::player1, {12, 3}, unitCard("Monk").effect(flowGain(2)).effect(flowGain()));
  match.unit(Player::player2, {2, 3}, unitCard("Enemy Monk").effect(flowGain(5)));
  // The unit's draw effect has the right trigger but is not a Flow gain, so it adds nothing here.
  match.unit(Player::player1, {12, 5}, unitCard("Idle").effect(startEffect("on_turn_start", "draw_cards")));

  const UnitTurnStartResult result =
      GameStartSystem::processUnitTurnStartEffects(match->unitsByPosition(), Player::player1, "Player 1", match->tiles);
  EXPECT_EQ(result.totalFlowGain, 3);
  // The list holds one entry per gain, not per unit, so the monk with two effects stands in it
  // twice: 2 + 1 = 3 Flow.
  EXPECT_EQ(result.flowUnits, (std::vector<UnitRef>{monk, monk}));
  EXPECT_EQ(result.messages, (Lines{"Monk: Player 1 gains +2 Flow", "Monk: Player 1 gains +1 Flow"}));
}

TEST_F(GameStart, ATileConditionLooksAtTheUnitsCell) {
  match.terrain({8, 4}, TileType::river).terrain({8, 6}, TileType::grass);
  UnitRef onRiver = match.unit(Player::player1, {8, 4}, unitCard("Heron").effect(flowGain(1, Json::array({"river"}))));
  match.unit(Player::player1, {8, 6}, unitCard("Dry Heron").effect(flowGain(1, Json::array({"river"}))));
  // A bare string instead of a list. The cell's terrain is not set in this test, and the unit is
  // expected to gain anyway.
  UnitRef loose = match.unit(Player::player1, {8, 8}, unitCard("Loose").effect(flowGain(1, Json("river"))));
  // This cell keeps the terrain the board starts with, so the test also depends on that being
  // stone floor.
  UnitRef stone =
      match.unit(Player::player1, {12, 7}, unitCard("Mason").effect(flowGain(1, Json::array({"stoneFloor"}))));

  const UnitTurnStartResult result =
      GameStartSystem::processUnitTurnStartEffects(match->unitsByPosition(), Player::player1, "Player 1", match->tiles);
  // "tile_types" that is not a list places no condition.
  EXPECT_EQ(result.flowUnits, (std::vector<UnitRef>{onRiver, loose, stone}));
  EXPECT_EQ(result.totalFlowGain, 3);
}

TEST_F(GameStart, ACellWithoutATileFailsATileCondition) {
  UnitRef heron = match.unit(Player::player1, {8, 4}, unitCard("Heron").effect(flowGain(1, Json::array({"grass"}))));
  // Erases from a copy, so match->tiles still has the cell for the second call, which shows that
  // the missing tile alone stops the gain.
  TileMap tiles = match->tiles;
  tiles.erase(Position{8, 4});
  EXPECT_EQ(GameStartSystem::processUnitTurnStartEffects(match->unitsByPosition(), Player::player1, "Player 1", tiles)
                .totalFlowGain,
            0);
  EXPECT_EQ(
      GameStartSystem::processUnitTurnStartEffects(match->unitsByPosition(), Player::player1, "Player 1", match->tiles)
          .flowUnits,
      (std::vector<UnitRef>{heron}));
}

TEST_F(GameStart, AUnitCoveringFourCellsGainsFourTimes) {
  UnitRef colossus =
      match.unit(Player::player1, {10, 4}, unitCard("Colossus").size(2, 2).effect(flowGain(1, Json::array({"grass"}))));
  // Stops the test if the footprint is not four cells, as the totals below rest on it.
  ASSERT_EQ(colossus->getOccupiedPositions().size(), 4u);
  // The condition is checked cell by cell, so all four must be grass for the gain of 1 to be paid
  // four times.
  for (const Position& cell : colossus->getOccupiedPositions()) match.terrain(cell, TileType::grass);
  const UnitTurnStartResult result =
      GameStartSystem::processUnitTurnStartEffects(match->unitsByPosition(), Player::player1, "Player 1", match->tiles);
  EXPECT_EQ(result.totalFlowGain, 4);
  EXPECT_EQ(result.flowUnits.size(), 4u);
}

// --- Summon bonus ---------------------------------------------------------------------------------

class SummonBonus : public MatchTest {
 protected:
  // The owner is the side summoning the unit; only that side's castles add to the bonus.
  SummonBonusResult askAt(Position cell, std::optional<Player> owner = Player::player1) {
    return GameStartSystem::getSummonBonusHp(match->unitsByPosition(), cell, owner);
  }
};

TEST_F(SummonBonus, TwoOwnCastlesAddUpAndTheLastCountedNamesTheBonus) {
  // The four sides come before the diagonals: the tower up-left is counted after the gate below.
  match.castle(Player::player1, {12, 7}, castleCard("Gate").effect(summonBonus(nullptr, 1)));
  // Placed through unit() and not castle(), yet it counts, because its card is a castle card.
  match.unit(Player::player1, {10, 6}, castleCard("Tower").effect(summonBonus(nullptr, 2)));

  // The bonus is 1 + 2 = 3, but there is room for one name, so the message credits the whole 3 to
  // the Tower.
  const SummonBonusResult result = askAt({11, 7});
  EXPECT_EQ(result,
            (SummonBonusResult{.bonusHp = 3, .sourceName = "Tower", .message = "Tower grants +3 HP to summoned unit"}));
}

TEST_F(SummonBonus, ACastleTouchingTheCellWithTwoOfItsCellsCountsOnce) {
  UnitRef keep = match.castle(Player::player1, {12, 7}, castleCard("Keep").size(2, 2).effect(summonBonus(nullptr, 2)));
  // A cell beside the keep that two of its cells touch.
  std::optional<Position> beside;
  // Searches for a suitable cell, so the test does not depend on how the footprint is laid out
  // around its anchor. Both loops stop at the first find.
  for (int row = 8; row <= 14 && !beside; ++row) {
    for (int col = 3; col <= 11 && !beside; ++col) {
      const Position cell{row, col};
      // A cell the keep stands on is no place to summon.
      if (keep->occupiesPosition(cell)) continue;
      int touching = 0;
      for (const Position& covered : keep->getOccupiedPositions())
        if (covered.isAdjacentTo(cell)) ++touching;
      if (touching >= 2) beside = cell;
    }
  }
  // Needed before the dereference below; a search without a find would otherwise read an empty
  // optional.
  ASSERT_TRUE(beside.has_value());
  // Counting per touching cell would give 4 or more.
  EXPECT_EQ(askAt(*beside).bonusHp, 2);
}

TEST_F(SummonBonus, EnemyCastlesAndOwnNonCastlesGiveNothing) {
  match.castle(Player::player2, {12, 7}, castleCard("Enemy Gate").effect(summonBonus(nullptr, 3)));
  // The banner belongs to the right side and touches the cell, but its card is no castle; the gate
  // is a castle of the wrong side.
  match.unit(Player::player1, {11, 8}, unitCard("Banner").effect(summonBonus(nullptr, 3)));
  const SummonBonusResult result = askAt({11, 7});
  EXPECT_EQ(result, SummonBonusResult{});
  EXPECT_EQ(result.sourceName, std::nullopt);
  EXPECT_EQ(result.message, std::nullopt);
}

TEST_F(SummonBonus, OnlyNeighboursCount) {
  match.castle(Player::player1, {12, 7}, castleCard("Gate").effect(summonBonus(nullptr, 3)));
  // {10, 7} is two rows from the gate and gets nothing, while {13, 8} touches it at a corner and
  // gets the full 3.
  EXPECT_EQ(askAt({10, 7}).bonusHp, 0);
  EXPECT_EQ(askAt({13, 8}).bonusHp, 3);
}

// A raw value, an optional integer reading of it, and the bonus expected from the two.
struct AmountCase {
  Json value;
  std::optional<std::int64_t> intValue;
  int bonus;
  // Adds the integer when there is one, which tells the two null cases apart in the output.
  friend void PrintTo(const AmountCase& c, std::ostream* out) {
    *out << c.value << (c.intValue ? " read as " + std::to_string(*c.intValue) : "");
  }
};

class SummonBonusAmount : public SummonBonus, public testing::WithParamInterface<AmountCase> {};

TEST_P(SummonBonusAmount, ReadsTheAmountAsANumber) {
  match.castle(Player::player1, {12, 7}, castleCard("Gate").effect(summonBonus(GetParam().value, GetParam().intValue)));
  EXPECT_EQ(askAt({11, 7}).bonusHp, GetParam().bonus);
}

// With intValue set, that number is used; otherwise the raw value is read. Text is parsed here,
// unlike the end-of-battle damage value: "2.5" gives 2, as 2.7 does. Unreadable text, a list, null
// and negative numbers all give 0, so a bonus cannot lower a unit's HP.
INSTANTIATE_TEST_SUITE_P(Values, SummonBonusAmount,
                         testing::Values(AmountCase{nullptr, 4, 4}, AmountCase{3, std::nullopt, 3},
                                         AmountCase{2.7, std::nullopt, 2}, AmountCase{"5", std::nullopt, 5},
                                         AmountCase{"2.5", std::nullopt, 2}, AmountCase{"lots", std::nullopt, 0},
                                         AmountCase{nullptr, std::nullopt, 0}, AmountCase{-3, std::nullopt, 0},
                                         AmountCase{Json::array({1}), std::nullopt, 0}),
                         zv::test::printedName);

// --- Notification popup ---------------------------------------------------------------------------

TEST(NotificationPopupConfigJson, AnEmptyMapIsTheDefaultAndWritesAllEightKeys) {
  const NotificationPopupConfig config = NotificationPopupConfig::fromJson(Json::object(), log::processChannel());
  EXPECT_EQ(config, kDefaultNotificationPopupConfig);
  // Compares the dumped text, which also fixes the order of the keys and the kinds of number:
  // placements are written as reals, times as integers.
  EXPECT_EQ(config.toJson().dump(), R"({"anchor_on_unit":false,"anchor_x":0.5,"anchor_y":0.0,"offset_x":0.0,)"
                                    R"("offset_y":60.0,"fade_in_ms":400,"hold_ms":1200,"fade_out_ms":300})");
}

TEST(NotificationPopupConfigJson, TruncatesTimesAndReadsPlacementsAsReals) {
  const NotificationPopupConfig config = NotificationPopupConfig::fromJson(
      Json{{"hold_ms", 2000.7}, {"anchor_x", 1}, {"offset_y", -12.5}}, log::processChannel());
  // 2000.7 loses its fraction, the integer 1 becomes 1.0, and the keys not given keep their
  // defaults.
  EXPECT_EQ(config, (NotificationPopupConfig{.anchorX = 1.0, .offsetY = -12.5, .holdMs = 2000}));
  const Json written = config.toJson();
  // Checks the kind of number and not just its value, since 1 and 1.0 would compare as equal.
  EXPECT_TRUE(written["anchor_x"].is_number_float());
  EXPECT_EQ(NotificationPopupConfig::fromJson(written, log::processChannel()), config);
}

TEST(NotificationPopupConfigJson, AValueOfTheWrongKindKeepsItsDefaultAndIsLogged) {
  // Has to exist before the parse, as it can only hold what is logged while it is alive.
  log::ScopedCapture capture;
  const NotificationPopupConfig config = NotificationPopupConfig::fromJson(
      Json{{"fade_in_ms", "slow"}, {"anchor_on_unit", 1}, {"hold_ms", 900}}, log::processChannel());
  // One bad entry does not discard the rest: hold_ms is taken as 900 while the text and the
  // integer given for a flag are dropped, each logged under its full key.
  EXPECT_EQ(config, (NotificationPopupConfig{.holdMs = 900}));
  EXPECT_TRUE(capture.contains("notification_popup.fade_in_ms"));
  EXPECT_TRUE(capture.contains("notification_popup.anchor_on_unit"));
  // Something that is not a map at all yields the complete defaults.
  EXPECT_EQ(NotificationPopupConfig::fromJson(Json::array(), log::processChannel()), kDefaultNotificationPopupConfig);
}

}  // namespace
}  // namespace zv
