#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "game/ai/ai_personality.h"

namespace zv {

// The catalogue of computer-opponent personalities that ship with the game, by id. Start-up and
// the opponent choosers fill it once with `loadAll`, before any match starts; from then on it is
// only read, so matches on several threads may share it. Rule code never reaches the process-wide
// instance: whoever sets up a match hands it the catalogue (or just the chosen personality).
class AIPersonalityManager {
 public:
  using PersonalityMap = tsl::ordered_map<std::string, AIPersonalityRef>;

  // The personality files, loaded in this order. The Fool comes last, after the fixed arcana
  // list, so the first enabled personality (the fallback for an unknown id) stays the Magician.
  static constexpr std::array<std::string_view, 23> kPersonalityIds = {
      "arcana_01_the_magician",   "arcana_02_the_high_priestess",
      "arcana_03_the_empress",    "arcana_04_the_emperor",
      "arcana_05_the_hierophant", "arcana_06_the_lovers",
      "arcana_07_the_chariot",    "arcana_08_strength",
      "arcana_09_the_hermit",     "arcana_10_wheel_of_fortune",
      "arcana_11_justice",        "arcana_12_the_hanged_man",
      "arcana_13_death",          "arcana_14_temperance",
      "arcana_15_the_devil",      "arcana_16_the_tower",
      "arcana_17_the_star",       "arcana_18_the_moon",
      "arcana_19_the_sun",        "arcana_20_judgement",
      "arcana_21_the_world",      "arcana_eris",
      "arcana_00_the_fool",
  };

  // "assets/ai_personalities/<id>.json".
  static std::string assetPath(std::string_view id);

  // An empty, unloaded catalogue. The game uses the one `instance`; tests and tools may make their own.
  AIPersonalityManager() = default;
  AIPersonalityManager(const AIPersonalityManager&) = delete;  // one catalogue per process; a copy would drift
  AIPersonalityManager& operator=(const AIPersonalityManager&) = delete;

  // The process-wide catalogue, created empty on first use. Read-only after start-up: loaded once
  // before any match starts and only read afterwards, from any thread.
  static AIPersonalityManager& instance();
  // The same catalogue as a shared read-only handle, for handing to whoever sets up a match.
  static std::shared_ptr<const AIPersonalityManager> sharedInstance();
  // Tests: installs `manager` as the process-wide catalogue; null installs a fresh, empty one.
  // References to the old one must not be used afterwards.
  static void setInstance(std::shared_ptr<AIPersonalityManager> manager);

  // Loads every personality file through the process-wide asset bundle, one after another, once
  // per run: a later call only reports the count. A file that is missing, not JSON or not a
  // valid personality is reported and skipped. Never fails.
  Task<void> loadAll();
  bool isLoaded() const { return _loaded; }

  // The enabled personalities, in catalogue order: what the opponent choosers offer.
  std::vector<AIPersonalityRef> enabled() const;
  // Null when no loaded personality has that id; loads nothing.
  AIPersonalityRef getPersonality(std::string_view id) const;
  // Every stored personality, disabled ones included, in catalogue order.
  const PersonalityMap& all() const { return _personalities; }

 private:
  // Reads, decodes and stores one file under the id inside it (a later file of the same id
  // replaces the record and keeps its place). Fails with the read, decoding or format error.
  Task<void> loadPersonalityFromAsset(std::string path);
  // A pass that failed outside the per-file step still leaves a playable catalogue: the built-in
  // default beside whatever was stored.
  void storeFallback(std::string_view error);

  PersonalityMap _personalities;
  bool _loaded = false;
};

}  // namespace zv
