#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"
#include "data/database_helper.h"
#include "models/card_model.h"

namespace zv {

class AssetBundle;

// Counts over the available cards. Keys appear in the order first met.
struct CardStatistics {
  std::int64_t totalCards = 0;
  tsl::ordered_map<std::string, std::int64_t> byType;
  tsl::ordered_map<std::string, std::int64_t> byKarma;
  tsl::ordered_map<std::string, std::int64_t> byRarity;
  tsl::ordered_map<std::int64_t, std::int64_t> byCost;
};

// The card catalogue: the table local_card_definitions, filled from the card assets and kept in
// step with them through the version marker "assets/cards/.card_version". A normal start adds only
// card ids the table lacks; a changed marker empties the table and reloads every asset once. Rows
// come back as shared CardModel records for every screen and match host that needs the pool.
// A light object: build one over the shared DatabaseHelper wherever the catalogue is needed.
class CardLoaderService {
 public:
  static constexpr std::string_view kVersionAsset = "assets/cards/.card_version";
  static constexpr std::string_view kVersionPreference = "card_version";

  explicit CardLoaderService(DatabaseHelper& database = DatabaseHelper::instance()) : _database(database) {}

  // Loads the card assets and answers how many rows were inserted. A card id already in the table
  // is skipped (never updated); `clearExisting`, or a changed version marker, first empties the
  // table and afterwards records the marker. A bad card file is logged and listed; loading goes on.
  Task<std::int64_t> loadAllCards(bool clearExisting = false);
  // Developer card sync: replaces the whole catalogue with `cards` (file name -> card JSON text,
  // in order); a failing entry is logged and skipped. The version preference is left alone.
  Task<std::int64_t> loadCardsFromJsonStrings(tsl::ordered_map<std::string, std::string> cards);
  // Whether a card set of its own (the developer card sync) has replaced the catalogue in this run,
  // which a reload from the card files with clearing would throw away.
  static bool hasReplacedCatalogue();
  static void resetReplacedCatalogueForTesting();
  // Whether the version marker differs from the one recorded at the last forced reload (false
  // when there is no marker).
  Task<bool> needsRefresh();

  // Every available card, by name; rows that cannot be parsed are logged and left out.
  Task<std::vector<CardRef>> getAllCards();
  // The cards a fresh catalogue would hold, read straight from the card assets without a database:
  // the first file of each card id in loading order, then ordered by name as getAllCards orders
  // them (cards of one name in loading order). A file that cannot be read raises: tools that load
  // the shipped cards this way want to hear of it.
  static std::vector<CardRef> readCardAssets(const AssetBundle& assets);
  // The card with that id, available or not; null when there is none. An unparsable row raises.
  Task<CardRef> getCardById(std::string cardId);
  // The number of available rows (parsed or not).
  Task<std::int64_t> getCardCount();
  Task<CardStatistics> getCardStatistics();
  // One message per problem, each starting with the card id ("<id>: Invalid cost 6"), for the
  // available cards in name order. The catalogue is not changed.
  Task<std::vector<std::string>> validateCards();

  // "{a: 1, b: 2}", as the start-up check prints the statistics.
  static std::string formatCounts(const tsl::ordered_map<std::string, std::int64_t>& counts);

  // The cards of catalogue rows, in row order; a row whose "card_data" does not read as a card is
  // logged with its "card_id" and left out. Never throws for what a row holds.
  static std::vector<CardRef> _parseCardRows(const std::vector<Json>& rows);

 private:
  std::vector<std::string> _discoverCardFiles(std::string_view prefix) const;
  // True when inserted, false when the id exists already; raises on a bad file.
  bool _loadCardFromFile(SqlConnection& sql, const std::string& path);
  void _clearExistingCards(SqlConnection& sql);
  void _updateStoredVersion();

  DatabaseHelper& _database;
};

// The start-up check, run once by the start-up sequence: opens (creates, migrates) the database,
// checks its tables, makes sure the local player exists, prints the statistics and loads the cards
// the catalogue lacks. A statistics failure is logged and does not stop the card load.
class DatabaseInitializer {
 public:
  explicit DatabaseInitializer(DatabaseHelper& database = DatabaseHelper::instance()) : _database(database) {}

  // Logs and raises again whatever fails in opening the database or in the steps after it.
  Task<void> initialize();

 private:
  Task<void> _verifyTables();
  Task<void> _ensureLocalPlayerExists();
  Task<void> _printDatabaseStats();
  Task<void> _loadCardsIfNeeded();

  DatabaseHelper& _database;
};

}  // namespace zv
