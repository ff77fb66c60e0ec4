#include "world/world_save_service.h"

#include <exception>
#include <utility>

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/platform/preferences.h"

namespace zv::world {
namespace {

Task<void> storeSaveText(std::string text) {
  try {
    Preferences::instance().setString(WorldSaveService::kSaveKey, text);
  } catch (const std::exception&) {
    // A save that cannot be written is dropped; the next change writes again.
  }
  co_return;
}

// Keeps a save that no longer reads where the fresh world cannot overwrite it.
void keepUnreadable(const std::string& text, std::string_view reason) {
  log::warning("[WorldSave] The stored world save does not read ({}); it is kept under {}", reason,
               WorldSaveService::kUnreadableKey);
  try {
    Preferences::instance().setString(WorldSaveService::kUnreadableKey, text);
  } catch (const std::exception& e) {
    log::warning("[WorldSave] Could not keep the unreadable save: {}", e.what());
  }
}

}  // namespace

WorldSaveData WorldSaveData::fromJson(const Json& json) {
  const JsonReader r(json, "WorldSaveData");
  WorldSaveData data;
  if (r.has("world")) data.world = r.requiredRecord<WorldState>("world");
  if (r.has("cards")) {
    const Json cards = r.requiredMap("cards");
    try {
      data.cards = CardCollection::fromJson(cards);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn(r.recordName(), "cards");
    }
  }
  const Json materials = r.map("materials");
  const Json wallet = r.map("wallet");
  try {
    const JsonReader counts(materials, "materials");
    for (const auto& entry : materials.items())
      data.materials.insert_or_assign(entry.key(), counts.requiredInt(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "materials");
  }
  data.recipes = r.textList("recipes");
  try {
    const JsonReader balances(wallet, "wallet");
    for (const auto& entry : wallet.items())
      data.wallet.insert_or_assign(entry.key(), balances.requiredReal(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "wallet");
  }
  data.activeDeck = r.optionalText("activeDeck");
  return data;
}

Json WorldSaveData::toJson() const {
  Json materialCounts = Json::object();
  for (const auto& [id, count] : materials) materialCounts[id] = count;
  Json recipeIds = Json::array();
  for (const std::string& id : recipes) recipeIds.push_back(id);
  Json balances = Json::object();
  for (const auto& [currency, amount] : wallet) balances[currency] = amount;
  return Json{{"world", world.toJson()},
              {"cards", cards.toJson()},
              {"materials", std::move(materialCounts)},
              {"recipes", std::move(recipeIds)},
              {"wallet", std::move(balances)},
              {"activeDeck", activeDeck ? Json(*activeDeck) : Json(nullptr)}};
}

Task<std::optional<WorldSaveData>> WorldSaveService::load() {
  std::optional<std::string> text;
  try {
    text = Preferences::instance().getString(kSaveKey);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!text) co_return std::nullopt;
  std::string reason;
  const std::optional<Json> document = tryParseJson(*text, &reason);
  if (!document) {
    keepUnreadable(*text, reason);
    co_return std::nullopt;
  }
  if (!document->is_object()) {
    keepUnreadable(*text, "not an object");
    co_return std::nullopt;
  }
  try {
    co_return WorldSaveData::fromJson(*document);
  } catch (const JsonTypeError& e) {
    keepUnreadable(*text, e.what());
  }
  co_return std::nullopt;
}

Task<void> WorldSaveService::save(const WorldSaveData& data) {
  // Encoded now, so the text holds the world as it is at the call; a byte that is no UTF-8 (a
  // hand-edited save read back) is written as U+FFFD instead of losing the whole save.
  return storeSaveText(data.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

Task<bool> WorldSaveService::persistEnabled() {
  try {
    co_return Preferences::instance().getBool(kPersistKey).value_or(false);
  } catch (const std::exception&) {
    co_return false;
  }
}

Task<void> WorldSaveService::setPersist(bool value) {
  try {
    Preferences::instance().setBool(kPersistKey, value);
  } catch (const std::exception&) {
    // The switch stays as it was stored.
  }
  co_return;
}

Task<void> WorldSaveService::clear() {
  try {
    Preferences::instance().remove(kSaveKey);
  } catch (const std::exception&) {
    // A save that cannot be removed stays; it is read again at the next visit.
  }
  co_return;
}

}  // namespace zv::world
