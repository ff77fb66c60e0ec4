#include "game/story/story_event.h"

#include <utility>

#include <fmt/format.h>

namespace zv {

namespace {

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string printed(const std::optional<std::string>& text) { return text ? *text : "null"; }

std::string printed(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "null"; }

}  // namespace

Json storyPlayerJson(std::optional<Player> player) {
  return player ? Json(std::string(kPlayerTable.name(*player))) : Json(nullptr);
}

StoryGameEvent StoryGameEvent::spellCast(std::string spellCardId, Player caster) {
  StoryGameEvent event{.type = TriggerType::spellCast, .player = caster, .cardId = std::move(spellCardId)};
  event.data = Json{{"targetUnitId", nullptr}};
  return event;
}

StoryGameEvent StoryGameEvent::attackDeclared(std::string attackerCardId, Player attackerOwner,
                                              std::string defenderCardId, Player defenderOwner) {
  StoryGameEvent event{
      .type = TriggerType::attackDeclared, .player = attackerOwner, .unitId = std::move(attackerCardId)};
  event.data = Json{{"targetUnitId", std::move(defenderCardId)}, {"targetOwner", storyPlayerJson(defenderOwner)}};
  return event;
}

StoryGameEvent StoryGameEvent::unitDeath(std::string deadCardId, Player deadOwner,
                                         std::optional<std::string> killerCardId, std::optional<Player> killerOwner) {
  StoryGameEvent event{.type = TriggerType::unitDeath, .player = deadOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", optionalText(killerCardId)}, {"killerOwner", storyPlayerJson(killerOwner)}};
  return event;
}

StoryGameEvent StoryGameEvent::unitKill(std::string deadCardId, Player killerOwner, std::string killerCardId,
                                        Player deadOwner) {
  StoryGameEvent event{.type = TriggerType::unitKill, .player = killerOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", std::move(killerCardId)}, {"victimOwner", storyPlayerJson(deadOwner)}};
  return event;
}

StoryGameEvent StoryGameEvent::firstBlood(Player deadOwner, std::string deadCardId,
                                          std::optional<std::string> killerCardId, std::optional<Player> killerOwner) {
  StoryGameEvent event{.type = TriggerType::firstBlood, .player = deadOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", optionalText(killerCardId)}, {"killerOwner", storyPlayerJson(killerOwner)}};
  return event;
}

StoryGameEvent StoryGameEvent::unitSummoned(std::string cardId, Player owner) {
  return StoryGameEvent{.type = TriggerType::unitSummoned, .player = owner, .unitId = cardId, .cardId = cardId};
}

StoryGameEvent StoryGameEvent::setupChampion(Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::setupChampion, .player = currentPlayer};
}

StoryGameEvent StoryGameEvent::setupCastle(Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::setupCastle, .player = currentPlayer};
}

StoryGameEvent StoryGameEvent::zephynPhaseStart(bool sun) {
  return StoryGameEvent{.type = sun ? TriggerType::sunPhaseStart : TriggerType::moonPhaseStart};
}

StoryGameEvent StoryGameEvent::phaseChange(GamePhase newPhase, Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::phaseChange, .player = currentPlayer, .phase = newPhase};
}

StoryGameEvent StoryGameEvent::turnStart(Player player, std::int64_t turnNumber) {
  return StoryGameEvent{.type = TriggerType::turnStart, .turn = turnNumber, .player = player};
}

std::optional<std::string> StoryGameEvent::dataText(std::string_view key) const {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Player> StoryGameEvent::dataPlayer(std::string_view key) const {
  const auto word = dataText(key);
  return word ? kPlayerTable.parse(*word) : std::nullopt;
}

std::string StoryGameEvent::toString() const {
  return fmt::format("StoryGameEvent(type: {}, turn: {}, player: {}, unitId: {}, cardId: {}, value: {})",
                     kTriggerTypeTable.name(type), printed(turn),
                     player ? kPlayerTable.textForm(*player) : std::string("null"), printed(unitId), printed(cardId),
                     printed(value));
}

}  // namespace zv
