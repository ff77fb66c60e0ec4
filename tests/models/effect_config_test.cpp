/*
 * Tests how the effect configuration records are read from JSON and written back. Two
 * parameterised suites run over tables of documents: one compares what a minimal document becomes
 * after reading and writing, the other compares the path named by the error when a member is
 * missing or has the wrong type. Function templates wrap each record type in a std::function, so
 * that a single table can hold rows of different types. Separate tests then cover key order, unset
 * members and a full round trip.
 */
#include "models/effect_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;
using test::typeErrorPath;

// Each configuration record read from its smallest valid document is written back with every key,
// the reader's defaults filled in, in table order.
struct MinimalCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters GoogleTest accepts there, such as letters and digits.
  const char* name;
  std::function<Json(const Json&)> readAndWrite;
  const char* document;
  const char* written;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in messages
  // instead of the bytes of the struct.
  friend void PrintTo(const MinimalCase& c, std::ostream* out) { *out << c.name; }
};

// Hides the record type behind a common signature, which lets one table list different records. R
// needs a static fromJson and a toJson.
template <typename R>
std::function<Json(const Json&)> readAndWrite() {
  return [](const Json& json) { return R::fromJson(json).toJson(); };
}

class ConfigDefaults : public ::testing::TestWithParam<MinimalCase> {};

TEST_P(ConfigDefaults, MinimalDocumentIsWrittenBackWithEveryKeyAndItsDefault) {
  const MinimalCase& c = GetParam();
  // Compares serialised text, so the order of keys counts and 1.0 differs from 1. The expected
  // document is parsed and dumped as well, which removes the line breaks and indentation it has in
  // the table.
  EXPECT_EQ(c.readAndWrite(parseJson(c.document)).dump(), parseJson(c.written).dump());
}

// Members without a value are written as null, not left out: {"type":"pay_gold"} comes back with
// amount 1, is_cost true and params null. Defaults belong to each record, so a missing "params" is
// null for EffectCost but an empty object for EffectCondition.
INSTANTIATE_TEST_SUITE_P(
    Records, ConfigDefaults,
    ::testing::Values(
        MinimalCase{"AbilityVFXConfig", readAndWrite<AbilityVFXConfig>(), "{}",
                    R"({"castEffectId":null,"targetEffectId":null,"useProjectile":false,"delayMs":null,
                        "scale":null,"colorTint":null})"},
        MinimalCase{"ProjectileConfig", readAndWrite<ProjectileConfig>(), R"({"type":"arrow"})",
                    R"({"type":"arrow","travel_speed":1000,"trail_vfx_id":null,"homing":false,
                        "homing_strength":0.5,"arc_height":0,"impact_vfx_id":null,"impact_sfx_id":null,
                        "sprite_id":null,"scale":1.0,"rotation":"face_direction","spin_speed":null,
                        "piercing":false,"max_pierce":null})"},
        MinimalCase{"EffectSFXConfig", readAndWrite<EffectSFXConfig>(), R"({"sfx_id":"boom"})",
                    R"({"sfx_id":"boom","volume":0.8,"delay_ms":0,"random_pitch":false,"pitch_variance":0.1,
                        "pitch":null,"positional":true})"},
        MinimalCase{"EffectVFXConfig", readAndWrite<EffectVFXConfig>(), R"({"vfx_id":"flash","duration_ms":300})",
                    R"({"vfx_id":"flash","duration_ms":300,"spawn_point":"target","scale":1.0,
                        "custom_position":null,"delay_ms":0,"follow_target":false,"params":null})"},
        MinimalCase{"EffectCost", readAndWrite<EffectCost>(), R"({"type":"pay_gold"})",
                    R"({"type":"pay_gold","amount":1,"is_cost":true,"params":null})"},
        MinimalCase{"EffectCondition", readAndWrite<EffectCondition>(), R"({"type":"hp_below"})",
                    R"({"type":"hp_below","params":{},"description":null})"},
        MinimalCase{"StatModTemplate", readAndWrite<StatModTemplate>(), R"({"stat_changes":{"atk":2}})",
                    R"({"stat_changes":{"atk":2},"duration_type":"turn_based","duration_value":null,
                        "stackable":false,"stack_type":"replace","max_stacks":null,"category":null,
                        "display_name":null,"icon_id":null})"},
        MinimalCase{"ConditionalValue", readAndWrite<ConditionalValue>(), "{}",
                    R"({"condition":null,"value":null,"else_value":null,"description":null})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each document breaks one member; the error names that member's path.
struct EffectConfigFailureCase {
  // Used as the test's name suffix, under the same naming rules as in MinimalCase.
  const char* name;
  std::function<void(const Json&)> read;
  const char* document;
  const char* path;
  friend void PrintTo(const EffectConfigFailureCase& c, std::ostream* out) { *out << c.name; }
};

// Like readAndWrite, but drops the record, since these rows are only about the error raised while
// reading.
template <typename R>
std::function<void(const Json&)> reader() {
  return [](const Json& json) { R::fromJson(json); };
}

class ConfigFailures : public ::testing::TestWithParam<EffectConfigFailureCase> {};

TEST_P(ConfigFailures, ABrokenMemberFailsTheRecordNamingTheMember) {
  const EffectConfigFailureCase& c = GetParam();
  // Parsed outside the callable, so that only an error from reading the record is compared with
  // the expected path.
  const Json document = parseJson(c.document);
  EXPECT_EQ(typeErrorPath([&] { c.read(document); }), c.path);
}

// A missing required key is reported under its own name, and a nested member with a dotted path
// such as "custom_position.y". Stat changes have to be written as integers: 2.0 and 1e2 are
// refused although their values are whole. In the row with atk 1 and def 1.5 the path names def,
// the entry that fails.
INSTANTIATE_TEST_SUITE_P(
    Records, ConfigFailures,
    ::testing::Values(
        EffectConfigFailureCase{"VfxWithoutDuration", reader<EffectVFXConfig>(), R"({"vfx_id":"flash"})",
                                "duration_ms"},
        EffectConfigFailureCase{"VfxPositionText", reader<EffectVFXConfig>(),
                                R"({"vfx_id":"f","duration_ms":1,"custom_position":{"x":1.5,"y":"up"}})",
                                "custom_position.y"},
        EffectConfigFailureCase{"VfxPositionNull", reader<EffectVFXConfig>(),
                                R"({"vfx_id":"f","duration_ms":1,"custom_position":{"x":null}})", "custom_position.x"},
        EffectConfigFailureCase{"StatChangeWithFraction", reader<StatModTemplate>(),
                                R"({"stat_changes":{"atk":1,"def":1.5}})", "stat_changes.def"},
        EffectConfigFailureCase{"StatChangeWrittenAsReal", reader<StatModTemplate>(), R"({"stat_changes":{"atk":2.0}})",
                                "stat_changes.atk"},
        EffectConfigFailureCase{"StatChangeWithExponent", reader<StatModTemplate>(), R"({"stat_changes":{"atk":1e2}})",
                                "stat_changes.atk"},
        EffectConfigFailureCase{"StatChangeNull", reader<StatModTemplate>(), R"({"stat_changes":{"atk":null}})",
                                "stat_changes.atk"},
        EffectConfigFailureCase{"StatModsWithoutChanges", reader<StatModTemplate>(), R"({"stackable":true})",
                                "stat_changes"},
        EffectConfigFailureCase{"ProjectileWithoutType", reader<ProjectileConfig>(), R"({"homing":true})", "type"},
        EffectConfigFailureCase{"ProjectileSpeedAsText", reader<ProjectileConfig>(),
                                R"({"type":"a","travel_speed":"fast"})", "travel_speed"},
        EffectConfigFailureCase{"SoundVolumeAsFlag", reader<EffectSFXConfig>(), R"({"sfx_id":"a","volume":true})",
                                "volume"},
        EffectConfigFailureCase{"CostParamsAsList", reader<EffectCost>(), R"({"type":"pay_gold","params":[]})",
                                "params"},
        EffectConfigFailureCase{"ConditionWithoutType", reader<EffectCondition>(), R"({"params":{}})", "type"},
        EffectConfigFailureCase{"AbilityVfxProjectileAsText", reader<AbilityVFXConfig>(), R"({"useProjectile":"yes"})",
                                "useProjectile"}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys are given in an order that is not alphabetical, so a map that sorted them would yield
// atk, def, speed and fail.
TEST(StatModTemplate, KeepsStatChangesInAuthoredOrder) {
  const auto mods = readRecord<StatModTemplate>(R"({"stat_changes":{"speed":-1,"atk":3,"def":0}})");
  EXPECT_EQ(test::keysOf(json_maps::toJson(mods.statChanges)), (std::vector<std::string>{"speed", "atk", "def"}));
  EXPECT_EQ(mods.statChanges.at("speed"), -1);
}

// Unset here means null: useProjectile has a default, so the second map contains it as false
// although the document leaves it out. That document lists its keys in another order to show that
// the output order is fixed by the record.
TEST(AbilityVFXConfig, VfxConfigMapLeavesUnsetMembersOut) {
  const auto onlyProjectile = readRecord<AbilityVFXConfig>(R"({"useProjectile":true})");
  EXPECT_EQ(onlyProjectile.toVfxConfigMap().dump(), R"({"useProjectile":true})");
  EXPECT_TRUE(onlyProjectile.hasSettings());

  const auto full = readRecord<AbilityVFXConfig>(
      R"({"colorTint":"#ff0000","scale":1.5,"delayMs":200,"targetEffectId":"heal_hit","castEffectId":"heal_cast"})");
  EXPECT_EQ(full.toVfxConfigMap().dump(),
            R"({"castEffectId":"heal_cast","targetEffectId":"heal_hit","useProjectile":false,"delayMs":200,)"
            R"("scale":1.5,"colorTint":"#ff0000"})");
}

// Writing useProjectile as false equals leaving it out, so it does not count as a setting, while a
// scale alone is enough.
TEST(AbilityVFXConfig, AConfigurationWithNothingSetCountsAsNone) {
  EXPECT_FALSE(readRecord<AbilityVFXConfig>("{}").hasSettings());
  EXPECT_FALSE(readRecord<AbilityVFXConfig>(R"({"useProjectile":false})").hasSettings());
  EXPECT_TRUE(readRecord<AbilityVFXConfig>(R"({"scale":2})").hasSettings());
}

TEST(EffectVFXConfig, RoundTripKeepsCustomPositionAndParams) {
  // The duration has a fraction to show that it is cut to 400, not refused as a fractional stat
  // change would be. The position lists y before x to check that its order is kept.
  const auto vfx = readRecord<EffectVFXConfig>(
      R"({"vfx_id":"burst","duration_ms":400.9,"custom_position":{"y":-0.5,"x":2},"params":{"color":[1,2,3]}})");
  EXPECT_EQ(vfx.durationMs, 400);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(vfx.customPosition.has_value());
  EXPECT_EQ(test::keysOf(json_maps::toJson(*vfx.customPosition)), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(test::roundTrip(vfx), vfx);
}

}  // namespace
}  // namespace zv
