/*
 * Answers each call on the secrets map with a future that is already settled when it is returned.
 * The failure text is checked before the map is touched, so a failing write or remove leaves the
 * stored values as they were.
 */
#include "core/platform/secure_storage.h"

#include <exception>
#include <utility>

namespace zv {
namespace {

// The error travels inside the future, so callers meet it there and not as an exception from the
// call itself.
template <typename T>
Future<T> failed(const std::string& error) {
  Completer<T> result;
  result.fail(std::make_exception_ptr(SecureStorageError(error)));
  return result.future();
}

}  // namespace

Future<std::optional<std::string>> MemorySecureStorage::read(std::string key) {
  if (_failure) return failed<std::optional<std::string>>(*_failure);
  Completer<std::optional<std::string>> result;
  auto it = _values.find(key);
  result.complete(it == _values.end() ? std::nullopt : std::optional<std::string>(it->second));
  return result.future();
}

Future<void> MemorySecureStorage::write(std::string key, std::string value) {
  if (_failure) return failed<void>(*_failure);
  _values[std::move(key)] = std::move(value);
  Completer<void> result;
  result.complete();
  return result.future();
}

Future<void> MemorySecureStorage::remove(std::string key) {
  if (_failure) return failed<void>(*_failure);
  if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
  Completer<void> result;
  result.complete();
  return result.future();
}

}  // namespace zv
