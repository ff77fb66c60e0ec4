#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/core/models/tile_type.h"
#include "scenarios/scenario_action.h"

// A prepared start of a match: hands and scrap piles, units, socketed cards and changed tiles on
// the board, champions and castles, the starting phase, turn, Flow and gold, set-up and board
// switches, a scripted opponent and story metadata. Built-in lists build these records in code;
// battle files hold the same record as one JSON object. A record never changes once built, so one
// record serves any number of matches. Player 1 is the side the keys call "player", player 2 the
// side they call "ai" ("opponent" in the story block).
namespace zv {

// One unit the scenario places, anchored at `position`.
struct ScenarioUnit {
  Position position{};
  // A card the pool lacks places nothing.
  std::string cardId{};
  Player owner = Player::player1;
  // Replaces the card's hit points as the unit's current ones.
  std::optional<int> overrideHp{};
  // Equipped when the unit is placed, where it can take them.
  std::vector<std::string> equippedItemIds{};

  static ScenarioUnit fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ScenarioUnit&) const = default;
};

// One card put into a socket slot.
struct ScenarioSocketCard {
  std::string cardId{};
  Player owner = Player::player1;
  // 0 to 4; unset takes the side's first empty slot. Another value, or a filled slot, puts nothing in.
  std::optional<int> slotIndex{};
  bool isFaceUp = false;
  bool isEnabled = true;

  static ScenarioSocketCard fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ScenarioSocketCard&) const = default;
};

// One tile whose type changes; a cell the board lacks is left alone.
struct ScenarioTileOverride {
  Position position{};
  TileType tileType = TileType::grass;

  static ScenarioTileOverride fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ScenarioTileOverride&) const = default;
};

// The story block of a story battle. Only the win and loss lists and, in a battle on the normal
// set-up, the Flow values and the forced hand reach the game; the rest is kept and written back.
struct ScenarioStoryMeta {
  std::optional<std::string> opponentCharacterId{};
  std::optional<std::string> background{};
  std::optional<std::string> music{};
  std::optional<std::string> introText{};
  std::vector<std::string> onWinFlags{};
  std::vector<std::string> onLoseFlags{};
  // Story variable changes in the story's set-variable form.
  std::vector<std::string> onWinVars{};
  std::vector<std::string> onLoseVars{};
  std::optional<std::string> requiredCondition{};
  std::optional<int> playerFlow{};
  std::optional<int> opponentFlow{};
  // A list that is not empty replaces player 1's hand.
  std::vector<std::string> forceStartingHand{};

  static ScenarioStoryMeta fromJson(const Json& json);
  Json toJson() const;
  // Nothing set and every list empty: such a block is not written.
  bool isEmpty() const;
  bool operator==(const ScenarioStoryMeta&) const = default;
};

struct ScenarioDefinition {
  // The library returns the first record with a given id.
  std::string id{};
  std::string name{};
  std::string description{};
  std::string category = "General";
  // `battlePhase` also builds the battle order when the scenario is applied.
  GamePhase startPhase = GamePhase::mainPhase;
  int startTurnNumber = 1;
  int playerFlow = 10;
  int aiFlow = 10;
  int playerGold = 0;
  int aiGold = 0;
  // The dealt hands are replaced by these, so an empty list leaves a hand empty.
  std::vector<std::string> playerHandCardIds{};
  std::vector<std::string> aiHandCardIds{};
  std::vector<std::string> playerScrapCardIds{};
  std::vector<std::string> aiScrapCardIds{};
  std::vector<ScenarioUnit> boardUnits{};
  std::vector<ScenarioSocketCard> socketedCards{};
  std::vector<ScenarioTileOverride> tileOverrides{};
  // The setup phase's champion and castle placement is skipped.
  bool skipSetup = true;
  // Unset places no champion or castle for that side.
  std::optional<Position> playerChampionPos{};
  std::optional<Position> playerCastlePos{};
  std::optional<Position> aiChampionPos{};
  std::optional<Position> aiCastlePos{};
  // Whether a computer side without a scripted opponent plays its units' battle turns.
  bool aiEnabled = false;
  // Kept and written back; nothing reads it.
  bool autoAdvancePhase = false;
  // A sandbox, tagged so in the scenario browser.
  bool neverComplete = false;
  bool noCastle = false;
  // Kept and written back; nothing reads it.
  bool playerAsChampion = false;
  // The board fields reach the match only when `pvpStandard` is false. A battle file's sides lie
  // within kMinBoardWidth / kMinBoardHeight (a square side within both) and kMaxBoardSide.
  std::optional<int> customBoardSize{};
  std::optional<int> customBoardWidth{};
  std::optional<int> customBoardHeight{};
  // A blank map of the custom size instead of the standard map.
  bool customMap = false;
  // Forces the champion card of the local player's side.
  std::optional<std::string> playerChampionCardId{};
  // Their stat changes and abilities go to the local player's champion.
  std::vector<std::string> championEquipmentIds{};
  // The match keeps its normal board, decks and set-up; only the story block's Flow values and
  // forced hand are applied.
  bool pvpStandard = false;
  // Kept and written back; nothing reads it.
  bool randomDeck = false;
  // Left out of the random champion choice and of random decks.
  std::vector<std::string> randomDeckExclude{};
  std::optional<ScenarioAISettings> aiSettings{};
  std::optional<ScenarioStoryMeta> story{};

  // The battle-file reader. A wrong JSON type anywhere fails the whole record with a JsonTypeError
  // naming the member; a missing or null key takes its default, and a phase or tile name that
  // matches nothing takes `mainPhase` or `grass`. Card ids are not looked up here.
  static ScenarioDefinition fromJson(const Json& json);
  // Only what differs from the reader's defaults, keys in field order; "id", "name" and
  // "description" always.
  Json toJson() const;
  bool operator==(const ScenarioDefinition&) const = default;
};

// Scenarios are shared read-only between the library and every match that plays one.
using ScenarioRef = std::shared_ptr<const ScenarioDefinition>;

// A cell object of the scenario record: "row" and "col" may be any numbers, truncated toward zero.
Position scenarioPosFromJson(const Json& cell);
// Written "row" first, then "col".
Json scenarioPosToJson(const Position& cell);
// Exactly "player2" gives player 2; anything else, none included, gives player 1.
Player scenarioPlayerFromJson(const std::optional<std::string>& text);

}  // namespace zv
