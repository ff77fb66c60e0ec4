/*
 * Holds the catalogue of visual effects and sounds, filled from JSON asset files and built-in
 * registrations and read by id. The process-wide database starts empty; initialize loads the
 * effect files, then the sound files, then the built-ins. Each file is read element by element
 * through loadDefinitionFile into registerVfx or registerSfx, and a bad file costs a warning, not
 * the start-up. Lookups hand out shared, immutable definitions, with null for an unknown id, and
 * the karma and size lookups try a neutral or small effect before giving up. The audio
 * controller's default sound lookup is also installed here.
 */
#include "vfx/vfx_database.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "audio/audio_controller.h"
#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace zv {
namespace {

// A function-local static exists from its first use, so it does not depend on the order in which
// source files initialise their globals.
std::unique_ptr<VfxDatabase>& installedDatabase() {
  static std::unique_ptr<VfxDatabase> database;
  return database;
}

template <typename Map>
typename Map::mapped_type lookup(const Map& map, std::string_view id) {
  const auto it = map.find(std::string(id));
  return it == map.end() ? nullptr : it->second;
}

// Reads one definition file: every element of its `listKey` list, in order, handed to `store`.
// A failure anywhere ends this file only; what was stored before it stays.
template <typename Definition, typename Store>
void loadDefinitionFile(std::string_view path, const char* listKey, std::string_view kind, Store store) {
  try {
    const auto text = AssetBundle::instance().loadText(path);
    // A missing asset is turned into an exception so that it ends in the same warning as a file
    // that cannot be parsed.
    if (!text) throw std::runtime_error("asset not found");
    const Json document = parseJson(*text);
    // A document that is no object, or has no such list, counts as holding no definitions and
    // gives no warning.
    if (!document.is_object()) return;
    const auto list = document.find(listKey);
    if (list == document.end() || !list->is_array()) return;
    const std::string fileRecord = std::string(kind) + " file";
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& element = (*list)[i];
      const std::string elementPath = std::string(listKey) + "[" + std::to_string(i) + "]";
      if (!element.is_object()) throw JsonTypeError(fileRecord, elementPath, "map", jsonKindName(element));
      // Adds the file kind and the element's place to the error, such as "effects[2]" for the
      // third effect. If that one is bad in a list of five, the first two stay registered and the
      // last two are not read.
      try {
        store(Definition::fromJson(element));
      } catch (const JsonTypeError& e) {
        throw e.nestedIn(fileRecord, elementPath);
      }
    }
  } catch (const std::exception& e) {
    log::warning("[VfxDatabase] Could not load {} file {}: {}", kind, path, e.what());
  }
}

SfxPlayback playbackOf(const SfxDefinition& definition) {
  // The values are matched by position, so their order has to follow the fields of SfxPlayback.
  return SfxPlayback{definition.id,    definition.assetPath,     definition.volume,
                     definition.pitch, definition.pitchVariance, definition.loop};
}

// The game's sounds are defined here: an audio controller without a lookup of its own plays what
// the process-wide database holds.
[[maybe_unused]] const bool kSoundsFromTheEffectDatabase = [] {
  // Runs while globals are initialised, before any definition is loaded. The lookup asks for the
  // instance on each call, so it follows a reset and sees sounds registered later.
  AudioController::setDefaultSfxLookup([](std::string_view id) -> std::optional<SfxPlayback> {
    const auto definition = VfxDatabase::instance().getSfx(id);
    if (!definition) return std::nullopt;
    return playbackOf(*definition);
  });
  return true;
}();

}  // namespace

VfxDatabase& VfxDatabase::instance() {
  auto& database = installedDatabase();
  if (!database) database = std::make_unique<VfxDatabase>();
  return *database;
}

// The new database is empty and not initialised. References to the old one become invalid, while
// definitions already handed out live on through their shared pointers.
void VfxDatabase::resetInstance() { installedDatabase() = std::make_unique<VfxDatabase>(); }

Task<void> VfxDatabase::initialize() {
  // A later call returns at once and does not read the files again, even if the first attempt
  // failed.
  if (_initialized) co_return;
  log::info("[VfxDatabase] Initializing VFX database...");
  try {
    loadVfxDefinitions();
    loadSfxDefinitions();
    registerBuiltInEffects();
    _initialized = true;
    log::info("[VfxDatabase] VFX database initialized: {} VFX, {} SFX", _effects.size(), _sounds.size());
  } catch (const std::exception& e) {
    log::error("[VfxDatabase] ERROR initializing VFX database: {}", e.what());
  }
  // Marked initialised even after a failure: start-up goes on with whatever the catalogue holds.
  _initialized = true;
}

void VfxDatabase::loadVfxDefinitions() {
  for (const auto path : kEffectFiles) {
    loadDefinitionFile<VfxDefinition>(path, "effects", "VFX", [this](VfxDefinition definition) {
      // Copied before the move below, because the log line still needs the id.
      const std::string id = definition.id;
      registerVfx(std::move(definition));
      log::info("[VfxDatabase] Loaded VFX: {}", id);
    });
  }
}

void VfxDatabase::loadSfxDefinitions() {
  for (const auto path : kSoundFiles) {
    loadDefinitionFile<SfxDefinition>(path, "sounds", "SFX", [this](SfxDefinition definition) {
      const std::string id = definition.id;
      registerSfx(std::move(definition));
      log::info("[VfxDatabase] Loaded SFX: {}", id);
    });
  }
}

void VfxDatabase::registerVfx(VfxDefinition definition) {
  std::string id = definition.id;
  // A repeated id replaces the earlier entry, so the last registration wins; holders of the old
  // definition keep it unchanged. The id is copied out first, as `definition` is moved from in the
  // same call.
  _effects.insert_or_assign(std::move(id), std::make_shared<const VfxDefinition>(std::move(definition)));
}

void VfxDatabase::registerSfx(SfxDefinition definition) {
  std::string id = definition.id;
  _sounds.insert_or_assign(std::move(id), std::make_shared<const SfxDefinition>(std::move(definition)));
}

std::shared_ptr<const VfxDefinition> VfxDatabase::getVfx(std::string_view id) const { return lookup(_effects, id); }

std::shared_ptr<const SfxDefinition> VfxDatabase::getSfx(std::string_view id) const { return lookup(_sounds, id); }

std::shared_ptr<const VfxDefinition> VfxDatabase::getSummonEffect(std::string_view karma) const {
  if (auto own = getVfx("summon_" + std::string(karma))) return own;
  return getVfx("summon_neutral");
}

std::shared_ptr<const VfxDefinition> VfxDatabase::getAbilityCastEffect(std::string_view karma) const {
  // Without a karma there is no name to build, so the neutral effect is taken directly.
  if (karma.empty()) return getVfx("ability_cast_neutral");
  if (auto own = getVfx("ability_cast_" + std::string(karma))) return own;
  return getVfx("ability_cast_neutral");
}

std::shared_ptr<const VfxDefinition> VfxDatabase::getHealEffect(std::string_view size) const {
  // "beam" is looked up as "ability_heal_beam"; if that is missing, the small heal is returned,
  // and null only if that is missing too.
  if (auto own = getVfx("ability_heal_" + std::string(size))) return own;
  return getVfx("ability_heal_small");
}

std::shared_ptr<const VfxDefinition> VfxDatabase::getDamageEffect() const { return getVfx("ability_damage_small"); }

}  // namespace zv
