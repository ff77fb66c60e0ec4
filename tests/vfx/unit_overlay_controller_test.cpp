/*
 * Checks the store that holds one overlay per unit, kind and source id, under keys such as
 * "u1_buff_b1". An update creates or changes an entry, writes log lines, notifies change listeners
 * at once and queues an event that arrives only when the scheduler runs its microtasks. Syncing
 * makes such updates from the units themselves and then removes the entries that no unit accounts
 * for. The fixture records log, notifications and events separately, and tests empty these records
 * between steps so that they see one step's effects alone.
 */
#include "vfx/unit_overlay_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/time/clock.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

// Holds copies of the compared fields, taken during the callback, so later changes to the store
// cannot alter what was recorded.
struct SeenEvent {
  UnitOverlayEventType type;
  std::string key;
  int value;
};

class UnitOverlayStore : public ::testing::Test {
 protected:
  // Hooks up all three recorders before a test body runs, so even the first update of a test is
  // seen. The listeners capture this and write into the fixture's own members.
  UnitOverlayStore() {
    store.onLog = [this](const std::string& line) { logLines.push_back(line); };
    eventSubscription = store.events().listen([this](const UnitOverlayEvent& event) {
      events.push_back({event.type, event.overlay.key, event.overlay.value});
    });
    changeSubscription = store.addListener([this] { ++notifications; });
  }

  // Events arrive after the step that raised them.
  std::vector<SeenEvent> deliveredEvents() {
    // Without this run the queued events would stay undelivered. The exchange then leaves the
    // record empty, so a second call returns only newer events. Tests also call it just to discard
    // the events of their setup.
    scheduler.runMicrotasks();
    return std::exchange(events, {});
  }
  std::vector<std::string> takeLog() { return std::exchange(logLines, {}); }
  // Keeps the store's own iteration order, which is the order of insertion and not of the
  // alphabet: the sync test expects u1_killStack keys ahead of u1_buff_b1. Expected lists must
  // therefore follow the order of the calls.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& [key, overlay] : store.overlays()) out.push_back(key);
    return out;
  }

  // The id begins the overlay keys, as in "u1_buff_b1", while the card name shows up in the kill
  // stack log, as in "unit=Shade".
  static UnitRef unit(std::string id, std::string cardName = "Knight") {
    return makeUnit(makeCardRef(CardModel{.id = "unit_" + id, .name = std::move(cardName), .type = "unit"}),
                    std::move(id), Player::player1, {4, 4});
  }
  // With the default trigger the item counts kills for its bearer; another trigger, such as
  // "on_play", makes syncing ignore its kill stacks. Leaving out maxStacks means no cap, which a
  // synced overlay reports as a maximum of -1.
  static CardRef item(std::string id, std::optional<std::int64_t> maxStacks = std::nullopt,
                      std::string trigger = "on_equipped_unit_kills") {
    return makeCardRef(CardModel{
        .id = std::move(id),
        .name = "Item",
        .type = "item",
        .effects = {CardEffect{.trigger = std::move(trigger), .effect = "stat_boost", .maxStacks = maxStacks}}});
  }

  // Members are built in this order and destroyed in reverse. The scheduler must exist before the
  // store that is constructed with it, and the subscriptions are released first, while the store
  // and the records their callbacks write to are still alive.
  VirtualScheduler scheduler;
  UnitOverlayController store{scheduler};
  std::vector<std::string> logLines;
  std::vector<SeenEvent> events;
  int notifications = 0;
  Subscription eventSubscription;
  Subscription changeSubscription;
};

std::string tagged(const std::string& text) { return "[UnitOverlayController] " + text; }

// --- Buffs, debuffs and shields ----------------------------------------------------------------

TEST_F(UnitOverlayStore, FirstBuffCallCreatesAndSecondOnlyChangesValueAndTime) {
  store.updateBuffOverlay("u1", "b1", "physical", 1, 3, "sword");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("updateBuffOverlay: unit=u1, buff=b1, stacks=1, iconId=sword"),
                                                 tagged("  -> Created new buff overlay (iconId: sword)")}));
  EXPECT_EQ(notifications, 1);  // synchronous
  EXPECT_TRUE(events.empty());  // not before the step ends

  // The category, maximum and icon differ from the first call on purpose. The request line logs
  // the new icon "other", but the overlay keeps "sword", the maximum 3 and the orange of
  // "physical"; only the value and the time stamp move.
  store.updateBuffOverlay("u1", "b1", "curse", 2, 9, "other");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("updateBuffOverlay: unit=u1, buff=b1, stacks=2, iconId=other"),
                                                 tagged("  -> Updated: 1 -> 2")}));
  EXPECT_EQ(notifications, 2);
  const auto& overlay = store.overlays().at("u1_buff_b1");
  EXPECT_EQ(overlay.value, 2);
  EXPECT_EQ(overlay.maxValue, 3);
  EXPECT_EQ(overlay.color, 0xFFFF9800u);
  EXPECT_EQ(overlay.buffDebuffConfig->iconId, "sword");

  const auto seen = deliveredEvents();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, UnitOverlayEventType::added);
  EXPECT_EQ(seen[1].type, UnitOverlayEventType::updated);
  EXPECT_EQ(seen[1].value, 2);
}

// The painter compares with the match's clock, so the stamps come from it and never from the
// process clock.
TEST_F(UnitOverlayStore, StampsCreationAndUpdatesWithTheSchedulersClock) {
  const auto frozenWallClock = std::make_shared<ManualClock>(42);
  Clock::setInstance(frozenWallClock);
  store.updateKillStackOverlay(*makeUnit(item("knight"), "u1", Player::player1, {0, 0}), "item_x", 1, 5);
  const std::int64_t created = scheduler.epochMicros();
  EXPECT_EQ(store.overlays().begin()->second.lastUpdated, created);
  // Advances by 250 milliseconds, while stamps count microseconds, hence the 250'000 below.
  scheduler.advanceBy(250);
  // This is a new unit object with the same instance id, yet it reaches the same overlay, because
  // the key is made from ids and not from object identity.
  store.updateKillStackOverlay(*makeUnit(item("knight"), "u1", Player::player1, {0, 0}), "item_x", 2, 5);
  EXPECT_EQ(store.overlays().begin()->second.lastUpdated, created + 250'000);
  // The instance is set through a static call, so the manual clock would otherwise outlast this
  // test and reach others in the same process.
  Clock::setInstance(nullptr);
}

TEST_F(UnitOverlayStore, UpdateWithAnUnchangedValueStillAnnouncesAndNotifies) {
  store.updateShieldOverlay("u1", "s1", 5, 5);
  // The store does not compare old and new values. An equal value still produces an "updated"
  // event, a notification and the log line "5 -> 5".
  store.updateShieldOverlay("u1", "s1", 5, 5);
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(deliveredEvents().back().type, UnitOverlayEventType::updated);
  EXPECT_EQ(logLines.back(), tagged("  -> Updated: 5 -> 5"));
}

TEST_F(UnitOverlayStore, BuffAndDebuffOfOneIdAreTwoOverlaysAndUnitsDoNotShare) {
  store.updateBuffOverlay("u1", "x", "magical", 1, 1);
  store.updateDebuffOverlay("u1", "x", "magical", 1, 1);
  store.updateDebuffOverlay("u2", "x", "magical", 1, 1);
  // The kind is part of the key, "buff" for one and "status" for the other, so the shared id "x"
  // causes no clash on u1.
  EXPECT_EQ(keys(), (std::vector<std::string>{"u1_buff_x", "u1_status_x", "u2_status_x"}));
}

TEST_F(UnitOverlayStore, DebuffLogsItsFlagsAndKeepsTheFirstDotFlag) {
  store.updateDebuffOverlay("u1", "d1", "poison", 2, 2, true);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{
                           tagged("updateDebuffOverlay: unit=u1, debuff=d1, stacks=2, dot=true, iconId=null"),
                           tagged("  -> Created new debuff overlay (iconId: null)")}));
  // The flag is fixed when the overlay is created. Passing false later lowers the stacks to 1 but
  // leaves hasDot set, and with it the pulse speed of 2.0 that was chosen from it.
  store.updateDebuffOverlay("u1", "d1", "poison", 1, 2, false);
  const auto& config = *store.overlays().at("u1_status_d1").buffDebuffConfig;
  EXPECT_TRUE(config.hasDot);
  EXPECT_DOUBLE_EQ(config.pulseSpeed, 2.0);
}

TEST_F(UnitOverlayStore, ShieldAtZeroIsStoredAndAnnouncedButNotDrawn) {
  store.updateShieldOverlay("u1", "s1", 0, 4);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("updateShieldOverlay: unit=u1, shield=s1, value=0/4"),
                                                 tagged("  -> Created new shield overlay")}));
  EXPECT_EQ(store.overlayCount(), 1u);
  EXPECT_EQ(deliveredEvents().size(), 1u);
  // The filter sits in this query and not in the update: a value of zero is stored, counted and
  // announced, and only the list meant for drawing leaves it out.
  EXPECT_TRUE(store.getOverlaysForUnit("u1").empty());
}

TEST_F(UnitOverlayStore, OverlaysForUnitAreThoseWorthDrawingInStoreOrder) {
  store.updateShieldOverlay("u1", "s1", 3, 3);
  store.updateBuffOverlay("u2", "b1", "physical", 1, 1);
  // Zero stacks keep this buff out of the drawn list, just as the other unit's id keeps b1 of u2
  // out. The shield and the debuff remain, in the order they were added.
  store.updateBuffOverlay("u1", "b1", "physical", 0, 1);
  store.updateDebuffOverlay("u1", "d1", "curse", 2, 2);
  std::vector<std::string> drawn;
  for (const auto& overlay : store.getOverlaysForUnit("u1")) drawn.push_back(overlay.key);
  EXPECT_EQ(drawn, (std::vector<std::string>{"u1_shield_s1", "u1_status_d1"}));
  EXPECT_TRUE(store.getOverlaysForUnit("nobody").empty());
}

TEST_F(UnitOverlayStore, LogsGoNowhereWithoutACallback) {
  // An empty callback must be skipped and not called, since calling an empty std::function throws.
  // The update itself still goes through.
  store.onLog = nullptr;
  store.updateBuffOverlay("u1", "b1", "physical", 1, 1);
  EXPECT_TRUE(logLines.empty());
  EXPECT_EQ(store.overlayCount(), 1u);
}

// --- Kill stacks -------------------------------------------------------------------------------

TEST_F(UnitOverlayStore, KillStackUpdateCreatesWithTheItemPresetThenUpdates) {
  const auto bearer = unit("u1", "Shade");
  store.updateKillStackOverlay(*bearer, "item_shadow_blade", 3, 10);
  EXPECT_EQ(takeLog(),
            (std::vector<std::string>{tagged("updateKillStackOverlay: unit=Shade, item=item_shadow_blade, stacks=3/10"),
                                      tagged("  -> Created new overlay")}));
  // The position is optional. The first call gave none; this one fills in the source row 2 and
  // column 9 on the existing overlay.
  store.updateKillStackOverlay(*bearer, "item_shadow_blade", 4, 10, Position{2, 9});
  EXPECT_EQ(takeLog(),
            (std::vector<std::string>{tagged("updateKillStackOverlay: unit=Shade, item=item_shadow_blade, stacks=4/10"),
                                      tagged("  -> Updated: 3 -> 4")}));

  const auto& overlay = store.overlays().at("u1_killStack_item_shadow_blade");
  EXPECT_EQ(overlay.value, 4);
  EXPECT_EQ(overlay.sourceRow, 2);
  EXPECT_EQ(overlay.sourceCol, 9);
  // A radius of 24 belongs to the preset for item_shadow_blade, so the item id picked the look
  // when the overlay was created.
  EXPECT_DOUBLE_EQ(overlay.killStackConfig->orbitRadius, 24);
  EXPECT_EQ(notifications, 2);
  const auto seen = deliveredEvents();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, UnitOverlayEventType::added);
  EXPECT_EQ(seen[1].type, UnitOverlayEventType::updated);
}

// The lookup goes by card id alone, and a unit card's id can have a preset as well as an item's.
// An id without a preset yields a default-constructed config, so callers need not handle a missing
// result.
TEST(KillStackPreset, ChosenByTheItemCardId) {
  const auto blade = UnitOverlayController::killStackConfigForItem("item_shadow_blade");
  EXPECT_EQ(blade, (KillStackOverlayConfig{.maxStacks = 10,
                                           .baseColor = 0xFF4B0082,
                                           .maxColor = 0xFFFF0044,
                                           .glowIntensity = 0.7,
                                           .pulseSpeed = 1.5,
                                           .rotationSpeed = 60,
                                           .orbitRadius = 24,
                                           .orbSize = 5}));
  const auto reaper = UnitOverlayController::killStackConfigForItem("unit_black_039");
  EXPECT_EQ(reaper, (KillStackOverlayConfig{.maxStacks = 10,
                                            .baseColor = 0xFF1A1A2E,
                                            .maxColor = 0xFF8B0000,
                                            .glowIntensity = 0.9,
                                            .pulseSpeed = 2.0,
                                            .rotationSpeed = 80,
                                            .orbitRadius = 20,
                                            .orbSize = 6}));
  EXPECT_EQ(UnitOverlayController::killStackConfigForItem("item_other"), KillStackOverlayConfig{});
}

// --- Removals ----------------------------------------------------------------------------------

TEST_F(UnitOverlayStore, RemoveOverlayDropsOneKeyAndAnnouncesTheRemovedOverlay) {
  store.updateShieldOverlay("u1", "s1", 3, 3);
  store.updateBuffOverlay("u1", "s1", "physical", 1, 1);
  // Empties all three records, so what follows is the effect of the removal alone. The pending
  // "added" events must be delivered here, or they would turn up in front of the "removed" event
  // below.
  deliveredEvents();
  takeLog();
  notifications = 0;

  // Both overlays share the source id "s1"; the type argument completes the key, so the buff of
  // that name stays.
  store.removeOverlay("u1", "s1", UnitOverlayType::shield);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("removeOverlay: key=u1_shield_s1"), tagged("  -> Removed")}));
  EXPECT_EQ(keys(), (std::vector<std::string>{"u1_buff_s1"}));
  EXPECT_EQ(notifications, 1);
  const auto seen = deliveredEvents();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, UnitOverlayEventType::removed);
  EXPECT_EQ(seen[0].key, "u1_shield_s1");
  EXPECT_EQ(seen[0].value, 3);  // the removed overlay travels with its event
}

TEST_F(UnitOverlayStore, RemovingAnAbsentKeyOnlyLogsTheRequest) {
  store.updateBuffOverlay("u1", "b1", "physical", 1, 1);
  deliveredEvents();
  takeLog();
  notifications = 0;
  // The kill stack variant builds its key and goes through the common removal, as the log line
  // shows. With no such key there is no "Removed" line, no event and no notification.
  store.removeKillStackOverlay("u1", "item_x");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("removeOverlay: key=u1_killStack_item_x")}));
  EXPECT_EQ(notifications, 0);
  EXPECT_TRUE(deliveredEvents().empty());
  EXPECT_EQ(keys(), (std::vector<std::string>{"u1_buff_b1"}));
}

TEST_F(UnitOverlayStore, RemoveAllForUnitTakesOnlyKeysOfThatUnitIdAndAnUnderscore) {
  store.updateBuffOverlay("u1", "b1", "physical", 1, 1);
  store.updateBuffOverlay("u10", "b1", "physical", 1, 1);  // shares the prefix "u1" but not "u1_"
  store.updateShieldOverlay("u1", "s1", 2, 2);
  deliveredEvents();
  takeLog();
  notifications = 0;

  store.removeAllForUnit("u1");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("removeAllForUnit: u1"), tagged("  -> Removed: u1_buff_b1"),
                                                 tagged("  -> Removed: u1_shield_s1")}));
  EXPECT_EQ(keys(), (std::vector<std::string>{"u10_buff_b1"}));
  // Listeners are told once for the whole batch, whereas an event goes out for each of the two
  // removed overlays.
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(deliveredEvents().size(), 2u);

  store.removeAllForUnit("u1");
  EXPECT_EQ(notifications, 1);  // nothing removed, nobody told
}

// --- Rebuild from the units -----------------------------------------------------------------------

TEST_F(UnitOverlayStore, SyncBuildsEveryKindFromTheUnitsAndRemovesWhatNoUnitHolds) {
  // Gives one unit every kind of source, along with items and a shield that must not yield an
  // overlay. Kill stacks need both the kill trigger and a count above zero, so item_idle fails on
  // the count and item_plain on the trigger in spite of its 4 stacks.
  const auto knight = unit("u1");
  knight->equippedItems.emplace(0, EquippedItem(item("item_blade", 5), {.killStacks = 2}));
  knight->equippedItems.emplace(1, EquippedItem(item("item_cap"), {.killStacks = 1}));      // no cap: -1
  knight->equippedItems.emplace(2, EquippedItem(item("item_idle", 5), {.killStacks = 0}));  // no kills yet
  knight->equippedItems.emplace(3, EquippedItem(item("item_plain", 5, "on_play"), {.killStacks = 4}));
  knight->buffs.push_back(BuffDebuffInstance{.id = "b1", .category = BuffDebuffCategory::spiritual, .stacks = 2});
  knight->debuffs.push_back(BuffDebuffInstance{.id = "d1",
                                               .type = BuffDebuffType::debuff,
                                               .category = BuffDebuffCategory::poison,
                                               .stacks = 1,
                                               .maxStacks = 3,
                                               .dotDamage = 2});
  knight->shields.push_back(ShieldInstance{.id = "s1", .currentValue = 4, .maxValue = 6});
  knight->shields.push_back(ShieldInstance{.id = "s0", .currentValue = 0, .maxValue = 6});  // depleted

  store.updateBuffOverlay("gone", "b9", "curse", 1, 1);  // a unit no longer on the board
  store.updateShieldOverlay("u1", "s0", 2, 6);           // the shield that broke since
  deliveredEvents();
  takeLog();
  notifications = 0;

  // The depleted shield s0 is not updated, so its earlier overlay counts as stale although u1 is
  // still present. The overlay of "gone" goes because its unit is not in the list.
  store.syncWithGameState({knight});

  // Within a unit the order is kill stacks, buffs, debuffs, then shields.
  EXPECT_EQ(keys(), (std::vector<std::string>{"u1_killStack_item_blade", "u1_killStack_item_cap", "u1_buff_b1",
                                              "u1_status_d1", "u1_shield_s1"}));
  EXPECT_EQ(store.overlays().at("u1_killStack_item_blade").maxValue, 5);
  EXPECT_EQ(store.overlays().at("u1_killStack_item_cap").maxValue, -1);
  const auto& buff = store.overlays().at("u1_buff_b1");
  EXPECT_EQ(buff.maxValue, 2);  // no maximum: the stacks
  EXPECT_EQ(buff.color, 0xFF00BCD4u);
  EXPECT_EQ(buff.buffDebuffConfig->iconId, std::nullopt);
  const auto& debuff = store.overlays().at("u1_status_d1");
  EXPECT_EQ(debuff.maxValue, 3);
  // The flag is derived from the instance's dotDamage of 2; the unit's debuff carries no flag of
  // its own here.
  EXPECT_TRUE(debuff.buffDebuffConfig->hasDot);
  EXPECT_EQ(store.overlays().at("u1_shield_s1").value, 4);

  const auto log = takeLog();
  EXPECT_EQ(log.front(), tagged("syncWithGameState: 1 units"));
  EXPECT_EQ(log[log.size() - 2], tagged("  -> Removed stale: gone_buff_b9"));
  EXPECT_EQ(log.back(), tagged("  -> Removed stale: u1_shield_s0"));
  EXPECT_EQ(notifications, 6);  // one per update, then one for the stale removals

  // Additions come unit by unit, every removal after them.
  const auto seen = deliveredEvents();
  // Five additions and two removals. The removals cause a single notification, which makes 5 + 1 =
  // 6 above but 5 + 2 = 7 events here.
  ASSERT_EQ(seen.size(), 7u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(seen[i].type, UnitOverlayEventType::added) << i;
  EXPECT_EQ(seen[5].key, "gone_buff_b9");
  EXPECT_EQ(seen[6].type, UnitOverlayEventType::removed);
}

TEST_F(UnitOverlayStore, SyncKeepsAnIconSetByTheFirstWriterAndDropsFadedKillStacks) {
  const auto knight = unit("u1");
  knight->buffs.push_back(BuffDebuffInstance{.id = "b1", .stacks = 1});
  knight->equippedItems.emplace(0, EquippedItem(item("item_blade", 10), {.killStacks = 3}));
  store.updateBuffOverlay("u1", "b1", "physical", 1, 1, "flame");
  // Syncing supplies no icon, so the update finds the existing overlay and "flame" survives. An
  // overlay first created by a sync would have none.
  store.syncWithGameState({knight});
  EXPECT_EQ(store.overlays().at("u1_buff_b1").buffDebuffConfig->iconId, "flame");
  EXPECT_EQ(store.overlays().at("u1_killStack_item_blade").value, 3);

  // The unit is changed in place and synced again. The kill stack overlay is not updated to 0 but
  // removed, so the two notifications are the buff's update and the removal.
  knight->equippedItems.at(0).killStacks = 0;
  knight->buffs.front().stacks = 2;
  notifications = 0;
  store.syncWithGameState({knight});
  EXPECT_EQ(keys(), (std::vector<std::string>{"u1_buff_b1"}));
  EXPECT_EQ(store.overlays().at("u1_buff_b1").value, 2);
  EXPECT_EQ(notifications, 2);

  notifications = 0;
  // An empty list means that no unit holds anything, so the store is cleared, again with one
  // notification.
  store.syncWithGameState({});
  EXPECT_EQ(store.overlayCount(), 0u);
  EXPECT_EQ(notifications, 1);
}

TEST_F(UnitOverlayStore, SyncWithNothingToRemoveDoesNotNotifyForRemovals) {
  // A unit without items, buffs, debuffs or shields causes no update, so only the opening log line
  // appears.
  store.syncWithGameState({unit("u1")});
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("syncWithGameState: 1 units")}));
}

TEST_F(UnitOverlayStore, SyncWithTheMatchRebuildsFromEveryUnitOnItsBoard) {
  test::TestMatch match;
  const UnitRef knight = match.unit(Player::player1, {10, 4}, test::unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {3, 4}, test::unitCard("Raider"));
  knight->buffs.push_back(BuffDebuffInstance{.id = "b1", .stacks = 1});
  raider->shields.push_back(ShieldInstance{.id = "s1", .currentValue = 4, .maxValue = 6});
  store.updateBuffOverlay("gone", "b9", "curse", 1, 1);  // a unit no longer on the board

  store.syncWithGameState(match.state());

  // The match assigns the instance ids, so the expected keys are put together from the units and
  // not written out. Units of both players are included.
  EXPECT_EQ(keys(), (std::vector<std::string>{knight->instanceId + "_buff_b1", raider->instanceId + "_shield_s1"}));
  const auto log = takeLog();
  // Searches the whole log because the update made before the sync has left its own lines in
  // front.
  EXPECT_NE(std::find(log.begin(), log.end(), tagged("syncWithGameState: 2 units")), log.end());
}

}  // namespace
}  // namespace zv
