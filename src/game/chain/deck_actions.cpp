/*
 * Resolves the card effects that move cards between a player's deck, hand and scrap pile: drawing,
 * discarding, shuffling, searching, and returning cards to the deck. The handlers work on the
 * activating player's zones, except the forced discard, which acts on the opponent. Search and
 * return share one path: takeMatching pulls the cards that pass cardMatchesFilter out of a zone,
 * and the hand or placeOnDeck receives them, so whatever is taken out must be put somewhere before
 * the handler ends. The front of the deck vector is its top.
 */
#include "core/text/format.h"
#include "game/chain/effect_resolver.h"
#include "game/chain/effect_settings.h"
#include "game/game_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace zv {
namespace {

constexpr int kDefaultCount = 1;

// Zero and negative numbers are passed on as they are, and the callers settle what they mean: the
// drawing and discarding loops do nothing, and sacrificeHpDraw raises a negative count to 0.
int countOf(const ChainLink& link) { return EffectResolver::getIntValue(link.effect->value).value_or(kDefaultCount); }

// Draws card by card from the top; an empty deck gives nothing and costs nothing here.
int drawCards(PlayerState& player, int count) {
  int drawn = 0;
  // Stops at the first failed draw, so the result can be below the count: a deck of 2 asked for 3
  // gives 2.
  for (int i = 0; i < count && player.drawCard(); ++i) ++drawn;
  return drawn;
}

std::string lowerCased(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for most negative values,
  // which a plain char can hold for bytes beyond ASCII.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Turns a missing text into JSON null, so a filter that sets suit or subtype to null matches the
// cards that have none.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// Every test whose key the filter holds must pass; an empty filter matches every card. A test
// whose setting is of the wrong kind fails, so malformed card data never widens a search.
bool cardMatchesFilter(const CardModel& card, const Json& filter) {
  if (const auto type = filter.find("type"); type != filter.end()) {
    if (!type->is_string()) return false;
    const auto& wanted = type->get_ref<const std::string&>();
    // item and equipment are interchangeable, so either word finds cards of both types, while
    // socket is merely another word for zephyn_socket.
    if (wanted == "item" || wanted == "equipment") {
      if (card.type != "item" && card.type != "equipment") return false;
    } else if (wanted == "zephyn_socket" || wanted == "socket") {
      if (card.type != "zephyn_socket") return false;
    } else if (card.type != wanted) {
      return false;
    }
  }
  if (const auto karma = filter.find("karma"); karma != filter.end() && *karma != Json(card.karma)) return false;
  if (const auto suit = filter.find("suit"); suit != filter.end()) {
    // The card's own suit wins; the one in its stats is looked at only when the card has none.
    const auto cardSuit = card.suit ? card.suit : (card.stats ? card.stats->suit : std::nullopt);
    if (*suit != optionalText(cardSuit)) return false;
  }
  if (const auto rarity = filter.find("rarity"); rarity != filter.end() && *rarity != Json(card.rarity)) return false;
  if (const auto exact = filter.find("cost_exact"); exact != filter.end()) {
    // Read as a real number so that a fraction is not rounded into a match: 2.0 finds a cost of 2,
    // and 2.5 finds nothing.
    const auto value = jsonAsReal(*exact);
    if (!value || *value != static_cast<double>(card.cost)) return false;
  }
  if (const auto least = filter.find("cost_min"); least != filter.end()) {
    // Both bounds are inclusive: cost_min 2 with cost_max 4 keeps costs 2, 3 and 4.
    const auto value = jsonAsInt(*least);
    if (!value || card.cost < *value) return false;
  }
  if (const auto most = filter.find("cost_max"); most != filter.end()) {
    const auto value = jsonAsInt(*most);
    if (!value || card.cost > *value) return false;
  }
  if (const auto part = filter.find("name_contains"); part != filter.end()) {
    if (!part->is_string()) return false;
    if (lowerCased(card.name).find(lowerCased(part->get<std::string>())) == std::string::npos) return false;
  }
  if (const auto subtype = filter.find("subtype"); subtype != filter.end() && *subtype != optionalText(card.subtype)) {
    return false;
  }
  if (const auto structure = filter.find("is_structure"); structure != filter.end()) {
    // A card without stats counts as no structure, so a filter with is_structure false matches it.
    const bool isStructure = card.stats && card.stats->isStructure;
    if (!structure->is_boolean() || structure->get<bool>() != isStructure) return false;
  }
  return true;
}

// Takes up to `count` matching cards out of the zone from its front, keeping the order of both the
// taken cards and the rest.
// The first match is always taken, so a count of 0 or less takes one card.
std::vector<CardRef> takeMatching(std::vector<CardRef>& zone, int count, const Json* filter) {
  count = std::max(count, 1);
  // A null filter accepts any card. With A, B, C, D in the zone, a count of 2 and a filter that
  // passes B, C and D, taken becomes B, C and kept becomes A, D. The cards are moved out one by
  // one, so the zone is usable again only once kept replaces it below.
  std::vector<CardRef> taken;
  std::vector<CardRef> kept;
  for (auto& card : zone) {
    if (static_cast<int>(taken.size()) < count && (!filter || cardMatchesFilter(*card, *filter))) {
      taken.push_back(std::move(card));
    } else {
      kept.push_back(std::move(card));
    }
  }
  zone = std::move(kept);
  return taken;
}

// The first taken card becomes the top card, the others follow it.
void placeOnDeck(std::vector<CardRef>& deck, const std::vector<CardRef>& cards, bool onTop) {
  // With a deck of X, Y and cards A, B, the top gives A, B, X, Y and the bottom gives X, Y, A, B.
  deck.insert(onTop ? deck.begin() : deck.end(), cards.begin(), cards.end());
}

Json cardNames(const std::vector<CardRef>& cards) {
  Json names = Json::array();
  for (const auto& card : cards) names.push_back(card->name);
  return names;
}

std::string joinedNames(const std::vector<CardRef>& cards) {
  std::vector<std::string> names;
  for (const auto& card : cards) names.push_back(card->name);
  return join(names, ", ");
}

EffectResolutionResult drawCardsAction(EffectResolver&, const ChainLink& link, GameState& state) {
  const int drawn = drawCards(state.getPlayerState(link.activatingPlayer), countOf(link));
  return EffectResolutionResult::succeeded(fmt::format("Drew {} cards", drawn), Json{{"drawn", drawn}});
}

// The source unit pays the hit points whatever protects it, and may pay with its life.
EffectResolutionResult sacrificeHpDraw(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const auto log = [&](const std::string& text) {
    if (resolver.onLog) resolver.onLog("[SacrificeHpDraw] " + text);
  };
  // A negative count in card data would heal the unit; it pays nothing instead.
  const int count = std::max(0, countOf(link));
  const UnitRef& source = link.effect->sourceUnit;
  if (!source) return EffectResolutionResult::fizzled("No source unit to sacrifice HP from");
  // The cell is looked up again and the instance id compared, so another unit that now stands
  // there does not pay in the source's place.
  const UnitRef unit = state.unitAt(source->position);
  if (!unit || unit->instanceId != source->instanceId) {
    return EffectResolutionResult::fizzled("Source unit no longer on board");
  }

  const std::string& name = unit->card->name;
  const int before = unit->hp;
  // The hp is lowered directly and not through a damage call, which keeps any protection out of
  // it. It may go below 0: a unit at 2 that pays 3 ends at -1.
  unit->hp -= count;
  log(fmt::format("{} sacrificed {} HP ({} → {})", name, count, before, unit->hp));
  if (resolver.hitsplats) resolver.hitsplats->showDamage(count, unit->position, unit->instanceId, {});

  // Only a survivor draws. A unit at 5 that pays 2 keeps 3 hp and draws up to 2 cards; the price
  // stays the same when the deck runs short, and a unit that reaches 0 draws none.
  if (unit->hp > 0) {
    const int drawn = drawCards(state.getPlayerState(link.activatingPlayer), count);
    log(fmt::format("{} drew {} cards", name, drawn));
    return EffectResolutionResult::succeeded(fmt::format("{} sacrificed {} HP and drew {} cards", name, count, drawn),
                                             Json{{"sacrificed", count}, {"drawn", drawn}});
  }
  state.removeUnit(unit);
  log(fmt::format("{} died from sacrifice!", name));
  return EffectResolutionResult::succeeded(fmt::format("{} sacrificed {} HP and died!", name, count),
                                           Json{{"sacrificed", count}, {"drawn", 0}, {"died", true}});
}

// The activating side's first cards go to its scrap pile, as many as the count asks and the hand
// holds: the same rule as the forced discard, so no side chooses and no generator is drawn from.
EffectResolutionResult discardCards(EffectResolver&, const ChainLink& link, GameState& state) {
  const int count = countOf(link);
  PlayerState& side = state.getPlayerState(link.activatingPlayer);
  Json discarded = Json::array();
  for (int i = 0; i < count && !side.hand.empty(); ++i) {
    // Held by value, since discardCard changes the hand and the id is read afterwards.
    const CardRef card = side.hand.front();
    side.discardCard(card);
    discarded.push_back(card->id);
  }
  // discardCount is the number asked for, discardedCards what really went: a count of 3 with 2
  // cards in hand reports 3 and two ids.
  return EffectResolutionResult::succeeded(fmt::format("Discarded {} card(s)", discarded.size()),
                                           Json{{"discardCount", count}, {"discardedCards", discarded}});
}

// Always the first card of the opponent's hand, never a random one.
EffectResolutionResult forceDiscardOneCard(EffectResolver&, const ChainLink& link, GameState& state) {
  PlayerState& opponent = state.getPlayerState(EffectResolver::opponentOf(link.activatingPlayer));
  if (opponent.hand.empty()) return EffectResolutionResult::succeeded("Opponent has no cards to discard");
  const CardRef card = opponent.hand.front();
  opponent.discardCard(card);
  return EffectResolutionResult::succeeded(fmt::format("Forced opponent to discard {}", card->name),
                                           Json{{"discardedCard", card->id}});
}

EffectResolutionResult shuffleDeck(EffectResolver&, const ChainLink& link, GameState& state) {
  // Draws on the generator held by the state, so adding or dropping a shuffle shifts the later
  // results taken from it.
  state.random().shuffle(state.getPlayerState(link.activatingPlayer).deck);
  return EffectResolutionResult::succeeded("Deck shuffled");
}

// {"filter": {...}, "count": 1, "destination": "hand", "shuffle_after": true, "reveal": false}.
EffectResolutionResult searchDeck(EffectResolver&, const ChainLink& link, GameState& state) {
  const Json& settings = link.effect->value;
  if (!settings.is_object()) return EffectResolutionResult::fizzled("No search parameters");
  // Unlike addToDeck, a search must have a filter; an empty map is accepted, a missing one
  // fizzles.
  const Json* filter = settingMap(settings, "filter");
  if (!filter) return EffectResolutionResult::fizzled("No search filter specified");
  const int count = settingInt(settings, "count").value_or(kDefaultCount);
  const std::string destination = settingText(settings, "destination").value_or("hand");
  const bool shuffleAfter = settingFlag(settings, "shuffle_after").value_or(true);
  const bool reveal = settingFlag(settings, "reveal").value_or(false);
  // Checked before takeMatching runs, because cards taken out for an unknown destination would be
  // lost.
  if (destination != "hand" && destination != "top_of_deck" && destination != "bottom_of_deck") {
    return EffectResolutionResult::fizzled("Unknown destination: " + destination);
  }
  PlayerState& player = state.getPlayerState(link.activatingPlayer);
  const std::vector<CardRef> found = takeMatching(player.deck, count, filter);
  if (found.empty()) {
    // A search that finds nothing still shuffles by default and succeeds, reporting found as 0.
    if (shuffleAfter) state.random().shuffle(player.deck);
    return EffectResolutionResult::succeeded("No matching cards found in deck", Json{{"found", 0}});
  }
  if (destination == "hand") {
    player.hand.insert(player.hand.end(), found.begin(), found.end());
  } else {
    placeOnDeck(player.deck, found, destination == "top_of_deck");
  }
  if (shuffleAfter) state.random().shuffle(player.deck);

  const int n = static_cast<int>(found.size());
  state.messages.push_back(fmt::format("  ↘ Found {} card(s)", n));
  return EffectResolutionResult::succeeded(
      fmt::format("Found {} card(s): {}", n, joinedNames(found)),
      Json{{"found", n}, {"cards", cardNames(found)}, {"revealed", reveal}, {"destination", destination}});
}

// {"source": "scrap_pile" | "graveyard" | "hand", "count": 1, "filter": {...}}; the deck is not
// shuffled afterwards.
EffectResolutionResult addToDeck(const ChainLink& link, GameState& state, bool toTop) {
  const Json& settings = link.effect->value;
  if (!settings.is_object()) return EffectResolutionResult::fizzled("No parameters for add_to_deck");
  const std::string source = settingText(settings, "source").value_or("scrap_pile");
  const int count = settingInt(settings, "count").value_or(kDefaultCount);
  PlayerState& player = state.getPlayerState(link.activatingPlayer);
  std::vector<CardRef>* zone = nullptr;
  if (source == "hand") {
    zone = &player.hand;
  } else if (source == "scrap_pile" || source == "graveyard") {
    zone = &player.scrapPile;
  } else {
    return EffectResolutionResult::fizzled("Unknown source zone: " + source);
  }
  // A filter that is not a map is malformed and matches nothing rather than every card.
  const Json* filter = settingMap(settings, "filter");
  // An absent or null filter leaves the pointer null, which takeMatching reads as any card. A
  // plain text in place of the map leaves it null too, so this flag is needed to tell the two
  // apart and move nothing.
  const bool malformedFilter = !filter && settings.contains("filter") && !settings["filter"].is_null();
  const std::vector<CardRef> moved = malformedFilter ? std::vector<CardRef>{} : takeMatching(*zone, count, filter);
  // Finding nothing fizzles here, whereas searchDeck succeeds; the zone still holds its cards in
  // their old order.
  if (moved.empty()) return EffectResolutionResult::fizzled("No matching cards found in source zone");

  placeOnDeck(player.deck, moved, toTop);
  const std::string position = toTop ? "top" : "bottom";
  const int n = static_cast<int>(moved.size());
  state.messages.push_back(fmt::format("  ↘ Added {} card(s) to {} of deck", n, position));
  return EffectResolutionResult::succeeded(
      fmt::format("Added {} card(s) to {} of deck: {}", n, position, joinedNames(moved)),
      Json{{"moved", n}, {"cards", cardNames(moved)}, {"position", position}});
}

EffectResolutionResult addToTopOfDeck(EffectResolver&, const ChainLink& link, GameState& state) {
  return addToDeck(link, state, true);
}

EffectResolutionResult addToBottomOfDeck(EffectResolver&, const ChainLink& link, GameState& state) {
  return addToDeck(link, state, false);
}

}  // namespace

// discard_one_card takes from the opponent and discard_cards from the activating side, so the two
// names are not a single and a multiple form of one action.
void addDeckActions(EffectHandlerTable& table) {
  table["draw_cards"] = drawCardsAction;
  table["sacrifice_hp_draw"] = sacrificeHpDraw;
  table["discard_cards"] = discardCards;
  table["discard_one_card"] = forceDiscardOneCard;
  table["shuffle_deck"] = shuffleDeck;
  table["search_deck"] = searchDeck;
  table["add_to_top_of_deck"] = addToTopOfDeck;
  table["add_to_bottom_of_deck"] = addToBottomOfDeck;
}

}  // namespace zv
