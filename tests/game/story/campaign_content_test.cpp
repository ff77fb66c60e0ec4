/*
 * Checks the deck, recipe and personality files of the source tree against each other and against
 * the shipped card catalogue. The ShippedCampaign fixture loads these sets once into static
 * members, and the tests then only read them. Two tests compare the loaded ids with a separate
 * listing of the files on disk, which exposes files the loaders skipped. The others follow
 * references between the sets: from decks to cards and personalities, from story beats to triggers
 * and speakers, and from rewards and recipes to cards and materials.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "game/ai/ai_personality_manager.h"
#include "game/deck/deck_draft.h"
#include "game/story/ai_deck.h"
#include "game/story/alchemy_recipe.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// The five materials of the alchemy table.
const std::set<std::string> kMaterials = {"arcane_dust", "radiant_essence", "void_essence", "gray_essence",
                                          "prismatic_shard"};
// Speakers the dialogue box knows by name and colour.
const std::set<std::string> kKnownSpeakers = {"eris", "empress", "fool", "magician", "narrator", "player"};
// The kinds of event a running duel raises; a trigger of any other kind would never fire.
const std::set<TriggerType> kRaisedEvents = {
    TriggerType::turnStart,     TriggerType::phaseChange,     TriggerType::unitSummoned,  TriggerType::unitDeath,
    TriggerType::unitKill,      TriggerType::firstBlood,      TriggerType::spellCast,     TriggerType::attackDeclared,
    TriggerType::setupChampion, TriggerType::setupCastle,     TriggerType::sunPhaseStart, TriggerType::moonPhaseStart,
    TriggerType::unitHpBelow,   TriggerType::championHpBelow, TriggerType::unitCount,     TriggerType::playerFlowBelow};

// The ".json" files on disk under one asset folder, with their file names without the ending.
std::map<std::string, std::string> shippedFiles(const std::string& folder) {
  // The key is the path from the source root with forward slashes, and the value is the bare name,
  // so "assets/recipes/dust.json" maps to "dust". Keying by path keeps two files of the same name
  // in different subfolders as two entries. A missing folder makes the directory iterator throw.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(test::sourceRoot() / folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files[fs::relative(entry.path(), test::sourceRoot()).generic_string()] = entry.path().stem().string();
  return files;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Calls visit on the beats of a deck in a fixed order: those of each battle beat first, then the
// victory beats, then the defeat beats.
template <typename Visit>
void forEachBeat(const AiDeck& deck, Visit visit) {
  for (const auto& battleBeat : deck.battleBeats)
    for (const auto& beat : battleBeat.beats) visit(beat);
  // Post-battle beats are optional, and the two loops below dereference them.
  if (!deck.postBattleBeats) return;
  for (const auto& beat : deck.postBattleBeats->victory) visit(beat);
  for (const auto& beat : deck.postBattleBeats->defeat) visit(beat);
}

// The shipped opponent decks and recipes, read as the world map reads them, beside the shipped
// card catalogue and personalities.
class ShippedCampaign : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the files are read a single time however many
  // tests use them.
  static void SetUpTestSuite() {
    {
      // The sandbox is only needed while the catalogue loads and is destroyed at the end of this
      // block. The card references stay in use long after it.
      test::DatabaseSandbox sandbox;
      catalogue = test::loadShippedCatalogue(sandbox);
    }
    // The loaders take no bundle argument, so the bundle must be installed before they run. It is
    // cleared again below, before the first test starts.
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    decks = runToCompletion(scheduler, loadAiDeckCatalog());
    recipes = runToCompletion(scheduler, loadRecipeCatalog());
    personalities = std::make_unique<AIPersonalityManager>();
    runToCompletion(scheduler, personalities->loadAll());
    AssetBundle::setInstance(nullptr);
  }
  // Static members would otherwise keep their contents until the program exits.
  static void TearDownTestSuite() {
    catalogue.clear();
    decks.clear();
    recipes.clear();
    personalities.reset();
  }

  // Gives a null reference for an unknown id, so callers must check the result before they use it.
  static CardRef card(const std::string& id) {
    for (const auto& c : catalogue)
      if (c->id == id) return c;
    return nullptr;
  }

  // These are static because GoogleTest builds a new fixture object for each test. A test that
  // changed them would change what the later tests see.
  static inline std::vector<CardRef> catalogue;
  static inline AiDeckCatalog decks;
  static inline RecipeCatalog recipes;
  static inline std::unique_ptr<AIPersonalityManager> personalities;
};

TEST_F(ShippedCampaign, EveryDeckFileLoadsUnderItsFileName) {
  const auto files = shippedFiles("assets/ai_decks");
  // The minimum guards against an empty listing, where both sizes would be 0 and the loop below
  // would check nothing.
  EXPECT_GE(files.size(), 5u);
  // When the file names are all different, equal sizes together with every name being found mean
  // that the loaded ids are exactly the file names.
  EXPECT_EQ(decks.size(), files.size()) << "a deck file was skipped, or two share an id";
  for (const auto& [path, name] : files) EXPECT_TRUE(decks.contains(name)) << path;
}

TEST_F(ShippedCampaign, EveryRecipeFileLoadsUnderItsFileName) {
  const auto files = shippedFiles("assets/recipes");
  EXPECT_GE(files.size(), 8u);
  EXPECT_EQ(recipes.size(), files.size()) << "a recipe file was skipped, or two share an id";
  for (const auto& [path, name] : files) EXPECT_TRUE(recipes.contains(name)) << path;
}

TEST_F(ShippedCampaign, EveryDeckIsALegalDeckOfShippedCards) {
  ASSERT_FALSE(catalogue.empty());
  for (const auto& [id, deck] : decks) {
    SCOPED_TRACE(id);
    // The draft looks the deck's ids up in the catalogue. A null selection ends the whole test at
    // the ASSERT, before the lines below dereference it, so later decks are not checked in that
    // run.
    DeckDraft draft(catalogue, id, deck.champion, deck.castle, deck.relic, deck.cards);
    ASSERT_NE(draft.selectedChampion(), nullptr) << deck.champion;
    ASSERT_NE(draft.selectedCastle(), nullptr) << deck.castle;
    ASSERT_NE(draft.selectedRelic(), nullptr) << deck.relic.value_or("(none)");
    EXPECT_TRUE(draft.selectedChampion()->stats && draft.selectedChampion()->stats->isHeroUnit);
    EXPECT_TRUE(draft.selectedCastle()->stats && draft.selectedCastle()->stats->isCastle);
    EXPECT_TRUE(draft.selectedRelic()->isRelic());
    for (const auto& [cardId, copies] : deck.cards) {
      const auto found = draft.getCard(cardId);
      ASSERT_NE(found, nullptr) << cardId;
      EXPECT_FALSE(found->isToken()) << cardId;
      EXPECT_GE(copies, 1) << cardId;
    }
    // Each broken deck rule becomes a failure of its own, so one run shows every issue of this
    // deck.
    for (const auto& issue : draft.validationIssues()) ADD_FAILURE() << issue.code << ": " << issue.message;
  }
}

TEST_F(ShippedCampaign, EveryDeckHasAnEnabledPersonalityAndGrowsInLevel) {
  std::set<std::string> used;
  std::set<std::int64_t> levels;
  for (const auto& [id, deck] : decks) {
    ASSERT_TRUE(deck.personality.has_value()) << id;
    const auto personality = personalities->getPersonality(*deck.personality);
    ASSERT_NE(personality, nullptr) << id << ": " << *deck.personality;
    EXPECT_TRUE(personality->enabled) << id;
    // insert() reports false in second when the value was already there, which is how a
    // personality shared by two decks shows up.
    EXPECT_TRUE(used.insert(*deck.personality).second) << "two decks share " << *deck.personality;
    EXPECT_GE(deck.duelLevel, 1) << id;
    EXPECT_GE(deck.bonusExpModifier, 1.0) << id;
    levels.insert(deck.duelLevel);
  }
  // Equal sizes mean that no level occurs twice: decks at levels 1, 2 and 2 would leave only two
  // entries for three decks. The order of the levels is not checked.
  EXPECT_EQ(levels.size(), decks.size()) << "each opponent stands on a rung of its own";
}

TEST_F(ShippedCampaign, BattleBeatsWaitForEventsADuelRaisesAboutCardsTheDeckHolds) {
  for (const auto& [id, deck] : decks) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(deck.battleBeats.empty());
    // Declared inside the loop, so a beat id must be unique within its deck but may occur again in
    // another deck.
    std::set<std::string> beatIds;
    for (const auto& battleBeat : deck.battleBeats) {
      EXPECT_TRUE(kRaisedEvents.contains(battleBeat.trigger.type)) << battleBeat.id;
      EXPECT_TRUE(beatIds.insert(battleBeat.id).second) << "repeated battle beat " << battleBeat.id;
      EXPECT_FALSE(battleBeat.beats.empty()) << battleBeat.id;
      // A trigger without a side counts as "any", so the card check below applies only where the
      // file says "opponent" outright.
      const std::string side = battleBeat.trigger.player.value_or("any");
      EXPECT_TRUE(side == "player" || side == "opponent" || side == "any") << battleBeat.id;
      // A card the opponent's trigger names must be one the opponent can play.
      if (battleBeat.trigger.cardId && side == "opponent") {
        // Only the cards map is searched. An opponent trigger that names the deck's champion,
        // castle or relic fails unless that id is also in the map.
        EXPECT_TRUE(deck.cards.contains(*battleBeat.trigger.cardId)) << battleBeat.id;
      }
    }
    ASSERT_TRUE(deck.postBattleBeats.has_value());
    EXPECT_FALSE(deck.postBattleBeats->victory.empty());
    EXPECT_FALSE(deck.postBattleBeats->defeat.empty());
  }
}

TEST_F(ShippedCampaign, OpponentsSpeakAsThemselvesOrAsKnownCharacters) {
  for (const auto& [id, deck] : decks) {
    const auto personality = personalities->getPersonality(deck.personality.value_or(""));
    ASSERT_NE(personality, nullptr) << id;
    // Only the character's name is lowered, not the speaker. A character called "Mira" must
    // therefore be written as "mira" in the beats.
    const std::string self = lowerCase(personality->character.name);
    const std::string& deckId = id;  // a lambda may not capture a structured binding under clang 14
    // An ASSERT in this lambda would leave only the lambda and the loop would go on, so the checks
    // are written as EXPECT.
    forEachBeat(deck, [&](const StoryBeat& beat) {
      // A beat that names no speaker belongs to the narrator, who is among the known speakers.
      const std::string speaker = beat.speaker.value_or("narrator");
      EXPECT_TRUE(kKnownSpeakers.contains(speaker) || speaker == self) << deckId << ": " << speaker;
      EXPECT_TRUE(beat.text.has_value() && !beat.text->empty()) << deckId;
      EXPECT_FALSE(beat.setVar || beat.setFlag) << deckId << ": duels keep no story variables";
    });
  }
}

TEST_F(ShippedCampaign, RewardsPayMoneyAndDropShippedCards) {
  for (const auto& [id, deck] : decks) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(deck.rewards.has_value());
    EXPECT_GT(deck.rewards->money, 0);
    EXPECT_FALSE(deck.rewards->cards.empty());
    // Looping over pointers runs the same checks on both lists without copying them. Item ids are
    // only required to be non-empty, while card ids are also looked up in the catalogue below.
    for (const auto* drops : {&deck.rewards->items, &deck.rewards->cards}) {
      for (const auto& drop : *drops) {
        EXPECT_FALSE(drop.id.empty());
        EXPECT_GE(drop.count, 1) << drop.id;
        // A chance lies above 0 and at most at 1, so a drop that could never happen is rejected
        // and a certain one is allowed.
        EXPECT_GT(drop.chance, 0.0) << drop.id;
        EXPECT_LE(drop.chance, 1.0) << drop.id;
      }
    }
    for (const auto& drop : deck.rewards->cards) {
      const auto found = card(drop.id);
      ASSERT_NE(found, nullptr) << drop.id;
      EXPECT_FALSE(found->isToken()) << drop.id;
    }
  }
}

TEST_F(ShippedCampaign, RecipesCostMaterialsAndMakeEveryKindOfOutput) {
  std::set<std::string> kinds;
  bool usesDust = false;
  for (const auto& [id, recipe] : recipes) {
    SCOPED_TRACE(id);
    // "?" is the name a recipe gets when its file gives none.
    EXPECT_NE(recipe.name, "?");
    EXPECT_FALSE(recipe.description.empty());
    EXPECT_FALSE(recipe.cost.empty());
    for (const auto& [material, amount] : recipe.cost) {
      EXPECT_TRUE(kMaterials.contains(material)) << material;
      EXPECT_GE(amount, 1) << material;
    }
    usesDust = usesDust || recipe.cost.contains("arcane_dust");
    EXPECT_GE(recipe.output.amount, 1);
    kinds.insert(recipe.output.kind);
    if (recipe.output.kind == "card") {
      const auto found = card(recipe.output.id);
      ASSERT_NE(found, nullptr) << recipe.output.id;
      EXPECT_FALSE(found->isToken()) << recipe.output.id;
    } else if (recipe.output.kind == "material") {
      EXPECT_TRUE(kMaterials.contains(recipe.output.id)) << recipe.output.id;
      EXPECT_FALSE(recipe.cost.contains(recipe.output.id)) << "a recipe that eats its own output";
    } else {
      // Whatever is neither a card nor a material must be an item. Its id is not looked up
      // anywhere, only required to differ from the default "?".
      EXPECT_EQ(recipe.output.kind, "item");
      EXPECT_NE(recipe.output.id, "?");
    }
  }
  // The shipped recipes must cover the three kinds between them, so removing the last recipe of
  // one kind fails here even if every remaining recipe is valid.
  EXPECT_EQ(kinds, (std::set<std::string>{"card", "item", "material"}));
  EXPECT_TRUE(usesDust);
}

}  // namespace
}  // namespace zv
