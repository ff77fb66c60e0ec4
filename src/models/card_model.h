#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "models/ai_enums.h"
#include "models/card_effect.h"
#include "models/card_stats.h"
#include "models/effect_config.h"

// The card definition and its card-level sub-records. Every record reads by the card-data rules
// (`fromJson` raises JsonTypeError naming the first broken key and builds nothing) and writes every
// key in table order (`toJson`, unset members as null). Records built in code are aggregates:
// name the members you need; the rest take the reader's defaults, or unset.
namespace zv {

// How a trap card springs once it is set on a tile.
struct TrapConfig {
  // "magical" makes a magical trap; any other word a mechanical one.
  std::string trapType = "mechanical";
  // Trap trigger kind names; a word that names none acts as "on move".
  std::vector<std::string> triggers = {"on_move"};
  // Whose units spring it: "opponent", "own" or "any".
  std::string targetMode = "opponent";
  // Tile type value names the trap may be set on; unset allows every tile the placement rules allow.
  std::optional<std::vector<std::string>> allowedTiles{};
  bool persistsAfterTrigger = false;

  static TrapConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TrapConfig&) const = default;
};

// How an item card is equipped and used.
struct ItemConfig {
  std::optional<std::int64_t> cooldownTurns{};
  bool consumable = false;
  // Unset means unlimited uses.
  std::optional<std::int64_t> uses{};
  std::int64_t equipCost = 0;
  // Unset means the item has no activated ability.
  std::optional<std::int64_t> activateCost{};
  std::optional<std::string> slotType{};
  // Card ids, subtypes, "hero", "hero_king", "hero_queen", "hero_jack"; unset or empty: no limit.
  std::optional<std::vector<std::string>> unitRestrictions{};
  bool possessed = false;
  std::optional<std::int64_t> possessedHp{};
  bool destructible = true;
  std::optional<bool> sacrificeable{};

  static ItemConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ItemConfig&) const = default;
};

// How a socket card behaves in a Zephyn Socket slot.
struct ZephynSocketConfig {
  // True: a trigger socket card that fires on its trigger; false: a continuous one whose effect
  // holds while it is socketed.
  bool oneShot = true;
  std::int64_t speed = 2;
  // Unset means unlimited triggers per turn.
  std::optional<std::int64_t> triggersPerTurn{};
  std::optional<std::int64_t> ignitionCost{};

  static ZephynSocketConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ZephynSocketConfig&) const = default;
};

// The art of a card.
struct CardIllustration {
  // An asset path as authored; use `assetPath` to load it.
  std::string imagePath{};
  // Placeholder art: the card views mark it.
  bool isTemp = false;
  std::optional<std::string> artist{};
  std::optional<std::string> variant{};

  static CardIllustration fromJson(const Json& json);
  Json toJson() const;
  // The image path made safe to look up in the asset bundle; an absolute path or one that climbs
  // out with ".." is refused (nullopt, logged).
  std::optional<std::string> assetPath() const;
  bool operator==(const CardIllustration&) const = default;
};

// Conditions under which the computer opponent may play a card. Every member is optional.
struct AIConditions {
  std::optional<std::int64_t> minEnemiesNearby{};
  std::optional<double> maxFriendlyHpPercent{};
  // A fraction (0.5 is half) of the enemy champion's card hit points.
  std::optional<double> enemyKingHpPercentBelow{};
  std::optional<bool> hasAllyInRange{};
  std::optional<double> ownHpPercentBelow{};
  std::optional<std::int64_t> minFlow{};
  std::optional<std::int64_t> minAllies{};
  std::optional<std::int64_t> maxAllies{};
  std::optional<bool> opponentHasSockets{};

  static AIConditions fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AIConditions&) const = default;
};

// Computer-opponent hints of an item card. Every member is optional.
struct AIItemConfig {
  std::optional<std::vector<std::string>> equipPriorityTargets{};
  std::optional<Json> useWhen{};
  std::optional<bool> holdForCombat{};
  std::optional<bool> protectItem{};
  std::optional<std::int64_t> activatePriority{};

  static AIItemConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AIItemConfig&) const = default;
};

// Hints for the computer opponent ("ai_tags"). Every member is optional; the opponent infers what
// a card leaves out.
struct AITags {
  std::optional<std::string> role{};
  // The computer opponent clamps it to 1..10.
  std::optional<std::int64_t> priority{};
  std::optional<std::vector<std::string>> targetPreference{};
  std::optional<std::string> movement{};
  // The computer opponent clamps it to 1..10.
  std::optional<std::int64_t> threatLevel{};
  std::optional<bool> mustRemove{};
  std::optional<std::vector<std::string>> synergies{};
  std::optional<std::string> comboWith{};
  std::optional<std::string> castTiming{};
  std::optional<AIConditions> conditions{};
  std::optional<std::int64_t> setPriority{};
  std::optional<Json> activationConditions{};
  std::optional<AIItemConfig> itemAi{};

  static AITags fromJson(const Json& json);
  Json toJson() const;

  AIRole roleEnum() const;
  AIMovementStyle movementEnum() const;
  AICastTiming castTimingEnum() const;
  // The target preference words in order, as the computer opponent reads them; empty when unset.
  std::vector<AITargetPreference> targetPreferenceEnums() const;

  bool operator==(const AITags&) const = default;
};

// One card definition: the unit of game content. Read once and never changed; everything that
// holds a card (deck, hand, scrap pile, socket slot, unit) shares it through a CardRef.
struct CardModel {
  std::string id{};
  std::string name{};
  // "unit", "spell", "item", "equipment", "trap", "socket", "zephyn_socket", "relic"; any other
  // word is kept and answers false to every type predicate.
  std::string type{};
  // "castle" marks castle cards.
  std::optional<std::string> subtype{};
  std::optional<std::vector<std::string>> unitSubtypes{};
  // "white", "black" or "neutral".
  std::string karma{};
  // Flow cost.
  std::int64_t cost = 0;
  // "common" … "legendary", or "token" for cards that effects summon and decks leave out.
  std::string rarity{};
  std::optional<std::string> suit{};
  std::optional<CardStats> stats{};
  std::vector<CardEffect> effects{};
  std::string description{};
  std::optional<std::string> flavorText{};
  std::optional<std::string> artist{};
  std::string cardNumber{};
  // Unset counts as false everywhere.
  std::optional<bool> isMajorArcana{};
  std::optional<Json> specialCondition{};
  std::optional<std::string> lore{};
  std::optional<std::vector<std::string>> strategyNotes{};
  // Unset means the deck rules' default.
  std::optional<std::int64_t> deckLimit{};
  std::optional<bool> isStartingUnit{};
  std::optional<AITags> aiTags{};
  std::optional<Json> vfxConfig{};
  std::optional<CardIllustration> art{};
  std::optional<ZephynSocketConfig> socketConfig{};
  std::optional<ItemConfig> itemConfig{};
  std::optional<CastCost> castCost{};
  std::optional<std::string> material{};
  // Used when the stats hold no basic-attack manifests.
  std::optional<std::vector<std::string>> basicAttackManifests{};
  std::optional<TrapConfig> trapConfig{};

  static CardModel fromJson(const Json& json);
  Json toJson() const;

  // Classification. All word comparisons are exact; a spell is tested by `type == "spell"`.
  bool isUnit() const;       // a unit card, or a major arcana card with stats
  bool isItem() const;       // "item" or "equipment"
  bool isEquipment() const;  // an item with an item configuration that is not possessed
  bool isTrap() const;
  bool isSocket() const;  // "socket" or "zephyn_socket"
  bool isRelic() const;
  bool isToken() const;
  bool hasSuit() const;  // the card's suit, or else the stats' suit
  bool hasUnitSubtypes() const;

  // "♦", "♣", "♠", "♥" for the card's (or else the stats') suit; "?" for any other word or none.
  std::string suitSymbol() const;
  std::vector<std::string> effectiveUnitSubtypes() const;
  // The stats' basic-attack manifests when there are any, else the card-level list, else empty.
  std::vector<std::string> effectiveBasicAttackManifests() const;
  // The target word of the first effect (unset when that effect has none, or there are no effects).
  std::optional<std::string> targetingRequirement() const;

  // Visual effect ids from the card's animation configuration; unset when missing or not a text.
  std::optional<std::string> impactVfxId() const;
  std::optional<std::string> equipVfxId() const;
  std::optional<std::string> unequipVfxId() const;
  std::optional<std::string> activatedAbilityVfxId() const;

  // Targeting: true when an "on_play" effect of the card has one of the target words of the kind.
  bool requiresUnitTarget() const;
  bool requiresTilePlacement() const;
  bool requiresVisibleTileTarget() const;
  bool requiresZephynSocketTarget() const;
  bool requiresFaceUpZephynSocketTarget() const;
  bool requiresDualZephynSocketTarget() const;
  bool requiresSwapTarget() const;

  // Cast costs.
  bool hasCastCost() const;
  bool requiresTribute() const;
  bool requiresDiscard() const;

  bool operator==(const CardModel&) const = default;
};

// A shared, read-only card definition.
using CardRef = std::shared_ptr<const CardModel>;

inline CardRef makeCardRef(CardModel card) { return std::make_shared<const CardModel>(std::move(card)); }

}  // namespace zv
