/*
 * Converts prepared match starts between JSON objects and the record types, one fromJson and
 * toJson pair per type. ScenarioDefinition::fromJson is the entry for a whole record and hands
 * nested lists and blocks to the smaller types' readers; toJson walks the same tree the other way.
 * The small read helpers narrow numbers and parse cells, while the put helpers leave a key out
 * when its value is what the reader would supply anyway. The two directions therefore depend on
 * each other: a default changed on one side has to change on the other.
 */
#include "scenarios/definitions/scenario_base.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "game/core/board/board_queries.h"
#include "scenarios/scenario_json.h"

namespace zv {
namespace {

using scenario_json::fitInt;

// The fallback goes through fitInt just like a number that was read, so both paths yield a plain
// int.
int truncatedInt(const JsonReader& r, std::string_view key, int fallback) {
  return fitInt(r, key, r.integer(key, fallback));
}

// An absent key stays unset instead of becoming a number, which lets callers tell "not given" from
// 0.
std::optional<int> optionalTruncatedInt(const JsonReader& r, std::string_view key) {
  return fitInt(r, key, r.optionalInt(key));
}

// A custom board side, read only within the boards a match can be played on: a battle file asking
// for a board of no tiles, or of more than the screen and the engine can hold, is refused.
std::optional<int> boardSide(const JsonReader& r, std::string_view key, int smallest) {
  // Narrowing comes before the range test, so the limits apply to the very number that will be
  // stored.
  const std::optional<int> side = optionalTruncatedInt(r, key);
  // Both limits are inclusive. An unset side skips the test and is returned unset, so leaving the
  // key out is no error.
  if (side && (*side < smallest || *side > kMaxBoardSide))
    throw JsonTypeError(r.recordName(), std::string(key), fmt::format("integer from {} to {}", smallest, kMaxBoardSide),
                        std::to_string(*side));
  return side;
}

// Passes scenarioPosFromJson as the cell parser, as optionalCell does, so required and optional
// cells follow the same rules.
Position requiredCell(const JsonReader& r, std::string_view key) {
  return scenario_json::requiredCell(r, key, scenarioPosFromJson);
}

std::optional<Position> optionalCell(const JsonReader& r, std::string_view key) {
  return scenario_json::optionalCell(r, key, scenarioPosFromJson);
}

// A missing "owner" arrives as an unset optional, which scenarioPlayerFromJson turns into player
// 1.
Player readOwner(const JsonReader& r) { return scenarioPlayerFromJson(r.optionalText("owner")); }

// Tests whether a value is present, not what it holds: a text that is set but empty is still
// written.
void putText(Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

// A stored 0 is written and only an unset value is dropped, so an overrideHp of 0 survives writing
// and reading.
void putInt(Json& out, const char* key, const std::optional<int>& value) {
  if (value) out[key] = *value;
}

// Dropping an empty list loses nothing, because the reader turns a missing key back into an empty
// list.
void putList(Json& out, const char* key, const std::vector<std::string>& values) {
  if (!values.empty()) out[key] = values;
}

// The same rule as putList for lists of records, whose elements are converted by recordListToJson.
template <typename R>
void putRecords(Json& out, const char* key, const std::vector<R>& records) {
  if (!records.empty()) out[key] = recordListToJson(records);
}

void putCell(Json& out, const char* key, const std::optional<Position>& cell) {
  if (cell) out[key] = scenarioPosToJson(*cell);
}

// Fits only switches whose default is false. One that defaults to true would lose its false here
// and come back as true, which is why skipSetup is written by hand.
void putSwitch(Json& out, const char* key, bool on) {
  if (on) out[key] = true;
}

}  // namespace

// Both coordinates are required, so a half-given cell is not completed with a 0.
Position scenarioPosFromJson(const Json& cell) {
  const JsonReader r(cell, "cell");
  const int row = fitInt(r, "row", r.requiredInt("row"));
  const int col = fitInt(r, "col", r.requiredInt("col"));
  return Position{row, col};
}

Json scenarioPosToJson(const Position& cell) { return Json{{"row", cell.row}, {"col", cell.col}}; }

// Comparing an unset optional with a text is simply false, so no separate check is needed. The
// match is case-sensitive: "Player2" gives player 1.
Player scenarioPlayerFromJson(const std::optional<std::string>& text) {
  return text == "player2" ? Player::player2 : Player::player1;
}

// The initializers run in the order written, so when several members are wrong, the first in this
// order is the one reported.
ScenarioUnit ScenarioUnit::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioUnit");
  return ScenarioUnit{
      .position = requiredCell(r, "position"),
      .cardId = r.requiredText("cardId"),
      .owner = readOwner(r),
      .overrideHp = optionalTruncatedInt(r, "overrideHp"),
      .equippedItemIds = r.textList("equippedItemIds"),
  };
}

// Position, card and owner are written even when the owner is the default player 1; only the hit
// points and the items can be left out.
Json ScenarioUnit::toJson() const {
  Json out{{"position", scenarioPosToJson(position)}, {"cardId", cardId}, {"owner", kPlayerTable.name(owner)}};
  putInt(out, "overrideHp", overrideHp);
  putList(out, "equippedItemIds", equippedItemIds);
  return out;
}

// The fallbacks repeat the member initializers (face down, enabled), so a card read from a short
// object equals one built in code with the same id.
ScenarioSocketCard ScenarioSocketCard::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioSocketCard");
  return ScenarioSocketCard{
      .cardId = r.requiredText("cardId"),
      .owner = readOwner(r),
      .slotIndex = optionalTruncatedInt(r, "slotIndex"),
      .isFaceUp = r.flag("isFaceUp", false),
      .isEnabled = r.flag("isEnabled", true),
  };
}

// Both switches are written even at their defaults, unlike those of ScenarioDefinition. An unset
// slot leaves its key out, so "first empty slot" is not turned into a fixed slot.
Json ScenarioSocketCard::toJson() const {
  Json out{{"cardId", cardId}, {"owner", kPlayerTable.name(owner)}};
  putInt(out, "slotIndex", slotIndex);
  out["isFaceUp"] = isFaceUp;
  out["isEnabled"] = isEnabled;
  return out;
}

// Names are looked up in kTileTypeTable, the table toJson writes from. Renaming an entry there
// would make files holding the old name read as grass.
ScenarioTileOverride ScenarioTileOverride::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioTileOverride");
  return ScenarioTileOverride{
      .position = requiredCell(r, "position"),
      .tileType = scenario_json::enumByName(r, "tileType", kTileTypeTable, TileType::grass),
  };
}

Json ScenarioTileOverride::toJson() const {
  return Json{{"position", scenarioPosToJson(position)}, {"tileType", kTileTypeTable.name(tileType)}};
}

// No key is required here: an empty object gives a block for which isEmpty() is true.
ScenarioStoryMeta ScenarioStoryMeta::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioStoryMeta");
  return ScenarioStoryMeta{
      .opponentCharacterId = r.optionalText("opponentCharacterId"),
      .background = r.optionalText("background"),
      .music = r.optionalText("music"),
      .introText = r.optionalText("introText"),
      .onWinFlags = r.textList("onWinFlags"),
      .onLoseFlags = r.textList("onLoseFlags"),
      .onWinVars = r.textList("onWinVars"),
      .onLoseVars = r.textList("onLoseVars"),
      .requiredCondition = r.optionalText("requiredCondition"),
      .playerFlow = optionalTruncatedInt(r, "playerFlow"),
      .opponentFlow = optionalTruncatedInt(r, "opponentFlow"),
      .forceStartingHand = r.textList("forceStartingHand"),
  };
}

// Starts from an explicit object, so a block with nothing set still becomes {}.
Json ScenarioStoryMeta::toJson() const {
  Json out = Json::object();
  putText(out, "opponentCharacterId", opponentCharacterId);
  putText(out, "background", background);
  putText(out, "music", music);
  putText(out, "introText", introText);
  putList(out, "onWinFlags", onWinFlags);
  putList(out, "onLoseFlags", onLoseFlags);
  putList(out, "onWinVars", onWinVars);
  putList(out, "onLoseVars", onLoseVars);
  putText(out, "requiredCondition", requiredCondition);
  putInt(out, "playerFlow", playerFlow);
  putInt(out, "opponentFlow", opponentFlow);
  putList(out, "forceStartingHand", forceStartingHand);
  return out;
}

// Has to name every field of the block. A new field missing here would let
// ScenarioDefinition::toJson drop a story block that holds nothing else. A Flow value of 0 counts
// as set.
bool ScenarioStoryMeta::isEmpty() const {
  return !opponentCharacterId && !background && !music && !introText && onWinFlags.empty() && onLoseFlags.empty() &&
         onWinVars.empty() && onLoseVars.empty() && !requiredCondition && !playerFlow && !opponentFlow &&
         forceStartingHand.empty();
}

// Fills a default record member by member. The fallbacks given here are the values toJson compares
// against when it decides what to leave out.
ScenarioDefinition ScenarioDefinition::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioDefinition");
  ScenarioDefinition s;
  s.id = r.requiredText("id");
  // The id must be read first because it stands in for a missing name: a record with only the id
  // "duel" is also named "duel".
  s.name = r.text("name", s.id);
  s.description = r.text("description", "");
  s.category = r.text("category", "General");
  s.startPhase = scenario_json::enumByName(r, "startPhase", kGamePhaseTable, GamePhase::mainPhase);
  s.startTurnNumber = truncatedInt(r, "startTurnNumber", 1);
  s.playerFlow = truncatedInt(r, "playerFlow", 10);
  s.aiFlow = truncatedInt(r, "aiFlow", 10);
  s.playerGold = truncatedInt(r, "playerGold", 0);
  s.aiGold = truncatedInt(r, "aiGold", 0);
  s.playerHandCardIds = r.textList("playerHandCardIds");
  s.aiHandCardIds = r.textList("aiHandCardIds");
  s.playerScrapCardIds = r.textList("playerScrapCardIds");
  s.aiScrapCardIds = r.textList("aiScrapCardIds");
  s.boardUnits = r.recordList<ScenarioUnit>("boardUnits");
  s.socketedCards = r.recordList<ScenarioSocketCard>("socketedCards");
  s.tileOverrides = r.recordList<ScenarioTileOverride>("tileOverrides");
  s.skipSetup = r.flag("skipSetup", true);
  s.playerChampionPos = optionalCell(r, "playerChampionPos");
  s.playerCastlePos = optionalCell(r, "playerCastlePos");
  s.aiChampionPos = optionalCell(r, "aiChampionPos");
  s.aiCastlePos = optionalCell(r, "aiCastlePos");
  s.aiEnabled = r.flag("aiEnabled", false);
  s.autoAdvancePhase = r.flag("autoAdvancePhase", false);
  s.neverComplete = r.flag("neverComplete", false);
  s.noCastle = r.flag("noCastle", false);
  s.playerAsChampion = r.flag("playerAsChampion", false);
  // One number serves as both width and height, so it must satisfy the larger of the two minimums.
  // With minimums of 6 and 8, a square side of 7 would be refused.
  s.customBoardSize = boardSide(r, "customBoardSize", std::max(kMinBoardWidth, kMinBoardHeight));
  s.customBoardWidth = boardSide(r, "customBoardWidth", kMinBoardWidth);
  s.customBoardHeight = boardSide(r, "customBoardHeight", kMinBoardHeight);
  s.customMap = r.flag("customMap", false);
  s.playerChampionCardId = r.optionalText("playerChampionCardId");
  s.championEquipmentIds = r.textList("championEquipmentIds");
  s.pvpStandard = r.flag("pvpStandard", false);
  s.randomDeck = r.flag("randomDeck", false);
  s.randomDeckExclude = r.textList("randomDeckExclude");
  s.aiSettings = r.optionalRecord<ScenarioAISettings>("aiSettings");
  s.story = r.optionalRecord<ScenarioStoryMeta>("story");
  return s;
}

// The constants compared here must equal the fallbacks in fromJson. A playerFlow of 10 is left out
// and read back as 10; if only the reader's fallback became 12, the same record would come back
// with 12.
Json ScenarioDefinition::toJson() const {
  Json out{{"id", id}, {"name", name}, {"description", description}};
  if (category != "General") out["category"] = category;
  if (startPhase != GamePhase::mainPhase) out["startPhase"] = kGamePhaseTable.name(startPhase);
  if (startTurnNumber != 1) out["startTurnNumber"] = startTurnNumber;
  if (playerFlow != 10) out["playerFlow"] = playerFlow;
  if (aiFlow != 10) out["aiFlow"] = aiFlow;
  if (playerGold != 0) out["playerGold"] = playerGold;
  if (aiGold != 0) out["aiGold"] = aiGold;
  putList(out, "playerHandCardIds", playerHandCardIds);
  putList(out, "aiHandCardIds", aiHandCardIds);
  putList(out, "playerScrapCardIds", playerScrapCardIds);
  putList(out, "aiScrapCardIds", aiScrapCardIds);
  putRecords(out, "boardUnits", boardUnits);
  putRecords(out, "socketedCards", socketedCards);
  putRecords(out, "tileOverrides", tileOverrides);
  // The default is true, so only false needs writing.
  if (!skipSetup) out["skipSetup"] = false;
  putCell(out, "playerChampionPos", playerChampionPos);
  putCell(out, "playerCastlePos", playerCastlePos);
  putCell(out, "aiChampionPos", aiChampionPos);
  putCell(out, "aiCastlePos", aiCastlePos);
  putSwitch(out, "aiEnabled", aiEnabled);
  putSwitch(out, "autoAdvancePhase", autoAdvancePhase);
  putSwitch(out, "neverComplete", neverComplete);
  putSwitch(out, "noCastle", noCastle);
  putSwitch(out, "playerAsChampion", playerAsChampion);
  putInt(out, "customBoardSize", customBoardSize);
  putInt(out, "customBoardWidth", customBoardWidth);
  putInt(out, "customBoardHeight", customBoardHeight);
  putSwitch(out, "customMap", customMap);
  putText(out, "playerChampionCardId", playerChampionCardId);
  putList(out, "championEquipmentIds", championEquipmentIds);
  putSwitch(out, "pvpStandard", pvpStandard);
  putSwitch(out, "randomDeck", randomDeck);
  putList(out, "randomDeckExclude", randomDeckExclude);
  if (aiSettings) out["aiSettings"] = aiSettings->toJson();
  // An empty block is dropped, so it comes back as no story at all instead of an empty one.
  if (story && !story->isEmpty()) out["story"] = story->toJson();
  return out;
}

}  // namespace zv
