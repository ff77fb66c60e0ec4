#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/core/systems/aura_system.h"
#include "game/fingerprint_cross_check.h"
#include "game/game_state.h"
#include "support/match_builder.h"

// The fingerprint keeps each unit's hash beside the unit and hashes a unit again only when one of
// its inputs differs from those the kept hash was taken from. Every way a unit can be written must
// show in the next fingerprint exactly as in a state whose units keep nothing.
namespace zv {
namespace {

using test::itemCard;
using test::TestMatch;
using test::unitCard;

// Drops every kept hash of the state's units, dead champions and castles included.
void dropKeptHashes(const GameState& state) {
  for (const UnitRef& unit : state.allUnits()) unit->keptHash.drop();
  for (const PlayerState* side : {&state.player1, &state.player2}) {
    if (side->championUnit) side->championUnit->keptHash.drop();
    if (side->castleUnit) side->castleUnit->keptHash.drop();
  }
}

// The fingerprint of the state as if no unit kept a hash; the kept ones are taken again after.
std::uint64_t freshFingerprint(const GameState& state) {
  dropKeptHashes(state);
  return state.fingerprint();
}

// A board whose scout holds something of every kind a unit keeps: an item, a buff, a debuff, a
// shield, bonus records, a status, a build-up count, manifests, a suit. Answers the scout.
UnitRef furnish(TestMatch& match) {
  UnitRef scout = match.unit(Player::player1, {10, 5}, unitCard("Scout").id("unit_scout"));
  match.unit(Player::player2, {3, 6}, unitCard("Raider").id("unit_raider"));
  match.champion(Player::player1, {13, 7});
  BuffDebuffInstance rage{.id = "bd_rage", .name = "Rage"};
  rage.statModifiers["atk"] = 3;
  scout->addBuff(rage);
  scout->addDebuff(BuffDebuffInstance{.id = "bd_weak", .name = "Weak"});
  scout->addShield(ShieldInstance{.id = "shield_1", .currentValue = 4, .maxValue = 4});
  scout->equippedItems.insert({0, EquippedItem(itemCard("Lantern"))});
  scout->bonuses[BonusSource::permanent].atk = 2;
  scout->bonuses[BonusSource::aura].heal = 1;
  scout->addStatusEffect("Rage");
  scout->buildupCounters["stealth_buildup"] = 1;
  scout->setManifestAtk("fire", 2);
  scout->basicAttackManifests.push_back("fire");
  scout->suit = "hearts";
  match->calculateVision(Player::player1);
  return scout;
}

class KeptUnitHashes : public ::testing::Test {
 protected:
  TestMatch match;
  UnitRef scout = furnish(match);
};

struct UnitWrite {
  const char* name;
  std::function<void(GameState&, const UnitRef&)> write;
};

std::ostream& operator<<(std::ostream& out, const UnitWrite& write) { return out << write.name; }

class KeptUnitHashWrite : public ::testing::TestWithParam<UnitWrite> {};

// After a fingerprint, one write to a unit: the next fingerprint is a new one and the one of a state
// whose units keep nothing, on the state itself and on a clone that took the kept hashes (the
// original then keeps its own fingerprint).
TEST_P(KeptUnitHashWrite, ShowsInTheNextFingerprintAsInAFreshOne) {
  for (const bool onClone : {false, true}) {
    SCOPED_TRACE(onClone ? "written on a clone" : "written on the state");
    TestMatch match;
    const std::string id = furnish(match)->instanceId;
    const std::uint64_t before = match->fingerprint();
    ASSERT_EQ(match->fingerprint(), before);
    std::unique_ptr<GameState> clone = match->clone();
    ASSERT_EQ(clone->fingerprint(), before);
    GameState& written = onClone ? *clone : match.state();
    const UnitRef scout = written.unitById(id);
    ASSERT_NE(scout, nullptr);
    GetParam().write(written, scout);
    const std::uint64_t after = written.fingerprint();
    EXPECT_NE(after, before) << "the write is seen";
    EXPECT_EQ(after, freshFingerprint(written));
    EXPECT_EQ(written.fingerprint(), after) << "again, with the new hash kept";
    EXPECT_EQ(onClone ? match->fingerprint() : clone->fingerprint(), before) << "the other state";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfWrite, KeptUnitHashWrite,
    ::testing::Values(
        UnitWrite{"TakeDamage", [](GameState&, const UnitRef& u) { u->takeRawDamage(2); }},
        UnitWrite{"MoveOnTheBoard", [](GameState& s, const UnitRef& u) { ASSERT_TRUE(s.moveUnit(u, {9, 5})); }},
        UnitWrite{"ShiftOnTheBoard", [](GameState& s, const UnitRef& u) { ASSERT_TRUE(s.shiftUnit(u, {10, 4})); }},
        UnitWrite{"TapIt", [](GameState&, const UnitRef& u) { u->isTapped = true; }},
        UnitWrite{"GainExperience", [](GameState&, const UnitRef& u) { u->exp += 5; }},
        UnitWrite{"WidenTheSight", [](GameState&, const UnitRef& u) { u->visionRange += 1; }},
        UnitWrite{"GoFeral", [](GameState&, const UnitRef& u) { u->feralBehavior = FeralBehavior::hostile; }},
        UnitWrite{"ChangeOwner", [](GameState&, const UnitRef& u) { u->owner = Player::player2; }},
        UnitWrite{"CountAKill", [](GameState&, const UnitRef& u) { u->extraAttacks += 1; }},
        UnitWrite{"RaiseTheAttack", [](GameState&, const UnitRef& u) { u->atk += 1; }},
        UnitWrite{"LowerTheDefence", [](GameState&, const UnitRef& u) { u->def -= 1; }},
        UnitWrite{"Hasten", [](GameState&, const UnitRef& u) { u->speed += 1; }},
        UnitWrite{"GainAMovePoint", [](GameState&, const UnitRef& u) { u->move += 1; }},
        UnitWrite{"ReachFurther", [](GameState&, const UnitRef& u) { u->attackRange += 1; }},
        UnitWrite{"LevelUp", [](GameState&, const UnitRef& u) { u->level += 1; }},
        UnitWrite{"DrawItAbove", [](GameState&, const UnitRef& u) { u->zIndex += 1; }},
        UnitWrite{"MarkItMoved", [](GameState&, const UnitRef& u) { u->hasMoved = true; }},
        UnitWrite{"MarkItAttacked", [](GameState&, const UnitRef& u) { u->hasAttacked = true; }},
        UnitWrite{"BlockTheWay", [](GameState&, const UnitRef& u) { u->blocksMovement = true; }},
        UnitWrite{"BlockTheSight", [](GameState&, const UnitRef& u) { u->blocksVision = true; }},
        UnitWrite{"MakeItABuilding", [](GameState&, const UnitRef& u) { u->category = UnitCategory::building; }},
        UnitWrite{"WidenTheFootprint", [](GameState&, const UnitRef& u) { u->width = 2; }},
        UnitWrite{"DeepenTheFootprint", [](GameState&, const UnitRef& u) { u->height = 2; }},
        UnitWrite{"RenameInPlace", [](GameState&, const UnitRef& u) { u->instanceId.back() = 'x'; }},
        UnitWrite{"ChangeTheSuitInPlace", [](GameState&, const UnitRef& u) { u->suit->front() = 'H'; }},
        UnitWrite{"GainAZodiacSign", [](GameState&, const UnitRef& u) { u->zodiacSign = "aries"; }},
        UnitWrite{"ChangeTheCard", [](GameState&, const UnitRef& u) { u->card = unitCard("Scout").id("unit_other"); }},
        UnitWrite{"EquipAnItem", [](GameState&, const UnitRef& u) { u->equippedItems.insert({1, EquippedItem(itemCard())}); }},
        UnitWrite{"CountAnItemDown", [](GameState&, const UnitRef& u) { u->getEquippedItem(0)->currentCooldown = 2; }},
        UnitWrite{"UnequipAnItem", [](GameState&, const UnitRef& u) { u->unequipItem(0); }},
        UnitWrite{"AddBuff", [](GameState&, const UnitRef& u) { u->addBuff({.id = "bd_fury", .name = "Fury"}); }},
        UnitWrite{"EditABuffInPlace",
                  [](GameState&, const UnitRef& u) {
                    u->buffs[0].statModifiers["atk"] = 9;
                    u->recalculateBuffDebuffBonuses();
                  }},
        UnitWrite{"EditABuffThroughTheList",
                  [](GameState&, const UnitRef& u) {
                    for (BuffDebuffInstance& buff : u->buffs) buff.stacks += 1;
                  }},
        UnitWrite{"RemoveADebuff", [](GameState&, const UnitRef& u) { u->removeDebuff("bd_weak"); }},
        UnitWrite{"AbsorbAHit", [](GameState&, const UnitRef& u) { u->processShieldedDamage(3, std::nullopt); }},
        UnitWrite{"AddAShield",
                  [](GameState&, const UnitRef& u) {
                    u->addShield(ShieldInstance{.id = "shield_2", .currentValue = 1, .maxValue = 1});
                  }},
        UnitWrite{"WriteARecord", [](GameState&, const UnitRef& u) { u->bonuses[BonusSource::permanent].atk += 5; }},
        UnitWrite{"ResetARecord", [](GameState&, const UnitRef& u) { u->bonuses.reset(BonusSource::aura); }},
        UnitWrite{"ClearTheAuras", [](GameState&, const UnitRef& u) { u->clearAuraBonuses(); }},
        UnitWrite{"TakeARecordFirstUsed", [](GameState&, const UnitRef& u) { u->bonuses[BonusSource::socket].def = 1; }},
        UnitWrite{"AddAStatus", [](GameState&, const UnitRef& u) { u->addStatusEffect("berserk"); }},
        UnitWrite{"RemoveAStatusWithItsBuffs", [](GameState&, const UnitRef& u) { u->removeBuffsByName("Rage"); }},
        UnitWrite{"WriteAStatusThroughTheList",
                  [](GameState&, const UnitRef& u) {
                    std::vector<std::string>& statuses = u->statuses;
                    statuses.front() = "Calm";
                  }},
        UnitWrite{"CountABuildUp", [](GameState&, const UnitRef& u) { u->buildupCounters["stealth_buildup"] += 1; }},
        UnitWrite{"SetAManifestAttack", [](GameState&, const UnitRef& u) { u->setManifestAtk("fire", 3); }},
        UnitWrite{"SetAManifestDefence", [](GameState&, const UnitRef& u) { u->setManifestDef("fire", 2); }},
        UnitWrite{"WriteEffectiveness", [](GameState&, const UnitRef& u) { u->effectiveness["healing"] = 1; }},
        UnitWrite{"ReplaceTheManifests",
                  [](GameState&, const UnitRef& u) { u->basicAttackManifests = std::vector<std::string>{"frost"}; }},
        UnitWrite{"EmptyTheStatuses", [](GameState&, const UnitRef& u) { u->statuses.clear(); }}),
    [](const ::testing::TestParamInfo<UnitWrite>& info) { return std::string(info.param.name); });

// A write undone before the next fingerprint leaves the unit as its kept hash was taken: the same
// fingerprint, also when the undoing gave the unit new lists of equal content.
TEST_F(KeptUnitHashes, AWriteUndoneGivesTheFingerprintBefore) {
  const std::uint64_t before = match->fingerprint();
  scout->hp -= 3;
  scout->hp += 3;
  scout->addStatusEffect("Calm");
  scout->removeBuffsByName("Calm");
  EXPECT_EQ(match->fingerprint(), before);
  EXPECT_EQ(freshFingerprint(match.state()), before);
}

// The aura pass runs after every end of phase: on a board where it changes nothing (here a bastion
// banners the soldier beside it, and the scout carries buffs of its own) it writes nothing to any
// unit, so the next fingerprint finds every kept hash holding.
TEST_F(KeptUnitHashes, AnAuraPassThatChangesNothingKeepsEveryUnitsHash) {
  match.player(Player::player2).castleCard = nullptr;
  match.castle(Player::player2, {1, 7}, match->getCastleCardForPlayer(Player::player2));
  const UnitRef soldier = match.unit(Player::player2, {2, 7}, unitCard("Soldier"));
  AuraSystem auras;
  auras.recalculateAuras(match.state());
  ASSERT_FALSE(soldier->buffs.empty()) << "the soldier carries the banner";
  const std::uint64_t before = match->fingerprint();
  std::vector<const UnitHashRecord*> kept;
  for (const UnitRef& unit : match->allUnits()) kept.push_back(unit->keptHash.get());

  auras.recalculateAuras(match.state());
  EXPECT_EQ(match->fingerprint(), before);
  std::size_t i = 0;
  for (const UnitRef& unit : match->allUnits()) EXPECT_EQ(unit->keptHash.get(), kept[i++]) << unit->instanceId;
}

// A side's champion is hashed with its side and, while it stands, again in the registry: a write
// to it shows in the next fingerprint as in a fresh one, standing or fallen.
TEST(KeptChampionHash, AWriteShowsAsInAFreshFingerprintStandingOrFallen) {
  for (const bool fallen : {false, true}) {
    SCOPED_TRACE(fallen ? "fallen" : "standing");
    TestMatch match;
    furnish(match);
    const UnitRef champion = match->player1.championUnit;
    ASSERT_NE(champion, nullptr);
    if (fallen) {
      champion->hp = 0;
      ASSERT_TRUE(match->removeUnit(champion));
    }
    const std::uint64_t before = match->fingerprint();
    champion->exp += 3;
    const std::uint64_t after = match->fingerprint();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, freshFingerprint(match.state()));
    EXPECT_EQ(match->clone()->fingerprint(), after);
  }
}

struct TileWrite {
  const char* name;
  std::function<void(Tile&)> write;
};

std::ostream& operator<<(std::ostream& out, const TileWrite& write) { return out << write.name; }

class KeptBoardWordsWrite : public ::testing::TestWithParam<TileWrite> {};

// The board's words are kept for the tiles as last written. After a fingerprint, one write to a
// tile: the next fingerprint sees it (the cross-check, which reads every tile afresh, agrees), a
// clone taken before keeps the old value and one taken after the new, and undoing the write gives
// the value before.
TEST_P(KeptBoardWordsWrite, ShowsInTheNextFingerprintAndOnlyInLaterClones) {
  TestMatch match;
  furnish(match);
  const Position cell{7, 7};
  const Tile untouched = *match->getTile(cell);
  const std::uint64_t before = match->fingerprint();
  const std::unique_ptr<GameState> earlier = match->clone();
  GetParam().write(*match->editTile(cell));
  const std::uint64_t after = match->fingerprint();
  EXPECT_NE(after, before);
  {
    const ScopedFingerprintCrossCheck on;
    EXPECT_EQ(match->fingerprint(), after);
  }
  EXPECT_EQ(earlier->fingerprint(), before);
  EXPECT_EQ(match->clone()->fingerprint(), after);
  *match->editTile(cell) = untouched;
  EXPECT_EQ(match->fingerprint(), before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfTileWrite, KeptBoardWordsWrite,
    ::testing::Values(TileWrite{"SetATrap",
                                [](Tile& t) { t.traps.push_back(TileTrap{.id = "trap_t", .owner = Player::player1}); }},
                      TileWrite{"BuildAnUpgrade", [](Tile& t) { t.upgrade = TileUpgrade::bush(Player::player1); }},
                      TileWrite{"FloodTheCell", [](Tile& t) { t.type = TileType::water; }},
                      TileWrite{"ListAnEffect", [](Tile& t) { t.effects.push_back("Scorched"); }}),
    [](const ::testing::TestParamInfo<TileWrite>& info) { return std::string(info.param.name); });

// A tile changed through a pointer kept across a fingerprint (which editTile's contract forbids) is
// not seen by the kept words; the cross-check, which reads every tile afresh, raises.
TEST_F(KeptUnitHashes, TheCrossCheckFindsKeptBoardWordsThatNoLongerHold) {
  Tile* tile = match->editTile({7, 7});
  match->fingerprint();
  tile->type = TileType::water;
  const ScopedFingerprintCrossCheck on;
  EXPECT_THROW(match->fingerprint(), std::logic_error);
}

// The cross-check hashes every unit afresh beside its kept hash: a write it cannot see (through a
// list reference kept across a fingerprint, which the shared lists' contract forbids) raises.
TEST_F(KeptUnitHashes, TheCrossCheckFindsAKeptHashThatNoLongerHolds) {
  std::vector<std::string>& statuses = scout->statuses.write();
  match->fingerprint();
  statuses.push_back("berserk");
  {
    const ScopedFingerprintCrossCheck on;
    EXPECT_THROW(match->fingerprint(), std::logic_error);
  }
  const std::uint64_t stale = match->fingerprint();
  const std::uint64_t fresh = freshFingerprint(match.state());
  EXPECT_NE(stale, fresh) << "unchecked, the stale hash is used";
  EXPECT_EQ(match->fingerprint(), fresh);
}

TEST_F(KeptUnitHashes, TheCrossCheckIsOffByDefaultAndTheScopeRestoresIt) {
  EXPECT_FALSE(fingerprintCrossCheckEnabled());
  {
    const ScopedFingerprintCrossCheck on;
    EXPECT_TRUE(fingerprintCrossCheckEnabled());
    const std::uint64_t checked = match->fingerprint();
    EXPECT_EQ(match->fingerprint(), checked) << "kept and checked";
    EXPECT_EQ(freshFingerprint(match.state()), checked);
  }
  EXPECT_FALSE(fingerprintCrossCheckEnabled());
}

// One state fingerprinted and cloned on four threads at once: one of them at a time uses the kept
// hashes, the others do without, and every one gets the same value. Under ThreadSanitizer this also
// shows that the kept hashes are never touched by two threads together.
TEST_F(KeptUnitHashes, OneStateFingerprintedOnFourThreadsAtOnceGivesOneValue) {
  const GameState& state = match.state();
  const std::uint64_t expected = freshFingerprint(state);
  dropKeptHashes(state);
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::vector<std::uint64_t>> values(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&state, &values, i] {
      for (int round = 0; round < kRounds; ++round) {
        values[i].push_back(state.fingerprint());
        values[i].push_back(state.clone()->fingerprint());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_EQ(values[i].size(), 2u * kRounds);
    for (const std::uint64_t value : values[i]) EXPECT_EQ(value, expected) << "thread " << i;
  }
}

}  // namespace
}  // namespace zv
