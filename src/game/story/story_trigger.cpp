/*
 * Tests one trigger record against one event record as a chain of filters, where the first filter
 * that fails ends the test. The event type must agree; the trigger's other fields are optional,
 * and one left unset imposes nothing. Side, unit and threshold tests go to small helpers that keep
 * no state between calls.
 */
#include "game/story/story_trigger.h"

#include <string>

namespace zv {

namespace {

constexpr std::string_view kAnySuffix = "_any";

// "enemy_any" and "ally_any" name a side's units; any other "<word>_any" names every unit.
bool unitMatches(const std::string& wanted, const StoryGameEvent& event) {
  if (wanted == "any") return true;
  if (wanted.ends_with(kAnySuffix)) {
    std::string side = wanted;
    // Removes the suffix wherever it occurs and searches again from the start, so "enemy_any_any"
    // also comes down to "enemy". Each pass shortens the text, so the loop ends.
    for (auto at = side.find(kAnySuffix); at != std::string::npos; at = side.find(kAnySuffix))
      side.erase(at, kAnySuffix.size());
    if (side == "enemy") return event.player != Player::player1;
    if (side == "ally") return event.player != Player::player2;
    return true;
  }
  return event.unitId == wanted;
}

// Dereferences the threshold unchecked, so the caller must first make sure it is set. The three
// "below" types are strict: a value of 10 against a threshold of 10 does not match.
bool thresholdMatches(const StoryTrigger& trigger, std::int64_t value) {
  const std::int64_t threshold = *trigger.threshold;
  switch (trigger.type) {
    case TriggerType::unitHpBelow:
    case TriggerType::playerFlowBelow:
    case TriggerType::championHpBelow:
      return value < threshold;
    case TriggerType::unitCount: {
      // Without a comparison the count is an upper limit: with threshold 3, a count of 3 matches
      // and 4 does not.
      const std::string comparison = trigger.comparison.value_or("lte");
      if (comparison == "lte") return value <= threshold;
      if (comparison == "gte") return value >= threshold;
      if (comparison == "eq") return value == threshold;
      return true;  // an unknown comparison imposes nothing, as scripts rely on
    }
    default:
      return true;
  }
}

}  // namespace

bool TriggerMatcher::matches(const StoryTrigger& trigger, const StoryGameEvent& event) {
  if (trigger.type != event.type) return false;
  if (trigger.turn && event.turn != trigger.turn) return false;
  if (trigger.player && !_matchesPlayer(*trigger.player, event.player)) return false;
  if (trigger.phase && (!event.phase || kGamePhaseTable.name(*event.phase) != *trigger.phase)) return false;
  if (trigger.unitId && !unitMatches(*trigger.unitId, event)) return false;
  if (trigger.cardId && event.cardId != trigger.cardId) return false;
  // An event that carries no value skips this test, so the threshold then rules nothing out.
  if (trigger.threshold && event.value && !thresholdMatches(trigger, *event.value)) return false;
  if (trigger.cycle && trigger.type == TriggerType::cycleStart && event.value != trigger.cycle) return false;
  if (trigger.killerUnitId && trigger.type == TriggerType::unitKill && *trigger.killerUnitId != "any" &&
      event.dataText("killerUnitId") != trigger.killerUnitId)
    return false;
  // The id of an equipped item is read from the event's cardId field.
  if (trigger.itemId && trigger.type == TriggerType::itemEquipped && event.cardId != trigger.itemId) return false;
  return true;
}

bool TriggerMatcher::_matchesPlayer(std::string_view player, std::optional<Player> eventPlayer) {
  if (!eventPlayer) return player == "any";
  if (player == "any") return true;
  if (player == "player") return *eventPlayer == Player::player1;
  if (player == "opponent") return *eventPlayer == Player::player2;
  return false;
}

}  // namespace zv
