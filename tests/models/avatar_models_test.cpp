/*
 * Covers the avatar models as they pass between JSON and memory: the names of slots, bodies and
 * display modes, the builder's configuration, the items, and the loadout a player wears. Two kinds
 * of bad input are kept apart throughout: an unknown name falls back to a fixed value, whereas a
 * missing required key or a value of the wrong kind is refused with an error that carries its
 * path. Round trips check that writing loses nothing, and the loadout's changes are checked to
 * leave the original as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/avatar_config.h"
#include "models/avatar_enums.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

// --- Names ---------------------------------------------------------------------------------------

TEST(AvatarNames, MatchExactlyAndFallBackToAFixedValue) {
  // The fallbacks are accessory1 for slots, male for bodies and portrait for display modes. A
  // misspelt slot therefore ends up in a real slot and raises no error.
  EXPECT_EQ(avatarSlotFromName("hat"), AvatarSlot::hat);
  EXPECT_EQ(avatarSlotFromName("Hat"), AvatarSlot::accessory1);
  EXPECT_EQ(avatarSlotFromName(""), AvatarSlot::accessory1);
  EXPECT_EQ(avatarBodyTypeFromName("female"), AvatarBodyType::female);
  EXPECT_EQ(avatarBodyTypeFromName("FEMALE"), AvatarBodyType::male);
  // The display modes are written in camel case.
  EXPECT_EQ(avatarDisplayModeFromName("fullBody"), AvatarDisplayMode::fullBody);
  EXPECT_EQ(avatarDisplayModeFromName("customCrop"), AvatarDisplayMode::customCrop);
  EXPECT_EQ(avatarDisplayModeFromName("full_body"), AvatarDisplayMode::portrait);
  EXPECT_EQ(kAvatarSlotTable.textForm(AvatarSlot::hair), "AvatarSlot.hair");
}

TEST(AvatarNames, SlotsAreListedInTheBuildersOrder) {
  std::vector<std::string> names;
  for (const auto& [slot, name] : kAvatarSlotTable.entries) names.emplace_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"background", "tail", "wings", "back", "bottom", "shoes", "top", "gloves",
                                             "face", "eyes", "mouth", "hair", "hat", "foreground", "accessory1",
                                             "accessory2", "accessory3"}));
  // Each entry's position must equal the enum's own value, so the table and the declaration have
  // to be reordered together.
  for (std::size_t i = 0; i < kAvatarSlotTable.entries.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(kAvatarSlotTable.entries[i].first), i);
}

// --- Configuration -------------------------------------------------------------------------------

constexpr const char* kConfigText = R"({
  "canvas_width": 400, "canvas_height": 800.9,
  "body_types": [
    {"body_type": "male", "asset_path": "avatar/bodies/male.png",
     "anchors": {"hat": {"slot": "hat", "x": 2, "y": -4.5}}},
    {"body_type": "female", "asset_path": "avatar/bodies/female.png", "anchors": {}}
  ],
  "default_slot_z_order": {"background": -40, "hat": 12},
  "portrait_crop_fraction": 0.45
})";

// The sample mixes the cases on purpose: a fractional height, one body with an anchor and one
// without, and depths for just two slots.
TEST(AvatarConfigJson, ReadsTheFileAndWritesItBack) {
  const auto config = readRecord<AvatarConfig>(kConfigText);
  EXPECT_EQ(config.canvasWidth, 400);
  // The fraction is cut off, not rounded: 800.9 becomes 800.
  EXPECT_EQ(config.canvasHeight, 800);  // taken as an integer
  ASSERT_EQ(config.bodyTypes.size(), 2u);
  const AvatarAnchorPoint* hat = config.bodyTypes[0].anchorFor(AvatarSlot::hat);
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(*hat, (AvatarAnchorPoint{.slot = AvatarSlot::hat, .x = 2.0, .y = -4.5}));
  // A slot without an anchor gives a null pointer, so callers must check before reading it.
  EXPECT_EQ(config.bodyTypes[0].anchorFor(AvatarSlot::hair), nullptr);
  EXPECT_EQ(config.defaultZOrderFor(AvatarSlot::hat), 12);
  EXPECT_EQ(config.defaultZOrderFor(AvatarSlot::background), -40);
  // A slot that is not listed has depth 0, which lies above the background at -40 and below the
  // hat at 12.
  EXPECT_EQ(config.defaultZOrderFor(AvatarSlot::eyes), 0);
  EXPECT_DOUBLE_EQ(config.portraitCropFraction, 0.45);
  // The height lost its fraction on the first read, so the copy compares equal to the value in
  // memory and not to the text.
  EXPECT_EQ(roundTrip(config), config);
}

// The two keys given here are required even when empty; the sizes and the crop fraction may be
// left out. A file with just these keys must equal the built-in default, so the two sets of
// defaults have to change together.
TEST(AvatarConfigJson, OptionalSizesTakeTheirDefaults) {
  const auto config = readRecord<AvatarConfig>(R"({"body_types": [], "default_slot_z_order": {}})");
  EXPECT_EQ(config, AvatarConfig::builtInDefault());
  EXPECT_EQ(config.canvasWidth, 512);
  EXPECT_EQ(config.canvasHeight, 1024);
  EXPECT_DOUBLE_EQ(config.portraitCropFraction, 0.4);
}

struct BadConfigCase {
  const char* name;
  const char* text;
  const char* path;
  friend void PrintTo(const BadConfigCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarConfigRefuses : public ::testing::TestWithParam<BadConfigCase> {};

TEST_P(AvatarConfigRefuses, AFileWithAWrongValue) {
  // The lambda captures nothing and can still call GetParam, because that is a static member of
  // the parameter interface.
  EXPECT_EQ(typeErrorPath([] { readRecord<AvatarConfig>(GetParam().text); }), GetParam().path);
}

// The path leads to the exact spot, with an index for lists and a dot for keys, as in
// "body_types[0].anchors.hat.y". For a missing key it names the key that was expected. Depths are
// stricter than the canvas sizes: 5.0 is refused here although a height of 800.9 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarConfigRefuses,
    ::testing::Values(
        BadConfigCase{"NoBodies", R"({"default_slot_z_order": {}})", "body_types"},
        BadConfigCase{"NoDepths", R"({"body_types": []})", "default_slot_z_order"},
        // Even a whole number written with a point is not a depth.
        BadConfigCase{"DepthWithAPoint", R"({"body_types": [], "default_slot_z_order": {"hat": 5.0}})",
                      "default_slot_z_order.hat"},
        BadConfigCase{"WidthAsText", R"({"canvas_width": "512", "body_types": [], "default_slot_z_order": {}})",
                      "canvas_width"},
        BadConfigCase{"BodyWithoutAnchors",
                      R"({"body_types": [{"body_type": "male", "asset_path": "a.png"}], "default_slot_z_order": {}})",
                      "body_types[0].anchors"},
        BadConfigCase{"AnchorWithoutY",
                      R"({"body_types": [{"body_type": "male", "asset_path": "a.png",
                          "anchors": {"hat": {"slot": "hat", "x": 1}}}], "default_slot_z_order": {}})",
                      "body_types[0].anchors.hat.y"}),
    [](const ::testing::TestParamInfo<BadConfigCase>& info) { return std::string(info.param.name); });

// The body is looked up again after each push_back, which may move the vector's elements and leave
// an earlier pointer dangling.
TEST(AvatarConfigBodies, AMissingBodyTypeFallsBackToTheFirstAndNoneToNull) {
  AvatarConfig config;
  EXPECT_EQ(config.getBodyConfig(AvatarBodyType::male), nullptr);
  config.bodyTypes.push_back({.bodyType = AvatarBodyType::male, .assetPath = "m.png"});
  // Only the male body exists so far, so asking for the female one yields it instead of null. Null
  // is left for a configuration with no bodies at all.
  EXPECT_EQ(config.getBodyConfig(AvatarBodyType::female)->assetPath, "m.png");
  config.bodyTypes.push_back({.bodyType = AvatarBodyType::female, .assetPath = "f.png"});
  EXPECT_EQ(config.getBodyConfig(AvatarBodyType::female)->assetPath, "f.png");
  // An unknown body name in the file reads as male.
  EXPECT_EQ(readRecord<AvatarBodyConfig>(R"({"body_type": "giant", "asset_path": "g.png", "anchors": {}})").bodyType,
            AvatarBodyType::male);
}

// --- Items ---------------------------------------------------------------------------------------

TEST(AvatarItemJson, ReadsEveryKeyAndWritesEachBackWithNullForTheAbsent) {
  const auto item = readRecord<AvatarItem>(R"({
    "id": "helm", "name": "Knight's Helm", "slot": "hat", "asset_path": "avatar/items/helm.png",
    "default_z_order": 99.7, "z_order_override": 14, "offset_x": 120, "offset_y": 30.5,
    "hide_slots": ["hair", "halo"], "pixel_mask_path": "avatar/items/helm_mask.png",
    "is_animated": true, "animation_asset_path": "avatar/anim/helm.json",
    "thumbnail_path": "avatar/thumbs/helm.png", "tags": ["metal", "knight"]})");
  EXPECT_EQ(item.slot, AvatarSlot::hat);
  // Cut to an integer like the canvas height, 99.7 giving 99.
  EXPECT_EQ(item.defaultZOrder, 99);
  EXPECT_EQ(item.zOrderOverride, 14);
  EXPECT_DOUBLE_EQ(item.offsetX, 120.0);
  EXPECT_DOUBLE_EQ(item.offsetY, 30.5);
  // An unknown slot name among the hidden slots reads as accessory1.
  EXPECT_EQ(item.hideSlots, (std::vector<AvatarSlot>{AvatarSlot::hair, AvatarSlot::accessory1}));
  EXPECT_EQ(roundTrip(item), item);

  // Holds just the four required keys, which shows the defaults of everything else. Its slot name
  // is unknown, so the item moves to accessory1.
  const auto plain = readRecord<AvatarItem>(R"({"id": "a", "name": "A", "slot": "crown", "asset_path": "a.png"})");
  EXPECT_EQ(plain.slot, AvatarSlot::accessory1);
  EXPECT_EQ(plain.defaultZOrder, 0);
  EXPECT_FALSE(plain.zOrderOverride.has_value());
  // An absent list stays unset, which is kept apart from an empty one.
  EXPECT_FALSE(plain.hideSlots.has_value());
  const Json written = plain.toJson();
  // The order is compared as well as the names: keys come out in the order the model writes them,
  // not sorted.
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"id", "name", "slot", "asset_path", "default_z_order", "z_order_override",
                                      "offset_x", "offset_y", "hide_slots", "pixel_mask_path", "is_animated",
                                      "animation_asset_path", "thumbnail_path", "tags"}));
  EXPECT_TRUE(written["z_order_override"].is_null());
  EXPECT_TRUE(written["hide_slots"].is_null());
  // The fallback is what gets written, so the unknown name "crown" is lost after one read and
  // write.
  EXPECT_EQ(written["slot"], "accessory1");
}

// Three kinds of refusal: a required key left out, a single word where a list belongs, and text
// where a number belongs. The rest of each item is valid, so the reported path can only come from
// the planted fault.
TEST(AvatarItemJson, RefusesAnItemWithoutARequiredKeyOrWithAWrongKind) {
  EXPECT_EQ(typeErrorPath([] { readRecord<AvatarItem>(R"({"id": "a", "slot": "hat", "asset_path": "a.png"})"); }),
            "name");
  EXPECT_EQ(typeErrorPath([] {
              readRecord<AvatarItem>(R"({"id": "a", "name": "A", "slot": "hat", "asset_path": "a.png",
                                         "hide_slots": "hair"})");
            }),
            "hide_slots");
  EXPECT_EQ(typeErrorPath([] {
              readRecord<AvatarItem>(R"({"id": "a", "name": "A", "slot": "hat", "asset_path": "a.png",
                                         "offset_x": "left"})");
            }),
            "offset_x");
}

// --- Loadouts ------------------------------------------------------------------------------------

TEST(AvatarLoadoutJson, AnEmptyEquippedMapReadsAsTheDefaultLoadout) {
  const auto loadout = AvatarLoadout::fromJsonString(R"({"equipped": {}})");
  EXPECT_EQ(loadout, AvatarLoadout{});
  EXPECT_EQ(loadout.bodyType, AvatarBodyType::male);
  EXPECT_EQ(loadout.displayMode, AvatarDisplayMode::portrait);
  EXPECT_FALSE(loadout.customCrop.has_value());
  // The equipped map decides this, so a loadout read from an empty map counts as wearing nothing.
  EXPECT_FALSE(loadout.hasEquippedItems());
}

// The equipped key is left out here, which is allowed, unlike the required keys of an item.
TEST(AvatarLoadoutJson, UnknownWordsFallBackAndAnEmptyCropTakesItsDefaults) {
  const auto loadout =
      AvatarLoadout::fromJsonString(R"({"body_type": "dragon", "display_mode": "sideways", "custom_crop": {}})");
  EXPECT_EQ(loadout.bodyType, AvatarBodyType::male);
  EXPECT_EQ(loadout.displayMode, AvatarDisplayMode::portrait);
  // An empty crop object is still a crop: it is filled with 0, 0, 1 and 0.4, whereas leaving the
  // key out gives no crop at all.
  EXPECT_EQ(loadout.customCrop, (AvatarCropRect{.left = 0, .top = 0, .right = 1, .bottom = 0.4}));
  const auto partial = AvatarLoadout::fromJsonString(R"({"custom_crop": {"left": 0.25, "bottom": null}})");
  // A null edge is treated like a missing one, so bottom takes 0.4 while the given left of 0.25 is
  // kept.
  EXPECT_EQ(partial.customCrop, (AvatarCropRect{.left = 0.25, .top = 0, .right = 1, .bottom = 0.4}));
}

// Broken text and well-formed JSON of the wrong shape raise different error types, so a caller can
// tell them apart. Item ids must be text, and a number in their place is reported under its slot.
TEST(AvatarLoadoutJson, TextThatIsNoLoadoutIsRefused) {
  EXPECT_THROW(AvatarLoadout::fromJsonString("{not json"), JsonParseError);
  EXPECT_THROW(AvatarLoadout::fromJsonString("[1, 2]"), JsonTypeError);
  EXPECT_EQ(typeErrorPath([] { AvatarLoadout::fromJsonString(R"({"equipped": {"hat": 7}})"); }), "equipped.hat");
}

TEST(AvatarLoadoutJson, WritesEveryKeyAndReadsBackEqual) {
  AvatarLoadout loadout;
  loadout.bodyType = AvatarBodyType::female;
  loadout.equipped.emplace("hair", "hair_long_braid");
  loadout.equipped.emplace("hat", "hat_wizard");
  // The mode is set before any crop exists. That pairing is not refused, and it must survive
  // writing and reading as it is.
  loadout.displayMode = AvatarDisplayMode::customCrop;
  const Json plain = AvatarLoadout{}.toJson();
  EXPECT_EQ(keysOf(plain), (std::vector<std::string>{"body_type", "equipped", "display_mode", "custom_crop"}));
  // A loadout without a crop writes the key with null instead of omitting it, so the set of keys
  // is the same for each loadout.
  EXPECT_TRUE(plain["custom_crop"].is_null());
  EXPECT_EQ(AvatarLoadout::fromJsonString(loadout.toJsonString()), loadout);

  loadout.customCrop = AvatarCropRect{.left = 0.1, .top = 0.05, .right = 0.9, .bottom = 0.5};
  const Json written = loadout.toJson();
  EXPECT_EQ(written["display_mode"], "customCrop");
  EXPECT_EQ(keysOf(written["custom_crop"]), (std::vector<std::string>{"left", "top", "right", "bottom"}));
  // The worn items keep the order the player put them on in.
  EXPECT_EQ(keysOf(written["equipped"]), (std::vector<std::string>{"hair", "hat"}));
  EXPECT_EQ(AvatarLoadout::fromJsonString(loadout.toJsonString()), loadout);
}

TEST(AvatarLoadoutChanges, MakeANewLoadoutAndKeepTheOtherFields) {
  AvatarLoadout original;
  // Crop and mode get values other than their defaults, so a change that forgot to copy them would
  // show up below.
  original.customCrop = AvatarCropRect{.left = 0.2};
  original.displayMode = AvatarDisplayMode::customCrop;
  // Each with call returns a new loadout and leaves the one it was called on alone, so the steps
  // can be compared with each other afterwards.
  const AvatarLoadout first = original.withEquipped(AvatarSlot::hat, "hat_wizard");
  const AvatarLoadout replaced = first.withEquipped(AvatarSlot::hat, "hat_helm");
  EXPECT_EQ(first.getEquippedItemId(AvatarSlot::hat), "hat_wizard");
  EXPECT_EQ(replaced.getEquippedItemId(AvatarSlot::hat), "hat_helm");
  // A slot holds one item: the second hat replaces the first instead of being added beside it.
  EXPECT_EQ(replaced.equipped.size(), 1u);
  EXPECT_FALSE(original.hasEquippedItems());
  EXPECT_EQ(replaced.customCrop, original.customCrop);

  const AvatarLoadout female = replaced.withBodyType(AvatarBodyType::female);
  EXPECT_EQ(female.bodyType, AvatarBodyType::female);
  EXPECT_EQ(female.equipped, replaced.equipped);
  EXPECT_EQ(female.customCrop, original.customCrop);
  const AvatarLoadout full = female.withDisplayMode(AvatarDisplayMode::fullBody);
  EXPECT_EQ(full.displayMode, AvatarDisplayMode::fullBody);
  // Leaving the custom crop mode does not discard the crop, so it is still there if the player
  // switches back.
  EXPECT_EQ(full.customCrop, original.customCrop);

  const AvatarLoadout bare = full.withUnequipped(AvatarSlot::hat);
  EXPECT_FALSE(bare.hasEquippedItems());
  EXPECT_FALSE(bare.getEquippedItemId(AvatarSlot::hat).has_value());
  EXPECT_EQ(bare.customCrop, original.customCrop);
  // Checked on the loadout from before the removal, to show that taking the hat off did not reach
  // back into it.
  EXPECT_EQ(full.getEquippedItemId(AvatarSlot::hat), "hat_helm");
  // Nothing checks that an item exists or fits its slot.
  EXPECT_EQ(bare.withEquipped(AvatarSlot::eyes, "hat_helm").getEquippedItemId(AvatarSlot::eyes), "hat_helm");
}

}  // namespace
}  // namespace zv
