#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zv {

// The key-value preferences store (layout, audio, story and world settings, the catalogue
// version ...). Typed: reading a key stored with another type answers nullopt. The app uses
// Qt's settings store; tests use MemoryPreferences.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<std::string> getString(std::string_view key) const = 0;
  virtual std::optional<std::int64_t> getInt(std::string_view key) const = 0;
  virtual std::optional<double> getDouble(std::string_view key) const = 0;
  virtual std::optional<bool> getBool(std::string_view key) const = 0;
  // A list of texts, kept in its order; an empty list is a stored value, not an absent one.
  virtual std::optional<std::vector<std::string>> getStringList(std::string_view key) const = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual void setInt(std::string_view key, std::int64_t value) = 0;
  virtual void setDouble(std::string_view key, double value) = 0;
  virtual void setBool(std::string_view key, bool value) = 0;
  virtual void setStringList(std::string_view key, const std::vector<std::string>& value) = 0;
  virtual bool contains(std::string_view key) const = 0;
  virtual void remove(std::string_view key) = 0;
  // Removes every key, whoever wrote it.
  virtual void clear() = 0;

  // The process-wide store: in memory until the app installs the persistent one. App-only: the
  // screens' settings; no match reads or writes it. `setInstance` answers the store it replaced.
  static Preferences& instance();
  static std::shared_ptr<Preferences> setInstance(std::shared_ptr<Preferences> preferences);
};

class MemoryPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(std::string_view key) const override;
  std::optional<std::int64_t> getInt(std::string_view key) const override;
  std::optional<double> getDouble(std::string_view key) const override;
  std::optional<bool> getBool(std::string_view key) const override;
  std::optional<std::vector<std::string>> getStringList(std::string_view key) const override;
  void setString(std::string_view key, std::string_view value) override;
  void setInt(std::string_view key, std::int64_t value) override;
  void setDouble(std::string_view key, double value) override;
  void setBool(std::string_view key, bool value) override;
  void setStringList(std::string_view key, const std::vector<std::string>& value) override;
  bool contains(std::string_view key) const override;
  void remove(std::string_view key) override;
  void clear() override { _values.clear(); }

 private:
  using Value = std::variant<std::string, std::int64_t, double, bool, std::vector<std::string>>;
  template <typename T>
  std::optional<T> get(std::string_view key) const {
    auto it = _values.find(key);
    if (it == _values.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  std::map<std::string, Value, std::less<>> _values;
};

}  // namespace zv
