#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"

namespace zv {

class AssetBundle;

// The player-facing texts of the screens, looked up by key ("app.title", "splash.loading") in the
// localisation assets. English is the only language and the fallback of every lookup. A key the
// assets lack shows as the key itself, so a missing text is visible on screen, and it is logged the
// first time it is asked for.
class Localization {
 public:
  static constexpr std::string_view kFolder = "assets/i18n";
  static constexpr std::string_view kFallbackLocale = "en";

  // App-only: the texts the screens show, loaded once at start-up.
  static Localization& instance();

  static std::vector<std::string> supportedLocales() { return {std::string(kFallbackLocale)}; }

  // Texts from one object: a key maps to its text; a nested object adds its keys under
  // "<outer key>.", so {"splash": {"loading": ...}} gives "splash.loading". Values that are not text
  // are logged and left out; `source` names the file in those lines.
  static Localization fromJson(const Json& texts, std::string_view source = "texts");

  // Reads "assets/i18n/<locale>.json" for a supported locale, else the English file. A missing or
  // unreadable file is logged and leaves no texts (every lookup then shows its key). True when the
  // file was read.
  bool load(const AssetBundle& assets, std::string_view locale = kFallbackLocale);

  // The text of `key`, or the key itself when there is none.
  std::string text(std::string_view key) const;
  bool has(std::string_view key) const { return _texts.contains(std::string(key)); }
  std::size_t size() const { return _texts.size(); }
  const std::string& locale() const { return _locale; }

 private:
  void addTexts(const Json& object, const std::string& prefix, std::string_view source);

  std::string _locale = std::string(kFallbackLocale);
  tsl::ordered_map<std::string, std::string> _texts;
  // Keys already reported missing; lookups happen on the app's thread only.
  mutable std::set<std::string, std::less<>> _reportedMissing;
};

}  // namespace zv
