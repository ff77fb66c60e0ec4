#include "server/store/schema.h"

#include <string>

namespace zv::server {

namespace {

// Any number both instances agree on: it names the lock that lets one instance migrate at a time.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(7305210987)";

constexpr std::string_view kVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";

// Ids are random texts the service makes, times milliseconds since the epoch, flags 0 or 1, and
// lists JSON texts, so the one script serves both databases.
constexpr std::string_view kAccountsAndRooms = R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  current_elo INTEGER NOT NULL,
  peak_elo INTEGER NOT NULL,
  total_matches INTEGER NOT NULL DEFAULT 0,
  total_wins INTEGER NOT NULL DEFAULT 0,
  total_losses INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_by_expiry ON sessions (expires_at);
CREATE TABLE decks (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  card_ids TEXT NOT NULL,
  king_card_id TEXT NOT NULL,
  castle_card_id TEXT NOT NULL,
  relic_card_ids TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX decks_by_user ON decks (user_id, created_at);
CREATE TABLE rooms (
  id TEXT PRIMARY KEY,
  match_id TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  winner_seat INTEGER,
  end_reason TEXT
);
CREATE INDEX rooms_by_status ON rooms (status, updated_at);
CREATE TABLE room_seats (
  room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
  seat INTEGER NOT NULL,
  user_id TEXT NOT NULL REFERENCES users (id),
  deck_id TEXT NOT NULL REFERENCES decks (id),
  seat_key_hash TEXT UNIQUE,
  seat_key_expires_at BIGINT,
  game_token_hash TEXT UNIQUE,
  game_token_expires_at BIGINT,
  elo_before INTEGER,
  elo_after INTEGER,
  PRIMARY KEY (room_id, seat),
  UNIQUE (room_id, user_id)
);
CREATE INDEX room_seats_by_user ON room_seats (user_id);
CREATE TABLE lobbies (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  host_user_id TEXT NOT NULL REFERENCES users (id),
  guest_user_id TEXT REFERENCES users (id),
  room_id TEXT NOT NULL UNIQUE REFERENCES rooms (id),
  status TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX lobbies_by_status ON lobbies (status, created_at);
CREATE TABLE matchmaking_queue (
  user_id TEXT PRIMARY KEY REFERENCES users (id),
  deck_id TEXT NOT NULL REFERENCES decks (id),
  elo INTEGER NOT NULL,
  joined_at BIGINT NOT NULL,
  last_seen_at BIGINT NOT NULL,
  room_id TEXT REFERENCES rooms (id),
  seat INTEGER
);
CREATE INDEX matchmaking_queue_by_wait ON matchmaking_queue (room_id, joined_at);
)sql";

// The journal of each running match: what a restarted game server rebuilds it from. A room's
// journal goes with the room's end.
constexpr std::string_view kMatchJournal = R"sql(
CREATE TABLE room_matches (
  room_id TEXT PRIMARY KEY REFERENCES rooms (id) ON DELETE CASCADE,
  seed BIGINT NOT NULL,
  seat1_entry TEXT NOT NULL,
  seat2_entry TEXT NOT NULL,
  start_hash TEXT NOT NULL,
  seat1_delivered INTEGER NOT NULL,
  seat2_delivered INTEGER NOT NULL,
  started_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE room_actions (
  room_id TEXT NOT NULL REFERENCES room_matches (room_id) ON DELETE CASCADE,
  sequence INTEGER NOT NULL,
  seat INTEGER NOT NULL,
  action TEXT NOT NULL,
  state_hash TEXT,
  PRIMARY KEY (room_id, sequence)
);
)sql";

// What each seat of a running match has been sent changes with every result: it moves to a small
// row of its own, so that counting the frames that went out rewrites a few bytes, not the match's
// start with both decks. The start's row is then written once.
constexpr std::string_view kMatchDeliveries = R"sql(
CREATE TABLE room_deliveries (
  room_id TEXT PRIMARY KEY REFERENCES room_matches (room_id) ON DELETE CASCADE,
  seat1_delivered INTEGER NOT NULL,
  seat2_delivered INTEGER NOT NULL,
  updated_at BIGINT NOT NULL
);
INSERT INTO room_deliveries (room_id, seat1_delivered, seat2_delivered, updated_at)
  SELECT room_id, seat1_delivered, seat2_delivered, updated_at FROM room_matches;
ALTER TABLE room_matches DROP COLUMN seat1_delivered;
ALTER TABLE room_matches DROP COLUMN seat2_delivered;
ALTER TABLE room_matches DROP COLUMN updated_at;
)sql";

int readVersion(SqlSession& session) {
  const auto row = session.queryOne("SELECT version FROM schema_version", {});
  return row ? static_cast<int>(row->integer(0)) : 0;
}

}  // namespace

const std::vector<Migration>& schemaMigrations() {
  static const std::vector<Migration> migrations{{1, kAccountsAndRooms}, {2, kMatchJournal}, {3, kMatchDeliveries}};
  return migrations;
}

const std::vector<std::string_view>& schemaTables() {
  static const std::vector<std::string_view> tables{
      "room_actions", "room_deliveries", "room_matches", "matchmaking_queue", "lobbies",
      "room_seats",   "rooms",           "decks",        "sessions",          "users"};
  return tables;
}

int schemaVersion(SqlDatabase& database) {
  return database.transaction([](SqlSession& session) {
    session.executeScript(kVersionTable);
    return readVersion(session);
  });
}

void migrateSchemaTo(SqlDatabase& database, int version) {
  database.transact([&](SqlSession& session) {
    if (session.dialect() == SqlDialect::postgres) session.query(kMigrationLock);
    session.executeScript(kVersionTable);
    const auto current = readVersion(session);
    if (current > kSchemaVersion) {
      throw SqlError("the database holds schema version " + std::to_string(current) + ", newer than this server's " +
                     std::to_string(kSchemaVersion));
    }
    for (const auto& migration : schemaMigrations()) {
      if (migration.version <= current || migration.version > version) continue;
      session.executeScript(migration.sql);
      if (session.execute("UPDATE schema_version SET version = $1", {std::int64_t{migration.version}}) == 0) {
        session.execute("INSERT INTO schema_version (version) VALUES ($1)", {std::int64_t{migration.version}});
      }
    }
  });
}

void migrateSchema(SqlDatabase& database) { migrateSchemaTo(database, kSchemaVersion); }

}  // namespace zv::server
