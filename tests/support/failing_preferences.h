#pragma once

#include <stdexcept>

#include "core/platform/preferences.h"

namespace zv::test {

// A preferences store that cannot be used at all: every read and write throws, as a store whose
// backing file is locked or unreadable would.
class FailingPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(std::string_view) const override { fail(); }
  std::optional<std::int64_t> getInt(std::string_view) const override { fail(); }
  std::optional<double> getDouble(std::string_view) const override { fail(); }
  std::optional<bool> getBool(std::string_view) const override { fail(); }
  std::optional<std::vector<std::string>> getStringList(std::string_view) const override { fail(); }
  void setString(std::string_view, std::string_view) override { fail(); }
  void setInt(std::string_view, std::int64_t) override { fail(); }
  void setDouble(std::string_view, double) override { fail(); }
  void setBool(std::string_view, bool) override { fail(); }
  void setStringList(std::string_view, const std::vector<std::string>&) override { fail(); }
  bool contains(std::string_view) const override { fail(); }
  void remove(std::string_view) override { fail(); }
  void clear() override { fail(); }

 private:
  [[noreturn]] static void fail() { throw std::runtime_error("preferences store unavailable"); }
};

}  // namespace zv::test
