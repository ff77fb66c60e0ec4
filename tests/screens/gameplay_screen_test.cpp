/*
 * Drives a GameplayScreen from deck loading to board taps, with decks and cards served by lambdas
 * over the fixture's own fields. A test edits those fields first and then calls open(), which
 * builds the screen and runs the queued microtasks so that loading has ended before the first
 * expectation. After that the tests tap through the screen's public methods and compare its texts,
 * selections and colours with the GameState held by its game manager. The match stays in the
 * mulligan phase, so plays and moves are refused, and what a refusal leaves behind is part of what
 * is checked.
 */
#include "screens/gameplay_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/orchestration/game_manager.h"
#include "navigation/screen_context.h"
#include "services/localization.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using test::unitCard;

// The prototype board over a saved deck and a catalogue in memory: by default one deck, "Cups of
// the Tide", of twenty one-Flow squires, with an id the catalogue no longer knows and the king as
// its champion.
class GameplayScreenTest : public test::ScreenFixture {
 protected:
  // The retired card has a count but no catalogue entry, so the card source answers null for it.
  // The giant is in the catalogue but not in the deck, so a test can add it by setting a count.
  GameplayScreenTest() {
    catalogue["squire"] = unitCard("Squire").id("squire").cost(1);
    catalogue["giant"] = unitCard("Giant").id("giant").cost(5);
    catalogue["king"] = unitCard("King of Cups").id("king").hero("king").hp(30);
    deck.deckName = "Cups of the Tide";
    deck.kingCardId = "king";
    deck.cardCounts["squire"] = 20;
    deck.cardCounts["retired_card"] = 3;
  }
  // Destroys the screen while the context and texts it was built with are still alive. Declaring
  // screen as the last member keeps the same order, so a new member it uses belongs above it.
  ~GameplayScreenTest() override { screen.reset(); }

  // The lambdas read the fixture's fields when they are called, so edits made before open() take
  // effect. They are coroutines that reach their captured pointer through the closure, so the
  // closures must outlive any unfinished call.
  GameplaySources sources() {
    GameplaySources sources;
    sources.decks = [this]() -> Task<std::vector<Json>> {
      // This message reaches the error page without the "Exception: " prefix that the missing deck
      // and missing king carry.
      if (storageFails) throw std::runtime_error("disk I/O error");
      co_return deckRows;
    };
    sources.deck = [this](std::string name) -> Task<std::optional<SavedDeck>> {
      // Recorded before the answer is chosen, so a request shows up even when the deck is not
      // found.
      requestedDecks.push_back(name);
      co_return deckFound ? std::optional<SavedDeck>(deck) : std::nullopt;
    };
    sources.card = [this](std::string id) -> Task<CardRef> {
      // Looks the id up with find, since operator[] would insert an empty entry for an unknown
      // card.
      const auto it = catalogue.find(id);
      co_return it == catalogue.end() ? nullptr : it->second;
    };
    return sources;
  }

  // The fixed default seed keeps deals repeatable, while nullopt makes the screen pick its own. A
  // second call builds the new screen before the assignment destroys the old one, so pointers to
  // the old screen's objects must not be kept across it.
  void open(std::optional<std::uint64_t> seed = 7) {
    screen = std::make_unique<GameplayScreen>(context, sources(), seed);
    screen->resize(1280, 720);
    screen->show();
    scheduler.runMicrotasks();
  }
  // Dereferences gameState, which is null after a failed start, so it may be used only once a
  // match exists.
  GameState& state() const { return *screen->gameManager().gameState; }
  // Puts a unit straight on the board, past the phase and Flow checks that a played card meets.
  // Units placed here share the squire card and differ by id. The check is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  UnitRef place(Player owner, Position at, const char* id) {
    UnitRef unit = makeUnit(catalogue["squire"], id, owner, at);
    EXPECT_TRUE(state().placeUnit(unit, at)) << id;
    return unit;
  }

 public:
  // What the start-failure cases change before the screen opens.
  std::vector<Json> deckRows{Json{{"deck_name", "Cups of the Tide"}}, Json{{"deck_name", "Older Deck"}}};
  SavedDeck deck;
  bool deckFound = true;
  bool storageFails = false;

 protected:
  std::map<std::string, CardRef> catalogue;
  std::vector<std::string> requestedDecks;
  // Has to stay above context, which is initialised from it, because members are built in
  // declaration order.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(2)};
  std::unique_ptr<GameplayScreen> screen;
};

// --- Starting ------------------------------------------------------------------------------------

struct GameplayStartFailureCase {
  const char* name;
  // Runs on the fixture before open(). The lambdas in the case table are not members of the
  // fixture, so they can reach only its public fields.
  std::function<void(GameplayScreenTest&)> arrange;
  const char* error;
  // GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
  // its raw bytes.
  friend void PrintTo(const GameplayStartFailureCase& c, std::ostream* out) { *out << c.name; }
};

class GameplayStartFailures : public GameplayScreenTest,
                              public ::testing::WithParamInterface<GameplayStartFailureCase> {};

// A failed start must still end the loading state, and it leaves an empty title and no GameState,
// so state() cannot be used in this test.
TEST_P(GameplayStartFailures, ShowTheErrorPageWithTheReason) {
  GetParam().arrange(*this);
  open();
  EXPECT_FALSE(screen->isLoading());
  ASSERT_TRUE(screen->errorText().has_value());
  EXPECT_EQ(*screen->errorText(), QString::fromUtf8(GetParam().error));
  EXPECT_EQ(screen->titleText(), QString());
  // Asks whether the button would show if the screen did, so the result does not depend on the
  // window system.
  EXPECT_TRUE(screen->backToMenuButton()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->gameManager().gameState, nullptr);
}

// The hoard case adds up to 20 squires + 3 retired cards + 90 giants = 113, so the limit of 100
// also counts cards the catalogue does not know. The case names become part of the test names,
// which is why they are plain letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameplayStartFailures,
    ::testing::Values(
        GameplayStartFailureCase{
            "noDeck", [](GameplayScreenTest& t) { t.deckRows.clear(); },
            "Failed to initialize game: Exception: No decks available. Please create a deck first."},
        GameplayStartFailureCase{"deckGone", [](GameplayScreenTest& t) { t.deckFound = false; },
                                 "Failed to initialize game: Exception: Failed to load deck"},
        GameplayStartFailureCase{"noKing", [](GameplayScreenTest& t) { t.deck.kingCardId = "king_of_nowhere"; },
                                 "Failed to initialize game: Exception: King card not found"},
        GameplayStartFailureCase{"storage", [](GameplayScreenTest& t) { t.storageFails = true; },
                                 "Failed to initialize game: disk I/O error"},
        // A deck edited past what a deck may hold deals nothing.
        GameplayStartFailureCase{"hoard", [](GameplayScreenTest& t) { t.deck.cardCounts["giant"] = 90; },
                                 "Failed to initialize game: Type error in SavedDeck \"Cups of the Tide\" at "
                                 "\"deck_contents\": expected at most 100 cards, found 113 cards"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameplayScreenTest, OpensOnTheNewestDeckInTheMulliganPhase) {
  open();
  // Only the first row's deck is loaded; "Older Deck" is not asked for.
  EXPECT_EQ(requestedDecks, (std::vector<std::string>{"Cups of the Tide"}));
  EXPECT_FALSE(screen->isLoading());
  EXPECT_FALSE(screen->errorText().has_value());
  EXPECT_EQ(screen->actionBarPhaseText(), QStringLiteral("Mulligan Phase"));
  EXPECT_EQ(screen->titleText(), QStringLiteral("Zephyn Vantor - Turn 1"));
  EXPECT_EQ(screen->flowBadgeText(), QStringLiteral("Flow: 3/10"));
  EXPECT_EQ(state().player1.name, "Player");
  EXPECT_EQ(state().player2.name, "Opponent");
  // The retired card is skipped; both sides get twenty squires, four of them in hand.
  EXPECT_EQ(state().player1.deck.size() + state().player1.hand.size(), 20u);
  EXPECT_EQ(state().player2.deck.size() + state().player2.hand.size(), 20u);
  EXPECT_EQ(state().player1.hand.size(), 4u);
  // With nothing selected End Turn stands alone. Move and Attack join it once one of the player's
  // units is selected.
  EXPECT_EQ(screen->actionButtons(), (std::vector<std::pair<QString, bool>>{{QStringLiteral("End Turn"), true}}));
}

// Without a champion on the board there is no hit-point chip: only the deck and the hand.
TEST_F(GameplayScreenTest, InfoBarsCountDeckAndHandAndShowTheChampionOnlyOnTheBoard) {
  open();
  // Twenty cards less the four dealt leave 16 in the deck.
  EXPECT_EQ(screen->infoChips(Player::player1), (std::vector<QString>{QStringLiteral("16"), QStringLiteral("4")}));
  UnitRef champion = makeUnit(catalogue["king"], "champion_1", Player::player1, {5, 5});
  ASSERT_TRUE(state().placeUnit(champion, {5, 5}));
  // Lowered below the card's 30 so that the chip has to show current over full hit points, 27/30.
  champion->hp = 27;
  state().player1.championUnit = champion;
  EXPECT_EQ(screen->infoChips(Player::player1),
            (std::vector<QString>{QStringLiteral("27/30"), QStringLiteral("16"), QStringLiteral("4")}));
}

// D1: a match is its seed. The screen draws one from the clock when it is given none, and says so.
TEST_F(GameplayScreenTest, WithoutASeedTheMatchDrawsOneFromTheClockAndLogsIt) {
  // The capture has to exist before open(), because the seed is logged while the screen starts.
  log::ScopedCapture logs;
  // Read before the screen opens; the two values match only because the scheduler's clock stands
  // still until a test advances it.
  const auto expected = static_cast<std::uint64_t>(scheduler.epochMicros());
  open(std::nullopt);
  EXPECT_EQ(screen->matchSeed(), expected);
  EXPECT_EQ(screen->gameManager().randomSeed, expected);
  EXPECT_TRUE(logs.contains("[Gameplay] Match seed: " + std::to_string(expected)));
}

TEST_F(GameplayScreenTest, TheSameSeedDealsTheSameHands) {
  catalogue["giant"] = unitCard("Giant").id("giant").cost(5);
  // A second kind of card is needed, because a deck of squires alone gives the same hand in any
  // order.
  deck.cardCounts["giant"] = 20;
  // Copies the ids out, since the second open() destroys the match that the first hand belongs to.
  const auto handIds = [this] {
    std::vector<std::string> ids;
    for (const CardRef& card : state().player1.hand) ids.push_back(card->id);
    return ids;
  };
  open(99);
  const auto first = handIds();
  open(99);
  EXPECT_EQ(handIds(), first);
}

TEST_F(GameplayScreenTest, ClosingTheScreenDisposesOfItsMatch) {
  open();
  // Shows that the open screen does hold timers; without this the zero after the reset would prove
  // nothing.
  EXPECT_GT(scheduler.pendingTimers(), 0u);
  screen.reset();
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// --- Taps ----------------------------------------------------------------------------------------

struct GameplayPlayRefusalCase {
  const char* name;
  const char* cardId;
  const char* notice;
  friend void PrintTo(const GameplayPlayRefusalCase& c, std::ostream* out) { *out << c.name; }
};

class GameplayPlayRefusals : public GameplayScreenTest,
                             public ::testing::WithParamInterface<GameplayPlayRefusalCase> {};

// The match never leaves the mulligan: an affordable unit card meets the phase check, a costlier
// one the Flow check before it.
TEST_P(GameplayPlayRefusals, AUnitCardTappedOntoACellShowsTheEnginesReasonForTwoSeconds) {
  // One kind of card fills the deck, so hand card 0 is known whatever the shuffle does.
  deck.cardCounts.clear();
  deck.cardCounts[GetParam().cardId] = 20;
  open();
  screen->tapHandCard(0);
  const CardRef selected = screen->selectedHandCard();
  ASSERT_NE(selected, nullptr);
  screen->tapCell({7, 4});
  EXPECT_TRUE(screen->notice()->isShowing());
  EXPECT_EQ(screen->notice()->text(), QString::fromUtf8(GetParam().notice));
  // A refusal costs nothing: the card stays selected and in hand, and the Flow is still 3.
  EXPECT_EQ(screen->selectedHandCard(), selected);
  EXPECT_EQ(state().player1.hand.size(), 4u);
  EXPECT_EQ(state().player1.flow, 3);
  // Tests the edge of the notice's life: still up one millisecond before kNoticeMs, gone exactly
  // on it.
  scheduler.advanceBy(GameplayScreen::kNoticeMs - 1);
  EXPECT_TRUE(screen->notice()->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(screen->notice()->isShowing());
}

// Against the opening 3 Flow, the squire's cost of 1 passes the Flow check and fails on the phase,
// while the giant's 5 fails at once.
INSTANTIATE_TEST_SUITE_P(
    Cards, GameplayPlayRefusals,
    ::testing::Values(GameplayPlayRefusalCase{"affordable", "squire", "Can only play cards during Main Phase"},
                      GameplayPlayRefusalCase{"costly", "giant", "Not enough Flow (need 5, have 3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameplayScreenTest, TappingTheSelectedHandCardAgainDeselectsIt) {
  open();
  UnitRef mine = place(Player::player1, {6, 1}, "mine");
  screen->tapCell({6, 1});
  EXPECT_EQ(screen->selectedUnit(), mine);
  // A hand card and a unit are not selected together, so this tap also drops the unit chosen
  // before it.
  screen->tapHandCard(1);
  EXPECT_EQ(screen->selectedHandCard(), state().player1.hand[1]);
  EXPECT_EQ(screen->selectedUnit(), nullptr);
  screen->tapHandCard(1);
  EXPECT_EQ(screen->selectedHandCard(), nullptr);
}

TEST_F(GameplayScreenTest, ARefusedMoveStillSelectsTheTappedCellsOwnUnit) {
  open();
  UnitRef first = place(Player::player1, {6, 1}, "first");
  UnitRef second = place(Player::player1, {6, 3}, "second");
  place(Player::player2, {2, 2}, "theirs");
  screen->tapCell({6, 1});
  screen->toggleMoveMode();
  EXPECT_TRUE(screen->isMoveMode());
  EXPECT_EQ(screen->actionButtons(),
            (std::vector<std::pair<QString, bool>>{
                {QStringLiteral("Move"), true}, {QStringLiteral("Attack"), true}, {QStringLiteral("End Turn"), true}}));
  // In move mode the tap is first tried as a move, which is refused with a notice. It then counts
  // as an ordinary tap on an own unit, which selects that unit and leaves move mode.
  screen->tapCell({6, 3});
  EXPECT_TRUE(screen->notice()->isShowing());
  EXPECT_EQ(screen->selectedUnit(), second);
  EXPECT_FALSE(screen->isMoveMode());
  EXPECT_EQ(first->position, (Position{6, 1}));
  // The other side's unit is never selected.
  screen->tapCell({2, 2});
  EXPECT_EQ(screen->selectedUnit(), second);
}

TEST_F(GameplayScreenTest, EndTurnClearsEverySelection) {
  open();
  place(Player::player1, {6, 1}, "mine");
  screen->tapCell({6, 1});
  screen->toggleAttackMode();
  EXPECT_TRUE(screen->isAttackMode());
  screen->endTurn();
  EXPECT_EQ(screen->selectedUnit(), nullptr);
  EXPECT_EQ(screen->selectedHandCard(), nullptr);
  EXPECT_FALSE(screen->isAttackMode());
  EXPECT_FALSE(screen->isMoveMode());
  // Ending the turn during the mulligan clears the selection but does not move the phase on.
  EXPECT_EQ(screen->actionBarPhaseText(), QStringLiteral("Mulligan Phase"));
}

// --- The board -----------------------------------------------------------------------------------

TEST_F(GameplayScreenTest, TheBoardShowsRowsAndColumnsZeroToEightOnly) {
  open();
  UnitRef inside = place(Player::player1, {4, 4}, "inside");
  // The game state accepts rows and columns 9 and 10, as place() expects, so leaving these units
  // out is the screen's doing.
  const std::vector<UnitRef> outside{place(Player::player1, {9, 4}, "row_nine"),
                                     place(Player::player2, {4, 9}, "column_nine"),
                                     place(Player::player2, {10, 10}, "far")};
  const auto cells = screen->shownCells();
  ASSERT_EQ(cells.size(), 81u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells come row by row, nine to a row: index 40 is row 40 / 9 = 4, column 40 % 9 = 4.
    EXPECT_EQ(cells[i].position, (Position{static_cast<int>(i) / 9, static_cast<int>(i) % 9}));
    for (const UnitRef& unit : outside) EXPECT_NE(cells[i].unit, unit);
  }
  EXPECT_EQ(cells[4 * 9 + 4].unit, inside);
}

TEST_F(GameplayScreenTest, CellsAreColouredBySelectionThenByRow) {
  open();
  place(Player::player1, {4, 4}, "mine");
  // Asks for the cells anew on each call, so a colour read after a tap reflects that tap.
  const auto colourAt = [this](int row, int col) { return screen->shownCells()[row * 9 + col].color; };
  const QColor darkRed = colourAt(1, 0);
  const QColor darkGrey = colourAt(4, 0);
  const QColor darkBlue = colourAt(8, 0);
  EXPECT_EQ(colourAt(2, 8), darkRed);
  EXPECT_EQ(colourAt(3, 8), darkGrey);
  EXPECT_EQ(colourAt(6, 8), darkBlue);
  EXPECT_NE(darkRed, darkGrey);
  EXPECT_NE(darkGrey, darkBlue);
  screen->tapCell({4, 4});
  // The selection colour wins over the grey of row 4. QColor ignores the alpha byte of such a
  // value and makes the colour opaque.
  EXPECT_EQ(colourAt(4, 4), QColor(0xFFFFEB3B));
}

TEST_F(GameplayScreenTest, PhaseLabelsAndKarmaColours) {
  EXPECT_EQ(GameplayScreen::phaseLabel(GamePhase::preCombatPhase), QStringLiteral("Pre-Combat Phase"));
  EXPECT_EQ(GameplayScreen::phaseLabel(GamePhase::postCombatPhase), QStringLiteral("Post-Combat Phase"));
  EXPECT_EQ(GameplayScreen::phaseLabel(GamePhase::gameOver), QStringLiteral("Game Over"));
  EXPECT_EQ(GameplayScreen::karmaColor("white"), QColor(0xFFFFC107));
  EXPECT_EQ(GameplayScreen::karmaColor("black"), QColor(0xFF673AB7));
  EXPECT_EQ(GameplayScreen::karmaColor("neutral"), QColor(0xFF9E9E9E));
  // Names without a colour of their own share one fallback.
  EXPECT_EQ(GameplayScreen::karmaColor("grey"), GameplayScreen::karmaColor("anything"));
}

}  // namespace
}  // namespace zv
