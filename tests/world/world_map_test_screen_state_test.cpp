/*
 * Drives the world map's state through a whole visit without a real clock or screen: start-up,
 * zone changes, doors, messages, saving, closing. A fixture wires the state to a sandboxed
 * database, recording assets and preferences, a virtual scheduler and callbacks that only note
 * what was asked of them. Tests prepare preferences, assets or decks first and then call open(),
 * because start-up reads them. After that they await the state's tasks through run() and move time
 * by hand, so delays can be checked to the millisecond. Assertions look at the state's fields, the
 * order of asset reads and the number of save writes.
 */
#include "world/world_map_test_screen_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "data/database_helper.h"
#include "game/story/story_deck_store.h"
#include "support/database_sandbox.h"
#include "support/recording_preferences.h"

namespace zv::world {
namespace {

// The sandbox's assets, with every listing and read written down in order.
class RecordingWorldAssets final : public AssetBundle {
 public:
  // Keeps a reference, not a copy: assets a test adds or removes in the sandbox later are seen
  // through this wrapper, and the sandbox must outlive it.
  explicit RecordingWorldAssets(MemoryAssetBundle& inner) : _inner(inner) {}

  std::optional<std::string> loadText(std::string_view path) const override {
    events.push_back("read " + std::string(path));
    return _inner.loadText(path);
  }
  std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view path) const override {
    // Byte loads, like exists() below, pass through without an entry, so an order check on the
    // events covers text reads and listings only.
    return _inner.loadBytes(path);
  }
  bool exists(std::string_view path) const override { return _inner.exists(path); }
  std::vector<std::string> listAssets(std::string_view prefix) const override {
    events.push_back("list " + std::string(prefix));
    return _inner.listAssets(prefix);
  }

  // Only what concerns the world: the database's own scripts are left out.
  std::vector<std::string> worldEvents() const {
    // Filters by the "assets/" substring and keeps the order of the calls, repeats included. A
    // caller that wants first occurrences has to drop the duplicates itself.
    std::vector<std::string> out;
    for (const std::string& event : events)
      if (event.find("assets/") != std::string::npos) out.push_back(event);
    return out;
  }

  // Mutable because the overrides that append to it are const. Tests may clear it to leave
  // start-up out of a later check.
  mutable std::vector<std::string> events;

 private:
  MemoryAssetBundle& _inner;
};

// Three zones in the cycle, each with one person, and a cellar behind a door of the first with
// a person of its own; one item, one confidant, one story event, which waits for a flag nobody sets
// so that start-up leaves the fresh world as it is.
void addSmallWorld(MemoryAssetBundle& assets) {
  // The details matter to the tests below: "order" fixes the cycle, "interior" keeps a map out of
  // it, the shore has no spawn so that the default position shows, and the broken map has a prop
  // without an x so that it exists but can't be opened. A change here shifts expected indices,
  // positions and read lists.
  assets.add("assets/world_maps/a_yard.json", R"({"name": "Yard", "order": 1, "spawn": {"x": 400, "y": 500},
      "cyclePhases": ["Morning", "Evening", "Night"], "cycles": [{"name": "Day"}],
      "objects": [{"x": 700, "y": 500, "effect": {"text": "Down the steps.", "warp": "cellar"}}]})");
  assets.add("assets/world_maps/b_field.json", R"({"name": "Field", "order": 2, "spawn": {"x": 300, "y": 300}})");
  assets.add("assets/world_maps/c_shore.json", R"({"name": "Shore", "order": 3})");
  assets.add("assets/world_maps/cellar.json", R"({"name": "Cellar", "interior": true, "spawn": {"x": 200, "y": 200}})");
  assets.add("assets/world_maps/broken.json", R"({"name": "Broken", "interior": true, "props": [{"y": 1}]})");
  assets.add("assets/npcs/yard_keeper.json", R"({"zone": "a_yard", "name": "Keeper", "spawn": {"x": 500, "y": 500},
      "schedule": {"Night": {"x": 900, "y": 900}}})");
  assets.add("assets/npcs/field_hand.json", R"({"zone": "b_field", "name": "Field Hand"})");
  assets.add("assets/npcs/shore_walker.json", R"({"zone": "c_shore", "name": "Walker"})");
  assets.add("assets/npcs/cellar_cook.json", R"({"zone": "cellar", "name": "Cook"})");
  assets.add("assets/items/coin_pouch.json", R"({"id": "coin_pouch", "name": "Coin Pouch"})");
  assets.add("assets/confidants/zephyr.json", R"({"id": "zephyr", "name": "Zephyr"})");
  assets.add("assets/story_events/arrival.json", R"({"id": "arrival", "when": "flag:arrived"})");
  assets.add("assets/objects/lamp.json", R"({"id": "lamp", "render": "lamp"})");
}

// Keeps the order of state.npcs, so comparing with a one-name list also proves that nobody from
// the previous zone stayed behind.
std::vector<std::string> npcNames(const WorldMapTestScreenState& state) {
  std::vector<std::string> names;
  for (const auto& npc : state.npcs) names.push_back(npc->name);
  return names;
}

// The world map's state over a sandboxed database, preferences and assets, on a virtual clock;
// steps queued for after the frame run when the test says the frame was drawn.
class WorldMapState : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the world is filled and both shared
  // instances are replaced before a test can call open().
  WorldMapState() {
    addSmallWorld(sandbox.assets());
    AssetBundle::setInstance(assets);
    Preferences::setInstance(preferences);
  }

  // Tests set their preferences, saves and decks before this call. It advances no timers, so a
  // delay begun during start-up still has its full length ahead when it returns.
  void open() {
    state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
        .scheduler = scheduler,
        .playSpot = [this](std::string spot) { spots.push_back(std::move(spot)); },
        .afterFrame = [this](std::function<void()> step) { afterFrame.push_back(std::move(step)); },
        .startFrames = [this] { ++framesStarted; },
        .seed = 7,
    });
    state->start();
    frameDrawn();
  }
  // What runs once a frame has been drawn: the posted steps and those queued for after the frame.
  void frameDrawn() {
    // Posted steps go first because they may be what queues the after-frame work. Each queued step
    // gets its own round of posted steps, and whatever those add to the queue is still run in this
    // same call.
    scheduler.runMicrotasks();
    while (!afterFrame.empty()) {
      // The step is moved out and popped before it runs, since it may push further steps onto the
      // same deque.
      auto step = std::move(afterFrame.front());
      afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  }
  // Runs one of the state's tasks to its end and hands back its value. Only posted and after-frame
  // steps are run, so a task that needs the clock to move is reported as still waiting. For a void
  // task, a bool stands in as the result, because an optional can't hold void.
  template <typename T>
  T run(Task<T> task) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    // The task is taken by value so that it lives in the coroutine's own frame, while the result
    // is written through a reference. That reference stays good because result is declared before
    // scope and so is destroyed after it.
    auto wrapper = [](Task<T> inner, auto& out) -> Task<void> {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
        out.emplace(true);
      } else {
        out.emplace(co_await std::move(inner));
      }
    };
    TaskScope scope;
    scope.spawn(wrapper(std::move(task), result));
    frameDrawn();
    EXPECT_TRUE(result.has_value()) << "the step still waits";
    if constexpr (!std::is_void_v<T>) return std::move(*result);
  }
  // Call it before open(). The write counts are cleared last so that saveWrites() counts what the
  // state writes and not this preparation.
  void storeSave(const WorldSaveData& save) {
    preferences->setBool(WorldSaveService::kPersistKey, true);
    preferences->setString(WorldSaveService::kSaveKey, save.toJson().dump());
    preferences->forgetWrites();
  }
  int saveWrites() const { return preferences->writes(WorldSaveService::kSaveKey); }

  // Declared first because assets is built from it, and destroyed last for the same reason.
  test::DatabaseSandbox sandbox;
  std::shared_ptr<RecordingWorldAssets> assets = std::make_shared<RecordingWorldAssets>(sandbox.assets());
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  VirtualScheduler scheduler;
  std::vector<std::string> spots;
  std::deque<std::function<void()>> afterFrame;
  int framesStarted = 0;
  // Declared last so that it is destroyed first, while the scheduler and the containers its
  // callbacks write to still exist.
  std::unique_ptr<WorldMapTestScreenState> state;
};

TEST_F(WorldMapState, StartUpReadsTheWorldsCataloguesInOrderAndOnlyThenTheFirstZone) {
  open();
  // Holds the first occurrence of each listing and of the yard's read, so a catalogue listed twice
  // doesn't disturb the comparison. Everything before the yard in this list was asked for before
  // the yard was first read.
  std::vector<std::string> order;
  for (const std::string& event : assets->worldEvents()) {
    const bool wanted = event.starts_with("list ") || event == "read assets/world_maps/a_yard.json";
    if (wanted && std::find(order.begin(), order.end(), event) == order.end()) order.push_back(event);
  }
  // The zone list may be read at any time; the first zone is read after every catalogue.
  std::erase(order, "list assets/world_maps/");
  const auto firstZone = std::find(order.begin(), order.end(), "read assets/world_maps/a_yard.json");
  ASSERT_NE(firstZone, order.end());
  std::vector<std::string> catalogues(order.begin(), firstZone);
  EXPECT_EQ(catalogues,
            (std::vector<std::string>{"list assets/items/", "list assets/recipes/", "list assets/ai_decks/",
                                      "list assets/objects/", "list assets/story_events/", "list assets/confidants/"}));
  // The zone is read a second time, after the catalogues, to be shown.
  const auto reads = std::count(assets->events.begin(), assets->events.end(), "read assets/world_maps/a_yard.json");
  EXPECT_EQ(reads, 2);
  // The zone's people come once the zone stands.
  const auto& events = assets->events;
  // Searches from one past the first read to find the second. Stepping past it is valid because
  // the assertion on firstZone has already shown that there is one. Searching on from the second
  // read then demands a people listing after it; an earlier listing would not be enough.
  const auto shown = std::find(std::find(events.begin(), events.end(), "read assets/world_maps/a_yard.json") + 1,
                               events.end(), "read assets/world_maps/a_yard.json");
  EXPECT_NE(std::find(shown, events.end(), "list assets/npcs/"), events.end());

  ASSERT_TRUE(state->zone);
  EXPECT_EQ(state->zone->name, "Yard");
  // Sorted by each map's "order" value, with the cellar and the broken map absent because both are
  // interiors.
  EXPECT_EQ(state->zonePaths,
            (std::vector<std::string>{"assets/world_maps/a_yard.json", "assets/world_maps/b_field.json",
                                      "assets/world_maps/c_shore.json"}));
  EXPECT_EQ(state->scene.position, (Point{400, 500}));
  EXPECT_EQ(state->dust.size(), 60u);
  EXPECT_EQ(state->dust[1], (Dust{{137, 89}, {-8, -8}, 1.4}));
  EXPECT_EQ(npcNames(*state), std::vector<std::string>{"Keeper"});
  EXPECT_TRUE(state->itemCatalog.contains("coin_pouch"));
  EXPECT_TRUE(state->objectCatalog.contains("lamp"));
  EXPECT_EQ(state->storyEvents.size(), 1u);
  EXPECT_EQ(state->confidants.size(), 1u);
  EXPECT_TRUE(state->frameTickerRunning);
  EXPECT_EQ(framesStarted, 1);
  // With persistence off: the fresh world, nothing written.
  EXPECT_FALSE(state->persist);
  EXPECT_EQ(state->world, WorldState::fresh());
  EXPECT_EQ(state->collection, CardCollection::fresh());
  // Lets every pending timer fire before counting, since a delayed write would otherwise go
  // unnoticed.
  scheduler.runUntilIdle();
  EXPECT_EQ(saveWrites(), 0);
}

TEST_F(WorldMapState, WithPersistenceOnTheStoredSaveIsTakenOverAndWrittenTwoSecondsLater) {
  // Fills every part that is compared below, each with a value unlike a fresh start, so a part
  // lost on loading or in collectSave() shows up.
  WorldSaveData save;
  save.world.addItem("coin_pouch", 3);
  save.world.flags.insert("met_zephyr");
  save.world.vars.insert_or_assign("cycle", Json(3));
  save.cards.setCount("unit_black_029", 2);
  save.materials = {{"arcane_dust", 4}};
  save.recipes = {"grind_arcane_dust"};
  save.wallet = {{"credits", 12.5}};
  save.activeDeck = "Wanderer's Hand";
  storeSave(save);
  open();
  EXPECT_TRUE(state->persist);
  EXPECT_EQ(state->world, save.world);
  EXPECT_EQ(state->collection, save.cards);
  EXPECT_EQ(state->materials, save.materials);
  EXPECT_EQ(std::vector<std::string>(state->learnedRecipeIds.begin(), state->learnedRecipeIds.end()), save.recipes);
  EXPECT_EQ(state->wallet, save.wallet);
  EXPECT_EQ(state->activeDeck, "Wanderer's Hand");
  EXPECT_EQ(state->collectSave(), save);
  // Cycle 3 is the Night of the yard: the keeper stands at their night spot.
  EXPECT_EQ(state->timeOfDay(), "Night");
  EXPECT_EQ(state->npcs[0]->position, (Point{900, 900}));

  // Nothing is changed after opening, so this write comes from start-up itself: none at 1999 ms,
  // one at 2000 ms.
  scheduler.advanceBy(1999);
  EXPECT_EQ(saveWrites(), 0);
  scheduler.advanceBy(1);
  EXPECT_EQ(saveWrites(), 1);
  EXPECT_EQ(WorldSaveData::fromJson(parseJson(*preferences->getString(WorldSaveService::kSaveKey))), save);
}

TEST_F(WorldMapState, AnUnreadableSaveIsKeptAsideAndTheFreshWorldTakesItsPlace) {
  preferences->setBool(WorldSaveService::kPersistKey, true);
  // Valid JSON with the wrong shape, a text where flags should be a collection, so the save fails
  // on its content and not on its syntax.
  preferences->setString(WorldSaveService::kSaveKey, R"({"world": {"flags": "all of them"}})");
  open();
  EXPECT_EQ(state->world, WorldState::fresh());
  // Checked before the clock moves: two seconds later the fresh world is written over the save
  // key, and this copy is then what remains of the old text.
  EXPECT_EQ(preferences->getString(WorldSaveService::kUnreadableKey), R"({"world": {"flags": "all of them"}})");
  scheduler.advanceBy(2000);
  EXPECT_EQ(WorldSaveData::fromJson(parseJson(*preferences->getString(WorldSaveService::kSaveKey))).world,
            WorldState::fresh());
}

TEST_F(WorldMapState, WithPersistenceOffEveryVisitStartsWithoutStoryDecks) {
  // The decks are stored before open() because start-up does the clearing. "Lost Deck" is listed
  // without ever being saved, so the clearing has to cope with a name that has no deck. "Builder
  // Deck" is saved but not listed and must survive, which shows that the list decides what goes.
  DatabaseHelper& door = DatabaseHelper::instance();
  for (const char* name : {"Wanderer's Hand", "Ashen March"})
    sandbox.run(door.saveDeck(DeckSaveRequest{.deckName = name, .kingCardId = "hero_king_hearts"}));
  sandbox.run(door.saveDeck(DeckSaveRequest{.deckName = "Builder Deck", .kingCardId = "hero_king_hearts"}));
  sandbox.run(StoryDeckStore::persist({"Wanderer's Hand", "Ashen March", "Lost Deck"}, "Ashen March"));
  open();
  EXPECT_EQ(sandbox.run(StoryDeckStore::load()), StoryDecks{});
  EXPECT_EQ(sandbox.run(door.loadDeck("Wanderer's Hand")), std::nullopt);
  EXPECT_EQ(sandbox.run(door.loadDeck("Ashen March")), std::nullopt);
  EXPECT_NE(sandbox.run(door.loadDeck("Builder Deck")), std::nullopt);
}

TEST_F(WorldMapState, TheZoneCycleGoesRoundEitherEndAndBringsEachZonesPeople) {
  open();
  // A position that is no zone's spawn, so that arriving somewhere is visible as a move.
  state->scene.position = {10, 10};
  // One step back from index 0 among three zones has to give 2. A plain -1 % 3 is -1 in C++, so
  // the wrap needs care with negative steps. Further down, +4 from index 0 gives 4 % 3 = 1, the
  // field.
  run(state->cycleZone(-1));
  EXPECT_EQ(state->zoneIndex, 2);
  EXPECT_EQ(state->zone->name, "Shore");
  EXPECT_EQ(state->currentZoneId(), "c_shore");
  EXPECT_EQ(npcNames(*state), std::vector<std::string>{"Walker"});
  // The shore names no spawn, so this is the default position.
  EXPECT_EQ(state->scene.position, (Point{1000, 900}));
  run(state->cycleZone(+1));
  EXPECT_EQ(state->zoneIndex, 0);
  EXPECT_EQ(state->zone->name, "Yard");
  run(state->cycleZone(+4));
  EXPECT_EQ(state->zoneIndex, 1);
  EXPECT_EQ(npcNames(*state), std::vector<std::string>{"Field Hand"});
  EXPECT_TRUE(spots.empty());
}

TEST_F(WorldMapState, WithOneZoneTheCycleStandsStill) {
  // Removed before open(), which builds the list of zones. The cellar and the broken map are still
  // there, but interiors don't count towards the cycle.
  for (const char* path : {"assets/world_maps/b_field.json", "assets/world_maps/c_shore.json"})
    sandbox.assets().remove(path);
  open();
  state->scene.position = {10, 10};
  run(state->cycleZone(+1));
  run(state->cycleZone(-1));
  EXPECT_EQ(state->zoneIndex, 0);
  // Had the yard been loaded again, the player would be back at its spawn, 400, 500.
  EXPECT_EQ(state->scene.position, (Point{10, 10}));
}

TEST_F(WorldMapState, ADoorIntoAnInteriorKeepsTheCycleIndexAndBringsTheInteriorsPeople) {
  open();
  // Moves to index 1 first, so that an index wrongly reset to 0 by the door would be noticed.
  run(state->cycleZone(+1));
  state->beats = {StoryBeat{}};
  run(state->warpTo("cellar"));
  EXPECT_EQ(state->zone->name, "Cellar");
  EXPECT_EQ(state->zoneIndex, 1);
  EXPECT_EQ(state->scene.position, (Point{200, 200}));
  EXPECT_TRUE(state->beats.empty());
  EXPECT_EQ(spots, std::vector<std::string>{"menu_open"});
  // Mended: the interior's own people, not those of the field the player came from.
  EXPECT_EQ(state->currentZoneId(), "cellar");
  EXPECT_EQ(npcNames(*state), std::vector<std::string>{"Cook"});
  // A door back into the cycle sets its index.
  run(state->warpTo("a_yard"));
  EXPECT_EQ(state->zoneIndex, 0);
  EXPECT_EQ(npcNames(*state), std::vector<std::string>{"Keeper"});
}

TEST_F(WorldMapState, ADoorThatWillNotOpenChangesNothingAndNamesNoFileOutsideTheZones) {
  open();
  // Slightly off the yard's spawn at 400, 500, so that even a door leading back into the same zone
  // would show. The events are cleared as well, leaving only the reads that the doors cause.
  state->scene.position = {420, 510};
  const std::string before = state->zone->name;
  assets->events.clear();
  // "attic" has no file and "broken" has one that can't be used, so both are read. The rest must
  // be turned away before any read, even "cellar/../a_yard", which would lead to an existing zone
  // if the path were resolved.
  const char* ids[] = {"attic", "broken", "", "/", "\\", "..", "../items/coin_pouch", "cellar/../a_yard"};
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    run(state->warpTo(id));
    EXPECT_EQ(state->zone->name, before);
    EXPECT_EQ(state->zoneIndex, 0);
    EXPECT_EQ(state->scene.position, (Point{420, 510}));
  }
  EXPECT_TRUE(spots.empty());
  // Only the two plain names were looked for.
  EXPECT_EQ(assets->worldEvents(),
            (std::vector<std::string>{"read assets/world_maps/attic.json", "read assets/world_maps/broken.json"}));
  EXPECT_EQ(state->shownToast(), "The door won't open.");
}

TEST_F(WorldMapState, MessagesQueueEachShownFor1400Ms) {
  open();
  // Both are queued at time 0: "a" is shown from 0 to 1400 ms and "b" from 1400 to 2800, so the
  // second one's time starts when the first goes, not when it was queued.
  state->toast("a");
  state->toast("b");
  EXPECT_EQ(state->shownToast(), "a");
  scheduler.advanceBy(1399);
  EXPECT_EQ(state->shownToast(), "a");
  scheduler.advanceBy(1);
  EXPECT_EQ(state->shownToast(), "b");
  scheduler.advanceBy(1399);
  EXPECT_EQ(state->shownToast(), "b");
  scheduler.advanceBy(1);
  EXPECT_EQ(state->shownToast(), std::nullopt);
  state->dispose();
  state->toast("c");
  EXPECT_EQ(state->shownToast(), std::nullopt);
}

TEST_F(WorldMapState, WithPersistenceOnABurstOfChangesIsWrittenOnce2SecondsAfterTheLast) {
  preferences->setBool(WorldSaveService::kPersistKey, true);
  open();
  // Lets the write that start-up has scheduled happen, then forgets it, so that only the burst is
  // counted.
  scheduler.advanceBy(2000);
  preferences->forgetWrites();
  for (int i = 0; i < 10; ++i) {
    state->world.addItem("coin_pouch", 1);
    // Items are changed directly on the world, and rebuild() is what makes the state notice and
    // start the two-second wait again. The calls fall at 0, 100 and so on up to 900 ms, and the
    // loop ends at 1000. The write is due at 900 + 2000 = 2900, so 1899 ms more reaches 2899 with
    // nothing written, and one more millisecond brings it.
    state->rebuild();
    scheduler.advanceBy(100);
  }
  scheduler.advanceBy(1899);
  EXPECT_EQ(saveWrites(), 0);
  scheduler.advanceBy(1);
  EXPECT_EQ(saveWrites(), 1);
  scheduler.runUntilIdle();
  EXPECT_EQ(saveWrites(), 1);
}

TEST_F(WorldMapState, LeavingSavesAtOnceWhenPersistenceIsOnAndNeverWhenOff) {
  preferences->setBool(WorldSaveService::kPersistKey, true);
  open();
  scheduler.advanceBy(2000);
  preferences->forgetWrites();
  state->world.flags.insert("left_in_a_hurry");
  state->rebuild();
  // Only half of the two-second wait has passed, so the write counted after dispose() comes from
  // leaving and not from the timer. Running on until idle then shows that the waiting save doesn't
  // add a second one.
  scheduler.advanceBy(1000);
  state->dispose();
  EXPECT_EQ(saveWrites(), 1);
  EXPECT_TRUE(WorldSaveData::fromJson(parseJson(*preferences->getString(WorldSaveService::kSaveKey)))
                  .world.flags.contains("left_in_a_hurry"));
  scheduler.runUntilIdle();
  EXPECT_EQ(saveWrites(), 1);
  EXPECT_FALSE(state->frameTickerRunning);
  // A closed screen takes no zone and shows nothing.
  run(state->cycleZone(+1));
  EXPECT_EQ(state->zoneIndex, 1);
  EXPECT_EQ(state->zone->name, "Yard");

  // Destroys the old state before open() builds another. Assigning directly would construct the
  // new one while the old still exists.
  state.reset();
  preferences->setBool(WorldSaveService::kPersistKey, false);
  preferences->forgetWrites();
  open();
  state->rebuild();
  state->dispose();
  scheduler.runUntilIdle();
  EXPECT_EQ(saveWrites(), 0);
}

TEST_F(WorldMapState, TheSwitchWritesTheWorldWhenTurnedOnAndRemovesTheSaveWhenTurnedOff) {
  open();
  run(state->setPersist(true));
  EXPECT_EQ(preferences->getBool(WorldSaveService::kPersistKey), true);
  // The clock hasn't moved since the switch, so this write is immediate and doesn't go through the
  // two-second wait.
  EXPECT_EQ(saveWrites(), 1);
  // Puts a delayed save in waiting just before the switch goes off. Running until idle below shows
  // that it can't bring the removed key back.
  state->rebuild();
  run(state->setPersist(false));
  EXPECT_FALSE(preferences->contains(WorldSaveService::kSaveKey));
  EXPECT_EQ(preferences->getBool(WorldSaveService::kPersistKey), false);
  scheduler.runUntilIdle();
  EXPECT_FALSE(preferences->contains(WorldSaveService::kSaveKey));
  // The world in memory stays as it is.
  EXPECT_EQ(state->world, WorldState::fresh());
}

TEST_F(WorldMapState, TheDemoResetStartsTheWorldAfreshAndSavesIt) {
  preferences->setBool(WorldSaveService::kPersistKey, true);
  open();
  sandbox.run(StoryDeckStore::persist({"Wanderer's Hand"}, "Wanderer's Hand"));
  // The level is set both in preferences and in memory, because the reset has to bring both back.
  preferences->setInt(DuelProgress::kLevelKey, 7);
  state->duelProgress.level = 7;
  state->world.addItem("golden_apple", 1);
  state->wallet.insert_or_assign("credits", 99);
  state->materials.insert_or_assign("arcane_dust", 3);
  state->activeDeck = "Wanderer's Hand";
  // Clears the counts without moving the clock, so the single write found afterwards is made by
  // resetDemo() itself.
  preferences->forgetWrites();
  run(state->resetDemo());
  EXPECT_EQ(sandbox.run(StoryDeckStore::load()), StoryDecks{});
  EXPECT_EQ(state->duelProgress, DuelProgress{});
  EXPECT_EQ(preferences->getInt(DuelProgress::kLevelKey), 1);
  EXPECT_EQ(state->world, WorldState::fresh());
  EXPECT_TRUE(state->wallet.empty());
  EXPECT_TRUE(state->materials.empty());
  EXPECT_EQ(state->activeDeck, std::nullopt);
  EXPECT_EQ(saveWrites(), 1);
  EXPECT_EQ(WorldSaveData::fromJson(parseJson(*preferences->getString(WorldSaveService::kSaveKey))).world,
            WorldState::fresh());
}

TEST_F(WorldMapState, IsModalWhileADialogueAnOverlayAPreviewAResultOrAShopIsOpen) {
  open();
  EXPECT_FALSE(state->isModal());
  EXPECT_EQ(state->currentBeat(), nullptr);
  const std::vector<std::function<void(WorldMapTestScreenState&)>> openers = {
      [](WorldMapTestScreenState& s) { s.beats = {StoryBeat{}}; },
      [](WorldMapTestScreenState& s) { s.inventoryOpen = true; },
      [](WorldMapTestScreenState& s) { s.cardsOpen = true; },
      [](WorldMapTestScreenState& s) { s.alchemyOpen = true; },
      [](WorldMapTestScreenState& s) { s.menuOpen = true; },
      [](WorldMapTestScreenState& s) { s.settingsOpen = true; },
      [](WorldMapTestScreenState& s) { s.confidantsOpen = true; },
      [](WorldMapTestScreenState& s) { s.preview = std::make_shared<CardModel>(); },
      [](WorldMapTestScreenState& s) { s.shop = std::vector<ShopEntry>{}; },
  };
  for (std::size_t i = 0; i < openers.size(); ++i) {
    SCOPED_TRACE(i);
    // Closes everything before each round, so that every opener is tested alone and can't pass on
    // account of the one before.
    state->beats.clear();
    state->inventoryOpen = state->cardsOpen = state->alchemyOpen = false;
    state->menuOpen = state->settingsOpen = state->confidantsOpen = false;
    state->preview.reset();
    state->shop.reset();
    ASSERT_FALSE(state->isModal());
    openers[i](*state);
    EXPECT_TRUE(state->isModal());
  }
  state->beats.clear();
  state->beats.resize(2);
  state->beats[1].id = "second";
  state->beatIndex = 1;
  ASSERT_NE(state->currentBeat(), nullptr);
  EXPECT_EQ(state->currentBeat()->id, "second");
  // Equal to the number of beats, one past the last valid index: the dialogue is over and there is
  // no current beat, although the list isn't empty.
  state->beatIndex = 2;
  EXPECT_EQ(state->currentBeat(), nullptr);
}

TEST_F(WorldMapState, AnItemActionShowsItsMessageAndRepaints) {
  open();
  int repaints = 0;
  const Subscription listening = state->addListener([&repaints] { ++repaints; });
  // A local copy of the rows, so the iterator into it stays valid when the action takes the item
  // out of the world. The pouch is already in the fresh world's inventory; the test adds none.
  const std::vector<InvItem> rows = state->inventoryItems();
  const auto pouch = std::find_if(rows.begin(), rows.end(), [](const InvItem& row) { return row.id == "coin_pouch"; });
  ASSERT_NE(pouch, rows.end());
  state->onItemAction(*pouch, {"drop", "Drop"});
  EXPECT_EQ(state->shownToast(), "Dropped Coin Pouch.");
  EXPECT_FALSE(state->world.inventory.contains("coin_pouch"));
  // At least one, since how often a single action repaints is not part of what is promised.
  EXPECT_GE(repaints, 1);
}

}  // namespace
}  // namespace zv::world
