#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/builtin_effect_ids.h"
#include "support/test_paths.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

// Every effect id the engine plays by a fixed name or as a default when a card names none.
const std::vector<std::string> kEffectsTheEnginePlays = {
    // socket cards triggering, by karma
    "socket_trigger_white",
    "socket_trigger_black",
    "socket_trigger_neutral",
    // summons: by karma without a summon configuration, the configured default, structures and tokens
    "summon_white",
    "summon_black",
    "summon_neutral",
    "summon_default",
    "summon_structure",
    "summon_portal_black",
    // a unit given up as a summon's tribute
    "sacrifice_unit",
    // deaths and level ups; a tile upgrade broken by an attack
    "death_fade",
    "unit_death",
    "level_up_white",
    "level_up_black",
    "level_up_neutral",
    // attacks: the default melee and projectile types, and the hit on the defender
    "attack_slash",
    "attack_generic",
    "damage_received",
    // damage
    "default_damage",
    "explosion_fire",
    "explosion_shadow",
    "fire_nova_impact",
    "meteor_impact",
    "lightning_burst",
    "burst_plague_storm",
    "ability_damage_small",
    "ability_damage_large",
    // healing, shields and protection
    "heal_burst",
    "heal_pulse",
    "ability_heal_small",
    "ability_heal_large",
    "ability_heal_beam",
    "shield_apply",
    "divine_intervention",
    "holy_barrier",
    // buffs, debuffs, dispels and cleanses
    "buff_apply",
    "debuff_apply",
    "ability_debuff",
    "buff_hp_glow",
    "buff_dark",
    "buff_light",
    "dispel_dark",
    "cleanse_light",
    // ability casts by karma, activated abilities and resources
    "ability_cast_white",
    "ability_cast_black",
    "ability_cast_neutral",
    "card_draw_gold",
    "blood_sacrifice",
    "flow_gain_sparkle",
    "equipment_equip",
};

// The database filled from the checkout's own effect and sound files.
class ShippedVfxAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    log::ScopedCapture capture;
    runToCompletion(scheduler, database().initialize());
    loadLog() = capture.texts();
    AssetBundle::setInstance(nullptr);
  }
  static VfxDatabase& database() {
    static VfxDatabase instance;
    return instance;
  }
  static std::vector<std::string>& loadLog() {
    static std::vector<std::string> lines;
    return lines;
  }
};

TEST_F(ShippedVfxAssets, EveryFileLoadsWithoutAFault) {
  for (const auto& line : loadLog()) EXPECT_EQ(line.find("Could not load"), std::string::npos) << line;
  EXPECT_GT(database().allSfx().size(), 0u);
}

TEST_F(ShippedVfxAssets, EveryEffectTheEnginePlaysOrTheCatalogueNamesResolvesToADefinitionWithLayers) {
  std::vector<std::string> named = kEffectsTheEnginePlays;
  named.insert(named.end(), test::builtInEffectIds().begin(), test::builtInEffectIds().end());
  for (const auto& id : named) {
    const auto definition = database().getVfx(id);
    ASSERT_NE(definition, nullptr) << id;
    EXPECT_FALSE(definition->layers.empty()) << id;
    EXPECT_GT(definition->calculatedDuration(), 0.0) << id;
  }
}

TEST_F(ShippedVfxAssets, EverySoundALayerNamesIsDefinedWithAnAudioAsset) {
  for (const auto& [id, definition] : database().allVfx()) {
    for (const auto& layer : definition->layers) {
      if (!layer.sfxId) continue;
      const auto sound = database().getSfx(*layer.sfxId);
      ASSERT_NE(sound, nullptr) << id << "/" << layer.id << " names " << *layer.sfxId;
      EXPECT_EQ(sound->assetPath.rfind("assets/audio/", 0), 0u) << sound->id;
    }
  }
}

TEST_F(ShippedVfxAssets, NoFileDefinitionIsHiddenBehindABuiltIn) {
  // A file definition of an always-registered built-in id would never be seen; the fallbacks
  // are the only built-ins a file may restyle.
  VfxDatabase builtInsOnly;
  AssetBundle::setInstance(std::make_shared<MemoryAssetBundle>());
  {
    log::ScopedCapture quiet;
    VirtualScheduler scheduler;
    runToCompletion(scheduler, builtInsOnly.initialize());
  }
  AssetBundle::setInstance(nullptr);
  const std::set<std::string> fallbacks = {"default_damage", "default_heal", "default_projectile"};
  const std::string loaded = "[VfxDatabase] Loaded VFX: ";
  std::set<std::string> fromFiles;
  for (const auto& line : loadLog()) {
    if (line.rfind(loaded, 0) != 0) continue;
    const std::string id = line.substr(loaded.size());
    EXPECT_TRUE(fromFiles.insert(id).second) << id << " is defined twice";
    EXPECT_TRUE(fallbacks.contains(id) || builtInsOnly.getVfx(id) == nullptr) << id;
  }
  EXPECT_EQ(database().allVfx().size(), builtInsOnly.allVfx().size() + fromFiles.size());
}

}  // namespace
}  // namespace zv
