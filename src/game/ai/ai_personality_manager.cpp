/*
 * Keeps the process-wide catalogue of computer opponents and fills it from JSON assets. A load
 * walks the fixed id list, turns each id into an asset path, and reads, parses and stores one
 * record per file, so a broken file is logged and passed over. Only a failure outside that
 * per-file step stores the built-in default. Lookups afterwards hand out shared pointers to the
 * stored records and never trigger a load.
 */
#include "game/ai/ai_personality_manager.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace zv {
namespace {

constexpr std::string_view kAiPersonalityManagerTag = "[AIPersonalityManager]";

// Every catalogue line goes through here: developer console lines, not the decision log.
void report(log::Level level, std::string_view message) {
  log::write(level, fmt::format("{} {}", kAiPersonalityManagerTag, message));
}

// The catalogue keeps no stack traces; the second error line says so rather than go missing.
void reportFailure(std::string_view what, std::string_view error) {
  report(log::Level::Error, fmt::format("ERROR loading {}: {}", what, error));
  report(log::Level::Error, "Stack trace: (not recorded)");
}

// Returns the slot itself by reference, so callers can fill or replace the installed catalogue. It
// holds null until the first use.
std::shared_ptr<AIPersonalityManager>& installedManager() {
  static std::shared_ptr<AIPersonalityManager> manager;
  return manager;
}

}  // namespace

std::string AIPersonalityManager::assetPath(std::string_view id) {
  return fmt::format("assets/ai_personalities/{}.json", id);
}

AIPersonalityManager& AIPersonalityManager::instance() {
  auto& manager = installedManager();
  if (!manager) manager = std::make_shared<AIPersonalityManager>();
  return *manager;
}

std::shared_ptr<const AIPersonalityManager> AIPersonalityManager::sharedInstance() {
  // Called for its side effect: it fills the slot, so the handle returned below is never null.
  instance();
  return installedManager();
}

void AIPersonalityManager::setInstance(std::shared_ptr<AIPersonalityManager> manager) {
  // A handle obtained earlier from sharedInstance() keeps the replaced catalogue alive; a plain
  // reference from instance() does not.
  installedManager() = manager ? std::move(manager) : std::make_shared<AIPersonalityManager>();
}

Task<void> AIPersonalityManager::loadAll() {
  if (_loaded) {
    report(log::Level::Info, fmt::format("Already loaded {} personalities", _personalities.size()));
    co_return;
  }
  try {
    report(log::Level::Info, "Loading AI personalities...");
    _personalities.clear();
    std::vector<std::string> paths;
    paths.reserve(kPersonalityIds.size());
    for (const auto id : kPersonalityIds) paths.push_back(assetPath(id));
    report(log::Level::Info, fmt::format("Found {} personality files", paths.size()));

    for (const auto& path : paths) {
      // A broken file costs only itself; the rest of the catalogue still loads.
      try {
        co_await loadPersonalityFromAsset(path);
      } catch (const std::exception& e) {
        reportFailure(path, e.what());
      } catch (...) {
        reportFailure(path, "unknown error");
      }
    }

    // Marks that the pass has run, not that every file succeeded. If 2 of the 23 files fail, the
    // other 21 stay and a later call does not retry the two.
    _loaded = true;
    report(log::Level::Info, fmt::format("Loaded {} personalities:", _personalities.size()));
    for (const auto& [id, personality] : _personalities) {
      report(log::Level::Info, fmt::format("  - {}: {} ({})", id, personality->character.name,
                                           personality->enabled ? "enabled" : "disabled"));
    }
  } catch (const std::exception& e) {
    storeFallback(e.what());
  } catch (...) {
    storeFallback("unknown error");
  }
}

// The path is taken by value so the coroutine frame owns its text.
Task<void> AIPersonalityManager::loadPersonalityFromAsset(std::string path) {
  const auto text = AssetBundle::instance().loadText(path);
  if (!text) throw std::runtime_error(fmt::format("Unable to load asset: {}", path));
  const Json document = parseJson(*text);
  if (!document.is_object()) throw JsonTypeError("personality file", "", "map", jsonKindName(document));
  auto personality = std::make_shared<const AIPersonality>(AIPersonality::fromJson(document));
  // The id and name are copied first because the pointer is moved into the map before the log line
  // needs them.
  const std::string id = personality->id;
  const std::string name = personality->character.name;
  _personalities.insert_or_assign(id, std::move(personality));
  report(log::Level::Info, fmt::format("Loaded: {} ({})", id, name));
  co_return;
}

void AIPersonalityManager::storeFallback(std::string_view error) {
  reportFailure("personalities", error);
  // Adds to the map without clearing it, so records stored before the failure stay available.
  _personalities.insert_or_assign("default",
                                  std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality()));
  _loaded = true;
}

std::vector<AIPersonalityRef> AIPersonalityManager::enabled() const {
  std::vector<AIPersonalityRef> out;
  for (const auto& [id, personality] : _personalities)
    if (personality->enabled) out.push_back(personality);
  return out;
}

AIPersonalityRef AIPersonalityManager::getPersonality(std::string_view id) const {
  const auto it = _personalities.find(std::string(id));
  return it == _personalities.end() ? nullptr : it->second;
}

}  // namespace zv
