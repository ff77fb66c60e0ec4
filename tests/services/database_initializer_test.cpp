/*
 * Runs the whole start-up of the database in a sandbox and checks its log, the player row and the
 * card catalogue. SetUp() supplies a marker and two valid cards, and initialize() then opens or
 * creates the database, makes sure of the local player, prints statistics and loads the cards.
 * Problems with statistics or card validation end as warnings, while a failure to open is logged
 * and raised again. A second start is played by restart(), which drops the shared DatabaseHelper
 * but keeps the files.
 */
#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "data/database_tables.h"
#include "services/card_loader_service.h"
#include "support/database_sandbox.h"

namespace zv {
namespace {

// The defaults are valid, and only the cost can be varied, which is enough to make a card that
// loads but fails validation.
std::string databaseInitializerCardText(const std::string& id, const std::string& name, int cost = 2) {
  return Json{{"id", id},
              {"name", name},
              {"type", "spell"},
              {"karma", "neutral"},
              {"cost", cost},
              {"rarity", "common"},
              {"effects", Json::array({{{"trigger", "on_play"}, {"effect", "deal_damage"}}})},
              {"description", "A test card."},
              {"card_number", "T-01"}}
      .dump();
}

class DatabaseInitializerTest : public ::testing::Test {
 protected:
  // One major arcana and one token give the total of 2 that the tests expect; a test adds its own
  // files before it calls initialize().
  void SetUp() override {
    sandbox.assets().add("assets/cards/.card_version", "v1");
    sandbox.assets().add("assets/cards/major_arcana/a.json", databaseInitializerCardText("card_a", "A"));
    sandbox.assets().add("assets/cards/tokens/b.json", databaseInitializerCardText("card_b", "B"));
  }
  // Each call uses a new initializer, so what carries over between two calls is held by
  // DatabaseHelper and the files.
  void initialize() { sandbox.run(DatabaseInitializer().initialize()); }
  void restart() {
    DatabaseHelper::resetInstance();
    // Without this, lines of the first start could satisfy or spoil checks meant for the second.
    capture.clear();
  }
  // Index of the first line containing `text`, or the line count when there is none.
  std::size_t lineOf(std::string_view text) const {
    const auto texts = capture.texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].find(text) != std::string::npos) return i;
    return texts.size();
  }

  test::DatabaseSandbox sandbox;
  log::ScopedCapture capture;
};

TEST_F(DatabaseInitializerTest, FirstStartCreatesThePlayerPrintsEmptyStatisticsThenLoadsTheCards) {
  initialize();
  // The loop checks presence only and streams the missing line into the failure message; order is
  // checked separately below.
  for (const char* line :
       {"[DatabaseInitializer] Starting database initialization...", "[DatabaseInitializer] Creating new database...",
        "[DatabaseInitializer] Database initialized successfully", "[DatabaseInitializer] Found ",
        "[DatabaseInitializer] Creating default local player...", "[DatabaseInitializer] Default player created",
        "[DatabaseInitializer] Database Statistics:", "[DatabaseInitializer]   Version: 5",
        "[DatabaseInitializer]   Players: 1", "[DatabaseInitializer]   Cards: 0",
        "[DatabaseInitializer] No cards found, loading all cards...", "[DatabaseInitializer] Loaded 2 new cards",
        "[DatabaseInitializer] Card Statistics:", "[DatabaseInitializer]   Total: 2",
        "[DatabaseInitializer]   By Type: {spell: 2}", "[DatabaseInitializer]   By Karma: {neutral: 2}",
        "[DatabaseInitializer]   By Rarity: {common: 2}", "[DatabaseInitializer] Initialization complete!"})
    EXPECT_TRUE(capture.contains(line)) << line;
  // The statistics are printed before the cards are loaded, which is why they show 0 cards while
  // the later card statistics show 2. If the statistics line were absent, lineOf() would return
  // the line count and the comparison would fail.
  EXPECT_LT(lineOf("[DatabaseInitializer]   Cards: 0"), lineOf("[CardLoader] Starting card loading"));
  EXPECT_FALSE(capture.contains("WARNING"));

  const auto player = sandbox.run(DatabaseHelper::instance().getLocalPlayer());
  ASSERT_TRUE(player.has_value());
  EXPECT_EQ(player->at("player_id"), "local_player_001");
  EXPECT_EQ(player->at("player_name"), "Player");
  EXPECT_EQ(player->at("practice_losses"), 0);
  // The preferences are one text column, so this compares the exact spelling, including the order
  // of the keys.
  EXPECT_EQ(player->at("preferences"),
            R"({"theme":"dark","sound_enabled":true,"music_enabled":true,"animations_enabled":true})");
}

TEST_F(DatabaseInitializerTest, SecondStartFindsEverythingInPlace) {
  initialize();
  restart();
  initialize();
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Database already exists"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Local player exists: Player"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Found 2 cards in database, checking for new cards..."));
  EXPECT_TRUE(capture.contains("[CardLoader] Card loading complete: 2 card files ("));
  EXPECT_TRUE(capture.contains(", 0 loaded, 2 skipped (already exist)"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] All cards up to date"));
  // The card statistics are left out when a start adds no card, as here with 0 loaded and 2
  // skipped.
  EXPECT_FALSE(capture.contains("Card Statistics:"));
}

TEST_F(DatabaseInitializerTest, InvalidNewCardsAreCountedInAWarning) {
  // A cost of 6 is one above the accepted maximum of 5. The loader itself does not refuse it, so
  // the fault shows up only in the validation after loading.
  sandbox.assets().add("assets/cards/tokens/c.json", databaseInitializerCardText("card_c", "C", 6));
  initialize();
  EXPECT_TRUE(capture.contains("[CardLoader]   - card_c: Invalid cost 6"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] WARNING: Card validation found 1 errors"));
}

// The statistics are informational: a file that lacks a counted table still gets its cards.
TEST_F(DatabaseInitializerTest, FailingStatisticsDoNotLeaveTheCatalogueEmpty) {
  // Asking for the database opens it and creates its tables, so there is a story_progress table to
  // drop. The restart then makes initialize() open the altered file afresh.
  sandbox.run(DatabaseHelper::instance().database())->execute("DROP TABLE story_progress");
  restart();
  initialize();
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] WARNING: Missing table: story_progress"));
  // The missing table is reported at opening but not created again, so counting its rows fails;
  // that failure must stay a warning for the card load to be reached.
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] WARNING: Could not read database statistics: "));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Loaded 2 new cards"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Initialization complete!"));
  EXPECT_EQ(sandbox.run(CardLoaderService().getCardCount()), 2);
}

TEST_F(DatabaseInitializerTest, OpenFailureIsLoggedAndRaisedAgain) {
  // Replaces the first migration script with SQL whose parenthesis is never closed, so creating
  // the new database fails.
  sandbox.assets().add(std::string(db::kMigrationScripts[0]), "CREATE TABLE broken (;\n");
  // The error reaches the caller after it has been logged, so a start without a usable database
  // cannot pass for a successful one.
  EXPECT_ANY_THROW(initialize());
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] ERROR: Failed to initialize database"));
  EXPECT_TRUE(capture.contains("[DatabaseInitializer] Error: "));
  EXPECT_FALSE(capture.contains("Initialization complete!"));
}

}  // namespace
}  // namespace zv
