/*
 * Checks how effect and sound definitions are read from JSON and written back. Most tests feed a
 * short JSON text to a fromJson function, then compare single members, the derived duration or the
 * result of toJson. Reading is lenient in some places and strict in others: an absent or null
 * member takes its default, an unknown enumeration word does too, while a value of the wrong kind
 * for a number, flag or text throws JsonTypeError. Tables of named cases cover durations, colour
 * texts and refusals, and the round-trip tests pin the key order and number format of the written
 * form.
 */
#include "vfx/vfx_definition.h"

#include <gtest/gtest.h>

#include <string>

#include "support/param_names.h"
#include "vfx/sfx_definition.h"

namespace zv {
namespace {

// Parsing and reading happen in one call and nothing is caught here, so the refusal tests can
// expect the exception straight from it.
VfxDefinition read(const char* text) { return VfxDefinition::fromJson(parseJson(text)); }

TEST(VfxDefinition, AnEmptyObjectReadsAsTheUnknownEffectThatPlaysForItsTotalDuration) {
  const auto definition = read("{}");
  EXPECT_EQ(definition.id, "unknown");
  EXPECT_EQ(definition.name, "Unknown Effect");
  EXPECT_EQ(definition.description, std::nullopt);
  EXPECT_TRUE(definition.tags.empty());
  EXPECT_TRUE(definition.layers.empty());
  EXPECT_DOUBLE_EQ(definition.totalDuration, 1.0);
  EXPECT_TRUE(definition.requiresTarget);
  EXPECT_FALSE(definition.requiresSource);
  EXPECT_FALSE(definition.isAreaEffect);
  // With no layer to measure, the result comes from the default total of 1.0.
  EXPECT_DOUBLE_EQ(definition.calculatedDuration(), 1.0);
}

// One document and the duration it must give. GoogleTest finds PrintTo by argument lookup, so a
// failure shows the case name and not the raw bytes of the struct.
struct DurationCase {
  const char* name;
  const char* document;
  double expected;
  friend void PrintTo(const DurationCase& c, std::ostream* out) { *out << c.name; }
};

class VfxCalculatedDuration : public ::testing::TestWithParam<DurationCase> {};

// A layer ends at its delay plus its duration, and the latest end wins. The total duration counts
// only when that latest end is zero or there are no layers.
TEST_P(VfxCalculatedDuration, IsTheLatestLayerEndOrElseTheTotalDuration) {
  EXPECT_DOUBLE_EQ(read(GetParam().document).calculatedDuration(), GetParam().expected);
}

// In the first case the layers end at 0.2 + 0.5 = 0.7 and 0 + 0.6 = 0.6, so 0.7 wins even though
// total_duration says 5.0. The looping case stays at 0.4 and not 1.2, because loop_count does not
// multiply the length.
INSTANTIATE_TEST_SUITE_P(
    Cases, VfxCalculatedDuration,
    ::testing::Values(
        DurationCase{
            "LatestEndWins",
            R"({"total_duration": 5.0, "layers": [{"delay": 0.2, "duration": 0.5}, {"delay": 0, "duration": 0.6}]})",
            0.7},
        DurationCase{"ZeroLengthLayersFallBack",
                     R"({"total_duration": 2.5, "layers": [{"delay": 0, "duration": 0}, {"duration": 0}]})", 2.5},
        DurationCase{"LoopingDoesNotLengthen", R"({"layers": [{"duration": 0.4, "loop": true, "loop_count": 3}]})",
                     0.4},
        DurationCase{"NoLayers", R"({"total_duration": 3})", 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

// One colour text and its ARGB value, where nullopt means the text is refused.
struct ColorCase {
  const char* text;
  std::optional<Argb> expected;
  // Empty text would print as nothing, so it is shown as a word.
  friend void PrintTo(const ColorCase& c, std::ostream* out) { *out << (c.text && *c.text ? c.text : "empty"); }
};

class VfxColorText : public ::testing::TestWithParam<ColorCase> {};

// Six digits get an alpha of FF put in front. Every other accepted length is taken as the plain
// hexadecimal value, so a short text ends up with zero alpha.
TEST_P(VfxColorText, ReadsSixDigitsOpaqueAndOtherLengthsAsTheWholeNumber) {
  EXPECT_EQ(VfxColor::parseHexColor(GetParam().text), GetParam().expected) << GetParam().text;
}

// The digits are counted after the hash is dropped, wherever it stands: "FF#8800" leaves the six
// digits FF8800 and becomes 0xFFFF8800. "FFF" is not widened to FFFFFF but gives 0x00000FFF. A
// sign, a letter outside the hexadecimal digits or a text with no digits gives nullopt.
INSTANTIATE_TEST_SUITE_P(Texts, VfxColorText,
                         ::testing::Values(ColorCase{"#FF8800", 0xFFFF8800}, ColorCase{"ff8800", 0xFFFF8800},
                                           ColorCase{"80FF8800", 0x80FF8800}, ColorCase{"#8000ff00", 0x8000FF00},
                                           ColorCase{"00FF00", 0xFF00FF00}, ColorCase{"FFF", 0x00000FFF},
                                           ColorCase{"FF#8800", 0xFFFF8800}, ColorCase{"#zz8800", std::nullopt},
                                           ColorCase{"", std::nullopt}, ColorCase{"#", std::nullopt},
                                           ColorCase{"-FF8800", std::nullopt}),
                         zv::test::printedName);

// A stop may be an object or a bare colour text, and the bare form gets position 0.0. The number,
// the null and the nested list are dropped without an error, so five elements leave two stops.
TEST(VfxLayer, ColourStopsAreReadByKindAndOtherElementsSkipped) {
  const auto layer = VfxLayer::fromJson(
      parseJson(R"({"colors": [{"color": "#112233", "position": 0.5}, "80FF8800", 42, null, [1]]})"));
  ASSERT_EQ(layer.colors.size(), 2u);
  EXPECT_EQ(layer.colors[0], (VfxColor{0xFF112233, 0.5}));
  EXPECT_EQ(layer.colors[1], (VfxColor{0x80FF8800, 0.0}));
  // A single text in place of the list is not treated as one stop; the layer just has no colours.
  EXPECT_TRUE(VfxLayer::fromJson(parseJson(R"({"colors": "#FF0000"})")).colors.empty());
}

// 4294901760 is 0xFFFF0000, so an integer carries its own alpha and no opaque alpha is added. A
// flag or a real number does not throw here; it falls back to white, as a missing colour does.
TEST(VfxColor, AnIntegerIsTheArgbValueAndAnyOtherNonTextIsOpaqueWhite) {
  EXPECT_EQ(VfxColor::fromJson(parseJson(R"({"color": 4294901760})")).color, 0xFFFF0000u);
  EXPECT_EQ(VfxColor::fromJson(parseJson(R"({"color": 8589934591})")).color, 0xFFFFFFFFu);  // low 32 bits
  EXPECT_EQ(VfxColor::fromJson(parseJson(R"({"color": true})")).color, kOpaqueWhite);
  EXPECT_EQ(VfxColor::fromJson(parseJson(R"({"color": 1.5})")).color, kOpaqueWhite);
  EXPECT_EQ(VfxColor::fromJson(parseJson(R"({})")), (VfxColor{kOpaqueWhite, 0.0}));
}

// A stop pads to eight digits, while the screen writes 0x0A1B2C3D as the seven digits "#a1b2c3d".
// That still reads back unchanged, because seven digits are taken as the whole number.
TEST(VfxColor, WritesEightLowercaseDigitsAndTheScreenWritesNoLeadingZeros) {
  EXPECT_EQ(VfxColor({0x0A1B2C3D, 0.25}).toJson().dump(), R"({"color":"#0a1b2c3d","position":0.25})");
  VfxScreenConfig screen;
  screen.flashColor = 0x0A1B2C3D;
  const Json written = screen.toJson();
  EXPECT_EQ(written["flash_color"], "#a1b2c3d");
  EXPECT_EQ(VfxScreenConfig::fromJson(written).flashColor, 0x0A1B2C3Du);
  // An optional colour that was never set leaves no key behind.
  EXPECT_FALSE(written.contains("vignette_color"));
}

// "Fire" and "EaseIn" miss only by their capitals and so take the defaults. The number given for
// category does the same and does not throw, unlike a number given for anchor, which is refused.
TEST(VfxLayer, EnumerationWordsAreCaseSensitiveAndUnknownWordsTakeTheDefault) {
  const auto layer = VfxLayer::fromJson(
      parseJson(R"({"style": "Fire", "blend": "normal", "category": 7, "motion": "orbit", "easing": "EaseIn"})"));
  EXPECT_EQ(layer.style, VfxStyle::custom);
  EXPECT_EQ(layer.blend, VfxBlend::normal);
  EXPECT_EQ(layer.category, VfxCategory::impact);
  EXPECT_EQ(layer.motion, VfxMotion::orbit);
  EXPECT_EQ(layer.easing, VfxEasing::easeOut);
  // The default blend is additive, which shows that the normal blend above was really read from
  // the document.
  EXPECT_EQ(VfxLayer::fromJson(Json::object()).blend, VfxBlend::additive);
}

// Only an anchor other than the target needs a key, so a missing anchor in written JSON can stand
// for the target.
TEST(VfxLayer, TheTargetAnchorIsLeftOutWhenWritten) {
  EXPECT_FALSE(VfxLayer::fromJson(parseJson(R"({"anchor": "target"})")).toJson().contains("anchor"));
  EXPECT_EQ(VfxLayer::fromJson(parseJson(R"({"anchor": "source"})")).toJson()["anchor"], "source");
}

// A lone colour is followed by itself with the alpha cleared: 0xFFFF0000 gives 0x00FF0000 as the
// second entry, a fade to transparent in the same hue. With no colours, opaque white takes the
// place of the lone one. Two or more would need no filling, and three come back as they are, in
// order.
TEST(VfxLayer, GradientColoursAlwaysHoldAtLeastTwoColours) {
  EXPECT_EQ(VfxLayer::fromJson(parseJson(R"({"colors": ["#FFFF0000"]})")).gradientColors(),
            (std::vector<Argb>{0xFFFF0000, 0x00FF0000}));
  EXPECT_EQ(VfxLayer{}.gradientColors(), (std::vector<Argb>{0xFFFFFFFF, 0x00FFFFFF}));
  EXPECT_EQ(VfxLayer{}.primaryColor(), kOpaqueWhite);
  const auto three = VfxLayer::fromJson(parseJson(R"({"colors": ["#110000", "#220000", "#330000"]})"));
  EXPECT_EQ(three.gradientColors(), (std::vector<Argb>{0xFF110000, 0xFF220000, 0xFF330000}));
  EXPECT_EQ(three.primaryColor(), 0xFF110000u);
}

// A document holding one value that must be refused, with the name shown for it in test output.
struct VfxDefinitionRefusalCase {
  const char* name;
  const char* document;
  friend void PrintTo(const VfxDefinitionRefusalCase& c, std::ostream* out) { *out << c.name; }
};

class VfxDefinitionRefusal : public ::testing::TestWithParam<VfxDefinitionRefusalCase> {};

// One bad value deep inside a layer is enough: the exception leaves fromJson, so the caller gets
// no partly filled definition.
TEST_P(VfxDefinitionRefusal, AValueOfTheWrongKindFailsTheWholeDefinition) {
  EXPECT_THROW(read(GetParam().document), JsonTypeError);
}

// An integer member refuses even 12.0, although its value is whole, and 99999999999 is refused
// because it does not fit a 32-bit int. The colour cases mark a border: list elements of another
// kind are skipped, but a text that is not hexadecimal throws. The flash colour must be text,
// whereas the colour of a stop may be an integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, VfxDefinitionRefusal,
    ::testing::Values(
        VfxDefinitionRefusalCase{"ParticleCountAsReal", R"({"layers": [{"particles": {"count": 12.0}}]})"},
        VfxDefinitionRefusalCase{"TotalDurationAsText", R"({"total_duration": "1.0"})"},
        VfxDefinitionRefusalCase{"TagThatIsNotText", R"({"tags": ["a", 3]})"},
        VfxDefinitionRefusalCase{"LoopCountAsReal", R"({"layers": [{"loop_count": 1.5}]})"},
        VfxDefinitionRefusalCase{"FrameCountAsText", R"({"layers": [{"frame_count": "4"}]})"},
        VfxDefinitionRefusalCase{"ColourThatIsNotHex", R"({"layers": [{"colors": ["#GG0000"]}]})"},
        VfxDefinitionRefusalCase{"StopColourThatIsNotHex", R"({"layers": [{"colors": [{"color": "red"}]}]})"},
        VfxDefinitionRefusalCase{"FlashColourAsNumber", R"({"layers": [{"screen": {"flash_color": 16711680}}]})"},
        VfxDefinitionRefusalCase{"ScreenThatIsNotAnObject", R"({"layers": [{"screen": true}]})"},
        VfxDefinitionRefusalCase{"FlagAsText", R"({"requires_source": "yes"})"},
        VfxDefinitionRefusalCase{"AnchorAsNumber", R"({"layers": [{"anchor": 1}]})"},
        VfxDefinitionRefusalCase{"CountOutOfRange", R"({"layers": [{"particles": {"count": 99999999999}}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The path lists members from the root with zero-based indexes, so the fault in the second layer
// appears as layers[1]. A plain EXPECT_THROW would not give access to the path, hence the try
// block.
TEST(VfxDefinition, TheErrorNamesTheFailingMember) {
  try {
    read(R"({"layers": [{}, {"particles": {"count": 12.0}}]})");
    // Reached only if read returned normally, and it ends the test there.
    FAIL() << "expected a type error";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(e.path(), "layers[1].particles.count");
  }
}

// Widening goes one way: 2 is accepted where a real number is expected, while 12.0 is refused
// where an integer is. A null behaves like a missing key, so the count becomes 10.
TEST(VfxDefinition, IntegersAreAcceptedWhereNumbersAreExpectedAndNullTakesTheDefault) {
  const auto definition =
      read(R"({"total_duration": 2, "name": null, "layers": [{"particles": {"speed": 50, "count": null}}]})");
  EXPECT_DOUBLE_EQ(definition.totalDuration, 2.0);
  EXPECT_EQ(definition.name, "Unknown Effect");
  // The check has to stop the test, since the lines below dereference the optional particles.
  ASSERT_TRUE(definition.layers.at(0).particles.has_value());
  EXPECT_DOUBLE_EQ(definition.layers[0].particles->speed, 50.0);
  EXPECT_EQ(definition.layers[0].particles->count, 10);
}

// Layers are filtered and not refused: two of the four elements are objects, so two layers remain.
// Tags are stricter, where one element that is not text throws.
TEST(VfxDefinition, LayersThatAreNotObjectsAreSkippedAndANonListGivesNoLayers) {
  EXPECT_EQ(read(R"({"layers": [1, {"id": "a"}, "b", {"id": "c"}]})").layers.size(), 2u);
  EXPECT_TRUE(read(R"({"layers": {"id": "a"}})").layers.empty());
}

// Sets nearly every member to a value so that a key lost in writing shows up either in the
// equality check or in the key lists.
TEST(VfxDefinition, WritesEveryKeyInOrderAndReadsBackTheSameDefinition) {
  const char* text = R"({
    "id": "storm", "name": "Storm", "description": "d", "tags": ["a"], "total_duration": 2,
    "requires_source": true, "is_area_effect": true,
    "layers": [{
      "id": "l", "category": "beam", "style": "lightning", "motion": "wave", "blend": "screen", "easing": "back",
      "delay": 0.1, "duration": 1, "loop": true, "loop_count": 2, "colors": ["#FF0000", {"color": 255, "position": 1}],
      "opacity": 0.5, "scale": 2, "rotation": 90, "sprite_sheet": "s.png", "frame_count": 4, "frame_rate": 12,
      "particles": {"count": 3, "emit_shape": "star", "emit_spread": 45},
      "screen": {"flash": true, "flash_color": "#FFFFFF", "vignette_color": "00000001"},
      "projectile_speed": 300, "projectile_arc": 20, "projectile_homing": true, "projectile_rotation": 180,
      "impact_radius": 10, "impact_grow": false, "aura_radius": 5, "aura_rotation": 30, "aura_pulse": 2,
      "sfx_id": "zap", "anchor": "source"}]})";
  const auto definition = read(text);
  const Json written = definition.toJson();
  EXPECT_EQ(VfxDefinition::fromJson(written), definition);
  std::vector<std::string> keys;
  // The keys come out in the order they were written, which is the order of the writer and not of
  // the input: the text above puts total_duration before layers, the output puts it after.
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "tags", "layers", "total_duration",
                                            "requires_source", "requires_target", "is_area_effect"}));
  // The input was the integer 2; members held as real numbers are written with a decimal point.
  EXPECT_EQ(written["total_duration"].dump(), "2.0");
  const Json& layer = written["layers"][0];
  std::vector<std::string> layerKeys;
  for (const auto& [key, value] : layer.items()) layerKeys.push_back(key);
  EXPECT_EQ(layerKeys, (std::vector<std::string>{"id",
                                                 "category",
                                                 "style",
                                                 "motion",
                                                 "blend",
                                                 "easing",
                                                 "delay",
                                                 "duration",
                                                 "loop",
                                                 "loop_count",
                                                 "colors",
                                                 "opacity",
                                                 "scale",
                                                 "rotation",
                                                 "sprite_sheet",
                                                 "frame_count",
                                                 "frame_rate",
                                                 "particles",
                                                 "screen",
                                                 "projectile_speed",
                                                 "projectile_arc",
                                                 "projectile_homing",
                                                 "projectile_rotation",
                                                 "impact_radius",
                                                 "impact_grow",
                                                 "aura_radius",
                                                 "aura_rotation",
                                                 "aura_pulse",
                                                 "sfx_id",
                                                 "anchor"}));
  // The integer 255 is 0x000000FF, so the stop is written with its zero alpha padded out to eight
  // digits.
  EXPECT_EQ(layer["colors"][1].dump(), R"({"color":"#000000ff","position":1.0})");
  // The text sets three particle keys; the rest are written with their default values.
  EXPECT_EQ(layer["particles"].size(), 18u);
  EXPECT_EQ(layer["particles"]["count"].dump(), "3");
  // "00000001" has eight digits and so reads as the plain value 1, which the screen then writes
  // without padding.
  EXPECT_EQ(layer["screen"]["vignette_color"], "#1");
}

// An empty layer object still counts as a layer and shows which keys are written regardless of
// input. A new key that is written unconditionally changes the count below.
TEST(VfxDefinition, AnUnsetOptionalMemberIsNotWritten) {
  const Json written = read(R"({"layers": [{}]})").toJson();
  EXPECT_FALSE(written.contains("description"));
  EXPECT_EQ(written["layers"][0].size(), 14u);  // the always-written keys only
}

// Sounds follow the same reading rules as effects: "UI" in capitals falls back to impact, and the
// integer 1 is accepted as a volume but refused as a flag. All keys are written even when the
// input gave only three, with the volume as 1.0.
TEST(SfxDefinition, ReadsDefaultsAndWritesAllThirteenKeysAsReals) {
  const auto sound = SfxDefinition::fromJson(parseJson(R"({"category": "ui", "volume": 1, "asset_path": "a.ogg"})"));
  EXPECT_EQ(sound.id, "unknown");
  EXPECT_EQ(sound.name, "Unknown Sound");
  EXPECT_EQ(sound.category, SfxCategory::ui);
  EXPECT_DOUBLE_EQ(sound.maxDistance, 500.0);
  EXPECT_EQ(SfxDefinition::fromJson(Json::object()).assetPath, "");
  EXPECT_EQ(SfxDefinition::fromJson(parseJson(R"({"category": "UI"})")).category, SfxCategory::impact);
  const Json written = sound.toJson();
  EXPECT_EQ(written.size(), 13u);
  EXPECT_EQ(written["volume"].dump(), "1.0");
  EXPECT_EQ(written["category"], "ui");
  EXPECT_EQ(SfxDefinition::fromJson(written), sound);
  EXPECT_THROW(SfxDefinition::fromJson(parseJson(R"({"loop": 1})")), JsonTypeError);
}

}  // namespace
}  // namespace zv
