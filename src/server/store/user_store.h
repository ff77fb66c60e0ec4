#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/sql_database.h"

namespace zv::server {

// An account as the database holds it. `passwordHash` is an argon2id hash text, never a password.
struct UserRecord {
  std::string id;
  std::string username;
  std::string email;
  std::string passwordHash;
  std::int64_t currentElo = 0;
  std::int64_t peakElo = 0;
  std::int64_t totalMatches = 0;
  std::int64_t totalWins = 0;
  std::int64_t totalLosses = 0;
  std::int64_t createdAt = 0;  // milliseconds since the Unix epoch
};

// Accounts and their login sessions. A session is kept by the digest of its token only.
class UserStore {
 public:
  explicit UserStore(SqlDatabase& database) : _database(database) {}

  // Adds the account at the starting rating; nullopt when the name is taken. Names are told apart
  // without regard to ASCII case, so "Ann" cannot stand beside "ann".
  std::optional<UserRecord> createUser(std::string_view username, std::string_view email, std::string_view passwordHash,
                                       std::int64_t now);
  std::optional<UserRecord> findByName(std::string_view username);
  std::optional<UserRecord> findById(std::string_view userId);
  void replacePasswordHash(std::string_view userId, std::string_view passwordHash);

  void createSession(std::string_view userId, std::string_view tokenDigest, std::int64_t now, std::int64_t expiresAt);
  // The account of an unexpired session.
  std::optional<UserRecord> userForSession(std::string_view tokenDigest, std::int64_t now);
  // Ends an unexpired session (a logout); false when there was none.
  bool removeSession(std::string_view tokenDigest, std::int64_t now);
  // Answers how many expired sessions went.
  std::int64_t removeExpiredSessions(std::int64_t now);

 private:
  SqlDatabase& _database;
};

// The columns UserRecord is read from, in its order, for statements that join other tables ("u"
// names the users table).
inline constexpr std::string_view kUserColumns =
    "u.id, u.username, u.email, u.password_hash, u.current_elo, u.peak_elo, u.total_matches, u.total_wins, "
    "u.total_losses, u.created_at";
UserRecord userFromRow(const SqlRow& row, std::size_t first = 0);

}  // namespace zv::server
