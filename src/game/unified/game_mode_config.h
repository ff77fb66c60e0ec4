#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/enum_table.h"
#include "game/ai/ai_personality.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"
#include "scenarios/definitions/scenario_base.h"

namespace zv {

// How the two sides of a match reach each other: on this machine, through a LAN host or client,
// or through the online game server.
enum class NetworkMode { none, lanHost, lanClient, online };

inline constexpr auto kNetworkModeTable =
    makeEnumTable<NetworkMode, 4>("NetworkMode", {{{NetworkMode::none, "none"},
                                                   {NetworkMode::lanHost, "lanHost"},
                                                   {NetworkMode::lanClient, "lanClient"},
                                                   {NetworkMode::online, "online"}}});

// "NetworkMode.lanHost" and so on.
inline std::string networkModeText(NetworkMode mode) { return kNetworkModeTable.textForm(mode); }

// The arguments of `GameModeConfig::debugGameplay`: the computer's personality, the other side's
// fixed cards, which side the human plays and the human's own choices. Null cards and unset decks
// leave the choice to the match set-up.
struct DebugGameplayChoices {
  AIPersonalityRef personality{};
  CardRef opponentCastle{};
  CardRef opponentChampion{};
  std::optional<std::vector<CardRef>> opponentDeckCards{};
  CardRef opponentRelic{};
  Player humanPlayer = Player::player1;
  CardRef selectedCastle{};
  CardRef selectedChampion{};
  std::optional<std::vector<CardRef>> selectedDeckCards{};
  CardRef selectedRelic{};
  std::optional<std::string> championCardId{};
  std::vector<std::string> championEquipmentIds{};
};

// What `GameModeConfig::copyWith` may replace once a networked peer's choices are known. A null
// card or an unset value keeps the field as it was.
struct GameModeOverrides {
  std::optional<Player> localPlayer{};
  CardRef selectedChampion{};
  CardRef selectedCastle{};
  std::optional<std::vector<CardRef>> selectedDeckCards{};
  CardRef selectedRelic{};
  std::optional<std::string> p1ChampionId{};
  std::optional<std::string> p2ChampionId{};
  std::optional<std::string> p1CastleId{};
  std::optional<std::string> p2CastleId{};
  std::optional<std::vector<std::string>> p1DeckCardIds{};
  std::optional<std::vector<std::string>> p2DeckCardIds{};
  std::optional<std::string> p1RelicId{};
  std::optional<std::string> p2RelicId{};
};

// The description of one match that a host screen hands to the match controller: who plays each
// side (a person, the computer, a network peer), which personalities, whether it is a scenario, a
// story battle or a networked game, how the board is built, the cards chosen beforehand and how
// fast the overlays run. Built by one of the eight factories of `game_modes` and derived with
// `copyWith`; the controller keeps it const for the whole match. Null cards, personalities and
// scenario mean none.
struct GameModeConfig {
  // A person plays the side, at this machine or, in networked modes, at the peer.
  bool player1IsHuman = false;
  bool player2IsHuman = false;
  // The computer's personality when it plays that side.
  AIPersonalityRef player1Personality{};
  AIPersonalityRef player2Personality{};
  // The scenario or story battle places champions and castles itself.
  bool skipSetup = false;
  // The selection state watches only, once the set-up is over.
  bool spectatorMode = false;
  // Every overlay duration is divided by it: 2 halves them.
  double speedFactor = 1.0;
  // Applied to the match after the set-up.
  ScenarioRef scenario{};
  // A title beginning with "Story" runs the selection state in story mode.
  std::string title{};
  // The pre-battle intro starts right after initialisation.
  bool autoStart = true;
  // Random champions come only from one-cell hero cards.
  bool singleTileChampionsOnly = false;
  // A countdown to a new match starts at game over.
  bool autoRestart = false;
  // No castle is chosen or placed for either side.
  bool noCastle = false;
  // Each side plays the relic its deck names (`selectedRelic`, `opponentRelic`) and none when it
  // names none: no relic is dealt to fill the gap.
  bool relicsAsChosen = false;
  // The square size used where no width or height is given.
  std::optional<int> customBoardSize{};
  std::optional<int> customBoardWidth{};
  std::optional<int> customBoardHeight{};
  // A blank rectangle instead of the standard map, without starting walls.
  bool customMap = false;
  // Replaces the local side's champion.
  std::optional<std::string> championCardId{};
  // Their stat changes and abilities go to the local side's champion.
  std::vector<std::string> championEquipmentIds{};
  // The local side's choices.
  CardRef selectedChampion{};
  CardRef selectedCastle{};
  std::optional<std::vector<CardRef>> selectedDeckCards{};
  CardRef selectedRelic{};
  // The other side's fixed cards.
  CardRef opponentChampion{};
  CardRef opponentCastle{};
  std::optional<std::vector<CardRef>> opponentDeckCards{};
  CardRef opponentRelic{};
  NetworkMode networkMode = NetworkMode::none;
  // The LAN game host's port.
  std::optional<int> lanPort{};
  // The game server's address online; "connected" at a LAN client.
  std::optional<std::string> gameServerUrl{};
  // The peer's display name.
  std::optional<std::string> remotePlayerName{};
  // The local player's display name in networked modes.
  std::optional<std::string> username{};
  // The side this machine plays in a networked match.
  Player localPlayer = Player::player1;
  // The sides' cards as the host or server decided them. A pair with both ids present takes
  // precedence over the local and opponent choices of that kind. Decks are in draw order: the first
  // four ids are the opening hand.
  std::optional<std::string> p1ChampionId{};
  std::optional<std::string> p2ChampionId{};
  std::optional<std::string> p1CastleId{};
  std::optional<std::string> p2CastleId{};
  std::optional<std::vector<std::string>> p1DeckCardIds{};
  std::optional<std::vector<std::string>> p2DeckCardIds{};
  std::optional<std::string> p1RelicId{};
  std::optional<std::string> p2RelicId{};

  // A copy in which every given override replaces its field; a field can never be cleared this way.
  GameModeConfig copyWith(GameModeOverrides overrides) const;

  // --- Questions --------------------------------------------------------------------------------

  bool isNetworked() const { return networkMode != NetworkMode::none; }
  bool hasSelectedDeck() const { return selectedChampion != nullptr; }
  // 1 or 2, as the wire and the log lines name the local side.
  int localPlayerNumber() const { return playerNumber(localPlayer); }
  // The peer plays the side.
  bool isPlayerRemote(Player player) const { return isNetworked() && player != localPlayer; }
  // Anything but a person at this machine plays the side: the computer or the peer.
  bool isNonLocalTurn(Player player) const;

  // Personalities, cards and scenarios compare as the same shared object.
  bool operator==(const GameModeConfig&) const = default;
};

// The eight ways a host screen starts a match. Every field a factory does not name keeps its
// default.
namespace game_modes {

// A human against the computer, with the cards picked in the game mode dialog.
GameModeConfig debugGameplay(DebugGameplayChoices choices);
// The computer on both sides, watched as a spectator.
GameModeConfig aiVsAi(bool autoRestart, AIPersonalityRef player1Personality, AIPersonalityRef player2Personality,
                      double speed);
// A prepared position: the human plays player 1. A scenario that keeps the standard match keeps
// the standard board too, whatever board its file names. The scenario must not be null.
GameModeConfig scenario(ScenarioRef scenario, AIPersonalityRef aiPersonality = nullptr);
GameModeConfig storyMode(const std::string& battleName, AIPersonalityRef opponentPersonality,
                         bool singleTileChampionsOnly, bool skipSetup);
// In the networked modes both sides count as human: the peer is a person at the other machine.
GameModeConfig lanHost(std::string username, std::optional<std::string> remotePlayerName = std::nullopt);
GameModeConfig lanClient(std::string username, std::optional<std::string> remotePlayerName = std::nullopt);
GameModeConfig online(std::string username, Player localPlayer, std::string gameServerUrl,
                      std::optional<std::string> remotePlayerName = std::nullopt);
// The computer plays the local side against the server's peer, so neither side is human.
GameModeConfig onlineBotTest(AIPersonalityRef personality, Player localPlayer, std::string gameServerUrl);

}  // namespace game_modes

}  // namespace zv
