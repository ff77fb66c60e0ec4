/*
 * Wraps libsodium's argon2id text hashes at one cost fixed on construction. `hash` makes the text
 * to store, `verify` checks a password against it, and `needsRehash` tells when a stored text
 * should be replaced.
 */
#include "server/security/password_hasher.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace zv::server {

PasswordHashCost PasswordHashCost::interactive() {
  return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::minimal() {
  return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

// `_decoy` is hashed with `_cost`, so `_cost` must stay declared before it. Construction therefore
// spends one full hash and may throw as `hash` does.
PasswordHasher::PasswordHasher(PasswordHashCost cost) : _cost(cost), _decoy(hash("decoy password")) {}

std::string PasswordHasher::hash(std::string_view password) const {
  std::array<char, crypto_pwhash_argon2id_STRBYTES> text{};
  if (crypto_pwhash_argon2id_str(text.data(), password.data(), password.size(), _cost.operations, _cost.memoryBytes) !=
      0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return std::string(text.data());
}

bool PasswordHasher::verify(std::string_view hash, std::string_view password) const {
  // The library reads a terminated text of at most its own size.
  if (hash.size() >= crypto_pwhash_argon2id_STRBYTES) return false;
  // A string_view need not end in a zero, which the library's C string parameter requires.
  const std::string stored(hash);
  return crypto_pwhash_argon2id_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(std::string_view hash) const {
  if (hash.size() >= crypto_pwhash_argon2id_STRBYTES) return true;
  const std::string stored(hash);
  // Nonzero covers both a different cost and a text the library cannot read.
  return crypto_pwhash_argon2id_str_needs_rehash(stored.c_str(), _cost.operations, _cost.memoryBytes) != 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const { (void)verify(_decoy, password); }

}  // namespace zv::server
