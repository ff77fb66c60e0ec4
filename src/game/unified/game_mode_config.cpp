/*
 * Builds the settings a match starts from, with one builder for each way of playing: debug,
 * computer against computer, scenario, story, LAN and online. Each builder starts from a default
 * configuration and sets only what its mode needs, so a field it does not mention keeps its
 * default. The LAN and online modes for people share one helper that marks both sides as human and
 * records which side sits at this machine. Later choices, such as champion and deck, are laid over
 * a finished configuration with copyWith, which returns a new one. The controller then asks
 * isNonLocalTurn whether a side is played by a person here.
 */
#include "game/unified/game_mode_config.h"

#include <cassert>
#include <utility>

#include "game/network/lan_game_host.h"

namespace zv {

namespace {

// What a LAN client stores as its server address: it reached the host through discovery.
constexpr const char* kLanClientServer = "connected";
// Fixed names for the two sides of onlineBotTest, which takes no user names from its caller.
constexpr const char* kBotViewerName = "Bot 1 (Viewer)";
constexpr const char* kBotHeadlessName = "Bot 2 (Headless)";

// An override replaces its field only when it was given, so `copyWith` never clears a field.
template <typename T>
void replaceIfGiven(std::optional<T>& field, std::optional<T>& given) {
  if (given) field = std::move(given);
}
// A card reference has no separate "not given" state, so null plays that part and leaves the field
// as it was.
void replaceIfGiven(CardRef& field, CardRef& given) {
  if (given) field = std::move(given);
}

GameModeConfig networked(std::string title, NetworkMode mode, std::string username,
                         std::optional<std::string> remotePlayerName, Player localPlayer) {
  GameModeConfig config;
  // Both sides are people in these modes; the remote one is told apart by the local player and not
  // by these flags.
  config.player1IsHuman = true;
  config.player2IsHuman = true;
  config.title = std::move(title);
  config.networkMode = mode;
  config.username = std::move(username);
  config.remotePlayerName = std::move(remotePlayerName);
  config.localPlayer = localPlayer;
  return config;
}

}  // namespace

namespace game_modes {

GameModeConfig debugGameplay(DebugGameplayChoices choices) {
  // The person takes one side and the personality goes to the other. With player2 chosen,
  // player1IsHuman is false, player2IsHuman is true and the personality lands in
  // player1Personality.
  const bool humanIsPlayer1 = choices.humanPlayer == Player::player1;
  GameModeConfig config;
  config.player1IsHuman = humanIsPlayer1;
  config.player2IsHuman = !humanIsPlayer1;
  (humanIsPlayer1 ? config.player2Personality : config.player1Personality) = std::move(choices.personality);
  config.title = "Debug Gameplay";
  config.championCardId = std::move(choices.championCardId);
  config.championEquipmentIds = std::move(choices.championEquipmentIds);
  config.selectedChampion = std::move(choices.selectedChampion);
  config.selectedCastle = std::move(choices.selectedCastle);
  config.selectedDeckCards = std::move(choices.selectedDeckCards);
  config.selectedRelic = std::move(choices.selectedRelic);
  config.opponentChampion = std::move(choices.opponentChampion);
  config.opponentCastle = std::move(choices.opponentCastle);
  config.opponentDeckCards = std::move(choices.opponentDeckCards);
  config.opponentRelic = std::move(choices.opponentRelic);
  return config;
}

GameModeConfig aiVsAi(bool autoRestart, AIPersonalityRef player1Personality, AIPersonalityRef player2Personality,
                      double speed) {
  GameModeConfig config;
  config.player1Personality = std::move(player1Personality);
  config.player2Personality = std::move(player2Personality);
  // No side is marked as human here, and the screen only watches.
  config.spectatorMode = true;
  config.speedFactor = speed;
  config.title = "AI vs AI";
  config.autoRestart = autoRestart;
  return config;
}

GameModeConfig scenario(ScenarioRef scenario, AIPersonalityRef aiPersonality) {
  // The scenario must not be null: it is dereferenced right below, and the assert is compiled out
  // when NDEBUG is defined.
  assert(scenario);
  GameModeConfig config;
  config.player1IsHuman = true;
  config.player2Personality = std::move(aiPersonality);
  config.skipSetup = scenario->skipSetup;
  config.noCastle = scenario->noCastle;
  config.title = "Scenario: " + scenario->name;
  config.autoStart = false;
  // A scenario marked as standard PvP keeps the default board, and its own size and map settings
  // are ignored.
  if (!scenario->pvpStandard) {
    config.customBoardSize = scenario->customBoardSize;
    config.customBoardWidth = scenario->customBoardWidth;
    config.customBoardHeight = scenario->customBoardHeight;
    config.customMap = scenario->customMap;
  }
  config.championCardId = scenario->playerChampionCardId;
  config.championEquipmentIds = scenario->championEquipmentIds;
  // Moved in last, because the lines above still read through the pointer.
  config.scenario = std::move(scenario);
  return config;
}

GameModeConfig storyMode(const std::string& battleName, AIPersonalityRef opponentPersonality,
                         bool singleTileChampionsOnly, bool skipSetup) {
  GameModeConfig config;
  config.player1IsHuman = true;
  config.player2Personality = std::move(opponentPersonality);
  config.skipSetup = skipSetup;
  config.singleTileChampionsOnly = singleTileChampionsOnly;
  config.title = "Story: " + battleName;
  return config;
}

GameModeConfig lanHost(std::string username, std::optional<std::string> remotePlayerName) {
  GameModeConfig config =
      networked("LAN Host", NetworkMode::lanHost, std::move(username), std::move(remotePlayerName), Player::player1);
  // Takes the default port of the host options, so the number is kept in one place.
  config.lanPort = LanGameHostOptions{}.port;
  return config;
}

// The client is always player2, matching the host's player1, so the two machines never claim the
// same side.
GameModeConfig lanClient(std::string username, std::optional<std::string> remotePlayerName) {
  GameModeConfig config = networked("LAN Client", NetworkMode::lanClient, std::move(username),
                                    std::move(remotePlayerName), Player::player2);
  config.gameServerUrl = kLanClientServer;
  return config;
}

GameModeConfig online(std::string username, Player localPlayer, std::string gameServerUrl,
                      std::optional<std::string> remotePlayerName) {
  GameModeConfig config =
      networked("Online", NetworkMode::online, std::move(username), std::move(remotePlayerName), localPlayer);
  config.gameServerUrl = std::move(gameServerUrl);
  return config;
}

// Sets its fields directly instead of using the networked helper, which would mark both sides as
// human. The personality goes to the local side: with player2 local it fills player2Personality.
GameModeConfig onlineBotTest(AIPersonalityRef personality, Player localPlayer, std::string gameServerUrl) {
  GameModeConfig config;
  (localPlayer == Player::player1 ? config.player1Personality : config.player2Personality) = std::move(personality);
  config.title = "Online Bot Test";
  config.autoStart = false;
  config.networkMode = NetworkMode::online;
  config.gameServerUrl = std::move(gameServerUrl);
  config.username = kBotViewerName;
  config.remotePlayerName = kBotHeadlessName;
  config.localPlayer = localPlayer;
  return config;
}

}  // namespace game_modes

GameModeConfig GameModeConfig::copyWith(GameModeOverrides overrides) const {
  GameModeConfig copy = *this;
  // The overrides come in by value, so the helpers can move out of them without touching the
  // caller's object. Fields without an override, such as the network mode or the title, are
  // carried over from this configuration.
  if (overrides.localPlayer) copy.localPlayer = *overrides.localPlayer;
  replaceIfGiven(copy.selectedChampion, overrides.selectedChampion);
  replaceIfGiven(copy.selectedCastle, overrides.selectedCastle);
  replaceIfGiven(copy.selectedDeckCards, overrides.selectedDeckCards);
  replaceIfGiven(copy.selectedRelic, overrides.selectedRelic);
  replaceIfGiven(copy.p1ChampionId, overrides.p1ChampionId);
  replaceIfGiven(copy.p2ChampionId, overrides.p2ChampionId);
  replaceIfGiven(copy.p1CastleId, overrides.p1CastleId);
  replaceIfGiven(copy.p2CastleId, overrides.p2CastleId);
  replaceIfGiven(copy.p1DeckCardIds, overrides.p1DeckCardIds);
  replaceIfGiven(copy.p2DeckCardIds, overrides.p2DeckCardIds);
  replaceIfGiven(copy.p1RelicId, overrides.p1RelicId);
  replaceIfGiven(copy.p2RelicId, overrides.p2RelicId);
  return copy;
}

bool GameModeConfig::isNonLocalTurn(Player player) const {
  // A computer side counts as non-local even when it runs on this machine; false is returned only
  // for a human side that is not remote.
  const bool human = player == Player::player1 ? player1IsHuman : player2IsHuman;
  return !human || isPlayerRemote(player);
}

}  // namespace zv
