/*
 * Checks the state behind the game mode dialog: loading decks and opponents, the player's choices,
 * and the texts and sizes drawn from them. The fixture keeps the lists and failure switches as
 * members, and the coroutine sources it hands to the state read them when they run, so a test can
 * change the data between the load and a later pick. Loads are spawned on a task scope and moved
 * on by running microtasks, while picks are run to completion before the assertions. The tag, star
 * and layout suites need none of that data, because their results follow from the arguments alone.
 */
#include "match_setup/game_mode_dialog_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/param_names.h"

namespace zv {
namespace {

// The total is taken as Json rather than as a number so that a test can pass null for a missing
// count. The row says is_valid 1 whatever the total is.
Json deckRow(std::int64_t id, const std::string& name, Json total) {
  return Json{{"deck_id", id}, {"deck_name", name}, {"total_cards", std::move(total)}, {"is_valid", 1}};
}

// Starts from the default personality and overwrites just the fields the dialog tests look at, so
// the rest of the model stays well formed. Leaving out tags and bio gives an opponent without
// either.
AIPersonalityRef personality(const std::string& id, const std::string& name, const std::string& title,
                             std::int64_t difficulty, double aggression, std::vector<std::string> tags = {},
                             std::string bio = {}) {
  AIPersonality p = AIPersonality::defaultPersonality();
  p.id = id;
  p.character.name = name;
  p.character.title = title;
  p.character.lore.shortBio = std::move(bio);
  p.meta.difficulty = difficulty;
  p.meta.tags = std::move(tags);
  p.strategy.aggressionLevel = aggression;
  return std::make_shared<const AIPersonality>(std::move(p));
}

// The dialog's state over lists held in the test, on virtual time.
class GameModeDialogStateTest : public ::testing::Test {
 protected:
  // The lambdas are coroutines that reach the fixture through their captured this. A suspended
  // coroutine does not own its lambda's captures, so the sources must stay alive until a held load
  // has finished; the fixture itself outlives the test body.
  GameModeDialogSources sources() {
    GameModeDialogSources s;
    s.decks = [this]() -> Task<std::vector<Json>> {
      // The failure is thrown inside the coroutine, so it reaches the state where the task is
      // awaited, not where the source is called.
      if (decksFail) throw std::runtime_error("no database");
      // Parks the load until the test completes the gate, which leaves room to act on the dialog
      // while the lists are still on their way.
      if (holdDecks) co_await deckGate.future();
      co_return decks;
    };
    // The switches are tried in order: a failing read wins over an edited row, and an edited row
    // is returned for whatever id is asked. Without them the id is looked up in the fixture's
    // current list, not in the list the state loaded earlier.
    s.deck = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      if (deckReadFails) throw std::runtime_error("locked");
      // fromRow does the real parsing, so a row that breaks the deck rules throws here just as a
      // failing read does.
      if (editedRow) co_return SavedDeck::fromRow(*editedRow);
      for (const Json& row : decks) {
        if (row.at("deck_id").get<std::int64_t>() != id) continue;
        SavedDeck deck;
        deck.deckId = id;
        deck.deckName = row.at("deck_name").get<std::string>();
        // The castle id is built from the deck id, 2 giving "castle_2", so a test can tell that it
        // came from this full read and not from the list row.
        deck.castleCardId = "castle_" + std::to_string(id);
        co_return deck;
      }
      co_return std::nullopt;
    };
    s.personalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return personalities; };
    return s;
  }
  // Spawns the load instead of waiting for it, because a load may fail or stay parked at the gate
  // and the test must go on in both cases. Running the microtasks carries it as far as it can get.
  void load(GameModeDialogState& state) {
    scope.spawn(state.loadData());
    scheduler.runMicrotasks();
  }
  // Unlike a load, a pick is driven to its end, so its effects can be asserted on the next line.
  void pick(GameModeDialogState& state, std::int64_t id) { runToCompletion(scheduler, state.chooseDeck(id)); }

  // Declared before the scope, so it is destroyed after it: members go in reverse order, and
  // spawned tasks never outlive their scheduler.
  VirtualScheduler scheduler;
  TaskScope scope;
  // The totals sit around the limits of a playable deck: one short of 60, exactly 60, and one over
  // 100.
  std::vector<Json> decks{deckRow(1, "Wands Blitz", 59), deckRow(2, "Cups Control", 60), deckRow(3, "Hoard", 101)};
  // Each opponent serves a case: Merlin has a title, a tag, a bio and an aggression exactly on the
  // 0.6 border, while Leona has no title and the full five stars.
  std::vector<AIPersonalityRef> personalities{
      personality("arcana_01_the_magician", "Merlin", "The Magician", 3, 0.6, {"Combo"}, "Turns every card."),
      personality("arcana_08_strength", "Leona", "", 5, 0.8),
      personality("arcana_09_the_hermit", "Ermo", "The Hermit", 2, 0.2)};
  bool decksFail = false;
  bool holdDecks = false;
  bool deckReadFails = false;
  // A row as the database holds it, read by the deck reader in place of the decks above.
  std::optional<Json> editedRow;
  Completer<void> deckGate;
};

// No load is started here, so this is the state on the dialog's first frame. Starting is already
// possible, since random choices need neither list.
TEST_F(GameModeDialogStateTest, StartsOnRandomChoicesWithBothListsLoading) {
  GameModeDialogState state(sources());
  EXPECT_TRUE(state.randomDeck());
  EXPECT_TRUE(state.randomOpponent());
  EXPECT_TRUE(state.decksLoading());
  EXPECT_TRUE(state.personalitiesLoading());
  EXPECT_FALSE(state.customDeckEnabled());
  EXPECT_EQ(state.side(), PlayerSide::random);
  EXPECT_TRUE(state.canStart());
  EXPECT_EQ(state.selection(), GameModeSelection{});
}

TEST_F(GameModeDialogStateTest, LoadingStoresBothListsAndRedraws) {
  GameModeDialogState state(sources());
  int changes = 0;
  state.onChanged = [&] { ++changes; };
  load(state);
  EXPECT_FALSE(state.decksLoading());
  EXPECT_FALSE(state.personalitiesLoading());
  EXPECT_TRUE(state.customDeckEnabled());
  // Two lists arrive but one notice is sent, so a redraw finds both in place and never just one of
  // them.
  EXPECT_EQ(changes, 1);
  const auto entries = state.deckEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Wands Blitz");
  // 59 cards warns, 60 passes, and over 100 warns again as the saved row's validity says.
  EXPECT_FALSE(entries[0].playable);
  EXPECT_TRUE(entries[1].playable);
  EXPECT_FALSE(entries[2].playable);
  const auto opponents = state.opponentEntries();
  ASSERT_EQ(opponents.size(), 3u);
  EXPECT_EQ(opponents[0].label, "The Magician");
  EXPECT_EQ(opponents[0].stars, "★★★☆☆");
  EXPECT_EQ(opponents[1].label, "Leona");  // untitled: the name
  EXPECT_EQ(opponents[1].stars, "★★★★★");
}

// A null total must not break the list: it is read as 0, which also makes the deck unplayable.
TEST_F(GameModeDialogStateTest, AMissingCardCountShowsZero) {
  decks = {deckRow(4, "Blank", nullptr)};
  GameModeDialogState state(sources());
  load(state);
  EXPECT_EQ(state.deckEntries().front().totalCards, 0);
  EXPECT_FALSE(state.deckEntries().front().playable);
}

// Just the deck source fails, yet the opponents stay unloaded too: the state stores the lists
// together or not at all.
TEST_F(GameModeDialogStateTest, AFailedLoadKeepsTheSpinnersAndTheRandomChoicesStillStart) {
  decksFail = true;
  GameModeDialogState state(sources());
  load(state);
  EXPECT_TRUE(state.decksLoading());
  EXPECT_TRUE(state.personalitiesLoading());
  EXPECT_FALSE(state.customDeckEnabled());
  // With no decks loaded the custom choice is disabled, and asking for it leaves the random deck
  // chosen.
  state.chooseCustomDeck();
  EXPECT_TRUE(state.randomDeck());
  EXPECT_TRUE(state.canStart());
}

TEST_F(GameModeDialogStateTest, ListsThatArriveAfterClosingAreDropped) {
  holdDecks = true;
  GameModeDialogState state(sources());
  int changes = 0;
  state.onChanged = [&] { ++changes; };
  load(state);
  // The order matters: the load must already be waiting at the gate when the dialog closes.
  // Completing the gate then resumes it while the state still exists, and the results have to be
  // thrown away without a notice.
  state.close();
  deckGate.complete();
  scheduler.runMicrotasks();
  EXPECT_TRUE(state.decksLoading());
  EXPECT_FALSE(state.customDeckEnabled());
  EXPECT_EQ(changes, 0);
}

TEST_F(GameModeDialogStateTest, CustomDeckWaitsForAPickAndRandomDeckClearsIt) {
  GameModeDialogState state(sources());
  load(state);
  state.chooseCustomDeck();
  EXPECT_FALSE(state.randomDeck());
  // Choosing "Custom Deck" is a promise of a pick, so starting is blocked until a deck is named.
  EXPECT_FALSE(state.canStart());
  pick(state, 2);
  EXPECT_TRUE(state.canStart());
  EXPECT_EQ(state.chosenDeckName(), "Cups Control");
  EXPECT_EQ(state.chosenCastleCardId(), "castle_2");
  const auto chosen = state.selection();
  EXPECT_EQ(chosen.deckId, 2);
  EXPECT_EQ(chosen.deckName, "Cups Control");
  EXPECT_EQ(chosen.castleCardId, "castle_2");
  state.chooseRandomDeck();
  EXPECT_FALSE(state.chosenDeckId().has_value());
  EXPECT_FALSE(state.chosenCastleCardId().has_value());
  // The pick is erased and not merely hidden, so the selection handed on carries no stale id.
  EXPECT_EQ(state.selection().deckId, std::nullopt);
  // Back on "Custom Deck" the list asks again.
  state.chooseCustomDeck();
  EXPECT_FALSE(state.canStart());
}

TEST_F(GameModeDialogStateTest, AFailedDeckReadStoresNothing) {
  GameModeDialogState state(sources());
  load(state);
  state.chooseCustomDeck();
  // Set after the load, so the list is present and only the full read behind the pick fails.
  deckReadFails = true;
  int changes = 0;
  // Attached after chooseCustomDeck, so the count covers the failed pick alone. The error must not
  // escape from chooseDeck either, or the test would end there.
  state.onChanged = [&] { ++changes; };
  pick(state, 1);
  EXPECT_FALSE(state.chosenDeckId().has_value());
  EXPECT_FALSE(state.canStart());
  EXPECT_EQ(changes, 0);
}

TEST_F(GameModeDialogStateTest, ADeckGoneFromTheDatabaseKeepsNoCastle) {
  GameModeDialogState state(sources());
  load(state);
  state.chooseCustomDeck();
  decks.erase(decks.begin());  // the full read no longer finds deck 1
  pick(state, 1);
  EXPECT_EQ(state.chosenDeckId(), 1);
  // The name comes from the list loaded before the erase, while the castle needs the full read,
  // which now returns nothing. That is why one survives and the other is empty.
  EXPECT_EQ(state.chosenDeckName(), "Wands Blitz");
  EXPECT_FALSE(state.chosenCastleCardId().has_value());
}

// A row edited past the deck rules is chosen as a deck that is gone: the match host then deals a
// random deck for it. The line says which deck and why.
struct EditedDeckCase {
  const char* name;
  const char* contents;  // the row's "deck_contents"
  const char* where;     // what the line says is wrong, after "at "
  friend void PrintTo(const EditedDeckCase& c, std::ostream* out) { *out << c.name; }
};

// The fixture already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GameModeDialogEditedDeck : public GameModeDialogStateTest,
                                 public ::testing::WithParamInterface<EditedDeckCase> {};

TEST_P(GameModeDialogEditedDeck, IsChosenAsADeckThatIsGone) {
  GameModeDialogState state(sources());
  load(state);
  state.chooseCustomDeck();
  // Set after the load, so the list still offers the deck in its good form. Apart from the
  // contents the row looks sound, with a total of 60 and is_valid 1, so the refusal has to come
  // from reading deck_contents itself.
  editedRow = Json{{"deck_id", 1},
                   {"deck_name", "Wands Blitz"},
                   {"king_card_id", "hero"},
                   {"castle_card_id", "castle_keep"},
                   {"relic_card_ids", ""},
                   {"deck_contents", GetParam().contents},
                   {"socket_slots", nullptr},
                   {"total_cards", 60},
                   {"is_valid", 1},
                   {"created_at", "2025-01-01T00:00:00.000"},
                   {"updated_at", "2025-01-01T00:00:00.000"}};
  // The capture has to exist before the pick, because the line is written while the deck is being
  // read.
  log::ScopedCapture capture;
  pick(state, 1);
  EXPECT_EQ(state.chosenDeckId(), 1);
  EXPECT_EQ(state.chosenDeckName(), "Wands Blitz");
  EXPECT_FALSE(state.chosenCastleCardId().has_value());
  // The id counts as a pick even though the deck did not load, so the player is not held back.
  EXPECT_TRUE(state.canStart());
  EXPECT_TRUE(capture.contains(std::string("[GameModeDialog] Deck 1 does not load: Type error in SavedDeck \"Wands "
                                           "Blitz\" at ") +
                               GetParam().where))
      << ::testing::PrintToString(capture.texts());
}

// The first row breaks the limit on one entry, 1000000 against 100. In the second each entry is
// allowed on its own, but 100 + 100 = 200 passes the limit for the whole deck, so the error names
// the list and not an entry.
INSTANTIATE_TEST_SUITE_P(
    Rows, GameModeDialogEditedDeck,
    ::testing::Values(EditedDeckCase{"QuantityOverTheLimit", R"([{"card_id":"a","quantity":1000000}])",
                                     "\"deck_contents[0].quantity\": expected integer from 1 to 100, found 1000000"},
                      EditedDeckCase{"MoreCardsThanADeckHolds",
                                     R"([{"card_id":"a","quantity":100},{"card_id":"b","quantity":100}])",
                                     "\"deck_contents\": expected at most 100 cards, found 200 cards"}),
    [](const auto& info) { return std::string(info.param.name); });

// Opponents differ from decks here: choosing the row without naming anyone does not block the
// start, and the empty selection stands for a random opponent.
TEST_F(GameModeDialogStateTest, ChooseOpponentWithoutAPickStartsAgainstARandomOpponent) {
  GameModeDialogState state(sources());
  load(state);
  state.chooseOpponentRow();
  EXPECT_TRUE(state.canStart());
  EXPECT_FALSE(state.selection().aiPersonalityId.has_value());
  EXPECT_FALSE(state.selection().aiName.has_value());
  state.choosePersonality("arcana_01_the_magician");
  EXPECT_EQ(state.selection().aiPersonalityId, "arcana_01_the_magician");
  EXPECT_EQ(state.selection().aiName, "Merlin");
  // Random clears the pick; choosing the row again shows the empty hint.
  state.chooseRandomOpponent();
  EXPECT_FALSE(state.selection().aiPersonalityId.has_value());
  state.chooseOpponentRow();
  EXPECT_FALSE(state.chosenPersonalityId().has_value());
}

TEST_F(GameModeDialogStateTest, ThePreviewShowsTheChosenOpponentUnlessVeryCompact) {
  GameModeDialogState state(sources());
  load(state);
  const auto roomy = GameModeDialogLayout::forWindow(1600, 1000);
  // A height of 399 is just under 400, where the very compact layout begins.
  const auto tiny = GameModeDialogLayout::forWindow(800, 399);
  state.chooseOpponentRow();
  EXPECT_FALSE(state.preview(roomy).has_value());
  state.choosePersonality("arcana_01_the_magician");
  const auto preview = state.preview(roomy);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->name, "Merlin");
  EXPECT_EQ(preview->stars, "★★★☆☆");
  EXPECT_EQ(preview->tags, (std::vector<std::string>{"Combo"}));  // exactly 0.6: neither tag
  EXPECT_EQ(preview->shortBio, "Turns every card.");
  // The opponent is still chosen at this point; the small window alone hides the preview.
  EXPECT_FALSE(state.preview(tiny).has_value());
  state.chooseRandomOpponent();
  EXPECT_FALSE(state.preview(roomy).has_value());
}

struct TagCase {
  double aggression;
  std::vector<std::string> tags;
  std::vector<std::string> expected;
  friend void PrintTo(const TagCase& c, std::ostream* out) {
    *out << "aggression " << c.aggression << " tags " << c.tags.size();
  }
};

class GameModeDialogTags : public ::testing::TestWithParam<TagCase> {};

// Built without a title or bio, as the tags depend on the aggression and the tag list alone.
TEST_P(GameModeDialogTags, NameTheFirstTagAndTheStance) {
  const auto p = personality("x", "X", "", 3, GetParam().aggression, GetParam().tags);
  EXPECT_EQ(GameModeDialogState::previewTags(*p), GetParam().expected);
}

// The first tag leads, or "Balanced" when there is none, and later tags are dropped: {"Rush",
// "Swarm"} at 0.61 gives "Rush" and "Aggro". Both borders are neutral, so 0.6 and 0.4 add no
// stance while 0.61 and 0.39 do.
INSTANTIATE_TEST_SUITE_P(Aggression, GameModeDialogTags,
                         ::testing::Values(TagCase{0.6, {}, {"Balanced"}}, TagCase{0.4, {}, {"Balanced"}},
                                           TagCase{0.61, {"Rush", "Swarm"}, {"Rush", "Aggro"}},
                                           TagCase{0.39, {}, {"Balanced", "Def"}}),
                         zv::test::printedName);

// There are five signs whatever the difficulty is: 3 gives three full and two empty, and 7 is cut
// to five full ones.
TEST(GameModeDialogStars, FillUpToFive) {
  EXPECT_EQ(GameModeDialogState::stars(3), "★★★☆☆");
  EXPECT_EQ(GameModeDialogState::stars(0), "☆☆☆☆☆");
  EXPECT_EQ(GameModeDialogState::stars(5), "★★★★★");
  EXPECT_EQ(GameModeDialogState::stars(7), "★★★★★");
}

struct LayoutCase {
  double width;
  double height;
  double scale;
  bool compact;
  bool veryCompact;
  double dialogWidth;
  bool scrolls;
  friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }
};

class GameModeDialogLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GameModeDialogLayouts, FollowTheWindowSize) {
  const auto& c = GetParam();
  const auto layout = GameModeDialogLayout::forWindow(c.width, c.height);
  EXPECT_DOUBLE_EQ(layout.scale, c.scale);
  EXPECT_EQ(layout.compact, c.compact);
  EXPECT_EQ(layout.veryCompact, c.veryCompact);
  EXPECT_DOUBLE_EQ(layout.width, c.dialogWidth);
  EXPECT_DOUBLE_EQ(layout.maxHeight, 0.85 * c.height);
  EXPECT_EQ(layout.scrolls, c.scrolls);
}

// The rows fit a scale of height / 900 held between 0.5 and 1: 720 gives 0.8, and 399 would give
// about 0.44 but is raised to 0.5. Compact starts below 500 and very compact below 400, which also
// turns scrolling off. The width stays within 280 and 420, with 360 for a window 400 wide.
INSTANTIATE_TEST_SUITE_P(Windows, GameModeDialogLayouts,
                         ::testing::Values(LayoutCase{1920, 1000, 1.0, false, false, 420, true},
                                           LayoutCase{1280, 720, 0.8, false, false, 420, true},
                                           LayoutCase{400, 500, 500.0 / 900, false, false, 360, true},
                                           LayoutCase{800, 499, 499.0 / 900, true, false, 420, true},
                                           LayoutCase{300, 399, 0.5, true, true, 280, false},
                                           LayoutCase{800, 300, 0.5, true, true, 420, false}),
                         zv::test::printedName);

TEST_F(GameModeDialogStateTest, SubtitlesFollowTheLayoutAndTheSavedDecks) {
  GameModeDialogState state(sources());
  const auto roomy = GameModeDialogLayout::forWindow(1600, 1000);
  // At 450 the layout is compact but not very compact, which is enough to drop the subtitles.
  const auto compact = GameModeDialogLayout::forWindow(800, 450);
  EXPECT_EQ(GameModeDialogState::randomDeckSubtitle(roomy), "Auto-generated test deck");
  EXPECT_EQ(GameModeDialogState::randomOpponentSubtitle(roomy), "Face a random AI personality");
  EXPECT_FALSE(GameModeDialogState::randomDeckSubtitle(compact).has_value());
  // Emptied before the load, so the list arrives with nothing in it. The load succeeds, but the
  // custom choice stays disabled as it does after a failed one.
  decks.clear();
  load(state);
  EXPECT_EQ(state.customDeckSubtitle(roomy), "No saved decks found");
  EXPECT_FALSE(state.customDeckSubtitle(compact).has_value());
  EXPECT_FALSE(state.customDeckEnabled());
}

}  // namespace
}  // namespace zv
