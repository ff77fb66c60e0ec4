/*
 * Works out which overlays the world screen shows, the texts on them, and what their buttons do.
 * The open flags and optional values in the screen state are the single source: handlers change
 * them and call rebuild, and the key lists are derived from them anew. Opening another screen is a
 * coroutine that waits for it to close, and it checks that this screen is still shown before
 * touching the state again. The card lookups serve those screens and overlays from the loaded
 * catalogue.
 */
#include "world/world_overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "core/log/log.h"
#include "core/text/format.h"
#include "game/story/story_deck_store.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

// No money needs more digits than a double carries; a zone file asking for more gets these.
constexpr std::int64_t kMostMoneyDecimals = 20;

// The menu lists its entries in this order. A new one needs the array size raised and, unless it
// should merely close the menu, a case in onMenuEntry.
constexpr std::array<WorldMenuItem, 8> kWorldMenuItems{{
    {WorldMenuEntry::resume, "Resume", "play_arrow"},
    {WorldMenuEntry::inventory, "Inventory", "backpack"},
    {WorldMenuEntry::cards, "Cards & Decks", "style"},
    {WorldMenuEntry::equipment, "Equipment", "shield"},
    {WorldMenuEntry::alchemy, "Alchemy", "science"},
    {WorldMenuEntry::confidants, "Confidants", "favorite"},
    {WorldMenuEntry::settings, "Settings", "settings"},
    {WorldMenuEntry::quit, "Quit to Main Menu", "home"},
}};

// The id of the champion whose loadout the equipment screen shows.
constexpr std::string_view kWorldChampionId = "token_fool";

}  // namespace

// The order is fixed by this list, not by which overlay was opened first, and several can be open
// together.
std::vector<std::string_view> modalOverlayKeys(const WorldMapTestScreenState& state) {
  std::vector<std::string_view> keys;
  if (state.inventoryOpen) keys.push_back(kInventoryKey);
  if (state.cardsOpen) keys.push_back(kCardsKey);
  if (state.alchemyOpen) keys.push_back(kAlchemyKey);
  if (state.preview) keys.push_back(kPreviewKey);
  if (state.menuOpen) keys.push_back(kMenuKey);
  if (state.settingsOpen) keys.push_back(kSettingsKey);
  // A shop waits for a zone to stand in.
  if (state.shop && state.zone) keys.push_back(kShopKey);
  if (state.confidantsOpen) keys.push_back(kConfidantsKey);
  if (state.duelResult) keys.push_back(kDuelResultKey);
  return keys;
}

std::vector<std::string_view> overlayKeys(const WorldMapTestScreenState& state) {
  std::vector<std::string_view> keys;
  // Not the same test as `beats` being empty: the prompt below goes by the beats, while the
  // status, the dialogue box and the HUD go by the current one.
  const bool talking = state.currentBeat() != nullptr;
  if (!talking && state.zone) keys.push_back(kStatusKey);
  if (state.nearby && state.beats.empty()) keys.push_back(kPromptKey);
  if (talking) {
    keys.push_back(kDialogueBarrierKey);
    keys.push_back(kDialogueBoxKey);
  }
  if (!state.acquisitions.empty()) keys.push_back(kAcquisitionsKey);
  std::vector<std::string_view> modals = modalOverlayKeys(state);
  // The HUD counts every open overlay, a shop waiting for its zone included.
  const bool modalOpen = state.inventoryOpen || state.cardsOpen || state.alchemyOpen || state.menuOpen ||
                         state.settingsOpen || state.confidantsOpen || state.preview || state.shop || state.duelResult;
  if (!talking && !modalOpen) keys.push_back(kHudKey);
  // Modal overlays end the list, after the HUD, status and dialogue keys.
  keys.insert(keys.end(), modals.begin(), modals.end());
  return keys;
}

std::string moneyAmount(const Zone& zone, double value) { return moneyAmount(zone.currencyDecimals, value); }

std::string moneyAmount(std::int64_t decimals, double value) {
  // Held to 0 … 20 while still 64 bits wide, so a huge number from a zone file cannot wrap when
  // narrowed to int; a negative one gives no decimals.
  const auto digits = static_cast<int>(std::clamp<std::int64_t>(decimals, 0, kMostMoneyDecimals));
  // Adding zero writes a negative zero as "0".
  return formatFixed(std::isfinite(value) ? value + 0.0 : 0.0, digits);
}

std::optional<std::string> moneyDisplay(const WorldMapTestScreenState& state) {
  if (!state.zone) return std::nullopt;
  // The symbol stands directly before the amount, with no space.
  return state.zone->currencySymbol + moneyAmount(*state.zone, state.shopBalance());
}

std::optional<std::string> dateDisplay(const WorldMapTestScreenState& state) {
  if (!state.zone) return std::nullopt;
  const WorldCalendar& calendar = state.zone->calendar;
  // The calendar is asked twice: the cycle gives a day, and the day gives its weekday and date.
  const CalendarLabel label = calendar.label(calendar.dayAt(state.currentCycle()).day);
  return label.weekday + " \u00B7 " + label.date;
}

std::optional<std::string> promptText(const WorldMapTestScreenState& state) {
  if (!state.nearby || !state.zone) return std::nullopt;
  const Interactive& target = *state.nearby;
  if (target.isNpc()) return "Space / tap \u2014 " + target.npc->name;
  // `nearby` may have been found before the zone's list changed, so its index is checked before
  // use; a stale one shows no prompt.
  if (target.interactableIndex >= state.zone->interactables.size()) return std::nullopt;
  return "Space / tap \u2014 " + state.zone->interactables[target.interactableIndex].label;
}

// A view of a constant that lives as long as the program, so callers may keep it.
std::span<const WorldMenuItem> worldMenuItems() { return kWorldMenuItems; }

WorldQuestion resetWorldQuestion() {
  return WorldQuestion{
      .title = "Reset world data?",
      .text = "Clears your inventory and all story flags/progress. This cannot be undone.",
      .confirmLabel = "Reset",
      .destructive = true,
  };
}

CardRef WorldMapTestScreenState::cardDef(std::string_view cardId) const {
  // The catalogue may hold null cards, which are passed over. The first card with the id is
  // returned, or null when there is none.
  const auto found = std::find_if(allCards.begin(), allCards.end(),
                                  [cardId](const CardRef& card) { return card && card->id == cardId; });
  return found == allCards.end() ? nullptr : *found;
}

std::vector<CollectedCard> WorldMapTestScreenState::collectedCards() const {
  // A later card of the same id stands for it, as the catalogue's last word.
  std::map<std::string, CardRef, std::less<>> byId;
  // Indexed once, so that each owned card is looked up in the map instead of searching the whole
  // catalogue again.
  for (const CardRef& card : allCards)
    if (card) byId.insert_or_assign(card->id, card);
  std::vector<CollectedCard> rows;
  for (const auto& [id, count] : collection.cards()) {
    const auto found = byId.find(id);
    // An owned card that the catalogue does not know gets no row, so every row has a card and the
    // sort below can read it unchecked.
    if (found != byId.end()) rows.push_back(CollectedCard{.card = found->second, .count = count});
  }
  // By cost, then by name: a 2-cost "Elm" comes after a 2-cost "Ash" and before any 3-cost card.
  // Equal ones keep the collection's order.
  std::stable_sort(rows.begin(), rows.end(), [](const CollectedCard& a, const CollectedCard& b) {
    if (a.card->cost != b.card->cost) return a.card->cost < b.card->cost;
    return a.card->name < b.card->name;
  });
  return rows;
}

CardRef WorldMapTestScreenState::champion() const { return cardDef(kWorldChampionId); }

void WorldMapTestScreenState::onHudButton(WorldHudAction action) {
  switch (action) {
    case WorldHudAction::inventory:
      inventoryOpen = true;
      break;
    case WorldHudAction::cards:
      cardsOpen = true;
      break;
    case WorldHudAction::menu:
      menuOpen = true;
      break;
  }
  rebuild();
}

// The first switch takes the entries that must not run the common ending: quitting leaves the
// flags alone, and equipment closes the menu in its own task. The rest close the menu first and
// then open their overlay.
void WorldMapTestScreenState::onMenuEntry(WorldMenuEntry entry) {
  switch (entry) {
    case WorldMenuEntry::quit:
      // The host's calls are optional, so each is tested before use; without this one, quitting
      // does nothing.
      if (_ports.host.goBack) _ports.host.goBack();
      return;
    case WorldMenuEntry::equipment:
      _tasks.spawn(openEquipment(), "world equipment");
      return;
    default:
      break;
  }
  menuOpen = false;
  switch (entry) {
    case WorldMenuEntry::inventory:
      inventoryOpen = true;
      break;
    case WorldMenuEntry::cards:
      cardsOpen = true;
      break;
    case WorldMenuEntry::alchemy:
      alchemyOpen = true;
      break;
    case WorldMenuEntry::confidants:
      confidantsOpen = true;
      break;
    case WorldMenuEntry::settings:
      settingsOpen = true;
      break;
    // Resume lands here: closing the menu was all it had to do.
    default:
      break;
  }
  rebuild();
}

void WorldMapTestScreenState::closeOverlay(std::string_view key) {
  if (key == kInventoryKey) {
    inventoryOpen = false;
  } else if (key == kCardsKey) {
    cardsOpen = false;
  } else if (key == kAlchemyKey) {
    alchemyOpen = false;
  } else if (key == kPreviewKey) {
    preview.reset();
  } else if (key == kMenuKey) {
    menuOpen = false;
  } else if (key == kSettingsKey) {
    settingsOpen = false;
  } else if (key == kShopKey) {
    shop.reset();
  } else if (key == kConfidantsKey) {
    confidantsOpen = false;
  } else {
    // The duel result closes through the duels, which take the player back to the dialogue.
    return;
  }
  rebuild();
}

// The menu is closed and rebuilt before the wait, so it is already gone while the other screen is
// up.
Task<void> WorldMapTestScreenState::openEquipment() {
  menuOpen = false;
  rebuild();
  // A missing champion is only logged; the equipment screen is pushed all the same.
  if (!champion()) log::info("[WorldMap] The catalogue has no \"{}\" to equip", kWorldChampionId);
  if (_ports.host.pushScreen) co_await _ports.host.pushScreen(WorldPushedScreen::equipment);
  // The world screen may have gone away during the wait; then nothing is saved or rebuilt from
  // here.
  if (!_shown) co_return;
  scheduleSave();
  rebuild();
}

Task<void> WorldMapTestScreenState::openDeckBuilder() {
  cardsOpen = false;
  menuOpen = false;
  rebuild();
  if (_ports.host.pushScreen) {
    Task<void> closed = _ports.host.pushScreen(WorldPushedScreen::storyDeckBuilder);
    co_await std::move(closed);
  }
  // Checked after each of the two waits, since the screen can go away during either.
  if (!_shown) co_return;
  auto reading = StoryDeckStore::activeDeck();
  std::optional<std::string> active = co_await std::move(reading);
  if (!_shown) co_return;
  // Taken over even when empty, so a deck no longer active does not stay on the screen.
  activeDeck = std::move(active);
  rebuild();
}

void WorldMapTestScreenState::acquisitionDone(std::int64_t id) {
  // Found by id, not by position, because gains that finish earlier shift the others. An id
  // already gone removes nothing.
  std::erase_if(acquisitions, [id](const Acquisition& gain) { return gain.id == id; });
  rebuild();
}

Task<bool> WorldMapTestScreenState::confirmResetWorld() {
  // With no way to ask, the answer counts as no: the world is never reset unconfirmed.
  if (!_ports.host.confirm) co_return false;
  const std::optional<bool> answer = co_await _ports.host.confirm(resetWorldQuestion());
  // Cancel and a dismissed question alike leave the world as it is.
  if (answer != true) co_return false;
  // Awaited, so the caller hears true only once the reset has finished.
  co_await resetDemo();
  co_return true;
}

}  // namespace zv::world
