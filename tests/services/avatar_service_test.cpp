/*
 * Drives the avatar service through loading, saving and failing, with in-memory assets and a
 * recording preference store installed as the shared instances. The fixture also clears the shared
 * service, so a test starts from an uninitialised one. A test first seeds the "avatar_loadout"
 * preference if it needs one, then runs the asynchronous initialise to its end on a virtual
 * scheduler and checks the config, catalogue and loadout now held. Seeding has to come first,
 * because a second initialise reads nothing again.
 */
#include "services/avatar_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/failing_preferences.h"
#include "support/recording_preferences.h"

namespace zv {
namespace {

using Ids = std::vector<std::string>;

// The width 300 and the hair order 70 are asserted below, so they change together with those
// checks.
constexpr const char* kServiceConfigText = R"({
  "canvas_width": 300,
  "body_types": [{"body_type": "female", "asset_path": "avatar/bodies/female.png", "anchors": {}}],
  "default_slot_z_order": {"hair": 70}
})";

// The hat stands between the two hair items, and "hair_braid" comes before "hair_bob", so a slot
// query that sorted by id or lost the file order would fail. No item gives a z-order of its own,
// which leaves the slot default to fill it in.
constexpr const char* kServiceHairText = R"([
  {"id": "hair_braid", "name": "Braid", "slot": "hair", "asset_path": "avatar/hair_braid.png"},
  {"id": "hat_cap", "name": "Cap", "slot": "hat", "asset_path": "avatar/hat_cap.png"},
  {"id": "hair_bob", "name": "Bob", "slot": "hair", "asset_path": "avatar/hair_bob.png"}
])";

class AvatarServiceTest : public ::testing::Test {
 protected:
  AvatarServiceTest() {
    assets->add(std::string(AvatarConfig::kAssetPath), kServiceConfigText);
    assets->add("assets/avatar/items/hair_manifest.json", kServiceHairText);
    AssetBundle::setInstance(assets);
    Preferences::setInstance(preferences);
    // The next instance() call then hands out a new service; without this, a catalogue loaded by
    // an earlier test would still be held.
    AvatarService::setInstance(nullptr);
  }
  // The shared instances outlive the fixture, so they are reset here to keep one test's stores
  // from reaching the next.
  ~AvatarServiceTest() override {
    AvatarService::setInstance(nullptr);
    Preferences::setInstance(nullptr);
    AssetBundle::setInstance(nullptr);
  }

  AvatarService& initialized() {
    runToCompletion(scheduler, service().initialize());
    return service();
  }
  static AvatarService& service() { return AvatarService::instance(); }
  // An exception from the save comes out of this call, which the failed write test relies on.
  void save(const AvatarLoadout& loadout) { runToCompletion(scheduler, service().saveLoadout(loadout)); }

  // Comparing ids in a vector checks the order as well as the membership.
  static Ids idsOf(const std::vector<AvatarItem>& items) {
    Ids ids;
    for (const AvatarItem& entry : items) ids.push_back(entry.id);
    return ids;
  }

  VirtualScheduler scheduler;
  // The fixture keeps its own handle to both stores, so a test can alter them after they are
  // installed.
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
};

TEST_F(AvatarServiceTest, HoldsTheDefaultsUntilInitialised) {
  EXPECT_FALSE(service().isInitialized());
  EXPECT_EQ(service().config(), AvatarConfig::builtInDefault());
  EXPECT_TRUE(service().items().empty());
  EXPECT_FALSE(service().loadout().has_value());
  EXPECT_FALSE(service().hasActiveAvatar());
}

TEST_F(AvatarServiceTest, InitialiseReadsTheConfigurationTheCatalogueAndTheSavedLoadout) {
  const AvatarLoadout saved =
      AvatarLoadout{}.withBodyType(AvatarBodyType::female).withEquipped(AvatarSlot::hair, "hair_bob");
  preferences->setString("avatar_loadout", saved.toJsonString());
  AvatarService& avatars = initialized();
  EXPECT_TRUE(avatars.isInitialized());
  EXPECT_EQ(avatars.config().canvasWidth, 300);
  EXPECT_EQ(avatars.items().size(), 3u);
  // The item text has no order, so 70 can only come from the hair entry of the config: the
  // catalogue has to be built with the config at hand.
  EXPECT_EQ(avatars.items().at("hair_bob").defaultZOrder, 70);
  EXPECT_EQ(avatars.loadout(), saved);
  EXPECT_TRUE(avatars.hasActiveAvatar());
}

TEST_F(AvatarServiceTest, ItemsOfASlotComeInCatalogueOrder) {
  AvatarService& avatars = initialized();
  EXPECT_EQ(idsOf(avatars.getItemsForSlot(AvatarSlot::hair)), (Ids{"hair_braid", "hair_bob"}));
  EXPECT_EQ(idsOf(avatars.getItemsForSlot(AvatarSlot::hat)), (Ids{"hat_cap"}));
  EXPECT_TRUE(avatars.getItemsForSlot(AvatarSlot::wings).empty());
}

struct SavedLoadoutCase {
  const char* name;
  // An absent preference and a text that does not decode are separate cases, though both give no
  // loadout.
  std::optional<std::string> saved;  // none: no preference at all
  std::optional<AvatarLoadout> loadout;
  bool active;
  // Lets GoogleTest print the case by its name in place of the raw bytes of the struct.
  friend void PrintTo(const SavedLoadoutCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarSavedLoadout : public AvatarServiceTest, public ::testing::WithParamInterface<SavedLoadoutCase> {};

TEST_P(AvatarSavedLoadout, ReadsAsTheLoadoutItDecodesTo) {
  if (GetParam().saved) preferences->setString("avatar_loadout", *GetParam().saved);
  AvatarService& avatars = initialized();
  EXPECT_EQ(avatars.loadout(), GetParam().loadout);
  EXPECT_EQ(avatars.hasActiveAvatar(), GetParam().active);
  EXPECT_EQ(avatars.items().size(), 3u) << "the catalogue loads whatever the saved text holds";
}

// One bad entry, such as the number 3 for hair, rejects the whole loadout, while an unknown
// display mode falls back to the default and keeps the hair. An empty "equipped" gives a loadout
// that is present but not active. The names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SavedTexts, AvatarSavedLoadout,
    ::testing::Values(
        SavedLoadoutCase{"absent", std::nullopt, std::nullopt, false},
        SavedLoadoutCase{"not_json", "not json", std::nullopt, false},
        SavedLoadoutCase{"a_list", "[]", std::nullopt, false},
        SavedLoadoutCase{"an_item_id_that_is_no_text", R"({"equipped": {"hair": 3}})", std::nullopt, false},
        SavedLoadoutCase{"nothing_worn", R"({"equipped": {}})", AvatarLoadout{}, false},
        // Entries are not looked up: the renderer draws the body alone.
        SavedLoadoutCase{"an_item_the_catalogue_lacks", R"({"equipped": {"hat": "hat_lost"}})",
                         AvatarLoadout{}.withEquipped(AvatarSlot::hat, "hat_lost"), true},
        SavedLoadoutCase{"an_unknown_display_mode", R"({"display_mode": "sideways", "equipped": {"hair": "hair_bob"}})",
                         AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_bob"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvatarServiceTest, ASecondInitialiseReadsNothingAgain) {
  preferences->setString("avatar_loadout", AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_bob").toJsonString());
  AvatarService& avatars = initialized();
  // These are copies; references would compare the service with itself after the second
  // initialise.
  const AvatarConfig config = avatars.config();
  const AvatarItemCatalogue items = avatars.items();
  const std::optional<AvatarLoadout> loadout = avatars.loadout();

  // All three sources change here, so reading any of them again would show in one of the
  // comparisons.
  preferences->setString("avatar_loadout", "not json");
  assets->add("assets/avatar/more_manifest.json",
              R"([{"id": "wings_new", "name": "New", "slot": "wings", "asset_path": "w.png"}])");
  assets->remove(AvatarConfig::kAssetPath);
  runToCompletion(scheduler, avatars.initialize());
  EXPECT_EQ(avatars.config(), config);
  EXPECT_EQ(avatars.items(), items);
  EXPECT_EQ(avatars.loadout(), loadout);
}

TEST_F(AvatarServiceTest, ASavedLoadoutIsHeldAtOnceAndWrittenOnce) {
  AvatarService& avatars = initialized();
  const AvatarLoadout dressed = AvatarLoadout{}
                                    .withBodyType(AvatarBodyType::female)
                                    .withEquipped(AvatarSlot::hair, "hair_braid")
                                    .withDisplayMode(AvatarDisplayMode::customCrop);
  AvatarLoadout chosen = dressed;
  chosen.customCrop = AvatarCropRect{.left = 0.1, .top = 0.05, .right = 0.9, .bottom = 0.5};
  // Starts empty, so the check below also fails if the write callback never runs.
  std::optional<AvatarLoadout> heldAtWrite;
  preferences->onWrite = [&](std::string_view) { heldAtWrite = avatars.loadout(); };

  save(chosen);
  EXPECT_EQ(heldAtWrite, chosen) << "the service holds the new loadout before the store is written";
  EXPECT_EQ(avatars.loadout(), chosen);
  EXPECT_TRUE(avatars.hasActiveAvatar());
  EXPECT_EQ(preferences->writes("avatar_loadout"), 1);
  const std::optional<std::string> stored = preferences->getString("avatar_loadout");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, chosen.toJsonString());
  EXPECT_EQ(AvatarLoadout::fromJsonString(*stored), chosen);

  // Unequipping everything is saved as well; the avatar is then no longer active.
  save(chosen.withUnequipped(AvatarSlot::hair));
  EXPECT_FALSE(avatars.hasActiveAvatar());
  EXPECT_EQ(preferences->writes("avatar_loadout"), 2);
}

TEST_F(AvatarServiceTest, AFailedWriteReachesTheCallerAndTheNewLoadoutIsKept) {
  const AvatarLoadout before = AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_bob");
  preferences->setString("avatar_loadout", before.toJsonString());
  AvatarService& avatars = initialized();
  // Switched on only after the old loadout is stored and read, so that the refusal meets the save
  // alone.
  preferences->refuseWrites = true;
  const AvatarLoadout after = before.withEquipped(AvatarSlot::hat, "hat_cap");
  EXPECT_THROW(save(after), std::runtime_error);
  // Nothing is rolled back: after a failed write the service and the store differ.
  EXPECT_EQ(avatars.loadout(), after);
  EXPECT_EQ(preferences->getString("avatar_loadout"), before.toJsonString()) << "the store keeps the old text";
}

TEST_F(AvatarServiceTest, AStoreThatCannotBeReadIsRaisedWithTheCatalogueKept) {
  Preferences::setInstance(std::make_shared<test::FailingPreferences>());
  AvatarService& avatars = service();
  EXPECT_THROW(runToCompletion(scheduler, avatars.initialize()), std::runtime_error);
  // The flag is set although initialise threw, so it does not tell whether the saved loadout could
  // be read.
  EXPECT_TRUE(avatars.isInitialized());
  EXPECT_EQ(avatars.items().size(), 3u);
  EXPECT_FALSE(avatars.loadout().has_value());
  EXPECT_FALSE(avatars.hasActiveAvatar());
}

TEST_F(AvatarServiceTest, AnInstalledServiceIsTheOneEveryoneReads) {
  auto replacement = std::make_shared<AvatarService>();
  AvatarService::setInstance(replacement);
  EXPECT_EQ(&AvatarService::instance(), replacement.get());
  AvatarService::setInstance(nullptr);
  // The test still owns the replacement, so a new service cannot be allocated at the same address
  // and pass for it.
  EXPECT_NE(&AvatarService::instance(), replacement.get());
  EXPECT_FALSE(AvatarService::instance().isInitialized());
}

}  // namespace
}  // namespace zv
