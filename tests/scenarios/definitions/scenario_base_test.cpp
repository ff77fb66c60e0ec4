/*
 * Checks how a scenario record is read from JSON text and written back. Reading goes through
 * readScenario and is tested from three sides: a nearly empty file that falls back to defaults,
 * lenient values that are converted, and wrong types that must fail with the path of the offending
 * member. Writing is tested through toJson, by key order and exact text, and through round trips
 * that compare whole records. The two parameterised suites carry their inputs in tables, so a new
 * reading rule normally needs a new row and no new test body.
 */
#include "scenarios/definitions/scenario_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

// Parses the text and builds the record in one step, so a type error in the text surfaces from
// this call. The malformed cases depend on that when they wrap it in typeErrorPath.
ScenarioDefinition readScenario(std::string_view text) { return readRecord<ScenarioDefinition>(text); }

// Pins both directions of the smallest valid file: what the reader fills in when nothing but the
// id is given, and how little the writer puts back.
TEST(ScenarioDefinition, AFileWithOnlyAnIdTakesEveryDefaultAndWritesBackThreeKeys) {
  const ScenarioDefinition s = readScenario(R"({"id": "x"})");
  EXPECT_EQ(s.id, "x");
  // The name falls back to the id, while the description beside it falls back to empty text, so
  // the two text fields follow different rules.
  EXPECT_EQ(s.name, "x");
  EXPECT_EQ(s.description, "");
  EXPECT_EQ(s.category, "General");
  EXPECT_EQ(s.startPhase, GamePhase::mainPhase);
  EXPECT_EQ(s.startTurnNumber, 1);
  EXPECT_EQ(s.playerFlow, 10);
  EXPECT_EQ(s.aiFlow, 10);
  EXPECT_EQ(s.playerGold, 0);
  EXPECT_EQ(s.aiGold, 0);
  // This switch starts out on, unlike the other switches of the record, which is why the writer
  // treats it the other way round in SkipSetupIsWrittenOnlyWhenOff.
  EXPECT_TRUE(s.skipSetup);
  EXPECT_EQ(s.aiSettings, std::nullopt);
  EXPECT_EQ(s.story, std::nullopt);
  // Everything else is at its plain default: no lists, positions, switches or board sizes.
  ScenarioDefinition expected;
  // Id and name are the two fields a default-built record lacks compared with the parsed one.
  // Comparing the whole record then covers the fields that have no line of their own above,
  // including fields added later, as long as equality takes them in.
  expected.id = "x";
  expected.name = "x";
  EXPECT_EQ(s, expected);

  // The description is written although it is empty, while category, phase, flow and gold are left
  // out at their defaults. A default that changes would therefore change the meaning of files that
  // omit the key.
  EXPECT_EQ(keysOf(s.toJson()), (std::vector<std::string>{"id", "name", "description"}));
}

// A null name counts as a missing one. The id gets no such leniency: the NullId case below expects
// an error.
TEST(ScenarioDefinition, ANullNameTakesTheId) { EXPECT_EQ(readScenario(R"({"id": "x", "name": null})").name, "x"); }

// One row of the lenient table: a JSON text that must read without error and a predicate the
// resulting record must meet.
struct ReadCase {
  const char* name;
  const char* file;
  // Holding the check as std::function lets each row pass a generic lambda, so a row can test one
  // field or several without a new member here.
  std::function<bool(const ScenarioDefinition&)> holds;
  // GoogleTest finds this by argument-dependent lookup and prints the row by its name. Without it
  // a failure would show the raw bytes of the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

// Carries no state of its own; it exists to tie the table below to the test body through GetParam.
class ScenarioDefinitionReads : public ::testing::TestWithParam<ReadCase> {};

// The predicate yields a bare bool, which says nothing about the cause when it fails, so the file
// text is streamed into the message.
TEST_P(ScenarioDefinitionReads, LenientValuesTakeTheirDocumentedMeaning) {
  EXPECT_TRUE(GetParam().holds(readScenario(GetParam().file))) << GetParam().file;
}

// The last argument turns each row's name into the test name. GoogleTest requires these names to
// be unique within the suite and made of letters, digits and underscores. The rows show two kinds
// of leniency: unknown text for a phase, tile or owner falls back to a default, and a fractional
// number is cut to an integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioDefinitionReads,
    ::testing::Values(
        ReadCase{"UnknownPhaseIsMainPhase", R"({"id": "x", "startPhase": "battle"})",
                 [](const auto& s) { return s.startPhase == GamePhase::mainPhase; }},
        ReadCase{"ExactPhaseNameIsTaken", R"({"id": "x", "startPhase": "battlePhase"})",
                 [](const auto& s) { return s.startPhase == GamePhase::battlePhase; }},
        ReadCase{"NumericPhaseIsMainPhase", R"({"id": "x", "startPhase": 3})",
                 [](const auto& s) { return s.startPhase == GamePhase::mainPhase; }},
        ReadCase{"UnknownTileIsGrass",
                 R"({"id": "x", "tileOverrides": [{"position": {"row": 1, "col": 1}, "tileType": "lava"}]})",
                 [](const auto& s) { return s.tileOverrides.at(0).tileType == TileType::grass; }},
        ReadCase{"ExactTileNameIsTaken",
                 R"({"id": "x", "tileOverrides": [{"position": {"row": 1, "col": 1}, "tileType": "riverOcean"}]})",
                 [](const auto& s) { return s.tileOverrides.at(0).tileType == TileType::riverOcean; }},
        // The owner comparison is exact: only "player2" names the second side.
        ReadCase{
            "CapitalisedOwnerIsPlayer1",
            R"({"id": "x", "boardUnits": [{"position": {"row": 0, "col": 0}, "cardId": "a", "owner": "Player2"}]})",
            [](const auto& s) { return s.boardUnits.at(0).owner == Player::player1; }},
        ReadCase{"MissingOwnerIsPlayer1",
                 R"({"id": "x", "boardUnits": [{"position": {"row": 0, "col": 0}, "cardId": "a"}]})",
                 [](const auto& s) { return s.boardUnits.at(0).owner == Player::player1; }},
        ReadCase{"Player2OwnsSocket", R"({"id": "x", "socketedCards": [{"cardId": "a", "owner": "player2"}]})",
                 [](const auto& s) { return s.socketedCards.at(0).owner == Player::player2; }},
        ReadCase{"CellTruncatesTowardZero",
                 R"({"id": "x", "boardUnits": [{"position": {"row": 3.9, "col": -0.5}, "cardId": "a"}]})",
                 [](const auto& s) {
                   // 3.9 becomes 3 and -0.5 becomes 0. Rounding down would turn -0.5 into -1, and
                   // rounding to nearest would turn 3.9 into 4, so the pair tells truncation from
                   // both.
                   return s.boardUnits.at(0).position == Position{3, 0};
                 }},
        ReadCase{"FlowTruncates", R"({"id": "x", "playerFlow": 7.8})", [](const auto& s) { return s.playerFlow == 7; }},
        ReadCase{"NegativeGoldTruncatesTowardZero", R"({"id": "x", "aiGold": -2.5})",
                 [](const auto& s) { return s.aiGold == -2; }},
        ReadCase{"SlotIndexTruncates", R"({"id": "x", "socketedCards": [{"cardId": "a", "slotIndex": 2.6}]})",
                 [](const auto& s) { return s.socketedCards.at(0).slotIndex == 2; }},
        ReadCase{"SocketDefaults", R"({"id": "x", "socketedCards": [{"cardId": "a"}]})",
                 [](const auto& s) {
                   // Three defaults that differ in kind: the slot is unset rather than 0, the card
                   // lies face down, and it is enabled.
                   const ScenarioSocketCard& card = s.socketedCards.at(0);
                   return !card.slotIndex && !card.isFaceUp && card.isEnabled;
                 }},
        ReadCase{"EmptyHandListIsEmpty", R"({"id": "x", "playerHandCardIds": []})",
                 [](const auto& s) { return s.playerHandCardIds.empty(); }},
        ReadCase{
            "NullKeysTakeDefaults",
            R"({"id": "x", "playerHandCardIds": null, "aiSettings": null, "story": null, "aiCastlePos": null})",
            [](const auto& s) { return s.playerHandCardIds.empty() && !s.aiSettings && !s.story && !s.aiCastlePos; }},
        ReadCase{
            "BoardSizesTruncate", R"({"id": "x", "customBoardWidth": 9.5, "customBoardHeight": 11})",
            [](const auto& s) { return s.customBoardWidth == 9 && s.customBoardHeight == 11 && !s.customBoardSize; }},
        // The smallest boards that hold both deployment zones, and the largest side, still read.
        ReadCase{"SmallestBoardsRead",
                 R"({"id": "x", "customBoardSize": 6, "customBoardWidth": 5, "customBoardHeight": 6})",
                 [](const auto& s) {
                   // Each value sits on its lower limit. The malformed table holds the neighbours
                   // one step below: size 5, width 4 and height 5 are refused.
                   return s.customBoardSize == 6 && s.customBoardWidth == 5 && s.customBoardHeight == 6;
                 }},
        ReadCase{"LargestBoardsRead",
                 R"({"id": "x", "customBoardSize": 64.9, "customBoardWidth": 64, "customBoardHeight": 64})",
                 [](const auto& s) {
                   // 64.9 passes because the range is applied to the truncated value, 64. The
                   // malformed table shows 65 being refused, so the upper limit lies exactly
                   // between these two rows.
                   return s.customBoardSize == 64 && s.customBoardWidth == 64 && s.customBoardHeight == 64;
                 }},
        ReadCase{"SettingsAreRead", R"({"id": "x", "aiSettings": {"useScriptedAI": true}})",
                 [](const auto& s) { return s.aiSettings && s.aiSettings->useScriptedAI; }}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the failing table: a JSON text and the path the type error must name. Members are
// joined by dots and list entries carry a zero-based index, as in boardUnits[0].position.col.
struct MalformedCase {
  const char* name;
  const char* file;
  const char* path;
  // Same purpose as the printer of ReadCase: a failing row is reported by its name instead of its
  // bytes.
  friend void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }
};

// Kept apart from the lenient fixture because a fixture class is bound to one parameter type.
class ScenarioDefinitionMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Comparing the path, not merely the fact of an error, makes sure the right member was rejected.
// The lambda needs no capture because GetParam is a static member.
TEST_P(ScenarioDefinitionMalformed, AWrongTypeFailsTheWholeFileAtTheNamedMember) {
  EXPECT_EQ(typeErrorPath([] { readScenario(GetParam().file); }), GetParam().path);
}

// The rows mark where leniency ends. Text is not converted to a number or a switch, so "7" fails
// for a flow and "false" for skipSetup. A number too large for an int is refused instead of
// truncated. An owner that is text but unknown reads as player1, yet the number 2 is an error.
// Inside aiSettings integers are strict: 250.5 fails for actionDelayMs, although 7.8 is accepted
// for the top-level playerFlow. The path names the innermost member at fault, so a cell without a
// column fails at position.col, not at position.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioDefinitionMalformed,
    ::testing::Values(
        MalformedCase{"MissingId", R"({})", "id"}, MalformedCase{"NullId", R"({"id": null})", "id"},
        MalformedCase{"NumericId", R"({"id": 5})", "id"},
        MalformedCase{"NumericName", R"({"id": "x", "name": 5})", "name"},
        MalformedCase{"TextFlow", R"({"id": "x", "playerFlow": "7"})", "playerFlow"},
        MalformedCase{"TurnBeyondIntRange", R"({"id": "x", "startTurnNumber": 3000000000})", "startTurnNumber"},
        MalformedCase{"FlowBeyondIntRange", R"({"id": "x", "aiFlow": 1e300})", "aiFlow"},
        // A board of no tiles, or one that would not fit the screen and the engine, is refused.
        MalformedCase{"NegativeBoard", R"({"id": "x", "customBoardSize": -5})", "customBoardSize"},
        MalformedCase{"BoardOfNoTiles", R"({"id": "x", "customBoardSize": 0})", "customBoardSize"},
        MalformedCase{"BoardWithoutRoomForBothZones", R"({"id": "x", "customBoardSize": 5})", "customBoardSize"},
        MalformedCase{"BoardBeyondTheScreen", R"({"id": "x", "customBoardSize": 65})", "customBoardSize"},
        MalformedCase{"BoardOfAHundredThousand", R"({"id": "x", "customBoardSize": 100000})", "customBoardSize"},
        MalformedCase{"BoardOfTheLargestInt", R"({"id": "x", "customBoardSize": 2147483647})", "customBoardSize"},
        MalformedCase{"NarrowerThanTheZones", R"({"id": "x", "customBoardWidth": 4})", "customBoardWidth"},
        MalformedCase{"WiderThanTheScreen", R"({"id": "x", "customBoardWidth": 100000})", "customBoardWidth"},
        MalformedCase{"ZonesOverlapping", R"({"id": "x", "customBoardHeight": 5})", "customBoardHeight"},
        MalformedCase{"NegativeHeight", R"({"id": "x", "customBoardHeight": -3})", "customBoardHeight"},
        MalformedCase{"TextSwitch", R"({"id": "x", "skipSetup": "false"})", "skipSetup"},
        MalformedCase{"NumericSwitch", R"({"id": "x", "noCastle": 1})", "noCastle"},
        MalformedCase{"TextForCardList", R"({"id": "x", "playerHandCardIds": "card_a"})", "playerHandCardIds"},
        // A card id that is not text is refused here rather than when the hand is dealt.
        MalformedCase{"NumericCardId", R"({"id": "x", "playerHandCardIds": ["card_a", 3]})", "playerHandCardIds[1]"},
        MalformedCase{"NullCardId", R"({"id": "x", "randomDeckExclude": [null]})", "randomDeckExclude[0]"},
        MalformedCase{"NumberAsUnit", R"({"id": "x", "boardUnits": [5]})", "boardUnits[0]"},
        MalformedCase{"MapAsUnitList", R"({"id": "x", "boardUnits": {"cardId": "a"}})", "boardUnits"},
        MalformedCase{"UnitWithoutPosition", R"({"id": "x", "boardUnits": [{"cardId": "a"}]})",
                      "boardUnits[0].position"},
        MalformedCase{"UnitWithoutCardId", R"({"id": "x", "boardUnits": [{"position": {"row": 1, "col": 1}}]})",
                      "boardUnits[0].cardId"},
        MalformedCase{"CellWithoutCol", R"({"id": "x", "boardUnits": [{"position": {"row": 1}, "cardId": "a"}]})",
                      "boardUnits[0].position.col"},
        MalformedCase{"TextRow", R"({"id": "x", "boardUnits": [{"position": {"row": "1", "col": 1}, "cardId": "a"}]})",
                      "boardUnits[0].position.row"},
        MalformedCase{"NumericOwner",
                      R"({"id": "x", "boardUnits": [{"position": {"row": 1, "col": 1}, "cardId": "a", "owner": 2}]})",
                      "boardUnits[0].owner"},
        MalformedCase{"TextOverrideHp", R"({"id": "x", "boardUnits": [{"position": {"row": 1, "col": 1}, "cardId": "a",
                                                      "overrideHp": "5"}]})",
                      "boardUnits[0].overrideHp"},
        MalformedCase{"SocketWithoutCardId", R"({"id": "x", "socketedCards": [{"owner": "player2"}]})",
                      "socketedCards[0].cardId"},
        MalformedCase{"TextFaceUp", R"({"id": "x", "socketedCards": [{"cardId": "a", "isFaceUp": "yes"}]})",
                      "socketedCards[0].isFaceUp"},
        MalformedCase{"TileWithoutPosition", R"({"id": "x", "tileOverrides": [{"tileType": "water"}]})",
                      "tileOverrides[0].position"},
        MalformedCase{"ListAsCell", R"({"id": "x", "playerChampionPos": [14, 7]})", "playerChampionPos"},
        MalformedCase{"FlagAsCol", R"({"id": "x", "aiCastlePos": {"row": 0, "col": true}})", "aiCastlePos.col"},
        MalformedCase{"TextSettings", R"({"id": "x", "aiSettings": "scripted"})", "aiSettings"},
        MalformedCase{"FractionalDelay", R"({"id": "x", "aiSettings": {"actionDelayMs": 250.5}})",
                      "aiSettings.actionDelayMs"},
        MalformedCase{"FractionalScriptCell",
                      R"({"id": "x", "aiSettings": {"player2Actions": [{"targetPosition": {"row": 2.0, "col": 1}}]}})",
                      "aiSettings.player2Actions[0].targetPosition.row"},
        MalformedCase{"ListAsStory", R"({"id": "x", "story": ["won"]})", "story"},
        MalformedCase{"TextStoryFlow", R"({"id": "x", "story": {"playerFlow": "x"}})", "story.playerFlow"},
        MalformedCase{"TextStoryFlags", R"({"id": "x", "story": {"onWinFlags": "won"}})", "story.onWinFlags"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every field away from its default, so a round trip that drops or swaps a field shows.
ScenarioDefinition fullScenario() {
  // Designated initialisers must follow the declaration order of the struct, so a new field goes
  // in at its declared place. Neighbouring fields of one type mostly get different values, such as
  // flows 3 and 12 or gold 5 and 7, because equal values would hide a swap. The second unit leaves
  // its optional parts unset, so the list mixes a full entry with a sparse one.
  return ScenarioDefinition{
      .id = "full",
      .name = "Everything at once",
      .description = "Every field set",
      .category = "Sockets",
      .startPhase = GamePhase::battlePhase,
      .startTurnNumber = 4,
      .playerFlow = 3,
      .aiFlow = 12,
      .playerGold = 5,
      .aiGold = 7,
      .playerHandCardIds = {"spell_fireball", "unit_squire"},
      .aiHandCardIds = {"unit_archer"},
      .playerScrapCardIds = {"unit_squire"},
      .aiScrapCardIds = {"spell_heal"},
      .boardUnits = {ScenarioUnit{.position = {7, 7},
                                  .cardId = "unit_knight",
                                  .owner = Player::player2,
                                  .overrideHp = 2,
                                  .equippedItemIds = {"item_sword"}},
                     ScenarioUnit{.position = {8, 7}, .cardId = "unit_squire"}},
      .socketedCards = {ScenarioSocketCard{
          .cardId = "trap_snare", .owner = Player::player2, .slotIndex = 4, .isFaceUp = true, .isEnabled = false}},
      .tileOverrides = {ScenarioTileOverride{.position = {6, 6}, .tileType = TileType::water}},
      .skipSetup = false,
      .playerChampionPos = Position{14, 7},
      .playerCastlePos = Position{14, 8},
      .aiChampionPos = Position{0, 7},
      .aiCastlePos = Position{0, 6},
      .aiEnabled = true,
      .autoAdvancePhase = true,
      .neverComplete = true,
      .noCastle = true,
      .playerAsChampion = true,
      .customBoardSize = 9,
      .customBoardWidth = 9,
      .customBoardHeight = 11,
      .customMap = true,
      .playerChampionCardId = "hero_king_clubs",
      .championEquipmentIds = {"equip_crown"},
      .pvpStandard = true,
      .randomDeck = true,
      .randomDeckExclude = {"hero_queen_cups"},
      .aiSettings = ScenarioAISettings::focusLowHp(),
      .story = ScenarioStoryMeta{.opponentCharacterId = "vessa",
                                 .background = "forest",
                                 .music = "battle_theme",
                                 .introText = "Hold the bridge.",
                                 .onWinFlags = {"bridge_held"},
                                 .onLoseFlags = {"bridge_lost"},
                                 .onWinVars = {"trust += 1"},
                                 .onLoseVars = {"trust -= 1"},
                                 .requiredCondition = "chapter >= 2",
                                 .playerFlow = 6,
                                 .opponentFlow = 8,
                                 .forceStartingHand = {"unit_squire"}},
  };
}

// Complements the minimal-file test: there nearly every key is left out, here none may be. A field
// added to the record has to be added to fullScenario and to this key list as well.
TEST(ScenarioDefinition, AFullRecordWritesEveryKeyInFieldOrderAndReadsBackEqual) {
  const ScenarioDefinition s = fullScenario();
  const Json json = s.toJson();
  // The comparison is ordered, so a key that moves fails as surely as one that is missing. That
  // keeps the written text stable for the same record.
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{
                              "id",
                              "name",
                              "description",
                              "category",
                              "startPhase",
                              "startTurnNumber",
                              "playerFlow",
                              "aiFlow",
                              "playerGold",
                              "aiGold",
                              "playerHandCardIds",
                              "aiHandCardIds",
                              "playerScrapCardIds",
                              "aiScrapCardIds",
                              "boardUnits",
                              "socketedCards",
                              "tileOverrides",
                              "skipSetup",
                              "playerChampionPos",
                              "playerCastlePos",
                              "aiChampionPos",
                              "aiCastlePos",
                              "aiEnabled",
                              "autoAdvancePhase",
                              "neverComplete",
                              "noCastle",
                              "playerAsChampion",
                              "customBoardSize",
                              "customBoardWidth",
                              "customBoardHeight",
                              "customMap",
                              "playerChampionCardId",
                              "championEquipmentIds",
                              "pvpStandard",
                              "randomDeck",
                              "randomDeckExclude",
                              "aiSettings",
                              "story",
                          }));
  // The phase is written by its name. A number would not survive the trip, since the reader takes
  // a numeric phase as mainPhase.
  EXPECT_EQ(json["startPhase"], "battlePhase");
  // The nested block follows the same rule as the outer record. Its playerFlow is separate from
  // the scenario's own: fullScenario sets 6 here and 3 outside.
  EXPECT_EQ(keysOf(json["story"]),
            (std::vector<std::string>{"opponentCharacterId", "background", "music", "introText", "onWinFlags",
                                      "onLoseFlags", "onWinVars", "onLoseVars", "requiredCondition", "playerFlow",
                                      "opponentFlow", "forceStartingHand"}));
  // Checking the keys does not check the values; this comparison does, for both the writer and the
  // reader.
  EXPECT_EQ(roundTrip(s), s);
}

// Unlike the scenario itself, its parts write the owner, the tile type and the card switches even
// at their defaults. Only what is unset drops out. Comparing the dumped text pins key order and
// values together.
TEST(ScenarioDefinition, PartsWriteTheirFixedKeysEvenAtDefaults) {
  const ScenarioUnit unit{.position = {2, 3}, .cardId = "unit_squire"};
  // The hit point override and the equipped items are not set on this unit, so neither key appears
  // in the text.
  EXPECT_EQ(unit.toJson().dump(), R"({"position":{"row":2,"col":3},"cardId":"unit_squire","owner":"player1"})");
  const ScenarioSocketCard card{.cardId = "trap_snare"};
  // There is no slotIndex key because the slot is unset. Writing 0 instead would read back as a
  // real slot.
  EXPECT_EQ(card.toJson().dump(), R"({"cardId":"trap_snare","owner":"player1","isFaceUp":false,"isEnabled":true})");
  const ScenarioTileOverride tile{.position = {4, 5}};
  EXPECT_EQ(tile.toJson().dump(), R"({"position":{"row":4,"col":5},"tileType":"grass"})");
}

// Since the default is true, false is the value that carries information. Writing the key only
// when the switch is on, as for an ordinary switch, would lose it.
TEST(ScenarioDefinition, SkipSetupIsWrittenOnlyWhenOff) {
  ScenarioDefinition s{.id = "x", .name = "x"};
  EXPECT_FALSE(s.toJson().contains("skipSetup"));
  s.skipSetup = false;
  EXPECT_EQ(s.toJson()["skipSetup"], false);
  // If the writer left out the false value, the reader would fill in true and this line would
  // fail.
  EXPECT_FALSE(roundTrip(s).skipSetup);
}

// Covers the one case here where a round trip does not give back an equal record: a story block
// that is present but holds nothing becomes no block at all.
TEST(ScenarioDefinition, AnEmptyStoryBlockIsNotWrittenAndReadsBackAsNoBlock) {
  const ScenarioDefinition s{.id = "x", .name = "x", .story = ScenarioStoryMeta{}};
  EXPECT_TRUE(s.story->isEmpty());
  EXPECT_FALSE(s.toJson().contains("story"));
  EXPECT_EQ(roundTrip(s).story, std::nullopt);
  // The reader keeps a block that the file contains, even when nothing in it differs from the
  // defaults. The collapse to no block therefore happens on writing, not on reading.
  EXPECT_EQ(readScenario(R"({"id": "x", "story": {"onWinFlags": []}})").story, ScenarioStoryMeta{});

  // A single value keeps the block.
  const ScenarioDefinition withFlow{.id = "x", .name = "x", .story = ScenarioStoryMeta{.opponentFlow = 4}};
  // One set value is enough to make the block count as filled. A field that isEmpty overlooked
  // would vanish on writing whenever it was the only one set.
  EXPECT_FALSE(withFlow.story->isEmpty());
  // Keys at their defaults are left out inside the block too, so the single value stands alone.
  EXPECT_EQ(withFlow.toJson()["story"].dump(), R"({"opponentFlow":4})");
  EXPECT_EQ(roundTrip(withFlow), withFlow);
}

// The two cell forms differ deliberately: the scenario's own cells take any number, truncated, and
// are written "row" first; the cells of scripted steps and conditions take integers only and are
// written "col" first. A fix that unifies them would change what existing battle files mean.
TEST(ScenarioDefinition, ScenarioCellsAndScriptCellsKeepTheirOwnForms) {
  // 2.0 is accepted as row 2 here. The next check feeds the same number to a scripted step and
  // expects a failure.
  EXPECT_EQ(readScenario(R"({"id": "x", "boardUnits": [{"position": {"row": 2.0, "col": 1}, "cardId": "a"}]})")
                .boardUnits.at(0)
                .position,
            (Position{2, 1}));
  // The column 1 is a plain integer and passes, so the error lands on the row. Written as 2.0 it
  // is refused although its value is whole.
  EXPECT_EQ(typeErrorPath([] {
              readScenario(R"({"id": "x", "aiSettings": {"player2Actions": [
                {"type": "move", "targetPosition": {"row": 2.0, "col": 1}}]}})");
            }),
            "aiSettings.player2Actions[0].targetPosition.row");

  // Both writers get the same cell, row 2 and column 1, so the two texts differ in key order
  // alone.
  EXPECT_EQ(scenarioPosToJson({2, 1}).dump(), R"({"row":2,"col":1})");
  EXPECT_EQ(ScenarioAction::move({2, 1}).toJson()["targetPosition"].dump(), R"({"col":1,"row":2})");
  // The reader looks the members up by key, so a cell with "col" first gives the same position.
  // Order matters for the written text, not for reading.
  EXPECT_EQ(scenarioPosFromJson(parseJson(R"({"col": 1, "row": 2})")), (Position{2, 1}));
}

// Tests the conversion directly, without a surrounding file. Text other than "player2", and no
// text at all, falls to the first side, so a misspelt owner gives no error.
TEST(ScenarioDefinition, OnlyTheExactTextPlayer2NamesTheSecondSide) {
  EXPECT_EQ(scenarioPlayerFromJson("player2"), Player::player2);
  EXPECT_EQ(scenarioPlayerFromJson("player1"), Player::player1);
  EXPECT_EQ(scenarioPlayerFromJson("PLAYER2"), Player::player1);
  // An empty optional stands for a file entry without an owner.
  EXPECT_EQ(scenarioPlayerFromJson(std::nullopt), Player::player1);
}

}  // namespace
}  // namespace zv
