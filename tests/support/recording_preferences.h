#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "core/platform/preferences.h"

namespace zv::test {

// A preferences store in memory that counts the writes of each key, tells `onWrite` before each
// one, and, while `refuseWrites` is set, throws on every write of a value and keeps what it held,
// as a store on a full or locked disk would. Reads always work.
class RecordingPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(std::string_view key) const override { return _store.getString(key); }
  std::optional<std::int64_t> getInt(std::string_view key) const override { return _store.getInt(key); }
  std::optional<double> getDouble(std::string_view key) const override { return _store.getDouble(key); }
  std::optional<bool> getBool(std::string_view key) const override { return _store.getBool(key); }
  std::optional<std::vector<std::string>> getStringList(std::string_view key) const override {
    return _store.getStringList(key);
  }
  void setString(std::string_view key, std::string_view value) override {
    wrote(key);
    _store.setString(key, value);
  }
  void setInt(std::string_view key, std::int64_t value) override {
    wrote(key);
    _store.setInt(key, value);
  }
  void setDouble(std::string_view key, double value) override {
    wrote(key);
    _store.setDouble(key, value);
  }
  void setBool(std::string_view key, bool value) override {
    wrote(key);
    _store.setBool(key, value);
  }
  void setStringList(std::string_view key, const std::vector<std::string>& value) override {
    wrote(key);
    _store.setStringList(key, value);
  }
  bool contains(std::string_view key) const override { return _store.contains(key); }
  void remove(std::string_view key) override { _store.remove(key); }
  void clear() override { _store.clear(); }

  // Writes that reached the store (refused ones are not counted).
  int writes(std::string_view key) const {
    const auto it = _writes.find(key);
    return it == _writes.end() ? 0 : it->second;
  }
  void forgetWrites() { _writes.clear(); }

  bool refuseWrites = false;
  std::function<void(std::string_view key)> onWrite;

 private:
  void wrote(std::string_view key) {
    if (onWrite) onWrite(key);
    if (refuseWrites) throw std::runtime_error("settings file is read-only");
    ++_writes[std::string(key)];
  }

  MemoryPreferences _store;
  std::map<std::string, int, std::less<>> _writes;
};

}  // namespace zv::test
