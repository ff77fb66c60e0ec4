/*
 * Exercises the avatar builder as an editor over a working copy: it opens on the avatar the
 * service holds, edits and browsing change the copy, and a save hands it to the service, which
 * writes it to the preferences. Most tests follow one order: initialise the service, open a
 * builder, reset the notification count, act, then compare the edited flag, the count and the
 * working avatar. Two tables of cases cover the single operations and the search.
 */
#include "builders/avatar_builder_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "services/avatar_service.h"
#include "support/recording_preferences.h"

namespace zv {
namespace {

using ItemIds = std::vector<std::string>;

// The hair order of 70 is read back by a later test to show that the builder passes on the
// service's configuration.
constexpr const char* kBuilderConfigText = R"({
  "body_types": [{"body_type": "male", "asset_path": "avatar/bodies/male.png", "anchors": {}}],
  "default_slot_z_order": {"hair": 70, "top": 40}
})";

// Three hairs named to show the code order of the sort, one found only by a spaced tag and one
// only by an id with a space, and two tops.
constexpr const char* kBuilderItemsText = R"([
  {"id": "hair_apple", "name": "apple", "slot": "hair", "asset_path": "avatar/a.png", "tags": ["Red Fruit"]},
  {"id": "hair_zed", "name": "Zed", "slot": "hair", "asset_path": "avatar/z.png", "tags": ["short"]},
  {"id": "hair banana", "name": "banana", "slot": "hair", "asset_path": "avatar/b.png"},
  {"id": "hair_bob", "name": "Bob", "slot": "hair", "asset_path": "avatar/bob.png", "tags": ["BROWN"]},
  {"id": "top_tee", "name": "Plain Tee", "slot": "top", "asset_path": "avatar/tee.png"},
  {"id": "top_vest", "name": "Vest", "slot": "top", "asset_path": "avatar/vest.png"}
])";

// A woman in the Zed cut and the tee, shown by her own crop.
AvatarLoadout builderTestDressed() {
  // Differs from the default avatar in body, display mode, crop and worn items, so an operation
  // that resets or keeps too much shows up in a comparison.
  AvatarLoadout loadout;
  loadout.bodyType = AvatarBodyType::female;
  loadout.displayMode = AvatarDisplayMode::customCrop;
  loadout.customCrop = AvatarCropRect{0.1, 0.0, 0.9, 0.5};
  return loadout.withEquipped(AvatarSlot::hair, "hair_zed").withEquipped(AvatarSlot::top, "top_tee");
}

// The builder over an avatar service of its own, read from a small catalogue, saving into
// preferences that count their writes.
class AvatarBuilderControllerTest : public ::testing::Test {
 protected:
  // The members, the service included, already exist when this body runs. Installing the bundle
  // and the preferences here is still early enough, because the catalogue and the saved avatar are
  // read in initialise().
  AvatarBuilderControllerTest() {
    assets->add(std::string(AvatarConfig::kAssetPath), kBuilderConfigText);
    // The two tops are in the hair manifest as well. They still turn up under the top slot, so an
    // item's slot comes from its own entry and not from the file name.
    assets->add("assets/avatar/items/hair_manifest.json", kBuilderItemsText);
    AssetBundle::setInstance(assets);
    Preferences::setInstance(preferences);
  }
  ~AvatarBuilderControllerTest() override {
    // The globals are cleared so that the next test can't reach this test's preferences or assets.
    Preferences::setInstance(nullptr);
    AssetBundle::setInstance(nullptr);
  }

  // The service read, with `saved` as the stored avatar when given.
  void initialise(const std::optional<AvatarLoadout>& saved = std::nullopt) {
    // The avatar has to be stored before the service starts, as that is when it is read.
    // Forgetting the writes afterwards keeps this set-up out of the counts a test makes.
    if (saved) preferences->setString(AvatarService::kLoadoutKey, saved->toJsonString());
    preferences->forgetWrites();
    runToCompletion(scheduler, service.initialize());
  }
  // A builder opened now, its notifications counted.
  AvatarBuilderController& open() {
    // Needs initialise() first, since the builder takes its starting avatar from the service when
    // it is constructed.
    controller = std::make_unique<AvatarBuilderController>(service);
    listening = controller->addListener([this] { ++notified; });
    return *controller;
  }
  // at() throws on an unknown id, so a misspelt id fails the test instead of equipping an empty
  // item.
  const AvatarItem& item(const std::string& id) const { return service.items().at(id); }
  // Runs the save to its end on the virtual scheduler. An exception from the save comes out of
  // this call, which the failed-write test relies on.
  void save() { runToCompletion(scheduler, controller->saveAvatar()); }
  static ItemIds idsOf(const std::vector<AvatarItem>& items) {
    ItemIds ids;
    for (const AvatarItem& entry : items) ids.push_back(entry.id);
    return ids;
  }
  VirtualScheduler scheduler;
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  // Declared before the builder that is constructed over it, so on destruction the subscription
  // goes first, then the builder, then the service.
  AvatarService service;
  std::unique_ptr<AvatarBuilderController> controller;
  Subscription listening;
  int notified = 0;
};

TEST_F(AvatarBuilderControllerTest, WithoutASavedAvatarItOpensOnTheDefaultOne) {
  initialise();
  const AvatarBuilderController& builder = open();
  // Equality covers the whole avatar; the lines after it spell out what the default is, so a
  // changed default is noticed here.
  EXPECT_EQ(builder.loadout(), AvatarLoadout{});
  EXPECT_EQ(builder.loadout().bodyType, AvatarBodyType::male);
  EXPECT_FALSE(builder.loadout().hasEquippedItems());
  EXPECT_EQ(builder.loadout().displayMode, AvatarDisplayMode::portrait);
  EXPECT_FALSE(builder.loadout().customCrop);
  EXPECT_EQ(builder.selectedSlot(), AvatarSlot::hair);
  EXPECT_EQ(builder.searchQuery(), "");
  EXPECT_FALSE(builder.hasUnsavedChanges());
}

TEST_F(AvatarBuilderControllerTest, ItOpensOnTheSavedAvatarAndReadsTheCatalogueThroughTheService) {
  initialise(builderTestDressed());
  const AvatarBuilderController& builder = open();
  EXPECT_EQ(builder.loadout(), builderTestDressed());
  EXPECT_EQ(builder.itemRegistry().size(), 6u);
  EXPECT_EQ(builder.config().defaultSlotZOrder.at("hair"), 70);
  ASSERT_NE(builder.getEquippedItem(AvatarSlot::top), nullptr);
  EXPECT_EQ(builder.getEquippedItem(AvatarSlot::top)->name, "Plain Tee");
  // Nothing is worn in the hat slot, and that is answered with a null pointer.
  EXPECT_EQ(builder.getEquippedItem(AvatarSlot::hat), nullptr);
}

// One operation on the dressed avatar, browsing "hair" with the query "a": whether it marks the
// avatar edited, how often it notifies, and what it leaves.
struct BuilderOperationCase {
  // Becomes part of the test's name, so it must consist of letters, digits and underscores and be
  // unique in the table.
  const char* name;
  // Gets the service too, so that a case can fetch a catalogue item to equip.
  std::function<void(AvatarBuilderController&, const AvatarService&)> act;
  bool marksEdited;
  int notifications;
  std::function<void(const AvatarBuilderController&)> check;
  // Found by the test framework through the argument's type; without it a failing case would be
  // printed as raw bytes.
  friend void PrintTo(const BuilderOperationCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarBuilderOperation : public AvatarBuilderControllerTest,
                               public ::testing::WithParamInterface<BuilderOperationCase> {};

TEST_P(AvatarBuilderOperation, MarksAndNotifiesAsItShould) {
  initialise(builderTestDressed());
  AvatarBuilderController& builder = open();
  // A query has to be present for the slot cases to tell keeping it from emptying it. Setting it
  // notifies once, so the count is reset afterwards.
  builder.setSearchQuery("a");
  notified = 0;
  GetParam().act(builder, service);
  EXPECT_EQ(builder.hasUnsavedChanges(), GetParam().marksEdited);
  EXPECT_EQ(notified, GetParam().notifications);
  GetParam().check(builder);
  EXPECT_EQ(service.loadout(), builderTestDressed()) << "only a save reaches the service";
}

// The expected pairs fall into three groups. Edits of the avatar mark it and notify once (true,
// 1); browsing moves notify without marking (false, 1); choosing the body or slot already chosen
// does neither (false, 0). The display mode is the exception, with its reason given at the case.
INSTANTIATE_TEST_SUITE_P(
    Operations, AvatarBuilderOperation,
    ::testing::Values(
        BuilderOperationCase{
            "EquipReplacesTheSlotsItem",
            [](AvatarBuilderController& b, const AvatarService& s) { b.equipItem(s.items().at("hair_bob")); }, true, 1,
            [](const AvatarBuilderController& b) {
              EXPECT_EQ(b.getEquippedItemId(AvatarSlot::hair), "hair_bob");
              // Equipping touches one slot, so the top stays on.
              EXPECT_EQ(b.getEquippedItemId(AvatarSlot::top), "top_tee");
            }},
        BuilderOperationCase{"UnequipEmptiesTheSlot",
                             [](AvatarBuilderController& b, const AvatarService&) { b.unequipSlot(AvatarSlot::hair); },
                             true, 1,
                             [](const AvatarBuilderController& b) {
                               EXPECT_FALSE(b.getEquippedItemId(AvatarSlot::hair));
                               EXPECT_TRUE(b.getEquippedItemId(AvatarSlot::top));
                             }},
        BuilderOperationCase{"ClearAllKeepsBodyModeAndCrop",
                             [](AvatarBuilderController& b, const AvatarService&) { b.clearAll(); }, true, 1,
                             [](const AvatarBuilderController& b) {
                               // Clearing takes off the worn items and nothing else; body, display
                               // mode and crop belong to the avatar, not to its clothes.
                               EXPECT_FALSE(b.loadout().hasEquippedItems());
                               EXPECT_EQ(b.loadout().bodyType, AvatarBodyType::female);
                               EXPECT_EQ(b.loadout().displayMode, AvatarDisplayMode::customCrop);
                               EXPECT_EQ(b.loadout().customCrop, builderTestDressed().customCrop);
                             }},
        BuilderOperationCase{
            "TheChosenBodyAgainChangesNothing",
            [](AvatarBuilderController& b, const AvatarService&) { b.setBodyType(AvatarBodyType::female); }, false, 0,
            [](const AvatarBuilderController& b) { EXPECT_EQ(b.loadout(), builderTestDressed()); }},
        BuilderOperationCase{
            "AnotherBodyIsAnEdit",
            [](AvatarBuilderController& b, const AvatarService&) { b.setBodyType(AvatarBodyType::male); }, true, 1,
            [](const AvatarBuilderController& b) {
              EXPECT_EQ(b.loadout().bodyType, AvatarBodyType::male);
              // Worn items are carried over to the new body unchanged.
              EXPECT_EQ(b.loadout().equipped, builderTestDressed().equipped);
            }},
        // Deliberate: choosing the display mode already chosen still counts as an edit.
        BuilderOperationCase{
            "TheChosenDisplayModeAgainIsAnEdit",
            [](AvatarBuilderController& b, const AvatarService&) { b.setDisplayMode(AvatarDisplayMode::customCrop); },
            true, 1, [](const AvatarBuilderController& b) { EXPECT_EQ(b.loadout(), builderTestDressed()); }},
        BuilderOperationCase{"TheSelectedSlotAgainKeepsTheQuery",
                             [](AvatarBuilderController& b, const AvatarService&) { b.selectSlot(AvatarSlot::hair); },
                             false, 0,
                             [](const AvatarBuilderController& b) {
                               EXPECT_EQ(b.selectedSlot(), AvatarSlot::hair);
                               EXPECT_EQ(b.searchQuery(), "a");
                             }},
        BuilderOperationCase{"AnotherSlotEmptiesTheQuery",
                             [](AvatarBuilderController& b, const AvatarService&) { b.selectSlot(AvatarSlot::top); },
                             false, 1,
                             [](const AvatarBuilderController& b) {
                               EXPECT_EQ(b.selectedSlot(), AvatarSlot::top);
                               // A query belongs to the slot it was typed for, so moving to
                               // another slot drops it.
                               EXPECT_EQ(b.searchQuery(), "");
                             }},
        BuilderOperationCase{"TypingIsNoEdit",
                             [](AvatarBuilderController& b, const AvatarService&) { b.setSearchQuery("ab "); }, false,
                             1, [](const AvatarBuilderController& b) { EXPECT_EQ(b.searchQuery(), "ab "); }}),
    [](const ::testing::TestParamInfo<BuilderOperationCase>& info) { return std::string(info.param.name); });

TEST_F(AvatarBuilderControllerTest, EquippingAndTakingOffAgainStillLeavesTheAvatarEdited) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.equipItem(item("hair_bob"));
  builder.unequipSlot(AvatarSlot::hair);
  // The avatar equals the default again, yet the flag stays set: it records that an edit took
  // place and is not worked out by comparing with the saved avatar.
  EXPECT_EQ(builder.loadout(), AvatarLoadout{});
  EXPECT_TRUE(builder.hasUnsavedChanges());
}

TEST_F(AvatarBuilderControllerTest, RevertRestoresTheSavedAvatarAndKeepsSlotAndQuery) {
  initialise(builderTestDressed());
  AvatarBuilderController& builder = open();
  builder.selectSlot(AvatarSlot::top);
  // Typed after the slot was chosen, because choosing another slot would have emptied it.
  builder.setSearchQuery("ve");
  builder.clearAll();
  builder.setBodyType(AvatarBodyType::male);
  // The four calls above may each notify, so counting starts at the revert.
  notified = 0;
  builder.revert();
  EXPECT_EQ(builder.loadout(), builderTestDressed());
  EXPECT_FALSE(builder.hasUnsavedChanges());
  EXPECT_EQ(builder.selectedSlot(), AvatarSlot::top);
  EXPECT_EQ(builder.searchQuery(), "ve");
  EXPECT_EQ(notified, 1);

  builder.revert();
  EXPECT_EQ(notified, 2) << "a revert that changes nothing still notifies";
}

TEST_F(AvatarBuilderControllerTest, RevertWithoutASavedAvatarGoesBackToTheDefault) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.equipItem(item("top_vest"));
  builder.revert();
  // With nothing stored there is no saved avatar to return to, so the vest is dropped for a plain
  // default avatar.
  EXPECT_EQ(builder.loadout(), AvatarLoadout{});
}

TEST_F(AvatarBuilderControllerTest, SaveHandsTheWorkingAvatarToTheServiceAndThePreference) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.equipItem(item("hair_zed"));
  builder.equipItem(item("top_vest"));
  notified = 0;
  save();
  EXPECT_FALSE(builder.hasUnsavedChanges());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(service.loadout(), builder.loadout());
  // Two items were equipped but one write was made: the preferences are touched by the save, not
  // by each edit.
  EXPECT_EQ(preferences->writes(AvatarService::kLoadoutKey), 1);
  EXPECT_EQ(preferences->getString(AvatarService::kLoadoutKey), builder.loadout().toJsonString());

  save();
  EXPECT_EQ(notified, 2) << "a save with nothing unsaved still notifies";
}

TEST_F(AvatarBuilderControllerTest, AFailedWriteIsRaisedAndLeavesTheEditsUnsaved) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.equipItem(item("hair_zed"));
  // Refused from here on, so the initial read was normal and the save is what fails.
  preferences->refuseWrites = true;
  notified = 0;
  EXPECT_THROW(save(), std::runtime_error);
  // The flag and the listeners change after a successful write. Clearing the flag earlier would
  // let the user leave and lose the hair that was never stored.
  EXPECT_TRUE(builder.hasUnsavedChanges());
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(preferences->getString(AvatarService::kLoadoutKey));
}

TEST_F(AvatarBuilderControllerTest, AnEditWhileTheSaveWritesStaysUnsaved) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.equipItem(item("hair_zed"));
  // Runs in the middle of the save, at the moment the preference is written, which is after the
  // avatar to be saved was taken.
  preferences->onWrite = [&](std::string_view) { builder.equipItem(item("top_tee")); };
  save();
  // The tee was added too late to be stored, so a save that simply cleared the flag at its end
  // would hide an unsaved edit.
  EXPECT_TRUE(builder.hasUnsavedChanges());
  EXPECT_FALSE(service.loadout()->getEquippedItemId(AvatarSlot::top)) << "the save took the avatar as it started";
  EXPECT_EQ(builder.getEquippedItemId(AvatarSlot::top), "top_tee");
}

TEST_F(AvatarBuilderControllerTest, AWornIdTheCatalogueLacksShowsAsEmptyButStillCountsAsWorn) {
  AvatarLoadout stale;
  // Put straight into the map under the slot's name, since the catalogue has no item that could be
  // equipped the usual way.
  stale.equipped["hat"] = "hat_gone";
  initialise(stale);
  const AvatarBuilderController& builder = open();
  // The id is kept as stored while the lookup of the item gives null, so code that draws an item
  // must check the pointer even when an id is present.
  EXPECT_EQ(builder.getEquippedItemId(AvatarSlot::hat), "hat_gone");
  EXPECT_EQ(builder.getEquippedItem(AvatarSlot::hat), nullptr);
  EXPECT_TRUE(builder.loadout().hasEquippedItems());
}

// A query on the hairs and what it keeps, in the order shown.
struct BuilderSearchCase {
  const char* name;
  const char* query;
  // Compared as a list, so both the choice of items and their order are tested.
  ItemIds shown;
  friend void PrintTo(const BuilderSearchCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarBuilderSearch : public AvatarBuilderControllerTest,
                            public ::testing::WithParamInterface<BuilderSearchCase> {};

TEST_P(AvatarBuilderSearch, KeepsTheItemsWhoseNameIdOrTagHoldsTheQuery) {
  initialise();
  AvatarBuilderController& builder = open();
  // No slot is chosen here, so the search runs over the hairs, the slot a new builder opens on.
  builder.setSearchQuery(GetParam().query);
  EXPECT_EQ(idsOf(builder.filteredItems()), GetParam().shown);
}

// A lone space finds hair_apple through its tag "Red Fruit" and "hair banana" through its id. Case
// is ignored on both sides: "ZE" finds Zed and "brown" finds the tag "BROWN". The query "zed "
// finds nothing, because its trailing space is part of what is looked for.
INSTANTIATE_TEST_SUITE_P(
    Queries, AvatarBuilderSearch,
    ::testing::Values(
        // Capitals before small letters: Bob and Zed, then apple and banana.
        BuilderSearchCase{
            "NoneListsTheSlotByNameInCodeOrder", "", {"hair_bob", "hair_zed", "hair_apple", "hair banana"}},
        BuilderSearchCase{"ASpaceFindsSpacesInIdsAndTags", " ", {"hair_apple", "hair banana"}},
        BuilderSearchCase{"CapitalsFindNamesInAnyCase", "ZE", {"hair_zed"}},
        BuilderSearchCase{"TheIdIsSearched", "HAIR_A", {"hair_apple"}},
        BuilderSearchCase{"TagsAreSearchedInAnyCase", "brown", {"hair_bob"}},
        BuilderSearchCase{"NothingMatches", "qq", {}}, BuilderSearchCase{"SpacesAreNotTrimmed", "zed ", {}}),
    [](const ::testing::TestParamInfo<BuilderSearchCase>& info) { return std::string(info.param.name); });

TEST_F(AvatarBuilderControllerTest, TheSearchLooksOnlyAtTheSelectedSlot) {
  initialise();
  AvatarBuilderController& builder = open();
  builder.selectSlot(AvatarSlot::top);
  EXPECT_EQ(idsOf(builder.filteredItems()), (ItemIds{"top_tee", "top_vest"}));
  // The catalogue has no gloves, so an empty list is the right answer and not an error.
  builder.selectSlot(AvatarSlot::gloves);
  EXPECT_TRUE(builder.filteredItems().empty());
}

TEST(AvatarSlotLabels, EverySlotHasItsLabelInDeclarationOrder) {
  std::vector<std::string> labels;
  // Walks the slots in the order the builder offers them, so a slot added, moved or relabelled has
  // to be entered in this list of seventeen as well.
  for (const AvatarSlot slot : avatarBuilderSlots()) labels.emplace_back(avatarSlotLabel(slot));
  EXPECT_EQ(labels, (std::vector<std::string>{"Background", "Tail", "Wings", "Back", "Bottom", "Shoes", "Top", "Gloves",
                                              "Face", "Eyes", "Mouth", "Hair", "Hat", "Foreground", "Accessory 1",
                                              "Accessory 2", "Accessory 3"}));
}

}  // namespace
}  // namespace zv
