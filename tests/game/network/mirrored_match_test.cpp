#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"
#include "support/match_builder.h"
#include "support/mirrored_match.h"

namespace zv {
namespace {

using test::MirroredMatch;
using test::MirroredMatchOptions;
using test::MirrorPlayer;
using test::unitCard;

struct MirrorCase {
  std::string name;
  MirrorPlayer player1;
  MirrorPlayer player2;
  std::uint64_t seed;
  friend void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }
};

std::string mirrorReport(const MirroredMatch& match) {
  std::string text;
  for (std::size_t i = 0; i < match.differences().size() && i < 5; ++i) text += match.differences()[i] + "\n";
  for (std::size_t i = 0; i < match.refusals().size() && i < 5; ++i) text += "refused " + match.refusals()[i] + "\n";
  for (std::size_t i = 0; i < match.splits().size() && i < 5; ++i) text += "split " + match.splits()[i] + "\n";
  return text;
}

class MirroredMatchTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirroredMatchTest, BothMachinesPlayTheSameMatchToItsEnd) {
  MirroredMatch match(
      MirroredMatchOptions{.seed = GetParam().seed, .player1 = GetParam().player1, .player2 = GetParam().player2});
  match.play();
  EXPECT_TRUE(match.ended(Player::player1));
  EXPECT_TRUE(match.ended(Player::player2));
  EXPECT_EQ(match.engine(Player::player1).gameState->phase, GamePhase::gameOver);
  EXPECT_EQ(match.engine(Player::player2).gameState->phase, GamePhase::gameOver);
  EXPECT_GT(match.actionsCompared(), 0);
  EXPECT_GT(match.attacks(), 0);
  EXPECT_GT(match.phaseChangesCompared(), 0);
  EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << mirrorReport(match);
  // Every stamped action left both machines with one fingerprint.
  EXPECT_GT(match.fingerprintsSent(), 0);
  EXPECT_EQ(match.splits(), std::vector<std::string>{}) << mirrorReport(match);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, MirroredMatchTest,
    ::testing::Values(MirrorCase{"ScriptedSeed3", MirrorPlayer::scripted, MirrorPlayer::scripted, 3},
                      MirrorCase{"ScriptedSeed8", MirrorPlayer::scripted, MirrorPlayer::scripted, 8},
                      MirrorCase{"ComputerAgainstScript", MirrorPlayer::computer, MirrorPlayer::scripted, 5}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

// Two computer opponents for 40 turns: both machines must agree all the way, though the acting
// machine plays each of its computer's attacks animated and the peer applies it instantly.
TEST(MirroredComputerMatch, TwoComputerOpponentsStayAlikeOnBothMachines) {
  for (const std::uint64_t seed : {3u, 11u}) {
    MirroredMatch match(MirroredMatchOptions{.seed = seed, .turnLimit = 40});
    match.play();
    EXPECT_TRUE(match.ended(Player::player1)) << seed;
    EXPECT_TRUE(match.ended(Player::player2)) << seed;
    EXPECT_GT(match.actionsCompared(), 0) << seed;
    EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << seed << "\n" << mirrorReport(match);
    EXPECT_GT(match.fingerprintsSent(), 0) << seed;
    EXPECT_EQ(match.splits(), std::vector<std::string>{}) << seed;
  }
}

// A computer that casts a Joker's Gambit goes on once the gambit is over, and the peer's machine
// applies the side's next action only then, however long either machine shows the gambit: the
// winner's cards are dealt before the next play or the end of the phase on both.
TEST(MirroredComputerMatch, AGambitShownLongerOnOneMachineIsOverBeforeTheSidesNextAction) {
  for (const auto& [onPlayer1, onPlayer2] : {std::pair<std::int64_t, std::int64_t>{20'000, 200}, {200, 20'000}}) {
    MirroredMatch match(MirroredMatchOptions{.seed = 3,
                                             .turnLimit = 30,
                                             .gambits = true,
                                             .gambitShownMsOnPlayer1 = onPlayer1,
                                             .gambitShownMsOnPlayer2 = onPlayer2});
    match.play();
    EXPECT_GT(match.gambitAnswers(), 0) << onPlayer1;
    EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << onPlayer1 << "\n" << mirrorReport(match);
    EXPECT_EQ(match.splits(), std::vector<std::string>{}) << onPlayer1;
  }
}

TEST(MirroredComputerMatch, TwoComputerOpponentsPlayToTheGameOver) {
  MirroredMatch match(MirroredMatchOptions{.seed = 3});
  match.play();
  EXPECT_EQ(match.engine(Player::player1).gameState->phase, GamePhase::gameOver);
  EXPECT_EQ(match.engine(Player::player2).gameState->phase, GamePhase::gameOver);
  EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << mirrorReport(match);
}

// The socket popup's cast turns a continuous card face up in its slot and names no hand card: the
// peer must find it in the slot, charge the same Flow and let it reach the same units.
TEST(MirroredSocketMatch, ContinuousSocketsTurnedFaceUpInTheirSlotsAgreeOnBothMachines) {
  for (const std::uint64_t seed : {3u, 8u}) {
    MirroredMatch match(MirroredMatchOptions{
        .seed = seed, .player1 = MirrorPlayer::scripted, .player2 = MirrorPlayer::scripted, .continuousSockets = true});
    match.play();
    EXPECT_TRUE(match.ended(Player::player1)) << seed;
    EXPECT_TRUE(match.ended(Player::player2)) << seed;
    EXPECT_GT(match.socketFlips(), 0) << seed;
    EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << seed << "\n" << mirrorReport(match);
    EXPECT_EQ(match.splits(), std::vector<std::string>{}) << seed;
  }
}

// Each machine knows its opponent only as "Player", as an online client that was not told the
// name: the sockets each side sets and turns face up, and everything else, still hash alike on both
// machines, so no stamped action shows them apart.
TEST(MirroredSocketMatch, MachinesThatKnowTheOpponentByAnotherNameAgreeOnEveryFingerprint) {
  MirroredMatch match(MirroredMatchOptions{.seed = 3,
                                           .player1 = MirrorPlayer::scripted,
                                           .player2 = MirrorPlayer::scripted,
                                           .continuousSockets = true,
                                           .opponentUnnamed = true});
  ASSERT_NE(match.engine(Player::player1).gameState->player2.name,
            match.engine(Player::player2).gameState->player2.name);
  match.play();
  EXPECT_TRUE(match.ended(Player::player1));
  EXPECT_TRUE(match.ended(Player::player2));
  EXPECT_GT(match.socketFlips(), 0);
  EXPECT_TRUE(match.differences().empty() && match.refusals().empty()) << mirrorReport(match);
  EXPECT_GT(match.fingerprintsSent(), 0);
  EXPECT_EQ(match.splits(), std::vector<std::string>{}) << mirrorReport(match);
}

// A difference planted on one machine only (the sender's champion loses a hit point nobody else
// saw) travels with its next stamped action: the machine that applies it finds another
// fingerprint and names both.
TEST(MirroredSplitMatch, ADifferenceOnOneMachineIsFoundByTheOtherAtTheNextStampedAction) {
  struct Plant {
    std::string name;
    std::string action;
  };
  for (const Plant& plant : {Plant{"before a walk", "move"}, Plant{"before a main phase ends", "end_phase"},
                             Plant{"before an attack", "attack"}}) {
    MirroredMatch match(
        MirroredMatchOptions{.seed = 3, .player1 = MirrorPlayer::scripted, .player2 = MirrorPlayer::scripted});
    Player planted = Player::player1;
    match.beforeNextSend(plant.action, [&planted](GameManager& manager, Player sender) {
      planted = sender;
      manager.gameState->getPlayerState(sender).championUnit->hp -= 1;
    });
    match.play();
    ASSERT_FALSE(match.splits().empty()) << plant.name;
    const std::string found = match.splits().front();
    EXPECT_EQ(
        found.rfind(plant.action + " on " + std::string(kPlayerTable.name(opponentOf(planted))) + "'s machine: ", 0),
        0u)
        << plant.name << ": " << found;
  }
}

// Two machines in player 1's main phase of the same match: one casts a spell, the other applies
// the peer's "cast_spell"; both copies must then agree.
class MirroredSpellTest : public ::testing::Test {
 protected:
  MirroredSpellTest() {
    for (auto* manager : {&caster, &mirror}) {
      *manager = std::make_unique<GameManager>(scheduler, GameManagerOptions{.logSink = nullptr});
      (*manager)->setRandomSeed(21);
      (*manager)->initializeGame(side("Alice"), side("Bob"), MatchSetupOptions{});
      GameState& state = *(*manager)->gameState;
      state.phase = GamePhase::mainPhase;
      state.currentPlayer = Player::player1;
      state.player1.flow = 10;
      state.player1.maxFlow = 10;
      (*manager)->registerTokenCards({wraith()});
      state.calculateVision(Player::player1);
      state.calculateVision(Player::player2);
    }
    // No turn loop runs here: the peer's plays are applied as they come.
    remote = std::make_unique<RemotePlayerController>(
        *mirror, Player::player1, [](const GameMessage&) {}, RemotePlayerOptions{.holdMainPhaseActions = false});
  }
  ~MirroredSpellTest() override {
    remote->dispose();
    caster->dispose();
    mirror->dispose();
  }

  static MatchSide side(const std::string& name) {
    std::vector<CardRef> deck;
    for (int i = 0; i < 12; ++i)
      deck.push_back(
          unitCard(name + " " + std::to_string(i)).id(name + std::to_string(i)).cost(i % 5).card([i](CardModel& card) {
            card.suit = i % 2 == 0 ? "hearts" : "spades";
          }));
    return MatchSide{.champion = unitCard(name + " Champion").hp(20).hero(), .deck = deck, .name = name};
  }
  static CardRef wraith() {
    return unitCard("Restless Wraith")
        .id("token_wraith")
        .passive("feral", Json{{"feral_behavior", "retaliate_only"}})
        .card([](CardModel& card) { card.rarity = "token"; });
  }
  static CardRef spell(std::string id, std::string keyword, Json value = nullptr) {
    CardEffect effect;
    effect.trigger = "on_play";
    effect.effect = std::move(keyword);
    effect.value = std::move(value);
    CardModel card;
    card.id = std::move(id);
    card.name = card.id;
    card.type = "spell";
    card.effects = {std::move(effect)};
    return makeCardRef(std::move(card));
  }

  // Casts the spell on the first machine and sends it to the second; the difference, if any.
  std::optional<std::string> castOnBoth(const CardRef& onCaster, const CardRef& onMirror) {
    caster->gameState->player1.hand.push_back(onCaster);
    mirror->gameState->player1.hand.push_back(onMirror);
    const int index = static_cast<int>(caster->gameState->player1.hand.size()) - 1;
    EXPECT_EQ(caster->startCardActivation(onCaster), std::nullopt);
    EXPECT_EQ(caster->resolveCurrentActivation(), std::nullopt);
    scheduler.runUntilIdle();
    remote->handleGameAction(GameActionMessage::castSpell(onMirror->id, index));
    scheduler.runUntilIdle();
    return test::mirrorDifference(test::mirrorView(*caster->gameState), test::mirrorView(*mirror->gameState));
  }

  VirtualScheduler scheduler;
  std::unique_ptr<GameManager> caster;
  std::unique_ptr<GameManager> mirror;
  std::unique_ptr<RemotePlayerController> remote;
};

TEST_F(MirroredSpellTest, AHostileTokenLandsOnTheSameCellOnBothMachines) {
  const auto difference = castOnBoth(spell("haunt", "summon_hostile_token", "token_wraith"),
                                     spell("haunt", "summon_hostile_token", "token_wraith"));
  EXPECT_EQ(difference, std::nullopt);
  EXPECT_EQ(caster->gameState->getNeutralUnits().size(), 1u);
  ASSERT_EQ(mirror->gameState->getNeutralUnits().size(), 1u);
  EXPECT_EQ(mirror->gameState->getNeutralUnits()[0]->position, caster->gameState->getNeutralUnits()[0]->position);
}

// The sender applied every action it stamps: one refused here means the two copies have parted.
// An older peer's action without a fingerprint is refused as before and nothing more.
TEST_F(MirroredSpellTest, AStampedActionThatIsRefusedHereIsASplitAndAnUnstampedOneOnlyARefusal) {
  std::vector<MatchSplit> splits;
  remote->onSplit = [&splits](const MatchSplit& split) { splits.push_back(split); };
  GameActionMessage demolish({.action = "demolish_wall", .unitId = "no_such_wall"});
  remote->handleGameAction(demolish);
  scheduler.runUntilIdle();
  EXPECT_TRUE(splits.empty());

  demolish.fingerprint = caster->gameState->sharedFingerprint();
  remote->handleGameAction(demolish);
  scheduler.runUntilIdle();
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_EQ(splits[0].action.action, "demolish_wall");
  EXPECT_EQ(splits[0].expected, *demolish.fingerprint);
  EXPECT_EQ(splits[0].found, std::nullopt);
  EXPECT_EQ(splits[0].refusal, "Wall not found: no_such_wall");
}

TEST_F(MirroredSpellTest, AfterAJokersGambitBothMachinesHoldEqualHandsAndDecks) {
  const auto difference = castOnBoth(spell("gambit", "poker_gambit"), spell("gambit", "poker_gambit"));
  EXPECT_EQ(difference, std::nullopt);
  EXPECT_EQ(caster->gameState->player1.scrapPile.size(), 1u) << "the gambit was cast";
}

struct MirroredGambitCase {
  const char* name;
  // Player 1 (the caster) holds the flush, else player 2 does.
  bool casterWins;
  friend void PrintTo(const MirroredGambitCase& c, std::ostream* out) { *out << c.name; }
};

// A networked Joker's Gambit: the winner's own machine chooses what it keeps (here not the
// spell's own pick of the three dearest) and sends that choice; the other machine shows the gambit,
// waits for the answer and keeps exactly it. Player 1 casts; each machine's person answers its
// dialog with the first and third card.
class MirroredGambitTest : public MirroredSpellTest, public ::testing::WithParamInterface<MirroredGambitCase> {
 protected:
  MirroredGambitTest() {
    casterRemote = std::make_unique<RemotePlayerController>(
        *caster, Player::player2, [](const GameMessage&) {}, RemotePlayerOptions{.holdMainPhaseActions = false});
    wire(*caster, Player::player1, *casterRemote, *remote);
    wire(*mirror, Player::player2, *remote, *casterRemote);
  }
  ~MirroredGambitTest() override { casterRemote->dispose(); }

  // `local` is played by a person at this machine; `fromPeer` plays the other side here, and
  // `toPeer` is the other machine's controller for `local`.
  void wire(GameManager& machine, Player local, RemotePlayerController& fromPeer, RemotePlayerController& toPeer) {
    SpellEffectExecutor& spells = *machine.spellEffectExecutor;
    spells.isNetworked = true;
    spells.humanPlayer = local;
    fromPeer.wireGambitAnswers(spells, local, [&toPeer](const GameActionMessage& answer) {
      toPeer.handleGameAction(GameActionMessage::fromJson(answer.toJson()));
    });
    spells.onPokerGambit = [this, local](PokerGambitState) {
      shownOn.push_back(local);
      return [](PokerGambitDialogResult answer) -> Task<PokerGambitDialogResult> {
        co_return answer;
      }(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 2}});
    };
  }
  static CardRef pokerCard(const std::string& id, int cost, const char* suit) {
    return unitCard(id).id(id).cost(cost).card([suit](CardModel& card) { card.suit = suit; });
  }
  // The same top five cards on both machines: a flush of hearts or a high card, then five more.
  static void stackDecks(GameState& state, bool casterWins) {
    const std::vector<CardRef> flush{pokerCard("h2", 2, "hearts"), pokerCard("h9", 9, "hearts"),
                                     pokerCard("h4", 4, "hearts"), pokerCard("h7", 7, "hearts"),
                                     pokerCard("h5", 5, "hearts")};
    const std::vector<CardRef> highCard{pokerCard("s1", 1, "spades"), pokerCard("c3", 3, "clubs"),
                                        pokerCard("d6", 6, "diamonds"), pokerCard("s8", 8, "spades"),
                                        pokerCard("c10", 10, "clubs")};
    state.player1.deck = casterWins ? flush : highCard;
    state.player2.deck = casterWins ? highCard : flush;
    for (int i = 0; i < 5; ++i) {
      state.player1.deck.push_back(pokerCard("p1 spare " + std::to_string(i), i, "clubs"));
      state.player2.deck.push_back(pokerCard("p2 spare " + std::to_string(i), i, "clubs"));
    }
  }

  std::unique_ptr<RemotePlayerController> casterRemote;
  std::vector<Player> shownOn;
};

TEST_P(MirroredGambitTest, TheWinnersOwnAnswerIsKeptOnBothMachines) {
  const bool casterWins = GetParam().casterWins;
  stackDecks(*caster->gameState, casterWins);
  stackDecks(*mirror->gameState, casterWins);
  std::vector<std::string> refusals;
  for (RemotePlayerController* controller : {remote.get(), casterRemote.get()})
    controller->onActionFinished = [&refusals](const GameActionMessage& message,
                                               const std::optional<std::string>& refusal) {
      if (refusal) refusals.push_back(message.action + ": " + *refusal);
    };

  const Player winnerSide = casterWins ? Player::player1 : Player::player2;
  const std::size_t handBefore = caster->gameState->getPlayerState(winnerSide).hand.size();

  const auto difference = castOnBoth(spell("gambit", "poker_gambit"), spell("gambit", "poker_gambit"));

  EXPECT_EQ(difference, std::nullopt);
  EXPECT_EQ(caster->gameState->fingerprint(), mirror->gameState->fingerprint());
  EXPECT_EQ(refusals, std::vector<std::string>{});
  EXPECT_FALSE(casterRemote->isGambitAnswerPending());
  EXPECT_FALSE(remote->isGambitAnswerPending());
  EXPECT_EQ(shownOn, (std::vector<Player>{Player::player1, Player::player2})) << "both machines show it";
  for (const GameManager* machine : {caster.get(), mirror.get()}) {
    const PlayerState& winner = machine->gameState->getPlayerState(winnerSide);
    ASSERT_EQ(winner.hand.size(), handBefore + 2);
    std::vector<std::string> kept;
    for (auto card = winner.hand.end() - 2; card != winner.hand.end(); ++card) kept.push_back((*card)->id);
    EXPECT_EQ(kept, (std::vector<std::string>{"h2", "h4"})) << "the first and third card, not the three dearest";
  }
}

INSTANTIATE_TEST_SUITE_P(Winners, MirroredGambitTest,
                         ::testing::Values(MirroredGambitCase{"CasterWins", true},
                                           MirroredGambitCase{"PeerWins", false}),
                         [](const ::testing::TestParamInfo<MirroredGambitCase>& info) {
                           return std::string(info.param.name);
                         });

// The caster's loop ran ahead: its turn has begun (the card drawn) while the mirror's loop still
// pauses at the end of the other side's battle phase when the cast arrives. The cast must wait for
// the caster's main phase on the mirror; applied at once it is refused there and the boards part.
TEST_F(MirroredSpellTest, APlayThatArrivesWhileThePeerStillPausesInTheBattlePhaseWaitsForItsMainPhase) {
  RemotePlayerController paced(*mirror, Player::player1, [](const GameMessage&) {});
  std::vector<std::string> refusals;
  paced.onActionFinished = [&refusals](const GameActionMessage& message, const std::optional<std::string>& refusal) {
    if (refusal) refusals.push_back(message.action + ": " + *refusal);
  };
  GameState& behind = *mirror->gameState;
  behind.phase = GamePhase::battlePhase;
  behind.currentPlayer = Player::player2;

  const CardRef onCaster = spell("haunt", "summon_hostile_token", "token_wraith");
  caster->gameState->player1.hand.push_back(onCaster);
  EXPECT_EQ(caster->startCardActivation(onCaster), std::nullopt);
  EXPECT_EQ(caster->resolveCurrentActivation(), std::nullopt);
  scheduler.runUntilIdle();
  const std::uint64_t before = behind.fingerprint();
  paced.handleGameAction(GameActionMessage::castSpell("haunt", 0));
  scheduler.runUntilIdle();
  EXPECT_EQ(behind.fingerprint(), before) << "nothing is applied before the caster's main phase";
  EXPECT_EQ(paced.queuedActionCount(), 1u);

  // The mirror's loop reaches the caster's turn: the drawn card, then the main-phase wait.
  behind.phase = GamePhase::mainPhase;
  behind.currentPlayer = Player::player1;
  behind.player1.hand.push_back(spell("haunt", "summon_hostile_token", "token_wraith"));
  bool mainPhaseOver = false;
  auto wait = [](RemotePlayerController& controller, bool& over) -> Task<void> {
    co_await controller.processRemoteMainPhase();
    over = true;
  };
  TaskScope scope;
  scope.spawn(wait(paced, mainPhaseOver));
  scheduler.runUntilIdle();
  EXPECT_EQ(test::mirrorDifference(test::mirrorView(*caster->gameState), test::mirrorView(behind)), std::nullopt);
  EXPECT_EQ(behind.fingerprint(), caster->gameState->fingerprint());
  EXPECT_EQ(refusals, std::vector<std::string>{});
  EXPECT_EQ(paced.queuedActionCount(), 0u) << "applied once";
  EXPECT_FALSE(mainPhaseOver);

  paced.handleGameAction(GameActionMessage::endPhase());
  scheduler.runUntilIdle();
  EXPECT_TRUE(mainPhaseOver);
  EXPECT_EQ(behind.fingerprint(), caster->gameState->fingerprint());
  paced.dispose();
}

}  // namespace
}  // namespace zv
