#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/async/completer.h"

namespace zv {

// The platform's store of secrets refused or failed an operation; the text is its reason.
class SecureStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Key-value storage for secrets (the login token and the user id), kept by the system's keychain
// and never in clear. Operations are asynchronous and fail with SecureStorageError.
class SecureStorage {
 public:
  virtual ~SecureStorage() = default;

  // Nullopt when nothing is stored under `key`.
  virtual Future<std::optional<std::string>> read(std::string key) = 0;
  virtual Future<void> write(std::string key, std::string value) = 0;
  // Removing a key that holds nothing succeeds.
  virtual Future<void> remove(std::string key) = 0;
};

// Secrets in memory, for tests and for the account service until the app installs the keychain.
// Every operation settles at once;
// failWith makes the following ones fail instead, changing nothing.
class MemorySecureStorage final : public SecureStorage {
 public:
  Future<std::optional<std::string>> read(std::string key) override;
  Future<void> write(std::string key, std::string value) override;
  Future<void> remove(std::string key) override;

  // Nullopt lets operations succeed again.
  void failWith(std::optional<std::string> error) { _failure = std::move(error); }
  const std::map<std::string, std::string, std::less<>>& values() const { return _values; }
  bool contains(std::string_view key) const { return _values.find(key) != _values.end(); }

 private:
  std::map<std::string, std::string, std::less<>> _values;
  std::optional<std::string> _failure;
};

}  // namespace zv
