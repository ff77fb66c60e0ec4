#pragma once

#include <QSettings>

#include <memory>

#include "core/platform/preferences.h"

namespace zv {

// Preferences kept by QSettings. Values written by an earlier run come back as text on some
// platforms, so typed reads convert where the text allows it. A settings file cannot tell an empty
// or one-entry list from other values, so lists are kept as a JSON array in a byte value, which
// every settings format hands back as bytes.
class QtPreferences final : public Preferences {
 public:
  // The user's settings for "ZephynVantor".
  QtPreferences();
  // A settings file of its own (tests, tools).
  explicit QtPreferences(const QString& iniFile);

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
  void clear() override;

 private:
  std::unique_ptr<QSettings> _settings;
};

}  // namespace zv
