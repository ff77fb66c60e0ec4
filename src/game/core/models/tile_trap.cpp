/*
 * Writes a trap as a JSON object, with enum values as their table names and the owner as a number.
 */
#include "game/core/models/tile_trap.h"

namespace zv {

Json TileTrap::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["cardId"] = cardId;
  out["cardName"] = cardName;
  out["owner"] = playerNumber(owner);
  out["trapType"] = kTrapTypeTable.name(trapType);
  Json triggers = Json::array();
  // Names rather than enum numbers go out, so reordering the enum does not change the written
  // form.
  for (const auto trigger : triggerTypes) triggers.push_back(kTrapTriggerTypeTable.name(trigger));
  out["triggerTypes"] = std::move(triggers);
  out["targetMode"] = kTrapTargetModeTable.name(targetMode);
  // A list that is set but empty is still written, as an empty array, which keeps it apart from an
  // unset one.
  if (allowedTileTypes) {
    Json allowed = Json::array();
    for (const auto type : *allowedTileTypes) allowed.push_back(kTileTypeTable.name(type));
    out["allowedTileTypes"] = std::move(allowed);
  }
  out["isRevealed"] = isRevealed;
  out["placedTurn"] = placedTurn;
  out["persistsAfterTrigger"] = persistsAfterTrigger;
  out["effects"] = Json(effects);
  out["cost"] = cost;
  return out;
}

}  // namespace zv
