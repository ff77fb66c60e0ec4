/*
 * Keeps accounts and login sessions in the users and sessions tables, each method being one
 * transaction of its own. Every lookup of an account selects kUserColumns and hands the row to
 * userFromRow, so the column list and the reader must change together. Sessions are found by token
 * digest, and the caller passes in the time, which decides whether a session still counts.
 */
#include "server/store/user_store.h"

#include "core/text/text_utils.h"
#include "server/rating/elo.h"
#include "server/security/secrets.h"
#include "server/security/user_names.h"

namespace zv::server {

// `first` is where the user columns begin in a wider row: with first = 2 the id is read from
// column 2 and createdAt from column 11.
UserRecord userFromRow(const SqlRow& row, std::size_t first) {
  return UserRecord{
      .id = row.text(first),
      .username = row.text(first + 1),
      .email = row.text(first + 2),
      .passwordHash = row.text(first + 3),
      .currentElo = row.integer(first + 4),
      .peakElo = row.integer(first + 5),
      .totalMatches = row.integer(first + 6),
      .totalWins = row.integer(first + 7),
      .totalLosses = row.integer(first + 8),
      .createdAt = row.integer(first + 9),
  };
}

std::optional<UserRecord> UserStore::createUser(std::string_view username, std::string_view email,
                                                std::string_view passwordHash, std::int64_t now) {
  // Built before the transaction, so a rerun inserts the same id. The match counts are left to
  // their defaults, 0 both here and in the table.
  UserRecord user{.id = newRecordId(),
                  .username = std::string(username),
                  .email = std::string(email),
                  .passwordHash = std::string(passwordHash),
                  .currentElo = kStartingElo,
                  .peakElo = kStartingElo,
                  .createdAt = now};
  try {
    _database.transact([&](SqlSession& session) {
      session.execute(
          "INSERT INTO users (id, username, username_key, email, password_hash, current_elo, peak_elo, created_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
          {user.id, user.username, names::nameKey(user.username), user.email, user.passwordHash, user.currentElo,
           user.peakElo, user.createdAt});
    });
  } catch (const SqlError& error) {
    // The UNIQUE username_key decides, without a lookup beforehand, so of two sign-ups racing for
    // one name just one gets the account.
    if (error.kind() == SqlError::Kind::uniqueViolation) return std::nullopt;
    throw;
  }
  return user;
}

std::optional<UserRecord> UserStore::findByName(std::string_view username) {
  return _database.transaction([&](SqlSession& session) -> std::optional<UserRecord> {
    // Accounts made before names were normalised keep the key they were given, their name with
    // its ASCII letters in lower case: typed that way, such a name finds its own account first.
    const std::string key = names::nameKey(username);
    const std::string earlierKey = toLowerAscii(username);
    // kUserColumns fills columns 0 to 9, so the key added behind it is column 10; a new user
    // column moves it.
    constexpr std::size_t kKeyColumn = 10;
    const auto rows = session.query(
        "SELECT " + std::string(kUserColumns) + ", u.username_key FROM users u WHERE u.username_key IN ($1, $2)",
        {key, earlierKey});
    // The query may return two different accounts in no set order, so the preference is applied
    // here. When both keys are equal, the second pass finds nothing new.
    for (const std::string& wanted : {earlierKey, key})
      for (const auto& row : rows)
        if (row.text(kKeyColumn) == wanted) return userFromRow(row);
    return std::nullopt;
  });
}

std::optional<UserRecord> UserStore::findById(std::string_view userId) {
  return _database.transaction([&](SqlSession& session) -> std::optional<UserRecord> {
    const auto row = session.queryOne("SELECT " + std::string(kUserColumns) + " FROM users u WHERE u.id = $1",
                                      {std::string(userId)});
    if (!row) return std::nullopt;
    return userFromRow(*row);
  });
}

// An unknown id changes no row and raises no error.
void UserStore::replacePasswordHash(std::string_view userId, std::string_view passwordHash) {
  _database.transact([&](SqlSession& session) {
    session.execute("UPDATE users SET password_hash = $2 WHERE id = $1",
                    {std::string(userId), std::string(passwordHash)});
  });
}

void UserStore::createSession(std::string_view userId, std::string_view tokenDigest, std::int64_t now,
                              std::int64_t expiresAt) {
  _database.transact([&](SqlSession& session) {
    session.execute("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                    {std::string(tokenDigest), std::string(userId), now, expiresAt});
  });
}

// A session with expires_at 1000 is good at 999 and gone at 1000. removeExpiredSessions uses the
// opposite test, <=, so at a given time a session is either usable or removable, not both.
std::optional<UserRecord> UserStore::userForSession(std::string_view tokenDigest, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) -> std::optional<UserRecord> {
    const auto row = session.queryOne("SELECT " + std::string(kUserColumns) +
                                          " FROM sessions s JOIN users u ON u.id = s.user_id "
                                          "WHERE s.token_hash = $1 AND s.expires_at > $2",
                                      {std::string(tokenDigest), now});
    if (!row) return std::nullopt;
    return userFromRow(*row);
  });
}

// The digest is the primary key, so at most one row goes. An expired session answers false and
// stays for removeExpiredSessions.
bool UserStore::removeSession(std::string_view tokenDigest, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    return session.execute("DELETE FROM sessions WHERE token_hash = $1 AND expires_at > $2",
                           {std::string(tokenDigest), now}) > 0;
  });
}

std::int64_t UserStore::removeExpiredSessions(std::int64_t now) {
  return _database.transaction(
      [&](SqlSession& session) { return session.execute("DELETE FROM sessions WHERE expires_at <= $1", {now}); });
}

}  // namespace zv::server
