/*
 * Looks up single entries of an event's data by key and expected kind; the four public reads share
 * one lookup and differ in the kind they ask for and the empty answer they give.
 */
#include "game/chain/context_data.h"

namespace zv {
namespace {

template <typename T>
const T* entryAs(const ContextData& data, const std::string& key) {
  const auto found = data.find(key);
  // std::get_if answers null for another kind, so a wrong kind looks like a missing key.
  return found == data.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

UnitRef contextUnit(const ContextData& data, const std::string& key) {
  const auto* unit = entryAs<UnitRef>(data, key);
  return unit ? *unit : nullptr;
}

CardRef contextCard(const ContextData& data, const std::string& key) {
  const auto* card = entryAs<CardRef>(data, key);
  return card ? *card : nullptr;
}

std::optional<Player> contextPlayer(const ContextData& data, const std::string& key) {
  const auto* player = entryAs<Player>(data, key);
  return player ? std::optional<Player>(*player) : std::nullopt;
}

Json contextJson(const ContextData& data, const std::string& key) {
  const auto* value = entryAs<Json>(data, key);
  return value ? *value : Json();
}

}  // namespace zv
