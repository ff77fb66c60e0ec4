/*
 * Loads one JSON file of texts into a flat table and answers lookups from it. load picks the file
 * and replaces the whole object with the one fromJson builds, while addTexts walks nested objects
 * and joins their keys with dots. Until load succeeds, text returns the keys themselves.
 */
#include "services/localization.h"

#include <algorithm>
#include <exception>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"

namespace zv {

Localization& Localization::instance() {
  static Localization texts;
  return texts;
}

Localization Localization::fromJson(const Json& texts, std::string_view source) {
  Localization result;
  if (!texts.is_object()) {
    log::warning("[Localization] {}: not an object of texts", source);
    return result;
  }
  result.addTexts(texts, "", source);
  return result;
}

void Localization::addTexts(const Json& object, const std::string& prefix, std::string_view source) {
  for (const auto& [key, value] : object.items()) {
    const std::string fullKey = prefix + key;
    if (value.is_string()) {
      // Two spellings can give the same full key, as "a.b" does beside "b" nested in "a"; the one
      // visited later replaces the earlier.
      _texts[fullKey] = value.get<std::string>();
    } else if (value.is_object()) {
      addTexts(value, fullKey + ".", source);
    } else {
      log::warning("[Localization] {}: \"{}\" is not a text; left out", source, fullKey);
    }
  }
}

bool Localization::load(const AssetBundle& assets, std::string_view locale) {
  const auto supported = supportedLocales();
  const bool known = std::find(supported.begin(), supported.end(), locale) != supported.end();
  _locale = known ? std::string(locale) : std::string(kFallbackLocale);
  const std::string path = std::string(kFolder) + "/" + _locale + ".json";
  _texts.clear();
  // Emptied with the texts, so a key still missing after a reload is logged again.
  _reportedMissing.clear();
  const auto text = assets.loadText(path);
  if (!text) {
    log::error("[Localization] {} is missing; screens show their text keys", path);
    return false;
  }
  try {
    *this = fromJson(parseJson(*text), path);
    // The assignment above replaced every field, and a fresh object carries the fallback locale,
    // so the chosen one is set again.
    _locale = known ? std::string(locale) : std::string(kFallbackLocale);
  } catch (const std::exception& e) {
    log::error("[Localization] {} is not valid JSON ({}); screens show their text keys", path, e.what());
    return false;
  }
  log::info("[Localization] {} texts for \"{}\"", _texts.size(), _locale);
  return true;
}

std::string Localization::text(std::string_view key) const {
  if (const auto it = _texts.find(std::string(key)); it != _texts.end()) return it->second;
  if (_reportedMissing.find(key) == _reportedMissing.end()) {
    // Remembered so that a screen asking repeatedly logs the key once.
    _reportedMissing.emplace(key);
    log::warning("[Localization] No text for \"{}\"; showing the key", key);
  }
  return std::string(key);
}

}  // namespace zv
