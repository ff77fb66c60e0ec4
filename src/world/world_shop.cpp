/*
 * Builds the rows of the open shop and carries out a purchase from the player's wallet. Each offer
 * joins a shop entry with the card or item catalogue, falling back to the bare id. A purchase
 * reads the balance in the zone's currency, makes its refusals first, then takes the money and
 * hands over a card, a recipe or an item. Wallet, collection and inventory are the state's own.
 */
#include "world/world_shop.h"

#include <utility>

#include "world/world_map_test_screen_state.h"
#include "world/world_overlays.h"

namespace zv::world {

std::string shopMoney(std::string_view symbol, std::int64_t decimals, double amount) {
  return std::string(symbol) + moneyAmount(decimals, amount);
}

std::vector<ShopOffer> WorldMapTestScreenState::shopOffers() const {
  std::vector<ShopOffer> offers;
  if (!shop) return offers;
  for (const ShopEntry& entry : *shop) {
    ShopOffer offer{.entry = entry, .name = entry.id};
    if (entry.sellsCard()) {
      offer.card = cardDef(entry.id);
      if (offer.card) offer.name = offer.card->name;
    } else {
      const auto item = itemCatalog.find(entry.id);
      offer.icon = std::string(kUnknownGoodsIcon);
      if (item != itemCatalog.end()) {
        offer.name = item->second.name;
        offer.icon = item->second.icon;
      }
    }
    offers.push_back(std::move(offer));
  }
  return offers;
}

double WorldMapTestScreenState::shopBalance() const {
  if (!zone) return 0.0;
  const auto held = wallet.find(zone->currencyId);
  return held == wallet.end() ? 0.0 : held->second;
}

void WorldMapTestScreenState::buyShopEntry(const ShopEntry& entry) {
  if (!zone) return;
  const double balance = shopBalance();
  const auto price = static_cast<double>(entry.price);
  if (balance < price) {
    toast("Not enough " + zone->currencyName + ".");
    return;
  }
  // A recipe the player knows already is not sold twice: the money would buy nothing.
  const auto item = entry.sellsCard() ? itemCatalog.end() : itemCatalog.find(entry.id);
  // Null for a card, an unknown item or an item that teaches nothing. A card is never looked up
  // among the items, so an item sharing its id cannot turn it into a recipe.
  const ItemDef* recipeItem = item != itemCatalog.end() && item->second.grantsRecipe ? &item->second : nullptr;
  if (recipeItem != nullptr && learnedRecipeIds.contains(*recipeItem->grantsRecipe)) {
    toast("Recipe already known: " + recipeItem->name);
    return;
  }
  // Both refusals lie above, so a refused purchase costs nothing. A balance equal to the price is
  // enough: 12.5 less 5 leaves 7.5, and 5 less 5 leaves 0.
  wallet.insert_or_assign(zone->currencyId, balance - price);
  playSpot("item_equip");
  if (entry.sellsCard()) {
    const CardRef card = cardDef(entry.id);
    collection.add(entry.id, 1);
    notifyGain(1, card ? card->name : entry.id, card);
  } else if (recipeItem != nullptr) {
    // A recipe bought is read at the counter, as one handed over in a talk is.
    learnRecipe(*recipeItem);
    return;
  } else {
    world.addItem(entry.id, 1);
    const bool known = item != itemCatalog.end();
    notifyGain(1, known ? item->second.name : entry.id, {}, known ? item->second.icon : std::string(kUnknownGoodsIcon));
  }
  rebuild();
}

}  // namespace zv::world
