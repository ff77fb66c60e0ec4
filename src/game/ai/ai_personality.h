#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "game/ai/ai_config.h"
#include "models/ai_enums.h"

// A computer opponent's personality: who it is (name, look, lore, voice lines), how the opponent
// choosers present it (difficulty, tags, unlock data) and the tuning numbers its decisions read.
// Personalities are read from "assets/ai_personalities/<id>.json" in two file versions and never
// change afterwards, so one record is shared by the catalogue and every controller that plays it.
namespace zv {

enum class CharacterArchetype {
  hotBloodedAttacker,
  coolStrategist,
  patientSiegeMaster,
  stoicGuardian,
  coldAssassin,
  cunningTrickster,
  nobleCommander,
  chaoticWildcard,
};

// The personality files spell archetypes in snake case.
inline constexpr auto kCharacterArchetypeTable = makeEnumTable<CharacterArchetype, 8>(
    "CharacterArchetype", {{{CharacterArchetype::hotBloodedAttacker, "hot_blooded_attacker"},
                            {CharacterArchetype::coolStrategist, "cool_strategist"},
                            {CharacterArchetype::patientSiegeMaster, "patient_siege_master"},
                            {CharacterArchetype::stoicGuardian, "stoic_guardian"},
                            {CharacterArchetype::coldAssassin, "cold_assassin"},
                            {CharacterArchetype::cunningTrickster, "cunning_trickster"},
                            {CharacterArchetype::nobleCommander, "noble_commander"},
                            {CharacterArchetype::chaoticWildcard, "chaotic_wildcard"}}});

struct CharacterArchetypeJson {
  // The archetype whose snake-case word equals `text` exactly; any other text, and none, give
  // coolStrategist, so a misspelt archetype still loads.
  static CharacterArchetype fromJson(const std::optional<std::string>& text);
  static std::string_view toJson(CharacterArchetype archetype) { return kCharacterArchetypeTable.name(archetype); }
};

// How boldly a unit of the computer player moves; move scoring reads it.
enum class StrategicStance { defensive, advancing, aggressive };

inline constexpr auto kStrategicStanceTable =
    makeEnumTable<StrategicStance, 3>("StrategicStance", {{{StrategicStance::defensive, "defensive"},
                                                           {StrategicStance::advancing, "advancing"},
                                                           {StrategicStance::aggressive, "aggressive"}}});

enum class AITimingPhase { early, mid, late };

inline constexpr auto kAITimingPhaseTable = makeEnumTable<AITimingPhase, 3>(
    "AITimingPhase", {{{AITimingPhase::early, "early"}, {AITimingPhase::mid, "mid"}, {AITimingPhase::late, "late"}}});

// Colours are "#" and six hexadecimal digits; the paths name the portrait's image assets.
struct CharacterAppearance {
  std::string avatarPath{};
  std::string portraitPath{};
  std::string primaryColor = "#808080";
  std::string secondaryColor = "#606060";
  std::string accentColor = "#A0A0A0";
  // Placeholder art.
  bool isTemp = false;

  static CharacterAppearance fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CharacterAppearance&) const = default;
};

struct CharacterPersonalityTraits {
  std::vector<std::string> traits{};
  std::vector<std::string> likes{};
  std::vector<std::string> dislikes{};
  std::string speechStyle = "neutral";

  static CharacterPersonalityTraits fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CharacterPersonalityTraits&) const = default;
};

struct CharacterLore {
  std::string shortBio{};
  std::string backstory{};
  std::string motivation{};
  std::string faction = "neutral";

  static CharacterLore fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CharacterLore&) const = default;
};

struct CharacterVoiceLines {
  std::vector<std::string> greeting{};
  std::vector<std::string> turnStart{};
  std::vector<std::string> attacking{};
  std::vector<std::string> takingDamage{};
  std::vector<std::string> winning{};
  std::vector<std::string> losing{};
  std::vector<std::string> thinking{};
  std::vector<std::string> taunt{};
  std::vector<std::string> lowHealth{};
  std::vector<std::string> killConfirm{};

  static CharacterVoiceLines fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CharacterVoiceLines&) const = default;
};

struct AICharacter {
  std::string name = "Unknown";
  std::string title{};
  CharacterArchetype archetype = CharacterArchetype::coolStrategist;
  std::string gender = "neutral";
  std::string age = "adult";
  CharacterAppearance appearance{};
  CharacterPersonalityTraits personality{};
  CharacterLore lore{};
  CharacterVoiceLines voiceLines{};

  // "<name>, <title>", or the name alone when there is no title.
  std::string fullName() const;

  static AICharacter fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AICharacter&) const = default;
};

// What the opponent choosers show and filter by.
struct AIPersonalityMeta {
  // 1 to 5 stars; not range-checked.
  std::int64_t difficulty = 3;
  std::vector<std::string> recommendedFor{};
  std::vector<std::string> counters{};
  std::vector<std::string> counteredBy{};
  std::vector<std::string> tags{};
  std::optional<std::string> unlockCondition{};
  bool isUnlocked = true;
  std::optional<std::int64_t> storyChapter{};
  // How far, from 0 to 1, damage estimates use the damage against the actual target instead of
  // the card's base damage.
  double statAccuracy = 0.6;

  // A meta object without "statAccuracy" derives it from the difficulty (difficulty / 5).
  static AIPersonalityMeta fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AIPersonalityMeta&) const = default;
};

struct StrategyConfig {
  double aggressionLevel = 0.5;
  double retreatHealthThreshold = 0.3;
  double structureHealthThreshold = 0.5;
  std::string preferredStance = "adaptive";
  bool adaptiveStance = true;
  double championProtection = 0.5;
  double threatMapAwareness = 0.5;
  double stealthPlanningWeight = 0.5;
  double goalPersistence = 0.5;
  std::int64_t goalMaxTurns = 4;

  // "aggressive" and "defensive" in any case name those stances; every other word (the default
  // "adaptive" included) means advancing.
  StrategicStance preferredStanceEnum() const;

  static StrategyConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StrategyConfig&) const = default;
};

struct TargetingConfig {
  double championPriority = 1.0;
  double castlePriority = 1.0;
  double unitPriority = 1.0;
  double lowHpBonus = 1.2;
  double highThreatBonus = 1.2;
  double killSecureBonus = 1.2;

  // Older files name the champion "king": "kingPriority" counts when "championPriority" is absent.
  static TargetingConfig fromJson(const Json& json);
  // Writes "kingPriority" beside "championPriority" so older readers still find it.
  Json toJson() const;
  bool operator==(const TargetingConfig&) const = default;
};

struct PositioningConfig {
  double forwardBias = 1.0;
  double flankingBonus = 0.8;
  double clusterPenalty = 0.5;
  double championProximityWeight = 1.2;
  double safetyWeight = 1.0;
  double stealthPositionBonus = 0.5;

  // "kingProximityWeight" counts when "championProximityWeight" is absent.
  static PositioningConfig fromJson(const Json& json);
  // Writes "kingProximityWeight" beside "championProximityWeight".
  Json toJson() const;
  bool operator==(const PositioningConfig&) const = default;
};

struct EconomyConfig {
  double flowEfficiencyTarget = 0.85;
  bool saveForBigUnits = false;
  std::int64_t maxFlowToHold = 3;
  bool preferCheapUnits = false;

  static EconomyConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EconomyConfig&) const = default;
};

struct CardPreferencesConfig {
  double unitPriority = 1.0;
  double spellPriority = 1.0;
  double trapPriority = 1.0;
  // Names of AIRole values.
  std::vector<std::string> preferredRoles{};
  std::vector<std::string> avoidedRoles{};

  // The role's name compared exactly with the list's entries.
  bool isPreferredRole(AIRole role) const;
  bool isAvoidedRole(AIRole role) const;

  static CardPreferencesConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CardPreferencesConfig&) const = default;
};

struct RiskToleranceConfig {
  double suicideAttackThreshold = 0.35;
  double tradeWillingness = 1.0;
  double counterAttackTolerance = 0.5;

  static RiskToleranceConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const RiskToleranceConfig&) const = default;
};

struct TimingConfig {
  double earlyGameAggression = 0.9;
  double midGameAggression = 1.0;
  double lateGameAggression = 1.1;
  // The last turn of the early game, then the last turn of the mid game.
  std::vector<std::int64_t> turnThresholds{3, 7};

  // With fewer than two thresholds every turn is the mid game.
  AITimingPhase getPhaseForTurn(std::int64_t turn) const;
  double getAggressionForTurn(std::int64_t turn) const;

  static TimingConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TimingConfig&) const = default;
};

struct TerritoryConfig {
  double territoryWeight = 1.0;
  double visionWeight = 1.0;
  double antiTurtleWeight = 1.0;
  double centerControlWeight = 1.5;
  double earlyDeploymentUrgency = 1.0;
  double minDeploymentRatio = 0.3;
  double stealthAwareness = 0.5;
  double invisibilityAwareness = 0.5;

  static TerritoryConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TerritoryConfig&) const = default;
};

struct AIPersonality {
  std::string id{};
  std::string author = "system";
  bool enabled = true;
  // Kept as written, never parsed.
  std::optional<std::string> createdAt{};
  AICharacter character{};
  AIPersonalityMeta meta{};
  StrategyConfig strategy{};
  TargetingConfig targeting{};
  PositioningConfig positioning{};
  EconomyConfig economy{};
  CardPreferencesConfig cardPreferences{};
  RiskToleranceConfig riskTolerance{};
  TimingConfig timing{};
  TerritoryConfig territory{};

  // Reads either file version: without "version" (or below 2) the file is the older flat form,
  // whose character and catalogue data are inferred from the id; 2 and above are read as 2.
  // Throws JsonTypeError naming the member when a value has the wrong kind, "id" is missing, or
  // one of the seven required tuning groups is missing or not an object.
  static AIPersonality fromJson(const Json& json);
  // The version-2 form, every group whole, in the file's key order. "createdAt" is the stored
  // text, else the current local time; "updatedAt" is always the current local time.
  Json toJson() const;

  // The balanced opponent every decision falls back on when its controller has no personality.
  static AIPersonality defaultPersonality();

  // The settings a controller that plays this personality runs with: the scored opponent at a
  // 500 ms pace holding reactive spells, its strategy's aggression and thresholds, and a third
  // summon a turn for an economy that prefers cheap units.
  AIConfig toAIConfig() const;

  // "AIPersonality(<id>: <full name>)".
  std::string toString() const;

  bool operator==(const AIPersonality&) const = default;
};

// Personalities are immutable once read; the catalogue and every controller share them.
using AIPersonalityRef = std::shared_ptr<const AIPersonality>;

}  // namespace zv
