#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "game/story/session/story_deck_builder_model.h"

namespace zv::test {

inline CardRef storyDeckCard(std::string id, std::string name, std::string type, std::int64_t cost,
                             std::string karma = "neutral") {
  CardModel card;
  card.id = std::move(id);
  card.name = std::move(name);
  card.type = std::move(type);
  card.cost = cost;
  card.karma = std::move(karma);
  card.rarity = "common";
  card.description = "A card of the story decks' suites.";
  return makeCardRef(std::move(card));
}

inline CardRef storyDeckStatsCard(std::string id, std::string name, bool hero, bool castle) {
  CardModel card;
  card.id = std::move(id);
  card.name = std::move(name);
  card.type = "unit";
  card.cost = castle ? 10 : 1;
  card.karma = "white";
  card.rarity = "common";
  CardStats stats;
  stats.hp = 10;
  stats.isHeroUnit = hero;
  stats.isCastle = castle;
  card.stats = stats;
  return makeCardRef(std::move(card));
}

// The catalogue by name, as the world map hands it over: a champion, a castle, a relic, a token,
// units, spells, an item, an equipment card, a major arcana ("fool"), a card limited to 2 copies
// ("pair") and one the player does not own ("lost").
inline std::vector<CardRef> storyDeckCatalogue() {
  std::vector<CardRef> cards = {
      storyDeckStatsCard("hero_king", "King of Hearts", true, false),
      storyDeckStatsCard("castle_keep", "Keep", false, true),
      storyDeckCard("relic_orb", "Orb", "relic", 0),
      storyDeckCard("wolf_token", "Wolf", "unit", 1),
      storyDeckCard("archer", "Archer", "unit", 2, "white"),
      storyDeckCard("brute", "Brute", "unit", 2, "black"),
      storyDeckCard("zeal", "Zeal", "spell", 1),
      storyDeckCard("blade", "Blade", "item", 3),
      storyDeckCard("mail", "Mail", "equipment", 3),
      storyDeckCard("fool", "The Fool", "spell", 0),
      storyDeckCard("pair", "Pair Charm", "spell", 4),
      storyDeckCard("lost", "Lost Card", "unit", 1),
  };
  CardModel token = *cards[3];
  token.rarity = "token";
  cards[3] = makeCardRef(token);
  CardModel fool = *cards[9];
  fool.isMajorArcana = true;
  cards[9] = makeCardRef(fool);
  CardModel pair = *cards[10];
  pair.deckLimit = 2;
  cards[10] = makeCardRef(pair);
  return cards;
}

// Every id of the catalogue but "lost", which the player no longer owns.
inline std::set<std::string> storyDeckOwned() {
  std::set<std::string> owned;
  for (const CardRef& card : storyDeckCatalogue())
    if (card->id != "lost") owned.insert(card->id);
  return owned;
}

inline CardRef storyDeckCatalogueCard(const std::string& id) {
  for (const CardRef& card : storyDeckCatalogue())
    if (card->id == id) return card;
  return nullptr;
}

// The story deck storage in memory: the saved-deck rows by name, the names and the active name, a
// switch that makes every deck operation fail, and a gate that holds saves until it opens.
class MemoryStoryDeckStorage final : public StoryDeckStorage {
 public:
  Task<StoryDecks> loadNames() override { co_return decks; }
  Task<void> persistNames(std::vector<std::string> names, std::optional<std::string> activeName) override {
    ++persists;
    decks = StoryDecks{std::move(names), activeName && !activeName->empty() ? activeName : std::nullopt};
    co_return;
  }
  Task<std::optional<SavedDeck>> loadDeck(std::string name) override {
    if (failing) throw std::runtime_error("disk gone");
    const auto found = rows.find(name);
    if (found == rows.end()) co_return std::nullopt;
    co_return found->second;
  }
  Task<bool> hasDeck(std::string name) override {
    if (failing) throw std::runtime_error("disk gone");
    co_return rows.contains(name);
  }
  Task<std::int64_t> saveDeck(DeckSaveRequest deck) override {
    if (failing) throw std::runtime_error("disk gone");
    if (gate) {
      const std::shared_ptr<Completer<void>> held = gate;
      co_await *held;
    }
    SavedDeck row;
    row.deckName = deck.deckName;
    row.kingCardId = deck.kingCardId;
    row.castleCardId = deck.castleCardId;
    row.relicCardIds = deck.relicCardIds;
    row.cardCounts = deck.cardCounts;
    rows[deck.deckName] = row;
    ++saves;
    co_return 1;
  }
  Task<std::int64_t> deleteDeck(std::string name) override {
    if (failing) throw std::runtime_error("disk gone");
    co_return static_cast<std::int64_t>(rows.erase(name));
  }

  // A story deck of `copies` archers with the champion, listed.
  void storyDeck(const std::string& name, int copies = 2) {
    SavedDeck row;
    row.deckName = name;
    row.kingCardId = "hero_king";
    row.cardCounts["archer"] = copies;
    rows[name] = row;
    decks.names.push_back(name);
  }

  std::map<std::string, SavedDeck> rows;
  StoryDecks decks;
  bool failing = false;
  std::shared_ptr<Completer<void>> gate;
  int saves = 0;
  int persists = 0;
};

}  // namespace zv::test
