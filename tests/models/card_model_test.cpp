/*
 * Pins the JSON contract of a whole card and the questions the rest of the program asks of it.
 * Most cases start from a minimal spell document, replace some top-level members, and read the
 * result, so a test shows just what differs from a plain spell. Reading is strict: one wrong type
 * or unknown effect word anywhere refuses the card and names the path. The writer emits all keys,
 * null where unset, and a full document checks that none gets lost. The later tests cover
 * predicates derived from type, stats, effects and costs, with the fallbacks between them.
 */
#include "models/card_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::roundTrip;
using test::typeErrorPath;

// Compared as a sequence with the keys the writer produces, so an entry's position matters.
// Spelling is mixed on purpose of the format: "basicAttackManifests" is the key expected here,
// next to names with underscores.
const std::vector<std::string> kCardKeys = {"id",
                                            "name",
                                            "type",
                                            "subtype",
                                            "unit_subtypes",
                                            "karma",
                                            "cost",
                                            "rarity",
                                            "suit",
                                            "stats",
                                            "effects",
                                            "description",
                                            "flavor_text",
                                            "artist",
                                            "card_number",
                                            "is_major_arcana",
                                            "special_condition",
                                            "lore",
                                            "strategy_notes",
                                            "deck_limit",
                                            "is_starting_unit",
                                            "ai_tags",
                                            "vfx_config",
                                            "art",
                                            "socket_config",
                                            "item_config",
                                            "cast_cost",
                                            "material",
                                            "basicAttackManifests",
                                            "trap_config"};

// This is the writer's order, which differs from the full document below: there "conditions" comes
// after "activation_conditions", here it comes before "set_priority".
const std::vector<std::string> kAITagsKeys = {
    "role",      "priority",   "target_preference", "movement",   "threat_level", "must_remove",
    "synergies", "combo_with", "cast_timing",       "conditions", "set_priority", "activation_conditions",
    "item_ai"};

// A spell without stats, suit, costs or targets, so the predicates tested below answer no until a
// case adds the member they look at.
constexpr const char* kMinimalCard = R"({"id":"spell_neutral_spark","name":"Spark","type":"spell","karma":"neutral",
    "cost":1,"rarity":"common","effects":[],"description":"A spark.","card_number":"T001/---"})";

// The minimal card with `members` set (a JSON object whose nulls are kept as nulls).
Json cardWith(const char* members) {
  Json doc = parseJson(kMinimalCard);
  // Kept in a variable because items() refers to the object it walks; a temporary could be
  // destroyed before the loop body runs.
  const Json patch = parseJson(members);
  // Each value replaces the old one whole, with no merging inside nested objects. Nulls are stored
  // and do not remove the key, which cases such as NullCost depend on.
  for (const auto& [key, value] : patch.items()) doc[key] = value;
  return doc;
}

Json cardWithout(const char* key) {
  Json doc = parseJson(kMinimalCard);
  // Erasing gives a document in which the key is missing, a case the overlay above cannot produce
  // because it can only set keys.
  doc.erase(key);
  return doc;
}

// Returns the card by value, so tests that want to keep a nested record have to copy it out of the
// temporary.
CardModel card(const char* members) { return CardModel::fromJson(cardWith(members)); }

TEST(CardModel, MinimalCardIsWrittenWithAllThirtyKeysInOrder) {
  const CardModel minimal = CardModel::fromJson(parseJson(kMinimalCard));
  const Json written = minimal.toJson();
  // Guards the expected list itself: if it is edited to another length, the test stops here before
  // the comparison with the written keys.
  ASSERT_EQ(kCardKeys.size(), 30u);
  EXPECT_EQ(keysOf(written), kCardKeys);
  // The flag has three states: an unset one stays null and is not turned into false.
  EXPECT_TRUE(written["is_major_arcana"].is_null()) << "an unset flag is written back as null";
  EXPECT_TRUE(written["stats"].is_null());
  // An empty effect list is written as a list and not as null, since a card without the key could
  // not be read back.
  EXPECT_EQ(written["effects"], Json::array());
  EXPECT_EQ(roundTrip(minimal), minimal);
}

// Every member of the card and of its nested records is set, so a member that is not read, not
// written or written under another key breaks the round trip.
constexpr const char* kFullCard = R"({
  "id": "unit_white_knight", "name": "Knight", "type": "unit", "subtype": "soldier",
  "unit_subtypes": ["human", "knight"], "karma": "white", "cost": 3, "rarity": "rare", "suit": "spades",
  "stats": {"hp": 8, "atk": 3, "basicAttackManifests": ["slash"], "isHeroUnit": true, "heroRank": "jack"},
  "effects": [{"trigger": "on_play", "effect": "apply_buff", "target": "ally_unit", "int_value": 1},
              {"trigger": "passive", "effect": "reduce_damage", "value": 2.5}],
  "description": "A knight.", "flavor_text": "Brave.", "artist": "A. Painter", "card_number": "T005/---",
  "is_major_arcana": false, "special_condition": {"kind": "sacrifice"}, "lore": "Old.",
  "strategy_notes": ["Lead with it."], "deck_limit": 2, "is_starting_unit": true,
  "ai_tags": {"role": "defender", "priority": 7, "target_preference": ["unit"], "movement": "defensive",
              "threat_level": 5, "must_remove": false, "synergies": ["unit_white_squire"], "combo_with": "x",
              "cast_timing": "early", "set_priority": 3, "activation_conditions": {"hp": 1},
              "conditions": {"min_enemies_nearby": 1, "max_friendly_hp_percent": 0.5,
                             "enemy_king_hp_percent_below": 0.25, "has_ally_in_range": true,
                             "own_hp_percent_below": 0.75, "min_flow": 2, "min_allies": 1, "max_allies": 4,
                             "opponent_has_sockets": false},
              "item_ai": {"equip_priority_targets": ["champion"], "use_when": {"hp_below": 3},
                          "hold_for_combat": true, "protect_item": false, "activate_priority": 2}},
  "vfx_config": {"impact_vfx_id": "hit"},
  "art": {"imagePath": "assets/cards/knight.png", "isTemp": true, "artist": "B", "variant": "alt"},
  "socket_config": {"one_shot": false, "speed": 3, "triggers_per_turn": 1, "ignition_cost": 2},
  "item_config": {"cooldown_turns": 2, "consumable": true, "uses": 3, "equip_cost": 1, "activate_cost": 2,
                  "slot_type": "weapon", "unit_restrictions": ["hero"], "possessed": true, "possessed_hp": 4,
                  "destructible": false, "sacrificeable": true},
  "cast_cost": {"type": "sacrifice_units", "count": 2, "description": "Give two",
                "filter": {"exclude_champion": true, "exclude_structure": true, "owner": "self",
                           "required_subtypes": ["human"], "excluded_subtypes": ["undead"], "min_hp": 1, "max_hp": 9}},
  "material": "stone", "basicAttackManifests": ["crush"],
  "trap_config": {"trap_type": "magical", "triggers": ["onAttack"], "target_mode": "any",
                  "allowed_tiles": ["grass"], "persists_after_trigger": true}
})";

TEST(CardModel, FullCardSurvivesWritingAndReadingBackWithEveryKey) {
  const CardModel full = CardModel::fromJson(parseJson(kFullCard));
  const Json written = full.toJson();
  EXPECT_EQ(keysOf(written), kCardKeys);
  for (const auto& key : kCardKeys) EXPECT_FALSE(written[key].is_null()) << key;
  // The tags are compared with their own key list as well, because the card's list covers only the
  // top level.
  EXPECT_EQ(keysOf(written["ai_tags"]), kAITagsKeys);
  for (const auto& key : kAITagsKeys) EXPECT_FALSE(written["ai_tags"][key].is_null()) << key;
  // Looks one level into these records; a null here means that a value set in the full document
  // did not make it through.
  for (const char* nested : {"art", "socket_config", "item_config", "cast_cost", "trap_config"})
    for (const auto& [key, value] : written[nested].items()) EXPECT_FALSE(value.is_null()) << nested << "." << key;
  // The conditions and the item hints sit one level deeper, inside the tags, so they need loops of
  // their own.
  for (const auto& [key, value] : written["ai_tags"]["conditions"].items()) EXPECT_FALSE(value.is_null()) << key;
  for (const auto& [key, value] : written["ai_tags"]["item_ai"].items()) EXPECT_FALSE(value.is_null()) << key;
  EXPECT_EQ(roundTrip(full), full);
}

TEST(CardModel, CostWithAFractionIsTruncated) {
  // Fractions are cut off towards zero and not rounded: 2.5 becomes 2, and -2.9 becomes -2 where
  // rounding down would give -3. Negative costs are accepted by the reader.
  EXPECT_EQ(card(R"({"cost":2.5})").cost, 2);
  EXPECT_EQ(card(R"({"cost":-2.9})").cost, -2);
}

TEST(CardModel, EffectsMayBeEmptyButNotMissing) {
  EXPECT_TRUE(card(R"({"effects":[]})").effects.empty());
  // The key itself is required even though its list may be empty, so a card with no effects has to
  // say so.
  EXPECT_EQ(typeErrorPath([] { CardModel::fromJson(cardWithout("effects")); }), "effects");
}

TEST(CardModel, NullAndMissingStatsBothLeaveTheCardWithoutStats) {
  // Null counts as no stats, but an empty object does not: the EmptyStats case below fails because
  // a stats record must have its "hp".
  EXPECT_FALSE(card(R"({"stats":null})").stats.has_value());
  EXPECT_FALSE(CardModel::fromJson(cardWithout("stats")).stats.has_value());
}

struct CardFailure {
  const char* name;
  const char* members;
  // The path is counted from the card, so a fault in a nested record carries the names of all the
  // members leading to it.
  const char* path;
  friend void PrintTo(const CardFailure& c, std::ostream* out) { *out << c.name; }
};

class CardModelFailures : public ::testing::TestWithParam<CardFailure> {};

TEST_P(CardModelFailures, ABrokenMemberAnywhereFailsTheWholeCard) {
  // Built before the lambda runs, so that a mistake in the test's own JSON is not mistaken for a
  // refusal by the card reader.
  const Json document = cardWith(GetParam().members);
  EXPECT_EQ(typeErrorPath([&] { CardModel::fromJson(document); }), GetParam().path);
}

// Trigger, effect and target words are checked against known ones when a whole card is read,
// chained effects included, and the case must match: "Heal" is refused where "heal" is accepted
// elsewhere in these tests. Numbers and flags are not converted, so "2" is no cost and true is no
// number of uses. If several members are broken, the reader's order decides which is reported, not
// the document's: with trap_config, rarity and cost all wrong, and cost written last, the path is
// still "cost".
INSTANTIATE_TEST_SUITE_P(
    Members, CardModelFailures,
    ::testing::Values(
        CardFailure{"NullCost", R"({"cost":null})", "cost"}, CardFailure{"CostAsText", R"({"cost":"2"})", "cost"},
        CardFailure{"NullName", R"({"name":null})", "name"},
        CardFailure{"MajorArcanaAsText", R"({"is_major_arcana":"true"})", "is_major_arcana"},
        CardFailure{"EffectNotAnObject", R"({"effects":[{"trigger":"on_play","effect":"damage"},3]})", "effects[1]"},
        CardFailure{"EffectWithoutTrigger", R"({"effects":[{"effect":"damage"}]})", "effects[0].trigger"},
        CardFailure{"UnknownTriggerWord", R"({"effects":[{"trigger":"on_teatime","effect":"damage"}]})",
                    "effects[0].trigger"},
        CardFailure{"UnknownEffectWord", R"({"effects":[{"trigger":"on_play","effect":"damage"},
                        {"trigger":"on_play","effect":"damgae"}]})",
                    "effects[1].effect"},
        CardFailure{"UnknownTargetWord", R"({"effects":[{"trigger":"on_play","effect":"damage","target":"everyone"}]})",
                    "effects[0].target"},
        CardFailure{"UnknownWordInAChainedEffect", R"({"effects":[{"trigger":"on_play","effect":"damage",
                        "chained_effects":[{"trigger":"on_play","effect":"Heal"}]}]})",
                    "effects[0].chained_effects[0].effect"},
        CardFailure{"EmptyStats", R"({"stats":{}})", "stats.hp"},
        CardFailure{"EmptyCastCost", R"({"cast_cost":{}})", "cast_cost.type"},
        CardFailure{"CastCostFilterFlagAsText", R"({"cast_cost":{"type":"sacrifice_units","filter":{"min_hp":"1"}}})",
                    "cast_cost.filter.min_hp"},
        CardFailure{"ArtWithoutImage", R"({"art":{"isTemp":true}})", "art.imagePath"},
        CardFailure{"TrapTriggerNumber", R"({"trap_config":{"triggers":["on_move",1]}})", "trap_config.triggers[1]"},
        CardFailure{"ItemUsesAsFlag", R"({"item_config":{"uses":true}})", "item_config.uses"},
        CardFailure{"SocketConfigAsList", R"({"socket_config":[]})", "socket_config"},
        CardFailure{"TagPriorityAsText", R"({"ai_tags":{"priority":"high"}})", "ai_tags.priority"},
        CardFailure{"TagConditionAsText", R"({"ai_tags":{"conditions":{"min_flow":"x"}}})",
                    "ai_tags.conditions.min_flow"},
        CardFailure{"NotesHoldNumber", R"({"strategy_notes":["a",false]})", "strategy_notes[1]"},
        CardFailure{"VfxConfigAsText", R"({"vfx_config":"hit"})", "vfx_config"},
        CardFailure{"FirstBrokenMemberInTableOrder", R"({"trap_config":3,"rarity":5,"cost":"x"})", "cost"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardModel, ADocumentThatIsNotAnObjectIsATypeError) {
  // An empty list has no members to miss, so the refusal here is about the kind of the document
  // itself.
  EXPECT_THROW(CardModel::fromJson(parseJson("[]")), JsonTypeError);
}

TEST(CardModel, SubRecordsFillTheirDefaults) {
  const CardModel trap = card(R"({"trap_config":{}})");
  // Every field of an empty trap record comes from defaults. The list of triggers is the one to
  // watch: leaving it out gives "on_move", whereas an explicit empty list stays empty, as checked
  // below.
  EXPECT_EQ(
      trap.trapConfig,
      (TrapConfig{
          .trapType = "mechanical", .triggers = {"on_move"}, .targetMode = "opponent", .persistsAfterTrigger = false}));
  // Allowed tiles stay unset instead of becoming an empty list, so the two can be told apart.
  EXPECT_FALSE(trap.trapConfig->allowedTiles.has_value());
  EXPECT_TRUE(card(R"({"trap_config":{"triggers":[]}})").trapConfig->triggers.empty()) << "an empty list is used";

  // Dereferencing and copying takes the record out of the temporary card, which is gone at the end
  // of this statement. A reference in its place would dangle.
  const ItemConfig item = *card(R"({"item_config":{}})").itemConfig;
  EXPECT_EQ(item.equipCost, 0);
  EXPECT_TRUE(item.destructible);
  EXPECT_FALSE(item.possessed);
  EXPECT_FALSE(item.uses.has_value()) << "unlimited uses";
  EXPECT_FALSE(item.activateCost.has_value()) << "no activated ability";
  // This flag has no default and stays unset, while "possessed" above falls back to false; code
  // that reads it has to deal with the third state.
  EXPECT_FALSE(item.sacrificeable.has_value());

  const ZephynSocketConfig socket = *card(R"({"socket_config":{}})").socketConfig;
  // The defaults are true and 2, so a socket that is not one-shot has to say so explicitly.
  EXPECT_TRUE(socket.oneShot);
  EXPECT_EQ(socket.speed, 2);
  EXPECT_FALSE(socket.triggersPerTurn.has_value());

  const CastCost discard = *card(R"({"cast_cost":{"type":"discard_cards"}})").castCost;
  EXPECT_EQ(discard.count, 1);
  EXPECT_FALSE(discard.filter.has_value());
  // An empty filter object is a filter with default settings, and that is not the same as the
  // missing filter one line up.
  EXPECT_EQ(*card(R"({"cast_cost":{"type":"sacrifice_units","filter":{}}})").castCost->filter, CastCostFilter{});
}

TEST(CardModel, AITagsReadWithEveryMemberUnsetUnlessGiven) {
  // The priority is cut to a whole number like the cost, so 7.9 becomes 7, and null conditions are
  // read as no conditions.
  const CardModel tagged = card(R"({"ai_tags":{"priority":7.9,"conditions":null}})");
  ASSERT_TRUE(tagged.aiTags.has_value());
  EXPECT_EQ(tagged.aiTags->priority, 7);
  EXPECT_FALSE(tagged.aiTags->conditions.has_value());
  EXPECT_FALSE(card(R"({"ai_tags":{}})").aiTags->conditions.has_value());
  // An empty object yields conditions that are present but have nothing set, unlike null or a
  // missing key, which leave the optional empty.
  EXPECT_EQ(card(R"({"ai_tags":{"conditions":{}}})").aiTags->conditions, AIConditions{});

  // A default-constructed record writes all its keys as null, so a card whose tags say nothing
  // still shows the full set of names.
  const Json written = AITags{}.toJson();
  EXPECT_EQ(keysOf(written), kAITagsKeys);
  for (const auto& [key, value] : written.items()) EXPECT_TRUE(value.is_null()) << key;
}

TEST(CardModel, CardBuiltByNamedMembersEqualsTheSameCardRead) {
  // The members follow the declaration order, as designated initialisers require. Effects are left
  // out and default to an empty list, which is why the document below needs "effects":[] to be
  // equal to this card.
  const CardModel castle{.id = "castle_white",
                         .name = "White Castle",
                         .type = "unit",
                         .subtype = "castle",
                         .karma = "white",
                         .cost = 10,
                         .rarity = "token",
                         .stats = CardStats{.hp = 30, .isStructure = true, .isCastle = true},
                         .description = "The seat of the white side.",
                         .cardNumber = "CASTLE"};
  const CardModel read = CardModel::fromJson(parseJson(R"({"id":"castle_white","name":"White Castle","type":"unit",
      "subtype":"castle","karma":"white","cost":10,"rarity":"token","effects":[],
      "stats":{"hp":30,"is_structure":true,"is_castle":true},"description":"The seat of the white side.",
      "card_number":"CASTLE"})"));
  EXPECT_EQ(castle, read);
  // Repeats the round trip for a card that never came from JSON, so the writer cannot rely on
  // anything the reader might have prepared.
  EXPECT_EQ(roundTrip(castle), castle);

  const CardRef shared = makeCardRef(castle);
  // The shared card must hold the same contents as the card it was made from; the comparison is
  // between values and not between addresses.
  EXPECT_EQ(*shared, castle);
  EXPECT_TRUE(shared->isUnit());
}

struct Classification {
  const char* name;
  const char* members;
  // The expected answers follow the order of the checks in the test below, and the rows of true
  // and false in the cases have to keep that order too.
  bool unit, item, equipment, trap, socket, relic, token;
  friend void PrintTo(const Classification& c, std::ostream* out) { *out << c.name; }
};

class CardClassification : public ::testing::TestWithParam<Classification> {};

TEST_P(CardClassification, AnswersEveryTypePredicate) {
  const Classification& c = GetParam();
  // Reads the whole card and does not set the type directly, so the answers rest on members as the
  // reader stored them.
  const CardModel model = card(c.members);
  EXPECT_EQ(model.isUnit(), c.unit);
  EXPECT_EQ(model.isItem(), c.item);
  EXPECT_EQ(model.isEquipment(), c.equipment);
  EXPECT_EQ(model.isTrap(), c.trap);
  EXPECT_EQ(model.isSocket(), c.socket);
  EXPECT_EQ(model.isRelic(), c.relic);
  EXPECT_EQ(model.isToken(), c.token);
}

// A major arcana card counts as a unit only when it also has stats; either one alone is not enough
// for a spell. Equipment is decided by the item record and not by the type word: an "item" with a
// record that is not possessed is equipment, whereas type "equipment" without a record, or with a
// possessed one, is an item only. The token answer comes from the rarity and goes together with
// any type answer. Type words are matched by exact case, so "Unit" matches none of them and still
// reads without an error.
INSTANTIATE_TEST_SUITE_P(
    Types, CardClassification,
    ::testing::Values(
        Classification{"Unit", R"({"type":"unit"})", true, false, false, false, false, false, false},
        Classification{"TokenUnit", R"({"type":"unit","rarity":"token"})", true, false, false, false, false, false,
                       true},
        Classification{"MajorArcanaSpellWithStats", R"({"is_major_arcana":true,"stats":{"hp":4}})", true, false, false,
                       false, false, false, false},
        Classification{"MajorArcanaSpellWithoutStats", R"({"is_major_arcana":true})", false, false, false, false, false,
                       false, false},
        Classification{"SpellWithStatsNotMajorArcana", R"({"stats":{"hp":4}})", false, false, false, false, false,
                       false, false},
        Classification{"ItemWithConfig", R"({"type":"item","item_config":{}})", false, true, true, false, false, false,
                       false},
        Classification{"PossessedEquipment", R"({"type":"equipment","item_config":{"possessed":true}})", false, true,
                       false, false, false, false, false},
        Classification{"EquipmentWithoutConfig", R"({"type":"equipment"})", false, true, false, false, false, false,
                       false},
        Classification{"Trap", R"({"type":"trap"})", false, false, false, true, false, false, false},
        Classification{"Socket", R"({"type":"socket"})", false, false, false, false, true, false, false},
        Classification{"ZephynSocket", R"({"type":"zephyn_socket"})", false, false, false, false, true, false, false},
        Classification{"Relic", R"({"type":"relic"})", false, false, false, false, false, true, false},
        Classification{"UnknownTypeWord", R"({"type":"Unit"})", false, false, false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardModel, SuitComesFromTheCardOrElseItsStats) {
  EXPECT_EQ(card(R"({"suit":"diamonds"})").suitSymbol(), "♦");
  // The card's own suit wins: clubs on the card hides hearts in the stats. The stats are asked
  // only when the card names no suit.
  EXPECT_EQ(card(R"({"suit":"clubs","stats":{"hp":1,"suit":"hearts"}})").suitSymbol(), "♣");
  EXPECT_EQ(card(R"({"stats":{"hp":1,"suit":"hearts"}})").suitSymbol(), "♥");
  EXPECT_EQ(card(R"({"suit":"spades"})").suitSymbol(), "♠");
  // An unknown word, here one with a capital letter, gives the same question mark as a card
  // without a suit.
  EXPECT_EQ(card(R"({"suit":"Hearts"})").suitSymbol(), "?");
  EXPECT_EQ(card("{}").suitSymbol(), "?");
  // The fallback to the stats applies to this question as well, so it agrees with the symbol shown
  // for the same card above.
  EXPECT_TRUE(card(R"({"stats":{"hp":1,"suit":"hearts"}})").hasSuit());
  EXPECT_FALSE(card(R"({"stats":{"hp":1}})").hasSuit());
}

TEST(CardModel, SubtypesAndManifestsFallBackInOrder) {
  // An empty list counts as having no subtypes, the same as a missing one.
  EXPECT_FALSE(card(R"({"unit_subtypes":[]})").hasUnitSubtypes());
  EXPECT_TRUE(card(R"({"unit_subtypes":["beast"]})").hasUnitSubtypes());
  EXPECT_TRUE(card("{}").effectiveUnitSubtypes().empty());

  using Words = std::vector<std::string>;
  // Here the order is the reverse of the suit's: the list in the stats wins over the one on the
  // card, so "fire" hides "void".
  EXPECT_EQ(card(R"({"stats":{"hp":1,"basicAttackManifests":["fire"]},"basicAttackManifests":["void"]})")
                .effectiveBasicAttackManifests(),
            Words{"fire"});
  // Stats without a list of their own do not block the search, and the card's list is used.
  EXPECT_EQ(card(R"({"stats":{"hp":1},"basicAttackManifests":["void"]})").effectiveBasicAttackManifests(),
            Words{"void"});
  EXPECT_EQ(card(R"({"basicAttackManifests":["void"]})").effectiveBasicAttackManifests(), Words{"void"});
  EXPECT_TRUE(card(R"({"stats":{"hp":1}})").effectiveBasicAttackManifests().empty());
}

TEST(CardModel, TargetingRequirementIsTheFirstEffectsTarget) {
  EXPECT_FALSE(card("{}").targetingRequirement().has_value());
  // Only the first effect is looked at. It has no target, so the answer is empty although the
  // second effect names "enemy_unit".
  EXPECT_FALSE(card(R"({"effects":[{"trigger":"on_play","effect":"damage"},
                                   {"trigger":"on_play","effect":"heal","target":"enemy_unit"}]})")
                   .targetingRequirement()
                   .has_value());
  // The trigger is not considered: a passive first effect still supplies its target. The getters
  // tested further down differ, as they count on-play effects only.
  EXPECT_EQ(card(R"({"effects":[{"trigger":"passive","effect":"damage","target":"self"}]})").targetingRequirement(),
            "self");
}

TEST(CardModel, VfxIdsAreTextsFoundInTheAnimationConfiguration) {
  // The animation settings are held as JSON on the card and searched on request; the activated
  // ability's id lies two objects deep, under "ability" and then "activated".
  const CardModel configured = card(R"({"vfx_config":{"impact_vfx_id":"hit","equip_vfx_id":"on",
      "unequip_vfx_id":"off","ability":{"activated":{"vfx_id":"glow"}}}})");
  EXPECT_EQ(configured.impactVfxId(), "hit");
  EXPECT_EQ(configured.equipVfxId(), "on");
  EXPECT_EQ(configured.unequipVfxId(), "off");
  EXPECT_EQ(configured.activatedAbilityVfxId(), "glow");

  EXPECT_FALSE(card("{}").impactVfxId().has_value());
  // An id that is not a text is treated as missing and does not fail the card. The settings as a
  // whole are stricter: a text in place of the object is refused in the failure cases above.
  EXPECT_FALSE(card(R"({"vfx_config":{"impact_vfx_id":3}})").impactVfxId().has_value());
  // The search has to stop quietly at each level, both when "ability" is a text and, below, when
  // it is an object without "activated".
  EXPECT_FALSE(card(R"({"vfx_config":{"ability":"glow"}})").activatedAbilityVfxId().has_value());
  EXPECT_FALSE(card(R"({"vfx_config":{"ability":{}}})").activatedAbilityVfxId().has_value());
}

// Each targeting getter, with one of its words on an on-play effect.
struct TargetingCase {
  const char* target;
  // A pointer to a member function lets one test body call a different getter for each case.
  bool (CardModel::*getter)() const;
  friend void PrintTo(const TargetingCase& c, std::ostream* out) { *out << c.target; }
};

class CardTargeting : public ::testing::TestWithParam<TargetingCase> {};

TEST_P(CardTargeting, OnlyAnOnPlayEffectWithTheWordAsksForTheTarget) {
  // Builds a card whose first effect is an on-play draw without a target, with the effect under
  // test in second place. A getter that looked only at the first effect would therefore fail the
  // first check below.
  const auto effects = [&](const char* trigger) {
    Json list = Json::array();
    list.push_back(Json{{"trigger", "on_play"}, {"effect", "draw"}});
    list.push_back(Json{{"trigger", trigger}, {"effect", "damage"}, {"target", GetParam().target}});
    Json members = Json::object();
    members["effects"] = list;
    // The members go through text because the helper takes a JSON string. The temporary string
    // lives until the end of the full expression, so the pointer stays valid while the helper
    // parses it.
    return CardModel::fromJson(cardWith(members.dump().c_str()));
  };
  // The inner parentheses are required, since a call binds tighter than the member-pointer
  // operator.
  EXPECT_TRUE((effects("on_play").*GetParam().getter)()) << "a later on-play effect counts";
  EXPECT_FALSE((effects("passive").*GetParam().getter)()) << "another trigger never counts";
  // A card without effects is the empty case for each getter: there is nothing to search and the
  // answer is no.
  EXPECT_FALSE((card("{}").*GetParam().getter)());
}

// Several words lead to the same getter, and each word is a case of its own, so a word dropped
// from a getter's set fails under its own name. A new target word needs a line here with the
// getter that is meant to answer for it.
INSTANTIATE_TEST_SUITE_P(
    Words, CardTargeting,
    ::testing::Values(TargetingCase{"unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"enemy_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"ally_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"target_enemy", &CardModel::requiresUnitTarget},
                      TargetingCase{"target_ally", &CardModel::requiresUnitTarget},
                      TargetingCase{"target_enemy_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"target_ally_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"any_non_champion_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"equipped_unit", &CardModel::requiresUnitTarget},
                      TargetingCase{"empty_tile_deploy_or_builder", &CardModel::requiresTilePlacement},
                      TargetingCase{"river_tile_unit_adjacent", &CardModel::requiresTilePlacement},
                      TargetingCase{"grass_tile_adjacent", &CardModel::requiresTilePlacement},
                      TargetingCase{"empty_tile_in_vision", &CardModel::requiresTilePlacement},
                      TargetingCase{"target_visible_tile", &CardModel::requiresVisibleTileTarget},
                      TargetingCase{"target_zephyn_socket", &CardModel::requiresZephynSocketTarget},
                      TargetingCase{"target_face_up_zephyn_socket", &CardModel::requiresFaceUpZephynSocketTarget},
                      TargetingCase{"target_two_zephyn_sockets", &CardModel::requiresDualZephynSocketTarget},
                      TargetingCase{"target_two_non_champion_units", &CardModel::requiresSwapTarget}),
    zv::test::printedName);

// The socket words share most of their letters, so this test shows that they are compared as whole
// words and that one card does not ask for two kinds of target at once.
TEST(CardModel, TargetWordsOfOneKindDoNotAnswerForAnother) {
  const CardModel socketSpell =
      card(R"({"effects":[{"trigger":"on_play","effect":"damage","target":"target_zephyn_socket"}]})");
  EXPECT_TRUE(socketSpell.requiresZephynSocketTarget());
  EXPECT_FALSE(socketSpell.requiresFaceUpZephynSocketTarget());
  EXPECT_FALSE(socketSpell.requiresDualZephynSocketTarget());
  EXPECT_FALSE(socketSpell.requiresUnitTarget());
  // Target words are exact: another casing is no target word at all, and the card is refused.
  EXPECT_EQ(
      typeErrorPath([] { card(R"({"effects":[{"trigger":"on_play","effect":"damage","target":"Enemy_Unit"}]})"); }),
      "effects[0].target");
}

TEST(CardModel, AnUnknownEffectWordIsRefusedNamingTheCardTheFieldAndTheWord) {
  // The exception is caught by hand because its contents are checked as well as its type; the line
  // after the call makes the test fail if nothing is thrown.
  try {
    card(R"({"effects":[{"trigger":"on_play","effect":"damage"},{"trigger":"passive","effect":"glow"}]})");
    FAIL() << "a card with an unknown effect word was read";
  } catch (const JsonTypeError& e) {
    // The record name includes the card's id, so a fault can be traced to one card when many are
    // loaded.
    EXPECT_EQ(e.record(), R"(CardModel "spell_neutral_spark")");
    EXPECT_EQ(e.path(), "effects[1].effect");
    // The offending value is given as JSON text, which is why the quotes belong to the expected
    // string.
    EXPECT_EQ(e.found(), R"("glow")");
    // The id must also appear in the general message, for callers that log what() without knowing
    // this exception type.
    EXPECT_NE(std::string(e.what()).find("spell_neutral_spark"), std::string::npos) << e.what();
  }
}

struct CostCase {
  const char* castCost;
  // The four answers come from two places: the first three are asked of the card, the payment in
  // HP is asked of its cost record.
  bool hasCastCost, tribute, discard, hpPayment;
  const char* display;
  friend void PrintTo(const CostCase& c, std::ostream* out) {
    *out << (c.castCost && *c.castCost ? c.castCost : "no cast cost");
  }
};

class CardCastCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(CardCastCost, CostPredicatesAndDisplayText) {
  const CostCase& c = GetParam();
  // The case text is pasted in as the value of "cast_cost", so it has to be a complete JSON
  // object. The later lines dereference the cost without a check and rely on that.
  const CardModel model = card((std::string(R"({"cast_cost":)") + c.castCost + "}").c_str());
  EXPECT_EQ(model.hasCastCost(), c.hasCastCost);
  EXPECT_EQ(model.requiresTribute(), c.tribute);
  EXPECT_EQ(model.requiresDiscard(), c.discard);
  EXPECT_EQ(model.castCost->requiresHpPayment(), c.hpPayment);
  EXPECT_EQ(model.castCost->displayString(), c.display);
}

// A cost exists only when its type is not "none" and its count is above zero, so count 0 turns off
// the tribute too, although its text still reads "Tribute 0 unit". The plural appears from 2
// upwards; a missing count means 1. A description replaces the generated text, as with "Bleed". A
// type without wording of its own is accepted and shown as type and count, "pay_flow: 2", and with
// -1 it is displayed but does not count as a cost.
INSTANTIATE_TEST_SUITE_P(
    Costs, CardCastCost,
    ::testing::Values(CostCase{R"({"type":"sacrifice_units"})", true, true, false, false, "Tribute 1 unit"},
                      CostCase{R"({"type":"sacrifice_units","count":2})", true, true, false, false, "Tribute 2 units"},
                      CostCase{R"({"type":"sacrifice_units","count":0})", false, false, false, false, "Tribute 0 unit"},
                      CostCase{R"({"type":"discard_cards","count":3})", true, false, true, false, "Discard 3 cards"},
                      CostCase{R"({"type":"discard_cards"})", true, false, true, false, "Discard 1 card"},
                      CostCase{R"({"type":"pay_hp","count":2})", true, false, false, true, "Pay 2 HP"},
                      CostCase{R"({"type":"pay_hp","count":2,"description":"Bleed"})", true, false, false, true,
                               "Bleed"},
                      CostCase{R"({"type":"none","count":4})", false, false, false, false, ""},
                      CostCase{R"({"type":"pay_flow","count":2})", true, false, false, false, "pay_flow: 2"},
                      CostCase{R"({"type":"pay_flow","count":-1})", false, false, false, false, "pay_flow: -1"}),
    zv::test::printedName);

TEST(CardModel, CardWithoutCastCostCostsNothingExtra) {
  const CardModel plain = card("{}");
  // The three questions have to cope with an absent cost record, so callers may ask them of any
  // card without looking for the record first.
  EXPECT_FALSE(plain.hasCastCost());
  EXPECT_FALSE(plain.requiresTribute());
  EXPECT_FALSE(plain.requiresDiscard());
}

TEST(CardIllustration, ArtPathStaysInsideTheAssets) {
  // An ordinary relative path under the assets comes back unchanged, with nothing added in front.
  EXPECT_EQ((CardIllustration{.imagePath = "assets/cards/knight.png"}).assetPath(), "assets/cards/knight.png");
  // Has to exist before the refused calls, since the check below looks for the log lines they
  // produce.
  log::ScopedCapture capture;
  // A path that climbs upwards gives an empty optional, as does an absolute one on the next line;
  // neither throws.
  EXPECT_FALSE((CardIllustration{.imagePath = "../../secrets/key.png"}).assetPath().has_value());
  EXPECT_FALSE((CardIllustration{.imagePath = "/etc/passwd"}).assetPath().has_value());
  EXPECT_TRUE(capture.contains("[CardArt]"));
  // Reading the card does not judge the path. That happens when assetPath() is called, so code
  // that uses imagePath directly gets the text exactly as it stood in the document.
  const CardModel withArt = card(R"({"art":{"imagePath":"../x.png"}})");
  EXPECT_EQ(withArt.art->imagePath, "../x.png") << "the record keeps the path as authored";
}

}  // namespace
}  // namespace zv
