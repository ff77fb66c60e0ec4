/*
 * Turns a saved deck, a side choice and a start message into the configurations and messages a
 * networked match begins from. On the host, a side and a seed are chosen, the deck record goes
 * into the configuration, and the state dealt from it is flattened into a start message of card
 * ids. On a client, the configuration first holds its own deck and is then overlaid with what the
 * start message names. Cards travel as ids and become card references again through the local
 * catalogue. No state is kept between calls; only the random source passed in advances.
 */
#include "online/networked_match_setup.h"

#include <algorithm>
#include <utility>

#include "core/log/log.h"
#include "game/game_state.h"

namespace zv {

namespace {

// Exclusive upper bound, so draws run from 0 to 4294967295. The shift is done on a 64-bit value
// because 32 places would overflow a 32-bit int.
constexpr std::int64_t kSharedSeedBound = std::int64_t{1} << 32;

// A linear search that passes over null catalogue entries. Null stands for both "no id given" and
// "id not found", so callers cannot tell the two apart.
CardRef firstCatalogueCard(const std::vector<CardRef>& catalogue, const std::string& id) {
  if (id.empty()) return nullptr;
  const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                               [&id](const CardRef& card) { return card != nullptr && card->id == id; });
  return it == catalogue.end() ? nullptr : *it;
}

// The hand comes first so that the hand size alone tells a reader where the deck begins. Ids are
// read without a null check, so every card in both piles must be set.
std::vector<std::string> dealtIds(const PlayerState& side) {
  std::vector<std::string> ids;
  ids.reserve(side.hand.size() + side.deck.size());
  for (const CardRef& card : side.hand) ids.push_back(card->id);
  for (const CardRef& card : side.deck) ids.push_back(card->id);
  return ids;
}

std::optional<std::string> relicIdOf(const PlayerState& side) {
  if (!side.relicCard) return std::nullopt;
  return side.relicCard->id;
}

std::string castleIdOf(const PlayerState& side) { return side.castleCard ? side.castleCard->id : std::string(); }

}  // namespace

SavedDeckRecord savedDeckRecord(const std::vector<CardRef>& catalogue, const SavedDeck& deck,
                                const std::optional<std::string>& castleCardId,
                                const std::optional<std::string>& relicCardIds) {
  SavedDeckRecord record;
  record.champion = firstCatalogueCard(catalogue, deck.kingCardId);
  // The fallback applies only when the optional is absent: a given but empty castle id hides the
  // deck's own castle and yields none.
  record.castle = firstCatalogueCard(catalogue, castleCardId.value_or(deck.castleCardId.value_or("")));
  // The relic string is looked up whole, as a single card id.
  record.relic = firstCatalogueCard(catalogue, relicCardIds.value_or(deck.relicCardIds.value_or("")));
  // A list with entries always sets `cards`, even when the catalogue knows none of them; the
  // record then holds a present but empty vector and isEmpty() is false.
  if (!deck.cardCounts.empty()) {
    std::vector<CardRef> cards;
    for (const auto& [id, count] : deck.cardCounts) {
      const CardRef card = firstCatalogueCard(catalogue, id);
      if (card == nullptr) continue;
      // Copies share one card reference: a count of 3 pushes the same reference three times, and a
      // count of zero or less pushes nothing.
      for (int copy = 0; copy < count; ++copy) cards.push_back(card);
    }
    log::info("[Multiplayer] Loaded saved deck with {} cards", cards.size());
    record.cards = std::move(cards);
  }
  return record;
}

PlayerReady playerReadyFor(const SavedDeck* deck, const std::optional<std::string>& castleCardId, const CardRef& relic,
                           const std::optional<std::string>& relicCardIds, const std::optional<Json>& avatar) {
  if (deck == nullptr) return PlayerReady({.championId = "", .castleId = "", .deckCardIds = {}});
  PlayerReadyFields fields;
  fields.championId = deck->kingCardId;
  fields.castleId = castleCardId.value_or(deck->castleCardId.value_or(""));
  // Ids are announced without a catalogue lookup, unlike in savedDeckRecord: counts of 2 for "a"
  // and 1 for "b" give a, a, b.
  for (const auto& [id, count] : deck->cardCounts)
    for (int copy = 0; copy < count; ++copy) fields.deckCardIds.push_back(id);
  // The deck's relic is part of the deck the server checks and plays; without it the server would
  // hand the side one of its own choosing.
  const std::string relicId = relic ? relic->id : relicCardIds.value_or(deck->relicCardIds.value_or(""));
  // Set only when there is an id, so that "no relic" goes out as an absent field and not as an
  // empty string.
  if (!relicId.empty()) fields.relicId = relicId;
  fields.avatar = avatar;
  return PlayerReady(std::move(fields));
}

// The coin is drawn from only when no fixed side was asked for, so a Sun or Moon choice leaves the
// sequence of `coin` untouched.
Player hostSideFor(std::optional<PlayerSide> side, Random& coin) {
  switch (side.value_or(PlayerSide::random)) {
    case PlayerSide::sun:
      return Player::player1;
    case PlayerSide::moon:
      return Player::player2;
    case PlayerSide::random:
      break;
  }
  return coin.nextBool() ? Player::player1 : Player::player2;
}

// The draw is never negative and stays below 2^32, so the cast to unsigned loses nothing.
std::uint64_t drawSharedSeed(Random& random) { return static_cast<std::uint64_t>(random.nextInt(kSharedSeedBound)); }

std::string_view sideName(Player player) { return player == Player::player1 ? "Sun" : "Moon"; }

GameModeConfig hostMatchConfig(const GameModeConfig& config, Player localSide, const SavedDeckRecord& deck) {
  return config.copyWith({.localPlayer = localSide,
                          .selectedChampion = deck.champion,
                          .selectedCastle = deck.castle,
                          .selectedDeckCards = deck.cards,
                          .selectedRelic = deck.relic});
}

// The local side is left as it was, because a client learns it only from the start message.
GameModeConfig clientMatchConfig(const GameModeConfig& config, const SavedDeckRecord& deck) {
  return config.copyWith({.selectedChampion = deck.champion,
                          .selectedCastle = deck.castle,
                          .selectedDeckCards = deck.cards,
                          .selectedRelic = deck.relic});
}

std::optional<Player> sideFromGameStart(const GameStartMessage& start) {
  if (start.yourPlayer == 1) return Player::player1;
  if (start.yourPlayer == 2) return Player::player2;
  return std::nullopt;
}

GameModeConfig configFromGameStart(const GameModeConfig& config, const GameStartMessage& start,
                                   const std::vector<CardRef>& catalogue) {
  // A number other than 1 or 2 keeps the side the configuration already had.
  const Player local = sideFromGameStart(start).value_or(config.localPlayer);
  const bool first = local == Player::player1;
  // Both sides' ids are stored as received, whether or not the catalogue knows them; only the
  // local champion and castle are resolved to cards. With `yourPlayer` 2, these come from
  // `p2Champion` and `p2Castle`.
  return config.copyWith(
      {.localPlayer = local,
       .selectedChampion = firstCatalogueCard(catalogue, first ? start.p1Champion : start.p2Champion),
       .selectedCastle = firstCatalogueCard(catalogue, first ? start.p1Castle : start.p2Castle),
       .p1ChampionId = start.p1Champion,
       .p2ChampionId = start.p2Champion,
       .p1CastleId = start.p1Castle,
       .p2CastleId = start.p2Castle,
       .p1DeckCardIds = start.p1Deck,
       .p2DeckCardIds = start.p2Deck,
       .p1RelicId = start.p1Relic,
       .p2RelicId = start.p2Relic});
}

GameStartMessage gameStartFromDealtState(const GameState& state, Player hostSide, std::uint64_t seed,
                                         const std::optional<Json>& player1Avatar,
                                         const std::optional<Json>& player2Avatar) {
  const PlayerState& first = state.player1;
  const PlayerState& second = state.player2;
  // The message is addressed to the peer, so it carries the side opposite the host's: a host on
  // player 1 sends the number of player 2. A hand of 5 and a deck of 25 give a `p1Deck` of 30 ids
  // whose first 5 are the hand. Cards that have left both piles are not listed, so this must run
  // before play moves any.
  return GameStartMessage({.yourPlayer = playerNumber(opponentOf(hostSide)),
                           .p1Champion = first.championCard ? first.championCard->id : std::string(),
                           .p2Champion = second.championCard ? second.championCard->id : std::string(),
                           .p1Castle = castleIdOf(first),
                           .p2Castle = castleIdOf(second),
                           .p1HandSize = static_cast<std::int64_t>(first.hand.size()),
                           .p2HandSize = static_cast<std::int64_t>(second.hand.size()),
                           .seed = static_cast<std::int64_t>(seed),
                           .p1Deck = dealtIds(first),
                           .p2Deck = dealtIds(second),
                           .p1Relic = relicIdOf(first),
                           .p2Relic = relicIdOf(second),
                           .p1Avatar = player1Avatar,
                           .p2Avatar = player2Avatar});
}

}  // namespace zv
