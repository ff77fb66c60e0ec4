/*
 * Fills one VfxDatabase from an empty in-memory asset bundle and pins the effects it registers by
 * itself: play lengths, one complete definition, shared layer values, screen effects, sound ids
 * and gradients. The tests share that static database, which is loaded before the first of them
 * runs, and they only read it. Most checks gather the names of the layers or effects that match a
 * predicate and compare the whole set, so a new effect that departs from a shared value fails as
 * surely as a changed one. The last check sends each definition through JSON text and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

// The built-in catalogue as the game registers it with no definition files present.
class BuiltInEffects : public ::testing::Test {
 protected:
  // GoogleTest calls this once per suite, so it runs for BuiltInEffects and again for the
  // parameterised suite derived from it. Both use the same static database, and a second
  // initialize() leaves a filled database as it is.
  static void SetUpTestSuite() {
    // The bundle has to be in place before initialize(), which reads the definition files through
    // it. With nothing in it every file fails to load, and only the built-ins are left.
    AssetBundle::setInstance(std::make_shared<MemoryAssetBundle>());
    log::ScopedCapture quiet;
    VirtualScheduler scheduler;
    runToCompletion(scheduler, database().initialize());
    // Clears the process-wide bundle so that later suites do not load their files through this
    // empty one.
    AssetBundle::setInstance(nullptr);
  }
  static VfxDatabase& database() {
    // Built on first use and kept until the process ends, so references into it hold across tests
    // and suites.
    static VfxDatabase instance;
    return instance;
  }
  // The reference is used after the local pointer is gone, so it relies on the database holding on
  // to the definition. An unknown id throws with its name, which fails the test instead of
  // dereferencing null.
  static const VfxDefinition& effect(const std::string& id) {
    const auto definition = database().getVfx(id);
    if (!definition) throw std::runtime_error("no built-in " + id);
    return *definition;
  }
  // "<effect>/<layer>" for every layer that passes `test`.
  template <typename Test>
  static std::set<std::string> layersWhere(Test test) {
    // A set sorts its entries, so the expected lists can be written in any order, and a mismatch
    // prints the effect and layer concerned.
    std::set<std::string> out;
    for (const auto& [id, definition] : database().allVfx()) {
      for (const auto& layer : definition->layers)
        if (test(layer)) out.insert(id + "/" + layer.id);
    }
    return out;
  }
  // Works like layersWhere, but the predicate sees the whole definition and the result holds plain
  // effect ids.
  template <typename Test>
  static std::set<std::string> effectsWhere(Test test) {
    std::set<std::string> out;
    for (const auto& [id, definition] : database().allVfx())
      if (test(*definition)) out.insert(id);
    return out;
  }
};

struct PlayLength {
  const char* id;
  // The expected calculatedDuration(), in seconds.
  double seconds;
  // GoogleTest finds this friend by argument-dependent lookup and prints the id in its messages
  // instead of the raw bytes of the struct.
  friend void PrintTo(const PlayLength& c, std::ostream* out) { *out << c.id; }
};

class BuiltInPlayLength : public BuiltInEffects, public ::testing::WithParamInterface<PlayLength> {};

// The play length is the greatest delay plus duration among the layers. For dark_bolt the layers
// end at 0.3, 0.2 + 0.4 = 0.6 and 0.6 + 0.4 = 1.0, which gives 1.0. An effect such as
// default_damage tells the two values apart: it plays for 0.3 while its totalDuration stays at
// 1.0.
TEST_P(BuiltInPlayLength, IsTheLatestLayerEndNotTheTotalDuration) {
  const auto& definition = effect(GetParam().id);
  // Compared with a tolerance because sums of decimal fractions such as 0.2 + 0.4 are not exact in
  // binary.
  EXPECT_NEAR(definition.calculatedDuration(), GetParam().seconds, 1e-9);
  EXPECT_DOUBLE_EQ(definition.totalDuration, 1.0);
  EXPECT_TRUE(definition.requiresTarget);
}

// The fifty entries match the number of built-ins that the database tests count. Each id also
// becomes the test's name, so it has to be unique and made of letters, digits and underscores. A
// new built-in is not picked up here by itself; it needs its own entry.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, BuiltInPlayLength,
    ::testing::Values(
        PlayLength{"default_damage", 0.3}, PlayLength{"default_heal", 0.5}, PlayLength{"default_projectile", 0.4},
        PlayLength{"dark_bolt", 1.0}, PlayLength{"holy_light", 1.1}, PlayLength{"shadow_nova", 2.3},
        PlayLength{"attack_slash", 0.25}, PlayLength{"attack_stab", 0.2}, PlayLength{"attack_crush", 0.3},
        PlayLength{"attack_fire", 0.4}, PlayLength{"attack_ice", 0.35}, PlayLength{"attack_arrow", 0.45},
        PlayLength{"attack_ranged_arrow", 0.55}, PlayLength{"attack_magic_bolt", 0.7},
        PlayLength{"attack_melee_strike", 0.3}, PlayLength{"summon_white", 0.8}, PlayLength{"summon_black", 0.8},
        PlayLength{"summon_neutral", 0.6}, PlayLength{"socket_trigger_white", 0.65},
        PlayLength{"socket_trigger_black", 0.65}, PlayLength{"socket_trigger_neutral", 0.7},
        PlayLength{"socket_trigger", 0.3}, PlayLength{"zephyn_severance", 0.6}, PlayLength{"planar_swap", 0.5},
        PlayLength{"socket_destroy", 0.5}, PlayLength{"execute_gleam", 0.3}, PlayLength{"target_indicator", 0.5},
        PlayLength{"attack_windup", 0.4}, PlayLength{"damage_received", 0.25}, PlayLength{"movement_step", 0.3},
        PlayLength{"movement_trail", 0.4}, PlayLength{"movement_destination", 0.6},
        PlayLength{"ability_cast_white", 0.5}, PlayLength{"ability_cast_black", 0.5},
        PlayLength{"ability_cast_neutral", 0.5}, PlayLength{"ability_heal_small", 0.5},
        PlayLength{"ability_heal_large", 0.7}, PlayLength{"ability_heal_beam", 0.8},
        PlayLength{"ability_heal_projectile", 0.9}, PlayLength{"ability_buff", 0.7}, PlayLength{"ability_debuff", 0.7},
        PlayLength{"freeze_projectile", 1.6}, PlayLength{"freeze_apply", 1.1}, PlayLength{"ability_damage_small", 0.4},
        PlayLength{"ability_damage_large", 0.6}, PlayLength{"ability_damage_beam", 0.65},
        PlayLength{"ability_damage_projectile", 0.75}, PlayLength{"ability_drain", 0.9},
        PlayLength{"ability_aoe_damage", 0.6}, PlayLength{"ability_aoe_heal", 0.8}),
    [](const auto& info) { return std::string(info.param.id); });

// The expected value is read from JSON by the same reader that the definition files go through.
// Fields left out of the text, such as blend or easing, therefore take the reader's defaults, and
// the built-in has to agree with those too.
TEST_F(BuiltInEffects, DarkBoltIsBuiltWithEveryValue) {
  const auto expected = VfxDefinition::fromJson(parseJson(R"({
    "id": "dark_bolt", "name": "Dark Bolt", "description": "Shadow energy projectile",
    "tags": ["spell", "black", "damage", "projectile"], "requires_source": true,
    "layers": [
      {"id": "cast_aura", "category": "aura", "style": "shadow", "delay": 0, "duration": 0.3,
       "colors": [{"color": "#FF4B0082"}, {"color": "#FF8B008B", "position": 0.5}, {"color": "#FF000000", "position": 1}],
       "aura_radius": 30, "aura_pulse": 4, "sfx_id": "dark_cast"},
      {"id": "projectile", "category": "projectile", "style": "shadow", "motion": "linear", "delay": 0.2,
       "duration": 0.4, "colors": ["#FF4B0082", "#FF8B008B"], "projectile_speed": 500, "projectile_rotation": 720,
       "particles": {"count": 8, "lifetime": 0.3, "speed": 50, "speed_variance": 20, "size": 4, "gravity": 0,
                     "emit_shape": "point", "emit_spread": 30, "fade_out": 0.5},
       "sfx_id": "dark_projectile"},
      {"id": "impact", "category": "impact", "style": "shadow", "delay": 0.6, "duration": 0.4,
       "colors": ["#FF4B0082", "#FF000000"], "impact_radius": 35, "impact_grow": true,
       "particles": {"count": 20, "lifetime": 0.5, "speed": 150, "speed_variance": 50, "size": 6, "gravity": 50,
                     "emit_shape": "circle", "size_over_life": 0},
       "screen": {"flash": true, "flash_color": "#FF4B0082", "flash_intensity": 0.2, "flash_duration": 0.1},
       "sfx_id": "dark_impact"}]})"));
  // Relies on the equality operator of VfxDefinition, so a field that the operator did not compare
  // would not be checked here.
  EXPECT_EQ(effect("dark_bolt"), expected);
}

// Each check names the complete set of exceptions to one shared value. An effect that departs from
// it on purpose has to be added to the matching set.
TEST_F(BuiltInEffects, TheCatalogueKeepsItsSharedValuesWithTheFewNamedExceptions) {
  // A colour stop counts as soon as its position is not 0. The cast aura has stops at 0, 0.5 and
  // 1, while colours written as plain strings, like those of the dark_bolt projectile, stay at 0.
  EXPECT_EQ(layersWhere([](const VfxLayer& l) {
              for (const auto& stop : l.colors)
                if (stop.position != 0.0) return true;
              return false;
            }),
            (std::set<std::string>{"dark_bolt/cast_aura"}));
  EXPECT_EQ(layersWhere([](const VfxLayer& l) { return l.motion != VfxMotion::none; }),
            (std::set<std::string>{"dark_bolt/projectile"}));
  EXPECT_EQ(layersWhere([](const VfxLayer& l) { return l.scale != 1.0; }),
            (std::set<std::string>{"shadow_nova/charge"}));
  EXPECT_EQ(layersWhere([](const VfxLayer& l) { return l.rotation != 0.0; }),
            (std::set<std::string>{"attack_slash/slash_arc", "attack_melee_strike/strike_swing"}));
  // The set above only shows that a rotation is present, so the two angles are pinned separately.
  EXPECT_DOUBLE_EQ(effect("attack_slash").layers[0].rotation, -45.0);
  EXPECT_DOUBLE_EQ(effect("attack_melee_strike").layers[0].rotation, -30.0);
  // One differing field is enough to put a layer in the set, and the failure message then names
  // that layer. The last condition also rules out a layer that would end at or before time zero.
  EXPECT_TRUE(layersWhere([](const VfxLayer& l) {
                return l.blend != VfxBlend::additive || l.easing != VfxEasing::easeOut || l.loop || l.loopCount != 0 ||
                       l.anchor != "target" || l.spriteSheet || l.frameCount || l.frameRate || l.projectileHoming ||
                       l.auraRotation || l.delay + l.duration <= 0.0;
              }).empty());
  // Layers without particles are passed over. The dark_bolt text above leaves out these five
  // values, so the reader's defaults have to be the same numbers.
  EXPECT_TRUE(layersWhere([](const VfxLayer& l) {
                if (!l.particles) return false;
                const auto& p = *l.particles;
                return p.lifetimeVariance != 0.2 || p.sizeVariance != 2.0 || p.rotationVariance != 0.0 ||
                       p.drag != 0.0 || p.fadeIn != 0.1;
              }).empty());
}

// Both flags are compared as full sets, so setting one on a further effect fails just as clearing
// one does.
TEST_F(BuiltInEffects, SourceAndAreaFlagsAreSetWhereTheEffectTravelsOrSpreads) {
  EXPECT_EQ(effectsWhere([](const VfxDefinition& d) { return d.requiresSource; }),
            (std::set<std::string>{"default_projectile", "dark_bolt", "holy_light", "attack_arrow",
                                   "attack_ranged_arrow", "attack_magic_bolt", "attack_melee_strike",
                                   "ability_heal_beam", "ability_heal_projectile", "freeze_projectile",
                                   "ability_damage_beam", "ability_damage_projectile", "ability_drain"}));
  EXPECT_EQ(effectsWhere([](const VfxDefinition& d) { return d.isAreaEffect; }),
            (std::set<std::string>{"shadow_nova", "ability_aoe_damage", "ability_aoe_heal"}));
  // Only the number of effects without a description is fixed. Giving one a description while
  // another loses its own would keep the count at 21.
  EXPECT_EQ(effectsWhere([](const VfxDefinition& d) { return !d.description; }).size(), 21u);
}

// Flashes and shakes are gathered separately because a layer may have either or both: attack_crush
// only shakes, dark_bolt only flashes, and the shadow_nova explosion does both.
TEST_F(BuiltInEffects, ScreenEffectsFlashAndShakeOnlyWhereTheHitIsMeantToBeFelt) {
  const auto flashes = layersWhere([](const VfxLayer& l) { return l.screen && l.screen->flash; });
  const auto shakes = layersWhere([](const VfxLayer& l) { return l.screen && l.screen->shake; });
  EXPECT_EQ(flashes, (std::set<std::string>{"dark_bolt/impact", "shadow_nova/explosion",
                                            "socket_trigger_white/flip_flash", "socket_trigger_black/flip_flash",
                                            "socket_trigger/activate_flash", "zephyn_severance/severance_flash",
                                            "planar_swap/portal_flash", "socket_destroy/destroy_flash",
                                            "execute_gleam/execute_flash", "ability_aoe_damage/aoe_ring"}));
  EXPECT_EQ(shakes,
            (std::set<std::string>{"shadow_nova/explosion", "attack_crush/crush_impact", "damage_received/hit_flash",
                                   "ability_damage_large/damage_explosion", "ability_aoe_damage/aoe_ring"}));
  // The inequality keeps the flash switch and its colour together: a flashing layer must name a
  // colour, and a layer that only shakes must not.
  EXPECT_TRUE(layersWhere([](const VfxLayer& l) {
                return l.screen && (l.screen->flash != l.screen->flashColor.has_value() || l.screen->vignette ||
                                    l.screen->chromatic || l.screen->shakeFrequency != 30.0);
              }).empty());
  // Reads the second layer's screen settings without a check, so the order of the layers in
  // shadow_nova matters here.
  const auto& nova = *effect("shadow_nova").layers[1].screen;
  // Colours are packed with alpha in the top byte, so 0xFF4B0082 is opaque.
  EXPECT_EQ(nova.flashColor, 0xFF4B0082u);
  EXPECT_DOUBLE_EQ(nova.flashIntensity, 0.4);
  EXPECT_DOUBLE_EQ(nova.flashDuration, 0.15);
  EXPECT_DOUBLE_EQ(nova.shakeIntensity, 8.0);
  EXPECT_DOUBLE_EQ(nova.shakeDuration, 0.3);
}

// The set folds repeated uses of a sound into one entry. Only the names are compared: without
// definition files the database holds no sounds that they could resolve to.
TEST_F(BuiltInEffects, LayersNameOnlyTheCataloguesSoundIds) {
  std::set<std::string> sounds;
  for (const auto& [id, definition] : database().allVfx())
    for (const auto& layer : definition->layers)
      if (layer.sfxId) sounds.insert(*layer.sfxId);
  EXPECT_EQ(sounds,
            (std::set<std::string>{
                "arrow_hit",   "arrow_whoosh", "crush_hit",     "dark_cast",   "dark_impact",   "dark_projectile",
                "fire_burst",  "heal_sparkle", "holy_beam",     "ice_crack",   "shadow_charge", "shadow_explosion",
                "slash_swing", "stab_thrust",  "summon_arcane", "summon_dark", "summon_holy",   "ice_cast",
                "ice_whoosh",  "ice_shatter",  "ice_freeze"}));
}

// Both kinds of fade end with alpha 0 and differ in the colour bits. 0x00FF4444 keeps the red of
// 0xFFFF4444, so a per-channel blend changes only the opacity, while a blend towards 0x00000000
// also darkens on the way.
TEST_F(BuiltInEffects, FadesEndInTransparentBlackOrTheLayersOwnColour) {
  EXPECT_EQ(effect("movement_step").layers[0].gradientColors(), (std::vector<Argb>{0xFF8B7355, 0x00000000}));
  EXPECT_EQ(effect("movement_trail").layers[0].gradientColors(), (std::vector<Argb>{0xFF44AAFF, 0x00000000}));
  EXPECT_EQ(effect("default_damage").layers[0].gradientColors(), (std::vector<Argb>{0xFFFF4444, 0x00FF4444}));
  EXPECT_EQ(effect("default_heal").layers[0].gradientColors(), (std::vector<Argb>{0xFF44FF44, 0x0044FF44}));
  EXPECT_EQ(effect("default_projectile").layers[0].gradientColors(), (std::vector<Argb>{0xFF8844FF, 0x008844FF}));
  EXPECT_EQ(effect("shadow_nova").layers[0].gradientColors(), (std::vector<Argb>{0xFF4B0082, 0x004B0082}));
}

// The definition is dumped to text and parsed again rather than handed over as a JSON value, so
// numbers have to survive printing as well. Any field that the writer leaves out must come back as
// the reader's default, or the comparison fails.
TEST_F(BuiltInEffects, EveryBuiltInSurvivesItsOwnWriterAndReader) {
  for (const auto& [id, definition] : database().allVfx()) {
    EXPECT_EQ(VfxDefinition::fromJson(parseJson(definition->toJson().dump())), *definition) << id;
  }
}

}  // namespace
}  // namespace zv
