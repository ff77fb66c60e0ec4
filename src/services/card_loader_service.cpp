/*
 * Fills the card table from the card assets, reads it back as CardModel records and runs the
 * database check at start-up. DatabaseInitializer opens the database, looks at tables, player and
 * statistics, and then calls CardLoaderService::loadAllCards, which compares the version marker
 * with the stored one and inserts inside one transaction. A row keeps the card's JSON text in
 * card_data, and the readers parse that text again instead of rebuilding a card from the other
 * columns. A card that fails while the table is being filled is logged and skipped, so the others
 * still load.
 */
#include "services/card_loader_service.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "core/platform/preferences.h"
#include "core/text/format.h"
#include "core/text/text_utils.h"
#include "core/time/local_time.h"
#include "data/database_tables.h"

namespace zv {
namespace {

// Set once a card set of its own has replaced the catalogue; never cleared in a run.
bool& catalogueReplaced() {
  // Handed out by reference, so that loadCardsFromJsonStrings and the reset for tests write the
  // same flag that hasReplacedCatalogue reads.
  static bool replaced = false;
  return replaced;
}

// The prefix selects the group's files in the asset bundle; the label is used only in the summary
// line of a load.
struct CardGroup {
  std::string_view prefix;
  std::string_view label;
};

// The order here is the loading order of both loadAllCards and readCardAssets. When files of two
// groups carry the same card id, the earlier group's card is the one kept, so reordering the
// entries can change the catalogue.
constexpr CardGroup kCardGroups[] = {
    {"assets/cards/major_arcana", "Major Arcana"},
    {"assets/cards/minor_arcana", "Minor Arcana"},
    {"assets/cards/tokens", "Token"},
};

constexpr std::string_view kLoaderSeparator = "====================================";
constexpr std::string_view kDevSyncSeparator = "========================================";

// Keeps what follows the last slash: "assets/cards/tokens/wall.json" gives "wall.json", and a path
// without a slash comes back whole.
std::string fileNameOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The row of the catalogue for one card; `cardData` is the card's text exactly as read.
Json cardRow(const CardModel& card, const std::string& cardData) {
  // Read once, so that a new row has exactly the same created_at and updated_at.
  const auto now = nowLocalIsoTimestamp();
  return Json{{"card_id", card.id},     {"card_name", card.name},
              {"card_type", card.type}, {"karma", card.karma},
              {"flow_cost", card.cost}, {"rarity", card.rarity},
              {"card_data", cardData},  {"is_major_arcana", card.isMajorArcana.value_or(false) ? 1 : 0},
              {"is_available", 1},      {"created_at", now},
              {"updated_at", now}};
}

// Raises on text that does not read as a card. The two loading methods and _parseCardRows catch
// that card by card, while readCardAssets and getCardById let it through.
CardModel parseCard(std::string_view text) { return CardModel::fromJson(parseJson(text)); }

// The marker's text without surrounding whitespace, so a newline added at the end of the file does
// not count as a new version. A missing or unreadable file gives none, which needsRefresh answers
// with false and _updateStoredVersion with doing nothing.
std::optional<std::string> versionMarker() {
  auto& assets = AssetBundle::instance();
  if (!assets.exists(CardLoaderService::kVersionAsset)) return std::nullopt;
  auto text = assets.loadText(CardLoaderService::kVersionAsset);
  if (!text) return std::nullopt;
  return std::string(trimWhitespace(*text));
}

// A new key is appended with a count of 1, which keeps the keys in the order first met. An
// existing count is raised through value(), because the ordered map's iterator gives only read
// access to the pair itself.
template <typename Key>
void countUnder(tsl::ordered_map<Key, std::int64_t>& counts, const Key& key) {
  auto it = counts.find(key);
  if (it == counts.end())
    counts.insert({key, 1});
  else
    it.value() += 1;
}

}  // namespace

// The separator goes between the parts only, so an empty map gives "{}".
std::string CardLoaderService::formatCounts(const tsl::ordered_map<std::string, std::int64_t>& counts) {
  std::vector<std::string> parts;
  for (const auto& [key, count] : counts) parts.push_back(fmt::format("{}: {}", key, count));
  return "{" + join(parts, ", ") + "}";
}

std::vector<std::string> CardLoaderService::_discoverCardFiles(std::string_view prefix) const {
  std::vector<std::string> files;
  for (auto& path : AssetBundle::instance().listAssets(prefix)) {
    // The second test keeps any path containing ".card_version" from being parsed as a card, even
    // one that ends in ".json".
    if (path.ends_with(".json") && path.find(".card_version") == std::string::npos) files.push_back(std::move(path));
  }
  // Sorted so that the loading order, and with it the file that wins among several of one card id,
  // does not depend on how the bundle lists them.
  std::sort(files.begin(), files.end());
  return files;
}

bool CardLoaderService::_loadCardFromFile(SqlConnection& sql, const std::string& path) {
  const auto text = AssetBundle::instance().loadText(path);
  if (!text) throw std::runtime_error(fmt::format("Asset not found: {}", path));
  const auto card = parseCard(*text);
  // The lookup uses the connection of the running transaction, so it also finds rows inserted
  // earlier in the same load. A second file with the same id is therefore skipped even right after
  // the table was emptied.
  if (!sql.query(db::kCardDefinitions, {.where = "card_id = ?", .whereArgs = {card.id}, .limit = 1}).empty())
    return false;
  sql.insert(db::kCardDefinitions, cardRow(card, *text));
  return true;
}

void CardLoaderService::_clearExistingCards(SqlConnection& sql) {
  log::info("[CardLoader] Clearing existing cards...");
  // No condition is given, so unavailable rows go as well. Both callers run this inside their
  // transaction, together with the inserts that fill the table again.
  sql.deleteRows(db::kCardDefinitions);
  log::info("[CardLoader] All cards cleared");
}

// Must run after the cards are in the table. A failure is swallowed because the load itself has
// succeeded; as long as the old value stays stored, needsRefresh answers true again and the next
// load repeats the full reload.
void CardLoaderService::_updateStoredVersion() {
  try {
    const auto marker = versionMarker();
    if (!marker) return;
    Preferences::instance().setString(kVersionPreference, *marker);
    log::info("[CardLoader] Stored version updated: {}", *marker);
  } catch (const std::exception&) {
    // The marker is recorded again at the next forced reload.
  }
}

Task<bool> CardLoaderService::needsRefresh() {
  const auto marker = versionMarker();
  if (!marker) {
    log::info("[CardLoader] No version file found, skipping version check");
    co_return false;
  }
  const auto stored = Preferences::instance().getString(kVersionPreference);
  // An empty optional never equals a string, so a marker that was never recorded counts as
  // changed. With a marker file present, the first load on a new installation thus takes the
  // clearing path and records the marker at its end.
  if (stored == *marker) co_return false;
  log::info("[CardLoader] Version changed: {} -> {}", stored.value_or("null"), *marker);
  co_return true;
}

Task<std::int64_t> CardLoaderService::loadAllCards(bool clearExisting) {
  log::info("[CardLoader] Starting card loading... (web: false)");
  log::info("[CardLoader] Using auto-discovery from AssetManifest");
  auto sql = co_await _database.database();
  // An explicit clear skips the version check, since everything is reloaded anyway. Switching the
  // parameter on sends a changed marker down the same path, including the recording of the marker
  // at the end.
  if (!clearExisting && co_await needsRefresh()) {
    log::info("[CardLoader] Card version changed, forcing refresh");
    clearExisting = true;
  }
  // Each discovered file ends up as loaded, skipped or an entry in `errors`. With 80 files of
  // which 3 are new and 1 is broken, the summary shows 80 files, 3 loaded and 76 skipped.
  std::size_t discovered = 0;
  std::int64_t loaded = 0;
  std::int64_t skipped = 0;
  std::vector<std::string> groups;
  std::vector<std::string> errors;
  // One transaction for the whole catalogue: the disk is synced once instead of after every card,
  // and a load cut short leaves the catalogue as it was instead of half replaced.
  sql->transaction([&](SqlConnection& cards) {
    if (clearExisting) _clearExistingCards(cards);
    for (const auto& group : kCardGroups) {
      const auto files = _discoverCardFiles(group.prefix);
      groups.push_back(fmt::format("{} {}", files.size(), group.label));
      discovered += files.size();
      for (const auto& path : files) {
        // Caught inside the transaction's callback, so a bad file costs only its own card. An
        // exception that left the callback would cut the whole load short.
        try {
          if (_loadCardFromFile(cards, path))
            ++loaded;
          else
            ++skipped;
        } catch (const std::exception& e) {
          const auto name = fileNameOf(path);
          errors.push_back(fmt::format("{}: {}", name, e.what()));
          log::error("[CardLoader] ERROR loading {}: {}", name, e.what());
        }
      }
    }
  });

  // One line for the whole catalogue, however many cards it holds; only a card that failed is named.
  log::info("[CardLoader] Card loading complete: {} card files ({}), {} loaded, {} skipped (already exist)", discovered,
            join(groups, ", "), loaded, skipped);
  if (!errors.empty()) {
    log::warning("[CardLoader] Errors: {}", errors.size());
    for (const auto& error : errors) log::warning("[CardLoader]   - {}", error);
  }
  // Reached only when the transaction did not throw, so a load cut short keeps the old marker and
  // is tried again. The marker is recorded even if single files failed; a later normal load tries
  // those again, because their ids are not in the table.
  if (clearExisting) _updateStoredVersion();
  co_return loaded;
}

bool CardLoaderService::hasReplacedCatalogue() { return catalogueReplaced(); }

void CardLoaderService::resetReplacedCatalogueForTesting() { catalogueReplaced() = false; }

Task<std::int64_t> CardLoaderService::loadCardsFromJsonStrings(tsl::ordered_map<std::string, std::string> cards) {
  log::info("[CardLoader] {}", kDevSyncSeparator);
  log::info("[CardLoader] DEV SYNC - Loading {} cards from disk", cards.size());
  log::info("[CardLoader] {}", kDevSyncSeparator);
  auto sql = co_await _database.database();
  std::int64_t inserted = 0;
  sql->transaction([&](SqlConnection& catalogue) {
    // The table is emptied even when `cards` is empty, which then leaves no cards at all.
    _clearExistingCards(catalogue);
    for (const auto& [fileName, text] : cards) {
      try {
        catalogue.insert(db::kCardDefinitions, cardRow(parseCard(text), text));
        ++inserted;
      } catch (const std::exception& e) {
        log::error("[CardLoader] ERROR loading {}: {}", fileName, e.what());
      }
    }
  });
  // Set after the transaction, because a replacement that threw leaves the earlier catalogue in
  // place.
  catalogueReplaced() = true;
  log::info("[CardLoader] DEV SYNC complete: {} cards loaded from disk", inserted);
  co_return inserted;
}

std::vector<CardRef> CardLoaderService::_parseCardRows(const std::vector<Json>& rows) {
  std::vector<CardRef> cards;
  for (const auto& row : rows) {
    // at() throws for a row that is no object or has no "card_data", and get() for a value that is
    // not text. With the try inside the loop, each of these drops one row only.
    try {
      cards.push_back(makeCardRef(parseCard(row.at("card_data").get<std::string>())));
    } catch (const std::exception& e) {
      // The id is shown as stored, and a hand-edited one may not be UTF-8; the log line must not
      // fail in turn, or one bad row would lose the whole catalogue.
      const auto id = row.is_object() ? row.find("card_id") : row.end();
      log::error("[CardLoader] ERROR parsing card {}: {}", id == row.end() ? "null" : jsonLogText(*id), e.what());
    }
  }
  return cards;
}

Task<std::vector<CardRef>> CardLoaderService::getAllCards() {
  co_return _parseCardRows(co_await _database.getAllCards());
}

// Follows loadAllCards without a table: same groups, same file filter and same sorting, so a
// change to _discoverCardFiles has to be made here too. The difference is that nothing is caught,
// and one bad file ends the whole read.
std::vector<CardRef> CardLoaderService::readCardAssets(const AssetBundle& assets) {
  std::vector<CardRef> cards;
  std::vector<std::string> ids;
  for (const auto& group : kCardGroups) {
    std::vector<std::string> files;
    for (auto& path : assets.listAssets(group.prefix))
      if (path.ends_with(".json") && path.find(".card_version") == std::string::npos) files.push_back(std::move(path));
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const auto text = assets.loadText(path);
      if (!text) throw std::runtime_error(fmt::format("Asset not found: {}", path));
      CardModel card = parseCard(*text);
      // `ids` stands in for the table lookup of _loadCardFromFile, so a repeated id is passed over
      // and the first card stays. The id is noted before the card is moved into its shared record.
      if (std::find(ids.begin(), ids.end(), card.id) != ids.end()) continue;
      ids.push_back(card.id);
      cards.push_back(makeCardRef(std::move(card)));
    }
  }
  // Names are compared byte by byte, so "Zed" comes before "ace".
  std::stable_sort(cards.begin(), cards.end(), [](const CardRef& a, const CardRef& b) { return a->name < b->name; });
  return cards;
}

Task<CardRef> CardLoaderService::getCardById(std::string cardId) {
  const auto row = co_await _database.getCardById(std::move(cardId));
  if (!row) co_return nullptr;
  co_return makeCardRef(parseCard(row->at("card_data").get<std::string>()));
}

// Fetches the rows without parsing them, so the number can be higher than totalCards in
// getCardStatistics, which leaves out rows that do not read as a card.
Task<std::int64_t> CardLoaderService::getCardCount() {
  co_return static_cast<std::int64_t>((co_await _database.getAllCards()).size());
}

Task<CardStatistics> CardLoaderService::getCardStatistics() {
  CardStatistics stats;
  // Each card is counted once in each of the four maps, so the counts of any one map add up to
  // totalCards.
  for (const auto& card : co_await getAllCards()) {
    ++stats.totalCards;
    countUnder(stats.byType, card->type);
    countUnder(stats.byKarma, card->karma);
    countUnder(stats.byRarity, card->rarity);
    countUnder(stats.byCost, card->cost);
  }
  co_return stats;
}

// Works on the parsed cards, so a broken row yields no message here, only the log line of
// _parseCardRows. One card can add several messages, because the checks do not exclude one
// another.
Task<std::vector<std::string>> CardLoaderService::validateCards() {
  log::info("[CardLoader] Validating cards...");
  std::vector<std::string> messages;
  for (const auto& card : co_await getAllCards()) {
    if (card->name.empty()) messages.push_back(fmt::format("{}: Missing name", card->id));
    // A castle is set on the board at the start, never paid for, and costs 10 by the castle rule;
    // a token is made by an effect, never played, and may be a bare body such as the wall.
    const bool castle = card->stats && card->stats->isCastle;
    // Costs from 0 to 5 pass, while -1 or 6 is reported. Tokens are held to this range too; only
    // castles are exempt.
    if (!castle && (card->cost < 0 || card->cost > 5))
      messages.push_back(fmt::format("{}: Invalid cost {}", card->id, card->cost));
    if (card->type == "unit" && !card->stats) messages.push_back(fmt::format("{}: Unit missing stats", card->id));
    if (card->effects.empty() && !card->isToken()) messages.push_back(fmt::format("{}: No effects defined", card->id));
    if (card->isMajorArcana.value_or(false) && !card->specialCondition)
      messages.push_back(fmt::format("{}: Major Arcana missing special condition", card->id));
  }
  if (messages.empty()) {
    log::info("[CardLoader] ✓ All cards valid");
  } else {
    log::warning("[CardLoader] ✗ Found {} validation errors", messages.size());
    for (const auto& message : messages) log::warning("[CardLoader]   - {}", message);
  }
  co_return messages;
}

// ---- DatabaseInitializer ----

Task<void> DatabaseInitializer::initialize() {
  log::info("[DatabaseInitializer] Starting database initialization...");
  try {
    DatabaseHelper::initializeDatabaseFactory();
    // Asked before database() below, which creates a missing file; afterwards the log could no
    // longer tell a new database from an existing one.
    if (_database.databaseExists())
      log::info("[DatabaseInitializer] Database already exists");
    else
      log::info("[DatabaseInitializer] Creating new database...");
    co_await _database.database();
    log::info("[DatabaseInitializer] Database initialized successfully");
    co_await _verifyTables();
    co_await _ensureLocalPlayerExists();
    co_await _printDatabaseStats();
    co_await _loadCardsIfNeeded();
    log::info("[DatabaseInitializer] Initialization complete!");
  } catch (const std::exception& e) {
    log::error("[DatabaseInitializer] ERROR: Failed to initialize database");
    log::error("[DatabaseInitializer] Error: {}", e.what());
    // A bare throw passes on the original exception with its own type, where throwing `e` would
    // cut it down to std::exception.
    throw;
  }
}

Task<void> DatabaseInitializer::_verifyTables() {
  const auto tables = co_await _database.listTables();
  log::info("[DatabaseInitializer] Found {} tables: {}", tables.size(), join(tables, ", "));
  for (const auto expected : db::kExpectedTables) {
    // A missing table is only a warning, and start-up goes on to the next step.
    if (std::find(tables.begin(), tables.end(), expected) == tables.end())
      log::warning("[DatabaseInitializer] WARNING: Missing table: {}", expected);
  }
}

Task<void> DatabaseInitializer::_ensureLocalPlayerExists() {
  if (const auto player = co_await _database.getLocalPlayer()) {
    // Fetched as Json with a null default, so a missing name or one that is not text is logged in
    // its JSON form, for example null, instead of raising and stopping start-up.
    const auto name = player->value("player_name", Json());
    log::info("[DatabaseInitializer] Local player exists: {}",
              name.is_string() ? name.get<std::string>() : name.dump());
    co_return;
  }
  log::info("[DatabaseInitializer] Creating default local player...");
  Json preferences = Json::object();
  preferences["theme"] = "dark";
  preferences["sound_enabled"] = true;
  preferences["music_enabled"] = true;
  preferences["animations_enabled"] = true;
  Json player = Json::object();
  player["player_id"] = db::kLocalPlayerId;
  player["player_name"] = "Player";
  player["created_at"] = nowLocalIsoTimestamp();
  player["story_chapter_completed"] = 0;
  player["total_story_wins"] = 0;
  player["practice_wins"] = 0;
  player["practice_losses"] = 0;
  // Dumped to text, so the row holds the preferences as a JSON string and not as a nested object.
  player["preferences"] = preferences.dump();
  co_await _database.upsertLocalPlayer(std::move(player));
  log::info("[DatabaseInitializer] Default player created");
}

Task<void> DatabaseInitializer::_printDatabaseStats() {
  // Statistics are for the developer's eyes only: a count that fails (a table missing from an
  // odd file) must not keep the cards from loading, or every screen would find an empty pool.
  std::optional<std::string> failure;
  try {
    const auto stats = co_await _database.getDatabaseStats();
    // Gives text values without the quotes that dump() would add. A key missing from the
    // statistics makes at() throw, which ends the listing there and leads to the warning below.
    auto text = [&](const char* key) {
      const auto& value = stats.at(key);
      return value.is_string() ? value.get<std::string>() : value.dump();
    };
    log::info("[DatabaseInitializer] {}", kLoaderSeparator);
    log::info("[DatabaseInitializer] Database Statistics:");
    log::info("[DatabaseInitializer]   Name: {}", text("database_name"));
    log::info("[DatabaseInitializer]   Version: {}", text("database_version"));
    log::info("[DatabaseInitializer]   Size: {} MB", text("database_size_mb"));
    log::info("[DatabaseInitializer]   Players: {}", text("player_count"));
    log::info("[DatabaseInitializer]   Decks: {}", text("deck_count"));
    log::info("[DatabaseInitializer]   Cards: {}", text("card_count"));
    log::info("[DatabaseInitializer]   Matches: {}", text("match_count"));
    log::info("[DatabaseInitializer]   Story Chapters: {}", text("story_chapter_count"));
    log::info("[DatabaseInitializer] {}", kLoaderSeparator);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) log::warning("[DatabaseInitializer] WARNING: Could not read database statistics: {}", *failure);
}

Task<void> DatabaseInitializer::_loadCardsIfNeeded() {
  CardLoaderService loader(_database);
  const auto count = co_await loader.getCardCount();
  if (count != 0)
    log::info("[DatabaseInitializer] Found {} cards in database, checking for new cards...", count);
  else
    log::info("[DatabaseInitializer] No cards found, loading all cards...");
  // Called whatever the count is: ids already in the table are skipped, so a filled table gains
  // only new cards, unless a changed marker leads to a full reload.
  const auto loaded = co_await loader.loadAllCards();
  // Validation and statistics each parse every available card, so they are left out of a start
  // that inserted nothing.
  if (loaded < 1) {
    log::info("[DatabaseInitializer] All cards up to date");
    co_return;
  }
  log::info("[DatabaseInitializer] Loaded {} new cards", loaded);
  const auto messages = co_await loader.validateCards();
  if (!messages.empty())
    log::warning("[DatabaseInitializer] WARNING: Card validation found {} errors", messages.size());
  const auto stats = co_await loader.getCardStatistics();
  log::info("[DatabaseInitializer] Card Statistics:");
  log::info("[DatabaseInitializer]   Total: {}", stats.totalCards);
  log::info("[DatabaseInitializer]   By Type: {}", CardLoaderService::formatCounts(stats.byType));
  log::info("[DatabaseInitializer]   By Karma: {}", CardLoaderService::formatCounts(stats.byKarma));
  log::info("[DatabaseInitializer]   By Rarity: {}", CardLoaderService::formatCounts(stats.byRarity));
}

}  // namespace zv
