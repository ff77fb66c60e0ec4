/*
 * Plays one fixed script of match steps under a chosen seed and compares the list of fingerprints,
 * one per step, between runs: repeated, cross-checked, with another seed, and on four threads. A
 * second group compares the ids made under a still clock and a moving one. The last group runs the
 * script up to its last three steps, clones the match, and checks that the clone equals the
 * original yet shares no changeable object with it. Equality is judged mostly by fingerprint, so
 * pointers, logs and callbacks are compared separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log_capture.h"
#include "core/time/clock.h"
#include "game/core/rules/combat_system.h"
#include "game/fingerprint_cross_check.h"
#include "game/game_state.h"
#include "game/vision_cross_check.h"
#include "support/match_builder.h"
#include "support/scripted_match.h"

namespace zv {
namespace {

using test::ScriptedMatch;

// Returns one fingerprint per script step, in step order, so two results can be compared index by
// index. The match is built and destroyed inside the call; only the cards and the sink come from
// outside.
std::vector<std::uint64_t> play(std::uint64_t seed, const std::shared_ptr<const test::ScriptCards>& cards,
                                std::shared_ptr<log::Sink> sink = nullptr) {
  ScriptedMatch match(seed, cards, std::move(sink));
  // The rules' traces too, so that the logs of matches on other threads are compared line by line.
  match.state().context().setLowestLogLevel(log::Level::Debug);
  return match.playAll();
}

// Two separate matches with seed 7 must agree at each index, which names the first step where they
// part instead of only reporting a different end.
TEST(MatchDeterminism, OneSeedGivesEqualFingerprintsAfterEveryStep) {
  const auto cards = ScriptedMatch::cards();
  const std::vector<std::uint64_t> first = play(7, cards);
  const std::vector<std::uint64_t> second = play(7, cards);
  // Fatal, because the loops below use an index bounded by first.size() to read the step names.
  ASSERT_EQ(first.size(), ScriptedMatch::steps().size());
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i], second[i]) << "after " << ScriptedMatch::steps()[i].name;
  // Every step changed the match, so equal fingerprints are not equal by accident.
  for (std::size_t i = 1; i < first.size(); ++i)
    EXPECT_NE(first[i], first[i - 1]) << ScriptedMatch::steps()[i].name << " changed nothing";
}

// The vision update checked against its full recomputation after every step of the script: no
// difference raises, and the fingerprints are those of the unchecked match.
TEST(MatchDeterminism, TheVisionUpdateAgreesWithTheFullRecomputationAtEveryStep) {
  // The plain run comes first, outside the block that holds the guard, so it serves as the
  // reference.
  const auto cards = ScriptedMatch::cards();
  const std::vector<std::uint64_t> unchecked = play(7, cards);
  std::vector<std::uint64_t> checked;
  {
    // The guard lives only for this block, so the check does not carry over into whatever runs
    // after it.
    const ScopedVisionCrossCheck on;
    // The result is assigned to a vector declared outside the block so that it outlives the guard.
    // A throw ends the test here, before an empty list could be compared.
    ASSERT_NO_THROW(checked = play(7, cards));
  }
  // Comparing whole vectors covers both the number of steps and each value.
  EXPECT_EQ(checked, unchecked);
}

// The units' kept hashes checked against fresh ones at every fingerprint, one after every step of
// the script (and two in every vision update): no difference raises, and the fingerprints are
// those of the unchecked match.
TEST(MatchDeterminism, TheKeptUnitHashesAgreeWithFreshOnesAtEveryStep) {
  const auto cards = ScriptedMatch::cards();
  const std::vector<std::uint64_t> unchecked = play(7, cards);
  std::vector<std::uint64_t> checked;
  {
    // Both guards are held together: the vision check brings in extra fingerprints during each
    // vision update, and this guard makes those compare the kept hashes as well.
    const ScopedFingerprintCrossCheck fingerprints;
    const ScopedVisionCrossCheck vision;
    ASSERT_NO_THROW(checked = play(7, cards));
  }
  EXPECT_EQ(checked, unchecked);
}

// The seeds must already tell the matches apart after the first step, not just once some random
// event has happened, since index 0 is compared too.
TEST(MatchDeterminism, ADifferentSeedGivesADifferentFingerprint) {
  const auto cards = ScriptedMatch::cards();
  const std::vector<std::uint64_t> seven = play(7, cards);
  const std::vector<std::uint64_t> eight = play(8, cards);
  for (std::size_t i = 0; i < seven.size(); ++i)
    EXPECT_NE(seven[i], eight[i]) << "after " << ScriptedMatch::steps()[i].name;
}

// Each match owns everything it touches; four at once on four threads agree with one alone. Run
// under ThreadSanitizer (ZV_SANITIZE=thread scripts/test.sh) this also shows that they share no
// mutable object.
TEST(MatchDeterminism, FourMatchesOnFourThreadsGiveTheSameFingerprints) {
  // One set of cards, made before the threads start and handed to each match through a pointer to
  // const.
  const auto cards = ScriptedMatch::cards();
  const std::vector<std::uint64_t> alone = play(7, cards);
  constexpr std::size_t kThreads = 4;
  // Sized before any thread starts: each thread writes only its own element, and the vector never
  // reallocates under them.
  std::vector<std::vector<std::uint64_t>> results(kThreads);
  // Each match writes its own log; they read alike.
  std::vector<std::shared_ptr<log::CapturingSink>> logs(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kThreads; ++i) {
    // The sink is stored before its thread is started, since the thread reads logs[i].
    logs[i] = std::make_shared<log::CapturingSink>();
    // The index is captured by value because the loop goes on changing i. The other captures are
    // references to locals, which hold only because the threads are joined in this function.
    threads.emplace_back([&cards, &results, &logs, i] { results[i] = play(7, cards, logs[i]); });
  }
  // Joining comes before the checks for two reasons: the results may be read only once their
  // writers have finished, and a fatal assertion that returned with a joinable std::thread left
  // would terminate the program.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], alone) << "thread " << i;
    // Equal line counts are required first, because the loop below indexes both logs by the length
    // of the first.
    ASSERT_EQ(logs[i]->lines.size(), logs[0]->lines.size()) << "thread " << i;
    for (std::size_t line = 0; line < logs[0]->lines.size(); ++line)
      EXPECT_EQ(logs[i]->lines[line].text, logs[0]->lines[line].text) << "thread " << i << ", line " << line;
  }
  // Four empty logs would also compare equal, so the comparison above means something only if
  // lines were written.
  EXPECT_FALSE(logs[0]->lines.empty());
}

// Guards the other tests against a script that has quietly become trivial: fingerprints would
// still agree if nobody died and nothing random was drawn.
TEST(MatchDeterminism, TheScriptReallyPlaysItsEvents) {
  ScriptedMatch match(7, ScriptedMatch::cards());
  match.playAll();
  const GameState& state = match.state();
  // The sum over both players fixes how many cards were scrapped, not on which side.
  EXPECT_EQ(state.player1.scrapPile.size() + state.player2.scrapPile.size(), 4u) << "the archer, two allies, a healer";
  EXPECT_TRUE(state.player2.hasUsedMulligan);
  // A generator position above zero is taken as proof that this stream was drawn from. Without
  // draws, the tests would say little about seeded randomness.
  EXPECT_GT(state.context().generators().berserk.position(), 0u) << "the lurker wandered at random";
  EXPECT_GT(state.context().generators().endOfBattle.position(), 0u) << "the heal broke a tie";
  EXPECT_GT(state.context().generators().mulligan[Player::player2].position(), 0u);
  EXPECT_EQ(state.context().generators().ai.player1.position(), 0u) << "no computer opponent played";
}

// --- Ids ------------------------------------------------------------------------------------------

std::vector<std::string> idsOfAMatchUnder(std::shared_ptr<const Clock> clock) {
  // The clock is a shared instance, so it is set before the match is built; ids made during setup
  // then fall under it too.
  Clock::setInstance(std::move(clock));
  ScriptedMatch match(7, ScriptedMatch::cards());
  match.playAll();
  // Takes the given clock out again so that it does not stay installed for later tests. The ids
  // are read afterwards, from the match that is still alive.
  Clock::setInstance(nullptr);
  return match.idsMade();
}

// A clock on which no two reads agree, so that anything derived from the time would differ from a
// run under another clock.
class AdvancingClock final : public Clock {
 public:
  // Adds before returning: the first read gives 1,000,997, the second 1,001,994.
  std::int64_t epochMicros() const override { return _micros += 997; }

 private:
  // Mutable because epochMicros() is const and still has to move the time on.
  mutable std::int64_t _micros = 1'000'000;
};

// The same seed and script run under two clocks must make the same ids in the same order; an id
// with the time in it would break the first comparison.
TEST(MatchIdsOfAScript, NeverCollideAndDoNotDependOnTheWallClock) {
  const std::vector<std::string> frozen = idsOfAMatchUnder(std::make_shared<ManualClock>());
  const std::vector<std::string> running = idsOfAMatchUnder(std::make_shared<AdvancingClock>());
  EXPECT_EQ(frozen, running);
  // A set drops duplicates, so it has as many entries as the list only if no id occurs twice.
  const std::set<std::string> distinct(frozen.begin(), frozen.end());
  EXPECT_EQ(distinct.size(), frozen.size());
  // Shows that units, buffs and shields were really among the ids made; otherwise the lack of
  // collisions would prove nothing about them.
  const auto made = [&](std::string_view prefix) {
    return std::any_of(frozen.begin(), frozen.end(), [&](const std::string& id) { return id.starts_with(prefix); });
  };
  EXPECT_TRUE(made("player1_unit_")) << "units";
  EXPECT_TRUE(made("bd_")) << "buffs";
  EXPECT_TRUE(made("shield_")) << "shields";
}

// --- Clone ----------------------------------------------------------------------------------------

UnitRef unitNamed(const GameState& state, std::string_view name) {
  // The first unit with that card name wins. With no match the result is null, so callers assert
  // before using it.
  for (const UnitRef& unit : state.unitList())
    if (unit->card->name == name) return unit;
  return nullptr;
}

// Each test gets a fresh fixture, and so its own match, which it may damage freely.
class MatchClone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The middle of the script: units, buffs, a shield, fog memory and a dead archer.
    const auto& steps = ScriptedMatch::steps();
    // Leaves out the last three steps: of ten, indices 0 to 6 would run. Adding to i rather than
    // subtracting from the unsigned size keeps a script shorter than three steps from wrapping
    // round.
    for (std::size_t i = 0; i + 3 < steps.size(); ++i) match.runStep(steps[i]);
  }

  ScriptedMatch match{7, ScriptedMatch::cards()};
};

// Equal content is shown by the fingerprint, separate objects by comparing pointers id by id.
TEST_F(MatchClone, HasTheOriginalsFingerprintAndSharesNoUnitOrSocket) {
  const GameState& original = match.state();
  const std::unique_ptr<GameState> copy = original.clone();
  EXPECT_EQ(copy->fingerprint(), original.fingerprint());
  EXPECT_TRUE(test::isConsistent(*copy));
  // With equal sizes, finding each original id in the copy below also proves that the copy has no
  // extra units.
  ASSERT_EQ(copy->unitsById().size(), original.unitsById().size());
  for (const auto& [id, unit] : original.unitsById()) {
    const UnitRef twin = copy->unitById(id);
    ASSERT_NE(twin, nullptr) << id;
    EXPECT_NE(twin, unit) << id;
    // The copy's board must lead to the twin from each cell it occupies, not back to the original
    // unit.
    for (const Position& cell : twin->getOccupiedPositions()) EXPECT_EQ(copy->unitAt(cell), twin) << id;
  }
  // The player's champion pointer and the id lookup must reach the same object; two copies of one
  // champion would drift apart at the first change.
  EXPECT_EQ(copy->player1.championUnit, copy->unitById("player1_champion"));
  EXPECT_NE(copy->player1.championUnit, original.player1.championUnit);
  // Checked on its own because the fingerprint does not cover the action log.
  EXPECT_EQ(copy->actionLog, nullptr);
}

TEST_F(MatchClone, CopiesADeadChampionAsItsOwnUnit) {
  GameState& original = match.state();
  // Holding a reference keeps the original champion available for the pointer comparison after its
  // removal.
  const UnitRef champion = original.player2.championUnit;
  champion->hp = 0;
  // Once off the board, the champion is reachable only through its player, so a clone that walked
  // just the board would lose it.
  ASSERT_TRUE(original.removeUnit(champion));
  const std::unique_ptr<GameState> copy = original.clone();
  ASSERT_NE(copy->player2.championUnit, nullptr);
  EXPECT_NE(copy->player2.championUnit, champion);
  EXPECT_TRUE(copy->player2.isDead());
  EXPECT_EQ(copy->fingerprint(), original.fingerprint());
}

// Both sides' champions and castles fallen: each is copied once, as its own unit, beside the units
// on the board, and so again in a clone of the clone.
TEST_F(MatchClone, CopiesEveryFallenChampionAndCastleOnce) {
  GameState& original = match.state();
  for (PlayerState* side : {&original.player1, &original.player2}) {
    // The braces copy the shared pointers, so each unit stays alive through its pass even though
    // it is removed from the board.
    for (const UnitRef& fallen : {side->championUnit, side->castleUnit}) {
      ASSERT_NE(fallen, nullptr);
      fallen->hp = 0;
      ASSERT_TRUE(original.removeUnit(fallen));
    }
  }
  const std::unique_ptr<GameState> copy = original.clone();
  const std::unique_ptr<GameState> copyOfCopy = copy->clone();
  for (const GameState* state : {copy.get(), copyOfCopy.get()}) {
    EXPECT_EQ(state->fingerprint(), original.fingerprint());
    EXPECT_TRUE(test::isConsistent(*state));
    // Filled with the board's units first; a failed insert below then reveals a champion or castle
    // that is also on the board or was already met through another pointer.
    std::set<const UnitOnBoard*> seen;
    for (const UnitRef& unit : state->unitList()) seen.insert(unit.get());
    for (const PlayerState* side : {&state->player1, &state->player2}) {
      for (const UnitRef& fallen : {side->championUnit, side->castleUnit}) {
        ASSERT_NE(fallen, nullptr);
        EXPECT_TRUE(seen.insert(fallen.get()).second) << fallen->instanceId << " is copied once";
        EXPECT_FALSE(state->isOnBoard(*fallen));
      }
    }
  }
}

// A clone's units stay whole for as long as anything holds them, after the clone that made them is
// gone, and a weak reference to one expires with its last holder.
TEST_F(MatchClone, ItsUnitsOutliveTheCopy) {
  std::unique_ptr<GameState> copy = match.state().clone();
  std::vector<UnitRef> units = copy->unitList();
  ASSERT_FALSE(units.empty());
  std::vector<std::string> ids;
  // Copied as strings, so the later comparison does not depend on the units it is checking.
  for (const UnitRef& unit : units) ids.push_back(unit->instanceId);
  // A second holder beside the list; the two are released one after the other below.
  UnitRef champion = copy->player1.championUnit;
  const std::weak_ptr<UnitOnBoard> watched = champion;
  const int hp = champion->hp;
  // Destroys the whole cloned match while the list and the champion reference still hold its
  // units.
  copy.reset();
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i]->instanceId, ids[i]);
  // Changes the unit as well as reading it, to show that it works without the match it came from.
  champion->heal(1, true);
  EXPECT_EQ(champion->hp, hp + 1);
  champion.reset();
  EXPECT_FALSE(watched.expired()) << "the list still holds it";
  units.clear();
  // Expiry after the last known holder lets go also shows that nothing else, such as a reference
  // cycle, keeps the unit alive.
  EXPECT_TRUE(watched.expired());
}

TEST_F(MatchClone, CopiesSocketedCards) {
  GameState& original = match.state();
  // Put straight into slot index 2, without going through the rules for socketing.
  original.player1.socketSlots[2] = std::make_shared<SocketedCard>(match.scriptCards().ally, "Ann_socket_2_3",
                                                                   SocketedCardOptions{}, Player::player1, 2, 3);
  const std::unique_ptr<GameState> copy = original.clone();
  ASSERT_NE(copy->player1.socketSlots[2], nullptr);
  EXPECT_NE(copy->player1.socketSlots[2], original.player1.socketSlots[2]);
  // Written on the copy only; a shared card would show the change in the original on the next
  // line.
  copy->player1.socketSlots[2]->isInCooldown = false;
  EXPECT_TRUE(original.player1.socketSlots[2]->isInCooldown);
}

// The gold scaling of the copy's units follows the copy's gold, never the original's.
TEST_F(MatchClone, GoldChangesReachOnlyTheirOwnMatch) {
  GameState& original = match.state();
  int originalObserved = 0;
  // Installed before cloning, so a clone that took the callback along would raise this count.
  original.player1.onGoldChanged = [&originalObserved] { ++originalObserved; };
  const std::unique_ptr<GameState> copy = original.clone();
  const UnitRef knight = unitNamed(original, "Knight");
  ASSERT_NE(knight, nullptr);
  // A copy of the map, not a reference, so that a later change to the knight would show.
  const StatMap before = knight->bonuses[BonusSource::goldScaling].manifestAtk;
  const int gold = original.player1.gold();
  copy->player1.addGold(50);
  EXPECT_EQ(originalObserved, 0) << "observers stay with the original";
  EXPECT_EQ(knight->bonuses[BonusSource::goldScaling].manifestAtk, before);
  EXPECT_EQ(original.player1.gold(), gold);
  EXPECT_EQ(copy->player1.gold(), gold + 50);
}

// The copies keep the original's level, here the rules' traces, which a refused attack writes (a
// unit cannot attack itself).
TEST_F(MatchClone, LogsToTheNullSinkUnlessGivenOne) {
  // Set before cloning, because the clones take their level from the original.
  match.state().context().setLowestLogLevel(log::Level::Debug);
  log::ScopedCapture capture;
  // The fatal assertion inside leaves only this lambda, not the test, so a missing champion is
  // reported and the checks after the call still run.
  const auto refusedAttack = [](const GameState& state) {
    const UnitRef champion = state.unitById("player1_champion");
    ASSERT_NE(champion, nullptr);
    EXPECT_FALSE(canAttack(*champion, *champion, state.log()));
  };
  const std::unique_ptr<GameState> silent = match.state().clone();
  refusedAttack(*silent);
  EXPECT_FALSE(capture.contains("[CombatSystem]"));

  auto sink = std::make_shared<log::CapturingSink>();
  const std::unique_ptr<GameState> heard = match.state().clone({.logSink = sink});
  refusedAttack(*heard);
  EXPECT_FALSE(capture.contains("[CombatSystem]"));
  // Proves that a refused attack does write a line, without which the silence of the first clone
  // would mean nothing.
  EXPECT_FALSE(sink->lines.empty());
}

// Fifty different operations on the copy, each of a kind the rules perform; the original's
// fingerprint does not move.
TEST_F(MatchClone, FiftyOperationsOnTheCopyLeaveTheOriginalAsItWas) {
  GameState& original = match.state();
  const std::uint64_t before = original.fingerprint();
  const std::unique_ptr<GameState> copy = original.clone();
  GameState& c = *copy;
  const UnitRef knight = unitNamed(c, "Knight");
  const UnitRef brute = unitNamed(c, "Brute");
  const UnitRef lurker = unitNamed(c, "Lurker");
  const UnitRef championOne = c.player1.championUnit;
  const UnitRef championTwo = c.player2.championUnit;
  // Fatal, because the operations dereference these units without further checks.
  ASSERT_TRUE(knight && brute && lurker && championOne && championTwo);
  // Takes its id from the copy before the first reference fingerprint below, so making it is not
  // counted as part of any operation.
  BuffDebuffInstance rage{.id = generateBuffDebuffId(c.ids()), .name = "Rage"};
  rage.statModifiers["atk"] = 3;

  // The order is part of the test, as later entries build on earlier ones: a shield is added
  // before its value is lowered, a buff before the buffs are cleared, and the lurker moves before
  // it is removed.
  const std::vector<std::function<void()>> operations = {
      [&] { knight->hp -= 1; },
      [&] { knight->atk += 2; },
      [&] { knight->def += 1; },
      [&] { knight->speed += 1; },
      [&] { knight->move += 1; },
      [&] { knight->visionRange += 1; },
      [&] { knight->attackRange += 1; },
      [&] { knight->exp += 5; },
      [&] { knight->level += 1; },
      [&] { knight->hasMoved = true; },
      [&] { knight->hasAttacked = !knight->hasAttacked; },
      [&] { knight->isTapped = true; },
      [&] { knight->addStatusEffect("Stealthed"); },
      [&] { knight->addBuff(rage); },
      [&] { knight->addDebuff(BuffDebuffInstance{.id = generateBuffDebuffId(c.ids()), .name = "Hex"}); },
      [&] { brute->addShield(createPermanentShield(c.ids(), {.value = 4})); },
      [&] { brute->shields.front().currentValue -= 1; },
      [&] { knight->buffs.clear(); },
      [&] { knight->bonuses[BonusSource::permanent].atk += 1; },
      [&] { knight->bonuses[BonusSource::socket].atk += 1; },
      [&] { knight->bonuses[BonusSource::aura].damageReduction += 1; },
      [&] { knight->setManifestAtk("fire", 3); },
      [&] { knight->statuses.clear(); },
      [&] { knight->extraAttacks += 1; },
      [&] {
        EXPECT_TRUE(c.moveUnit(lurker, {lurker->position.row - 1, lurker->position.col}));
      },
      [&] { EXPECT_TRUE(c.removeUnit(lurker)); },
      [&] {
        // The card comes from the script's shared cards, but the instance id must come from the
        // copy, or the original's id source would move.
        c.placeUnit(makeUnit(match.scriptCards().ally, c.generateInstanceId("player2_unit"), Player::player2, {2, 2}),
                    {2, 2});
      },
      [&] { championOne->heal(5, true); },
      [&] { championTwo->applyDamage(3); },
      [&] { c.player1.addGold(3); },
      [&] { c.player1.spendGold(1); },
      [&] { c.player1.flow += 1; },
      [&] { c.player2.maxFlow -= 1; },
      [&] { c.player1.drawCard(); },
      [&] { c.player2.discardCard(c.player2.hand.front()); },
      [&] { c.random().shuffle(c.player1.deck); },
      [&] { c.context().generators().berserk.nextU64(); },
      [&] { c.context().generators().ai.player2.nextU64(); },
      [&] { c.generateInstanceId("trap"); },
      [&] {
        c.tiles.write().at(Position{7, 7}).upgrade = TileUpgrade::bush(Player::player1);
      },
      [&] {
        c.tiles.write().at(Position{6, 6}).traps.push_back(TileTrap{.id = "trap_x", .owner = Player::player1});
      },
      [&] {
        // Relies on the operation before it, which leaves at least one trap on this tile.
        c.tiles.write().at(Position{6, 6}).traps.front().isRevealed = true;
      },
      [&] { c.turnNumber += 1; },
      [&] { c.phase = GamePhase::battlePhase; },
      [&] { c.currentPlayer = opponentOf(c.currentPlayer); },
      [&] { c.noCastle = !c.noCastle; },
      [&] { c.calculateVision(Player::player1); },
      [&] {
        // Seen by the fingerprint only if the cell was not in the set yet; inserting a present one
        // changes nothing.
        c.visiblePositions[Player::player2].insert({0, 0});
      },
      [&] { c.lastKnownUnitStates[Player::player1].clear(); },
      [&] { c.lastKnownBuildings[Player::player2].clear(); },
  };
  ASSERT_EQ(operations.size(), 50u);
  std::uint64_t last = c.fingerprint();
  // Each fingerprint is compared with the one just before it, not with the start, so an operation
  // the hash misses is named by its index. The original is hashed again each time for the same
  // reason.
  for (std::size_t i = 0; i < operations.size(); ++i) {
    operations[i]();
    const std::uint64_t now = c.fingerprint();
    EXPECT_NE(now, last) << "operation " << i << " is not seen by the fingerprint";
    last = now;
    EXPECT_EQ(original.fingerprint(), before) << "operation " << i << " reached the original";
  }
  // A line one machine shows its own player is no part of the match two machines compare.
  c.messages.push_back("Now place your Castle");
  EXPECT_EQ(c.fingerprint(), last);
}

}  // namespace
}  // namespace zv
