/*
 * Works out what cards grant at the start of the game, at the start of a turn and when a unit is
 * summoned: Flow, extra cards and bonus HP. Each entry point filters a card's effects by trigger,
 * keyword and, for turn starts, condition, then adds the amounts into a result record with
 * messages and, for draws, visuals. The board and tile maps are only read, so the caller has to
 * apply the results. Amounts, messages and visuals go through shared helpers, which hold the
 * defaults for missing or malformed card data.
 */
#include "game/core/systems/game_start_system.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "core/log/log.h"
#include "core/math/saturating.h"
#include "game/core/models/tile_type.h"

namespace zv {

namespace {

constexpr int kDefaultStartAmount = 1;

// An effect without a usable integer counts as 1 rather than being skipped. Larger 64-bit values
// are clamped to the int range.
int startAmount(const CardEffect& effect) {
  return saturateToInt(effect.effectiveIntValue().value_or(kDefaultStartAmount));
}

std::string plural(int amount, std::string_view word) { return std::string(word) + (amount >= 2 ? "s" : ""); }

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text, such as a player named "{player}", is not expanded again and the loop ends. The searched
// text must not be empty, since an empty one matches everywhere.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The card author's own wording from the effect's "action_log" map, when it holds a text message.
std::optional<std::string> actionLogLine(const CardEffect& effect, const std::string& cardName,
                                         const std::string& playerName) {
  // An empty result makes the caller fall back to its standard sentence, so a map without a text
  // message costs nothing but the custom wording.
  if (!effect.actionLog || !effect.actionLog->is_object()) return std::nullopt;
  const auto message = effect.actionLog->find("message");
  if (message == effect.actionLog->end() || !message->is_string()) return std::nullopt;
  return cardName + ": " + replaceAll(message->get<std::string>(), "{player}", playerName);
}

std::optional<DrawVfxInfo> drawVisual(const CardEffect& effect, const std::string& cardName, int amount,
                                      const log::Channel& log) {
  // The visual depends on the effect's vfx entry alone; without one the cards still count, but
  // there is nothing to show, not even a configured popup.
  if (!effect.vfx) return std::nullopt;
  DrawVfxInfo info{.vfxId = effect.vfx->vfxId,
                   .durationMs = saturateToInt(effect.vfx->durationMs),
                   .cardCount = amount,
                   .sourceCardName = cardName};
  if (!effect.description.empty()) info.description = effect.description;
  if (effect.notificationPopup) info.popupConfig = NotificationPopupConfig::fromJson(*effect.notificationPopup, log);
  return info;
}

// A number, or a text spelling one, truncated toward zero; nothing for any other value.
std::optional<std::int64_t> truncatedNumber(const Json& value) {
  if (value.is_number()) return jsonAsInt(value);
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole text must be one finite number: "2.9" gives 2, while "3 HP" stops early and "inf"
  // parses but is refused here. from_chars takes no leading plus, so "+3" is refused too.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return std::nullopt;
  return jsonAsInt(Json(parsed));
}

// Two failures are kept apart: a missing key gives the fallback silently, while a key with an
// unusable value gives an empty optional, so that the caller can warn about it.
std::optional<double> popupReal(const Json& json, const char* key, double fallback) {
  const auto found = json.find(key);
  if (found == json.end()) return fallback;
  return jsonAsReal(*found);
}

std::optional<int> popupMs(const Json& json, const char* key, int fallback) {
  const auto found = json.find(key);
  if (found == json.end()) return fallback;
  const std::optional<std::int64_t> ms = jsonAsInt(*found);
  if (!ms) return std::nullopt;
  return saturateToInt(*ms);
}

}  // namespace

// --- Notification popup -----------------------------------------------------------------------

NotificationPopupConfig NotificationPopupConfig::fromJson(const Json& json, const log::Channel& log) {
  NotificationPopupConfig config;
  if (!json.is_object()) {
    log.warning("[GameStartSystem] notification_popup is a {}, not a map; using the default popup", jsonKindName(json));
    return config;
  }
  // The field's current value serves as the fallback, so a missing or wrong entry keeps the
  // struct's default and spoils no other field. json.at(key) in the warning cannot throw, because
  // an empty optional arises only when the key exists.
  const auto readReal = [&](const char* key, double& field) {
    if (std::optional<double> value = popupReal(json, key, field)) {
      field = *value;
    } else {
      log.warning("[GameStartSystem] notification_popup.{} is a {}, not a number; using {}", key,
                  jsonKindName(json.at(key)), field);
    }
  };
  const auto readMs = [&](const char* key, int& field) {
    if (std::optional<int> value = popupMs(json, key, field)) {
      field = *value;
    } else {
      log.warning("[GameStartSystem] notification_popup.{} is a {}, not a number; using {}", key,
                  jsonKindName(json.at(key)), field);
    }
  };
  if (const auto anchor = json.find("anchor_on_unit"); anchor != json.end()) {
    if (anchor->is_boolean()) {
      config.anchorOnUnit = anchor->get<bool>();
    } else {
      log.warning("[GameStartSystem] notification_popup.anchor_on_unit is a {}, not a flag; using false",
                  jsonKindName(*anchor));
    }
  }
  readReal("anchor_x", config.anchorX);
  readReal("anchor_y", config.anchorY);
  readReal("offset_x", config.offsetX);
  readReal("offset_y", config.offsetY);
  readMs("fade_in_ms", config.fadeInMs);
  readMs("hold_ms", config.holdMs);
  readMs("fade_out_ms", config.fadeOutMs);
  return config;
}

// Writes the same keys that fromJson reads; a key renamed on one side only would silently fall
// back to its default when read again.
Json NotificationPopupConfig::toJson() const {
  Json json = Json::object();
  json["anchor_on_unit"] = anchorOnUnit;
  json["anchor_x"] = anchorX;
  json["anchor_y"] = anchorY;
  json["offset_x"] = offsetX;
  json["offset_y"] = offsetY;
  json["fade_in_ms"] = fadeInMs;
  json["hold_ms"] = holdMs;
  json["fade_out_ms"] = fadeOutMs;
  return json;
}

// --- Game start -------------------------------------------------------------------------------

GameStartResult GameStartSystem::processGameStartEffects(const UnitOnBoard& castle, const std::string& playerName,
                                                         const log::Channel& log) {
  return _processStartEffects(*castle.card, playerName, false, log);
}

GameStartResult GameStartSystem::processRelicGameStartEffects(const std::string& playerName, const CardModel& relic,
                                                              const log::Channel& log) {
  return _processStartEffects(relic, playerName, true, log);
}

// Castle and relic share this pass; isRelic changes only the wording of the standard Flow message,
// never the amounts.
GameStartResult GameStartSystem::_processStartEffects(const CardModel& card, const std::string& playerName,
                                                      bool isRelic, const log::Channel& log) {
  GameStartResult result;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::onGameStart) continue;
    // Both keywords feed the same bonus, so a card carrying one of each with amounts 2 and 1 gives
    // a flowBonus of 3 and two messages.
    if (effect.effect == EffectKeyword::increaseMaxFlow || effect.effect == EffectKeyword::gainFlow) {
      const int amount = startAmount(effect);
      result.flowBonus += amount;
      result.messages.push_back(actionLogLine(effect, card.name, playerName)
                                    .value_or(card.name + ": " + playerName + " starts with +" +
                                              std::to_string(amount) + (isRelic ? " additional Flow" : " Max Flow")));
    } else if (effect.effect == EffectKeyword::drawCards) {
      const int amount = startAmount(effect);
      result.extraCards += amount;
      result.messages.push_back(actionLogLine(effect, card.name, playerName)
                                    .value_or(card.name + ": " + playerName + " draws " + std::to_string(amount) +
                                              " extra " + plural(amount, "card")));
      if (std::optional<DrawVfxInfo> visual = drawVisual(effect, card.name, amount, log))
        result.drawVisuals.push_back(std::move(*visual));
    }
  }
  return result;
}

// --- Turn start -------------------------------------------------------------------------------

TurnStartResult GameStartSystem::processTurnStartEffects(const UnitOnBoard& castle, int turnNumber,
                                                         const std::string& playerName, const log::Channel& log) {
  TurnStartResult result;
  const CardModel& card = *castle.card;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::onTurnStart || !_checkEffectCondition(effect, turnNumber)) continue;
    if (effect.effect != EffectKeyword::drawCards) continue;
    const int amount = startAmount(effect);
    result.extraCards += amount;
    // Turn draws always use this standard sentence; the card's action_log wording is consulted
    // only at game start.
    result.messages.push_back(card.name + ": " + playerName + " draws " + std::to_string(amount) + " " +
                              plural(amount, "card") + " (Turn " + std::to_string(turnNumber) + ")");
    if (std::optional<DrawVfxInfo> visual = drawVisual(effect, card.name, amount, log))
      result.drawVisuals.push_back(std::move(*visual));
  }
  return result;
}

bool GameStartSystem::_checkEffectCondition(const CardEffect& effect, int turnNumber) {
  // A condition of another type does not block the effect; only "turn_interval" is judged here.
  if (!effect.effectCondition || effect.effectCondition->type != "turn_interval") return true;
  const Json& params = effect.effectCondition->params;
  // An interval below 1, or a setting that is not a number, is broken card data: such a draw never
  // happens rather than dividing by zero or drawing every turn by accident.
  const auto setting = [&](const char* key) -> std::optional<std::int64_t> {
    if (!params.is_object()) return 1;
    const auto found = params.find(key);
    // A missing or null setting counts as 1, so a condition without settings fires on every turn
    // from turn 1. A present value that is no number stays empty and blocks the effect below.
    if (found == params.end() || found->is_null()) return 1;
    return jsonAsInt(*found);
  };
  const std::optional<std::int64_t> interval = setting("interval");
  const std::optional<std::int64_t> minTurn = setting("min_turn");
  if (!interval || !minTurn || *interval < 1) return false;
  if (turnNumber < *minTurn) return false;
  const std::int64_t since = static_cast<std::int64_t>(turnNumber) - *minTurn;
  // Fires on min_turn and every interval turns after it. With min_turn 2 and interval 3, turn 5
  // gives 3 % 3 = 0 and fires, turn 4 gives 2 and does not, so the draws fall on turns 2, 5, 8 and
  // so on.
  return ((since % *interval) + *interval) % *interval == 0;
}

// --- Unit turn-start Flow ---------------------------------------------------------------------

UnitTurnStartResult GameStartSystem::processUnitTurnStartEffects(const UnitsByPosition& unitsByPosition, Player player,
                                                                 const std::string& playerName, const TileMap& tiles) {
  UnitTurnStartResult result;
  for (const auto& [cell, unit] : unitsByPosition) {
    if (!unit || unit->owner != player) continue;
    for (const CardEffect& effect : unit->card->effects) {
      if (effect.trigger != EffectTrigger::onTurnStart || effect.effect != EffectKeyword::flowGain) continue;
      // The tile is looked up by the map's key, not by the unit's own position field.
      if (!_checkTileCondition(effect, cell, tiles)) continue;
      const int amount = startAmount(effect);
      // One entry per effect, not per unit: a unit with two matching effects appears twice, which
      // keeps flowUnits in step with messages.
      result.flowUnits.push_back(unit);
      result.messages.push_back(unit->card->name + ": " + playerName + " gains +" + std::to_string(amount) + " Flow");
      result.totalFlowGain += amount;
    }
  }
  return result;
}

bool GameStartSystem::_checkTileCondition(const CardEffect& effect, const Position& cell, const TileMap& tiles) {
  if (!effect.effectCondition || effect.effectCondition->type != "on_tile_type") return true;
  const Json& params = effect.effectCondition->params;
  if (!params.is_object()) return true;
  const auto tileTypes = params.find("tile_types");
  // A missing or malformed list of tile types lifts the restriction, whereas an empty array
  // matches no tile and so blocks the effect.
  if (tileTypes == params.end() || !tileTypes->is_array()) return true;
  const auto tile = tiles.find(cell);
  // With a valid list, a cell that has no tile cannot satisfy it.
  if (tile == tiles.end()) return false;
  const std::string_view typeName = kTileTypeTable.name(tile->second.type);
  // The names must match exactly, and entries that are not texts are passed over.
  return std::any_of(tileTypes->begin(), tileTypes->end(), [&](const Json& entry) {
    return entry.is_string() && entry.get_ref<const std::string&>() == typeName;
  });
}

// --- Summon bonus -----------------------------------------------------------------------------

SummonBonusResult GameStartSystem::getSummonBonusHp(const UnitsByPosition& unitsByPosition, const Position& cell,
                                                    std::optional<Player> owner) {
  std::vector<std::string> seen;
  std::int64_t bonus = 0;
  std::optional<std::string> sourceName;
  for (const Position& neighbor : cell.allNeighbors()) {
    const auto found = unitsByPosition.find(neighbor);
    if (found == unitsByPosition.end() || !found->second) continue;
    const UnitRef& unit = found->second;
    // A castle whose several cells touch the summon cell counts once.
    if (std::find(seen.begin(), seen.end(), unit->instanceId) != seen.end()) continue;
    seen.push_back(unit->instanceId);
    // Without an owner this comparison is unequal for each unit, so no castle grants anything.
    if (unit->owner != owner || unit->card->subtype != "castle") continue;
    for (const CardEffect& effect : unit->card->effects) {
      if (effect.trigger != EffectTrigger::passive || effect.effect != EffectKeyword::summonBonusHp) continue;
      std::optional<std::int64_t> amount = effect.effectiveIntValue();
      // Second chance for values that effectiveIntValue does not resolve: a text such as "3" still
      // counts as 3.
      if (!amount) amount = truncatedNumber(effect.value);
      // Zero and negative amounts are passed over, so one effect can never reduce what another
      // grants.
      if (amount.value_or(0) <= 0) continue;
      bonus += *amount;
      // The last contributing castle gives its name to the whole sum: grants of 2 and then 3 are
      // reported as +5 from the second.
      sourceName = unit->card->name;
    }
  }
  // The name is set whenever an amount is added, so past this check sourceName holds a value and
  // can be dereferenced.
  if (bonus < 1) return {};
  // The sum is kept in 64 bits and clamped once here, so several large grants together end at the
  // int maximum.
  const int bonusHp = saturateToInt(bonus);
  return SummonBonusResult{.bonusHp = bonusHp,
                           .sourceName = sourceName,
                           .message = *sourceName + " grants +" + std::to_string(bonusHp) + " HP to summoned unit"};
}

}  // namespace zv
