/*
 * Runs the card loader against a sandbox's asset files, preferences and database, and checks its
 * return values, log lines and stored rows. A test registers card files and perhaps a version
 * marker, calls load(), then reads the outcome back through names(), the loader or DatabaseHelper.
 * The marker is compared with the card_version preference: a different value clears the table and
 * loads everything again, while an equal or absent one only adds ids that have no row yet. The log
 * capture grows during a test, so tests that look at a later load clear it first. Further tests
 * edit stored rows directly to see how single and whole-catalogue reads treat them.
 */
#include "services/card_loader_service.h"

#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "data/database_tables.h"
#include "support/database_sandbox.h"

namespace zv {
namespace {

// A card file as the catalogue reads it; `extra` members are added or replace the defaults.
std::string cardLoaderServiceCardText(const std::string& id, const std::string& name, int cost = 2,
                                      Json extra = Json::object()) {
  // These defaults pass validateCards(), as ValidCatalogueSaysSo shows, so a validation message in
  // a test comes from what that test overrides.
  Json card = {{"id", id},
               {"name", name},
               {"type", "spell"},
               {"karma", "neutral"},
               {"cost", cost},
               {"rarity", "common"},
               {"effects", Json::array({{{"trigger", "on_play"}, {"effect", "deal_damage"}}})},
               {"description", "A test card."},
               {"card_number", "T-01"}};
  // Assignment replaces the whole top-level value and merges nothing: passing an empty "effects"
  // array removes the default effect.
  for (const auto& [key, value] : extra.items()) card[key] = value;
  // The indented form writes a space after each colon, and withRawCost() searches for exactly that
  // spelling.
  return card.dump(2);
}

class CardLoaderTest : public ::testing::Test {
 protected:
  // Adding a path a second time replaces its text; the tests that change a card file or the marker
  // depend on this.
  void addCard(const std::string& path, const std::string& text) { sandbox.assets().add(path, text); }
  void setMarker(const std::string& text) { sandbox.assets().add("assets/cards/.card_version", text); }
  // Returns how many cards were newly stored, not how many files were found. Passing true clears
  // the table first even when the marker is unchanged.
  std::int64_t load(bool clear = false) { return sandbox.run(loader.loadAllCards(clear)); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& card : sandbox.run(loader.getAllCards())) out.push_back(card->name);
    return out;
  }
  // A fresh process on the same files: nothing cached but the database file and preferences.
  void restart() { DatabaseHelper::resetInstance(); }

  // Declared first, so the sandbox is in place before the loader and the capture are constructed
  // and is destroyed after them.
  test::DatabaseSandbox sandbox;
  CardLoaderService loader;
  log::ScopedCapture capture;
};

// With no version stored yet the old value is logged as "null" and counts as a change, so even the
// first start takes the clearing path.
TEST_F(CardLoaderTest, FirstStartClearsLoadsEveryGroupAndRecordsTheMarker) {
  // The line break is not part of the version: both the log and the preference hold plain "v1".
  setMarker("v1\n");
  addCard("assets/cards/major_arcana/the_sun.json", cardLoaderServiceCardText("arcana_sun", "The Sun"));
  addCard("assets/cards/minor_arcana/wands/two.json", cardLoaderServiceCardText("wands_two", "Two of Wands"));
  addCard("assets/cards/tokens/wall.json", cardLoaderServiceCardText("token_wall", "Wall"));
  EXPECT_EQ(load(), 3);
  EXPECT_TRUE(capture.contains("[CardLoader] Version changed: null -> v1"));
  EXPECT_TRUE(capture.contains("[CardLoader] Card version changed, forcing refresh"));
  EXPECT_TRUE(capture.contains("[CardLoader] Clearing existing cards..."));
  EXPECT_EQ(capture.count("[CardLoader] Card loading complete: 3 card files (1 Major Arcana, 1 Minor Arcana, 1 "
                          "Token), 3 loaded, 0 skipped (already exist)"),
            1u);
  // One summary for the catalogue, no line for each card.
  EXPECT_FALSE(capture.contains("arcana_sun"));
  EXPECT_FALSE(capture.contains("Two of Wands"));
  EXPECT_TRUE(capture.contains("[CardLoader] Stored version updated: v1"));
  EXPECT_EQ(sandbox.preferences().getString("card_version"), "v1");
  EXPECT_EQ(names(), (std::vector<std::string>{"The Sun", "Two of Wands", "Wall"}));
}

// Files are still discovered and counted on the second start, but each id already has a row, so
// the summary reads 2 files, 0 loaded, 2 skipped.
TEST_F(CardLoaderTest, SecondStartWithTheSameMarkerSkipsEveryCard) {
  setMarker("v1");
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  addCard("assets/cards/tokens/b.json", cardLoaderServiceCardText("card_b", "B"));
  load();
  restart();
  // The first load logged the refresh and clearing lines that the checks below expect to be
  // absent.
  capture.clear();
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(capture.contains(
      "[CardLoader] Card loading complete: 2 card files (1 Major Arcana, 0 Minor Arcana, 1 Token), 0 loaded, 2 "
      "skipped (already exist)"));
  EXPECT_FALSE(capture.contains("card_a"));
  EXPECT_FALSE(capture.contains("card_b"));
  EXPECT_FALSE(capture.contains("forcing refresh"));
  EXPECT_FALSE(capture.contains("Clearing existing cards"));
}

TEST_F(CardLoaderTest, ChangedMarkerReloadsEveryCardOnce) {
  setMarker("v1");
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "Old Name"));
  load();
  setMarker("v2");
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "New Name"));
  restart();
  capture.clear();
  // The result is 1 rather than 0 because the table was cleared first; otherwise the row of card_a
  // would have made the loader skip the file.
  EXPECT_EQ(load(), 1);
  EXPECT_TRUE(capture.contains("[CardLoader] Version changed: v1 -> v2"));
  EXPECT_TRUE(capture.contains("[CardLoader] Card version changed, forcing refresh"));
  EXPECT_EQ(names(), std::vector<std::string>{"New Name"});
  capture.clear();
  // The refresh stored "v2", so the next load finds equal versions and skips the card.
  EXPECT_EQ(load(), 0);
  EXPECT_FALSE(capture.contains("forcing refresh"));
}

TEST_F(CardLoaderTest, ChangedCardWithoutANewMarkerKeepsTheStoredRow) {
  setMarker("v1");
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "Old Name"));
  load();
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "New Name"));
  // A card is recognised by its id alone. The file's text has changed, but card_a has a row, so
  // the file is skipped and the old name stays.
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"Old Name"});
  // The explicit clear removes the old row although the marker is still "v1", which lets the new
  // text in.
  EXPECT_EQ(load(true), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"New Name"});
}

TEST_F(CardLoaderTest, WithoutAMarkerNewCardsAreStillAdded) {
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  EXPECT_EQ(load(), 1);
  EXPECT_TRUE(capture.contains("[CardLoader] No version file found, skipping version check"));
  EXPECT_FALSE(capture.contains("Clearing existing cards"));
  addCard("assets/cards/major_arcana/b.json", cardLoaderServiceCardText("card_b", "B"));
  // Here a.json is skipped by its id and b.json is new, so the count is 1 and not 2.
  EXPECT_EQ(load(), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  // Without a marker there is no version to record, and the preference stays absent instead of
  // being stored as an empty string.
  EXPECT_FALSE(sandbox.preferences().contains("card_version"));
}

TEST_F(CardLoaderTest, DiscoveryTakesJsonFilesOfTheThreeGroupsInPathOrder) {
  // Two files of one id: the one first in path order is stored, though it was added last.
  addCard("assets/cards/major_arcana/b.json", cardLoaderServiceCardText("same_id", "From B"));
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("same_id", "From A"));
  addCard("assets/cards/major_arcana/readme.txt", "not a card");
  addCard("assets/cards/tokens/.card_version.json", cardLoaderServiceCardText("card_v", "V"));
  addCard("assets/cards/other/c.json", cardLoaderServiceCardText("card_c", "C"));
  EXPECT_EQ(load(), 1);
  // The 2 files are a.json and b.json. The .txt file, the .card_version.json file (although it
  // ends in .json inside a group folder) and the card in the "other" folder are not counted at
  // all, not even as skipped.
  EXPECT_TRUE(capture.contains(
      "[CardLoader] Card loading complete: 2 card files (2 Major Arcana, 0 Minor Arcana, 0 Token), 1 loaded, 1 "
      "skipped (already exist)"));
  EXPECT_EQ(names(), std::vector<std::string>{"From A"});
}

TEST_F(CardLoaderTest, BadFilesAreListedAndLoadingGoesOn) {
  setMarker("v1");
  addCard("assets/cards/major_arcana/a_broken.json", "{ not json");
  // This is well-formed JSON but has no name or other card members, so it fails at a later step
  // than the broken file and is reported in the same way.
  addCard("assets/cards/major_arcana/b_nameless.json", R"({"id":"card_x"})");
  addCard("assets/cards/major_arcana/c_good.json", cardLoaderServiceCardText("card_c", "C"));
  EXPECT_EQ(load(), 1);
  EXPECT_TRUE(capture.contains("[CardLoader] ERROR loading a_broken.json: "));
  EXPECT_TRUE(capture.contains("[CardLoader] ERROR loading b_nameless.json: "));
  EXPECT_TRUE(capture.contains("[CardLoader] Errors: 2"));
  EXPECT_TRUE(capture.contains("[CardLoader]   - a_broken.json: "));
  // The marker is recorded although two files failed, so a bad file does not force a full refresh
  // on the next start.
  EXPECT_EQ(sandbox.preferences().getString("card_version"), "v1");
}

// The rule that the first file wins also holds across groups: the major arcana file comes before
// the minor arcana one.
TEST_F(CardLoaderTest, ACardIdFoundTwiceKeepsTheFirstFile) {
  addCard("assets/cards/major_arcana/a.json", cardLoaderServiceCardText("same_id", "First"));
  addCard("assets/cards/minor_arcana/b.json", cardLoaderServiceCardText("same_id", "Second"));
  EXPECT_EQ(load(), 1);
  EXPECT_TRUE(capture.contains(", 1 loaded, 1 skipped (already exist)"));
  EXPECT_EQ(names(), std::vector<std::string>{"First"});
}

TEST_F(CardLoaderTest, RowKeepsTheFileTextAndTheCopiedColumns) {
  const auto text =
      cardLoaderServiceCardText("arcana_sun", "The Sun", 4, {{"is_major_arcana", true}, {"karma", "white"}});
  addCard("assets/cards/major_arcana/sun.json", text);
  load();
  // Reads the raw row through DatabaseHelper, so the columns are checked without the loader's
  // parsing in between.
  const auto row = sandbox.run(DatabaseHelper::instance().getCardById("arcana_sun"));
  ASSERT_TRUE(row.has_value());
  // The column holds the file's text unchanged, indentation included, rather than a form written
  // out again from the parsed card.
  EXPECT_EQ(row->at("card_data"), text);
  EXPECT_EQ(row->at("card_name"), "The Sun");
  EXPECT_EQ(row->at("card_type"), "spell");
  EXPECT_EQ(row->at("karma"), "white");
  // The JSON member "cost" is copied to the column flow_cost, and the boolean is_major_arcana
  // below becomes the integer 1.
  EXPECT_EQ(row->at("flow_cost"), 4);
  EXPECT_EQ(row->at("rarity"), "common");
  EXPECT_EQ(row->at("is_major_arcana"), 1);
  EXPECT_EQ(row->at("is_available"), 1);
  // A freshly inserted row gets one and the same time in both columns.
  EXPECT_EQ(row->at("created_at"), row->at("updated_at"));
}

// The first three cards mark the edges of the ordinary cost range: 0 and 5 give no message, 6
// does.
TEST_F(CardLoaderTest, ValidationReportsEachProblemInOrderAndChangesNothing) {
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("cost_six", "A Six", 6));
  addCard("assets/cards/minor_arcana/b.json", cardLoaderServiceCardText("cost_zero", "B Zero", 0));
  addCard("assets/cards/minor_arcana/c.json", cardLoaderServiceCardText("cost_five", "C Five", 5));
  // One card with two faults: it has no effects, and it is a major arcana without a special
  // condition. Both are reported, so validation does not stop at a card's first problem.
  addCard(
      "assets/cards/minor_arcana/d.json",
      cardLoaderServiceCardText("bare_major", "D Major", 1, {{"is_major_arcana", true}, {"effects", Json::array()}}));
  addCard("assets/cards/minor_arcana/e.json", cardLoaderServiceCardText("statless", "E Unit", 1, {{"type", "unit"}}));
  // An empty name loads and is reported only by validation, unlike the file without a name member
  // in BadFilesAreListedAndLoadingGoesOn, which is refused while loading.
  addCard("assets/cards/minor_arcana/f.json", cardLoaderServiceCardText("nameless", "", 1));
  addCard("assets/cards/minor_arcana/g.json",
          cardLoaderServiceCardText("good_major", "G Major", 3,
                                    {{"is_major_arcana", true}, {"special_condition", {{"kind", "x"}}}}));
  // A castle costs 10 by the castle rule and a token may be a bare body: neither is a fault.
  const Json castleStats = {{"hp", 25}, {"is_castle", true}, {"is_structure", true}};
  addCard("assets/cards/minor_arcana/h.json",
          cardLoaderServiceCardText("keep_castle", "H Keep", 10, {{"type", "unit"}, {"stats", castleStats}}));
  addCard("assets/cards/tokens/i.json",
          cardLoaderServiceCardText("bare_token", "I Token", 0, {{"rarity", "token"}, {"effects", Json::array()}}));
  // Stats alone make no castle of a costly unit.
  addCard("assets/cards/minor_arcana/j.json",
          cardLoaderServiceCardText("costly_unit", "J Unit", 10, {{"type", "unit"}, {"stats", {{"hp", 5}}}}));
  load();
  const auto messages = sandbox.run(loader.validateCards());
  // The messages follow the card names, not the file paths: the empty name sorts before "A Six"
  // although its file is f.json. Within one card they follow the order of the checks.
  EXPECT_EQ(messages, (std::vector<std::string>{"nameless: Missing name", "cost_six: Invalid cost 6",
                                                "bare_major: No effects defined",
                                                "bare_major: Major Arcana missing special condition",
                                                "statless: Unit missing stats", "costly_unit: Invalid cost 10"}));
  // The total counts messages, not cards: five cards are at fault, and bare_major contributes two
  // messages.
  EXPECT_TRUE(capture.contains("[CardLoader] ✗ Found 6 validation errors"));
  EXPECT_TRUE(capture.contains("[CardLoader]   - cost_six: Invalid cost 6"));
  // All ten files a to j have rows, so neither loading nor validation drops a card for being
  // invalid.
  EXPECT_EQ(sandbox.run(loader.getCardCount()), 10);
}

TEST_F(CardLoaderTest, ValidCatalogueSaysSo) {
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  load();
  EXPECT_TRUE(sandbox.run(loader.validateCards()).empty());
  EXPECT_TRUE(capture.contains("[CardLoader] ✓ All cards valid"));
}

TEST_F(CardLoaderTest, UnavailableAndUnparsableRows) {
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  addCard("assets/cards/minor_arcana/b.json", cardLoaderServiceCardText("card_b", "B"));
  addCard("assets/cards/minor_arcana/c.json", cardLoaderServiceCardText("card_c", "C"));
  load();
  auto& door = DatabaseHelper::instance();
  // Makes card_b unavailable while its text stays readable; the next line does the reverse to
  // card_c.
  sandbox.run(door.update(std::string(db::kCardDefinitions), {{"is_available", 0}}, "card_id = ?", {"card_b"}));
  sandbox.run(door.update(std::string(db::kCardDefinitions), {{"card_data", "{broken"}}, "card_id = ?", {"card_c"}));

  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  EXPECT_TRUE(capture.contains("[CardLoader] ERROR parsing card \"card_c\": "));
  // The count is taken from the available rows without parsing them: card_a and the broken card_c
  // make 2, although names() returns only one card.
  EXPECT_EQ(sandbox.run(loader.getCardCount()), 2);
  // A lookup by id ignores availability, so the card hidden from the whole catalogue is still
  // found.
  EXPECT_EQ(sandbox.run(loader.getCardById("card_b"))->name, "B");
  EXPECT_EQ(sandbox.run(loader.getCardById("missing")), nullptr);
  // A single lookup raises the parse error, whereas reading the whole catalogue logs it and goes
  // on.
  EXPECT_ANY_THROW(sandbox.run(loader.getCardById("card_c")));
}

// The card text of "card_c" with its cost written exactly as `raw`.
std::string withRawCost(const std::string& raw) {
  // The 7 is only a placeholder to search for. The number is put in as text because a value such
  // as 1e400 could not pass through the int parameter.
  std::string text = cardLoaderServiceCardText("card_c", "C", 7);
  const std::string written = "\"cost\": 7";
  // If the dump ever spelled the cost differently, find() would return npos and replace() would
  // throw std::out_of_range, so the test could not go on with an unedited card.
  return text.replace(text.find(written), written.size(), "\"cost\": " + raw);
}

// A row edited by hand is left out and logged; every reader of the whole catalogue goes on with
// the others.
struct EditedCardRow {
  // Also becomes the test's name suffix in the suite below, so it must be unique and made of
  // letters and digits.
  const char* name;
  std::string cardId;  // empty: the id stays "card_c"
  std::string cardData;
  // GoogleTest finds this when it prints a parameter, so its output shows the short name instead
  // of invalid bytes or hundreds of brackets.
  friend void PrintTo(const EditedCardRow& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test, so
// the helpers above can be used as they are.
class CardLoaderEditedRow : public CardLoaderTest, public ::testing::WithParamInterface<EditedCardRow> {};

TEST_P(CardLoaderEditedRow, IsLeftOutAndLoggedWhileTheRestLoads) {
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  addCard("assets/cards/minor_arcana/c.json", cardLoaderServiceCardText("card_c", "C"));
  load();
  Json values = {{"card_data", GetParam().cardData}};
  if (!GetParam().cardId.empty()) values["card_id"] = GetParam().cardId;
  // Both cards were loaded intact, and the row is damaged only now. The filter uses the old id
  // even when the same update changes card_id.
  sandbox.run(DatabaseHelper::instance().update(std::string(db::kCardDefinitions), values, "card_id = ?", {"card_c"}));
  capture.clear();

  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  // The prefix stops before the id because one case renames the row and others keep "card_c".
  EXPECT_TRUE(capture.contains("[CardLoader] ERROR parsing card "));
  EXPECT_EQ(sandbox.run(loader.getCardStatistics()).totalCards, 1);
  EXPECT_TRUE(sandbox.run(loader.validateCards()).empty());
  EXPECT_EQ(sandbox.run(loader.getCardCount()), 2) << "the edited row stays in the catalogue";
}

// Each row fails for its own reason. The bytes ff and fe never occur in UTF-8, and c3 opens a
// two-byte sequence that is not completed. 1e400 is beyond the largest double, about 1.8e308, and
// 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer. The last text is balanced but
// 300 arrays deep.
INSTANTIATE_TEST_SUITE_P(
    Rows, CardLoaderEditedRow,
    ::testing::Values(EditedCardRow{"BrokenTextUnderAnIdThatIsNotUtf8", "card_\xff\xfe", "{broken"},
                      EditedCardRow{"CostBeyondADouble", "", withRawCost("1e400")},
                      EditedCardRow{"CostAsLargestUnsigned", "", withRawCost("18446744073709551615")},
                      EditedCardRow{"NameNotUtf8", "card_\xc3", "{\"id\": \"c\", \"name\": \"\xc3\"}"},
                      EditedCardRow{"NestedTooDeep", "", std::string(300, '[') + std::string(300, ']')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardLoaderTest, ACardByIdWithARowThatCannotBeReadRaisesTheReadersError) {
  addCard("assets/cards/minor_arcana/c.json", cardLoaderServiceCardText("card_c", "C"));
  load();
  sandbox.run(DatabaseHelper::instance().update(std::string(db::kCardDefinitions),
                                                {{"card_data", R"({"id": "card_c", "cost": 1e400})"}}, "card_id = ?",
                                                {"card_c"}));
  // The type matters here: a caller can catch JsonParseError for an out-of-range number just as
  // for broken syntax.
  EXPECT_THROW(sandbox.run(loader.getCardById("card_c")), JsonParseError);
}

TEST_F(CardLoaderTest, StatisticsCountByFirstMetKeys) {
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("a", "A", 3, {{"type", "trap"}}));
  addCard("assets/cards/minor_arcana/b.json", cardLoaderServiceCardText("b", "B", 1, {{"karma", "white"}}));
  addCard("assets/cards/minor_arcana/c.json", cardLoaderServiceCardText("c", "C", 3, {{"rarity", "rare"}}));
  load();
  const auto stats = sandbox.run(loader.getCardStatistics());
  EXPECT_EQ(stats.totalCards, 3);
  // Keys stand in the order they are first met: card a is the trap, and b and c are the two
  // spells. Sorted keys would put spell first.
  EXPECT_EQ(CardLoaderService::formatCounts(stats.byType), "{trap: 1, spell: 2}");
  EXPECT_EQ(CardLoaderService::formatCounts(stats.byKarma), "{neutral: 2, white: 1}");
  EXPECT_EQ(CardLoaderService::formatCounts(stats.byRarity), "{common: 2, rare: 1}");
  EXPECT_EQ(stats.byCost.at(3), 2);
  // Cost 3 comes from card a and is met before the 1 of card b, so it stays in front although it
  // is the larger key.
  EXPECT_EQ(stats.byCost.begin()->first, 3);
}

TEST_F(CardLoaderTest, DeveloperSyncReplacesTheCatalogueAndLeavesTheMarkerAlone) {
  setMarker("v1");
  addCard("assets/cards/minor_arcana/a.json", cardLoaderServiceCardText("card_a", "A"));
  load();
  // An ordered map keeps the insertion order, so the broken file is handled between the two good
  // ones and shows that loading goes on after it.
  tsl::ordered_map<std::string, std::string> files;
  files["x.json"] = cardLoaderServiceCardText("dev_x", "Dev X");
  files["bad.json"] = "[1,";
  files["y.json"] = cardLoaderServiceCardText("dev_y", "Dev Y");
  capture.clear();
  // The flag is static and outlives a test, so it is reset before the first check and again after
  // the last one to keep the tests independent.
  CardLoaderService::resetReplacedCatalogueForTesting();
  EXPECT_FALSE(CardLoaderService::hasReplacedCatalogue()) << "the card files' load replaces nothing";
  // The log announces all 3 texts given, while the result counts the 2 that were stored.
  EXPECT_EQ(sandbox.run(loader.loadCardsFromJsonStrings(files)), 2);
  EXPECT_TRUE(CardLoaderService::hasReplacedCatalogue());
  CardLoaderService::resetReplacedCatalogueForTesting();
  EXPECT_TRUE(capture.contains("[CardLoader] DEV SYNC - Loading 3 cards from disk"));
  EXPECT_TRUE(capture.contains("[CardLoader] ========================================"));
  EXPECT_TRUE(capture.contains("[CardLoader] ERROR loading bad.json: "));
  EXPECT_TRUE(capture.contains("[CardLoader] DEV SYNC complete: 2 cards loaded from disk"));
  // The "A" loaded from the card files is gone: the sync replaces the catalogue instead of adding
  // to it.
  EXPECT_EQ(names(), (std::vector<std::string>{"Dev X", "Dev Y"}));
  EXPECT_EQ(sandbox.run(DatabaseHelper::instance().getCardById("dev_x"))->at("card_data"), files["x.json"]);
  EXPECT_EQ(sandbox.preferences().getString("card_version"), "v1");
}

}  // namespace
}  // namespace zv
