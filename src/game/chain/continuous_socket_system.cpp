/*
 * Turns the passive effects of active continuous sockets into bonuses and marker buffs on their
 * owner's units, and runs the sockets' start-of-turn effects. A rebuild reads each side's stat
 * changes and ability grants once, filters them per unit, sums them in a copy of the unit's socket
 * record and writes that back only if it differs. Along the way it collects the ids of the markers
 * that are still due; the clean-up removes the others, so it has to run last. The start-of-turn
 * path is separate: it changes Flow, draws and heals directly on the match state.
 */
#include "game/chain/continuous_socket_system.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "core/text/text_utils.h"
#include "game/chain/effect_action_support.h"
#include "game/game_state.h"

namespace zv {
namespace {

constexpr std::string_view kContinuousSocketTag = "[ContinuousSocketSystem] ";

constexpr std::array<Player, 2> kSides = {Player::player1, Player::player2};
// Marker creation and clean-up both rely on this prefix: a marker whose id lacked it would never
// be removed by the clean-up.
constexpr std::string_view kMarkerPrefix = "aura_";
// Buffs that the unit aura system makes carry this source; they are never socket markers.
constexpr std::string_view kUnitAuraSourcePrefix = "aura:";

// Covers the same trigger and keywords that getActiveStatModifiers and getActiveAbilityGrants
// collect, so a new kind of passive unit effect has to be added here as well. Values are not
// looked at: an effect with amount 0 still counts as reaching.
bool reachesUnits(const CardEffect& effect) {
  return effect.trigger == EffectTrigger::passive &&
         (effect.effect == EffectKeyword::modifyStat || effect.effect == EffectKeyword::modifyManifestStats ||
          effect.effect == EffectKeyword::grantAbility);
}

// A manifest stat needs a manifest word before its suffix: "fireAtk" is fire ATK, "Atk" alone is
// plain attack.
std::optional<std::string> manifestOf(std::string_view stat, std::string_view suffix) {
  // The match is case-sensitive: "fireAtk" loses its last three characters and leaves "fire",
  // while "fireatk" gives nullopt.
  if (stat.size() <= suffix.size() || !stat.ends_with(suffix)) return std::nullopt;
  return std::string(stat.substr(0, stat.size() - suffix.size()));
}

// Amounts under one key add up across sockets: +2 and then +1 for "fire" leave 3.
void addTo(StatMap& map, const std::string& key, int amount) { map[key] = saturatingAdd(map[key], amount); }

// One socket's effect on one unit as its marker shows it: "+2 atk", "-1 magicDef", "first_strike".
std::string modifierText(const SocketStatModifier& modifier) {
  // A negative amount prints its own minus, so only positive ones need a sign added. Zero does not
  // arrive here, because getActiveStatModifiers drops it.
  return fmt::format("{}{} {}", modifier.amount >= 1 ? "+" : "", modifier.amount, modifier.stat);
}

}  // namespace

void ContinuousSocketSystem::applyPassiveModifiers() {
  if (!gameState) return;
  tsl::ordered_set<std::string> activeMarkerIds;
  for (const Player player : kSides) {
    // Both lists are built before any unit is touched and are reused for each unit of the side.
    const auto modifiers = getActiveStatModifiers(player);
    const auto grants = getActiveAbilityGrants(player);
    const PlayerState& playerState = gameState->getPlayerState(player);
    // The registry stays as it is while the sockets' bonuses and markers are written.
    for (const UnitRef& unit : gameState->allUnits()) {
      // allUnits is not limited to one side, so this test is what keeps a socket's bonuses on its
      // owner's units; units without an owner are skipped in both passes.
      if (unit->owner != player) continue;
      // The socket record is rebuilt aside and written only when it comes out otherwise, so a
      // unit that no socket reaches, or one that the sockets reach as before, keeps its record
      // untouched (and shared with its copies).
      const UnitBonus& current = std::as_const(unit->bonuses)[BonusSource::socket];
      // Starting from a copy rather than an empty record lets any field that is not reset below
      // carry over, so the later comparison sees only what the sockets changed. The reset is what
      // keeps repeated calls from stacking: a +2 atk socket gives 2 after each rebuild, not 2, 4,
      // 6.
      UnitBonus socketBonus = current;
      socketBonus.atk = 0;
      socketBonus.def = 0;
      socketBonus.vision = 0;
      socketBonus.move = 0;
      socketBonus.speed = 0;
      socketBonus.grantedAbilities.clear();
      socketBonus.manifestAtk.clear();
      socketBonus.manifestDef.clear();

      // What each socket does to this unit, in the order the sockets first come up.
      tsl::ordered_map<std::string, std::vector<std::string>> bySocket;
      // Stat changes go in before abilities, so a socket giving both is described as "+2 atk,
      // first_strike".
      for (const auto& modifier : modifiers) {
        if (!_modifierAppliesToUnit(modifier, *unit)) continue;
        _applyStatModifier(socketBonus, unit->card->name, modifier);
        bySocket[modifier.socketId].push_back(modifierText(modifier));
      }
      for (const auto& grant : grants) {
        if (!_targetFilterReaches(grant.targetFilter, *unit)) continue;
        auto& abilities = socketBonus.grantedAbilities;
        // An ability that two sockets grant is stored once, but each socket is still listed in
        // bySocket below. Each therefore has its own marker, and when one leaves, the next rebuild
        // finds the ability again through the other.
        if (std::find(abilities.begin(), abilities.end(), grant.ability) == abilities.end()) {
          abilities.push_back(grant.ability);
        }
        onLog.tagged(kContinuousSocketTag, "Granted {} to {} from socket {}", grant.ability, unit->card->name,
                     grant.socketId);
        bySocket[grant.socketId].push_back(grant.ability);
      }
      // The record is opened for writing only here. `current` refers into the same bonuses and
      // must not be read after this line.
      if (!(socketBonus == current)) unit->bonuses[BonusSource::socket] = std::move(socketBonus);
      for (const auto& [socketId, reaching] : bySocket) {
        // Socket "s1" reaching unit "u7" gives "aura_s1_u7". Using the socket's instance id keeps
        // two sockets with the same card apart.
        std::string markerId = fmt::format("{}{}_{}", kMarkerPrefix, socketId, unit->instanceId);
        // Recorded before the presence check, so that a marker already on the unit also survives
        // the clean-up.
        activeMarkerIds.insert(markerId);
        const bool present = std::any_of(unit->buffs.begin(), unit->buffs.end(),
                                         [&](const BuffDebuffInstance& buff) { return buff.id == markerId; });
        if (present) continue;
        // The collected effects carry only the socket's id, so its card is looked up again here.
        // If no slot holds that id, the marker gets a general name and no source card.
        const auto socket = _findSocketById(playerState, socketId);
        const std::string name = socket ? socket->card->name : std::string("Socket Effect");
        // Appended as it is: markers carry no bonuses (those sit in the socket fields), so they
        // never merge with a buff of the same name and need no recalculation.
        unit->buffs.push_back(BuffDebuffInstance{
            .id = std::move(markerId),
            .type = BuffDebuffType::buff,
            .category = BuffDebuffCategory::magical,
            .name = name,
            .description = join(reaching, ", "),
            .sourceCardId = socket ? std::optional<std::string>(socket->card->id) : std::nullopt,
            .sourceName = name,
            .iconId = "buff_aura",
            .durationMode = DurationMode::permanent,
            .stacks = 1,
            .canBeDispelled = false,
            .visibleToEnemy = true,
            .appliedTurn = gameState->turnNumber,
            .appliedBattlePhase = 0,
        });
      }
    }
  }
  // Must wait until both sides are done: after the first side alone, the second side's valid
  // markers would be missing from the set and would be erased.
  _cleanupStaleAuraBuffs(activeMarkerIds);
}

std::vector<SocketStatModifier> ContinuousSocketSystem::getActiveStatModifiers(Player player) const {
  std::vector<SocketStatModifier> modifiers;
  if (!gameState) return modifiers;
  for (const auto& socket : gameState->getPlayerState(player).getActiveContinuousSockets()) {
    for (const CardEffect& effect : socket->card->effects) {
      if (effect.trigger != EffectTrigger::passive) continue;
      if (effect.effect == EffectKeyword::modifyStat) {
        const auto stat = _parseStatName(effect);
        // A value that yields no number counts as 0 and drops the modifier, as does a stat that
        // cannot be determined. This keeps the promise that a SocketStatModifier's amount is never
        // 0.
        const int amount = wholeJsonNumber(effect.value).value_or(0);
        if (stat && amount != 0) modifiers.push_back({socket->instanceId, *stat, amount, effect.target});
      } else if (effect.effect == EffectKeyword::modifyManifestStats) {
        if (!effect.value.is_object()) continue;
        // One effect fans out into one modifier per entry, all with the effect's target filter:
        // {"fireAtk": 2, "iceDef": 0, "slashDef": -1} yields two, since the zero is dropped. The
        // key is passed on unchanged as the stat name.
        for (const auto& [key, entry] : effect.value.items()) {
          const int amount = wholeJsonNumber(entry).value_or(0);
          if (amount != 0) modifiers.push_back({socket->instanceId, key, amount, effect.target});
        }
      }
    }
  }
  return modifiers;
}

std::vector<SocketAbilityGrant> ContinuousSocketSystem::getActiveAbilityGrants(Player player) const {
  std::vector<SocketAbilityGrant> grants;
  if (!gameState) return grants;
  for (const auto& socket : gameState->getPlayerState(player).getActiveContinuousSockets()) {
    for (const CardEffect& effect : socket->card->effects) {
      if (effect.trigger != EffectTrigger::passive || effect.effect != EffectKeyword::grantAbility) continue;
      auto ability = _parseAbilityName(effect);
      // An empty name is dropped like a missing one, so no blank ability reaches a unit or its
      // marker text.
      if (ability && !ability->empty()) grants.push_back({socket->instanceId, std::move(*ability), effect.target});
    }
  }
  return grants;
}

void ContinuousSocketSystem::processStartOfTurnEffects(Player player) {
  if (!gameState) return;
  PlayerState& playerState = gameState->getPlayerState(player);
  playerState.resetSocketsTurnState();
  // Effects run one after another on the live state and each sees what the previous one left. With
  // Flow 8 and a maximum of 10, two gains of 2 give 10 and then stay at 10.
  for (const auto& socket : playerState.getActiveContinuousSockets()) {
    for (const CardEffect& effect : socket->card->effects) {
      if (effect.trigger == EffectTrigger::startOfTurn) _processStartOfTurnEffect(*socket, effect, playerState);
    }
  }
}

std::vector<UnitRef> ContinuousSocketSystem::getAffectedUnitsForCard(const CardModel& card, Player player) const {
  std::vector<UnitRef> reached;
  if (!gameState) return reached;
  const auto units = gameState->getPlayerUnits(player);
  // Effects form the outer loop, so they set the order of the result: if the first effect skips
  // structures and the second reaches everything, the structures come after the other units.
  for (const CardEffect& effect : card.effects) {
    if (!reachesUnits(effect)) continue;
    for (const UnitRef& unit : units) {
      if (!_targetFilterReaches(effect.target, *unit)) continue;
      if (std::find(reached.begin(), reached.end(), unit) == reached.end()) reached.push_back(unit);
    }
  }
  return reached;
}

std::optional<std::string> ContinuousSocketSystem::_parseStatName(const CardEffect& effect) {
  // An empty stat text counts as not set and falls through to the value and the description.
  if (effect.stat && !effect.stat->empty()) return effect.stat;
  if (effect.value.is_object() && effect.value.contains("stat")) {
    const Json& stat = effect.value["stat"];
    if (stat.is_string()) return stat.get<std::string>();
    return std::nullopt;
  }
  // The order of these tests decides when several words occur: "+1 DEF and +1 ATK" reads as "atk".
  // They match parts of words too, so "removes" contains "move".
  const std::string description = toLowerAscii(effect.description);
  if (containsText(description, "atk") || containsText(description, "attack")) return "atk";
  if (containsText(description, "def")) return "def";
  if (containsText(description, "vision")) return "visionRange";
  if (containsText(description, "move")) return "move";
  if (containsText(description, "speed")) return "speed";
  return std::nullopt;
}

std::optional<std::string> ContinuousSocketSystem::_parseAbilityName(const CardEffect& effect) {
  if (effect.value.is_string()) return effect.value.get<std::string>();
  if (effect.value.is_object()) {
    const auto found = effect.value.find("ability");
    if (found != effect.value.end() && found->is_string()) return found->get<std::string>();
    // A map value without a text "ability" ends the search. This differs from _parseStatName,
    // where a map lacking "stat" goes on to the description.
    return std::nullopt;
  }
  const std::string description = toLowerAscii(effect.description);
  // The first word in this list that occurs wins, wherever it stands in the text: "ranged and
  // flying" reads as "flying".
  for (const std::string_view ability : {"concealed", "flying", "ranged"}) {
    if (containsText(description, ability)) return std::string(ability);
  }
  return std::nullopt;
}

bool ContinuousSocketSystem::_modifierAppliesToUnit(const SocketStatModifier& modifier, const UnitOnBoard& unit) {
  return _targetFilterReaches(modifier.targetFilter, unit);
}

bool ContinuousSocketSystem::_targetFilterReaches(const std::optional<std::string>& targetFilter,
                                                  const UnitOnBoard& unit) {
  if (!targetFilter) return true;
  const std::string& filter = *targetFilter;
  // Both words act alike because the callers here pass only units of the socket's or card's own
  // side. Any other filter text narrows nothing and reaches each unit, as a missing filter does.
  if (filter == "all_friendly_non_structures" || filter == "all_non_structures") return unit.isNonStructure();
  return true;
}

void ContinuousSocketSystem::_applyStatModifier(UnitBonus& socketBonus, const std::string& unitName,
                                                const SocketStatModifier& modifier) {
  const std::string& stat = modifier.stat;
  // The manifest suffixes are tested before the plain names and with their capital letter, so
  // "fireAtk" lands in the manifest map while "atk" and "Atk" go on to the case-insensitive names
  // below.
  if (const auto manifest = manifestOf(stat, "Atk")) {
    addTo(socketBonus.manifestAtk, *manifest, modifier.amount);
    onLog.tagged(kContinuousSocketTag, "Applied {} ATK +{} to {} from socket {}", *manifest, modifier.amount, unitName,
                 modifier.socketId);
    return;
  }
  if (const auto manifest = manifestOf(stat, "Def")) {
    addTo(socketBonus.manifestDef, *manifest, modifier.amount);
    onLog.tagged(kContinuousSocketTag, "Applied {} DEF +{} to {} from socket {}", *manifest, modifier.amount, unitName,
                 modifier.socketId);
    return;
  }
  const std::string lower = toLowerAscii(stat);
  int* field = nullptr;
  if (lower == "atk" || lower == "attack") field = &socketBonus.atk;
  if (lower == "def" || lower == "defense") field = &socketBonus.def;
  if (lower == "visionrange" || lower == "vision") field = &socketBonus.vision;
  if (lower == "move" || lower == "movement") field = &socketBonus.move;
  if (lower == "speed") field = &socketBonus.speed;
  // Adds to the field instead of setting it, so that sockets combine: +2 and -1 atk leave 1. The
  // pointer is still null for a name that matched none of the above.
  if (field) *field = saturatingAdd(*field, modifier.amount);
  // An unrecognised stat changes nothing but is still reported, so that a card typo shows.
  onLog.tagged(kContinuousSocketTag, "Applied {} +{} to {} from socket {}", stat, modifier.amount, unitName,
               modifier.socketId);
}

void ContinuousSocketSystem::_cleanupStaleAuraBuffs(const tsl::ordered_set<std::string>& activeMarkerIds) {
  if (!gameState) return;
  // Sockets reach only the two sides' units; each unit's markers go or stay on their own.
  for (const UnitRef& unit : gameState->allUnits()) {
    if (!unit->owner) continue;
    // A buff stays if its id lacks the marker prefix, if its source is a unit aura, or if this
    // rebuild recorded its id. What remains is a marker whose socket has left or no longer reaches
    // the unit.
    unit->buffs.eraseIf([&](const BuffDebuffInstance& buff) {
      if (!buff.id.starts_with(kMarkerPrefix)) return false;
      if (buff.sourceCardId && buff.sourceCardId->starts_with(kUnitAuraSourcePrefix)) return false;
      return !activeMarkerIds.contains(buff.id);
    });
  }
}

std::shared_ptr<SocketedCard> ContinuousSocketSystem::_findSocketById(const PlayerState& playerState,
                                                                      const std::string& socketId) {
  // Slots can be empty, hence the null test before the id is read. The match is by id alone;
  // whether the socket is active is not asked.
  for (const auto& slot : playerState.socketSlots) {
    if (slot && slot->instanceId == socketId) return slot;
  }
  return nullptr;
}

void ContinuousSocketSystem::_processStartOfTurnEffect(const SocketedCard& socket, const CardEffect& effect,
                                                       PlayerState& playerState) {
  // A missing amount means 1 here, unlike the passive effects, where it means 0 and drops the
  // modifier.
  const int amount = wholeJsonNumber(effect.value).value_or(1);
  const std::string& name = socket.card->name;
  if (effect.effect == EffectKeyword::gainFlow) {
    // A maximum below 0 would invert the range; its lower bound, 0, wins.
    const int gained = saturatingAdd(playerState.flow, amount);
    // With Flow 8 and a maximum of 10, an amount of 5 ends at 10 and an amount of -12 ends at 0.
    // std::clamp requires its lower bound not to exceed its upper one, which is why a negative
    // maximum is handled first.
    playerState.flow = playerState.maxFlow < 0 ? 0 : std::clamp(gained, 0, playerState.maxFlow);
    onLog.tagged(kContinuousSocketTag, "{}: Gained {} Flow (now {})", name, amount, playerState.flow);
  } else if (effect.effect == EffectKeyword::drawCard) {
    if (playerState.drawCard()) onLog.tagged(kContinuousSocketTag, "{}: Drew a card", name);
  } else if (effect.effect == EffectKeyword::healAll) {
    for (const UnitRef& unit : gameState->getPlayerUnits(playerState.player)) unit->heal(amount);
    onLog.tagged(kContinuousSocketTag, "{}: Healed all units for {}", name, amount);
  } else {
    onLog.tagged(kContinuousSocketTag, "Unknown start_of_turn effect: {}", effect.effect);
  }
}

void ContinuousSocketSystem::_log(const std::string& text) const { onLog.tagged(kContinuousSocketTag, "{}", text); }

}  // namespace zv
