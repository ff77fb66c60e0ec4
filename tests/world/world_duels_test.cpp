/*
 * Plays story duels from request to aftermath against a hand-written world, with no real screen,
 * match or clock. A duel asked for in the dialogue is queued behind the next frame, then pushes a
 * match that stays open until the test completes it; the outcome brings sound, experience and
 * loot, and a separate continue call brings the conversation back. Asynchronous work moves when
 * the test drains the virtual scheduler, so each test schedules, draws the frame, answers and then
 * looks at the fields of the fake world. Some tests skip that path and call the personality
 * choice, the loot grant or the experience formula directly.
 */
#include "world/world_duels.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/story/story_deck_store.h"
#include "support/database_sandbox.h"

namespace zv::world {
namespace {

// Sets the id and name alone, because the duels look cards up by id and label loot by name. The
// card is shared, so the catalogue and the built decks can point to the same object.
CardRef duelTestCard(std::string id, std::string name) {
  auto card = std::make_shared<CardModel>();
  card->id = std::move(id);
  card->name = std::move(name);
  return card;
}

StoryBeat duelTestBeat(std::optional<std::string> id, std::string text) {
  StoryBeat beat;
  beat.id = std::move(id);
  beat.text = std::move(text);
  return beat;
}

// The enabled flag is what these tests vary; the rule sections are present but empty, which is
// enough for the file to load as a personality with the given id.
std::string duelTestPersonality(std::string_view id, bool enabled) {
  const Json file{{"version", 2},
                  {"id", id},
                  {"enabled", enabled},
                  {"character", {{"name", std::string("Name of ") + std::string(id)}}},
                  {"strategy", Json::object()},
                  {"targeting", Json::object()},
                  {"positioning", Json::object()},
                  {"economy", Json::object()},
                  {"cardPreferences", Json::object()},
                  {"riskTolerance", Json::object()},
                  {"timing", Json::object()}};
  return file.dump();
}

// A world as small as the duels need: plain fields, the messages, spots, jumps and repaints written
// down, and a match host whose answer the test gives.
class SmallDuelWorld final : public WorldDuelHost {
 public:
  bool isShown() const override { return shown; }
  const AiDeckCatalog& aiDecks() const override { return decks; }
  const std::vector<CardRef>& allCards() const override { return cards; }
  DuelProgress& duelProgress() override { return progress; }
  std::shared_ptr<const DuelResult>& duelResult() override { return result; }
  std::vector<StoryBeat>& postDuelBeats() override { return keptBeats; }
  std::shared_ptr<Npc>& postDuelNpc() override { return keptNpc; }
  std::vector<StoryBeat>& beats() override { return dialogue; }
  std::shared_ptr<Npc>& talkingNpc() override { return talking; }
  // Points into the optional, so the pointer holds until the zone is reset or replaced; a reset
  // zone is seen by the duels as null.
  const Zone* zone() const override { return shownZone ? &*shownZone : nullptr; }
  tsl::ordered_map<std::string, double>& wallet() override { return money; }
  WorldState& world() override { return state; }
  const ItemCatalog& itemCatalog() const override { return items; }
  CardCollection& collection() override { return owned; }
  Random& random() override { return generator; }
  // The jump is written down and not carried out, so after a continue the dialogue still has the
  // beats that the duel code put back.
  void gotoBeat(const std::string& beatId) override { jumps.push_back(beatId); }
  void toast(std::string text) override { toasts.push_back(std::move(text)); }
  void rebuild() override { ++rebuilds; }
  void playSpot(std::string spot) override { spots.push_back(std::move(spot)); }
  // Holds the step until frameDrawn takes it out, which lets a test look at the moment between the
  // request and the match.
  void runAfterFrame(std::function<void()> step) override { afterFrame.push_back(std::move(step)); }
  // The answer is true for a win, false for a loss and empty for a match left early. The match is
  // recorded before the coroutine suspends, so a test can inspect it while the duel is still
  // waiting.
  Task<std::optional<bool>> playMatch(DuelMatch match) override {
    matches.push_back(std::move(match));
    // The dialogue is hidden by the time the host is pushed.
    beatsWhenPushed = dialogue.size();
    // The stored copy and this local completer share one pending result: completing the copy in
    // the list is what wakes the future awaited below.
    Completer<std::optional<bool>> answer;
    answers.push_back(answer);
    auto closed = answer.future();
    co_return co_await std::move(closed);
  }

  bool shown = true;
  AiDeckCatalog decks;
  std::vector<CardRef> cards;
  DuelProgress progress;
  std::shared_ptr<const DuelResult> result;
  std::vector<StoryBeat> keptBeats;
  std::shared_ptr<Npc> keptNpc;
  std::vector<StoryBeat> dialogue;
  std::shared_ptr<Npc> talking;
  std::optional<Zone> shownZone;
  tsl::ordered_map<std::string, double> money;
  WorldState state;
  ItemCatalog items;
  CardCollection owned;
  // A fixed seed makes the reward draws the same on each run.
  Random generator{11};

  std::vector<std::string> jumps;
  std::vector<std::string> toasts;
  int rebuilds = 0;
  std::vector<std::string> spots;
  std::deque<std::function<void()>> afterFrame;
  std::vector<DuelMatch> matches;
  // The dialogue's size at the moment of the push. Looking at the dialogue later could not tell
  // whether it was cleared before the match or after it.
  std::size_t beatsWhenPushed = 0;
  std::vector<Completer<std::optional<bool>>> answers;
};

// The duels of a small world over a sandboxed database, preferences and personality files; the
// active story deck "Ember" holds two known cards and one the catalogue lacks.
class WorldDuels : public ::testing::Test {
 protected:
  WorldDuels() {
    // The personality manager is shared by the whole process, so it is reset here and in the
    // destructor; otherwise personalities loaded by one test could reach the next one.
    AIPersonalityManager::setInstance(nullptr);
    sandbox.assets().add(AIPersonalityManager::assetPath("arcana_03_the_empress"),
                         duelTestPersonality("arcana_03_the_empress", true));
    sandbox.assets().add(AIPersonalityManager::assetPath("arcana_07_the_chariot"),
                         duelTestPersonality("arcana_07_the_chariot", true));
    // Death is the disabled one: its file exists, yet a deck asking for it must get another
    // personality.
    sandbox.assets().add(AIPersonalityManager::assetPath("arcana_13_death"),
                         duelTestPersonality("arcana_13_death", false));
    // Leaves out unit_ghost, unit_unknown and unit_lost, which the decks and rewards below name on
    // purpose. Adding one of them here would change the deck sizes and loot labels the tests
    // expect.
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"hero_ash", "Ash"},
                                                                                   {"castle_ash", "Ash Keep"},
                                                                                   {"relic_ash", "Ash Relic"},
                                                                                   {"unit_wolf", "Wolf"},
                                                                                   {"unit_crow", "Crow"},
                                                                                   {"hero_oak", "Oak"},
                                                                                   {"castle_oak", "Oak Keep"},
                                                                                   {"token_fool", "The Fool"}})
      world.cards.push_back(duelTestCard(id, name));
    world.state = WorldState::fresh();
    world.owned = CardCollection{};

    AiDeck level3;
    level3.id = "oak_trial";
    level3.duelLevel = 3;
    level3.personality = "arcana_03_the_empress";
    level3.champion = "hero_oak";
    level3.castle = "castle_oak";
    level3.cards.insert({"unit_crow", 3});
    // Not in the catalogue, so this deck plays with the 3 crows alone and not with 5 cards.
    level3.cards.insert({"unit_unknown", 2});
    level3.battleBeats.push_back(BattleBeat{.id = "oak_hello"});
    // Present but empty, so the match test can tell that the optional itself is handed on,
    // whatever it holds.
    level3.postBattleBeats = PostBattleBeats{};
    // One reward for each path: money, an item with a definition, an item without one, a drop
    // whose chance is zero, a known card and an unknown card.
    level3.rewards = DuelRewards{
        .money = 40,
        .items = {DuelDrop{.id = "health_potion", .count = 2}, DuelDrop{.id = "odd_stone", .count = 1},
                  DuelDrop{.id = "never_drops", .count = 1, .chance = 0.0}},
        .cards = {DuelDrop{.id = "unit_wolf", .count = 1}, DuelDrop{.id = "unit_lost", .count = 3}},
    };
    world.decks.insert({level3.id, level3});
    // Names no personality, castle or rewards, so it shows what the duels fall back to when a deck
    // leaves them out.
    AiDeck plain;
    plain.id = "plain";
    plain.champion = "hero_oak";
    plain.cards.insert({"unit_crow", 2});
    world.decks.insert({plain.id, plain});

    world.items.insert({"health_potion", ItemDef{.id = "health_potion", .name = "Health Potion", .icon = "🧪"}});

    Zone yard;
    yard.currencyId = "shards";
    yard.currencySymbol = "◈";
    // Two decimals are why 40 is labelled "40.00" in the list of spoils.
    yard.currencyDecimals = 2;
    world.shownZone = yard;

    world.talking = std::make_shared<Npc>();
    world.talking->name = "Zephyr";
    world.talking->engaged = true;
    // The ids duel_win and duel_loss are where the continue step jumps to, so they have to match
    // what the duel code asks for.
    world.dialogue = {duelTestBeat("ask", "A duel?"), duelTestBeat("duel_win", "Well played."),
                      duelTestBeat("duel_loss", "Again some time.")};

    // On paper seven cards, in play three: the four ghosts are unknown and drop out, leaving two
    // wolves and a crow.
    saveDeck("Ember", {{"unit_wolf", 2}, {"unit_ghost", 4}, {"unit_crow", 1}});
    run(StoryDeckStore::persist({"Ember"}, std::string("Ember")));
  }
  ~WorldDuels() override { AIPersonalityManager::setInstance(nullptr); }

  // Saving under a name already in use replaces that deck, which the refusal test relies on to
  // shrink "Ember". If an id comes twice in the counts, the later count wins.
  void saveDeck(std::string name, std::vector<std::pair<std::string, int>> counts) {
    DeckSaveRequest request;
    request.deckName = std::move(name);
    request.kingCardId = "hero_ash";
    request.castleCardId = "castle_ash";
    request.relicCardIds = "relic_ash";
    for (auto& [id, count] : counts) request.cardCounts.insert_or_assign(id, count);
    run(DatabaseHelper::instance().saveDeck(std::move(request)));
  }
  // Drives the scheduler until the task is finished, so it suits database and preference work. A
  // duel would not finish this way, since its match waits for an answer from the test.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }
  // The frame is drawn: the steps queued for after it run, and what they start runs on.
  void frameDrawn() {
    scheduler.runMicrotasks();
    while (!world.afterFrame.empty()) {
      // The step is moved out and removed before it runs, because it may queue another one; steps
      // added meanwhile are run in this same call.
      auto step = std::move(world.afterFrame.front());
      world.afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  }
  // "duel.<id>" from the dialogue, then the frame.
  void duel(const std::string& deckId) {
    duels.scheduleDuel(deckId);
    frameDrawn();
  }
  // Expects one open match, so a test that plays a second duel has to clear the answers first.
  // Completing the answer only makes the waiting code ready; draining the scheduler is what
  // carries the outcome through to the result and the loot.
  void answer(std::optional<bool> outcome) {
    ASSERT_EQ(world.answers.size(), 1u) << "one match host was pushed";
    world.answers.front().complete(outcome);
    scheduler.runMicrotasks();
  }

  test::DatabaseSandbox sandbox;
  VirtualScheduler scheduler;
  SmallDuelWorld world;
  // Holds a reference to the world and so is declared after it: members are destroyed in reverse
  // order, and the runtime goes first.
  DuelRuntime duels{world};
};

TEST_F(WorldDuels, ARefusalStartsNoMatchAndTheDialogueGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* deckId;
    std::string toast;
  };
  // Each case breaks one condition: the opponent's id, the choice of an active deck, the saved row
  // behind that choice, and the number of usable cards.
  const std::vector<Case> cases = {
      {"unknown opponent", [] {}, "zz", "Unknown opponent: zz"},
      {"no active deck", [this] { run(StoryDeckStore::persist({"Ember"}, std::nullopt)); }, "plain",
       std::string(DuelRuntime::kNoActiveDeck)},
      {"missing row", [this] { run(StoryDeckStore::persist({"Gone"}, std::string("Gone"))); }, "plain",
       "Active deck \"Gone\" not found."},
      {"one known card",
       [this] {
         // 31 cards are saved, but 30 are unknown ghosts. Cards are counted after the unknown ones
         // are dropped, and a single wolf is too few to play with.
         saveDeck("Ember", {{"unit_wolf", 1}, {"unit_ghost", 30}});
       },
       "plain", std::string(DuelRuntime::kNoCards)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores a playable deck and its activation, since the case before may have overwritten
    // either; each refusal then has one cause.
    saveDeck("Ember", {{"unit_wolf", 2}, {"unit_crow", 1}});
    run(StoryDeckStore::persist({"Ember"}, std::string("Ember")));
    world.toasts.clear();
    c.arrange();
    // A copy, because a duel that did start would empty the live dialogue and leave nothing to
    // compare with.
    const std::vector<StoryBeat> before = world.dialogue;
    duel(c.deckId);
    EXPECT_EQ(world.toasts, std::vector<std::string>{c.toast});
    EXPECT_TRUE(world.matches.empty());
    EXPECT_EQ(world.dialogue, before);
    EXPECT_TRUE(world.talking->engaged);
    EXPECT_EQ(world.result, nullptr);
  }
  EXPECT_EQ(DuelRuntime::deckNotFoundText("X"), "Active deck \"X\" not found.");
}

TEST_F(WorldDuels, TheDuelWaitsForTheFrameKeepsTheDialogueAndHidesItWhileTheMatchRuns) {
  duels.scheduleDuel("oak_trial");
  // The beats and the person are kept at the moment of scheduling, while the dialogue is still on
  // screen; by the time the match is pushed it has been cleared.
  EXPECT_EQ(world.keptBeats, world.dialogue);
  EXPECT_EQ(world.keptNpc, world.talking);
  // Draining the scheduler without drawing a frame must not be enough to start the match.
  scheduler.runMicrotasks();
  EXPECT_TRUE(world.matches.empty()) << "the beat finishes first";
  frameDrawn();
  ASSERT_EQ(world.matches.size(), 1u);
  EXPECT_EQ(world.beatsWhenPushed, 0u);
  EXPECT_TRUE(world.dialogue.empty());
  EXPECT_TRUE(world.talking->engaged) << "the person waits for the outcome";
  EXPECT_EQ(world.keptBeats.size(), 3u);
}

TEST_F(WorldDuels, TheMatchPitsTheActiveDeckWithTheFoolInItsLoadoutAgainstTheOpponentDeck) {
  world.state.championLoadout.clear();
  // Slot 2 is filled before slot 0, and the list expected below has the mantle first, so the ids
  // do not come in slot order.
  world.state.equipGear(2, "eq_mantle");
  world.state.equipGear(0, "eq_staff");
  duel("oak_trial");
  ASSERT_EQ(world.matches.size(), 1u);
  const DuelMatch& match = world.matches.front();
  const DuelConfig& config = match.config;
  ASSERT_NE(config.personality, nullptr);
  EXPECT_EQ(config.personality->id, "arcana_03_the_empress");
  // Two different champions: the world's loadout goes with the Fool's card id, while the hero
  // saved in the deck leads the player's cards.
  EXPECT_EQ(config.championCardId, "token_fool");
  EXPECT_EQ(config.championEquipmentIds, (std::vector<std::string>{"eq_mantle", "eq_staff"}));
  ASSERT_NE(config.human.champion, nullptr);
  EXPECT_EQ(config.human.champion->id, "hero_ash");
  EXPECT_EQ(config.human.castle->id, "castle_ash");
  EXPECT_EQ(config.human.relic->id, "relic_ash");
  std::vector<std::string> deck;
  for (const CardRef& card : config.human.cards) deck.push_back(card->id);
  EXPECT_EQ(deck, (std::vector<std::string>{"unit_wolf", "unit_wolf", "unit_crow"})) << "unknown ids are skipped";
  EXPECT_EQ(config.opponent.champion->id, "hero_oak");
  EXPECT_EQ(config.opponent.castle->id, "castle_oak");
  EXPECT_EQ(config.opponent.relic, nullptr);
  // Three crows; the two unknown cards in the opponent's list are skipped just as in the player's
  // deck.
  EXPECT_EQ(config.opponent.cards.size(), 3u);
  ASSERT_EQ(match.battleBeats.size(), 1u);
  EXPECT_EQ(match.battleBeats.front().id, "oak_hello");
  EXPECT_TRUE(match.postBattleBeats.has_value());
}

TEST_F(WorldDuels, TheOpponentsPersonalityFallsBackToTheFirstEnabledThenToTheDefault) {
  const auto personality = [](std::string id) {
    AIPersonality made = AIPersonality::defaultPersonality();
    made.id = std::move(id);
    return std::make_shared<const AIPersonality>(std::move(made));
  };
  const std::vector<AIPersonalityRef> enabled = {personality("a"), personality("b")};
  // The three steps in turn: an id on the list is taken, an id missing from it gives the list's
  // first entry, and an empty list gives the built-in default.
  EXPECT_EQ(DuelRuntime::choosePersonality(enabled, "b")->id, "b");
  EXPECT_EQ(DuelRuntime::choosePersonality(enabled, "not_enabled")->id, "a");
  EXPECT_EQ(DuelRuntime::choosePersonality({}, "b")->id, "default");

  // Through the catalogue: Death's file is there but disabled; a deck naming none asks for the
  // Chariot.
  world.decks.at("plain").personality = "arcana_13_death";
  duel("plain");
  ASSERT_EQ(world.matches.size(), 1u);
  EXPECT_EQ(world.matches.back().config.personality->id, "arcana_03_the_empress");
  world.decks.at("plain").personality.reset();
  // The first match is still unanswered, and the next duel starts all the same. The matches are
  // not cleared, so the second one brings their count to two.
  world.answers.clear();
  duel("plain");
  ASSERT_EQ(world.matches.size(), 2u);
  EXPECT_EQ(world.matches.back().config.personality->id, "arcana_07_the_chariot");
}

TEST_F(WorldDuels, AWinGrantsExperienceAndSpoilsAndContinueResumesAtDuelWin) {
  world.progress = DuelProgress{.level = 1, .exp = 0};
  duel("oak_trial");
  // Clears the repaints made while the duel was starting, so the count checked below comes from
  // the outcome alone.
  world.rebuilds = 0;
  answer(true);
  EXPECT_EQ(world.spots, std::vector<std::string>{"game_victory"});
  ASSERT_NE(world.result, nullptr);
  const DuelResult& result = *world.result;
  EXPECT_TRUE(result.won);
  // Duel level 3 × 50 × the default modifier of 1 gives 150.
  EXPECT_EQ(result.exp, 150);
  // 150 pays for level 1 (100) and leaves 50 of level 2's 110.
  EXPECT_EQ(result.newLevel, 2);
  EXPECT_EQ(world.progress, (DuelProgress{.level = 2, .exp = 50}));
  // The new level and the remainder are also written to the preferences, so the progress outlives
  // the world's own copy.
  EXPECT_EQ(Preferences::instance().getInt(DuelProgress::kLevelKey), 2);
  EXPECT_EQ(Preferences::instance().getInt(DuelProgress::kExpKey), 50);
  // Money first, then the items, then the cards; names where the catalogues know them.
  EXPECT_EQ(result.loot, (std::vector<DuelLoot>{
                             {.label = "40.00", .count = 1, .icon = "◈"},
                             {.label = "Health Potion", .count = 2, .icon = "🧪"},
                             {.label = "odd_stone", .count = 1, .icon = "❔"},
                             {.label = "Wolf", .count = 1},
                             {.label = "unit_lost", .count = 3},
                         }));
  EXPECT_EQ(world.money.at("shards"), 40.0);
  EXPECT_EQ(world.state.inventory.at("health_potion"), 4) << "two carried already, two won";
  EXPECT_EQ(world.state.inventory.at("odd_stone"), 1);
  EXPECT_FALSE(world.state.inventory.contains("never_drops"));
  EXPECT_EQ(world.owned.count("unit_wolf"), 1);
  EXPECT_EQ(world.owned.count("unit_lost"), 3);
  EXPECT_TRUE(world.toasts.empty()) << "the panel lists the spoils";
  EXPECT_GE(world.rebuilds, 1);

  // Acts as if the world had let go of the person during the match. The kept pointer still owns
  // them, so the continue step can bring them back and engage them again.
  world.talking->engaged = false;
  world.talking = nullptr;
  duels.afterDuelResult();
  EXPECT_EQ(world.result, nullptr);
  EXPECT_EQ(world.jumps, std::vector<std::string>{"duel_win"});
  EXPECT_EQ(world.dialogue.size(), 3u);
  ASSERT_NE(world.talking, nullptr);
  EXPECT_EQ(world.talking->name, "Zephyr");
  EXPECT_TRUE(world.talking->engaged);
}

TEST_F(WorldDuels, ALossOrAMatchLeftBeforeItsEndGrantsNothingButTheLossBeat) {
  // An empty outcome has to end exactly like a loss, so both go through the same checks.
  for (const std::optional<bool> outcome : {std::optional<bool>(false), std::optional<bool>()}) {
    SCOPED_TRACE(outcome ? "lost" : "left");
    // Values other than the starting ones, so both lost progress and a reset to the default would
    // show up here.
    world.progress = DuelProgress{.level = 4, .exp = 7};
    world.answers.clear();
    world.spots.clear();
    world.jumps.clear();
    duel("oak_trial");
    answer(outcome);
    ASSERT_NE(world.result, nullptr);
    EXPECT_EQ(*world.result, (DuelResult{.won = false, .exp = 0}));
    EXPECT_EQ(world.spots, std::vector<std::string>{"game_defeat"});
    EXPECT_EQ(world.progress, (DuelProgress{.level = 4, .exp = 7}));
    EXPECT_TRUE(world.money.empty());
    EXPECT_EQ(world.owned.count("unit_wolf"), 0);
    // Also readies the next pass: the kept dialogue and person are put back, so the second duel
    // starts from a conversation again.
    duels.afterDuelResult();
    EXPECT_EQ(world.jumps, std::vector<std::string>{"duel_loss"});
  }
}

TEST_F(WorldDuels, AWorldClosedWhileTheMatchRunsGetsNothing) {
  duel("oak_trial");
  // The world is closed while the match is open, so the outcome arrives with nobody to show it to.
  // Even a win must then leave progress, preferences, money and cards untouched.
  world.shown = false;
  answer(true);
  EXPECT_EQ(world.result, nullptr);
  EXPECT_TRUE(world.spots.empty());
  EXPECT_EQ(world.progress, DuelProgress{});
  EXPECT_FALSE(Preferences::instance().getInt(DuelProgress::kLevelKey).has_value());
  EXPECT_TRUE(world.money.empty());
  EXPECT_EQ(world.owned.count("unit_wolf"), 0);
}

TEST_F(WorldDuels, SpoilsFollowTheRewardsAndTheZone) {
  // A reference into the catalogue, so each change of rewards below is made on the same deck. Loot
  // is granted directly here, without a match.
  AiDeck& deck = world.decks.at("oak_trial");
  // No rewards: experience only.
  deck.rewards.reset();
  EXPECT_TRUE(duels.grantLoot(deck).empty());
  // No money, and money without a zone to pay it in, add no money line.
  deck.rewards = DuelRewards{.money = 0, .items = {DuelDrop{.id = "health_potion", .count = 1}}};
  EXPECT_EQ(duels.grantLoot(deck), (std::vector<DuelLoot>{{.label = "Health Potion", .count = 1, .icon = "🧪"}}));
  deck.rewards = DuelRewards{.money = 25};
  // With no zone there is no currency id to credit, so the 25 are neither listed nor paid into the
  // wallet.
  world.shownZone.reset();
  EXPECT_TRUE(duels.grantLoot(deck).empty());
  EXPECT_TRUE(world.money.empty());
}

TEST_F(WorldDuels, ExperienceIsTheLevelTimesFiftyTimesTheModifierRounded) {
  struct Case {
    std::int64_t level;
    double modifier;
    std::int64_t exp;
  };
  // Halves round away from zero: 3 × 50 × 1.25 = 187.5 gives 188, and 1 × 50 × 0.01 = 0.5 gives 1.
  // A negative modifier is not cut off at zero: 2 × 50 × −0.25 = −25.
  const Case cases[] = {{3, 1.0, 150}, {3, 1.25, 188}, {1, 0.01, 1}, {1, 0.0, 0}, {2, -0.25, -25}};
  for (const Case& c : cases) {
    AiDeck deck;
    deck.duelLevel = c.level;
    deck.bonusExpModifier = c.modifier;
    EXPECT_EQ(DuelRuntime::duelExp(deck), c.exp) << c.level << " × " << c.modifier;
  }
  AiDeck huge;
  // Fifty times this level does not fit in 64 bits, so the result must stop at the largest value
  // instead of wrapping.
  huge.duelLevel = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(DuelRuntime::duelExp(huge), std::numeric_limits<std::int64_t>::max());
}

TEST_F(WorldDuels, ContinueWithoutAResultOrAKeptDialogueOnlyRepaints) {
  duels.afterDuelResult();
  EXPECT_TRUE(world.jumps.empty());
  // A won result with no kept beats: there is no dialogue to go back to, so the result is cleared
  // and the world repainted without a jump to the win beat.
  world.result = std::make_shared<const DuelResult>(DuelResult{.won = true});
  world.keptBeats.clear();
  world.rebuilds = 0;
  duels.afterDuelResult();
  EXPECT_EQ(world.result, nullptr);
  EXPECT_TRUE(world.jumps.empty());
  EXPECT_EQ(world.rebuilds, 1);
}

}  // namespace
}  // namespace zv::world
