/*
 * Checks the configuration that each game_modes factory called here builds, then how a finished
 * configuration answers questions about its sides and how copyWith derives a new one from it.
 * Factory tests build a configuration and compare its fields with literal values, while the bot
 * and turn tests run one body over a set of parameters. Whether a side is human, whether it has a
 * personality and whether it is remote are separate facts, and the tests keep them apart. Every
 * test builds its own data through the two helpers, the card builder or the factories, so none
 * depends on the order of the run.
 */
#include "game/unified/game_mode_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// Copies the default personality, changes the id alone and puts the result behind a shared pointer
// to const. Each call makes a new object, so the later comparisons of references pass when the
// configuration holds the very object it was given, not an equal copy.
AIPersonalityRef personality(std::string id) {
  AIPersonality made = AIPersonality::defaultPersonality();
  made.id = std::move(id);
  return std::make_shared<const AIPersonality>(std::move(made));
}

// Fills in the board fields whatever the flag says: 26 for the size, 20 by 18, and customMap true.
// That way a test with pvpStandard true proves the factory drops them, which it could not do if
// they had been empty from the start.
ScenarioRef boardScenario(bool pvpStandard) {
  ScenarioDefinition scenario;
  scenario.id = "wide_field";
  scenario.name = "Wide Field";
  scenario.pvpStandard = pvpStandard;
  scenario.customBoardSize = 26;
  scenario.customBoardWidth = 20;
  scenario.customBoardHeight = 18;
  scenario.customMap = true;
  scenario.skipSetup = false;
  scenario.noCastle = true;
  scenario.playerChampionCardId = "the_magician";
  scenario.championEquipmentIds = {"iron_helm"};
  return std::make_shared<const ScenarioDefinition>(std::move(scenario));
}

// --- The factories -------------------------------------------------------------------------------

TEST(GameModeConfigFactories, LanHostListensOnTheLanPortAsPlayerOne) {
  // With no second argument the peer's name stays unset, which is different from an empty name.
  // The port is written out as a number so that a change of the factory's default shows up here.
  const GameModeConfig config = game_modes::lanHost("a");
  EXPECT_EQ(config.lanPort, 41235);
  EXPECT_EQ(config.localPlayer, Player::player1);
  EXPECT_EQ(config.localPlayerNumber(), 1);
  EXPECT_EQ(config.title, "LAN Host");
  EXPECT_EQ(config.networkMode, NetworkMode::lanHost);
  EXPECT_EQ(config.username, "a");
  EXPECT_EQ(config.remotePlayerName, std::nullopt);
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_TRUE(config.player2IsHuman);
  EXPECT_EQ(config.gameServerUrl, std::nullopt);
}

TEST(GameModeConfigFactories, LanClientIsConnectedAsPlayerTwo) {
  const GameModeConfig config = game_modes::lanClient("b", "Host");
  // The field holds a plain marker word here, not an address, so code that reads gameServerUrl
  // cannot assume there is something to dial. The host leaves the same field unset and carries the
  // port instead.
  EXPECT_EQ(config.gameServerUrl, "connected");
  EXPECT_EQ(config.localPlayer, Player::player2);
  EXPECT_EQ(config.localPlayerNumber(), 2);
  EXPECT_EQ(config.title, "LAN Client");
  EXPECT_EQ(config.networkMode, NetworkMode::lanClient);
  EXPECT_EQ(config.username, "b");
  EXPECT_EQ(config.remotePlayerName, "Host");
  EXPECT_EQ(config.lanPort, std::nullopt);
}

TEST(GameModeConfigFactories, OnlineTakesTheSideTheServerGave) {
  // Unlike the two LAN factories, which fix the side themselves, this one takes it as an argument.
  // Passing player 2 catches a factory that would settle on player 1 regardless.
  const GameModeConfig config = game_modes::online("c", Player::player2, "ws://games.example:8080", "d");
  EXPECT_EQ(config.title, "Online");
  EXPECT_EQ(config.networkMode, NetworkMode::online);
  EXPECT_EQ(config.gameServerUrl, "ws://games.example:8080");
  EXPECT_EQ(config.username, "c");
  EXPECT_EQ(config.remotePlayerName, "d");
  EXPECT_EQ(config.localPlayer, Player::player2);
  // Both sides count as human although one of them sits at another machine. Being remote is
  // answered by isPlayerRemote, not by these flags.
  EXPECT_TRUE(config.player1IsHuman && config.player2IsHuman);
}

// Wraps the player so that the parameter has its own PrintTo, which googletest finds by
// argument-dependent lookup; without it the struct would be printed as raw bytes.
struct LocalSide {
  Player player;
  friend void PrintTo(const LocalSide& c, std::ostream* out) { *out << kPlayerTable.name(c.player); }
};

class GameModeConfigBotTest : public ::testing::TestWithParam<LocalSide> {};

TEST_P(GameModeConfigBotTest, PutsThePersonalityOnTheLocalSideOnly) {
  const AIPersonalityRef bot = personality("bot");
  const GameModeConfig config = game_modes::onlineBotTest(bot, GetParam().player, "ws://bots");
  // For player 1 the bot must be on side 1 and side 2 must be null; for player 2 the two swap.
  // Checking both fields in both runs catches a personality that is set on the wrong side or on
  // both.
  const bool local1 = GetParam().player == Player::player1;
  EXPECT_EQ(config.player1Personality, local1 ? bot : nullptr);
  EXPECT_EQ(config.player2Personality, local1 ? nullptr : bot);
  // The side without a personality is not human either, so a null personality must not be read as
  // a sign that a person plays there.
  EXPECT_FALSE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_EQ(config.username, "Bot 1 (Viewer)");
  EXPECT_EQ(config.remotePlayerName, "Bot 2 (Headless)");
  EXPECT_EQ(config.title, "Online Bot Test");
  EXPECT_FALSE(config.autoStart);
  EXPECT_EQ(config.networkMode, NetworkMode::online);
  EXPECT_EQ(config.gameServerUrl, "ws://bots");
  EXPECT_EQ(config.localPlayer, GetParam().player);
}

INSTANTIATE_TEST_SUITE_P(LocalSides, GameModeConfigBotTest,
                         ::testing::Values(LocalSide{Player::player1}, LocalSide{Player::player2}),
                         zv::test::printedName);

TEST(GameModeConfigFactories, AiVsAiIsWatchedAtTheGivenSpeed) {
  const AIPersonalityRef first = personality("first");
  const AIPersonalityRef second = personality("second");
  // Two distinct personalities make a swap of the sides visible. The speed can be compared exactly
  // because 2.0 has an exact binary form.
  const GameModeConfig config = game_modes::aiVsAi(true, first, second, 2.0);
  EXPECT_FALSE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_EQ(config.player1Personality, first);
  EXPECT_EQ(config.player2Personality, second);
  EXPECT_TRUE(config.spectatorMode);
  EXPECT_EQ(config.speedFactor, 2.0);
  EXPECT_EQ(config.title, "AI vs AI");
  EXPECT_TRUE(config.autoRestart);
  EXPECT_TRUE(config.autoStart);
  EXPECT_FALSE(config.isNetworked());
}

TEST(GameModeConfigFactories, DebugGameplayGivesThePersonalityToTheComputersSide) {
  const AIPersonalityRef opponent = personality("opponent");
  const CardRef champion = unitCard("Chosen Champion").hero();
  const CardRef rival = unitCard("Rival Champion").hero();
  const std::vector<CardRef> deck = {unitCard("Footman"), unitCard("Archer")};
  // Designated initialisers must follow the order in which the fields are declared, and a field
  // left out takes its default. The opponent's deck is left out on purpose and is expected to be
  // unset below.
  const GameModeConfig config = game_modes::debugGameplay({.personality = opponent,
                                                           .opponentChampion = rival,
                                                           .humanPlayer = Player::player2,
                                                           .selectedChampion = champion,
                                                           .selectedDeckCards = deck,
                                                           .championCardId = "the_star",
                                                           .championEquipmentIds = {"boots"}});
  // The person plays side 2, so the computer gets side 1 and the personality goes there, not to a
  // fixed side.
  EXPECT_FALSE(config.player1IsHuman);
  EXPECT_TRUE(config.player2IsHuman);
  EXPECT_EQ(config.player1Personality, opponent);
  EXPECT_EQ(config.player2Personality, nullptr);
  EXPECT_EQ(config.title, "Debug Gameplay");
  EXPECT_EQ(config.selectedChampion, champion);
  EXPECT_EQ(config.opponentChampion, rival);
  EXPECT_EQ(config.selectedDeckCards, deck);
  EXPECT_EQ(config.opponentDeckCards, std::nullopt);
  EXPECT_EQ(config.championCardId, "the_star");
  EXPECT_EQ(config.championEquipmentIds, std::vector<std::string>{"boots"});
  EXPECT_TRUE(config.hasSelectedDeck());

  // Leaving out humanPlayer means player 1, so the result is the mirror image of the one above. No
  // deck is given either, which makes hasSelectedDeck false.
  const GameModeConfig asPlayer1 = game_modes::debugGameplay({.personality = opponent});
  EXPECT_TRUE(asPlayer1.player1IsHuman);
  EXPECT_FALSE(asPlayer1.player2IsHuman);
  EXPECT_EQ(asPlayer1.player1Personality, nullptr);
  EXPECT_EQ(asPlayer1.player2Personality, opponent);
  EXPECT_FALSE(asPlayer1.hasSelectedDeck());
}

TEST(GameModeConfigFactories, StoryModeTitlesTheBattle) {
  const AIPersonalityRef opponent = personality("opponent");
  // The battle's name is put after a "Story: " prefix, and the person is on side 1 with the
  // personality on side 2.
  const GameModeConfig config = game_modes::storyMode("The Crossing", opponent, true, true);
  EXPECT_EQ(config.title, "Story: The Crossing");
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_EQ(config.player2Personality, opponent);
  EXPECT_TRUE(config.singleTileChampionsOnly);
  EXPECT_TRUE(config.skipSetup);
  EXPECT_TRUE(config.autoStart);
}

TEST(GameModeConfigFactories, AStandardScenarioKeepsTheStandardBoard) {
  const ScenarioRef scenario = boardScenario(true);
  const AIPersonalityRef opponent = personality("opponent");
  const GameModeConfig config = game_modes::scenario(scenario, opponent);
  // The scenario does carry 26, 20, 18 and a custom map, but pvpStandard is true, so none of the
  // four reaches the configuration.
  EXPECT_EQ(config.customBoardSize, std::nullopt);
  EXPECT_EQ(config.customBoardWidth, std::nullopt);
  EXPECT_EQ(config.customBoardHeight, std::nullopt);
  EXPECT_FALSE(config.customMap);
  EXPECT_FALSE(config.autoStart);
  EXPECT_EQ(config.title, "Scenario: Wide Field");
  EXPECT_EQ(config.scenario, scenario);
  EXPECT_EQ(config.player2Personality, opponent);
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_FALSE(config.skipSetup);
  // Only the board is held back: the castle rule, the champion and the equipment still come over
  // from the same scenario.
  EXPECT_TRUE(config.noCastle);
  EXPECT_EQ(config.championCardId, "the_magician");
  EXPECT_EQ(config.championEquipmentIds, std::vector<std::string>{"iron_helm"});
}

TEST(GameModeConfigFactories, AScenarioOfItsOwnBringsItsBoard) {
  // The same scenario with the flag off now passes its board through. No opponent is given, which
  // leaves the personality of side 2 null.
  const GameModeConfig config = game_modes::scenario(boardScenario(false));
  EXPECT_EQ(config.customBoardSize, 26);
  EXPECT_EQ(config.customBoardWidth, 20);
  EXPECT_EQ(config.customBoardHeight, 18);
  EXPECT_TRUE(config.customMap);
  EXPECT_EQ(config.player2Personality, nullptr);
}

TEST(NetworkMode, TextFormNamesTheEnumAndTheValue) {
  EXPECT_EQ(networkModeText(NetworkMode::none), "NetworkMode.none");
  EXPECT_EQ(networkModeText(NetworkMode::lanHost), "NetworkMode.lanHost");
  EXPECT_EQ(networkModeText(NetworkMode::lanClient), "NetworkMode.lanClient");
  EXPECT_EQ(networkModeText(NetworkMode::online), "NetworkMode.online");
}

// --- Who plays a side ----------------------------------------------------------------------------

struct TurnCase {
  // The factory call is kept as a function, so the configuration is built when the test runs and
  // not when the suite is set up. The two flags are the answers expected from isNonLocalTurn for
  // player 1 and player 2, and the mode text labels failures.
  const char* mode;
  std::function<GameModeConfig()> make;
  bool nonLocal1;
  bool nonLocal2;
  friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.mode; }
};

class GameModeConfigTurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(GameModeConfigTurnTest, TellsWhichSidesNoPersonHerePlays) {
  const GameModeConfig config = GetParam().make();
  // A side is non-local when a computer plays it or when it belongs to the network peer. Online as
  // player 2, side 1 is human but remote, giving true, and side 2 is human and local, giving
  // false.
  EXPECT_EQ(config.isNonLocalTurn(Player::player1), GetParam().nonLocal1) << GetParam().mode;
  EXPECT_EQ(config.isNonLocalTurn(Player::player2), GetParam().nonLocal2) << GetParam().mode;
}

// In the bot test side 1 is local yet expected as non-local, because no person plays it; in AI
// against AI both sides are, even with null personalities. Test names may hold only letters,
// digits and underscores, and the mode texts contain spaces, so the names come from the index,
// Case0 to Case6.
INSTANTIATE_TEST_SUITE_P(
    Modes, GameModeConfigTurnTest,
    ::testing::Values(
        TurnCase{"debugGameplay as player 1", [] { return game_modes::debugGameplay({}); }, false, true},
        TurnCase{"debugGameplay as player 2",
                 [] { return game_modes::debugGameplay({.humanPlayer = Player::player2}); }, true, false},
        TurnCase{"lanHost", [] { return game_modes::lanHost("a"); }, false, true},
        TurnCase{"lanClient", [] { return game_modes::lanClient("b"); }, true, false},
        TurnCase{"online as player 2", [] { return game_modes::online("c", Player::player2, "ws://x"); }, true, false},
        TurnCase{"aiVsAi", [] { return game_modes::aiVsAi(false, nullptr, nullptr, 1.0); }, true, true},
        TurnCase{"onlineBotTest", [] { return game_modes::onlineBotTest(nullptr, Player::player1, "ws://x"); }, true,
                 true}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return "Case" + std::to_string(info.index); });

TEST(GameModeConfigRemote, NoSideIsRemoteWithoutANetworkWhateverTheLocalSide) {
  const GameModeConfig config = game_modes::debugGameplay({}).copyWith({.localPlayer = Player::player2});
  // Stops the test if the override did not take effect, since the checks below would then pass
  // without testing a changed local side. Player 1 is now not the local player, but without a
  // network that alone makes it neither remote nor non-local.
  ASSERT_EQ(config.localPlayer, Player::player2);
  EXPECT_FALSE(config.isPlayerRemote(Player::player1));
  EXPECT_FALSE(config.isPlayerRemote(Player::player2));
  EXPECT_FALSE(config.isNonLocalTurn(Player::player1));
}

TEST(GameModeConfigRemote, ThePeersSideIsRemote) {
  const GameModeConfig host = game_modes::lanHost("a");
  // Once there is a network, the remote side is the one opposite localPlayer: side 2 for the host
  // and side 1 for the client.
  EXPECT_FALSE(host.isPlayerRemote(Player::player1));
  EXPECT_TRUE(host.isPlayerRemote(Player::player2));
  const GameModeConfig client = game_modes::lanClient("b");
  EXPECT_TRUE(client.isPlayerRemote(Player::player1));
  EXPECT_FALSE(client.isPlayerRemote(Player::player2));
}

// --- Deriving a configuration --------------------------------------------------------------------

TEST(GameModeConfigCopy, ChangingTheLocalSideKeepsEverythingElse) {
  const GameModeConfig host = game_modes::lanHost("Alice", "Bob");
  const GameModeConfig copy = host.copyWith({.localPlayer = Player::player2});
  EXPECT_EQ(copy.localPlayer, Player::player2);
  EXPECT_EQ(copy.title, "LAN Host");
  EXPECT_EQ(copy.lanPort, 41235);
  EXPECT_EQ(copy.username, "Alice");
  EXPECT_EQ(copy.remotePlayerName, "Bob");
  // Changing the one field by hand on a copy of the host gives the full expected result, so the
  // comparison of whole objects can also notice a change in fields that are not checked one by one
  // above.
  GameModeConfig expected = host;
  expected.localPlayer = Player::player2;
  EXPECT_TRUE(copy == expected);
}

TEST(GameModeConfigCopy, GivenOverridesReplaceAndMissingOnesKeep) {
  const CardRef champion = unitCard("Champion").hero();
  const CardRef relic = unitCard("Relic");
  const GameModeConfig first = game_modes::online("c", Player::player1, "ws://x")
                                   .copyWith({.selectedChampion = champion,
                                              .selectedRelic = relic,
                                              .p1ChampionId = "the_sun",
                                              .p1DeckCardIds = std::vector<std::string>{"a", "b"}});
  EXPECT_EQ(first.selectedChampion, champion);
  EXPECT_EQ(first.selectedRelic, relic);
  EXPECT_EQ(first.p1ChampionId, "the_sun");
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the comma.
  EXPECT_EQ(first.p1DeckCardIds, (std::vector<std::string>{"a", "b"}));

  // A second derivation that names other fields cannot clear the first one's.
  const GameModeConfig second = first.copyWith({.p2ChampionId = "the_moon", .p2RelicId = "relic_of_cups"});
  EXPECT_EQ(second.selectedChampion, champion);
  EXPECT_EQ(second.selectedRelic, relic);
  EXPECT_EQ(second.p1ChampionId, "the_sun");
  EXPECT_EQ(second.p1DeckCardIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(second.p2ChampionId, "the_moon");
  EXPECT_EQ(second.p2RelicId, "relic_of_cups");
  // With no override given, the derived configuration equals its source.
  EXPECT_TRUE(first.copyWith({}) == first);
}

TEST(GameModeConfigCopy, AnEmptyListIsAGivenOverride) {
  const GameModeConfig first = game_modes::lanHost("a").copyWith({.p2DeckCardIds = std::vector<std::string>{"x"}});
  // The vector type has to be spelled out: bare braces would make an empty optional, which means
  // "not given" and would keep the old list holding "x".
  const GameModeConfig second = first.copyWith({.p2DeckCardIds = std::vector<std::string>{}});
  // Has to be an ASSERT, because the next line dereferences the optional and must not run when it
  // holds no list.
  ASSERT_TRUE(second.p2DeckCardIds.has_value());
  EXPECT_TRUE(second.p2DeckCardIds->empty());
}

}  // namespace
}  // namespace zv
