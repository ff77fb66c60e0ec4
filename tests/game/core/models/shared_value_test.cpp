/*
 * Checks copy-on-write at three levels: the list and map wrappers, the tile map of a cloned
 * GameState, and the lists and records inside a unit. The table-driven tests make two holders of
 * one value, apply one change to either of them, and require the other to read as before. Further
 * tests check the reverse, that reads and removals which find nothing leave the value shared.
 * Threaded tests let several copies detach from one value at the same time. Sharing is checked by
 * address or sharesWith, because equal contents would not reveal a needless copy.
 */
#include <gtest/gtest.h>

#include <tsl/ordered_map.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/core/models/shared_value.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;
using Numbers = std::vector<int>;

// --- The shared list ------------------------------------------------------------------------------

struct ListChange {
  // Becomes the suffix of the generated test name, so it must be unique within its table and hold
  // just letters, digits or underscores.
  const char* name;
  std::function<void(SharedVector<int>&)> change;
  Numbers after;  // the changed holder's list; the other keeps {1, 2, 3}
};

// GoogleTest prints parameters through operator<< when there is one, so a failure shows the name
// of the change.
std::ostream& operator<<(std::ostream& out, const ListChange& change) { return out << change.name; }

// Selects the const overloads on a holder that is not const itself, so a test can look at the
// shared list without asking for write access. It returns a reference: a copy would be another
// holder, and iterators or addresses taken from it would not belong to the caller's.
const SharedVector<int>& asConst(const SharedVector<int>& list) { return list; }

class SharedListChange : public ::testing::TestWithParam<ListChange> {};

// Each change, made to either of two holders sharing a list, reaches that holder only; positions
// taken through const access (the shared list) land at the same place of the holder's own list.
TEST_P(SharedListChange, ReachesOnlyTheHolderThatMadeIt) {
  // Writing through the original as well as the copy shows that neither holder is privileged: the
  // one that changes must detach, whichever came first.
  for (const bool onCopy : {true, false}) {
    SCOPED_TRACE(onCopy ? "change on the copy" : "change on the original");
    SharedVector<int> original(Numbers{1, 2, 3});
    SharedVector<int> copy = original;
    // Guards the point of the test. If copying duplicated the list at once, the checks below would
    // still pass without any sharing having taken place.
    ASSERT_EQ(&asConst(copy).get(), &asConst(original).get()) << "a copy shares the list";
    SharedVector<int>& changed = onCopy ? copy : original;
    // Held by const reference, so reading it at the end goes through the const overloads and is no
    // write of its own.
    const SharedVector<int>& other = onCopy ? original : copy;
    GetParam().change(changed);
    EXPECT_EQ(changed.get(), GetParam().after);
    EXPECT_EQ(other.get(), (Numbers{1, 2, 3}));
  }
}

// Some entries test more than the detaching. EmplaceBack adds 4 and then adds 1 through the
// returned reference, so that reference must point into the holder's own list to give 5. The
// const-position entries pass iterators into the list that is still shared; the wrapper has to
// carry them over as offsets, so begin() + 1 puts the 5 at index 1, and the range from 0 to 2
// leaves just the 3.
INSTANTIATE_TEST_SUITE_P(
    EveryWrite, SharedListChange,
    ::testing::Values(
        ListChange{"PushBack", [](SharedVector<int>& l) { l.push_back(4); }, {1, 2, 3, 4}},
        ListChange{"EmplaceBack", [](SharedVector<int>& l) { l.emplace_back(4) += 1; }, {1, 2, 3, 5}},
        ListChange{"PopBack", [](SharedVector<int>& l) { l.pop_back(); }, {1, 2}},
        ListChange{"IndexWrite", [](SharedVector<int>& l) { l[1] = 9; }, {1, 9, 3}},
        ListChange{"FrontAndBack",
                   [](SharedVector<int>& l) {
                     // The first write detaches the holder; the second must then land in the same
                     // private list, or one of the two values would be lost.
                     l.front() = 7;
                     l.back() = 8;
                   },
                   {7, 2, 8}},
        ListChange{"ThroughIterators",
                   [](SharedVector<int>& l) {
                     // The loop calls begin() and end() separately on a non-const holder. Both
                     // must come from the same private list, otherwise the loop would run between
                     // iterators of two different vectors.
                     for (int& n : l) n *= 10;
                   },
                   {10, 20, 30}},
        ListChange{
            "InsertAtAConstPosition", [](SharedVector<int>& l) { l.insert(asConst(l).begin() + 1, 5); }, {1, 5, 2, 3}},
        ListChange{"EraseAConstPosition", [](SharedVector<int>& l) { l.erase(asConst(l).begin() + 1); }, {1, 3}},
        ListChange{
            "EraseAConstRange", [](SharedVector<int>& l) { l.erase(asConst(l).begin(), asConst(l).begin() + 2); }, {3}},
        ListChange{
            "EraseIf", [](SharedVector<int>& l) { EXPECT_EQ(l.eraseIf([](int n) { return n != 2; }), 2u); }, {2}},
        ListChange{"Clear", [](SharedVector<int>& l) { l.clear(); }, {}},
        ListChange{"AssignAList", [](SharedVector<int>& l) { l = Numbers{6}; }, {6}},
        ListChange{"AssignAnEmptyList", [](SharedVector<int>& l) { l = Numbers{}; }, {}},
        ListChange{"ThroughTheVectorReference",
                   [](SharedVector<int>& l) {
                     // Once the plain vector reference is handed out, push_back no longer passes
                     // through the wrapper, so the holder must already own its list when the
                     // conversion happens.
                     std::vector<int>& own = l;
                     own.push_back(4);
                   },
                   {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<ListChange>& info) { return std::string(info.param.name); });

TEST(SharedList, ReadingOrRemovingNothingKeepsTheListShared) {
  const SharedVector<int> original(Numbers{1, 2, 3});
  SharedVector<int> copy = original;
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(asConst(copy)[2], 3);
  // The predicate matches nothing, since the largest element is 3, so the call reports 0 and must
  // not detach. The address check that follows is what proves it.
  EXPECT_EQ(copy.eraseIf([](int n) { return n > 5; }), 0u);
  // Addresses are compared as well as contents, because a needless private copy would still be
  // equal.
  EXPECT_EQ(&asConst(copy).get(), &original.get());
  EXPECT_EQ(copy, original);
}

TEST(SharedList, AListWithoutValueReadsEmptyAndGrowsOnFirstWrite) {
  SharedVector<int> list;
  // Taken while neither holder has a value. The later push_back must create a list for `list`
  // alone, which the last check confirms.
  const SharedVector<int> copy = list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  list.push_back(1);
  EXPECT_EQ(list.get(), (Numbers{1}));
  EXPECT_TRUE(copy.empty());
}

// Copies of one list written at once on several threads (a match and its clones): each keeps its
// own change, and the shared list is freed once, by whichever copy lets go last.
TEST(SharedList, CopiesOnSeveralThreadsEachWriteTheirOwnList) {
  // Kept behind a pointer so that the first holder can be destroyed before the threads start,
  // leaving the four copies as the remaining owners.
  auto shared = std::make_unique<SharedVector<int>>(Numbers{0});
  std::vector<SharedVector<int>> copies(4, *shared);
  shared.reset();
  std::vector<std::thread> threads;
  // `i` is captured by value because the loop goes on changing it, while `copies` is captured by
  // reference. Each thread uses its own element of the vector, so no holder object is touched by
  // two threads; what they have in common is the list underneath and its ownership.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&copies, i] {
      for (int round = 0; round < 100; ++round) {
        // Sharing is renewed in each round: `again` joins the holder's list, and its push_back has
        // to detach it. In the first round that list is still the one the other threads may hold
        // as well.
        SharedVector<int> again = copies[i];
        again.push_back(round);
        copies[i][0] = i;
      }
    });
  // Joining first is required: reading the copies while a thread still writes would be a data
  // race.
  for (std::thread& thread : threads) thread.join();
  // A single element remains, because the 100 pushed values went to the short-lived `again`
  // holders and not to the copies.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copies[i].get(), (Numbers{i}));
}

// --- The shared map -------------------------------------------------------------------------------

using Counts = tsl::ordered_map<std::string, int>;
using CountEntries = std::vector<std::pair<std::string, int>>;

// Reads through a const reference and keeps the map's insertion order, so the comparisons check
// order as well as contents.
CountEntries entriesOf(const SharedMap<Counts>& map) { return {map.begin(), map.end()}; }

struct MapChange {
  const char* name;
  std::function<void(SharedMap<Counts>&)> change;
  CountEntries after;  // the changed holder's entries in order; the other keeps {a 1, b 2}
};

std::ostream& operator<<(std::ostream& out, const MapChange& change) { return out << change.name; }

class SharedMapChange : public ::testing::TestWithParam<MapChange> {};

TEST_P(SharedMapChange, ReachesOnlyTheHolderThatMadeIt) {
  const CountEntries before{{"a", 1}, {"b", 2}};
  for (const bool onCopy : {true, false}) {
    SCOPED_TRACE(onCopy ? "change on the copy" : "change on the original");
    SharedMap<Counts> original(Counts{{"a", 1}, {"b", 2}});
    SharedMap<Counts> copy = original;
    // As with the list, without this the test would also pass on maps that were duplicated at the
    // moment of copying.
    ASSERT_TRUE(copy.sharesWith(original)) << "a copy shares the map";
    SharedMap<Counts>& changed = onCopy ? copy : original;
    const SharedMap<Counts>& other = onCopy ? original : copy;
    GetParam().change(changed);
    EXPECT_EQ(entriesOf(changed), GetParam().after);
    EXPECT_EQ(entriesOf(other), before);
  }
}

// The expected entries fix the order too: a new key goes to the end, and InsertOrAssign on "b"
// replaces its value in place. IndexAKeyThere reads and writes through one reference, 1 + 5 = 6,
// so the old value must have come along into the private map.
INSTANTIATE_TEST_SUITE_P(
    EveryWrite, SharedMapChange,
    ::testing::Values(
        MapChange{"IndexANewKey", [](SharedMap<Counts>& m) { m["c"] = 3; }, {{"a", 1}, {"b", 2}, {"c", 3}}},
        MapChange{"IndexAKeyThere", [](SharedMap<Counts>& m) { m["a"] += 5; }, {{"a", 6}, {"b", 2}}},
        MapChange{"Insert",
                  [](SharedMap<Counts>& m) {
                    m.insert({"c", 3});
                  },
                  {{"a", 1}, {"b", 2}, {"c", 3}}},
        MapChange{"Emplace", [](SharedMap<Counts>& m) { m.emplace("c", 3); }, {{"a", 1}, {"b", 2}, {"c", 3}}},
        MapChange{"InsertOrAssign", [](SharedMap<Counts>& m) { m.insert_or_assign("b", 7); }, {{"a", 1}, {"b", 7}}},
        MapChange{"EraseAKey", [](SharedMap<Counts>& m) { EXPECT_EQ(m.erase(std::string("a")), 1u); }, {{"b", 2}}},
        MapChange{"Clear", [](SharedMap<Counts>& m) { m.clear(); }, {}},
        MapChange{"AssignAMap",
                  [](SharedMap<Counts>& m) {
                    m = Counts{{"z", 9}};
                  },
                  {{"z", 9}}},
        MapChange{"AssignAnEmptyMap", [](SharedMap<Counts>& m) { m = Counts{}; }, {}},
        MapChange{"ThroughTheOwnMap",
                  [](SharedMap<Counts>& m) {
                    Counts& own = m.write();
                    // Iterators of tsl::ordered_map give read-only access to the pair; it.value()
                    // is the way to change a value during a walk.
                    for (auto it = own.begin(); it != own.end(); ++it) it.value() *= 10;
                  },
                  {{"a", 10}, {"b", 20}}}),
    [](const ::testing::TestParamInfo<MapChange>& info) { return std::string(info.param.name); });

// Every reading operation is const, so reading a holder that is not const copies nothing.
TEST(SharedMapReading, KeepsTheMapSharedEvenOnAHolderThatIsNotConst) {
  const SharedMap<Counts> original(Counts{{"a", 1}, {"b", 2}});
  SharedMap<Counts> copy = original;
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(copy.find("b")->second, 2);
  EXPECT_TRUE(copy.contains("a"));
  EXPECT_EQ(copy.count("c"), 0u);
  EXPECT_EQ(copy.at("a"), 1);
  int sum = 0;
  for (const auto& [key, value] : copy) sum += value;
  EXPECT_EQ(sum, 3);
  // The implicit conversion yields a const map, so it counts as a read, unlike the list's
  // conversion to a mutable vector reference.
  const Counts& asMap = copy;
  EXPECT_EQ(asMap.size(), 2u);
  // Erasing a key that is not there returns 0 and must not detach, although erase is otherwise a
  // write.
  EXPECT_EQ(copy.erase(std::string("missing")), 0u);
  // Checked after the whole sequence: had any call above detached the copy, the two would no
  // longer share at this point.
  EXPECT_TRUE(copy.sharesWith(original));
  EXPECT_EQ(copy, original);
}

TEST(SharedMapReading, AMapWithoutValueReadsEmptyAndGrowsOnFirstWrite) {
  SharedMap<Counts> map;
  // Copied before the first write, so it shows that indexing into an empty map creates storage for
  // the writing holder alone.
  const SharedMap<Counts> copy = map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find("a"), map.end());
  map["a"] = 1;
  EXPECT_EQ(entriesOf(map), (CountEntries{{"a", 1}}));
  EXPECT_TRUE(copy.empty());
}

TEST(SharedMapReading, CopiesOnSeveralThreadsEachWriteTheirOwnMap) {
  auto shared = std::make_unique<SharedMap<Counts>>(Counts{{"n", 0}});
  std::vector<SharedMap<Counts>> copies(4, *shared);
  // Drops the first holder before any thread runs, so the last owner of the shared map is one of
  // the threads' copies.
  shared.reset();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&copies, i] {
      for (int round = 0; round < 100; ++round) {
        // The "round" key is added to this temporary holder, so it must be missing from the final
        // entries, which hold just "n" with the thread's own number.
        SharedMap<Counts> again = copies[i];
        again["round"] = round;
        copies[i]["n"] = i;
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entriesOf(copies[i]), (CountEntries{{"n", i}}));
}

// --- The tiles of a cloned match ------------------------------------------------------------------

struct TileChange {
  const char* name;
  // No expected result is stored: the test body requires tiles and fingerprint to differ from
  // before. An entry must therefore make a real change, and one that the fingerprint covers.
  std::function<void(GameState&)> change;
};

std::ostream& operator<<(std::ostream& out, const TileChange& change) { return out << change.name; }

class ClonedTilesChange : public ::testing::TestWithParam<TileChange> {};

// A clone shares the tiles with its original until one of the two changes a tile; the change
// reaches that state alone and its fingerprint, never the other's.
TEST_P(ClonedTilesChange, ReachesOnlyTheStateThatMadeIt) {
  for (const bool onCopy : {true, false}) {
    SCOPED_TRACE(onCopy ? "change on the clone" : "change on the original");
    // A new match for each direction, so the second pass does not begin with tiles that the first
    // one changed.
    test::TestMatch match;
    const std::unique_ptr<GameState> clone = match.state().clone();
    ASSERT_TRUE(clone->tiles.sharesWith(match.state().tiles));
    // The snapshot and the fingerprint are taken while the two states still share their tiles, so
    // they serve as the reference for both. Asking for the fingerprint now also means that a
    // result kept from this call and not renewed after the write would be caught.
    const TileMap before = match.state().tiles;
    const std::uint64_t fingerprint = match.state().fingerprint();
    GameState& changed = onCopy ? *clone : match.state();
    const GameState& other = onCopy ? match.state() : *clone;
    GetParam().change(changed);
    EXPECT_FALSE(changed.tiles.get() == before);
    EXPECT_NE(changed.fingerprint(), fingerprint);
    // EXPECT_TRUE around the comparison keeps a failure from printing two complete tile maps.
    EXPECT_TRUE(other.tiles.get() == before);
    EXPECT_EQ(other.fingerprint(), fingerprint);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfTileWrite, ClonedTilesChange,
    ::testing::Values(
        TileChange{"Terrain",
                   [](GameState& s) {
                     // The assignment happens after editTile has returned, so the state must
                     // already own its tiles when it hands out the pointer.
                     s.editTile({7, 7})->type = TileType::blocked;
                   }},
        TileChange{"Upgrade",
                   [](GameState& s) {
                     s.editTile({7, 7})->upgrade = TileUpgrade::bush();
                   }},
        TileChange{"Trap",
                   [](GameState& s) {
                     // Expecting true proves that the trap was accepted; a refused one would leave
                     // the tile unchanged.
                     EXPECT_TRUE(s.editTile({6, 6})->addTrap(TileTrap{.id = "trap_x", .owner = Player::player1}));
                   }},
        TileChange{"ThroughTheOwnMap", [](GameState& s) { s.tiles.write().begin().value().type = TileType::blocked; }}),
    [](const ::testing::TestParamInfo<TileChange>& info) { return std::string(info.param.name); });

// What every action runs on the live state reads the tiles without giving it its own copy.
TEST(ClonedTiles, StaySharedThroughVisionAndReadsOfAStateThatIsNotConst) {
  test::TestMatch match;
  // One unit for each player, placed before cloning, so that both vision passes on the clone have
  // a unit to work with.
  match.unit(Player::player1, {10, 4});
  match.unit(Player::player2, {4, 4});
  const std::unique_ptr<GameState> clone = match.state().clone();
  GameState& copy = *clone;
  copy.calculateVision(Player::player1);
  copy.calculateVision(Player::player2);
  EXPECT_NE(copy.getTile({7, 7}), nullptr);
  EXPECT_TRUE(copy.tiles.contains(Position{7, 7}));
  // Asking to edit a cell without a tile gives null, and it must not cost the state its shared
  // tiles, as the next check shows.
  EXPECT_EQ(copy.editTile({99, 99}), nullptr) << "no tile there";
  EXPECT_TRUE(copy.tiles.sharesWith(match.state().tiles));
}

// --- Units and their copies -----------------------------------------------------------------------

UnitRef scout() {
  // One card for every scout: a sighting compares the card by identity.
  static const CardRef kScout = unitCard("Scout");
  UnitRef unit = makeUnit(kScout, "player1_unit_1", Player::player1, {4, 4});
  BuffDebuffInstance rage{
      .id = "bd_rage", .name = "Rage", .durationMode = DurationMode::turnBased, .remainingDuration = 2};
  // Set before the buff is handed to the unit, so the modifier of 3 is part of what addBuff
  // receives.
  rage.statModifiers["atk"] = 3;
  unit->addBuff(rage);
  unit->addDebuff(BuffDebuffInstance{.id = "bd_weak", .name = "Weak"});
  unit->addShield(ShieldInstance{.id = "shield_1", .currentValue = 4, .maxValue = 4});
  // Two records are filled, permanent and aura. The socket record stays untouched, which the
  // TakeARecordFirstUsed entry relies on.
  unit->bonuses[BonusSource::permanent].atk = 2;
  unit->bonuses[BonusSource::aura].heal = 1;
  // Matches the name of the buff above, so the removeBuffsByName entry starts from a unit that has
  // both a buff and a status called "Rage".
  unit->addStatusEffect("Rage");
  unit->buildupCounters["stealth_buildup"] = 1;
  return unit;
}

struct UnitChange {
  const char* name;
  std::function<void(UnitOnBoard&)> change;
};

std::ostream& operator<<(std::ostream& out, const UnitChange& change) { return out << change.name; }

// Whether `unit` is still as scout() made it: every field a sighting compares, and every record.
void expectUntouched(const UnitOnBoard& unit) {
  const UnitRef fresh = scout();
  EXPECT_TRUE(unit.fogCopyIsCurrent(*fresh->copyForFog()));
  // Casting the index relies on the sources being numbered from 0 without gaps. The name in the
  // message tells which record was reached by the other unit's change.
  for (std::size_t i = 0; i < kBonusSourceCount; ++i) {
    const auto source = static_cast<BonusSource>(i);
    EXPECT_EQ(unit.bonuses[source], fresh->bonuses[source]) << kBonusSourceTable.name(source);
  }
  EXPECT_EQ(unit.effectiveAtkWithItems(), fresh->effectiveAtkWithItems());
  EXPECT_EQ(unit.basicAttackManifests, fresh->basicAttackManifests.get());
}

class UnitCopyChange : public ::testing::TestWithParam<UnitChange> {};

// A copy of a unit (as a clone of the match takes it) shares its lists and records until one of
// the two writes: what either does afterwards never reaches the other.
TEST_P(UnitCopyChange, ReachesOnlyTheUnitThatMadeIt) {
  for (const bool onCopy : {true, false}) {
    SCOPED_TRACE(onCopy ? "change on the copy" : "change on the original");
    const UnitRef original = scout();
    // Copies the unit itself. Copying the UnitRef would give a second pointer to the same unit,
    // and each change would then show on both sides.
    const UnitRef copy = std::make_shared<UnitOnBoard>(*original);
    GetParam().change(onCopy ? *copy : *original);
    // Just the unit that was not written is inspected, so the table needs no expected results for
    // the other one.
    expectUntouched(onCopy ? *original : *copy);
  }
}

// Many entries build on what scout() sets up: MergeIntoABuff reuses the name "Rage" under another
// id, AbsorbAHit sends 3 damage at a shield of 4, and ResetARecord clears an aura record that
// holds a heal of 1. Changing scout() can turn an entry into a different kind of write.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfWrite, UnitCopyChange,
    ::testing::Values(
        UnitChange{"AddBuff", [](UnitOnBoard& u) { u.addBuff(BuffDebuffInstance{.id = "bd_fury", .name = "Fury"}); }},
        UnitChange{"MergeIntoABuff",
                   [](UnitOnBoard& u) { u.addBuff(BuffDebuffInstance{.id = "bd_more", .name = "Rage", .stacks = 2}); }},
        UnitChange{"EditABuffInPlace",
                   [](UnitOnBoard& u) {
                     // A nested write: the buff list and the modifier map inside the buff both
                     // have to be the unit's own before 3 becomes 9. The edit goes around addBuff,
                     // so the bonuses are recalculated explicitly afterwards.
                     u.buffs[0].statModifiers["atk"] = 9;
                     u.recalculateBuffDebuffBonuses();
                   }},
        UnitChange{"RemoveADebuff", [](UnitOnBoard& u) { u.removeDebuff("bd_weak"); }},
        UnitChange{"TickTheBuffs", [](UnitOnBoard& u) { u.tickBuffsDebuffsTurn(); }},
        UnitChange{"AbsorbAHit", [](UnitOnBoard& u) { u.processShieldedDamage(3, std::nullopt); }},
        UnitChange{
            "AddAShield",
            [](UnitOnBoard& u) { u.addShield(ShieldInstance{.id = "shield_2", .currentValue = 1, .maxValue = 1}); }},
        UnitChange{"WriteARecord", [](UnitOnBoard& u) { u.bonuses[BonusSource::permanent].atk += 5; }},
        UnitChange{"ResetARecord", [](UnitOnBoard& u) { u.bonuses.reset(BonusSource::aura); }},
        UnitChange{"ClearTheAuras", [](UnitOnBoard& u) { u.clearAuraBonuses(); }},
        UnitChange{"TakeARecordFirstUsed", [](UnitOnBoard& u) { u.bonuses[BonusSource::socket].def = 1; }},
        UnitChange{"AddAStatus", [](UnitOnBoard& u) { u.addStatusEffect("berserk"); }},
        UnitChange{"RemoveAStatusWithItsBuffs", [](UnitOnBoard& u) { u.removeBuffsByName("Rage"); }},
        UnitChange{"CountABuildUp", [](UnitOnBoard& u) { u.buildupCounters["stealth_buildup"] += 1; }},
        UnitChange{"SetAManifestAttack", [](UnitOnBoard& u) { u.setManifestAtk("fire", 3); }},
        UnitChange{"SetAManifestDefence", [](UnitOnBoard& u) { u.setManifestDef("fire", 2); }},
        UnitChange{"WriteEffectiveness", [](UnitOnBoard& u) { u.effectiveness["healing"] = 1; }},
        UnitChange{"AddABasicAttackManifest", [](UnitOnBoard& u) { u.basicAttackManifests.push_back("fire"); }}),
    [](const ::testing::TestParamInfo<UnitChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
