#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::server {

// How much work and memory one password hash costs. The stored hash names its own cost, so a
// change of cost still verifies old hashes and upgrades them at the next login.
struct PasswordHashCost {
  std::uint64_t operations = 0;
  std::size_t memoryBytes = 0;

  // libsodium's interactive level: what the service uses.
  static PasswordHashCost interactive();
  // The least argon2id allows, for test suites that register many accounts.
  static PasswordHashCost minimal();
};

// Passwords hashed with argon2id (libsodium's crypto_pwhash_str): a random salt per hash, the
// algorithm and its cost stored in the hash text. Passwords are never kept or logged.
class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordHashCost cost);

  // Throws std::runtime_error when the memory for the hash cannot be had.
  std::string hash(std::string_view password) const;
  bool verify(std::string_view hash, std::string_view password) const;
  // Whether `hash` was made at another cost than this hasher's (or is no argon2id hash).
  bool needsRehash(std::string_view hash) const;
  // Spends the time of one verification without a stored hash, so that an unknown name takes as
  // long to refuse as a wrong password.
  void verifyNothing(std::string_view password) const;

 private:
  PasswordHashCost _cost;
  std::string _decoy;
};

}  // namespace zv::server
