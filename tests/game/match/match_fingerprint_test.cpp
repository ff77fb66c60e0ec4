#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;

// A small board with one of everything the fingerprint reads: units with a buff and a shield, a
// trap, cards in every zone, a socketed card, fog memory, drawn generators and used ids.
class MatchFingerprint : public MatchTest {
 protected:
  void SetUp() override {
    match.hand(Player::player1, {unitCard("Scout")});
    match.player(Player::player2).deck = {unitCard("Spare"), unitCard("Reserve")};
    match.gold(Player::player1, 3);
    knight = match.unit(Player::player1, {10, 5}, unitCard("Knight").id("unit_knight"));
    raider = match.unit(Player::player2, {9, 6}, unitCard("Raider").id("unit_raider"));
    knight->addBuff(BuffDebuffInstance{.id = generateBuffDebuffId(match->ids()), .name = "Valour"});
    raider->addShield(createTimedShield(match->ids(), {.value = 3}, 2));
    match.tile({8, 8}).addTrap(TileTrap{.id = match->generateInstanceId("trap"), .cardId = "trap_snare"});
    match.player(Player::player2).socketSlots[1] =
        std::make_shared<SocketedCard>(unitCard("Ward").id("socket_ward"), socketedCardId(Player::player2, 1, 1),
                                       SocketedCardOptions{}, Player::player2, 1, 1);
    match->calculateVision(Player::player1);
    match->random().nextU64();
  }

  UnitRef knight;
  UnitRef raider;
};

// Pinned, so that a change of the hasher or of the input list shows: the value is the same on
// every machine and compiler. When a field is added to the inputs on purpose, take the new value.
TEST_F(MatchFingerprint, IsPinnedForAFixedBoard) {
  ASSERT_TRUE(match->hasLastKnownState(raider->instanceId, Player::player1)) << "the board has a fog copy";
  EXPECT_EQ(match->fingerprint(), 6941193187294165201u);
  EXPECT_EQ(match->fingerprint(), 6941193187294165201u) << "again, with the fog copy's hash kept";
  EXPECT_EQ(match->sharedFingerprint(), 9173005043499288014u) << "what two machines of a networked match compare";
}

// The hash kept beside a fog copy never travels with a copy of that unit: a copy edited before it is
// remembered is hashed as it is.
TEST_F(MatchFingerprint, AFogCopyMadeFromAnotherIsHashedAsItIs) {
  const std::string& id = raider->instanceId;
  const UnitSnapshot seen = match->getLastKnownUnitState(id, Player::player1);
  ASSERT_NE(seen, nullptr);
  const std::uint64_t before = match->fingerprint();

  auto edited = std::make_shared<UnitOnBoard>(*seen);
  edited->hp += 1;
  match->lastKnownUnitStates[Player::player1].insert_or_assign(id, edited);
  EXPECT_NE(match->fingerprint(), before);

  match->lastKnownUnitStates[Player::player1].insert_or_assign(id, std::make_shared<UnitOnBoard>(*seen));
  EXPECT_EQ(match->fingerprint(), before);
}

TEST_F(MatchFingerprint, IsTheSameForTheSameStateBuiltTwice) {
  test::TestMatch twin;
  EXPECT_EQ(twin->fingerprint(), test::TestMatch()->fingerprint());
  EXPECT_NE(twin->fingerprint(), match->fingerprint());
}

// What is not match state: where the match logs and runs, what the developer readout marks, which
// picture a tile draws, the screens' action log and observers of gold.
TEST_F(MatchFingerprint, LeavesOutWhatIsNotMatchState) {
  const std::uint64_t before = match->fingerprint();
  VirtualScheduler scheduler;
  match->context().setScheduler(&scheduler);
  match->context().setLogSink(nullptr);
  match.tile({4, 4}).isHighlighted = true;
  match.tile({4, 4}).artVariant = "grass_b";
  match->actionLog = std::make_shared<GameActionLog>();
  match->actionLog->log(ActionCategory::other, "Ann goes first");
  match.player(Player::player1).onGoldChanged = [] {};
  EXPECT_EQ(match->fingerprint(), before);
}

// Two machines of a networked match (or a client and the game server) compare the shared
// fingerprint: a computer opponent's generator moves only on the machine it plays on, each machine
// may know the sides by other names (the server by account names, a client that was not told its
// opponent's name as "Player"), and everything else still counts.
TEST_F(MatchFingerprint, TheSharedFingerprintLeavesOutOnlyTheComputerOpponentsGeneratorsAndTheNames) {
  const std::uint64_t whole = match->fingerprint();
  const std::uint64_t shared = match->sharedFingerprint();
  match->context().generators().ai.player1.nextU64();
  match->context().generators().ai.player2.nextU64();
  EXPECT_NE(match->fingerprint(), whole);
  EXPECT_EQ(match->sharedFingerprint(), shared);
  const std::uint64_t drawnByComputers = match->fingerprint();
  match.player(Player::player1).name = "Ann";
  match.player(Player::player2).name = "Player";
  EXPECT_NE(match->fingerprint(), drawnByComputers) << "the whole fingerprint keeps the names";
  EXPECT_EQ(match->sharedFingerprint(), shared);
  match->context().generators().berserk.nextU64();
  EXPECT_NE(match->sharedFingerprint(), shared);
  const std::uint64_t drawn = match->sharedFingerprint();
  knight->hp -= 1;
  EXPECT_NE(match->sharedFingerprint(), drawn);
}

}  // namespace
}  // namespace zv
