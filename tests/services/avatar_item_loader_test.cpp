/*
 * Loads the avatar configuration and item manifests from asset bundles and checks how faults in
 * them are contained. The configuration is read first, because its depth per slot is written over
 * the depth each manifest gives; the catalogue is then built manifest by manifest in listing
 * order. A broken configuration is replaced as a whole by the built-in one, while a broken
 * manifest keeps the items before its fault. Small JSON texts made by helpers feed these tests,
 * and a last test runs the same loader over the shipped assets.
 */
#include "services/avatar_item_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/test_paths.h"

namespace zv {
namespace {

using Ids = std::vector<std::string>;

// Gives depths for hat and hair and none for other slots, which the test on depths relies on for
// the gloves.
constexpr const char* kConfigText = R"({
  "canvas_width": 400, "canvas_height": 900,
  "body_types": [{"body_type": "male", "asset_path": "avatar/bodies/male.png",
                  "anchors": {"hat": {"slot": "hat", "x": 0, "y": 6}}}],
  "default_slot_z_order": {"hat": 12, "hair": 7},
  "portrait_crop_fraction": 0.5
})";

// One manifest entry with the keys an item needs and `extra` members added.
std::string item(const std::string& id, const std::string& slot, const std::string& extra = "") {
  // Built as text and not as a JSON value, so that a case can add members of the wrong kind or
  // repeat a key the item already has.
  return R"({"id": ")" + id + R"(", "name": "Item )" + id + R"(", "slot": ")" + slot +
         R"(", "asset_path": "avatar/items/)" + id + R"(.png")" + (extra.empty() ? "" : ", " + extra) + "}";
}

// Joins the texts unchecked, so an element need not be an object; one fault case passes a bare
// string.
std::string manifest(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
  return text + "]";
}

// Keeps the catalogue's own order, so comparing the result checks the order of the items as well
// as their presence.
Ids idsOf(const AvatarItemCatalogue& catalogue) {
  Ids ids;
  for (const auto& [id, entry] : catalogue) ids.push_back(id);
  return ids;
}

// A bundle that lists what it holds plus one asset it cannot read, or that cannot list at all.
class FaultyBundle final : public AssetBundle {
 public:
  // Reads go straight to the files held; the invented manifest is not among them, so loading it
  // gives nothing.
  std::optional<std::string> loadText(std::string_view path) const override { return files.loadText(path); }
  std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view path) const override {
    return files.loadBytes(path);
  }
  bool exists(std::string_view path) const override { return files.exists(path); }
  std::vector<std::string> listAssets(std::string_view prefix) const override {
    // Thrown from the listing itself, before a single manifest is known.
    if (listingFails) throw std::runtime_error("the asset index is damaged");
    std::vector<std::string> listed = files.listAssets(prefix);
    // Put at the front, so the unreadable manifest is met before the sound one and the test can
    // see that the loading goes on.
    listed.insert(listed.begin(), "assets/avatar/a_lost_manifest.json");
    return listed;
  }

  MemoryAssetBundle files;
  bool listingFails = false;
};

// The loader is built over the empty bundle and sees the files a test adds later. The bundle is
// declared before it because members are built in that order.
class AvatarItemLoaderTest : public ::testing::Test {
 protected:
  // The loader's coroutines run on a virtual scheduler, which is driven here until the result is
  // there.
  AvatarConfig config() { return runToCompletion(scheduler, loader.loadConfig()); }
  AvatarItemCatalogue items(const AvatarConfig& with) { return runToCompletion(scheduler, loader.loadAllItems(with)); }
  // Reads the configuration again at each call, so a test may change or remove the file between
  // two calls.
  AvatarItemCatalogue items() { return items(config()); }

  VirtualScheduler scheduler;
  MemoryAssetBundle assets;
  AvatarItemLoader loader{assets};
};

// --- The configuration ---------------------------------------------------------------------------

TEST_F(AvatarItemLoaderTest, ReadsTheConfigurationFile) {
  assets.add(std::string(AvatarConfig::kAssetPath), kConfigText);
  const AvatarConfig read = config();
  EXPECT_EQ(read.canvasWidth, 400);
  EXPECT_EQ(read.canvasHeight, 900);
  ASSERT_EQ(read.bodyTypes.size(), 1u);
  EXPECT_EQ(read.bodyTypes[0].assetPath, "avatar/bodies/male.png");
  // The depth is looked up by the slot value, although the file names the slot as text.
  EXPECT_EQ(read.defaultZOrderFor(AvatarSlot::hat), 12);
  EXPECT_DOUBLE_EQ(read.portraitCropFraction, 0.5);
}

// One configuration file that cannot be used. A null text means that no file is added, which is
// different from an empty one.
struct BrokenConfigCase {
  const char* name;
  const char* text;  // null: no file at all
  friend void PrintTo(const BrokenConfigCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarConfigFallback : public AvatarItemLoaderTest, public ::testing::WithParamInterface<BrokenConfigCase> {};

TEST_P(AvatarConfigFallback, GivesTheBuiltInCanvasAndLogsNothing) {
  if (GetParam().text != nullptr) assets.add(std::string(AvatarConfig::kAssetPath), GetParam().text);
  log::ScopedCapture capture;
  // Compared as a whole, so sound parts of a broken file must not be mixed into the built-in
  // values.
  EXPECT_EQ(config(), AvatarConfig::builtInDefault());
  // The fallback is silent, unlike a fault in a manifest, which is logged.
  EXPECT_TRUE(capture.lines().empty());
}

// The two keys body_types and default_slot_z_order are required, and the cases without one of them
// show it. Depths must be written as whole numbers, so even 5.0 turns the file down.
INSTANTIATE_TEST_SUITE_P(
    Files, AvatarConfigFallback,
    ::testing::Values(
        BrokenConfigCase{"missing", nullptr}, BrokenConfigCase{"not_json", "{canvas"}, BrokenConfigCase{"a_list", "[]"},
        BrokenConfigCase{"no_bodies", R"({"default_slot_z_order": {}})"},
        BrokenConfigCase{"no_depths", R"({"body_types": []})"},
        BrokenConfigCase{"a_depth_with_a_fraction", R"({"body_types": [], "default_slot_z_order": {"hat": 5.0}})"},
        BrokenConfigCase{"a_width_as_text",
                         R"({"canvas_width": "wide", "body_types": [], "default_slot_z_order": {}})"},
        BrokenConfigCase{"an_anchor_without_y", R"({"body_types": [{"body_type": "male", "asset_path": "b.png",
                          "anchors": {"hat": {"slot": "hat", "x": 1}}}], "default_slot_z_order": {}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The catalogue -------------------------------------------------------------------------------

TEST_F(AvatarItemLoaderTest, ReadsEveryManifestBelowTheAvatarFolderInListingOrder) {
  // Added first but expected last: the order follows the listing of the paths, where deep comes
  // before hair_manifest and items. Within a manifest the written order holds, so hat_b stays
  // ahead of hat_a.
  assets.add("assets/avatar/items/hat/hat_manifest.json", manifest({item("hat_b", "hat"), item("hat_a", "hat")}));
  assets.add("assets/avatar/deep/er/still/extra_manifest.json", manifest({item("deep_one", "eyes")}));
  assets.add("assets/avatar/hair_manifest.json", manifest({item("hair_top", "hair")}));
  // Not manifests of the avatar: another folder, another ending, a near miss of the folder's name.
  assets.add("assets/cards/cards_manifest.json", manifest({item("card", "hat")}));
  assets.add("assets/avatar/items/hat/hat_manifest.json.bak", manifest({item("old", "hat")}));
  assets.add("assets/avatar/items/hat/notes.json", manifest({item("note", "hat")}));
  // The folder name is matched with its closing slash; a plain prefix of "avatar" would let this
  // one in.
  assets.add("assets/avatarx/x_manifest.json", manifest({item("near", "hat")}));
  assets.add("assets/avatar/items/hat/hat_b.png", "png");

  EXPECT_EQ(idsOf(items()), (Ids{"deep_one", "hair_top", "hat_b", "hat_a"}));
}

TEST_F(AvatarItemLoaderTest, TheSlotsDepthReplacesTheManifestsAndAnOverrideIsKept) {
  assets.add(std::string(AvatarConfig::kAssetPath), kConfigText);
  assets.add("assets/avatar/items_manifest.json",
             manifest({item("plain_hat", "hat", R"("default_z_order": 99)"),
                       item("tall_hat", "hat", R"("default_z_order": 99, "z_order_override": 99)"),
                       item("glove", "gloves", R"("default_z_order": 41)")}));
  const AvatarItemCatalogue read = items();
  // The manifest says 99 and the configuration says 12 for hats, so 12 is kept. The same holds for
  // the tall hat, whose 99 survives in the separate override.
  EXPECT_EQ(read.at("plain_hat").defaultZOrder, 12);
  EXPECT_EQ(read.at("tall_hat").defaultZOrder, 12);
  EXPECT_EQ(read.at("tall_hat").zOrderOverride, 99);
  // The 41 of the manifest is dropped too: a slot without a configured depth gets 0 and does not
  // fall back to the manifest.
  EXPECT_EQ(read.at("glove").defaultZOrder, 0) << "the configuration has no depth for gloves";

  // Without a configuration file every item lies at depth 0.
  assets.remove(AvatarConfig::kAssetPath);
  // The built-in configuration now takes over, and it has no depth for hats.
  EXPECT_EQ(items().at("plain_hat").defaultZOrder, 0);
}

TEST_F(AvatarItemLoaderTest, UnknownSlotNamesFallToTheFirstAccessory) {
  assets.add("assets/avatar/odd_manifest.json",
             manifest({item("halo", "aura", R"("hide_slots": ["hat", "Hair", "cloud"])")}));
  const AvatarItem halo = items().at("halo");
  EXPECT_EQ(halo.slot, AvatarSlot::accessory1);
  // Slot names are matched with their case, so "Hair" is as unknown as "cloud". Both become the
  // first accessory, and the repeated entry is not merged.
  EXPECT_EQ(halo.hideSlots, (std::vector<AvatarSlot>{AvatarSlot::hat, AvatarSlot::accessory1, AvatarSlot::accessory1}));
}

TEST_F(AvatarItemLoaderTest, ALaterItemOfTheSameIdTakesTheEarliersPlace) {
  assets.add("assets/avatar/a_manifest.json", manifest({item("crown", "hat"), item("braid", "hair")}));
  assets.add("assets/avatar/b_manifest.json",
             manifest({item("crown", "hat", R"("name": "Second Crown", "offset_x": 5)")}));
  const AvatarItemCatalogue read = items();
  // The crown of the second manifest replaces the first one but keeps its place ahead of the
  // braid; removing and adding it again would move it to the end.
  EXPECT_EQ(idsOf(read), (Ids{"crown", "braid"}));
  // The second crown's text holds the key name twice, once from the helper and once from the extra
  // members, and the later one counts.
  EXPECT_EQ(read.at("crown").name, "Second Crown");
  EXPECT_DOUBLE_EQ(read.at("crown").offsetX, 5.0);
}

// A faulty manifest and the ids of it that must still reach the catalogue.
struct BrokenAvatarManifestCase {
  const char* name;
  std::string text;
  Ids kept;  // of the broken manifest's items
  friend void PrintTo(const BrokenAvatarManifestCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarManifestFault : public AvatarItemLoaderTest,
                            public ::testing::WithParamInterface<BrokenAvatarManifestCase> {};

// The broken manifest lies between two sound ones; the reading stops at its fault and goes on.
TEST_P(AvatarManifestFault, KeepsWhatWasReadBeforeTheFaultAndGoesOn) {
  assets.add("assets/avatar/a_manifest.json", manifest({item("first", "hat")}));
  // The letters a, b and c fix the listing order and so put the fault in the middle.
  assets.add("assets/avatar/b_manifest.json", GetParam().text);
  assets.add("assets/avatar/c_manifest.json", manifest({item("last", "hair")}));
  log::ScopedCapture capture;
  Ids expected{"first"};
  // The kept items have to stand between those of the neighbours, in the place of the broken
  // manifest.
  expected.insert(expected.end(), GetParam().kept.begin(), GetParam().kept.end());
  expected.push_back("last");
  EXPECT_EQ(idsOf(items()), expected);
  // The log line names the path, since a missing item is otherwise hard to trace to its manifest.
  EXPECT_TRUE(capture.contains("[AvatarItemLoader] assets/avatar/b_manifest.json: stopped after"));
}

// A text that does not parse, or whose root is an object, yields no items. In the other cases
// reading ends at the faulty element: "unread" is sound but comes after the nameless item and is
// lost with it, while "kept" comes before and stays.
INSTANTIATE_TEST_SUITE_P(
    Manifests, AvatarManifestFault,
    ::testing::Values(
        BrokenAvatarManifestCase{"not_json", "[{\"id\": ", {}},
        BrokenAvatarManifestCase{"an_object", item("alone", "hat"), {}},
        BrokenAvatarManifestCase{
            "an_item_without_a_name",
            manifest({item("kept", "hat"), R"({"id": "nameless", "slot": "hat", "asset_path": "n.png"})",
                      item("unread", "hat")}),
            {"kept"}},
        BrokenAvatarManifestCase{"an_element_that_is_no_object", manifest({item("kept", "hat"), "\"hat\""}), {"kept"}},
        BrokenAvatarManifestCase{
            "an_offset_as_text", manifest({item("kept", "hat"), item("odd", "hat", R"("offset_x": "2")")}), {"kept"}},
        BrokenAvatarManifestCase{"tags_that_are_no_texts", manifest({item("odd", "hat", R"("tags": [1])")}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses its own bundle and scheduler, because the fixture's bundle cannot be made to fail.
TEST(AvatarItemLoaderAssets, AManifestThatCannotBeReadIsPassedOver) {
  FaultyBundle bundle;
  bundle.files.add("assets/avatar/items_manifest.json", manifest({item("crown", "hat")}));
  VirtualScheduler scheduler;
  const AvatarItemLoader loader(bundle);
  log::ScopedCapture capture;
  EXPECT_EQ(idsOf(runToCompletion(scheduler, loader.loadAllItems(AvatarConfig::builtInDefault()))), (Ids{"crown"}));
  // The unreadable manifest is named in the log while the crown of the next one still arrives.
  EXPECT_TRUE(capture.contains("assets/avatar/a_lost_manifest.json"));

  // Without the list of assets there is no catalogue.
  bundle.listingFails = true;
  // The error of the listing does not reach the caller; the result is an empty catalogue.
  EXPECT_TRUE(runToCompletion(scheduler, loader.loadAllItems(AvatarConfig::builtInDefault())).empty());
}

TEST(AvatarAssetPath, StaysInsideTheAssetFolder) {
  log::ScopedCapture capture;
  EXPECT_EQ(AvatarItemLoader::assetPath("avatar/items/hat/crown.png"), "assets/avatar/items/hat/crown.png");
  // Backslashes count as separators and a "." segment is dropped, so a path written in Windows
  // style leads to the same asset.
  EXPECT_EQ(AvatarItemLoader::assetPath("avatar\\thumbnails\\.\\crown.png"), "assets/avatar/thumbnails/crown.png");
  // Two steps up from one folder would leave the asset folder, so the path is refused, not
  // shortened.
  EXPECT_EQ(AvatarItemLoader::assetPath("avatar/../../secrets.txt"), std::nullopt);
  EXPECT_EQ(AvatarItemLoader::assetPath("/etc/passwd"), std::nullopt);
  EXPECT_EQ(AvatarItemLoader::assetPath(""), std::nullopt);
  // One log line for each of the three refusals; the two accepted paths add none.
  EXPECT_EQ(capture.count("[AvatarItemLoader] Refused"), 3u);
}

// --- What ships ----------------------------------------------------------------------------------

// Every item of every shipped manifest reaches the catalogue: a manifest that stops early loses the
// items after its fault without failing the game, so only a count shows it.
TEST(ShippedAvatarCatalogue, HoldsEveryItemTheManifestsList) {
  // Reads the real files under the source root, so this test depends on the assets in the tree and
  // not on texts made here.
  const FileAssetBundle shipped(test::sourceRoot());
  std::size_t listed = 0;
  std::vector<std::string> manifests;
  for (const std::string& path : shipped.listAssets("assets/avatar/")) {
    if (!path.ends_with("_manifest.json")) continue;
    manifests.push_back(path);
    const Json entries = parseJson(*shipped.loadText(path));
    // Asserted first, because size() of an object would count its members and make the sum
    // meaningless.
    ASSERT_TRUE(entries.is_array()) << path;
    listed += entries.size();
  }
  // Keeps the comparison below from passing on nothing: with a wrong root both counts would be 0
  // and equal.
  ASSERT_GE(manifests.size(), 14u);

  VirtualScheduler scheduler;
  const AvatarItemLoader loader(shipped);
  log::ScopedCapture capture;
  const AvatarConfig config = runToCompletion(scheduler, loader.loadConfig());
  EXPECT_NE(config, AvatarConfig::builtInDefault()) << "the shipped configuration reads";
  EXPECT_EQ(config.bodyTypes.size(), 2u);
  const AvatarItemCatalogue catalogue = runToCompletion(scheduler, loader.loadAllItems(config));
  // Also fails when two manifests share an id, since the later item replaces the earlier one and
  // the catalogue ends up smaller than the sum.
  EXPECT_EQ(catalogue.size(), listed);
  // The text after the check is built on failure alone, when there is a first line to show.
  EXPECT_TRUE(capture.lines().empty()) << capture.texts().front();
  // An item can be read well and still point to an image that is not there, so the path of each
  // entry is checked against the bundle.
  for (const auto& [id, entry] : catalogue) {
    EXPECT_TRUE(AvatarItemLoader::assetPath(entry.assetPath).has_value()) << id;
    EXPECT_TRUE(shipped.exists(*AvatarItemLoader::assetPath(entry.assetPath))) << id;
  }
}

}  // namespace
}  // namespace zv
