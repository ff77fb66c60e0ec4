/*
 * Saves decks through the DatabaseHelper, loads them back and compares the loaded values with the
 * raw rows of local_decks. Saving keeps one row for each name, derives the total and the validity
 * from the card counts, and stores counts and socket slots as JSON text. The later suites
 * overwrite single columns with the helper's general update, since saving a request would not
 * produce such rows, and check which error a load then raises. The last suite needs no database
 * and tests the limit on the cards a match may deal.
 */
#include "data/saved_deck.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "data/database_helper.h"
#include "data/database_tables.h"
#include "support/database_sandbox.h"
#include "support/param_names.h"

namespace zv {
namespace {

class SavedDeckTest : public ::testing::Test {
 protected:
  DatabaseHelper& door() { return DatabaseHelper::instance(); }

  // The default of 60 is the smallest valid size. With 0 the map stays empty, which is not the
  // same as an entry with quantity 0.
  static DeckSaveRequest deck(std::string name, int cards = 60) {
    DeckSaveRequest request;
    request.deckName = std::move(name);
    request.kingCardId = "champion_sun";
    request.castleCardId = "castle_stone";
    if (cards > 0) request.cardCounts["unit_wolf"] = cards;
    return request;
  }
  std::int64_t save(DeckSaveRequest request) { return sandbox.run(door().saveDeck(std::move(request))); }
  std::optional<SavedDeck> load(const std::string& name) { return sandbox.run(door().loadDeck(name)); }
  std::vector<Json> rawRows() { return sandbox.run(door().getAllDecks()); }
  // The sandbox clock stands still between calls. Moving it by 1500 microseconds, more than a
  // whole millisecond, gives the next save a later timestamp.
  void later() { sandbox.clock().advanceMicros(1500); }

  test::DatabaseSandbox sandbox;
};

TEST_F(SavedDeckTest, SavingAnExistingNameUpdatesItsRowAndKeepsItsIdAndCreationTime) {
  const auto idA = save(deck("A"));
  later();
  const auto idB = save(deck("B"));
  EXPECT_NE(idA, idB);
  const auto firstA = load("A");
  later();
  auto changed = deck("A", 75);
  changed.kingCardId = "champion_moon";
  // A known name returns the id of its existing row, so what refers to the deck by id stays
  // correct.
  EXPECT_EQ(save(changed), idA);

  const auto rows = rawRows();
  ASSERT_EQ(rows.size(), 2u);
  // A was saved last but is still listed before B, so an update does not move a deck in the list.
  EXPECT_EQ(rows[0].at("deck_name"), "A");
  EXPECT_EQ(rows[1].at("deck_name"), "B");
  const auto againA = load("A");
  EXPECT_EQ(againA->deckId, idA);
  EXPECT_EQ(againA->createdAt, firstA->createdAt);
  EXPECT_GT(againA->updatedAt, firstA->updatedAt);
  EXPECT_EQ(againA->kingCardId, "champion_moon");
  EXPECT_EQ(againA->totalCards, 75);
}

TEST_F(SavedDeckTest, NamesWithQuotesAndSemicolonsRoundTripUnchanged) {
  for (const std::string name : {"Robert'); DROP TABLE local_decks;--", "He said \"hi\"; then 'left'", "a;b;c"}) {
    const auto id = save(deck(name));
    const auto loaded = load(name);
    ASSERT_TRUE(loaded.has_value()) << name;
    EXPECT_EQ(loaded->deckName, name);
    EXPECT_EQ(loaded->deckId, id);
  }
  // Three names, three rows: no statement hidden in a name has run, and no two names were taken
  // for one.
  EXPECT_EQ(rawRows().size(), 3u);
}

struct ValidityCase {
  int cards;
  bool valid;
  // Found by googletest through argument lookup, so a case is shown as 59 cards instead of raw
  // bytes.
  friend void PrintTo(const ValidityCase& c, std::ostream* out) { *out << c.cards << " cards"; }
};

class SavedDeckValidity : public SavedDeckTest, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(SavedDeckValidity, SixtyToOneHundredCardsIsValid) {
  auto request = deck("sized", 0);
  // The cards are split over two ids, for example 59 and 1 for the case of 60, so the size has to
  // come from the sum of the quantities and not from the number of ids or one entry.
  request.cardCounts["unit_wolf"] = GetParam().cards - 1;
  request.cardCounts["spell_fire"] = 1;
  save(request);
  // The row stores validity as 1 or 0, and the loaded deck turns it back into a bool.
  EXPECT_EQ(rawRows().front().at("is_valid"), GetParam().valid ? 1 : 0);
  EXPECT_EQ(load("sized")->isValid, GetParam().valid);
  EXPECT_EQ(load("sized")->totalCards, GetParam().cards);
}

// Both limits are inclusive: each is tested together with its nearest neighbour outside, 59
// against 60 and 101 against 100.
INSTANTIATE_TEST_SUITE_P(Sizes, SavedDeckValidity,
                         ::testing::Values(ValidityCase{59, false}, ValidityCase{60, true}, ValidityCase{100, true},
                                           ValidityCase{101, false}),
                         zv::test::printedName);

TEST_F(SavedDeckTest, CardCountsAreStoredAsAListInTheCallersOrder) {
  auto request = deck("ordered", 0);
  // The ids are added out of alphabetical order on purpose, since a sorting map would return alpha
  // first.
  request.cardCounts["zeta"] = 3;
  request.cardCounts["alpha"] = 2;
  request.cardCounts["mid"] = 1;
  save(request);
  EXPECT_EQ(rawRows().front().at("deck_contents"),
            R"([{"card_id":"zeta","quantity":3},{"card_id":"alpha","quantity":2},{"card_id":"mid","quantity":1}])");
  const auto loaded = load("ordered");
  std::vector<std::string> order;
  for (const auto& [id, quantity] : loaded->cardCounts) order.push_back(id);
  EXPECT_EQ(order, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_EQ(loaded->cardCounts.at("alpha"), 2);
}

TEST_F(SavedDeckTest, MissingCastleAndRelicAreEmptyTextsInTheRowAndNoneWhenLoaded) {
  auto request = deck("bare");
  request.castleCardId.reset();
  save(request);
  const auto row = rawRows().front();
  // The row holds empty text for a missing card, loading turns that into no value, and the JSON
  // record writes it as null.
  EXPECT_EQ(row.at("castle_card_id"), "");
  EXPECT_EQ(row.at("relic_card_ids"), "");
  const auto loaded = load("bare");
  EXPECT_EQ(loaded->castleCardId, std::nullopt);
  EXPECT_EQ(loaded->relicCardIds, std::nullopt);
  const auto record = loaded->toJson();
  EXPECT_TRUE(record.at("castle_card_id").is_null());
  EXPECT_TRUE(record.at("relic_card_ids").is_null());
}

TEST_F(SavedDeckTest, SocketSlotsTellNeverChosenFromChosenEmpty) {
  auto without = deck("without");
  auto empty = deck("empty");
  // An empty list says that the player chose no sockets, while an unset value says that the choice
  // was never made. The two must not merge when stored, so the unset one becomes a null column.
  empty.socketSlots = std::vector<std::string>{};
  auto full = deck("full");
  full.socketSlots = std::vector<std::string>{"spell_fire", "trap_pit"};
  save(without);
  save(empty);
  save(full);
  EXPECT_TRUE(
      sandbox.run(door().query(std::string(db::kLocalDecks), {.where = "deck_name = ?", .whereArgs = {"without"}}))
          .front()
          .at("socket_slots")
          .is_null());
  EXPECT_EQ(load("without")->socketSlots, std::nullopt);
  EXPECT_EQ(load("empty")->socketSlots, std::vector<std::string>{});
  EXPECT_EQ(load("full")->socketSlots, (std::vector<std::string>{"spell_fire", "trap_pit"}));
}

TEST_F(SavedDeckTest, EmptyCardMapIsAnEmptyInvalidDeck) {
  save(deck("nothing", 0));
  // A deck without cards may be saved; it is only marked invalid.
  const auto row = rawRows().front();
  EXPECT_EQ(row.at("deck_contents"), "[]");
  EXPECT_EQ(row.at("total_cards"), 0);
  EXPECT_EQ(row.at("is_valid"), 0);
}

TEST_F(SavedDeckTest, LoadByIdAndDeleteByName) {
  const auto id = save(deck("A"));
  EXPECT_EQ(sandbox.run(door().loadDeckById(id))->deckName, "A");
  EXPECT_EQ(sandbox.run(door().loadDeckById(id + 100)), std::nullopt);
  // Deleting returns the number of rows removed, so an unknown name gives 0 and raises nothing.
  EXPECT_EQ(sandbox.run(door().deleteDeck("nope")), 0);
  EXPECT_EQ(sandbox.run(door().deleteDeck("A")), 1);
  EXPECT_EQ(load("A"), std::nullopt);
}

TEST_F(SavedDeckTest, RecordListsItsKeysInOrder) {
  save(deck("A"));
  std::vector<std::string> keys;
  // Kept in a variable because items() refers to the record, and a temporary would be gone before
  // the loop reads it.
  const auto record = load("A")->toJson();
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deck_id", "deck_name", "king_card_id", "castle_card_id", "relic_card_ids",
                                            "card_counts", "socket_slots", "total_cards", "is_valid", "created_at",
                                            "updated_at"}));
}

struct BadRowCase {
  const char* name;
  const char* column;
  Json value;
  friend void PrintTo(const BadRowCase& c, std::ostream* out) { *out << c.name; }
};

class SavedDeckBadRow : public SavedDeckTest, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(SavedDeckBadRow, ReachesTheCaller) {
  save(deck("A"));
  sandbox.run(
      door().update(std::string(db::kLocalDecks), {{GetParam().column, GetParam().value}}, "deck_name = ?", {"A"}));
  // Any exception will do here; the suite on edited rows below fixes the exact type.
  EXPECT_ANY_THROW(load("A"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SavedDeckBadRow,
    ::testing::Values(BadRowCase{"ContentsNotAList", "deck_contents", R"({"card_id":"a","quantity":1})"},
                      BadRowCase{"ContentsNotJson", "deck_contents", "[{"},
                      BadRowCase{"CardIdNotText", "deck_contents", R"([{"card_id":5,"quantity":1}])"},
                      BadRowCase{"QuantityNotInteger", "deck_contents", R"([{"card_id":"a","quantity":1.5}])"},
                      BadRowCase{"SlotsNotAList", "socket_slots", R"({"a":1})"},
                      BadRowCase{"SlotNotText", "socket_slots", R"(["a",2])"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list of `entries` distinct cards of one copy each, as a hand edit pads a deck.
std::string paddedCardList(int entries) {
  std::string list = "[";
  // The comma comes before each entry except the first, so the list is valid JSON for any count,
  // and 0 entries give an empty list.
  for (int i = 0; i < entries; ++i)
    list += fmt::format(R"({}{{"card_id":"card_{}","quantity":1}})", i == 0 ? "" : ",", i);
  return list + "]";
}

// A hand-edited row fails with the reader's documented errors only, by name and by id, and the
// row stays as it was.
enum class RowError { parse, type };

struct EditedRowCase {
  const char* name;
  const char* column;
  std::string value;
  // parse is for text that the JSON reader rejects, type for JSON that reads well but holds a
  // value the deck does not accept.
  RowError error;
  friend void PrintTo(const EditedRowCase& c, std::ostream* out) { *out << c.name; }
};

class SavedDeckEditedRow : public SavedDeckTest, public ::testing::WithParamInterface<EditedRowCase> {
 protected:
  template <typename Load>
  void expectDocumentedError(Load load) {
    // EXPECT_THROW needs its type when compiling, so the expected error of the case has to be
    // chosen by a branch.
    if (GetParam().error == RowError::parse) {
      EXPECT_THROW(load(), JsonParseError);
    } else {
      EXPECT_THROW(load(), JsonTypeError);
    }
  }
};

TEST_P(SavedDeckEditedRow, FailsWithTheDocumentedErrorAndKeepsTheRow) {
  const auto id = save(deck("A"));
  sandbox.run(
      door().update(std::string(db::kLocalDecks), {{GetParam().column, GetParam().value}}, "deck_name = ?", {"A"}));
  // Taken after the edit, so equality at the end shows that a failing load neither repairs nor
  // removes the row.
  const auto before = rawRows();
  expectDocumentedError([&] { load("A"); });
  expectDocumentedError([&] { sandbox.run(door().loadDeckById(id)); });
  EXPECT_EQ(rawRows(), before);
}

// The quantities sit where a careless conversion would go unnoticed: 18446744073709551615 becomes
// -1 as a signed 64-bit number, and -2147483649 wraps to 2147483647 in 32 bits. Others fit an int
// but lie outside 1 to 100. The padded contents come to 109891 bytes. The padded slots are a valid
// empty list two bytes longer than the limit, so only their length can make them fail.
INSTANTIATE_TEST_SUITE_P(
    Rows, SavedDeckEditedRow,
    ::testing::Values(
        EditedRowCase{"QuantityAsLargestUnsigned", "deck_contents",
                      R"([{"card_id":"a","quantity":18446744073709551615}])", RowError::type},
        EditedRowCase{"QuantityBeyondInt", "deck_contents", R"([{"card_id":"a","quantity":2147483648}])",
                      RowError::type},
        EditedRowCase{"QuantityLargestInt", "deck_contents", R"([{"card_id":"a","quantity":2147483647}])",
                      RowError::type},
        EditedRowCase{"QuantityOfAMillion", "deck_contents", R"([{"card_id":"a","quantity":1000000}])", RowError::type},
        EditedRowCase{"QuantityAboveADeck", "deck_contents",
                      R"([{"card_id":"a","quantity":59},{"card_id":"b","quantity":101}])", RowError::type},
        EditedRowCase{"QuantityNegative", "deck_contents", R"([{"card_id":"a","quantity":-5}])", RowError::type},
        EditedRowCase{"QuantityZero", "deck_contents", R"([{"card_id":"a","quantity":0}])", RowError::type},
        EditedRowCase{"ContentsPaddedPastAnyDeck", "deck_contents", paddedCardList(3000), RowError::type},
        EditedRowCase{"SlotsPaddedPastAnyDeck", "socket_slots",
                      "[" + std::string(SavedDeck::kMaxJsonColumnBytes, ' ') + "]", RowError::type},
        EditedRowCase{"QuantityBelowInt", "deck_contents", R"([{"card_id":"a","quantity":-2147483649}])",
                      RowError::type},
        EditedRowCase{"QuantityBeyondADouble", "deck_contents", R"([{"card_id":"a","quantity":1e400}])",
                      RowError::parse},
        EditedRowCase{"CardIdNotUtf8", "deck_contents", "[{\"card_id\":\"\xff\",\"quantity\":1}]", RowError::parse},
        EditedRowCase{"SlotNotUtf8", "socket_slots", "[\"\xc3\"]", RowError::parse},
        EditedRowCase{"SlotsNestedTooDeep", "socket_slots", std::string(200, '[') + std::string(200, ']'),
                      RowError::type}),
    [](const auto& info) { return std::string(info.param.name); });

// A quantity is read within one copy and a whole deck; the error names the deck, the entry and the
// bounds, so that the log says which deck does not load and why.
TEST_F(SavedDeckTest, QuantitiesFromOneToADecksSizeLoadAndOthersNameTheDeck) {
  save(deck("A"));
  const auto edit = [this](const char* contents) {
    sandbox.run(door().update(std::string(db::kLocalDecks), {{"deck_contents", contents}}, "deck_name = ?", {"A"}));
  };
  // Both ends of the allowed range. Together they make 101 cards and still load, because loading
  // limits each quantity and leaves the sum to requirePlayableSize.
  edit(R"([{"card_id":"a","quantity":100},{"card_id":"b","quantity":1}])");
  const auto loaded = load("A");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->cardCounts.at("a"), 100);
  EXPECT_EQ(loaded->cardCounts.at("b"), 1);

  // The first entry is fine, so the error has to point at index 1.
  edit(R"([{"card_id":"a","quantity":3},{"card_id":"b","quantity":1000000}])");
  // Caught by hand because the text of the error is checked as well as its type.
  try {
    load("A");
    ADD_FAILURE() << "a million copies loaded";
  } catch (const JsonTypeError& e) {
    EXPECT_STREQ(e.what(),
                 "Type error in SavedDeck \"A\" at \"deck_contents[1].quantity\": expected integer from 1 to 100, "
                 "found 1000000");
  }
  edit("[{");
  try {
    load("A");
    ADD_FAILURE() << "broken contents loaded";
  } catch (const JsonParseError& e) {
    // Only the beginning is compared, as the rest is the JSON reader's own wording.
    EXPECT_TRUE(std::string_view(e.what()).starts_with("SavedDeck \"A\" deck_contents: ")) << e.what();
  }
}

// The length bound leaves room for far more than any deck builder deck: a thousand distinct cards
// with ids as long as the catalogue's longest still read (and deal too many cards to play).
TEST_F(SavedDeckTest, AThousandDistinctCardsWithLongIdsStillRead) {
  save(deck("A"));
  std::string list = "[";
  // Every entry takes 57 bytes, so with 999 commas and two brackets the list has 58001 bytes.
  for (int i = 0; i < 1000; ++i)
    list += fmt::format(R"({}{{"card_id":"card_{:025}","quantity":1}})", i == 0 ? "" : ",", i);
  list += "]";
  ASSERT_LT(list.size(), SavedDeck::kMaxJsonColumnBytes);
  sandbox.run(door().update(std::string(db::kLocalDecks), {{"deck_contents", list}}, "deck_name = ?", {"A"}));
  const auto loaded = load("A");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->cardCounts.size(), 1000u);
  // Reading and playing are separate checks: this deck loads, but its 1000 cards are far above the
  // 100 that may be dealt.
  EXPECT_THROW(loaded->requirePlayableSize(), JsonTypeError);
}

// What a match deals is the sum of the quantities, whatever `total_cards` claims; a deck of more
// cards than a deck may hold does not play, one below the valid size still does.
struct PlayableSizeCase {
  const char* name;
  std::vector<int> quantities;
  bool plays;
  friend void PrintTo(const PlayableSizeCase& c, std::ostream* out) { *out << c.name; }
};

class SavedDeckPlayableSize : public ::testing::TestWithParam<PlayableSizeCase> {};

TEST_P(SavedDeckPlayableSize, MoreCardsThanADeckHoldsDoNotPlay) {
  // Built in memory, so the total and the valid flag can contradict the card counts, which a saved
  // request would not allow.
  SavedDeck deck;
  deck.deckName = "Hoard";
  deck.totalCards = 60;  // the column as a hand edit left it
  deck.isValid = true;
  std::int64_t cards = 0;
  for (std::size_t i = 0; i < GetParam().quantities.size(); ++i) {
    // Each quantity gets an id of its own; a shared one would overwrite the earlier count and
    // lower the sum.
    deck.cardCounts["card_" + std::to_string(i)] = GetParam().quantities[i];
    cards += GetParam().quantities[i];
  }
  EXPECT_EQ(deck.dealtCards(), cards);
  if (GetParam().plays) {
    EXPECT_NO_THROW(deck.requirePlayableSize());
    return;
  }
  try {
    deck.requirePlayableSize();
    ADD_FAILURE() << "played";
  } catch (const JsonTypeError& e) {
    // The message gives the real sum, such as 101 for 60, 40 and 1, and not the 60 claimed by
    // totalCards.
    EXPECT_EQ(std::string(e.what()), fmt::format("Type error in SavedDeck \"Hoard\" at \"deck_contents\": expected at "
                                                 "most 100 cards, found {} cards",
                                                 cards));
  }
}

// 50 cards are too few for a valid deck yet play, and so does an empty one, since only the upper
// limit counts. In the last case each quantity is allowed by itself, but the sum of 200 is not.
INSTANTIATE_TEST_SUITE_P(Sizes, SavedDeckPlayableSize,
                         ::testing::Values(PlayableSizeCase{"Empty", {}, true},
                                           PlayableSizeCase{"BelowTheValidSize", {30, 20}, true},
                                           PlayableSizeCase{"AWholeDeck", {60, 40}, true},
                                           PlayableSizeCase{"OneCardTooMany", {60, 40, 1}, false},
                                           PlayableSizeCase{"TwoFullCopies", {100, 100}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
