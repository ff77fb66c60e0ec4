/*
 * Checks how LanModeLayout sizes the hub for a given body and how LanModeState turns a name, a
 * deck and a side into the choices for the host and join screens. The deck sources are coroutines
 * over the fixture's own rows and decks. A test fills these or sets a failure flag and then calls
 * open(), which runs the loading to its end. Picking a deck reads a source too, so it also has to
 * be run to completion.
 */
#include "online/lan_mode_state.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"

namespace zv {
namespace {

TEST(LanModeLayoutTest, TheScaleFollowsTheBodyHeightWithinItsRangeAndTheWidthDecidesTheArrangement) {
  struct Case {
    double width;
    double height;
    double scale;
    bool wide;
    bool buttonsSideBySide;
  };
  // The scale is the height over 600, held to 0.5..1.2: 480 gives 0.8, 200 would give 0.33 and is
  // raised to 0.5, 1000 is lowered to 1.2. Both width limits are exclusive: 601 is wide and 600 is
  // not, 501 puts the buttons side by side and 500 does not.
  const Case cases[] = {
      {1280, 300, 0.5, true, true}, {1280, 200, 0.5, true, true},  {1280, 600, 1.0, true, true},
      {1280, 720, 1.2, true, true}, {1920, 1000, 1.2, true, true}, {601, 480, 0.8, true, true},
      {600, 480, 0.8, false, true}, {501, 480, 0.8, false, true},  {500, 480, 0.8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const LanModeLayout layout = LanModeLayout::forBody(c.width, c.height);
    EXPECT_DOUBLE_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.wide, c.wide);
    EXPECT_EQ(layout.buttonsSideBySide, c.buttonsSideBySide);
  }
  // The scale is 0.5 here, so the icon's 32 s is 16 and is raised to 20; 0.3 of the width is 90
  // and is raised to 120.
  const LanModeLayout small = LanModeLayout::forBody(300, 300);
  EXPECT_DOUBLE_EQ(small.headerIcon, 20) << "32 s held to 20..40";
  EXPECT_DOUBLE_EQ(small.title, 14);
  EXPECT_DOUBLE_EQ(small.buttonHeight, 32);
  EXPECT_DOUBLE_EQ(small.nameWidth, 120) << "0.3 w held to 120..220";
  // At scale 1.2 the icon's 38.4 stays under its limit of 40, while 0.3 of the width is 576 and is
  // cut to 220.
  const LanModeLayout large = LanModeLayout::forBody(1920, 1080);
  EXPECT_DOUBLE_EQ(large.headerIcon, 38.4);
  EXPECT_DOUBLE_EQ(large.title, 24);
  EXPECT_DOUBLE_EQ(large.buttonHeight, 50);
  EXPECT_DOUBLE_EQ(large.nameWidth, 220);
}

Json lanDeckRow(std::int64_t id, const std::string& name, std::optional<std::int64_t> total) {
  Json row = Json::object();
  row["deck_id"] = id;
  row["deck_name"] = name;
  // Without a total the key is left out altogether, to give a row that has no count.
  if (total) row["total_cards"] = *total;
  return row;
}

class LanModeStateTest : public ::testing::Test {
 protected:
  LanModeStateTest() {
    sources.decks = [this]() -> Task<std::vector<Json>> {
      // Thrown inside a coroutine, so the error comes out where the task is awaited, not at the
      // call.
      if (listFailure) throw std::runtime_error("database is locked");
      co_return rows;
    };
    sources.deck = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      if (deckFailure) throw std::runtime_error("database is locked");
      const auto it = decks.find(id);
      // An unknown id is an empty result and not an error; pickDeck treats the two differently.
      co_return it == decks.end() ? std::nullopt : std::optional<SavedDeck>(it->second);
    };
  }

  LanModeState& open() {
    state = std::make_unique<LanModeState>(sources);
    runToCompletion(scheduler, state->loadSetupData());
    return *state;
  }

  VirtualScheduler scheduler;
  LanModeSources sources;
  std::vector<Json> rows;
  std::map<std::int64_t, SavedDeck> decks;
  // The sources read both flags at each call, so a test may also set one after open().
  bool listFailure = false;
  bool deckFailure = false;
  std::unique_ptr<LanModeState> state;
};

TEST_F(LanModeStateTest, TheNameIsPassedOnTrimmedAndABlankOneAsPlayer) {
  LanModeState& hub = open();
  EXPECT_EQ(hub.nameText(), "Player");
  for (const auto& [typed, passed] : std::vector<std::pair<std::string, std::string>>{
           {"  Ann  ", "Ann"}, {"   ", "Player"}, {"", "Player"}, {"Ann Lee", "Ann Lee"}}) {
    hub.setNameText(typed);
    EXPECT_EQ(hub.hostChoice().playerName, passed) << typed;
    EXPECT_EQ(hub.joinChoice().playerName, passed) << typed;
  }
}

TEST_F(LanModeStateTest, WithoutSavedDecksOnlyTheRandomDeckCanBeChosenAndBothScreensGetIt) {
  LanModeState& hub = open();
  EXPECT_FALSE(hub.decksLoading());
  EXPECT_FALSE(hub.savedDeckEnabled());
  // Without decks to choose from this call has no effect, and the random deck stays chosen.
  hub.chooseSavedDeck();
  EXPECT_TRUE(hub.useRandomDeck());
  EXPECT_FALSE(hub.hostChoice().deckId);
  EXPECT_FALSE(hub.joinChoice().deckId);
}

TEST_F(LanModeStateTest, AFailedReadOfTheDecksLooksLikeNoSavedDecks) {
  // Must come before open(), which reads the list.
  listFailure = true;
  LanModeState& hub = open();
  EXPECT_FALSE(hub.decksLoading());
  EXPECT_FALSE(hub.savedDeckEnabled());
  EXPECT_TRUE(hub.deckEntries().empty());
}

TEST_F(LanModeStateTest, APickedDeckIsPassedOnWithItsCastleAndRelicWhateverItsSize) {
  // 60 cards make a deck complete. Only deck 3 gets a stored SavedDeck below; 7 is listed, but
  // reading it finds nothing.
  rows = {lanDeckRow(3, "Ember Rush", 59), lanDeckRow(7, "Tide Wall", 60), lanDeckRow(8, "Bare", std::nullopt)};
  SavedDeck short59;
  short59.deckId = 3;
  short59.castleCardId = "castle_keep";
  decks[3] = short59;
  LanModeState& hub = open();
  const std::vector<LanDeckEntry> entries = hub.deckEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Ember Rush");
  EXPECT_FALSE(entries[0].complete) << "59 cards carry the warning";
  EXPECT_TRUE(entries[1].complete);
  EXPECT_EQ(entries[2].totalCards, 0) << "a row without a count reads as 0";

  hub.chooseSavedDeck();
  EXPECT_FALSE(hub.selectedDeckId()) << "the list shows no choice until one is picked";
  EXPECT_FALSE(hub.hostChoice().deckId) << "a saved deck not yet picked plays a random deck";
  runToCompletion(scheduler, hub.pickDeck(3));
  const LanPlayerChoice host = hub.hostChoice();
  EXPECT_EQ(host.deckId, 3);
  EXPECT_EQ(host.castleCardId, "castle_keep");
  EXPECT_FALSE(host.relicCardIds) << "a deck without a relic is passed on all the same";

  // Going back to the random deck also forgets the pick, so deck 3 does not return with Saved
  // Deck.
  hub.chooseRandomDeck();
  EXPECT_FALSE(hub.hostChoice().deckId);
  hub.chooseSavedDeck();
  EXPECT_FALSE(hub.selectedDeckId()) << "back to Saved Deck, the list again shows no choice";

  runToCompletion(scheduler, hub.pickDeck(7));
  EXPECT_EQ(hub.joinChoice().deckId, 7) << "a deck whose row is gone is still chosen";
  EXPECT_FALSE(hub.joinChoice().castleCardId);
  deckFailure = true;
  // Deck 3 could be found, but the read throws first, so the choice stays at 7.
  runToCompletion(scheduler, hub.pickDeck(3));
  EXPECT_EQ(hub.joinChoice().deckId, 7) << "a failed read keeps the earlier choice";
}

TEST_F(LanModeStateTest, OnlyTheHostScreenGetsTheSide) {
  LanModeState& hub = open();
  EXPECT_EQ(hub.hostChoice().side, PlayerSide::random);
  hub.chooseSide(PlayerSide::sun);
  EXPECT_EQ(hub.hostChoice().side, PlayerSide::sun);
  // Empty rather than random: the join screen is given no side at all.
  EXPECT_FALSE(hub.joinChoice().side);
}

TEST_F(LanModeStateTest, DecksThatArriveAfterTheHubClosedChangeNothing) {
  rows = {lanDeckRow(3, "Ember Rush", 60)};
  // Built without open(), since the hub has to be closed before the loading runs.
  state = std::make_unique<LanModeState>(sources);
  int changes = 0;
  state->onChanged = [&changes] { ++changes; };
  state->close();
  runToCompletion(scheduler, state->loadSetupData());
  EXPECT_EQ(changes, 0);
  // The late result is dropped whole, so even the loading mark stays as it was.
  EXPECT_TRUE(state->decksLoading());
}

}  // namespace
}  // namespace zv
