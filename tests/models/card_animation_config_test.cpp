/*
 * Pins how a card's animation settings are read from JSON and written back. Two document forms
 * exist: a nested one with a record per event, and a flat one of plain effect ids such as
 * "attack_vfx"; the keys present decide which applies, and the writer answers in the nested form
 * for both. The tests pass JSON text through the reader and then check single fields or the exact
 * dumped text, so key order and number spelling matter as much as values. Wrong types inside a
 * record fail the whole reading, while a record key holding something other than an object counts
 * as absent.
 */
#include "models/card_animation_config.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

// Goes through the throwing reader, so a document with a wrongly typed member raises JsonTypeError
// out of the calling test.
CardAnimationConfig read(const char* text) { return CardAnimationConfig::fromJson(parseJson(text)); }

TEST(CardAnimationConfig, NothingOrAnEmptyObjectIsTheEmptyConfiguration) {
  // A missing value, a JSON null and an empty object all have to end in the same state, so callers
  // need no check of their own before reading.
  EXPECT_TRUE(CardAnimationConfig::fromJson(std::optional<Json>{}).isEmpty());
  EXPECT_TRUE(CardAnimationConfig::fromJson(Json(nullptr)).isEmpty());
  EXPECT_TRUE(read("{}").isEmpty());
  // Unset records are left out rather than written as null, which is why nothing but the braces
  // remains.
  EXPECT_EQ(read("{}").toJson().dump(), "{}");
}

TEST(CardAnimationConfig, ANestedAttackTakesItsDefaultsAndIsWrittenBackInFull) {
  const auto config = read(R"({"attack": {"vfx_id": "attack_slash"}})");
  ASSERT_TRUE(config.attack.has_value());
  // The document gives no duration, so 250 comes from the reader. The writer then spells it out,
  // and a document once written no longer depends on the default.
  EXPECT_EQ(config.attack->durationMs, 250);
  EXPECT_FALSE(config.attack->projectile.has_value());
  EXPECT_EQ(config.toJson().dump(), R"({"attack":{"vfx_id":"attack_slash","duration_ms":250}})");
}

struct FormCase {
  const char* name;
  const char* document;
  const char* written;  // the configuration written back
  // GoogleTest finds this through argument-dependent lookup and prints the case by its name;
  // without it a failure would show the raw bytes of the struct.
  friend void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }
};

class CardAnimationForm : public ::testing::TestWithParam<FormCase> {};

// Comparing the rewritten text shows a wrong choice of form at once, since records then go missing
// or appear that the other form would have ignored.
TEST_P(CardAnimationForm, IsChosenByTheKeysPresent) {
  EXPECT_EQ(read(GetParam().document).toJson().dump(), GetParam().written);
}

// Keys such as "tether" or "ability" do not select the nested form by themselves: alone they leave
// the document flat, the flat form does not know them, and the result is empty. "death" does
// select it, even with the value 3: that record stays absent, the tether beside it is now read,
// and "attack_vfx" is ignored. In the flat form only ids come from the document, so durations,
// speed and spawn delay are fixed values, and a null such as "impact_sfx" counts as not given.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardAnimationForm,
    ::testing::Values(
        // A text under "projectile" selects neither form's record: the flat attack is all there is.
        FormCase{"ProjectileTextStaysFlat", R"({"projectile": "bolt", "attack_vfx": "attack_slash"})",
                 R"({"attack":{"vfx_id":"attack_slash","duration_ms":250}})"},
        FormCase{"LevelUpAloneIsFlat", R"({"level_up": {"vfx_id": "x"}})", "{}"},
        FormCase{"TetherAloneIsFlat", R"({"tether": {"vfx_id": "x"}})", "{}"},
        FormCase{"ManifestAttacksAloneIsFlat", R"({"manifest_attacks": {"fire": {"vfx_id": "x"}}})", "{}"},
        FormCase{"AbilityAloneIsFlat", R"({"ability": {"activated": {"vfx_id": "x"}}})", "{}"},
        FormCase{"AnyValueOfANestedKeySelectsNested",
                 R"({"death": 3, "tether": {"vfx_id": "t"}, "attack_vfx": "ignored"})",
                 R"({"tether":{"vfx_id":"t","duration_ms":500,"stagger_ms":80}})"},
        FormCase{"ImpactObjectSelectsNested", R"({"impact": {"vfx_id": "boom"}, "cast_vfx": "ignored"})",
                 R"({"impact":{"vfx_id":"boom","duration_ms":400}})"},
        FormCase{"FlatRecordsTakeFixedValues",
                 R"({"cast_vfx": "c", "cast_sfx": "cs", "projectile_vfx": "p", "impact_vfx": "i",
                     "summon_vfx": "s", "death_vfx": "d", "death_sfx": "ds", "status_vfx": "st", "impact_sfx": null})",
                 R"({"casting":{"vfx_id":"c","sfx_id":"cs","duration_ms":300},)"
                 R"("projectile":{"vfx_id":"p","speed":500.0},"impact":{"vfx_id":"i","duration_ms":400},)"
                 R"("summon":{"vfx_id":"s","duration_ms":600,"spawn_delay_ms":400},)"
                 R"("death":{"vfx_id":"d","sfx_id":"ds","duration_ms":500},"status_vfx":"st"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardAnimationConfig, APassiveLoopsUnlessToldOtherwise) {
  const auto config = read(R"({"passive": {"vfx_id": "x"}})");
  ASSERT_TRUE(config.passive.has_value());
  EXPECT_TRUE(config.passive->loop);
  // The loop flag is written even when it equals its default, unlike the flash intensity further
  // down.
  EXPECT_EQ(config.toJson()["passive"].dump(), R"({"vfx_id":"x","loop":true})");
  EXPECT_FALSE(read(R"({"passive": {"vfx_id": "x", "loop": false}})").passive->loop);
}

struct FlashCase {
  const char* text;
  std::optional<Argb> read;
  const char* written;  // null: no "screen_flash" key
  // Streaming a null char pointer is undefined and an empty text would print as nothing, so both
  // are replaced by a word.
  friend void PrintTo(const FlashCase& c, std::ostream* out) { *out << (c.text && *c.text ? c.text : "empty"); }
};

class ImpactScreenFlash : public ::testing::TestWithParam<FlashCase> {};

TEST_P(ImpactScreenFlash, ReadsSixOrEightDigitsAndWritesTheOpaqueColour) {
  Json object = parseJson(R"({"vfx_id": "i"})");
  // The case text is itself JSON: with its inner quotes it becomes a string, without them a number
  // or a flag.
  object["screen_flash"] = parseJson(GetParam().text);
  const auto impact = ImpactAnimation::fromJson(object);
  EXPECT_EQ(impact.screenFlash, GetParam().read);
  const Json written = impact.toJson();
  if (GetParam().written == nullptr) {
    EXPECT_FALSE(written.contains("screen_flash"));
  } else {
    EXPECT_EQ(written["screen_flash"], GetParam().written);
    // The alpha is lost on writing: "80FF3300" is read as 0x80FF3300, written as "#ff3300", and
    // comes back as 0xFFFF3300.
    EXPECT_EQ(argbAlpha(*ImpactAnimation::fromJson(written).screenFlash), 0xFFu);
  }
}

// A text with another number of digits, here three or seven, and a value that is no text leave the
// flash unset without an error. A text of the right length with bad digits is different: "#GG3300"
// is refused in the refusal cases below.
INSTANTIATE_TEST_SUITE_P(Texts, ImpactScreenFlash,
                         ::testing::Values(FlashCase{R"("#FF3300")", 0xFFFF3300, "#ff3300"},
                                           FlashCase{R"("80FF3300")", 0x80FF3300, "#ff3300"},
                                           FlashCase{R"("#F30")", std::nullopt, nullptr},
                                           FlashCase{R"("#FF33001")", std::nullopt, nullptr},
                                           FlashCase{"16724736", std::nullopt, nullptr},
                                           FlashCase{"true", std::nullopt, nullptr}),
                         zv::test::printedName);

TEST(CardAnimationConfig, FlashIntensityIsWrittenOnlyWhenItDiffersFromTheDefault) {
  // Leaving out 0.3 loses nothing, because the reader fills in the same value when the key is
  // missing.
  EXPECT_FALSE(read(R"({"impact": {"vfx_id": "i", "screen_flash_intensity": 0.3}})")
                   .toJson()["impact"]
                   .contains("screen_flash_intensity"));
  EXPECT_EQ(read(R"({"impact": {"vfx_id": "i", "screen_flash_intensity": 0.5}})")
                .toJson()["impact"]["screen_flash_intensity"]
                .dump(),
            "0.5");
  EXPECT_EQ(read(R"({"impact": {"vfx_id": "i", "screen_shake": true}})").toJson()["impact"]["screen_shake"], true);
}

TEST(CardAnimationConfig, ATetherWithoutAStaggerWaitsEightyMilliseconds) {
  // The socket is needed here: a tether alone would make the document flat, leave the tether
  // unset, and this line would then dereference an empty optional.
  EXPECT_EQ(read(R"({"socket": {"vfx_id": "s"}, "tether": {"vfx_id": "t"}})").tether->staggerMs, 80);
}

TEST(CardAnimationConfig, ManifestAttacksSkipEntriesThatAreNotObjectsAndFallBackToTheAttack) {
  const auto config = read(R"({"attack": {"vfx_id": "plain"},
                               "manifest_attacks": {"fire": {"vfx_id": "attack_fire", "duration_ms": 300},
                                                    "ice": "attack_ice"}})");
  // "ice" holds a text instead of a record and is skipped, so one entry remains and the lookup for
  // "ice" below falls back to the plain attack.
  ASSERT_EQ(config.manifestAttacks.size(), 1u);
  EXPECT_EQ(config.getAttackForManifest("fire")->vfxId, "attack_fire");
  EXPECT_EQ(config.getAttackForManifest("ice")->vfxId, "plain");
  EXPECT_EQ(config.getAttackForManifest(std::nullopt)->vfxId, "plain");
  // With no entry for the word and no plain attack either, the lookup has nothing to fall back to
  // and answers with an empty optional.
  EXPECT_EQ(read(R"({"death": {"vfx_id": "d"}})").getAttackForManifest("fire"), std::nullopt);
}

TEST(CardAnimationConfig, EveryRecordSurvivesItsWriterAndReaderInTheNestedForm) {
  const auto config = read(R"({
    "casting": {"vfx_id": "c", "sfx_id": "cs", "duration_ms": 120},
    "projectile": {"vfx_id": "p", "speed": 640, "arc_height": 24, "homing": true},
    "impact": {"vfx_id": "i", "screen_shake": true, "screen_flash": "#102030", "screen_flash_intensity": 0.6,
               "duration_ms": 450},
    "summon": {"vfx_id": "s", "duration_ms": 700, "spawn_delay_ms": 100},
    "attack": {"vfx_id": "a", "projectile": {"vfx_id": "ap"}, "duration_ms": 260},
    "death": {"vfx_id": "d", "corpse_vfx_id": "corpse"},
    "level_up": {"vfx_id": "l"},
    "manifest_attacks": {"fire": {"vfx_id": "af"}, "void": {"vfx_id": "av"}},
    "socket": {"vfx_id": "so"}, "trigger": {"vfx_id": "tr", "duration_ms": 90},
    "passive": {"vfx_id": "pa", "loop": false}, "tether": {"vfx_id": "te", "stagger_ms": 40},
    "status_vfx": "sv", "status_sfx": "ss",
    "ability": {"activated": {"vfx_id": "ab", "targets": "enemy", "impact": {"vfx_id": "abi"},
                              "projectile": {"vfx_id": "abp"}}}})");
  const Json written = config.toJson();
  // Equality alone would not notice a member that the reader drops, since it would be missing on
  // both sides; the key list and the dumped texts below cover that.
  EXPECT_EQ(CardAnimationConfig::fromJson(written), config);
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"casting", "projectile", "impact", "summon", "attack", "death", "level_up",
                                            "manifest_attacks", "socket", "trigger", "passive", "tether", "status_vfx",
                                            "status_sfx", "ability"}));
  // Speed and arc height are kept as reals, so 640 in the document is written as 640.0.
  EXPECT_EQ(written["projectile"].dump(), R"({"vfx_id":"p","speed":640.0,"arc_height":24.0,"homing":true})");
  // The document puts the impact before the projectile, yet the writer keeps its own order and
  // adds the default speed and durations.
  EXPECT_EQ(written["ability"]["activated"].dump(),
            R"({"vfx_id":"ab","targets":"enemy","projectile":{"vfx_id":"abp","speed":500.0},)"
            R"("impact":{"vfx_id":"abi","duration_ms":400},"duration_ms":400})");
  EXPECT_EQ(written["death"].dump(), R"({"vfx_id":"d","duration_ms":500,"corpse_vfx_id":"corpse"})");
  EXPECT_EQ(config.manifestAttacks.begin()->first, "fire");
}

struct CardAnimationConfigFailureCase {
  const char* name;
  const char* document;
  friend void PrintTo(const CardAnimationConfigFailureCase& c, std::ostream* out) { *out << c.name; }
};

class CardAnimationRefusal : public ::testing::TestWithParam<CardAnimationConfigFailureCase> {};

TEST_P(CardAnimationRefusal, FailsTheWholeReading) {
  EXPECT_THROW(read(GetParam().document), JsonTypeError);
  std::string error;
  // The same document goes through the reader that does not throw: it must give an empty optional
  // and describe the failure in the error text.
  EXPECT_EQ(CardAnimationConfig::tryFromJson(parseJson(GetParam().document), &error), std::nullopt);
  EXPECT_NE(error.find("Type error in "), std::string::npos) << error;
}

// An integer field refuses 600.0 although it is a whole number. A manifest attack that is an
// object with a bad field fails everything, whereas an entry that is no object is merely skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardAnimationRefusal,
    ::testing::Values(
        CardAnimationConfigFailureCase{"RecordWithoutEffectId", R"({"attack": {"duration_ms": 250}})"},
        CardAnimationConfigFailureCase{"EffectIdThatIsNotText", R"({"death": {"vfx_id": 7}})"},
        CardAnimationConfigFailureCase{"RealForAnInteger", R"({"summon": {"vfx_id": "s", "duration_ms": 600.0}})"},
        CardAnimationConfigFailureCase{"NumberForAText", R"({"attack": {"vfx_id": "a", "sfx_id": 3}})"},
        CardAnimationConfigFailureCase{"TextForAFlag", R"({"passive": {"vfx_id": "p", "loop": "yes"}})"},
        CardAnimationConfigFailureCase{"FlatEffectThatIsNotText", R"({"attack_vfx": 12})"},
        CardAnimationConfigFailureCase{"FlashThatIsNotHex",
                                       R"({"impact": {"vfx_id": "i", "screen_flash": "#GG3300"}})"},
        CardAnimationConfigFailureCase{"BadManifestAttack", R"({"attack": {"vfx_id": "a"}, "manifest_attacks":
                                                          {"fire": {"vfx_id": "f", "duration_ms": "fast"}}})"},
        CardAnimationConfigFailureCase{"StatusEffectThatIsNotText",
                                       R"({"casting": {"vfx_id": "c"}, "status_vfx": 1})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardAnimationConfig, TryingAReadableConfigGivesWhatTheReaderGives) {
  const Json object = parseJson(R"({"trigger": {"vfx_id": "t", "duration_ms": 90}})");
  EXPECT_EQ(CardAnimationConfig::tryFromJson(object), CardAnimationConfig::fromJson(object));
  // Reading nothing gives an empty configuration and not an empty optional, so callers can take an
  // empty optional to mean failure.
  EXPECT_EQ(CardAnimationConfig::tryFromJson(std::nullopt), CardAnimationConfig{});
}

TEST(CardAnimationConfig, ANestedRecordKeyWithANonObjectValueIsSimplyAbsent) {
  // The "attack" and "death" keys keep this document in the nested form, so the unusable values
  // meet the nested reader, which passes over them instead of throwing.
  const auto config = read(R"({"attack": "attack_slash", "death": {"vfx_id": "d"}, "tether": [1],
                               "ability": {"activated": "x"}})");
  EXPECT_FALSE(config.attack.has_value());
  EXPECT_FALSE(config.tether.has_value());
  EXPECT_TRUE(config.ability.empty());
  EXPECT_EQ(config.death->vfxId, "d");
}

}  // namespace
}  // namespace zv
