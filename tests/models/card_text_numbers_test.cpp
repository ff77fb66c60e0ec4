/*
 * Compares the numbers in card texts with the numbers the card data deals. Both sides become the
 * same map from kind to set of amounts: regular expressions fill one from the lowercased texts, a
 * walk over effect keywords, fields and costs fills the other. The comparison gives one line per
 * kind that differs, so both sides must spell a kind identically. The shipped catalogue is loaded
 * once for two tests: one skips a table of exceptions, the other keeps that table current. A last
 * test runs the comparison on small pairs of text and effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "models/card_model.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

// What a card's texts say in numbers, and what its effects and its cast cost deal, by kind:
// "damage", "heal", "draw", "flow", "gold", "hp paid", "discard", "sacrifice", "shield", "range",
// "turns", "push", "stacks", "reduction" and stat names such as "atk" or "slash atk". Signs are
// dropped: "loses 2 ATK" and a stat change of -2 agree.
using Numbers = std::map<std::string, std::set<std::int64_t>>;

// --- What the texts state --------------------------------------------------------------------------

constexpr const char* kCount = R"((\d+|a|an|one|two|three|four|five|six))";
// Non-capturing, unlike kCount, so splicing it into a longer pattern does not shift the group
// numbers the callers read.
constexpr const char* kManifest = "(?:slash|stab|crush|fire|magic|shock|void|poison|holy|psychic)";

// Turns what kCount captured into a number: "an" gives 1, "12" gives 12. A word missing from the
// table reaches std::stoll, which throws on letters, so a number word added to kCount needs an
// entry here too.
std::int64_t countOf(const std::string& word) {
  static const std::map<std::string, std::int64_t> words = {{"a", 1},     {"an", 1},   {"one", 1},  {"two", 2},
                                                            {"three", 3}, {"four", 4}, {"five", 5}, {"six", 6}};
  if (const auto found = words.find(word); found != words.end()) return found->second;
  return std::stoll(word);
}

// The patterns are written in lower case and match case-sensitively, so a text has to pass through
// here first. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which bytes outside ASCII can be.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char letter) { return std::tolower(letter); });
  return text;
}

// Every match of `pattern` in `text`, its first group read as a count under `kind`.
void collect(const std::string& text, const std::string& pattern, const std::string& kind, Numbers& out) {
  // The iterator keeps a pointer to the expression, so it has to be a named object that outlives
  // the loop. The kind is created in the map only on a match; a kind that is present therefore has
  // at least one number.
  const std::regex expression(pattern);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), expression); match != std::sregex_iterator();
       ++match)
    out[kind].insert(countOf((*match)[1].str()));
}

// "slashAtk" → "slash atk", "visionRange" → "vision", "def" → "def".
std::string statKind(const std::string& key) {
  // The text pattern captures the bare word "vision"; the general rule below would give "vision
  // range", which would never meet it.
  if (key == "visionRange") return "vision";
  std::string kind;
  for (const char letter : key) {
    // Each capital starts a new word, so "slashAtk" becomes "slash atk", the same key collectStats
    // builds from a manifest and a stat.
    if (std::isupper(static_cast<unsigned char>(letter))) {
      kind += ' ';
      kind += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    } else {
      kind += letter;
    }
  }
  return kind;
}

// Stat phrases: "+2 ATK", "-1 Speed", "loses 2 ATK", "+1 Slash and Stab ATK", "+1 Fire and +1 Magic DEF",
// "+1/+1".
void collectStats(const std::string& text, Numbers& out) {
  // An optional run of manifests joined by "and", "/" or a comma, where a joint may carry its own
  // number. In "+1 fire and +1 magic def" it covers "fire and +1 magic ", with the trailing space,
  // so that the stat name follows directly.
  const std::string manifestList =
      std::string("((?:") + kManifest + R"((?: and |/|, )(?:\+?\d+ )?)*)" + kManifest + " )?";
  // Group 1 is the leading number, group 2 the manifest list and group 3 the stat. The sign stays
  // outside the match, and the closing word boundary keeps "def" from matching inside a longer
  // word.
  const std::regex phrase(R"((\d+) )" + manifestList + R"((atk|def|speed|move|vision)\b)");
  const std::regex manifest(kManifest);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), phrase); match != std::sregex_iterator(); ++match) {
    const std::int64_t amount = std::stoll((*match)[1].str());
    const std::string list = (*match)[2].str();
    const std::string stat = (*match)[3].str();
    // An unmatched optional group reads as an empty string: "2 atk" names no manifest and counts
    // for the plain stat.
    if (list.empty()) {
      out[stat].insert(amount);
      continue;
    }
    // The leading number goes to each manifest of the list: "+2 slash and stab atk" records 2
    // under both "slash atk" and "stab atk".
    for (auto each = std::sregex_iterator(list.begin(), list.end(), manifest); each != std::sregex_iterator(); ++each)
      out[each->str() + " " + stat].insert(amount);
  }
  // "+1/+1" has no stat name beside its numbers, so the phrase above cannot see it; the first
  // number is ATK, the second DEF.
  const std::regex pair(R"(\+(\d+)/\+(\d+))");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), pair); match != std::sregex_iterator(); ++match) {
    out["atk"].insert(std::stoll((*match)[1].str()));
    out["def"].insert(std::stoll((*match)[2].str()));
  }
  collect(text, R"(\+(\d+) (?:max )?hp\b)", "hp", out);
}

// Each pattern scans the whole text on its own and inserts into sets, so the order of the calls
// does not matter and a number found twice counts once. A new phrasing needs a pattern here whose
// kind equals the one addDealt or chargedNumbers uses.
Numbers statedNumbers(const std::string& original) {
  const std::string text = lowered(original);
  const std::string count = kCount;
  Numbers out;
  collect(text, R"((\d+) (?:)" + std::string(kManifest) + " )?damage", "damage", out);
  // Lets up to eight words stand between the verb and "for", as in "heal target ally for 5". The
  // word class holds no full stop or comma, so the match cannot run on into the next clause.
  collect(text, R"(heal(?:s|ing)?(?: [a-z0-9'-]+){0,8}? for (\d+))", "heal", out);
  collect(text, R"(heals? (\d+) hp)", "heal", out);
  collect(text, R"((\d+) (?:)" + std::string(kManifest) + " )?healing", "heal", out);
  collect(text, "draws? " + count + " (?:extra )?cards?", "draw", out);
  // Takes the lower end of a range: "1-3 flow" gives 1 here and 3 from the next pattern. The two
  // together match the "min" and "max" that chargedNumbers adds for a variable Flow price.
  collect(text, R"((\d+)(?:-\d+)? (?:additional |extra |less |max )?flow)", "flow", out);
  collect(text, R"(\d+-(\d+) flow)", "flow", out);
  collect(text, R"((\d+) (?:bonus )?gold)", "gold", out);
  collect(text, R"((?:lose|pay|paid for with) (\d+) (?:of your champion's )?hp)", "hp paid", out);
  collect(text, "discards? " + count + " cards?", "discard", out);
  collect(text, R"(shield [a-z ]*?for (\d+))", "shield", out);
  collect(text, R"((\d+)-point)", "shield", out);
  collect(text, R"(of (\d+) points)", "shield", out);
  collect(text, "within " + count + " tiles?", "range", out);
  collect(text, count + " tiles? away", "range", out);
  collect(text, "up to " + count + " tiles", "range", out);
  collect(text, "line of " + count + " tiles", "range", out);
  collect(text, count + " tiles down", "range", out);
  // Turns and battle phases share one kind, as the effect data has a single "duration" for both.
  collect(text, "for " + count + " (?:battle )?(?:turns?|phases?)", "turns", out);
  collect(text, "after " + count + " battle phases", "turns", out);
  collect(text, "back " + count + " tiles?", "push", out);
  collect(text, "sacrifices? (?:of )?" + count + " (?:of your )?units?", "sacrifice", out);
  collect(text, "tribute " + count + " units?", "sacrifice", out);
  // The closing bracket is part of the pattern, so only a bonus limit written like "(up to +5)"
  // counts as a cap.
  collect(text, R"(up to \+(\d+)\))", "cap", out);
  collect(text, R"(take (\d+) less damage)", "reduction", out);
  // Records what remains, not what is taken off: "reduce the damage to your champion to 0" gives
  // 0. The lazy middle part may hold a "to" of its own, since the match ends only at a "to"
  // followed by a digit.
  collect(text, R"(reduces? the damage[a-z' ]*? to (\d+))", "damage left", out);
  collect(text, R"(reduced by (\d+))", "reduction", out);
  collect(text, R"((?:max|up to) (\d+) (?:stacks|kills))", "stacks", out);
  collect(text, R"(atk (?:is )?(\d+) or less)", "threshold", out);
  collect(text, R"((\d+)%)", "percent", out);
  collect(text, R"((\d+) attack\b)", "atk", out);
  collectStats(text, out);
  // A yes-or-no fact stored as the number 1, so the comparison of sets can judge it like an
  // amount.
  if (std::regex_search(text, std::regex(R"(friends? (?:and|or) foes?|friends included)"))) out["both sides"].insert(1);
  return out;
}

// --- What the effects deal ---------------------------------------------------------------------------

std::optional<std::int64_t> intAt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return static_cast<std::int64_t>(found->get<double>());
}

// An absent amount leaves the map untouched instead of creating an empty kind. The comparison
// relies on this, because a kind's mere presence in the map has meaning there.
void add(Numbers& out, const std::string& kind, std::optional<std::int64_t> amount) {
  if (amount) out[kind].insert(std::llabs(*amount));
}

// The stat keys of a stat object ("atk", "slashAtk", ...) and of its nested "stats",
// "stat_modifiers" and "granted_stats"; "manifest_atk" maps a manifest to its attack.
void addStats(const Json& object, Numbers& out) {
  // Also ends the recursion below when a nested member such as "stats" holds something other than
  // an object.
  if (!object.is_object()) return;
  // Only these keys count as stats, so other numeric members of the same object, such as
  // "duration", are not taken for one. A new stat has to be listed here to be compared.
  static const std::set<std::string> stats = {"atk",      "def",      "speed",    "move",    "visionRange",
                                              "slashAtk", "stabAtk",  "crushAtk", "fireAtk", "magicAtk",
                                              "shockAtk", "voidAtk",  "slashDef", "stabDef", "crushDef",
                                              "fireDef",  "magicDef", "shockDef", "voidDef"};
  for (const auto& [key, amount] : object.items())
    if (stats.count(key) && amount.is_number())
      add(out, statKind(key), static_cast<std::int64_t>(amount.get<double>()));
  // A nested object goes through the same function, so {"stats": {"atk": -2}} gives "atk" 2 just
  // as {"atk": -2} does.
  for (const char* nested : {"stats", "stat_modifiers", "granted_stats"})
    if (const auto found = object.find(nested); found != object.end()) addStats(*found, out);
  if (const auto found = object.find("manifest_atk"); found != object.end() && found->is_object())
    for (const auto& [manifest, amount] : found->items())
      if (amount.is_number()) add(out, manifest + " atk", static_cast<std::int64_t>(amount.get<double>()));
}

// Takes string views so that the keyword lists below can be written as plain literals.
bool isOneOf(const std::string& word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The numbers one effect deals, read as the rules read its keyword and fields.
void addDealt(const CardEffect& effect, Numbers& out) {
  // The chain handles the fields particular to a keyword, and at most one branch runs. The block
  // after it reads the fields shared by all keywords, so an unlisted keyword such as "apply_buff"
  // still gets its stats and duration counted.
  const std::string& keyword = effect.effect;
  const std::optional<std::int64_t> amount = effect.effectiveIntValue();
  // A missing or malformed map becomes an empty object, so each lookup in it simply finds nothing
  // and its default applies.
  const Json map = effect.valueMap && effect.valueMap->is_object() ? *effect.valueMap : Json::object();
  const Json& value = effect.value;

  if (isOneOf(keyword, {"damage", "damage_all_enemies", "damage_all_visible_enemies", "deal_damage",
                        "deal_damage_all_enemies", "deal_damage_to_enemies_nearby", "damage_killer", "explode",
                        "counter_damage", "thorns", "damage_visible_non_structure_enemies", "poison"})) {
    // Most of these keywords strike one side; only "damage" aimed at "all_units" is marked as
    // hitting friend and foe.
    add(out, "damage", amount);
    if (keyword == "damage" && effect.target == "all_units") add(out, "both sides", 1);
  } else if (keyword == "damage_tile_area") {
    // The meteor: its fire and a crush part of at least 1 on the centre, its splash around it.
    add(out, "damage", amount.value_or(3));
    // With a value of 3 and no map, the hits are 3, 1 and 1, so the set is {1, 3}. A text that
    // names only 3 damage therefore differs.
    add(out, "damage", std::max<std::int64_t>(1, intAt(map, "crush_damage").value_or(0)));
    add(out, "damage", intAt(map, "splash_damage").value_or(1));
  } else if (isOneOf(keyword, {"line_aoe_damage", "auto_nova", "sacrifice_for_damage"})) {
    add(out, "damage", intAt(map, "damage"));
    add(out, "range", intAt(map, "line_length"));
    if (keyword == "line_aoe_damage") add(out, "both sides", 1);
  } else if (keyword == "deal_damage_area") {
    // It strikes every unit in reach but champions, the source's own side's too.
    add(out, "damage", intAt(value, "damage"));
    add(out, "range", intAt(value, "range"));
    add(out, "both sides", 1);
  } else if (keyword == "spirit_light_burst") {
    add(out, "damage", intAt(value, "base_damage"));
    add(out, "heal", intAt(value, "base_healing"));
  } else if (isOneOf(keyword,
                     {"heal", "heal_target", "heal_all_allies", "heal_lowest_ally", "heal_adjacent", "heal_all",
                      "heal_self", "heal_on_kill", "heal_equipped_unit", "aura_heal", "heal_self_and_adjacent"})) {
    // The effect's own amount wins; the map is asked only when there is none.
    add(out, "heal", amount ? amount : intAt(map, "amount"));
  } else if (keyword == "heal_lowest_hp_ally") {
    add(out, "heal", intAt(value, "heal_amount"));
    add(out, "range", intAt(value, "aura_range"));
  } else if (keyword == "rune_absorption") {
    add(out, "heal", intAt(map, "heal_amount"));
  } else if (isOneOf(keyword, {"draw_cards", "draw", "draw_card"})) {
    // Without an amount or a "card_count" the effect draws one card, which agrees with "draw a
    // card" because countOf reads "a" as 1.
    add(out, "draw", amount ? amount : intAt(map, "card_count").value_or(1));
  } else if (keyword == "sacrifice_hp_draw") {
    // One number serves twice: an amount of 2 draws two cards and costs 2 HP.
    add(out, "draw", amount);
    add(out, "hp paid", amount);
  } else if (isOneOf(keyword, {"gain_flow", "flow_gain", "refund_flow", "increase_max_flow", "cost_reduction",
                               "spell_cost_reduction"})) {
    add(out, "flow", amount);
  } else if (keyword == "discard_for_flow") {
    add(out, "flow", intAt(map, "flow_gain"));
  } else if (keyword == "builder") {
    add(out, "flow", intAt(map, "refund"));
  } else if (isOneOf(keyword, {"gain_gold", "steal_gold", "drain_gold"})) {
    add(out, "gold", amount ? amount : intAt(map, "amount"));
  } else if (keyword == "gold_scaling_atk") {
    // One point of the manifest's attack for each step of Gold, up to the cap.
    add(out, "gold", intAt(map, "gold_per_atk").value_or(3));
    add(out, "cap", intAt(map, "max_atk_bonus").value_or(5));
    if (const auto manifest = map.find("manifest"); manifest != map.end() && manifest->is_string())
      add(out, manifest->get<std::string>() + " atk", 1);
  } else if (keyword == "discard_cards") {
    add(out, "discard", amount);
  } else if (keyword == "discard_one_card") {
    add(out, "discard", 1);
  } else if (keyword == "apply_shield") {
    add(out, "shield", intAt(value, "amount"));
    add(out, "turns", intAt(value, "duration"));
    if (value.is_object())
      if (const auto granted = value.find("granted_stats"); granted != value.end()) addStats(*granted, out);
  } else if (isOneOf(keyword,
                     {"aura_atk_boost", "aura_atk", "rally", "permanent_buff_atk", "rampage", "enemy_atk_reduction"})) {
    add(out, "atk", amount);
  } else if (isOneOf(keyword, {"aura_def_boost", "aura_def", "permanent_buff_def", "enemy_def_reduction"})) {
    add(out, "def", amount);
  } else if (isOneOf(keyword, {"aura_speed_boost", "aura_speed"})) {
    add(out, "speed", amount);
  } else if (isOneOf(keyword, {"aura_buff_all", "aura_buff_all_white", "aura_buff_all_black"}) && amount) {
    add(out, "atk", amount);
    add(out, "def", amount);
  } else if (isOneOf(keyword, {"gain_hp_on_kill", "summon_bonus_hp", "buff_starting_champion_hp"})) {
    add(out, "hp", amount);
  } else if (keyword == "modify_stat") {
    // The kind comes from the data, so "slashAtk" is compared as "slash atk"; an effect without a
    // stat adds nothing here.
    if (effect.stat) add(out, statKind(*effect.stat), amount);
  } else if (keyword == "push_back") {
    add(out, "push", amount);
  } else if (isOneOf(keyword, {"aura_damage_reduction", "curse"})) {
    add(out, "reduction", amount);
  } else if (keyword == "reduce_damage") {
    // The chain reads any reduction as full prevention: an amount on the effect is never dealt.
    add(out, "damage left", 0);
    add(out, "ignored amount", amount);
  } else if (keyword == "destroy_if_condition") {
    add(out, "threshold", intAt(value, "value"));
  } else if (keyword == "transfer_owner_gold_to_killer") {
    add(out, "percent", intAt(map, "percent"));
  } else if (isOneOf(keyword, {"invisibility_buildup"})) {
    add(out, "turns", amount);
  }

  // Does nothing when the value is a plain number, because addStats accepts only objects.
  addStats(value, out);
  if (effect.statMods)
    for (const auto& [key, change] : effect.statMods->statChanges) add(out, statKind(key), change);
  // A branch above may have read the same field already, as "apply_shield" does with its duration;
  // the set keeps one copy.
  if (value.is_object()) {
    add(out, "turns", intAt(value, "duration"));
    add(out, "damage", intAt(value, "dot_damage"));
  }
  add(out, "stacks", effect.maxStacks);
  add(out, "turns", intAt(map, "duration"));
  add(out, "range", intAt(map, "range"));
  // The radius is raw JSON, so its type is checked before it is read; another type adds no range.
  if (effect.radius.is_number()) add(out, "range", static_cast<std::int64_t>(effect.radius.get<double>()));
}

// What casting the card or using one of its effects takes from its player.
Numbers chargedNumbers(const CardModel& card) {
  // Kept apart from addDealt because disagreements asks for these numbers alone, to find prices
  // the texts leave out.
  Numbers out;
  for (const CardEffect& effect : card.effects) {
    if (effect.costConfig) {
      const EffectCost& cost = *effect.costConfig;
      if (cost.type == "pay_gold") add(out, "gold", cost.amount);
      if (cost.type == "pay_flow") add(out, "flow", cost.amount);
      if (cost.type == "sacrifice_hp") add(out, "hp paid", cost.amount);
      if (cost.type == "pay_flow_variable" && cost.params) {
        // A variable price is known by its two ends, so a price of 1 to 3 Flow gives {1, 3}, as
        // the text "1-3 flow" does.
        add(out, "flow", intAt(*cost.params, "min"));
        add(out, "flow", intAt(*cost.params, "max"));
      }
    }
    // Here the price is a plain keyword with no amount, which stands for one card.
    if (effect.cost.is_string() && effect.cost.get<std::string>() == "discard_card") add(out, "discard", 1);
  }
  if (card.castCost) {
    const CastCost& cost = *card.castCost;
    if (cost.requiresHpPayment()) add(out, "hp paid", cost.count);
    if (cost.requiresDiscard()) add(out, "discard", cost.count);
    if (cost.requiresUnitSacrifice()) add(out, "sacrifice", cost.count);
  }
  return out;
}

// Starts from the prices because a text may name them with the same words as a gain: in "Pay 4
// Gold to gain 2 Flow" the 4 has to be found among the dealt numbers.
Numbers dealtNumbers(const CardModel& card) {
  Numbers out = chargedNumbers(card);
  for (const CardEffect& effect : card.effects) addDealt(effect, out);
  if (card.stats && card.stats->attackRange) add(out, "range", card.stats->attackRange);
  return out;
}

// --- The comparison ----------------------------------------------------------------------------------

std::string listed(const std::set<std::int64_t>& numbers) {
  std::ostringstream text;
  text << '{';
  for (auto each = numbers.begin(); each != numbers.end(); ++each)
    text << (each == numbers.begin() ? "" : ", ") << *each;
  text << '}';
  return text.str();
}

// Every kind the card's texts name a number of, where the numbers its effects deal differ: one
// line per kind, empty when the texts and the effects agree. A kind the texts leave unnamed is
// not judged ("heals for the damage it deals" states no number), but for the HP, cards and units
// the card takes from its player and an amount the rules never read: the texts must name those.
std::vector<std::string> disagreements(const CardModel& card) {
  // Joins the card's text and its effects' texts with line breaks. The patterns contain literal
  // spaces, so a phrase cannot match across two texts. Numbers are pooled for the whole card, so
  // any of its texts may state them.
  std::string texts = card.description;
  for (const CardEffect& effect : card.effects) texts += "\n" + effect.description;
  const Numbers stated = statedNumbers(texts);
  const Numbers dealt = dealtNumbers(card);
  std::vector<std::string> lines;
  // A text that names a bonus to ATK or DEF names every manifest's share of it too ("+1 Slash ATK").
  for (const auto& [kind, numbers] : dealt) {
    // The last word of a kind is its stat: "slash def" gives "def". With "+2 DEF" beside a
    // slashDef of 1, "def" is stated and "slash def" is not, so a line is added. Kinds such as "hp
    // paid" drop out because their last word is no stat.
    const std::size_t space = kind.rfind(' ');
    if (space == std::string::npos) continue;
    const std::string stat = kind.substr(space + 1);
    if ((stat == "atk" || stat == "def") && stated.count(stat) && !stated.count(kind))
      lines.push_back(kind + ": text none beside its " + stat + ", effects " + listed(numbers));
  }
  // Gold and Flow prices are not demanded: a card may charge them without saying so, but once its
  // text names either kind, the loop over the stated kinds judges it.
  for (const auto& [kind, numbers] : chargedNumbers(card))
    if (isOneOf(kind, {"hp paid", "discard", "sacrifice"}) && !stated.count(kind))
      lines.push_back(kind + ": text none, charged " + listed(numbers));
  if (const auto ignored = dealt.find("ignored amount"); ignored != dealt.end())
    lines.push_back("an amount the rules never read: " + listed(ignored->second));
  // Whole sets are compared, so an extra number on either side is a difference. A stated kind the
  // effects lack is compared with an empty set and always differs.
  for (const auto& [kind, numbers] : stated) {
    const auto found = dealt.find(kind);
    const std::set<std::int64_t> none;
    const std::set<std::int64_t>& effects = found == dealt.end() ? none : found->second;
    if (numbers != effects) lines.push_back(kind + ": text " + listed(numbers) + ", effects " + listed(effects));
  }
  return lines;
}

// Cards whose stated numbers cannot agree with their effects through their data, and why.
const std::map<std::string, std::string>& exceptions() {
  static const std::map<std::string, std::string> table = {
      {"spell_black_cinder_rain",
       "the meteor's centre hit always adds a crush part of at least 1 to the 3 fire its text names; the splash "
       "around it deals the 3 the text says"},
      {"spell_clubs_battle_fury",
       "the 3 HP it costs is its price, shown on the preview as \"Pay 3 HP\", as Death pays 4 HP for 4 to each "
       "enemy; its text tells only what it deals"},
      {"major_15_the_devil",
       "the unit he is summoned for is his price, shown on the preview; his texts tell only what he does"},
  };
  return table;
}

class CardTextNumbers : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the catalogue is loaded a single time. The sandbox
  // ends with this function while the cards stay for the tests.
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    cards = test::loadShippedCatalogue(sandbox);
  }
  static void TearDownTestSuite() { cards.clear(); }

  static inline std::vector<CardRef> cards;
};

// Every number a card's text states (damage, healing, draws, Flow, Gold, ranges, turns, stat
// changes) is one its effects deal, and none of the kind it names deals another.
TEST_F(CardTextNumbers, EveryShippedCardDealsTheNumbersItsTextStates) {
  // Guards against a pass with nothing checked: with an empty catalogue the loop below would find
  // no differences.
  ASSERT_GT(cards.size(), 150u);
  std::vector<std::string> differing;
  for (const CardRef& card : cards) {
    if (exceptions().count(card->id)) continue;
    for (const std::string& line : disagreements(*card))
      differing.push_back(card->name + " (" + card->id + ") " + line);
  }
  // The differences are gathered first and reported together, so one run shows every card that
  // needs attention.
  std::ostringstream report;
  for (const std::string& line : differing) report << "\n  " << line;
  EXPECT_TRUE(differing.empty()) << differing.size() << " differences:" << report.str();
}

// An exception names a shipped card that still disagrees; one whose text and effects came to agree
// leaves the table.
TEST_F(CardTextNumbers, EachExceptionIsAShippedCardThatStillDisagrees) {
  for (const auto& [exceptionId, reason] : exceptions()) {
    // A lambda cannot capture a structured binding before C++20, so the id gets a name of its own.
    const std::string& id = exceptionId;
    const auto found = std::find_if(cards.begin(), cards.end(), [&id](const CardRef& card) { return card->id == id; });
    // Has to be a fatal assertion, because the next line dereferences the iterator.
    ASSERT_NE(found, cards.end()) << id << " is not shipped";
    EXPECT_FALSE(disagreements(**found).empty()) << id << " agrees now: " << reason;
  }
}

// One row of the check: a text, the JSON of a single effect, and whether disagreements should
// report anything for the pair.
struct CheckedText {
  const char* text;
  const char* effect;
  bool differs;
};

// The check reads the phrasings the cards use and catches a number that is off.
TEST(CardTextNumbersCheck, FindsANumberTheEffectsDoNotDeal) {
  // Many rows come in pairs, where the same text or effect is changed in one place so the result
  // flips. "Hurl 3 damage" states its damage correctly but differs, because the 2 HP it costs goes
  // unnamed.
  const CheckedText cases[] = {
      {"Deal 3 damage to target enemy unit.", R"({"effect": "damage", "value": 3})", false},
      {"Deal 3 damage to target enemy unit.", R"({"effect": "damage", "value": 2})", true},
      {"Rain 3 fire damage on a tile and around it.", R"({"effect": "damage_tile_area", "value": 3})", true},
      {"Heal adjacent allies for 2.", R"({"effect": "heal_adjacent", "value": 3})", true},
      {"Heal target ally for 5 HP.", R"({"effect": "heal_target", "value": 5})", false},
      {"Draw a card.", R"({"effect": "draw_cards"})", false},
      {"Draw 2 cards.", R"({"effect": "draw_cards", "value": 1})", true},
      {"Pay 4 Gold to gain 2 Flow.",
       R"({"effect": "gain_flow", "value": 2, "cost_config": {"type": "pay_gold", "amount": 4}})", false},
      {"Pay 4 Gold to gain 2 Flow.", R"({"effect": "gain_flow", "value": 2})", true},
      {"Allies within 2 tiles gain +1 ATK.", R"({"effect": "aura_atk", "radius": 1, "value": 1})", true},
      {"Target ally gains +2 Slash and Stab ATK for 2 turns.",
       R"({"effect": "apply_buff", "value": {"duration": 2, "manifest_atk": {"slash": 2, "stab": 2}}})", false},
      {"Target ally gains +2 Slash and Stab ATK for 2 turns.",
       R"({"effect": "apply_buff", "value": {"duration": 3, "manifest_atk": {"slash": 2, "stab": 2}}})", true},
      {"An enemy loses 2 ATK and 1 DEF.", R"({"effect": "apply_debuff", "value": {"stats": {"atk": -2, "def": -1}}})",
       false},
      {"+2 DEF.", R"({"effect": "item_stat_bonus", "value": {"def": 2, "slashDef": 1}})", true},
      {"+1 Fire and +1 Magic DEF.", R"({"effect": "aura_manifest_def", "value": {"fireDef": 1, "magicDef": 2}})", true},
      {"Lose 2 HP to hurl 3 damage.",
       R"({"effect": "sacrifice_for_damage", "cost_config": {"type": "sacrifice_hp", "amount": 2},
           "value_map": {"damage": 3}})",
       false},
      {"Hurl 3 damage.",
       R"({"effect": "sacrifice_for_damage", "cost_config": {"type": "sacrifice_hp", "amount": 2},
           "value_map": {"damage": 3}})",
       true},
      {"Friend and foe alike take 3 damage.", R"({"effect": "damage_all_enemies", "value": 3})", true},
      {"Friend and foe alike take 3 damage.", R"({"effect": "damage", "target": "all_units", "value": 3})", false},
      {"Deal 2 damage to every unit within 2 tiles, friend or foe.",
       R"({"effect": "deal_damage_area", "value": {"damage": 2, "range": 2}})", false},
      {"Reduce the damage to your champion to 0.", R"({"effect": "reduce_damage"})", false},
      {"Reduce the damage to your champion to 0.", R"({"effect": "reduce_damage", "value": 3})", true},
      {"Damage to your champion is reduced by 3.", R"({"effect": "reduce_damage"})", true},
  };
  for (const CheckedText& each : cases) {
    CardModel card;
    card.id = "checked";
    card.name = "Checked";
    Json effect = Json::parse(each.effect);
    // Set once here so that the rows need not repeat it.
    effect["trigger"] = "on_play";
    card.effects.push_back(CardEffect::fromJson(effect));
    // The row's text goes on the effect, which also exercises the joining of effect texts in
    // disagreements.
    card.effects.back().description = each.text;
    EXPECT_EQ(!disagreements(card).empty(), each.differs) << each.text << " / " << each.effect;
  }
}

}  // namespace
}  // namespace zv
