#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"
#include "game/story/card_collection.h"
#include "world/world_state.h"

// The world save: the world state bundled with the cards, the alchemy materials, the learned
// recipes, the money and the active story deck, kept as one JSON text in the preferences while the
// player has switched persistence on.
namespace zv::world {

struct WorldSaveData {
  WorldState world{};
  CardCollection cards{};
  // Material id → count.
  tsl::ordered_map<std::string, std::int64_t> materials{};
  std::vector<std::string> recipes{};
  // Currency id → balance, whole or not.
  tsl::ordered_map<std::string, double> wallet{};
  // The name of the active story deck.
  std::optional<std::string> activeDeck{};

  // Lenient about absence, strict about kinds: a missing key gives an empty value ("world" an
  // empty world, not a fresh one; "activeDeck" none), while a value of the wrong kind anywhere — a
  // recipe that is no text among them — throws JsonTypeError naming it. Material counts are
  // truncated; balances are kept as they are.
  static WorldSaveData fromJson(const Json& json);
  // "world", "cards", "materials", "recipes", "wallet", "activeDeck", in that order.
  Json toJson() const;

  bool operator==(const WorldSaveData&) const = default;
};

// Reads and writes the world save and its switch in the process-wide preferences. A failing store
// costs nothing but the operation: reading gives no save, the switch reads off, writes are dropped.
class WorldSaveService {
 public:
  static constexpr std::string_view kSaveKey = "world_save_v1";
  static constexpr std::string_view kPersistKey = "world_persist_v1";
  // Where a stored save that no longer reads is kept, so the fresh world that follows does not
  // destroy the player's only copy.
  static constexpr std::string_view kUnreadableKey = "world_save_v1_unreadable";

  WorldSaveService() = delete;  // a set of operations on the preferences, with no state of its own

  // The stored save, or none when there is none or it does not read. A text that is no JSON, no
  // object or holds a value of the wrong kind is copied unchanged under kUnreadableKey and logged.
  static Task<std::optional<WorldSaveData>> load();
  // Stores the save's JSON text, encoded at the call.
  static Task<void> save(const WorldSaveData& data);
  // Off when the switch was never set.
  static Task<bool> persistEnabled();
  static Task<void> setPersist(bool value);
  // Removes the save; the switch stays.
  static Task<void> clear();
};

}  // namespace zv::world
