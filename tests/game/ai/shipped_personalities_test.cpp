/*
 * Loads the shipped AI personalities through the real manager once and checks them from three
 * sides: the load report and the catalogue as a group, each file on its own, and the rules that
 * tie tuning to an archetype. The shared catalogue is filled on the first call of shipped() and
 * then read through catalogue(), while rawFile goes back to the JSON text where values filled in
 * by the reader would hide a gap. Tuning is judged against the built-in default personality by
 * signatureRules and extremeValues; a final test turns those rules on the default itself.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "models/ai_enums.h"
#include "support/record_json.h"
#include "support/test_paths.h"

// The computer opponents that ship with the game: every file loads, each one is a whole character
// whose tuning follows its archetype, and together they make a catalogue worth choosing from.
namespace zv {
namespace {

// Keeps other components' log lines out of the stored list, so the load test can expect the
// opening messages at index 0 and 1.
constexpr std::string_view kShippedPersonalitiesTag = "[AIPersonalityManager]";

// The shipped catalogue, loaded once from the checkout's files, with the lines the load printed.
struct ShippedCatalogue {
  std::unique_ptr<AIPersonalityManager> manager = std::make_unique<AIPersonalityManager>();
  std::vector<std::string> lines;
};

const ShippedCatalogue& shipped() {
  // The lambda runs at the first call only, whichever test makes it; later calls return the same
  // object. A test run alone therefore loads the files itself and depends on no other.
  static const ShippedCatalogue catalogue = [] {
    ShippedCatalogue loaded;
    // The asset bundle is a global: it points at the checkout during the load and is set back to
    // null afterwards, so code run later finds no leftover bundle.
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    {
      // Capture and scheduler live in an inner block. The matching lines are copied out before the
      // capture ends, and the load has run to completion by then, so it is no longer reading files
      // when the bundle is cleared.
      log::ScopedCapture capture;
      VirtualScheduler scheduler;
      runToCompletion(scheduler, loaded.manager->loadAll());
      for (const auto& text : capture.texts())
        if (text.starts_with(kShippedPersonalitiesTag)) loaded.lines.push_back(text);
    }
    AssetBundle::setInstance(nullptr);
    return loaded;
  }();
  return catalogue;
}

const AIPersonalityManager& catalogue() { return *shipped().manager; }

std::vector<std::string> shippedIds() {
  return {AIPersonalityManager::kPersonalityIds.begin(), AIPersonalityManager::kPersonalityIds.end()};
}

// Every shipped personality, in catalogue order; a file that failed to load is missing here and
// reported by the load test.
std::vector<AIPersonalityRef> shippedPersonalities() {
  std::vector<AIPersonalityRef> out;
  for (const auto& [id, personality] : catalogue().all()) out.push_back(personality);
  return out;
}

Json rawFile(std::string_view id) {
  // Opens its own bundle, because the global one is null again once the catalogue is loaded. A
  // file that cannot be read comes back as a default-constructed Json, which the version test
  // stops on before reading a key.
  const FileAssetBundle bundle(test::sourceRoot());
  const auto text = bundle.loadText(AIPersonalityManager::assetPath(id));
  return text ? parseJson(*text) : Json();
}

const AIPersonality& kDefault() {
  static const AIPersonality personality = AIPersonality::defaultPersonality();
  return personality;
}

// The tuning numbers the decisions weigh (flags, words and lists aside), by name.
std::vector<std::pair<std::string_view, double>> numericTuning(const AIPersonality& p) {
  // The order of the entries matters: extremeValues pairs two of these lists by index, so the list
  // must not depend on the personality's values. Two groups have a unitPriority, hence the
  // prefixes that keep the names apart. The whole-number fields are cast because braces refuse to
  // narrow them to double.
  const auto& s = p.strategy;
  const auto& t = p.targeting;
  const auto& o = p.positioning;
  const auto& e = p.economy;
  const auto& c = p.cardPreferences;
  const auto& r = p.riskTolerance;
  const auto& m = p.timing;
  const auto& y = p.territory;
  return {{"aggressionLevel", s.aggressionLevel},
          {"retreatHealthThreshold", s.retreatHealthThreshold},
          {"structureHealthThreshold", s.structureHealthThreshold},
          {"championProtection", s.championProtection},
          {"threatMapAwareness", s.threatMapAwareness},
          {"stealthPlanningWeight", s.stealthPlanningWeight},
          {"goalPersistence", s.goalPersistence},
          {"goalMaxTurns", static_cast<double>(s.goalMaxTurns)},
          {"championPriority", t.championPriority},
          {"castlePriority", t.castlePriority},
          {"targeting.unitPriority", t.unitPriority},
          {"lowHpBonus", t.lowHpBonus},
          {"highThreatBonus", t.highThreatBonus},
          {"killSecureBonus", t.killSecureBonus},
          {"forwardBias", o.forwardBias},
          {"flankingBonus", o.flankingBonus},
          {"clusterPenalty", o.clusterPenalty},
          {"championProximityWeight", o.championProximityWeight},
          {"safetyWeight", o.safetyWeight},
          {"stealthPositionBonus", o.stealthPositionBonus},
          {"flowEfficiencyTarget", e.flowEfficiencyTarget},
          {"maxFlowToHold", static_cast<double>(e.maxFlowToHold)},
          {"cardPreferences.unitPriority", c.unitPriority},
          {"spellPriority", c.spellPriority},
          {"trapPriority", c.trapPriority},
          {"suicideAttackThreshold", r.suicideAttackThreshold},
          {"tradeWillingness", r.tradeWillingness},
          {"counterAttackTolerance", r.counterAttackTolerance},
          {"earlyGameAggression", m.earlyGameAggression},
          {"midGameAggression", m.midGameAggression},
          {"lateGameAggression", m.lateGameAggression},
          {"territoryWeight", y.territoryWeight},
          {"visionWeight", y.visionWeight},
          {"antiTurtleWeight", y.antiTurtleWeight},
          {"centerControlWeight", y.centerControlWeight},
          {"earlyDeploymentUrgency", y.earlyDeploymentUrgency},
          {"minDeploymentRatio", y.minDeploymentRatio},
          {"stealthAwareness", y.stealthAwareness},
          {"invisibilityAwareness", y.invisibilityAwareness}};
}

// Names of the tuning values that sit below half or above one and a half times the built-in default.
std::vector<std::string_view> extremeValues(const AIPersonality& p) {
  // Both bounds are strict. With a default of 1 a value counts below 0.5 or above 1.5, while 0.5
  // and 1.5 themselves do not. With a default of 0 every positive value counts.
  const auto own = numericTuning(p);
  const auto base = numericTuning(kDefault());
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < own.size(); ++i)
    if (own[i].second < 0.5 * base[i].second || own[i].second > 1.5 * base[i].second) out.push_back(own[i].first);
  return out;
}

// What makes an archetype play like itself. Each rule also lies beyond the built-in default in the
// archetype's direction, so a personality that drifts back towards the balanced fallback fails it.
struct SignatureRule {
  CharacterArchetype archetype;
  std::string_view rule;
  // Takes the personality first and the built-in default second. Swapping them would compile, both
  // having the same type, and turn the comparisons round.
  std::function<bool(const AIPersonality&, const AIPersonality&)> holds;
};

const std::vector<SignatureRule>& signatureRules() {
  using A = CharacterArchetype;
  using P = const AIPersonality&;
  // An archetype may have several rules and must pass them all. Where a rule compares with the
  // default, the value must lie strictly beyond it; the max and min forms ask the same of the
  // fixed bound. With max(1.0, d) and a default of 1.1, for example, 1.05 fails and 1.2 passes.
  // Rules on flags, roles or two of the personality's own values leave the second argument
  // unnamed.
  static const std::vector<SignatureRule> rules = {
      {A::hotBloodedAttacker, "aggressionLevel >= 0.75",
       [](P p, P d) {
         return p.strategy.aggressionLevel >= 0.75 && p.strategy.aggressionLevel > d.strategy.aggressionLevel;
       }},
      {A::hotBloodedAttacker, "forwardBias > 1",
       [](P p, P d) { return p.positioning.forwardBias > std::max(1.0, d.positioning.forwardBias); }},
      {A::hotBloodedAttacker, "retreatHealthThreshold < 0.3",
       [](P p, P d) { return p.strategy.retreatHealthThreshold < std::min(0.3, d.strategy.retreatHealthThreshold); }},
      {A::hotBloodedAttacker, "suicideAttackThreshold > 0.5",
       [](P p, P d) {
         return p.riskTolerance.suicideAttackThreshold > std::max(0.5, d.riskTolerance.suicideAttackThreshold);
       }},
      {A::hotBloodedAttacker, "earlyGameAggression > 1",
       [](P p, P d) { return p.timing.earlyGameAggression > std::max(1.0, d.timing.earlyGameAggression); }},

      {A::coolStrategist, "adaptiveStance", [](P p, P) { return p.strategy.adaptiveStance; }},
      {A::coolStrategist, "threatMapAwareness >= 0.7",
       [](P p, P d) {
         return p.strategy.threatMapAwareness >= 0.7 && p.strategy.threatMapAwareness > d.strategy.threatMapAwareness;
       }},
      {A::coolStrategist, "statAccuracy >= 0.7",
       [](P p, P d) { return p.meta.statAccuracy >= 0.7 && p.meta.statAccuracy > d.meta.statAccuracy; }},

      {A::patientSiegeMaster, "castlePriority >= 1.5",
       [](P p, P d) {
         return p.targeting.castlePriority >= 1.5 && p.targeting.castlePriority > d.targeting.castlePriority;
       }},
      {A::patientSiegeMaster, "lateGameAggression > earlyGameAggression",
       [](P p, P) { return p.timing.lateGameAggression > p.timing.earlyGameAggression; }},
      {A::patientSiegeMaster, "saveForBigUnits", [](P p, P) { return p.economy.saveForBigUnits; }},

      {A::stoicGuardian, "aggressionLevel <= 0.35",
       [](P p, P d) {
         return p.strategy.aggressionLevel <= 0.35 && p.strategy.aggressionLevel < d.strategy.aggressionLevel;
       }},
      {A::stoicGuardian, "safetyWeight >= 1.4",
       [](P p, P d) {
         return p.positioning.safetyWeight >= 1.4 && p.positioning.safetyWeight > d.positioning.safetyWeight;
       }},
      {A::stoicGuardian, "championProtection >= 0.7",
       [](P p, P d) {
         return p.strategy.championProtection >= 0.7 && p.strategy.championProtection > d.strategy.championProtection;
       }},
      {A::stoicGuardian, "prefers defender",
       [](P p, P) { return p.cardPreferences.isPreferredRole(AIRole::defender); }},

      {A::coldAssassin, "championPriority >= 1.5",
       [](P p, P d) {
         return p.targeting.championPriority >= 1.5 && p.targeting.championPriority > d.targeting.championPriority;
       }},
      {A::coldAssassin, "killSecureBonus > 1.2",
       [](P p, P d) { return p.targeting.killSecureBonus > std::max(1.2, d.targeting.killSecureBonus); }},
      {A::coldAssassin, "stealthPlanningWeight >= 0.7",
       [](P p, P d) {
         return p.strategy.stealthPlanningWeight >= 0.7 &&
                p.strategy.stealthPlanningWeight > d.strategy.stealthPlanningWeight;
       }},

      {A::cunningTrickster, "spellPriority > 1.2",
       [](P p, P d) { return p.cardPreferences.spellPriority > std::max(1.2, d.cardPreferences.spellPriority); }},
      {A::cunningTrickster, "trapPriority > 1.2",
       [](P p, P d) { return p.cardPreferences.trapPriority > std::max(1.2, d.cardPreferences.trapPriority); }},
      {A::cunningTrickster, "prefers control",
       [](P p, P) { return p.cardPreferences.isPreferredRole(AIRole::control); }},

      // A commander fields more units and aims at units: both unit priorities lean that way.
      {A::nobleCommander, "unitPriority > 1",
       [](P p, P d) {
         // Both groups have a field of this name and both must exceed their own default; a lift in
         // one of them is not enough.
         return p.cardPreferences.unitPriority > std::max(1.0, d.cardPreferences.unitPriority) &&
                p.targeting.unitPriority > std::max(1.0, d.targeting.unitPriority);
       }},
      {A::nobleCommander, "clusterPenalty < 0.5",
       [](P p, P d) { return p.positioning.clusterPenalty < std::min(0.5, d.positioning.clusterPenalty); }},
      {A::nobleCommander, "prefers support", [](P p, P) { return p.cardPreferences.isPreferredRole(AIRole::support); }},

      {A::chaoticWildcard, "no adaptiveStance", [](P p, P) { return !p.strategy.adaptiveStance; }},
      {A::chaoticWildcard, "three values below half or above 1.5 times the default",
       [](P p, P) { return extremeValues(p).size() >= 3; }},
  };
  return rules;
}

std::string archetypeName(CharacterArchetype archetype) {
  return std::string(CharacterArchetypeJson::toJson(archetype));
}

// "#RRGGBB" as three channels from 0 to 255, or none when the text is not such a colour.
std::optional<std::tuple<int, int, int>> parseColour(const std::string& text) {
  // The length is checked first, so reading text[0] and cutting three pairs stay within the
  // string; an empty text ends here.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  // std::stoi would accept a sign or stop early at a bad character, so every digit is checked
  // beforehand. The cast matters because isxdigit is undefined for a negative char.
  if (!std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // Two hex digits make one channel, starting at 1, 3 and 5: "#FFB300" gives 255, 179 and 0.
  const auto channel = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16); };
  return std::tuple{channel(1), channel(3), channel(5)};
}

double hueDegrees(int r, int g, int b) {
  const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
  const double hi = std::max({rf, gf, bf}), lo = std::min({rf, gf, bf});
  // A grey has no hue, and the divisions below would divide by zero, so it is given 0.
  if (hi == lo) return 0.0;
  double hue = 0.0;
  // Exact comparison works here, hi being a copy of one of the three. The strongest channel picks
  // the part of the circle: (255, 179, 0) has red on top and gives 0.702, about 42 degrees.
  if (hi == rf)
    hue = std::fmod((gf - bf) / (hi - lo), 6.0);
  else if (hi == gf)
    hue = (bf - rf) / (hi - lo) + 2.0;
  else
    hue = (rf - gf) / (hi - lo) + 4.0;
  hue *= 60.0;
  // fmod keeps the sign, so reds that lean to blue come out negative: (255, 0, 64) gives about -15
  // degrees and is returned as 345.
  return hue < 0 ? hue + 360.0 : hue;
}

// Hands out pointers into the argument, not copies, so the result must not outlive it. A new kind
// of line has to be added here to be checked by the character sheet test.
std::vector<std::pair<std::string_view, const std::vector<std::string>*>> voiceLists(const CharacterVoiceLines& v) {
  return {{"greeting", &v.greeting},         {"turnStart", &v.turnStart}, {"attacking", &v.attacking},
          {"takingDamage", &v.takingDamage}, {"winning", &v.winning},     {"losing", &v.losing},
          {"thinking", &v.thinking},         {"taunt", &v.taunt},         {"lowHealth", &v.lowHealth},
          {"killConfirm", &v.killConfirm}};
}

// ---------------------------------------------------------------------------------------------
// The catalogue as a whole.

TEST(ShippedPersonalities, LoadingReportsAllTwentyThreeFilesInTableOrderWithTheFoolLast) {
  const auto& lines = shipped().lines;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[AIPersonalityManager] Loading AI personalities...");
  EXPECT_EQ(lines[1], "[AIPersonalityManager] Found 23 personality files");
  for (const auto& line : lines) EXPECT_EQ(line.find("ERROR loading"), std::string::npos) << line;

  // The log lines are compared as a whole list, so a missing, repeated or reordered file shows up.
  // The expected side follows kPersonalityIds and takes names from the loaded characters, hence
  // the fatal null check before the name is read.
  std::vector<std::string> loaded;
  for (const auto& line : lines)
    if (line.starts_with("[AIPersonalityManager] Loaded: ")) loaded.push_back(line);
  std::vector<std::string> expected;
  for (const auto id : AIPersonalityManager::kPersonalityIds) {
    const AIPersonalityRef personality = catalogue().getPersonality(id);
    ASSERT_NE(personality, nullptr) << id;
    expected.push_back(fmt::format("[AIPersonalityManager] Loaded: {} ({})", id, personality->character.name));
  }
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(loaded.back(), "[AIPersonalityManager] Loaded: arcana_00_the_fool (Zephyr)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[AIPersonalityManager] Loaded 23 personalities:"), lines.end());
  EXPECT_TRUE(catalogue().isLoaded());
}

TEST(ShippedPersonalities, TheMatchFallbackFindsNoLegacyStandardAndTakesTheMagician) {
  // The match controller asks for "balanced_standard" first, then takes the first enabled personality.
  EXPECT_EQ(catalogue().getPersonality("balanced_standard"), nullptr);
  // The size is checked fatally before front() is used. With 23 entries in table order, the list
  // shows that no shipped personality is disabled and that the fallback depends on the table's
  // first id.
  const auto enabled = catalogue().enabled();
  ASSERT_EQ(enabled.size(), 23u);
  EXPECT_EQ(enabled.front()->id, "arcana_01_the_magician");
  std::vector<std::string> ids;
  for (const auto& personality : enabled) ids.push_back(personality->id);
  EXPECT_EQ(ids, shippedIds());
}

// The catalogue reads a fixed list of files, never the folder: a file outside the list, or one
// misnamed, would ship an opponent nobody can meet.
TEST(ShippedPersonalities, TheFolderHoldsExactlyTheFilesTheCatalogueReads) {
  // Directory order is unspecified, so both sides go into sets. Names are compared with their
  // extension, and anything else in the folder, a stray note as much as a subfolder, makes the
  // test fail.
  std::set<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(test::sourceRoot() / "assets/ai_personalities"))
    onDisk.insert(entry.path().filename().string());
  std::set<std::string> listed;
  for (const auto id : AIPersonalityManager::kPersonalityIds) listed.insert(std::string(id) + ".json");
  EXPECT_EQ(onDisk, listed);
}

TEST(ShippedPersonalities, NoTwoPersonalitiesShareATuningGroup) {
  const auto all = shippedPersonalities();
  ASSERT_EQ(all.size(), 23u);
  const auto tuning = [](const AIPersonality& p) {
    return std::tie(p.strategy, p.targeting, p.positioning, p.economy, p.cardPreferences, p.riskTolerance, p.timing,
                    p.territory);
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const AIPersonality& a = *all[i];
      const AIPersonality& b = *all[j];
      SCOPED_TRACE(a.id + " and " + b.id);
      EXPECT_FALSE(tuning(a) == tuning(b)) << "the same tuning";
      // Each group on its own differs too, so no personality is another one with a single knob turned.
      EXPECT_FALSE(a.strategy == b.strategy) << "strategy";
      EXPECT_FALSE(a.targeting == b.targeting) << "targeting";
      EXPECT_FALSE(a.positioning == b.positioning) << "positioning";
      EXPECT_FALSE(a.economy == b.economy) << "economy";
      EXPECT_FALSE(a.cardPreferences == b.cardPreferences) << "cardPreferences";
      EXPECT_FALSE(a.riskTolerance == b.riskTolerance) << "riskTolerance";
      EXPECT_FALSE(a.timing == b.timing) << "timing";
      EXPECT_FALSE(a.territory == b.territory) << "territory";
    }
  }
}

TEST(ShippedPersonalities, EveryArchetypeAppearsAtLeastTwice) {
  std::map<CharacterArchetype, int> counts;
  for (const auto& personality : shippedPersonalities()) ++counts[personality->character.archetype];
  // Walks the table, not the counted map, and operator[] yields 0 for an archetype nobody has, so
  // a missing one fails instead of being skipped.
  for (const auto& [archetype, name] : kCharacterArchetypeTable.entries) EXPECT_GE(counts[archetype], 2) << name;
}

TEST(ShippedPersonalities, DifficultiesCoverOneToFiveAndStatAccuracyRisesWithThem) {
  std::map<std::int64_t, std::vector<double>> accuracyByDifficulty;
  for (const auto& personality : shippedPersonalities()) {
    EXPECT_GE(personality->meta.difficulty, 1) << personality->id;
    EXPECT_LE(personality->meta.difficulty, 5) << personality->id;
    EXPECT_GT(personality->meta.statAccuracy, 0.0) << personality->id;
    EXPECT_LE(personality->meta.statAccuracy, 1.0) << personality->id;
    accuracyByDifficulty[personality->meta.difficulty].push_back(personality->meta.statAccuracy);
  }
  for (std::int64_t difficulty = 1; difficulty <= 5; ++difficulty)
    EXPECT_TRUE(accuracyByDifficulty.contains(difficulty)) << "no personality of difficulty " << difficulty;
  // A harder opponent reads damage more accurately than every easier one.
  for (std::int64_t difficulty = 1; difficulty < 5; ++difficulty) {
    // operator[] may add an empty list for a missing difficulty. The first reference survives
    // that, since inserting into a std::map leaves references to its elements valid.
    const auto& easier = accuracyByDifficulty[difficulty];
    const auto& harder = accuracyByDifficulty[difficulty + 1];
    if (easier.empty() || harder.empty()) continue;
    // The best of the easier must lie strictly below the worst of the harder: {0.4, 0.5} against
    // {0.5, 0.7} fails on the shared 0.5. Neighbouring levels suffice, because with no level empty
    // the order carries over to the rest.
    EXPECT_LT(*std::max_element(easier.begin(), easier.end()), *std::min_element(harder.begin(), harder.end()))
        << "difficulty " << difficulty << " against " << difficulty + 1;
  }
}

TEST(ShippedPersonalities, CountersAndCounteredByNameShippedIdsAndMirrorEachOther) {
  const std::vector<std::string> ids = shippedIds();
  const std::set<std::string> known(ids.begin(), ids.end());
  std::set<std::pair<std::string, std::string>> counters;
  std::set<std::pair<std::string, std::string>> counteredBy;
  for (const auto& personality : shippedPersonalities()) {
    SCOPED_TRACE(personality->id);
    EXPECT_FALSE(personality->meta.counters.empty());
    EXPECT_FALSE(personality->meta.counteredBy.empty());
    for (const auto& other : personality->meta.counters) {
      EXPECT_TRUE(known.contains(other)) << other;
      EXPECT_NE(other, personality->id);
      counters.emplace(personality->id, other);
    }
    for (const auto& other : personality->meta.counteredBy) {
      EXPECT_TRUE(known.contains(other)) << other;
      EXPECT_NE(other, personality->id);
      // Stored the other way round from the loop above: both sets read (the one who counters, the
      // one countered), so they can be compared directly. If B lists A under counteredBy, this
      // adds (A, B), the pair that A's own counters list must have added.
      counteredBy.emplace(other, personality->id);
    }
  }
  // "A counters B" is written on both sides, and never both ways round.
  EXPECT_EQ(counters, counteredBy);
  for (const auto& [a, b] : counters) EXPECT_FALSE(counters.contains({b, a})) << a << " and " << b;
}

TEST(ShippedPersonalities, TheFoolIsTheApproachableAmberStoryOpponent) {
  const AIPersonalityRef fool = catalogue().getPersonality("arcana_00_the_fool");
  ASSERT_NE(fool, nullptr);
  EXPECT_EQ(fool->meta.difficulty, 1);
  EXPECT_TRUE(fool->enabled);
  EXPECT_TRUE(fool->meta.isUnlocked);
  const auto colour = parseColour(fool->character.appearance.primaryColor);
  ASSERT_TRUE(colour.has_value()) << fool->character.appearance.primaryColor;
  const auto [r, g, b] = *colour;
  // Amber: a bright, saturated orange-yellow.
  EXPECT_GE(hueDegrees(r, g, b), 38.0);
  EXPECT_LE(hueDegrees(r, g, b), 50.0);
  // Hue alone would also admit a dark brown or a pale cream. Red of at least 224 keeps the colour
  // bright, blue of at most 64 keeps it saturated.
  EXPECT_GE(r, 0xE0);
  EXPECT_LE(b, 0x40);
}

// ---------------------------------------------------------------------------------------------
// Each file on its own.

class ShippedPersonalityFile : public ::testing::TestWithParam<std::string_view> {
 protected:
  // Throws when the personality is missing, so a file that failed to load fails its own tests with
  // its id in the message. The reference outlives the local pointer because the catalogue keeps
  // the personality too.
  const AIPersonality& personality() {
    const AIPersonalityRef found = catalogue().getPersonality(GetParam());
    if (!found) throw std::runtime_error("not in the shipped catalogue: " + std::string(GetParam()));
    return *found;
  }
};

TEST_P(ShippedPersonalityFile, IsAVersion2FileWhoseIdIsItsFileName) {
  // Read from the file's text, because a loaded object does not show whether a key was written
  // there or filled in by the reader.
  const Json file = rawFile(GetParam());
  ASSERT_TRUE(file.is_object());
  ASSERT_TRUE(file.contains("version"));
  EXPECT_TRUE(file["version"].is_number_integer());
  EXPECT_EQ(file["version"], 2);
  EXPECT_EQ(file["id"], GetParam());
  EXPECT_TRUE(personality().enabled);
  EXPECT_TRUE(personality().meta.isUnlocked);
}

// A misspelt key would silently leave its value at the default, so every key the file holds must
// be one the writer writes, and every tuning key is written out rather than left to the default.
TEST_P(ShippedPersonalityFile, SpellsOutEveryKeyTheReaderKnowsAndNoOther) {
  const Json file = rawFile(GetParam());
  const Json written = personality().toJson();
  // Keys that toJson writes but a file may leave out. They are matched by bare name at any depth,
  // and a file that does hold one still passes, since the writer knows it.
  const std::set<std::string> writerOnly = {"updatedAt", "kingPriority", "kingProximityWeight"};

  // A std::function, since the lambda calls itself through the captured variable. It compares key
  // names, not values: objects are entered recursively, arrays are not. The path grows in where,
  // so a wrong key inside strategy is reported as "strategy." plus its name.
  std::function<void(const Json&, const Json&, const std::string&)> compare = [&](const Json& own, const Json& full,
                                                                                  const std::string& where) {
    for (const auto& key : test::keysOf(own)) {
      if (!full.contains(key)) {
        ADD_FAILURE() << "unknown key " << where << key;
        continue;
      }
      if (own[key].is_object()) compare(own[key], full[key], where + key + ".");
    }
    // The opposite direction: what the writer writes and the file lacks. A missing group is
    // reported once, by its own name, not key by key.
    for (const auto& key : test::keysOf(full))
      if (!own.contains(key) && !writerOnly.contains(key)) ADD_FAILURE() << "missing key " << where << key;
  };
  compare(file, written, "");
}

TEST_P(ShippedPersonalityFile, ReadsBackEqualAfterWritingIt) {
  const AIPersonality& original = personality();
  ASSERT_TRUE(original.createdAt.has_value());
  EXPECT_EQ(test::roundTrip(original), original);
}

TEST_P(ShippedPersonalityFile, HasAWholeCharacterSheet) {
  const AICharacter& character = personality().character;
  EXPECT_FALSE(character.name.empty());
  EXPECT_NE(character.name, "Unknown");
  EXPECT_FALSE(character.title.empty());
  EXPECT_FALSE(character.gender.empty());
  EXPECT_FALSE(character.age.empty());

  const auto& look = character.appearance;
  // Each opponent ships a finished portrait of its own, a vector picture among the assets; the
  // app's portrait tests draw every one of them.
  EXPECT_EQ(look.avatarPath, "");
  EXPECT_EQ(look.portraitPath, "assets/portraits/" + personality().id + ".svg");
  EXPECT_FALSE(look.isTemp);
  const auto picture = FileAssetBundle(test::sourceRoot()).loadText(look.portraitPath);
  ASSERT_TRUE(picture.has_value()) << look.portraitPath;
  // Anchored at the first character, so an XML declaration, a comment or a blank line ahead of the
  // tag fails.
  EXPECT_TRUE(picture->starts_with("<svg ")) << look.portraitPath;
  EXPECT_NE(picture->find(R"(viewBox="0 0 512 512")"), std::string::npos) << look.portraitPath;
  // The set drops equal texts, so three entries mean three distinct ones. The comparison is by
  // spelling: "#ff0000" and "#FF0000" would count as two.
  const std::set<std::string> colours = {look.primaryColor, look.secondaryColor, look.accentColor};
  EXPECT_EQ(colours.size(), 3u) << "three distinct colours";
  for (const auto& colour : colours) EXPECT_TRUE(parseColour(colour).has_value()) << colour;

  const auto& traits = character.personality;
  EXPECT_FALSE(traits.traits.empty());
  EXPECT_FALSE(traits.likes.empty());
  EXPECT_FALSE(traits.dislikes.empty());
  EXPECT_NE(traits.speechStyle, "neutral");
  EXPECT_FALSE(traits.speechStyle.empty());

  EXPECT_FALSE(character.lore.shortBio.empty());
  EXPECT_FALSE(character.lore.backstory.empty());
  EXPECT_FALSE(character.lore.motivation.empty());
  EXPECT_NE(character.lore.faction, "neutral");

  // Shared by all the lists, so a line may not recur under another heading either. With ten lists
  // of at least two lines, an opponent has no fewer than twenty different ones.
  std::set<std::string> seen;
  for (const auto& [list, lines] : voiceLists(character.voiceLines)) {
    EXPECT_GE(lines->size(), 2u) << list;
    for (const auto& line : *lines) {
      EXPECT_FALSE(line.empty()) << list;
      EXPECT_TRUE(seen.insert(line).second) << "repeated line in " << list << ": " << line;
    }
  }
}

TEST_P(ShippedPersonalityFile, TuningFollowsItsArchetypeSignature) {
  const AIPersonality& p = personality();
  // Counts the rules that applied. An archetype without any would otherwise pass, the loop having
  // checked nothing.
  int rules = 0;
  for (const auto& signature : signatureRules()) {
    if (signature.archetype != p.character.archetype) continue;
    ++rules;
    EXPECT_TRUE(signature.holds(p, kDefault())) << archetypeName(p.character.archetype) << ": " << signature.rule;
  }
  EXPECT_GT(rules, 0) << "no signature for " << archetypeName(p.character.archetype);
}

TEST_P(ShippedPersonalityFile, UsesOnlyWordsAndShapesTheDecisionsUnderstand) {
  const AIPersonality& p = personality();
  for (const auto& role : p.cardPreferences.preferredRoles) EXPECT_TRUE(kAIRoleTable.parse(role).has_value()) << role;
  for (const auto& role : p.cardPreferences.avoidedRoles) {
    EXPECT_TRUE(kAIRoleTable.parse(role).has_value()) << role;
    EXPECT_EQ(std::count(p.cardPreferences.preferredRoles.begin(), p.cardPreferences.preferredRoles.end(), role), 0)
        << role << " is both preferred and avoided";
  }
  const std::set<std::string> stances = {"adaptive", "advancing", "aggressive", "defensive"};
  EXPECT_TRUE(stances.contains(p.strategy.preferredStance)) << p.strategy.preferredStance;
  // The stance word is read only while the stance is fixed: an opponent that adapts names no fixed
  // stance it would never take, and a fixed one names the stance it keeps.
  if (p.strategy.adaptiveStance) {
    EXPECT_EQ(p.strategy.preferredStance, "adaptive") << "an adapting stance ignores the word";
  } else {
    EXPECT_NE(p.strategy.preferredStance, "adaptive") << "a fixed stance should say which one it keeps";
  }

  const auto& thresholds = p.timing.turnThresholds;
  ASSERT_EQ(thresholds.size(), 2u);
  EXPECT_GE(thresholds[0], 1);
  EXPECT_LT(thresholds[0], thresholds[1]);

  EXPECT_FALSE(p.meta.tags.empty());
  EXPECT_FALSE(p.meta.recommendedFor.empty());

  // Fixated on the champion or the castle and indifferent to units, a unit refuses every ordinary
  // target and stands idle: no shipped opponent is built that way.
  if (p.targeting.championPriority >= 2.0 || p.targeting.castlePriority >= 2.0) {
    // The floor applies from 2.0 upwards in either priority: 2.0 with 0.8 passes, 2.0 with 0.7
    // fails, and 1.9 in both leaves the unit priority unchecked.
    EXPECT_GE(p.targeting.unitPriority, 0.8);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryShippedFile, ShippedPersonalityFile,
                         ::testing::ValuesIn(AIPersonalityManager::kPersonalityIds),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           // Becomes part of the test's name, where GoogleTest takes letters,
                           // digits and underscores and wants no duplicates; ids of the form
                           // arcana_00_the_fool fit.
                           return std::string(info.param);
                         });

// The rules themselves: the balanced fallback plays like none of the archetypes, so a rule that it
// passed would not tell an archetype from the default.
TEST(ShippedPersonalities, TheBuiltInDefaultHasNoArchetypesSignature) {
  std::map<CharacterArchetype, bool> allHold;
  for (const auto& signature : signatureRules()) {
    // try_emplace sets true the first time an archetype turns up and leaves later entries alone,
    // so the next line can fold the rules together: one failing rule makes the archetype false for
    // good.
    auto [it, fresh] = allHold.try_emplace(signature.archetype, true);
    it->second = it->second && signature.holds(kDefault(), kDefault());
  }
  // One failing rule per archetype is enough. A strict comparison with the default fails by itself
  // when both arguments are the default; a rule on a flag or a role might hold.
  for (const auto& [archetype, holds] : allHold) EXPECT_FALSE(holds) << archetypeName(archetype);
  // Also shows that the rule list covers the whole archetype table; an archetype added there
  // without rules fails here.
  EXPECT_EQ(allHold.size(), kCharacterArchetypeTable.entries.size());
}

}  // namespace
}  // namespace zv
