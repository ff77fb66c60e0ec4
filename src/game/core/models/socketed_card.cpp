/*
 * Decides when a socketed card may fire and records its firing and switching. The answers come
 * from the card's optional socket configuration together with the flags held per slot. Firing
 * takes two steps: canTriggerOnTurn tests, then flipFaceUp records without testing anything, so
 * the caller must ask first.
 */
#include "game/core/models/socketed_card.h"

#include <cassert>
#include <utility>

#include <fmt/format.h>

namespace zv {

std::string socketedCardId(Player owner, int slotIndex, int turnNumber) {
  return fmt::format("{}_socket_{}_{}", kPlayerTable.name(owner), slotIndex, turnNumber);
}

SocketedCard::SocketedCard(CardRef card, std::string instanceId, SocketedCardOptions options, Player owner,
                           int slotIndex, int socketedOnTurn)
    : instanceId(std::move(instanceId)),
      card(std::move(card)),
      owner(owner),
      slotIndex(slotIndex),
      socketedOnTurn(socketedOnTurn),
      isFaceUp(options.isFaceUp),
      isEnabled(options.isEnabled) {
  // The parameter of the same name has been moved from by now, so the check has to go through
  // this. The methods below dereference the card without a test of their own.
  assert(this->card && "a socket slot always holds a card");
}

bool SocketedCard::isTrigger() const { return card->socketConfig && card->socketConfig->oneShot; }

bool SocketedCard::isContinuous() const { return card->socketConfig && !card->socketConfig->oneShot; }

// Not the same as isTrigger: without a socket configuration this is true, while isTrigger and
// isContinuous are both false.
bool SocketedCard::isOneShot() const { return !card->socketConfig || card->socketConfig->oneShot; }

bool SocketedCard::isZephynSocket() const { return card->isSocket(); }

bool SocketedCard::canTriggerOnTurn(int /*turn*/) const {
  if (!isTrigger() || !isEnabled || isFaceUp || isInCooldown) return false;
  // isTrigger has already proved that the configuration exists. An unset cap means no limit; with
  // a cap of 2, counts 0 and 1 pass and 2 is refused.
  const auto& cap = card->socketConfig->triggersPerTurn;
  return !cap || triggersThisTurn < *cap;
}

void SocketedCard::flipFaceUp() {
  isFaceUp = true;
  triggersThisTurn += 1;
}

bool SocketedCard::toggleEnabled() {
  if (!isTrigger() || isFaceUp) return false;
  isEnabled = !isEnabled;
  return true;
}

std::string SocketedCard::socketTypeDisplay() const {
  if (!isZephynSocket()) return "Non-Socket Card";
  if (isContinuous()) return "Continuous";
  // A socket card without a configuration is neither continuous nor a trigger, so it must be
  // caught before the last line.
  if (!card->socketConfig) return "Unknown";
  return "Trigger (One-Shot)";
}

std::string SocketedCard::toString() const {
  return fmt::format("SocketedCard({}, slot:{}, type:{}, enabled:{}, faceUp:{})", card->name, slotIndex,
                     socketTypeDisplay(), isEnabled, isFaceUp);
}

Json SocketedCard::toJson() const {
  Json json = Json::object();
  json["instanceId"] = instanceId;
  json["cardId"] = card->id;
  json["owner"] = std::string(kPlayerTable.name(owner));
  json["slotIndex"] = slotIndex;
  json["socketedOnTurn"] = socketedOnTurn;
  json["isFaceUp"] = isFaceUp;
  json["isEnabled"] = isEnabled;
  json["triggersThisTurn"] = triggersThisTurn;
  json["hasUsedIgnitionThisTurn"] = hasUsedIgnitionThisTurn;
  json["isInCooldown"] = isInCooldown;
  return json;
}

}  // namespace zv
