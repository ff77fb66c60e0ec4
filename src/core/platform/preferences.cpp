/*
 * Keeps the process-wide preferences store in one replaceable slot and implements the in-memory
 * store that fills it at first. The in-memory getters share the header's get<T>, so a value comes
 * back only as the type it was stored with, and a later set replaces both value and type.
 */
#include "core/platform/preferences.h"

#include <utility>

namespace zv {
namespace {

// The function-local static is built on first use, so a caller running during static
// initialisation still finds a store.
std::shared_ptr<Preferences>& installedPreferences() {
  static std::shared_ptr<Preferences> preferences = std::make_shared<MemoryPreferences>();
  return preferences;
}

}  // namespace

Preferences& Preferences::instance() { return *installedPreferences(); }

// Null installs a fresh, empty MemoryPreferences, so instance() can always dereference the slot.
// Keep the returned pointer for as long as references to the old store are in use.
std::shared_ptr<Preferences> Preferences::setInstance(std::shared_ptr<Preferences> preferences) {
  return std::exchange(installedPreferences(),
                       preferences ? std::move(preferences) : std::make_shared<MemoryPreferences>());
}

std::optional<std::string> MemoryPreferences::getString(std::string_view key) const { return get<std::string>(key); }
std::optional<std::int64_t> MemoryPreferences::getInt(std::string_view key) const { return get<std::int64_t>(key); }
std::optional<double> MemoryPreferences::getDouble(std::string_view key) const { return get<double>(key); }
std::optional<bool> MemoryPreferences::getBool(std::string_view key) const { return get<bool>(key); }
std::optional<std::vector<std::string>> MemoryPreferences::getStringList(std::string_view key) const {
  return get<std::vector<std::string>>(key);
}
void MemoryPreferences::setString(std::string_view key, std::string_view value) {
  _values.insert_or_assign(std::string(key), std::string(value));
}
// Stored as a 64-bit integer and never converted: after setInt("a", 3), getDouble("a") is nullopt,
// not 3.0.
void MemoryPreferences::setInt(std::string_view key, std::int64_t value) {
  _values.insert_or_assign(std::string(key), value);
}
void MemoryPreferences::setDouble(std::string_view key, double value) {
  _values.insert_or_assign(std::string(key), value);
}
void MemoryPreferences::setBool(std::string_view key, bool value) { _values.insert_or_assign(std::string(key), value); }
void MemoryPreferences::setStringList(std::string_view key, const std::vector<std::string>& value) {
  _values.insert_or_assign(std::string(key), value);
}
bool MemoryPreferences::contains(std::string_view key) const { return _values.find(key) != _values.end(); }
void MemoryPreferences::remove(std::string_view key) {
  auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
}

}  // namespace zv
