/*
 * Checks how dialogue in the world changes the game: effect texts are parsed and applied, beats
 * are walked one after another, and story events start between dialogues. The first tests call the
 * parsing, arithmetic and money functions directly. The fixture tests drive a screen state through
 * its beat methods and then read its inventory, wallet, variables and flags. Steps put off until
 * after the frame gather in a queue that a test drains itself, so it can assert on both sides of
 * the wait. The last part loads the shipped stories from the checkout, checks the names and jumps
 * in them, and plays them through without a screen.
 */
#include "world/world_dialogue.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/text/text_utils.h"
#include "game/story/ai_deck.h"
#include "support/test_paths.h"
#include "world/world_beats.h"
#include "world/world_map_test_screen_state.h"
#include "world/world_overlays.h"

namespace zv::world {
namespace {

// The two ends of the signed 64-bit range. Results are expected to stop here instead of wrapping,
// since signed overflow is undefined in C++.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// --- The effect language -------------------------------------------------------------------------

TEST(WorldEffectText, ReadsANameAnOperatorAndAWholeNumber) {
  struct Case {
    const char* text;
    // Empty when the whole text must be refused; there is no partial reading.
    std::optional<WorldEffect> effect;
  };
  // A minus after the operator belongs to the number, so "+=-2" adds minus 2, while a plus there
  // is refused. The lowest number has a magnitude one above the highest, so a parser that read the
  // digits first and negated afterwards would lose it.
  const Case cases[] = {
      {"x=1", WorldEffect{"x", EffectOp::assign, 1}},
      {"  money += 5 ", WorldEffect{"money", EffectOp::add, 5}},
      {"item.health_potion -= 5", WorldEffect{"item.health_potion", EffectOp::subtract, 5}},
      {"link.zephyr+=-2", WorldEffect{"link.zephyr", EffectOp::add, -2}},
      {"v=-9223372036854775808", WorldEffect{"v", EffectOp::assign, kLeast}},
      {"v=9223372036854775807", WorldEffect{"v", EffectOp::assign, kMost}},
      {"x ++ 1", std::nullopt},
      {"x += 1.5", std::nullopt},
      {"x+=", std::nullopt},
      {"=5", std::nullopt},
      {"x =+5", std::nullopt},
      {"x == 5", std::nullopt},
      {"item.health-potion+=1", std::nullopt},
      {"x+=1 and more", std::nullopt},
      // Beyond 64 bits a number matches no effect.
      {"v=9223372036854775808", std::nullopt},
      {"money+=99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseWorldEffect(c.text), c.effect) << c.text;
}

TEST(WorldEffectText, ArithmeticHoldsAtThe64BitBounds) {
  struct Case {
    std::int64_t old;
    EffectOp op;
    std::int64_t n;
    std::int64_t result;
  };
  // Subtracting kLeast can't be done by adding its negation, because that doesn't fit in 64 bits:
  // 0 - kLeast would be one more than kMost, so kMost is expected. The last row lands exactly on
  // the bound and must come out unchanged by the clamp.
  const Case cases[] = {
      {3, EffectOp::assign, -7, -7},          {3, EffectOp::add, 4, 7},
      {3, EffectOp::subtract, 4, -1},         {kMost, EffectOp::add, 1, kMost},
      {kLeast, EffectOp::add, -1, kLeast},    {kLeast, EffectOp::subtract, 1, kLeast},
      {0, EffectOp::subtract, kLeast, kMost}, {kMost - 1, EffectOp::add, 1, kMost},
  };
  for (const Case& c : cases) EXPECT_EQ(applyEffectOp(c.old, c.op, c.n), c.result) << c.old << " " << c.n;
}

TEST(WorldMoney, IsWrittenWithTheZonesDecimals) {
  struct Case {
    std::int64_t decimals;
    double value;
    const char* text;
  };
  // Halves round away from zero: 2.5 gives 3 and 0.25 to one decimal gives 0.3, where formatting
  // that rounds ties to even would give 2 and 0.2. Negative decimals count as none, and a negative
  // zero loses its sign.
  const Case cases[] = {
      {2, 5, "5.00"},   {0, 7.6, "8"},  {0, 2.5, "3"},      {-3, 7.4, "7"},
      {1, 0.25, "0.3"}, {0, -0.0, "0"}, {2, 120, "120.00"},
  };
  for (const Case& c : cases) {
    Zone zone;
    zone.currencyDecimals = c.decimals;
    EXPECT_EQ(moneyAmount(zone, c.value), c.text) << c.decimals << " " << c.value;
  }
  // The 22 characters are the digit 1, the point and twenty zeros. The cap keeps a number in a
  // zone file from deciding how long a text gets.
  Zone greedy;
  greedy.currencyDecimals = 1'000'000'000;
  EXPECT_EQ(moneyAmount(greedy, 1).size(), 22u) << "a zone asking for endless decimals gets twenty";
}

// --- The screen state's dialogue ------------------------------------------------------------------

constexpr const char* kYardZone = R"({"name": "Yard", "spawn": {"x": 400, "y": 500},
    "currency": {"id": "shards", "symbol": "◈", "name": "Discord Shards", "decimals": 2},
    "cyclePhases": ["Morning", "Evening", "Night"], "cycles": [{"name": "Day"}]})";

CardRef cardNamed(std::string id, std::string name) {
  auto card = std::make_shared<CardModel>();
  card->id = std::move(id);
  card->name = std::move(name);
  return card;
}

// With a recipe given, the item teaches that recipe when it is gained instead of going into the
// inventory.
ItemDef itemNamed(std::string id, std::string name, std::string icon, std::optional<std::string> recipe = {}) {
  ItemDef item;
  item.id = std::move(id);
  item.name = std::move(name);
  item.icon = std::move(icon);
  item.grantsRecipe = std::move(recipe);
  return item;
}

// The world map's state in a small yard with a potion, a chalk recipe and one card known, on a
// virtual clock; steps queued for after the frame run when the test says the frame was drawn.
class WorldDialoguePlay : public ::testing::Test {
 protected:
  WorldDialoguePlay() {
    // The asset bundle is shared by the whole process, so it is set for each test here and taken
    // away again in the destructor; otherwise the next test would read this one's files.
    AssetBundle::setInstance(assets);
    // The one zone file the bundle holds: a warp to the cellar can load, and a warp to any other
    // name fails.
    assets->add("assets/world_maps/cellar.json", R"({"name": "Cellar", "interior": true})");
    // The zone is put in place directly instead of being entered, so the test starts with no
    // people loaded.
    state.zone = Zone::fromJson(parseJson(kYardZone), {});
    state.itemCatalog.insert({"health_potion", itemNamed("health_potion", "Health Potion", "🧪")});
    state.itemCatalog.insert(
        {"recipe_chalk", itemNamed("recipe_chalk", "Cipher's Chalk Formula", "📜", "mix_enchanted_chalk")});
    state.allCards = {cardNamed("unit_runesmith", "Runesmith")};
    // Duels are only written down here. Nothing is fought, and the dialogue isn't kept for a
    // return unless the test does that itself.
    state.onScheduleDuel = [this](const std::string& deckId) { duels.push_back(deckId); };
  }
  ~WorldDialoguePlay() override { AssetBundle::setInstance(nullptr); }

  // Lets ready tasks run first, since they may queue steps, then runs the steps in the order they
  // came, with the tasks each one wakes. It goes on until the queue is empty, so a step queued by
  // another step runs in the same call.
  void frameDrawn() {
    scheduler.runMicrotasks();
    while (!afterFrame.empty()) {
      // The step is moved out and taken off the queue before it runs, because running it may add
      // to the queue.
      auto step = std::move(afterFrame.front());
      afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  }
  // Starts a dialogue as opening a target does.
  void talk(const char* json) {
    state.beats = beatsFromJson(parseJson(json));
    state.beatIndex = 0;
    // Settling moves past beats whose condition fails. Without it the first beat would be current
    // even when its condition doesn't hold.
    state.settleBeat();
  }
  // Applies an effect text alone; the first argument, left empty here, is the flag text.
  void apply(const char* effect) { state.applyBeatEffects(std::nullopt, std::string(effect)); }
  // Empty both when no dialogue is open and when the current beat has no id, so a test that must
  // tell these apart looks at the beats as well.
  std::optional<std::string> beatId() const {
    const StoryBeat* beat = state.currentBeat();
    return beat ? beat->id : std::nullopt;
  }
  // Counts a missing entry as 0. Tests that care whether an emptied entry is removed ask the
  // inventory itself.
  std::int64_t carried(const std::string& id) const {
    return state.world.inventory.contains(id) ? state.world.inventory.at(id) : 0;
  }

  VirtualScheduler scheduler;
  std::vector<std::string> spots;
  std::deque<std::function<void()>> afterFrame;
  std::vector<std::string> duels;
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  // Declared last because it is given the scheduler and callbacks that write to the members above:
  // those are built before it and destroyed after it.
  WorldMapTestScreenState state{WorldMapPorts{
      .scheduler = scheduler,
      .playSpot = [this](std::string spot) { spots.push_back(std::move(spot)); },
      .afterFrame = [this](std::function<void()> step) { afterFrame.push_back(std::move(step)); },
  }};
};

TEST_F(WorldDialoguePlay, ItemEffectsFollowTheInventoryAndAnnounceOnlyAGain) {
  // Clears whatever a new world carries, so the counts below depend on this test alone.
  state.world.inventory.clear();
  state.world.inventory.insert_or_assign("health_potion", 2);
  // 2 - 5 would be -3; the count stops at 0 and the entry is erased, not kept as a zero.
  apply("item.health_potion -= 5");
  EXPECT_EQ(carried("health_potion"), 0);
  EXPECT_FALSE(state.world.inventory.contains("health_potion"));

  // Raises the count from 0 to 4 and still announces nothing: the operator decides, not the change
  // in the count. The later "+= -2" is the other half of the rule, an addition that isn't a gain.
  apply("item.health_potion = 4");
  EXPECT_EQ(carried("health_potion"), 4);
  apply("item.health_potion += -2");
  EXPECT_EQ(carried("health_potion"), 2);
  apply("item.health_potion += 0");
  EXPECT_EQ(carried("health_potion"), 2);
  apply("item.health_potion=0");
  EXPECT_FALSE(state.world.inventory.contains("health_potion"));
  EXPECT_TRUE(state.acquisitions.empty()) << "setting, taking away and adding nothing announce nothing";
  EXPECT_TRUE(spots.empty());

  apply("item.health_potion+=3");
  apply("item.mystery_box+=1");
  EXPECT_EQ(carried("health_potion"), 3);
  EXPECT_EQ(carried("mystery_box"), 1);
  ASSERT_EQ(state.acquisitions.size(), 2u);
  // The id is 0, so none of the silent effects above used up a number.
  EXPECT_EQ(state.acquisitions[0], (Acquisition{.id = 0, .text = "Health Potion", .amount = 3, .icon = "🧪"}));
  // An item the catalogue lacks is announced by its id.
  EXPECT_EQ(state.acquisitions[1], (Acquisition{.id = 1, .text = "mystery_box", .amount = 1, .icon = "❔"}));
  // One sound for each gain, whatever its amount: three potions sound once.
  EXPECT_EQ(spots, (std::vector<std::string>{"item_equip", "item_equip"}));
}

TEST_F(WorldDialoguePlay, CardEffectsFollowTheCollectionAndAnnounceTheCard) {
  // Adding zero neither creates a card nor shows a message, the same rule as for items.
  apply("card.unit_runesmith+=0");
  EXPECT_EQ(state.collection.count("unit_runesmith"), 0);
  EXPECT_TRUE(state.acquisitions.empty());

  apply("card.unit_runesmith+=2");
  EXPECT_EQ(state.collection.count("unit_runesmith"), 2);
  ASSERT_EQ(state.acquisitions.size(), 1u);
  EXPECT_EQ(state.acquisitions[0].text, "Runesmith");
  // The announcement carries the catalogue's own card object, compared here by pointer, not a copy
  // of it.
  EXPECT_EQ(state.acquisitions[0].card, state.allCards[0]);
  EXPECT_EQ(state.acquisitions[0].amount, 2);
  EXPECT_EQ(spots, std::vector<std::string>{"card_draw"});

  apply("card.unit_runesmith-=1");
  EXPECT_EQ(state.collection.count("unit_runesmith"), 1);
  // From 1 to 6 is a rise, but by assignment, so the list of gains still has one entry at the end.
  apply("card.unit_runesmith=6");
  EXPECT_EQ(state.collection.count("unit_runesmith"), 6);
  // A negative assignment is held at 0, so the floor applies to the result of each operator and
  // not to subtraction alone.
  apply("card.unit_runesmith=-1");
  EXPECT_EQ(state.collection.count("unit_runesmith"), 0);
  EXPECT_EQ(state.acquisitions.size(), 1u);

  // A card the catalogue lacks still goes into the collection, announced as an item by its id.
  apply("card.lost_card+=1");
  EXPECT_EQ(state.collection.count("lost_card"), 1);
  EXPECT_EQ(state.acquisitions.back().card, nullptr);
  EXPECT_EQ(state.acquisitions.back().text, "lost_card");
  EXPECT_EQ(spots.back(), "item_equip");
}

TEST_F(WorldDialoguePlay, MoneyIsTheZonesCurrencyNeverBelowNothing) {
  // The wallet is keyed by currency id, and "money" reaches the entry named by the current zone's
  // currency, here "shards".
  state.wallet.insert_or_assign("shards", 20.0);
  // 20 - 50 stops at 0: the player loses what there is, and no debt is kept.
  apply("money-=50");
  EXPECT_EQ(state.wallet.at("shards"), 0.0);
  apply("money=7");
  EXPECT_EQ(state.wallet.at("shards"), 7.0);
  EXPECT_TRUE(state.acquisitions.empty());

  apply("money+=5");
  EXPECT_EQ(state.wallet.at("shards"), 12.0);
  ASSERT_EQ(state.acquisitions.size(), 1u);
  // The text already holds the sum, written with the zone's two decimals, so the quantity is
  // turned off to keep it from being shown twice.
  EXPECT_EQ(state.acquisitions[0],
            (Acquisition{.id = 0, .text = "5.00", .amount = 5, .icon = "◈", .label = "EARNED", .showQty = false}));
  EXPECT_FALSE(state.wallet.contains("credits")) << "another zone's money is left alone";

  // Without a zone there is no currency id to look up, so the effect is dropped instead of going
  // to the last currency used.
  state.zone.reset();
  apply("money+=5");
  EXPECT_EQ(state.wallet.at("shards"), 12.0);
  EXPECT_EQ(state.acquisitions.size(), 1u) << "without a zone money changes nothing";
}

TEST_F(WorldDialoguePlay, VariablesAreWholeNumbersThatHoldAtThe64BitBounds) {
  // 3 + 4 - 10 = -3. Unlike items, cards and money, a plain variable may go below zero.
  apply("trust=3");
  apply("trust += 4");
  apply("trust-=10");
  EXPECT_EQ(state.world.vars.at("trust"), Json(-3));
  // 2.9 is cut to 2 before the 1 is added, giving 3; rounding first would give 4.
  state.world.vars.insert_or_assign("link.zephyr", Json(2.9));
  apply("link.zephyr+=1");
  EXPECT_EQ(state.world.vars.at("link.zephyr"), Json(3)) << "a real is taken truncated and stored whole";

  apply("big=9223372036854775807");
  apply("big+=9223372036854775807");
  EXPECT_EQ(state.world.vars.at("big"), Json(kMost));
  // A variable not yet set counts as 0. The first subtraction gives kLeast + 1, which still fits,
  // and the second passes the bound and is held at kLeast.
  apply("small-=9223372036854775807");
  apply("small-=9223372036854775807");
  EXPECT_EQ(state.world.vars.at("small"), Json(kLeast));

  // A copy of all variables, so the comparison also catches a refused text that leaves a new entry
  // behind.
  const WorldVars before = state.world.vars;
  apply("trust ++ 1");
  apply("trust += 1.5");
  apply("trust += 99999999999999999999");
  EXPECT_EQ(state.world.vars, before);
  EXPECT_TRUE(state.acquisitions.empty());
}

TEST_F(WorldDialoguePlay, AddingToTheCycleMovesThePeopleByTheirScheduleAtOnce) {
  auto keeper = std::make_shared<Npc>();
  keeper->name = "Keeper";
  keeper->position = {500, 500};
  keeper->schedule.insert({"Night", Point{900, 900}});
  state.npcs = {keeper};
  // Cycles count from 1: cycle 1 is the first phase, Morning, and cycle 3 the third, Night.
  state.world.vars.insert_or_assign("cycle", Json(1));
  EXPECT_EQ(state.timeOfDay(), "Morning");
  apply("cycle += 2");
  EXPECT_EQ(state.timeOfDay(), "Night");
  // No frame is drawn between the effect and this check, so the move has to happen inside the
  // effect itself.
  EXPECT_EQ(keeper->position, (Point{900, 900}));
}

TEST_F(WorldDialoguePlay, ARecipeItemIsLearnedInsteadOfCarriedAndOnlyOnce) {
  // The catalogue's recipe id turns this gain into a lesson: the recipe is recorded and the
  // inventory stays as it was.
  apply("item.recipe_chalk += 1");
  EXPECT_EQ(carried("recipe_chalk"), 0);
  EXPECT_TRUE(state.learnedRecipeIds.contains("mix_enchanted_chalk"));
  ASSERT_EQ(state.acquisitions.size(), 1u);
  EXPECT_EQ(state.acquisitions[0], (Acquisition{.id = 0,
                                                .text = "Cipher's Chalk Formula",
                                                .amount = 1,
                                                .icon = "📜",
                                                .label = "RECIPE LEARNED",
                                                .showQty = false}));

  // Assigning one teaches too, so it meets the recipe already known: a toast replaces the
  // announcement and the learned set doesn't grow.
  apply("item.recipe_chalk = 1");
  EXPECT_EQ(state.shownToast(), "Recipe already known: Cipher's Chalk Formula");
  EXPECT_EQ(state.acquisitions.size(), 1u);
  EXPECT_EQ(state.learnedRecipeIds.size(), 1u);

  // Taking one away works on the inventory as for any item.
  state.world.inventory.insert_or_assign("recipe_chalk", 2);
  apply("item.recipe_chalk -= 1");
  EXPECT_EQ(carried("recipe_chalk"), 1);
}

TEST_F(WorldDialoguePlay, AWarpWaitsForTheFrameSoItsDialogueClosesFirst) {
  talk(R"([{"text": "Down the steps.", "setVar": "warp.cellar=1", "nextBeat": "end"}])");
  // Moving on applies the beat's effect and then follows its jump to the end. A zone change made
  // inside the effect would happen while this dialogue was still open, so the warp is queued for
  // after the frame.
  state.advanceBeat();
  EXPECT_TRUE(state.beats.empty());
  EXPECT_EQ(state.zone->name, "Yard");
  // The cellar is loaded by a task that the queued step starts, which is why the helper runs tasks
  // after each step.
  frameDrawn();
  EXPECT_EQ(state.zone->name, "Cellar");
  EXPECT_EQ(spots.back(), "menu_open");

  // Whatever the operator and number, and a door that will not open says so.
  apply("warp.attic -= 3");
  // The bundle has no attic, so loading fails and the player stays in the old zone with a toast.
  frameDrawn();
  EXPECT_EQ(state.zone->name, "Cellar");
  EXPECT_EQ(state.shownToast(), "The door won't open.");
}

TEST_F(WorldDialoguePlay, ADuelHandsTheOpponentDeckOnWhateverTheOperator) {
  apply("duel.fool_rematch=1");
  // The operator and the number play no part once the text parses, so "-= 7" schedules a duel just
  // as "=1" does.
  apply("duel.eris_discord -= 7");
  // 1.5 isn't a whole number, so this isn't an effect at all and no duel comes of it, whatever the
  // name says.
  apply("duel.magician_lesson=1.5");
  EXPECT_EQ(duels, (std::vector<std::string>{"fool_rematch", "eris_discord"}));
}

TEST_F(WorldDialoguePlay, AFlagTextSetsOrWithABangClearsItsFlagAsWritten) {
  state.world.flags.clear();
  state.applyBeatEffects(std::string("met_kael"), std::nullopt);
  // With its spaces this is a different flag from "spaced", and the set ends up holding both.
  state.applyBeatEffects(std::string(" spaced "), std::nullopt);
  state.applyBeatEffects(std::string("spaced"), std::nullopt);
  // An empty text must not create a flag with an empty name.
  state.applyBeatEffects(std::string(""), std::nullopt);
  EXPECT_EQ(state.world.flags, (WorldFlags{"met_kael", " spaced ", "spaced"}));
  state.applyBeatEffects(std::string("!met_kael"), std::nullopt);
  // Everything after the bang is the name, so this clears " spaced " and leaves "spaced" alone.
  state.applyBeatEffects(std::string("! spaced "), std::nullopt);
  EXPECT_EQ(state.world.flags, (WorldFlags{"spaced"})) << "the name after the bang is not trimmed either";
  // A bang with no name after it doesn't stop the effect text passed beside it from being applied.
  state.applyBeatEffects(std::string("!"), std::string("seen=1"));
  EXPECT_EQ(state.world.vars.at("seen"), Json(1));
}

TEST_F(WorldDialoguePlay, LinesPlayInOrderAndEveryNarratorLineHasNoSpeaker) {
  // The three ways of writing a narrator line: no speaker, the speaker "narrator" and an empty
  // speaker. All must come out alike, so code that shows a line has one case to test.
  talk(R"([{"text": "One."}, {"speaker": "narrator", "text": "Two."}, {"speaker": "", "text": "Three."},
           {"speaker": "fool", "text": "Four.", "setFlag": "heard"}])");
  for (const char* line : {"One.", "Two.", "Three."}) {
    ASSERT_NE(state.currentBeat(), nullptr);
    EXPECT_EQ(state.currentBeat()->text, line);
    EXPECT_EQ(state.currentBeat()->type, BeatType::narrator);
    EXPECT_EQ(state.currentBeat()->speaker, std::nullopt);
    state.advanceBeat();
  }
  EXPECT_EQ(state.currentBeat()->speaker, "fool");
  EXPECT_FALSE(state.world.flags.contains("heard")) << "a beat's flag is set when the player moves past it";
  state.advanceBeat();
  EXPECT_TRUE(state.world.flags.contains("heard"));
  EXPECT_TRUE(state.beats.empty());
  // Closing puts the index back to 0, so it can't point past the end of a shorter dialogue opened
  // later.
  EXPECT_EQ(state.beatIndex, 0u);
}

TEST_F(WorldDialoguePlay, JumpsGoOnToTheNextLiveBeatAndAnUnknownOneCloses) {
  // The jump to "gated" finds a beat whose condition fails and slides on to "after". The jump to
  // "nowhere" finds no beat and closes, even though "last" still follows in the list.
  constexpr const char* kGated = R"([{"id": "start", "text": "s", "nextBeat": "gated"},
      {"id": "gated", "condition": "flag:never", "text": "g"}, {"id": "after", "text": "a", "nextBeat": "nowhere"},
      {"id": "last", "text": "l"}])";
  talk(kGated);
  state.advanceBeat();
  EXPECT_EQ(beatId(), "after");
  state.advanceBeat();
  EXPECT_TRUE(state.beats.empty());

  talk(R"([{"condition": "flag:never", "text": "a"}, {"condition": "day>=99", "text": "b"}])");
  EXPECT_TRUE(state.beats.empty()) << "a dialogue whose every beat fails closes as it starts";

  talk(R"([{"id": "a", "text": "a"}])");
  state.gotoBeat(std::string("end"));
  EXPECT_TRUE(state.beats.empty());
  talk(R"([{"id": "a", "text": "a"}])");
  // With no target and no beat after the only one, nothing is left to show, so the dialogue closes
  // as it does for "end".
  state.gotoBeat(std::nullopt);
  EXPECT_TRUE(state.beats.empty());
}

TEST_F(WorldDialoguePlay, AChoiceCountsEveryOptionAndTestsNoCondition) {
  constexpr const char* kAsk = R"([{"id": "ask", "options": [
      {"text": "Hidden", "condition": "flag:never", "nextBeat": "hidden", "setVar": "asked=1"},
      {"text": "Shown", "nextBeat": "shown", "setFlag": "picked"},
      {"text": "Onward"}]},
      {"id": "next", "text": "next"}, {"id": "hidden", "text": "h"}, {"id": "shown", "text": "s"}])";
  talk(kAsk);
  // The index counts hidden options too: "Shown" is 1 although it is the first option a player
  // would see. A caller that leaves options out of its display must pass the position in the full
  // list.
  state.pickChoice(1);
  EXPECT_EQ(beatId(), "shown");
  EXPECT_TRUE(state.world.flags.contains("picked"));

  talk(kAsk);
  // Picking a hidden option works and runs its effect, so hiding options is up to whoever shows
  // them.
  state.pickChoice(0);
  EXPECT_EQ(beatId(), "hidden");
  EXPECT_EQ(state.world.vars.at("asked"), Json(1));

  talk(kAsk);
  state.pickChoice(2);
  EXPECT_EQ(beatId(), "next") << "an option without a next beat goes on to the beat after the choice";

  talk(kAsk);
  // The options are 0 to 2, so 3 is out of range and leaves the dialogue where it was.
  state.pickChoice(3);
  EXPECT_EQ(beatId(), "ask");
  // Advancing from a choice passes over it without taking an option.
  state.advanceBeat();
  EXPECT_EQ(beatId(), "next");
  state.pickChoice(0);
  EXPECT_EQ(beatId(), "next") << "on a line beat a choice does nothing";
}

TEST_F(WorldDialoguePlay, ClosingReleasesThePersonAndOpensAWaitingShopWithoutASound) {
  auto tibb = std::make_shared<Npc>();
  tibb->engaged = true;
  state.talkingNpc = tibb;
  // The shop waits here while the dialogue plays; closing moves it to the open shop and empties
  // this field, so it can't open twice.
  state.shopAfterDialogue = std::vector<ShopEntry>{ShopEntry{.kind = "item", .id = "health_potion", .price = 5}};
  talk(R"([{"text": "Have a look."}])");
  state.advanceBeat();
  EXPECT_FALSE(tibb->engaged);
  EXPECT_EQ(state.talkingNpc, nullptr);
  ASSERT_TRUE(state.shop);
  EXPECT_EQ(state.shop->size(), 1u);
  EXPECT_FALSE(state.shopAfterDialogue);
  EXPECT_TRUE(spots.empty());
}

TEST_F(WorldDialoguePlay, TheReturnFromADuelResumesAtItsOutcomeOrStaysClosed) {
  constexpr const char* kDuel = R"([{"text": "Draw!", "setVar": "duel.fool_rematch=1", "nextBeat": "end"},
      {"id": "duel_win", "text": "You won."}, {"id": "duel_loss", "text": "You lost."}])";
  auto zephyr = std::make_shared<Npc>();
  state.talkingNpc = zephyr;
  zephyr->engaged = true;
  talk(kDuel);
  // Kept before the beat is advanced, because closing empties the list. The fixture's duel
  // callback only records the deck, so the test keeps the dialogue and its person by hand.
  state.postDuelBeats = state.beats;
  state.postDuelNpc = zephyr;
  state.advanceBeat();
  EXPECT_EQ(duels, std::vector<std::string>{"fool_rematch"});
  EXPECT_TRUE(state.beats.empty()) << "the duel's line ends the dialogue; the duel starts after it";
  EXPECT_FALSE(zephyr->engaged);

  // The return looks for the beat with the outcome's id, engages the person again and makes them
  // the one talked to.
  state.resumeAfterDuel(true);
  EXPECT_EQ(beatId(), "duel_win");
  EXPECT_EQ(state.talkingNpc, zephyr);
  EXPECT_TRUE(zephyr->engaged);
  // Resumed a second time without keeping the dialogue again, so the first return must not use it
  // up.
  state.resumeAfterDuel(false);
  EXPECT_EQ(beatId(), "duel_loss");

  // With neither outcome beat there is nowhere to resume. Starting from the top instead would play
  // the challenge again, and the person must be let go.
  state.postDuelBeats = beatsFromJson(parseJson(R"([{"text": "No outcome here."}])"));
  state.resumeAfterDuel(true);
  EXPECT_TRUE(state.beats.empty());
  EXPECT_FALSE(zephyr->engaged);
}

TEST_F(WorldDialoguePlay, AFifthGainPushesOutTheOldestOfFour) {
  // The gains are numbered 0 to 4. Four fit, so number 0 drops out, and the numbers of the others
  // don't change as they move up; the counter is left at 5, the next to give out.
  for (int i = 0; i < 5; ++i) state.notifyGain(1, "gain " + std::to_string(i));
  ASSERT_EQ(state.acquisitions.size(), 4u);
  EXPECT_EQ(state.acquisitions.front().id, 1);
  EXPECT_EQ(state.acquisitions.back().id, 4);
  EXPECT_EQ(state.acquisitions.back().text, "gain 4");
  EXPECT_EQ(state.acquisitionSeq, 5);
}

// --- Story events ---------------------------------------------------------------------------------

StoryEvent eventOf(std::string id, std::optional<std::string> when, const char* beats, bool once = true) {
  // With no condition an event is due at any check. One that fires once leaves a flag, "event."
  // followed by its id, and that flag is what stops it later.
  return StoryEvent{
      .id = std::move(id), .when = std::move(when), .beats = beatsFromJson(parseJson(beats)), .once = once};
}

TEST_F(WorldDialoguePlay, OfTwoDueEventsTheFirstFiresAndTheOtherWhenItsDialogueCloses) {
  state.storyEvents = {eventOf("a", std::nullopt, R"([{"text": "A."}])"),
                       eventOf("b", std::string("flag:met_zephyr"), R"([{"text": "B."}])")};
  state.world.flags.insert("met_zephyr");
  state.checkStoryEvents();
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->text, "A.");
  // The flag is set when the event starts, not when its dialogue ends, so the checks made
  // meanwhile already see it as spent.
  EXPECT_TRUE(state.world.flags.contains("event.a"));
  state.checkStoryEvents();
  EXPECT_EQ(state.currentBeat()->text, "A.") << "no event starts while a dialogue plays";

  state.advanceBeat();
  EXPECT_TRUE(state.beats.empty());
  // Closing doesn't start the next event directly; it queues a check, and that check finds the
  // first event spent and starts the second.
  frameDrawn();
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->text, "B.");
  state.advanceBeat();
  frameDrawn();
  EXPECT_TRUE(state.beats.empty()) << "each fires once";
  EXPECT_TRUE(state.world.flags.contains("event.b"));
}

TEST_F(WorldDialoguePlay, ARepeatingEventWaitsOutTheCheckAfterItsOwnClose) {
  state.storyEvents = {eventOf("again", std::string("flag:restless"), R"([{"text": "Again."}])", false)};
  state.world.flags.insert("restless");
  state.checkStoryEvents();
  ASSERT_NE(state.currentBeat(), nullptr);
  // A repeating event leaves no flag, so its condition is all that holds it back, and here that
  // stays true throughout.
  EXPECT_FALSE(state.world.flags.contains("event.again"));
  state.advanceBeat();
  // The check queued by this close skips the event that has just played. Without that the same
  // dialogue would open again after each close and the player could not get away.
  frameDrawn();
  EXPECT_TRUE(state.beats.empty()) << "the player is free after the event's own dialogue";

  // The next zone entry may start it again, and so may another dialogue's close.
  state.checkStoryEvents();
  ASSERT_NE(state.currentBeat(), nullptr);
  state.advanceBeat();
  frameDrawn();
  EXPECT_TRUE(state.beats.empty());
  // The skip covers one check, not the event for good: a different dialogue closes and its check
  // starts the event again.
  talk(R"([{"text": "Someone else."}])");
  state.advanceBeat();
  frameDrawn();
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->text, "Again.");
}

TEST_F(WorldDialoguePlay, EventsWaitForAShopAndForTheirDayButNotForAnOverlay) {
  state.storyEvents = {eventOf("later", std::string("day>=2"), R"([{"text": "Day two."}])")};
  state.checkStoryEvents();
  EXPECT_TRUE(state.beats.empty());
  // Days count from 0, three cycles each.
  apply("cycle=7");
  // Cycles 1 to 3 are day 0, 4 to 6 are day 1, and 7 opens day 2, the first day to meet "day>=2".
  ASSERT_EQ(state.currentDay(), 2);
  // A shop with nothing to sell is still open: what counts is that the list is there, not that it
  // has entries.
  state.shop = std::vector<ShopEntry>{};
  state.checkStoryEvents();
  EXPECT_TRUE(state.beats.empty());
  state.shop.reset();
  // An open inventory doesn't hold the event back, so a dialogue may begin beneath it.
  state.inventoryOpen = true;
  state.checkStoryEvents();
  EXPECT_FALSE(state.beats.empty());
}

TEST_F(WorldDialoguePlay, EnteringAZoneChecksTheEventsOnceItsPeopleStand) {
  state.storyEvents = {eventOf("arrival", std::nullopt, R"([{"text": "You arrive."}])")};
  // The scope owns the spawned loading task, so it has to outlive the steps that finish it.
  TaskScope scope;
  scope.spawn(state.loadNpcs());
  // Runs the tasks but leaves the queue alone, which shows that loading ends by queueing the check
  // and not by making it.
  scheduler.runMicrotasks();
  EXPECT_TRUE(state.beats.empty()) << "the check waits for the frame";
  frameDrawn();
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->text, "You arrive.");
}

TEST_F(WorldDialoguePlay, AnEventWhoseBeatsAllFailIsSpentWithoutADialogue) {
  state.storyEvents = {eventOf("empty", std::nullopt, R"([{"condition": "flag:never", "text": "x"}])")};
  // The event is marked as spent before its beats are tried, so one with nothing to show doesn't
  // come due again at each check.
  state.checkStoryEvents();
  frameDrawn();
  EXPECT_TRUE(state.beats.empty());
  EXPECT_TRUE(state.world.flags.contains("event.empty"));
}

// --- The shipped stories -------------------------------------------------------------------------

// Everything the world's stories are written against, read from the checkout as the world map
// reads it: the catalogues, every zone, the people of each zone, the story events and the card ids.
class ShippedStories : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the checkout is read a single time and the tests share the
  // result.
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    // The loaders read through the process-wide bundle, so it points at the checkout while they
    // run and is cleared at the end. A test that needs files later has to set it again.
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    world = new World{};
    world->items = runToCompletion(scheduler, loadItemCatalog());
    world->decks = runToCompletion(scheduler, loadAiDeckCatalog());
    // Must come before the zones, which are built against this catalogue.
    world->objects = runToCompletion(scheduler, loadObjectCatalog());
    world->events = runToCompletion(scheduler, loadStoryEvents());
    for (const Confidant& confidant : runToCompletion(scheduler, loadConfidants()))
      world->confidants.insert(confidant.id);
    // Directory order is unspecified, so people are stored in no dependable order of zones; the
    // zones themselves are sorted by id in their map.
    for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kZoneFolder)) {
      if (entry.path().extension() != ".json") continue;
      // The file name without its extension is the zone's id, and it is the name a "warp." effect
      // has to use.
      const std::string id = entry.path().stem().string();
      world->zones.emplace(id, Zone::fromJson(readFile(entry.path()), world->objects));
      for (Npc& npc : runToCompletion(scheduler, loadNpcsOf(id)))
        world->people.emplace_back(id, std::make_shared<Npc>(std::move(npc)));
    }
    for (const auto& entry : fs::recursive_directory_iterator(test::sourceRoot() / "assets" / "cards")) {
      if (entry.path().extension() != ".json") continue;
      const Json card = readFile(entry.path());
      // JSON files that aren't objects or have no id are passed over, so they don't count as
      // cards.
      if (card.is_object() && card.contains("id")) world->cards.insert(card["id"].get<std::string>());
    }
    AssetBundle::setInstance(nullptr);
  }
  static void TearDownTestSuite() { delete world; }

  static Json readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return parseJson(text.str());
  }

  // Every dialogue the world can play, named for the messages.
  static std::vector<std::pair<std::string, const std::vector<StoryBeat>*>> dialogues() {
    // The pointers reach into the shared world, so they hold as long as it isn't changed or
    // deleted.
    std::vector<std::pair<std::string, const std::vector<StoryBeat>*>> out;
    for (const auto& [zoneId, npc] : world->people) out.emplace_back(npc->name, &npc->dialogue);
    for (const auto& [zoneId, zone] : world->zones)
      for (const Interactable& target : zone.interactables)
        out.emplace_back(zoneId + " " + target.label, &target.dialogue);
    for (const StoryEvent& event : world->events) out.emplace_back("event " + event.id, &event.beats);
    return out;
  }

  // What is wrong with an effect text, or nothing.
  static std::optional<std::string> faultOfEffect(const std::string& text) {
    const std::optional<WorldEffect> effect = parseWorldEffect(text);
    if (!effect) return "no effect: " + text;
    const std::string& name = effect->name;
    // Looks up what follows the prefix in the given ids: for "item.lantern_oil" and the prefix
    // "item." it asks for "lantern_oil". Any container that can be asked for a string will do,
    // hence the auto.
    const auto known = [&name](std::string_view prefix, const auto& ids) {
      return name.starts_with(prefix) && ids.contains(name.substr(prefix.size()));
    };
    // Stricter than the game, which stores a variable of any name: "trust=3" is a fault here, so a
    // misspelt name in a story fails the test instead of quietly becoming a new variable.
    if (known("item.", world->items) || known("card.", world->cards) || known("duel.", world->decks) ||
        known("warp.", world->zones) || known("link.", world->confidants) || name == "money" || name == "cycle")
      return std::nullopt;
    return "names nothing the world has: " + text;
  }

  // What is wrong with a condition: a comparison of anything but the day, the cycle or a rank.
  static std::optional<std::string> faultOfCondition(const std::optional<std::string>& condition) {
    if (!condition) return std::nullopt;
    // Splitting at a single '&' turns "a&&b" into "a", an empty piece and "b"; the empty one is
    // skipped below.
    for (std::string_view clause : splitText(*condition, '&')) {
      clause = trimWhitespace(clause);
      // Flags pass under any name, because there is no list of flags to check them against.
      if (clause.empty() || clause.starts_with("flag:") || clause.starts_with("!flag:")) continue;
      // The name ends where the comparison begins: "link.zephyr>=2" gives "link.zephyr", and the
      // part after the five characters of "link." must be a known confidant.
      const std::string name(clause.substr(0, worldNameLength(clause)));
      if (name == "day" || name == "cycle") continue;
      if (name.starts_with("link.") && world->confidants.contains(name.substr(5))) continue;
      return "compares something the world does not keep: " + *condition;
    }
    return std::nullopt;
  }

  struct World {
    ItemCatalog items;
    AiDeckCatalog decks;
    ObjectCatalog objects;
    std::vector<StoryEvent> events;
    std::set<std::string> confidants;
    std::map<std::string, Zone> zones;
    // Each person with the id of their zone. They are held by shared pointer because the
    // play-through hands the same objects to the screen state, which changes them.
    std::vector<std::pair<std::string, std::shared_ptr<Npc>>> people;
    std::set<std::string> cards;
  };
  static inline World* world = nullptr;
};

TEST_F(ShippedStories, EveryEffectAndConditionNamesWhatTheWorldHasAndEveryJumpLands) {
  ASSERT_GE(world->events.size(), 5u);
  for (const auto& [where, beats] : dialogues()) {
    SCOPED_TRACE(where);
    // Gathered before any jump is checked, since a beat may jump to one further down.
    std::set<std::string> ids;
    for (const StoryBeat& beat : *beats)
      if (beat.id) ids.insert(*beat.id);
    // No jump at all and a jump to "end" are both fine; anything else must be an id in this same
    // dialogue.
    const auto lands = [&ids](const std::optional<std::string>& next) {
      return !next || *next == "end" || ids.contains(*next);
    };
    for (const StoryBeat& beat : *beats) {
      if (beat.setVar) {
        EXPECT_EQ(faultOfEffect(*beat.setVar), std::nullopt);
      }
      EXPECT_EQ(faultOfCondition(beat.condition), std::nullopt);
      // The message is built only on failure, and a missing jump can't fail, so reading its value
      // is sound.
      EXPECT_TRUE(lands(beat.nextBeat)) << *beat.nextBeat;
      for (const StoryChoice& option : beat.choices.value_or(std::vector<StoryChoice>{})) {
        if (option.setVar) {
          EXPECT_EQ(faultOfEffect(*option.setVar), std::nullopt);
        }
        EXPECT_TRUE(lands(option.nextBeat)) << *option.nextBeat;
        // The choice panel hides an option only by one flag; anything else would show it always.
        if (option.condition) {
          EXPECT_TRUE(option.condition->starts_with("flag:") || option.condition->starts_with("!flag:"))
              << *option.condition;
          EXPECT_EQ(option.condition->find("&&"), std::string::npos) << *option.condition;
        }
      }
    }
  }
  for (const StoryEvent& event : world->events) EXPECT_EQ(faultOfCondition(event.when), std::nullopt) << event.id;
}

TEST_F(ShippedStories, EachOpponentDeckIsDuelledBySomeoneWhoseDialogueHasBothOutcomes) {
  ASSERT_EQ(world->decks.size(), 6u);
  for (const auto& entry : world->decks) {
    const std::string& deckId = entry.first;
    SCOPED_TRACE(deckId);
    int duellists = 0;
    for (const auto& person : world->people) {
      const auto& npc = person.second;
      const auto has = [&npc](const std::function<bool(const StoryBeat&)>& test) {
        return std::any_of(npc->dialogue.begin(), npc->dialogue.end(), test);
      };
      // Compares the exact text instead of parsing it, so a story that writes the same duel with
      // spaces around the sign isn't counted as having it.
      if (!has([&deckId](const StoryBeat& beat) { return beat.setVar == "duel." + deckId + "=1"; })) continue;
      ++duellists;
      EXPECT_TRUE(has([](const StoryBeat& beat) { return beat.id == "duel_win"; })) << npc->name;
      EXPECT_TRUE(has([](const StoryBeat& beat) { return beat.id == "duel_loss"; })) << npc->name;
      // The duel's line ends its dialogue, so the duel starts with nothing on screen.
      EXPECT_TRUE(has([&deckId](const StoryBeat& beat) {
        return beat.setVar == "duel." + deckId + "=1" && beat.nextBeat == "end";
      })) << npc->name;
    }
    // Exactly one person for each deck: none would leave the deck unused, and two would share one
    // record of wins.
    EXPECT_EQ(duellists, 1);
  }
}

// One world in which every person is talked to, round after round, each time choosing the option
// taken least so far among those the choice panel shows, every duel lost the first time and won
// after; the story events play as they come due. Every dialogue must end, every option be taken,
// and the errands, duels and bonds run their course.
TEST_F(ShippedStories, EveryPersonsDialoguePlaysHeadlessToItsEndAndTheStoriesRunTheirCourse) {
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  std::deque<std::function<void()>> afterFrame;
  WorldMapTestScreenState state{WorldMapPorts{
      .scheduler = scheduler,
      .afterFrame = [&afterFrame](std::function<void()> step) { afterFrame.push_back(std::move(step)); },
  }};
  state.itemCatalog = world->items;
  state.storyEvents = world->events;
  state.world = WorldState::fresh();
  std::optional<std::string> duel;
  std::map<std::string, int> duelsFought;
  // Called while the duel's beat is still open, the last moment when the dialogue and its person
  // can be copied; closing clears both. The duel is just noted here and decided later in settle.
  state.onScheduleDuel = [&](const std::string& deckId) {
    // As the duels do: the dialogue is kept for the return.
    state.postDuelBeats = state.beats;
    state.postDuelNpc = state.talkingNpc;
    duel = deckId;
  };
  const auto frameDrawn = [&] {
    while (!afterFrame.empty()) {
      auto step = std::move(afterFrame.front());
      afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  };
  // How often each option was picked, keyed by speaker and beat id with the option's index. Beats
  // without an id share the key "?".
  std::map<std::pair<std::string, std::size_t>, int> taken;
  // Plays whatever dialogue is open to its end; false when it does not end.
  const auto playOut = [&](const std::string& who) {
    // The cap makes a dialogue that loops forever a failed test instead of a hanging one.
    for (int step = 0; step < 60; ++step) {
      // Fetched anew at each step, because advancing or picking may empty the list the pointer
      // reaches into.
      const StoryBeat* beat = state.currentBeat();
      if (beat == nullptr) return true;
      if (beat->type != BeatType::choice) {
        state.advanceBeat();
        continue;
      }
      std::optional<std::size_t> pick;
      const std::vector<StoryChoice>& options = beat->choices.value_or(std::vector<StoryChoice>{});
      for (std::size_t i = 0; i < options.size(); ++i) {
        const std::optional<std::string>& condition = options[i].condition;
        // The choice panel's rule, repeated here because picking tests no condition: "flag:x"
        // hides the option while x is unset and "!flag:x" while it is set.
        const bool hidden =
            condition && ((condition->starts_with("flag:") && !state.world.flags.contains(condition->substr(5))) ||
                          (condition->starts_with("!flag:") && state.world.flags.contains(condition->substr(6))));
        if (hidden) continue;
        const auto key = std::make_pair(who + "/" + beat->id.value_or("?"), i);
        // Strictly fewer, so a tie goes to the earlier option: counts of 2, 1, 1 pick index 1. An
        // option not seen before is entered as 0, so it comes ahead of any already taken.
        if (!pick || taken[key] < taken[std::make_pair(who + "/" + beat->id.value_or("?"), *pick)]) pick = i;
      }
      // With all options hidden the player would be stuck, which counts as not ending.
      if (!pick) return false;
      ++taken[std::make_pair(who + "/" + beat->id.value_or("?"), *pick)];
      state.pickChoice(*pick);
    }
    return false;
  };
  const auto settle = [&](const std::string& who) {
    // Closing one dialogue can bring on a duel or an event, so this repeats until nothing is open,
    // giving up after ten rounds.
    for (int round = 0; round < 10; ++round) {
      EXPECT_TRUE(playOut(who)) << who << " never ends";
      if (duel) {
        // Tests the old count and then raises it: 0 > 0 is false, so the first duel is lost, and 1
        // > 0 makes the second and later ones wins.
        const bool won = duelsFought[*duel]++ > 0;
        duel.reset();
        state.resumeAfterDuel(won);
        // Goes straight back to play the outcome, leaving the event check queued by the close
        // until that dialogue is over as well.
        continue;
      }
      // May start a story event. Its dialogue then shows in the beats and is played in the next
      // round, its choices counted under this same speaker.
      frameDrawn();
      if (state.beats.empty()) return;
    }
  };

  state.zone = world->zones.at("earth");
  // No zone is entered through a load here, so the check that a load would queue is made by hand.
  state.checkStoryEvents();
  settle("arrival");
  // Each visit picks the least taken option, so many rounds are needed to reach them all and to
  // let one errand open the way for the next.
  for (int round = 0; round < 30; ++round) {
    for (const auto& [zoneId, npc] : world->people) {
      state.zone = world->zones.at(zoneId);
      // Just the one person, since they are talked to directly and nobody has to be found on the
      // map.
      state.npcs = {npc};
      state.interact(Interactive::ofNpc(npc));
      settle(npc->name);
      EXPECT_FALSE(npc->engaged) << npc->name << " is left waiting";
    }
  }
  AssetBundle::setInstance(nullptr);

  // Every option of every choice was taken.
  for (const auto& [zoneId, npc] : world->people)
    for (const StoryBeat& beat : npc->dialogue)
      for (std::size_t i = 0; i < beat.choices.value_or(std::vector<StoryChoice>{}).size(); ++i)
        EXPECT_GT((taken[std::make_pair(npc->name + "/" + beat.id.value_or("?"), i)]), 0)
            << npc->name << ": " << (*beat.choices)[i].text;
  for (const auto& [deckId, deck] : world->decks) {
    // At least two, because the first is lost on purpose and a win can't come before the second.
    EXPECT_GE(duelsFought[deckId], 2) << deckId;
    EXPECT_TRUE(state.world.flags.contains("won." + deckId)) << deckId;
  }
  for (const char* flag :
       {"errand.book_done", "errand.bell_returned", "errand.oil_done", "errand.letter_done", "aurelia.thanked",
        "event.arrival", "event.aurelia_summons", "event.pip_home", "event.bond_zephyr", "event.bond_leontine"})
    EXPECT_TRUE(state.world.flags.contains(flag)) << flag;
  // The flag's absence means something only because all options were taken above, the one that
  // arms the prank among them.
  EXPECT_FALSE(state.world.flags.contains("eris.prank_armed")) << "the prank clears its own flag";
  // The errands took back what they handed out, and the gifts came once.
  for (const char* errandItem : {"overdue_book", "pips_bell", "lantern_oil", "sealed_letter"})
    EXPECT_FALSE(state.world.inventory.contains(errandItem)) << errandItem;
  // Exactly 1 after thirty rounds, which shows that talking to the giver again doesn't hand the
  // gift out again.
  EXPECT_EQ(state.collection.count("major_00_the_fool"), 1);
  EXPECT_EQ(state.world.inventory.at("lion_mane_charm"), 1);
  EXPECT_GE(state.learnedRecipeIds.size(), 7u);
  for (const char* confidant : {"zephyr", "kael", "leontine"}) {
    EXPECT_EQ(worldVarAsInt(state.world.vars, std::string("link.") + confidant), 3) << confidant;
  }
  for (const char* confidant : {"aurelia", "cipher", "maren", "sable", "eris"}) {
    EXPECT_EQ(worldVarAsInt(state.world.vars, std::string("link.") + confidant), 2) << confidant;
  }
  EXPECT_GT(state.currentCycle(), 5) << "rest moved the day on";
}

}  // namespace
}  // namespace zv::world
