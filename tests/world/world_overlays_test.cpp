/*
 * Checks which views stand over the world for a given state, and how the HUD, the menu and closing
 * a view change that set. The fixture builds a screen state on a virtual scheduler, with a host
 * made of lambdas that record each call. A test sets fields or calls a handler, drains the
 * scheduler where the step is a coroutine, and then compares the overlay keys, the recorded calls
 * and the rebuild count. Tests about decks also write to a sandboxed database first, so that a
 * reset or a reload has something to change.
 */
#include "world/world_overlays.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "game/story/story_deck_store.h"
#include "support/database_sandbox.h"
#include "support/recording_preferences.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

using Keys = std::vector<std::string_view>;

// A world state that loads nothing: the tests set the zone and the flags they need. Its host
// answers questions as the test says and writes down what it is asked.
class WorldOverlayRouting : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so preferences exists here although it is
  // declared further down.
  WorldOverlayRouting() { Preferences::setInstance(preferences); }
  ~WorldOverlayRouting() override {
    // The state goes first, then whatever its end left queued runs while the scheduler and the
    // fields the host lambdas write to still exist.
    state.reset();
    scheduler.runUntilIdle();
  }

  // Replaces the state, so a table-driven test gets a fresh one for each case. The fixture's own
  // fields are not reset: answer, asked, pushed and the counters carry over until a test sets them
  // again.
  void make(bool withZone = true) {
    state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
        .scheduler = scheduler,
        .host = WorldScreenHost{
            .confirm = [this](WorldQuestion question) -> Task<std::optional<bool>> {
              // The title is written down before the answer is given, and the answer is read when
              // the question runs, so a test must set it beforehand. An empty answer stands for a
              // dismissed question.
              asked.push_back(question.title);
              co_return answer;
            },
            .pushScreen = [this](WorldPushedScreen screen) -> Task<void> {
              pushed.push_back(screen);
              // The pushed screen counts as closed when this coroutine ends, so an empty
              // whilePushed closes it at once. A coroutine lambda reads its captures through its
              // closure, which lives in whilePushed, so that member must not be replaced while a
              // step is suspended.
              if (whilePushed) {
                Task<void> step = whilePushed();
                co_await std::move(step);
              }
            },
            .goBack = [this] { ++wentBack; },
        },
    });
    if (withZone) state->zone = Zone{};
    // Added last, so that building the state counts no rebuild.
    listening = state->addListener([this] { ++rebuilds; });
  }
  // Runs a task that yields a value and returns that value. The wrapper captures nothing: the task
  // is moved into its coroutine frame, and the result is written through a reference, which is why
  // result is declared before the scope that runs the task. T must have a default value and cannot
  // be void.
  template <typename T>
  T run(Task<T> task) {
    std::optional<T> result;
    auto wrapper = [](Task<T> inner, std::optional<T>& out) -> Task<void> { out.emplace(co_await std::move(inner)); };
    TaskScope scope;
    scope.spawn(wrapper(std::move(task), result));
    scheduler.runUntilIdle();
    // An ASSERT cannot be used in a function that returns a value, so a stuck task is recorded as
    // a failure and the test goes on with T{}.
    EXPECT_TRUE(result.has_value()) << "the step still waits";
    return result.value_or(T{});
  }

  // Declared first and so destroyed last, after the state and the scheduler that may still use the
  // database.
  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  VirtualScheduler scheduler;
  std::unique_ptr<WorldMapTestScreenState> state;
  Subscription listening;
  std::optional<bool> answer;
  std::vector<std::string> asked;
  std::vector<WorldPushedScreen> pushed;
  // What the person does on the screen opened over the world, before it closes.
  std::function<Task<void>()> whilePushed;
  int wentBack = 0;
  int rebuilds = 0;
};

StoryBeat lineBeat() {
  StoryBeat beat;
  beat.text = "Welcome.";
  return beat;
}

StoryBeat choiceBeat() {
  StoryBeat beat;
  beat.text = "Which way?";
  beat.choices = std::vector<StoryChoice>{StoryChoice{}};
  return beat;
}

TEST_F(WorldOverlayRouting, TheViewsStandBottomFirstAsTheWorldStands) {
  // An empty arrange leaves the state as make built it. The keys are compared in order, so a view
  // that is present but at the wrong height fails too.
  const struct {
    const char* what;
    bool zone;
    std::function<void(WorldMapTestScreenState&)> arrange;
    Keys keys;
  } cases[] = {
      {"roaming", true, {}, {kStatusKey, kHudKey}},
      {"before the zone", false, {}, {kHudKey}},
      {"facing a target",
       true,
       [](WorldMapTestScreenState& s) { s.nearby = Interactive::ofNpc(std::make_shared<Npc>()); },
       {kStatusKey, kPromptKey, kHudKey}},
      {"in a line",
       true,
       [](WorldMapTestScreenState& s) {
         s.beats = {lineBeat()};
         // A target is faced as well, to show that a running line takes away the prompt along with
         // the status bar and the HUD.
         s.nearby = Interactive::ofNpc(std::make_shared<Npc>());
       },
       {kDialogueBarrierKey, kDialogueBoxKey}},
      {"at a choice",
       true,
       [](WorldMapTestScreenState& s) { s.beats = {choiceBeat()}; },
       {kDialogueBarrierKey, kDialogueBoxKey}},
      {"gains showing",
       true,
       [](WorldMapTestScreenState& s) { s.acquisitions = {Acquisition{.id = 1}}; },
       {kStatusKey, kAcquisitionsKey, kHudKey}},
      {"menu open", true, [](WorldMapTestScreenState& s) { s.menuOpen = true; }, {kStatusKey, kMenuKey}},
      {"several open",
       true,
       [](WorldMapTestScreenState& s) {
         // The flags are set in another order than the expected keys: the stacking is fixed and
         // does not follow the order of opening.
         s.settingsOpen = s.menuOpen = s.inventoryOpen = s.confidantsOpen = true;
         s.preview = std::make_shared<CardModel>();
       },
       {kStatusKey, kInventoryKey, kPreviewKey, kMenuKey, kSettingsKey, kConfidantsKey}},
      {"a shop", true, [](WorldMapTestScreenState& s) { s.shop = std::vector<ShopEntry>{}; }, {kStatusKey, kShopKey}},
      // A shop waiting for its zone shows nothing, and hides the HUD all the same.
      {"a shop without a zone", false, [](WorldMapTestScreenState& s) { s.shop = std::vector<ShopEntry>{}; }, {}},
      {"a duel result over a shop",
       true,
       [](WorldMapTestScreenState& s) {
         s.shop = std::vector<ShopEntry>{};
         // What counts here is that duelResult is not null. The pointer borrows the state's
         // address, and its deleter does nothing, so the state is not freed twice.
         s.duelResult = std::shared_ptr<const DuelResult>(reinterpret_cast<const DuelResult*>(&s), [](auto*) {});
       },
       {kStatusKey, kShopKey, kDuelResultKey}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.zone);
    // Calling an empty std::function throws, hence the check.
    if (c.arrange) c.arrange(*state);
    EXPECT_EQ(overlayKeys(*state), c.keys);
  }
}

// The zone's decimals set the rounding: 7.6 with none reads as 8, and 5.0 with two reads as 5.00.
// Negative decimals count as none, so 120 with -3 stays 120.
TEST_F(WorldOverlayRouting, MoneyAndDateReadAsTheZoneWritesThem) {
  const struct {
    std::int64_t decimals;
    std::optional<double> balance;
    const char* money;
  } cases[] = {
      {2, 5.0, "\u27265.00"},
      {0, 7.6, "\u27268"},
      {0, std::nullopt, "\u27260"},
      {-3, 120.0, "\u2726120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.money);
    make();
    state->zone->currencyDecimals = c.decimals;
    // With no balance in the case the wallet has no entry for the zone's currency, which must read
    // as 0 and not as missing money.
    if (c.balance) state->wallet.insert_or_assign(state->zone->currencyId, *c.balance);
    // Money of another currency is not this zone's.
    state->wallet.insert_or_assign("shards", 42.0);
    EXPECT_EQ(moneyDisplay(*state), c.money);
  }
  EXPECT_EQ(dateDisplay(*state), "Day \u00B7 Day 1 \u00B7 Yr 1");
  // The date follows the world's variables: setting cycle to 7 moves the same state from Day 1 to
  // Day 3.
  state->world.vars["cycle"] = 7;
  EXPECT_EQ(dateDisplay(*state), "Day \u00B7 Day 3 \u00B7 Yr 1");
  make(false);
  EXPECT_EQ(moneyDisplay(*state), std::nullopt);
  EXPECT_EQ(dateDisplay(*state), std::nullopt);
}

TEST_F(WorldOverlayRouting, ThePromptNamesTheFacedTarget) {
  make();
  EXPECT_EQ(promptText(*state), std::nullopt);
  Interactable sign;
  sign.label = "Read the sign";
  state->zone->interactables.push_back(sign);
  // The target is an index into the zone's interactables, so the sign has to be in the list before
  // it is faced. An NPC is held by pointer instead and needs no place in the zone.
  state->nearby = Interactive::ofInteractable(0);
  EXPECT_EQ(promptText(*state), "Space / tap \u2014 Read the sign");
  auto keeper = std::make_shared<Npc>();
  keeper->name = "Keeper";
  state->nearby = Interactive::ofNpc(keeper);
  EXPECT_EQ(promptText(*state), "Space / tap \u2014 Keeper");
}

TEST_F(WorldOverlayRouting, EachMenuEntryClosesTheMenuAndOpensItsOverlayInOneRebuild) {
  // The pointer to member lets one loop check a different flag for each entry. It is null for
  // resume, which closes the menu and opens nothing.
  const struct {
    WorldMenuEntry entry;
    bool WorldMapTestScreenState::*opened;
  } cases[] = {
      {WorldMenuEntry::inventory, &WorldMapTestScreenState::inventoryOpen},
      {WorldMenuEntry::cards, &WorldMapTestScreenState::cardsOpen},
      {WorldMenuEntry::alchemy, &WorldMapTestScreenState::alchemyOpen},
      {WorldMenuEntry::confidants, &WorldMapTestScreenState::confidantsOpen},
      {WorldMenuEntry::settings, &WorldMapTestScreenState::settingsOpen},
      {WorldMenuEntry::resume, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.entry));
    make();
    state->onHudButton(WorldHudAction::menu);
    ASSERT_TRUE(state->menuOpen);
    // Opening the menu may rebuild as well, so the count starts again here and covers the menu
    // entry alone.
    rebuilds = 0;
    state->onMenuEntry(c.entry);
    EXPECT_FALSE(state->menuOpen);
    if (c.opened != nullptr) {
      EXPECT_TRUE((*state).*c.opened);
    }
    EXPECT_EQ(rebuilds, 1);
    // Closing it returns to the world, not to the menu.
    if (c.opened != nullptr) {
      const std::vector<std::string_view> modals = modalOverlayKeys(*state);
      // Stops the test on a wrong count, because front() on an empty vector is undefined.
      ASSERT_EQ(modals.size(), 1u);
      state->closeOverlay(modals.front());
      EXPECT_EQ(overlayKeys(*state), (Keys{kStatusKey, kHudKey}));
    }
  }
  EXPECT_EQ(wentBack, 0);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(WorldOverlayRouting, QuitGoesBackAndEquipmentOpensItsScreenThenSaves) {
  make();
  state->menuOpen = true;
  state->onMenuEntry(WorldMenuEntry::quit);
  EXPECT_EQ(wentBack, 1);
  // Quitting leaves the world as it stands: the menu goes with the screen.
  EXPECT_TRUE(state->menuOpen);
  rebuilds = 0;
  // The menu is still open after quitting, so this entry starts from an open menu without setting
  // it again.
  state->onMenuEntry(WorldMenuEntry::equipment);
  // The entry goes on as a task after onMenuEntry returns; draining the scheduler lets the pushed
  // screen close and the rest of the step run.
  scheduler.runUntilIdle();
  EXPECT_FALSE(state->menuOpen);
  EXPECT_EQ(pushed, std::vector<WorldPushedScreen>{WorldPushedScreen::equipment});
  // Once before the screen opens and once after it closed.
  EXPECT_EQ(rebuilds, 2);
}

TEST_F(WorldOverlayRouting, TheHudOpensEachOverlayAndClosingOneLeavesTheOthers) {
  make();
  state->onHudButton(WorldHudAction::inventory);
  state->onHudButton(WorldHudAction::cards);
  EXPECT_EQ(overlayKeys(*state), (Keys{kStatusKey, kInventoryKey, kCardsKey}));
  state->closeOverlay(kInventoryKey);
  EXPECT_EQ(overlayKeys(*state), (Keys{kStatusKey, kCardsKey}));
  state->preview = std::make_shared<CardModel>();
  // The preview has no flag of its own: the card pointer says whether it is open, so closing it
  // clears the pointer.
  state->closeOverlay(kPreviewKey);
  EXPECT_EQ(state->preview, nullptr);
  EXPECT_TRUE(state->cardsOpen);
}

TEST_F(WorldOverlayRouting, OnlyAResetAnswerWipesTheWorld) {
  // Dismissing and cancelling are separate values, nullopt and false, and both must leave
  // everything alone.
  const struct {
    const char* what;
    std::optional<bool> answer;
    bool wiped;
  } cases[] = {{"dismissed", std::nullopt, false}, {"cancelled", false, false}, {"reset", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored again in each pass, because an empty store after the reset proves something only if
    // it held a deck before.
    sandbox.run(StoryDeckStore::persist({"Wanderer's Hand"}, "Wanderer's Hand"));
    make();
    answer = c.answer;
    asked.clear();
    // Makes the world differ from an untouched one, so that the comparison with the copy below can
    // notice a wipe.
    state->world.addItem("golden_apple", 1);
    state->activeDeck = "Wanderer's Hand";
    const WorldState before = state->world;
    EXPECT_EQ(run(state->confirmResetWorld()), c.wiped);
    EXPECT_EQ(asked, std::vector<std::string>{"Reset world data?"});
    EXPECT_EQ(state->world == before, !c.wiped);
    EXPECT_EQ(state->activeDeck.has_value(), !c.wiped);
    EXPECT_EQ(sandbox.run(StoryDeckStore::load()).names.empty(), c.wiped);
    EXPECT_EQ(state->shownToast(), std::nullopt);
  }
}

CardRef collectionCard(std::string id, std::string name, std::int64_t cost) {
  auto card = std::make_shared<CardModel>();
  card->id = std::move(id);
  card->name = std::move(name);
  card->cost = cost;
  return card;
}

// Cost orders the rows and name breaks ties, so Ant comes before Wolf at cost 2. The doubled id
// c_old uses its later card: at cost 0 it comes first, where the earlier card at cost 5 would have
// come last. The number in each row is the owned count, not the cost.
TEST_F(WorldOverlayRouting, TheCollectionListsOwnedCatalogueCardsCheapestFirstThenByName) {
  make();
  state->allCards = {collectionCard("c_wolf", "Wolf", 2), collectionCard("c_ant", "Ant", 2),
                     collectionCard("c_zeal", "Zeal", 1), collectionCard("c_old", "Old Name", 5),
                     // A later card of the same id stands for it.
                     collectionCard("c_old", "New Name", 0)};
  state->collection =
      CardCollection(CardCollection::Counts{{"c_wolf", 1}, {"c_ghost", 3}, {"c_ant", 2}, {"c_zeal", 1}, {"c_old", 1}});
  std::vector<std::pair<std::string, std::int64_t>> rows;
  for (const CollectedCard& row : state->collectedCards()) rows.emplace_back(row.card->name, row.count);
  // The card the catalogue lacks is neither shown nor counted, but stays owned.
  EXPECT_EQ(rows,
            (std::vector<std::pair<std::string, std::int64_t>>{{"New Name", 1}, {"Zeal", 1}, {"Ant", 2}, {"Wolf", 1}}));
  EXPECT_EQ(state->collection.count("c_ghost"), 3);
  state->collection = CardCollection();
  EXPECT_TRUE(state->collectedCards().empty());
}

TEST_F(WorldOverlayRouting, TheDeckBuilderOpensWithTheCollectionAndMenuClosedAndTheStatusReadsTheDeckItLeft) {
  sandbox.run(StoryDeckStore::persist({"Old Hand"}, "Old Hand"));
  make();
  state->activeDeck = "Old Hand";
  state->cardsOpen = true;
  state->menuOpen = true;
  std::vector<Keys> keysWhileOpen;
  // Runs while the deck builder is open, so the keys it notes show that the collection and the
  // menu closed before the screen was pushed, not after it.
  whilePushed = [this, &keysWhileOpen]() -> Task<void> {
    keysWhileOpen.push_back(overlayKeys(*state));
    // The person saves a new deck and makes it the active one.
    Task<void> saving = StoryDeckStore::persist({"Old Hand", "Tide Caller"}, "Tide Caller");
    co_await std::move(saving);
  };
  // run needs a value, so the void task is wrapped in one that returns true. The state is passed
  // as a parameter and not captured, which keeps the reference in the coroutine's own frame.
  run([](WorldMapTestScreenState& s) -> Task<bool> {
    Task<void> opening = s.openDeckBuilder();
    co_await std::move(opening);
    co_return true;
  }(*state));
  EXPECT_EQ(pushed, std::vector<WorldPushedScreen>{WorldPushedScreen::storyDeckBuilder});
  EXPECT_EQ(keysWhileOpen, std::vector<Keys>{(Keys{kStatusKey, kHudKey})});
  EXPECT_EQ(state->activeDeck, std::optional<std::string>("Tide Caller"));

  // A deck builder left with no active deck leaves the status bar without one.
  whilePushed = []() -> Task<void> {
    Task<void> clearing = StoryDeckStore::persist({}, std::nullopt);
    co_await std::move(clearing);
  };
  run([](WorldMapTestScreenState& s) -> Task<bool> {
    Task<void> opening = s.openDeckBuilder();
    co_await std::move(opening);
    co_return true;
  }(*state));
  // The stored choice replaces the one in memory even when it is empty; Tide Caller from the first
  // visit must not linger.
  EXPECT_EQ(state->activeDeck, std::nullopt);
}

// Ids may repeat in the list: finishing 4 takes the first and third gains in a single rebuild and
// leaves 5. Once the list is empty its view goes as well.
TEST_F(WorldOverlayRouting, AGainNoticeThatIsDoneTakesEveryGainOfItsIdAndNoOther) {
  make();
  state->acquisitions = {Acquisition{.id = 4, .text = "a"}, Acquisition{.id = 5, .text = "b"},
                         Acquisition{.id = 4, .text = "c"}};
  rebuilds = 0;
  state->acquisitionDone(4);
  ASSERT_EQ(state->acquisitions.size(), 1U);
  EXPECT_EQ(state->acquisitions[0].id, 5);
  EXPECT_EQ(rebuilds, 1);
  state->acquisitionDone(5);
  EXPECT_EQ(overlayKeys(*state), (Keys{kStatusKey, kHudKey}));
}

}  // namespace
}  // namespace zv::world
