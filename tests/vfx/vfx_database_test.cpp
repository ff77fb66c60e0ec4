/*
 * Checks how a VfxDatabase fills itself from definition files and built-in effects, and how its
 * lookups fall back. Tests of the loading add files to an in-memory bundle, call initialize() and
 * then look at ids, definitions and log lines. Files are read before the built-ins are registered,
 * and an id that is registered again keeps its first place in the order. Because a database loads
 * only once, files have to be added before initialize(), and the process-wide instance is reset
 * around each test. The lookup tests use an empty database of their own and register just the ids
 * they need.
 */
#include "vfx/vfx_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/builtin_effect_ids.h"

namespace zv {
namespace {

// These must equal the paths that the database asks the bundle for; a file added under another
// path is not read. Several tests also rely on the reading order: projectiles before impacts and
// attacks, and spells before combat.
constexpr const char* kProjectiles = "assets/vfx/effects/projectiles.json";
constexpr const char* kImpacts = "assets/vfx/effects/impacts.json";
constexpr const char* kAttacks = "assets/vfx/effects/attacks.json";
constexpr const char* kSpells = "assets/vfx/sounds/spells.json";
constexpr const char* kCombat = "assets/vfx/sounds/combat.json";

// Lists the ids in the order in which allVfx() yields them, which is the order of first
// registration.
std::vector<std::string> effectIds(const VfxDatabase& database) {
  std::vector<std::string> ids;
  for (const auto& [id, definition] : database.allVfx()) ids.push_back(id);
  return ids;
}

// A fresh process-wide database over in-memory assets, restored afterwards.
class VfxDatabaseTest : public ::testing::Test {
 protected:
  // The reset gives each test a database that has not loaded yet; otherwise initialize() would do
  // nothing from the second test on.
  void SetUp() override {
    VfxDatabase::resetInstance();
    _assets = std::make_shared<MemoryAssetBundle>();
    AssetBundle::setInstance(_assets);
  }
  void TearDown() override {
    AssetBundle::setInstance(nullptr);
    VfxDatabase::resetInstance();
  }

  // Runs the asynchronous load to its end on the virtual scheduler, so a test can read the result
  // on the next line.
  VfxDatabase& initialize() {
    runToCompletion(_scheduler, VfxDatabase::instance().initialize());
    return VfxDatabase::instance();
  }
  // Takes effect only if it is called before the first initialize() of the test.
  void addFile(const char* path, const std::string& contents) { _assets->add(path, contents); }

  // Shared with the process-wide AssetBundle, so files added here are seen by the database.
  std::shared_ptr<MemoryAssetBundle> _assets;
  VirtualScheduler _scheduler;
};

// An absent file is logged and passed over, not treated as fatal: five effect files and three
// sound files are tried, and the built-ins are registered all the same.
TEST_F(VfxDatabaseTest, WithNoDefinitionFilesItHoldsExactlyTheBuiltInsInRegistrationOrder) {
  log::ScopedCapture capture;
  const auto& database = initialize();
  EXPECT_EQ(effectIds(database), test::builtInEffectIds());
  EXPECT_TRUE(database.allSfx().empty());
  EXPECT_TRUE(database.isInitialized());
  EXPECT_TRUE(capture.contains("[VfxDatabase] Initializing VFX database..."));
  EXPECT_EQ(capture.count("[VfxDatabase] Could not load VFX file "), 5u);
  EXPECT_EQ(capture.count("[VfxDatabase] Could not load SFX file "), 3u);
  EXPECT_TRUE(
      capture.contains("[VfxDatabase] Could not load VFX file assets/vfx/effects/projectiles.json: asset not found"));
  EXPECT_EQ(capture.texts().back(), "[VfxDatabase] VFX database initialized: 50 VFX, 0 SFX");
}

// The file is added after the first load. That the second call logs no line at all shows that it
// returns before it touches any file.
TEST_F(VfxDatabaseTest, ASecondInitializeDoesNothing) {
  initialize();
  addFile(kImpacts, R"({"effects": [{"id": "late"}]})");
  log::ScopedCapture capture;
  initialize();
  EXPECT_EQ(VfxDatabase::instance().getVfx("late"), nullptr);
  EXPECT_EQ(VfxDatabase::instance().allVfx().size(), 50u);
  EXPECT_TRUE(capture.lines().empty());
}

// The third entry has text where a number belongs. The two before it are already registered and
// stay, the fourth is not reached, and the following file is read as usual.
TEST_F(VfxDatabaseTest, AFailingDefinitionEndsItsFileButKeepsWhatCameBeforeAndTheNextFileLoads) {
  addFile(kProjectiles, R"({"effects": [{"id": "first"}, {"id": "second"},
                                        {"id": "third", "total_duration": "long"}, {"id": "fourth"}]})");
  addFile(kImpacts, R"({"effects": [{"id": "next_file"}]})");
  log::ScopedCapture capture;
  const auto& database = initialize();
  EXPECT_NE(database.getVfx("first"), nullptr);
  EXPECT_NE(database.getVfx("second"), nullptr);
  EXPECT_EQ(database.getVfx("third"), nullptr);
  EXPECT_EQ(database.getVfx("fourth"), nullptr);
  EXPECT_NE(database.getVfx("next_file"), nullptr);
  EXPECT_TRUE(capture.contains("[VfxDatabase] Loaded VFX: second"));
  // The position in the message counts from zero, so effects[2] is the third entry.
  EXPECT_TRUE(
      capture.contains("[VfxDatabase] Could not load VFX file assets/vfx/effects/projectiles.json: Type error in "
                       "VFX file at \"effects[2].total_duration\": expected real, found text"));
  EXPECT_EQ(effectIds(database).front(), "first");
  // The 50 built-ins plus "first", "second" and "next_file".
  EXPECT_EQ(database.allVfx().size(), 53u);
}

struct BrokenFileCase {
  const char* name;
  std::string contents;
  std::size_t loaded;  // definitions of the broken file that stay
  // Whether the fault is reported; some contents are passed over without a log line.
  bool logged;
  friend void PrintTo(const BrokenFileCase& c, std::ostream* out) { *out << c.name; }
};

class VfxDatabaseBrokenFile : public VfxDatabaseTest, public ::testing::WithParamInterface<BrokenFileCase> {};

// The base of 51 is the 50 built-ins plus "next_file", which proves that the fault does not reach
// the next file. With the list {"id": "a"}, 3, {"id": "b"} only "a" is kept, which makes 52.
TEST_P(VfxDatabaseBrokenFile, ContributesWhatItReadBeforeTheFault) {
  addFile(kProjectiles, GetParam().contents);
  addFile(kImpacts, R"({"effects": [{"id": "next_file"}]})");
  log::ScopedCapture capture;
  const auto& database = initialize();
  EXPECT_NE(database.getVfx("next_file"), nullptr);
  EXPECT_EQ(database.allVfx().size(), 51u + GetParam().loaded);
  EXPECT_EQ(capture.contains("Could not load VFX file assets/vfx/effects/projectiles.json"), GetParam().logged);
}

// The cases fall into two kinds. Text that cannot be parsed and an entry of the wrong type are
// logged, while valid JSON without a list under "effects" just counts as a file with no effects.
// The 200 nested lists are well formed and fail only because of their depth.
INSTANTIATE_TEST_SUITE_P(Files, VfxDatabaseBrokenFile,
                         ::testing::Values(BrokenFileCase{"MalformedJson", R"({"effects": [)", 0, true},
                                           BrokenFileCase{"ElementThatIsNotAnObject",
                                                          R"({"effects": [{"id": "a"}, 3, {"id": "b"}]})", 1, true},
                                           BrokenFileCase{"TopLevelList", R"([{"id": "a"}])", 0, false},
                                           BrokenFileCase{"NoEffectsKey", R"({"sounds": [{"id": "a"}]})", 0, false},
                                           BrokenFileCase{"EffectsNotAList", R"({"effects": {"id": "a"}})", 0, false},
                                           BrokenFileCase{"NestedTooDeep",
                                                          std::string(200, '[') + std::string(200, ']'), 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The later definition replaces the content but not the position, so "bolt" stays first. Entries
// without an id are all stored as "unknown", so the second nameless one replaces the first.
TEST_F(VfxDatabaseTest, ALaterDefinitionOfAnIdReplacesTheEarlierInItsPlace) {
  addFile(kProjectiles, R"({"effects": [{"id": "bolt", "name": "Old"}, {"name": "Nameless A"}]})");
  addFile(kAttacks, R"({"effects": [{"id": "bolt", "name": "New"}, {"name": "Nameless B"}]})");
  const auto& database = initialize();
  EXPECT_EQ(database.getVfx("bolt")->name, "New");
  EXPECT_EQ(database.getVfx("unknown")->name, "Nameless B");
  EXPECT_EQ(effectIds(database)[0], "bolt");
  EXPECT_EQ(effectIds(database)[1], "unknown");
}

// Deliberate: the three fallbacks only fill gaps, while every other built-in decides the look of
// its id even over a file definition, so the engine's standard moments always look the same.
TEST_F(VfxDatabaseTest, FilesKeepTheFallbacksTheyDefineButLoseEveryOtherBuiltInId) {
  // Three of these four ids belong to built-ins, and only default_heal is a fallback. It keeps the
  // name from the file, while the other two end up with the built-in names.
  addFile(kImpacts, R"({"effects": [{"id": "summon_white", "name": "From file"},
                                    {"id": "default_heal", "name": "File heal"},
                                    {"id": "ability_custom", "name": "Custom"},
                                    {"id": "ability_heal_small", "name": "File small heal"}]})");
  const auto& database = initialize();
  EXPECT_EQ(database.getVfx("default_heal")->name, "File heal");
  EXPECT_EQ(database.getVfx("default_damage")->name, "Default Damage");
  EXPECT_EQ(database.getVfx("summon_white")->name, "Holy Summon");
  EXPECT_EQ(database.getVfx("ability_heal_small")->name, "Small Heal");
  EXPECT_EQ(database.getVfx("ability_custom")->name, "Custom");
  const auto ids = effectIds(database);
  // The file adds one id that is not built in, so the total is 50 + 1.
  ASSERT_EQ(ids.size(), 51u);
  // The overridden ids keep the places that the file gave them. The two fallbacks that the file
  // did not define follow after its four entries.
  EXPECT_EQ((std::vector<std::string>(ids.begin(), ids.begin() + 6)),
            (std::vector<std::string>{"summon_white", "default_heal", "ability_custom", "ability_heal_small",
                                      "default_damage", "default_projectile"}));
}

// The "volume" of the second entry has the wrong type, which ends the file before "lost".
TEST_F(VfxDatabaseTest, SoundFilesLoadOnTheirOwnWithTheSameFailureRules) {
  addFile(kSpells, R"({"sounds": [{"id": "zap", "asset_path": "assets/audio/sfx/zap.ogg"},
                                  {"id": "bad", "volume": "loud"}, {"id": "lost"}]})");
  addFile(kCombat, R"({"sounds": [{"id": "zap", "volume": 0.5}], "effects": [{"id": "ignored"}]})");
  log::ScopedCapture capture;
  const auto& database = initialize();
  ASSERT_NE(database.getSfx("zap"), nullptr);
  EXPECT_DOUBLE_EQ(database.getSfx("zap")->volume, 0.5);
  // The later definition replaces the earlier one as a whole. The combat file gives no asset path,
  // so the path from the spells file is not carried over.
  EXPECT_EQ(database.getSfx("zap")->assetPath, "");
  EXPECT_EQ(database.getSfx("lost"), nullptr);
  // A sound file contributes only its "sounds" list; effects written in it are ignored.
  EXPECT_EQ(database.getVfx("ignored"), nullptr);
  EXPECT_TRUE(capture.contains("[VfxDatabase] Loaded SFX: zap"));
  EXPECT_TRUE(capture.contains("[VfxDatabase] Could not load SFX file assets/vfx/sounds/spells.json: "));
  EXPECT_TRUE(capture.contains("VFX database initialized: 50 VFX, 1 SFX"));
}

// The database is never initialized here, so it holds no built-ins and each fallback can be seen
// by adding ids one at a time.
class VfxDatabaseLookups : public ::testing::Test {
 protected:
  void add(const char* id) {
    VfxDefinition definition;
    definition.id = id;
    _database.registerVfx(definition);
  }
  // Turns a null result into "(none)", so a failed lookup shows up as a readable mismatch and is
  // not dereferenced.
  std::string idOf(const std::shared_ptr<const VfxDefinition>& definition) {
    return definition ? definition->id : "(none)";
  }
  VfxDatabase _database;
};

// The same request is repeated as ids are added: first nothing, then the neutral effect, then the
// one for the karma itself.
TEST_F(VfxDatabaseLookups, SummonFallsBackToNeutralAndThenToNothing) {
  EXPECT_EQ(idOf(_database.getSummonEffect("black")), "(none)");
  add("summon_neutral");
  EXPECT_EQ(idOf(_database.getSummonEffect("black")), "summon_neutral");
  add("summon_black");
  EXPECT_EQ(idOf(_database.getSummonEffect("black")), "summon_black");
}

TEST_F(VfxDatabaseLookups, AnEmptyKarmaCastsOnlyTheNeutralAbilityEffect) {
  // This id is what joining the prefix with an empty karma would give. It is registered to prove
  // that an empty karma does not find it.
  add("ability_cast_");
  EXPECT_EQ(idOf(_database.getAbilityCastEffect("")), "(none)");
  add("ability_cast_neutral");
  add("ability_cast_white");
  EXPECT_EQ(idOf(_database.getAbilityCastEffect("")), "ability_cast_neutral");
  EXPECT_EQ(idOf(_database.getAbilityCastEffect("white")), "ability_cast_white");
  EXPECT_EQ(idOf(_database.getAbilityCastEffect("black")), "ability_cast_neutral");
}

// A known size gets its own effect, and an unknown one such as "huge" gets the small heal. Damage
// takes no size, and with nothing registered both lookups return null.
TEST_F(VfxDatabaseLookups, HealSizesFallBackToTheSmallHealAndDamageIsTheSmallBurst) {
  EXPECT_EQ(idOf(_database.getHealEffect("large")), "(none)");
  EXPECT_EQ(idOf(_database.getDamageEffect()), "(none)");
  add("ability_heal_small");
  add("ability_heal_large");
  add("ability_damage_small");
  EXPECT_EQ(idOf(_database.getHealEffect("large")), "ability_heal_large");
  EXPECT_EQ(idOf(_database.getHealEffect("huge")), "ability_heal_small");
  EXPECT_EQ(idOf(_database.getDamageEffect()), "ability_damage_small");
  EXPECT_EQ(_database.getSfx("anything"), nullptr);
}

}  // namespace
}  // namespace zv
