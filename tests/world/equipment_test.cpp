/*
 * Checks equipment from its JSON text to its effect on a champion. Single records are read to test
 * defaults, type errors, rounding and the summary line. Then whole folders are loaded through the
 * process-wide asset bundle, first from memory and then from the shipped files. A wrong type makes
 * the reading of one record fail, but the catalogue loader leaves that file out and goes on. The
 * shipped gear is finally applied to a unit, which must then have the abilities granted.
 */
#include "world/equipment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/core/models/unit_on_board.h"
#include "support/match_builder.h"
#include "support/record_json.h"
#include "support/test_paths.h"

namespace zv {
namespace {

using test::readRecord;
using test::typeErrorPath;

TEST(EquipmentDef, ReadsEveryKeyInFileOrder) {
  const auto gear = readRecord<EquipmentDef>(R"({
    "id": "eq_voidpiercer_wand", "name": "Voidpiercer Wand", "icon": "🪄", "slot": "weapon",
    "description": "Sharp.", "rarity": "rare",
    "statMods": {"voidAtk": 2, "magicAtk": 1}, "grantedAbilities": ["first_strike"]})");
  EXPECT_EQ(gear.id, "eq_voidpiercer_wand");
  EXPECT_EQ(gear.name, "Voidpiercer Wand");
  EXPECT_EQ(gear.icon, "🪄");
  EXPECT_EQ(gear.slot, "weapon");
  // Copied into a list so that the comparison covers the order too: the file names voidAtk first,
  // while a map sorted by key would put magicAtk there.
  std::vector<std::pair<std::string, std::int64_t>> mods(gear.statMods.begin(), gear.statMods.end());
  EXPECT_EQ(mods, (std::vector<std::pair<std::string, std::int64_t>>{{"voidAtk", 2}, {"magicAtk", 1}}));
  EXPECT_EQ(gear.grantedAbilities, std::vector<std::string>{"first_strike"});
}

TEST(EquipmentDef, MissingOrNullKeysTakeTheirDefaults) {
  // A key that is absent and a key that is null must read alike, so both texts run through the
  // same checks.
  for (const char* text : {"{}", R"({"id": null, "name": null, "icon": null, "slot": null, "statMods": null,
                                    "grantedAbilities": null, "description": null, "rarity": null})"}) {
    SCOPED_TRACE(text);
    const auto gear = readRecord<EquipmentDef>(text);
    EXPECT_EQ(gear.id, "?");
    EXPECT_EQ(gear.name, "?");
    EXPECT_EQ(gear.icon, "❔");
    EXPECT_EQ(gear.slot, "accessory");
    EXPECT_TRUE(gear.statMods.empty());
    EXPECT_TRUE(gear.grantedAbilities.empty());
  }
}

TEST(EquipmentDef, AnUnknownSlotIsAnAccessory) {
  // The match is exact, capitals included: "Weapon" is as unknown as "helmet". An unknown slot is
  // replaced and not refused, unlike a slot that is no string at all.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"slot": "weapon"})", "weapon"},       {R"({"slot": "armor"})", "armor"},
      {R"({"slot": "accessory"})", "accessory"}, {R"({"slot": "helmet"})", "accessory"},
      {R"({"slot": "Weapon"})", "accessory"},    {R"({})", "accessory"},
  };
  for (const auto& [text, slot] : cases) EXPECT_EQ(readRecord<EquipmentDef>(text).slot, slot) << text;
}

TEST(EquipmentDef, StatAmountsAreTruncatedTowardZero) {
  const auto gear = readRecord<EquipmentDef>(R"({"statMods": {"speed": 1.9, "move": -1.7, "hp": 0}})");
  EXPECT_EQ(gear.statMods.at("speed"), 1);
  // Rounding down would give -2 here; cutting off the fraction gives -1.
  EXPECT_EQ(gear.statMods.at("move"), -1);
  EXPECT_EQ(gear.statMods.at("hp"), 0);
}

TEST(EquipmentDef, AKeyOfTheWrongKindFailsTheWholeFile) {
  // Each text is paired with the path the error must name, with a dot before a nested key and an
  // index from 0 in a list. Null is accepted for statMods as a whole but not for an amount inside
  // it.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"id": 4})", "id"},
      {R"({"name": 3})", "name"},
      {R"({"icon": ["x"]})", "icon"},
      {R"({"slot": 1})", "slot"},
      {R"({"statMods": []})", "statMods"},
      {R"({"statMods": {"hp": "5"}})", "statMods.hp"},
      {R"({"statMods": {"hp": null}})", "statMods.hp"},
      {R"({"grantedAbilities": "flying"})", "grantedAbilities"},
      {R"({"grantedAbilities": ["flying", 2]})", "grantedAbilities[1]"},
      {R"({"description": 7})", "description"},
      {R"({"rarity": false})", "rarity"},
  };
  for (const auto& [text, path] : cases) {
    const char* document = text;  // a lambda may not capture a structured binding under clang 14
    EXPECT_EQ(typeErrorPath([&] { readRecord<EquipmentDef>(document); }), path) << document;
  }
}

TEST(EquipmentDef, ItsSummaryNamesEachStatAndAbility) {
  // Stats come before abilities, joined by commas. A change of 0 still counts as an entry, so only
  // gear with neither stats nor abilities reads "No effect". The 1.9 was already cut to 1 when the
  // record was read, and a stat without a wording of its own, such as luck, is just capitalised.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({})", "No effect"},
      {R"({"statMods": {"speed": 1.9}})", "+1 Speed"},
      {R"({"statMods": {"move": -1}})", "-1 Move"},
      {R"({"statMods": {"hp": 0}})", "+0 HP"},
      {R"({"statMods": {"voidAtk": 2, "magicDef": 1, "fireEff": 3, "visionRange": 2, "attackRange": 1, "luck": 4}})",
       "+2 Void ATK, +1 Magic DEF, +3 Fire Effectiveness, +2 Vision, +1 Range, +4 Luck"},
      {R"({"statMods": {"hp": 5}, "grantedAbilities": ["first_strike", "hover"]})",
       "+5 HP, Ability: First Strike, Ability: Hover"},
  };
  for (const auto& [text, summary] : cases) EXPECT_EQ(readRecord<EquipmentDef>(text).modsSummary(), summary) << text;
}

TEST(EquipmentText, CapitalisesStatKeysAndAbilityIds) {
  EXPECT_EQ(equipment_text::cap(""), "");
  EXPECT_EQ(equipment_text::cap("move"), "Move");
  // The space that parts "Void" from "ATK" stays even when nothing stands before the suffix.
  EXPECT_EQ(equipment_text::prettyStat("Atk"), " ATK");
  EXPECT_EQ(equipment_text::prettyStat("speed"), "Speed");
  EXPECT_EQ(equipment_text::prettyAbility("first_strike"), "First Strike");
  EXPECT_EQ(equipment_text::prettyAbility("hover"), "Hover");
  // Each underscore becomes one space, so a double one leaves two.
  EXPECT_EQ(equipment_text::prettyAbility("a__b"), "A  B");
}

TEST(EquipmentSlots, NamesTheChampionsFourSlots) {
  EXPECT_TRUE(EquipmentSlots::isValid("weapon"));
  EXPECT_TRUE(EquipmentSlots::isValid("armor"));
  EXPECT_TRUE(EquipmentSlots::isValid("accessory"));
  EXPECT_FALSE(EquipmentSlots::isValid("ring"));
  // Slots 2 and 3 are both accessories. Numbers outside 0 to 3 get the same answer instead of an
  // error.
  const std::vector<std::pair<int, std::string_view>> slots = {{0, "weapon"},    {1, "armor"},     {2, "accessory"},
                                                               {3, "accessory"}, {4, "accessory"}, {-1, "accessory"}};
  for (const auto& [index, kind] : slots) EXPECT_EQ(EquipmentSlots::kindOfSlot(index), kind) << index;
}

class EquipmentCatalogTest : public ::testing::Test {
 protected:
  // The loader takes no bundle as an argument and reads the shared instance, so it must be set
  // before load() is called.
  void SetUp() override { AssetBundle::setInstance(assets); }
  // The instance outlives the test, so it is cleared to keep these files from later tests.
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  // The loader is a coroutine; the virtual scheduler drives it to its end, so the tests can use
  // the result directly.
  EquipmentCatalog load() { return runToCompletion(scheduler, loadEquipmentCatalog()); }

  // Held by both the fixture and the shared instance, which lets a test add files after SetUp has
  // run.
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(EquipmentCatalogTest, ReadsTheEquipmentFolderSkippingBadFilesSilently) {
  assets->add("assets/equipment/boots.json", R"({"id": "boots", "slot": "accessory"})");
  // Files in subfolders belong to the catalogue as well.
  assets->add("assets/equipment/weapons/wand.json", R"({"id": "wand", "slot": "weapon"})");
  // Valid JSON with an amount of the wrong type: the whole file is dropped, not just that amount.
  assets->add("assets/equipment/broken.json", R"({"id": "broken", "statMods": {"hp": "lots"}})");
  // The closing brace is missing, so this text does not even parse.
  assets->add("assets/equipment/half.json", R"({"id": "half")");
  assets->add("assets/equipment/notes.txt", "gear");
  // This path starts like the folder's name but lies beside the folder, so it must not be picked
  // up.
  assets->add("assets/equipment.json", R"({"id": "beside"})");
  // The id inside the file is the key, not the file's name, so this one collides with boots.json.
  assets->add("assets/equipment/boots_again.json", R"({"id": "boots", "name": "Later Boots"})");
  // Must exist before the load, since an empty capture afterwards is the proof that bad files were
  // skipped without a log line.
  log::ScopedCapture capture;
  const auto catalog = load();
  std::vector<std::string> ids;
  for (const auto& [id, gear] : catalog) ids.push_back(id);
  // A later file of the same id replaces the earlier one in its place.
  EXPECT_EQ(ids, (std::vector<std::string>{"boots", "wand"}));
  EXPECT_EQ(catalog.at("boots").name, "Later Boots");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(EquipmentCatalogTest, AnEmptyFolderGivesAnEmptyCatalogue) { EXPECT_TRUE(load().empty()); }

// The shipped gear: every file loads, under its own file name, and its numbers reach a champion.
TEST(ShippedEquipment, EveryFileLoadsAndWorksOnAChampion) {
  namespace fs = std::filesystem;
  std::set<std::string> fileIds;
  // This walk does not go into subfolders, though the loader does. Gear shipped in a subfolder
  // would therefore make the two sets differ below.
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / "assets/equipment"))
    if (entry.path().extension() == ".json") fileIds.insert(entry.path().stem().string());
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  const EquipmentCatalog catalog = runToCompletion(scheduler, loadEquipmentCatalog());
  // The catalogue is a value of its own by now, so the shared instance can be cleared before the
  // checks, and a failing check cannot leave it set.
  AssetBundle::setInstance(nullptr);

  std::set<std::string> loaded;
  for (const auto& [id, gear] : catalog) loaded.insert(id);
  // Comparing whole sets catches both a file that was skipped and one whose id differs from its
  // file name. The loader is silent about bad files, so such a file shows up only here.
  EXPECT_EQ(loaded, fileIds);
  for (const char* id : {"eq_apprentice_staff", "eq_voidpiercer_wand", "eq_star_mantle", "eq_wanderers_boots",
                         "eq_seers_lens", "eq_augurs_pendant"}) {
    SCOPED_TRACE(id);
    // Stops the test before at() is asked for a missing key.
    ASSERT_TRUE(catalog.contains(id));
    const EquipmentDef& gear = catalog.at(id);
    // "?" is the default for a missing name, so this shows that the file really has one.
    EXPECT_NE(gear.name, "?");
    EXPECT_NE(gear.modsSummary(), "No effect");
    UnitOnBoard champion(test::unitCard("The Fool").hp(20).hero(), "player1_champion", Player::player1, {13, 7});
    StatMap mods;
    // Records hold 64-bit amounts while a unit takes int, hence the copy into a second map.
    for (const auto& [key, amount] : gear.statMods) mods[key] = static_cast<int>(amount);
    champion.applyEquipmentMods(mods, gear.grantedAbilities);
    // Granted ids are plain text in the file; asking the unit for each one shows that it took them
    // over.
    for (const std::string& ability : gear.grantedAbilities) EXPECT_TRUE(champion.hasAnyAbility(ability)) << ability;
  }
  EXPECT_EQ(catalog.at("eq_voidpiercer_wand").slot, "weapon");
  EXPECT_EQ(catalog.at("eq_star_mantle").slot, "armor");
  EXPECT_EQ(catalog.at("eq_wanderers_boots").slot, "accessory");
  EXPECT_EQ(catalog.at("eq_augurs_pendant").slot, "accessory");
}

}  // namespace
}  // namespace zv
