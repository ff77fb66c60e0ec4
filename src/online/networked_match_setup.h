#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/random/random.h"
#include "data/saved_deck.h"
#include "game/core/models/game_enums.h"
#include "game/network/setup_messages.h"
#include "game/unified/game_mode_config.h"
#include "match_setup/game_mode_selection.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// The set-up rules of a networked match, apart from the screen that runs them: what the local
// saved deck gives the match, the deck a joining online player announces, the host's start of the
// match from its dealt state, and the configuration each role's controller runs.

// What the local saved deck gives the match; an absent part is left to the controller's own choice
// (a random champion, castle, relic or deck).
struct SavedDeckRecord {
  // One entry per copy, in the deck's order.
  std::optional<std::vector<CardRef>> cards{};
  CardRef castle{};
  CardRef champion{};
  CardRef relic{};

  bool isEmpty() const { return !cards && !castle && !champion && !relic; }
};

// The record of a saved deck over the catalogue, the first card of an id winning. A given castle or
// relic id replaces the deck's own; an empty id gives none. Cards the catalogue lacks are left out;
// an empty deck list leaves `cards` absent. Logs "[Multiplayer] Loaded saved deck with <n> cards".
SavedDeckRecord savedDeckRecord(const std::vector<CardRef>& catalogue, const SavedDeck& deck,
                                const std::optional<std::string>& castleCardId,
                                const std::optional<std::string>& relicCardIds);

// The online player's deck announcement. Without a deck (`deck` null: no deck id, or no row for it)
// it names no champion, no castle and no cards. Otherwise: the deck's champion, the given castle
// else the deck's, every card id of the deck repeated by its count whether the catalogue knows it
// or not, the relic when one is given, else the given relic id, else the deck's own relic (none
// when that is empty too: the server then draws one), and the avatar loadout when one is worn.
PlayerReady playerReadyFor(const SavedDeck* deck, const std::optional<std::string>& castleCardId, const CardRef& relic,
                           const std::optional<std::string>& relicCardIds, const std::optional<Json>& avatar);

// The host's side: player 1 for the Sun, player 2 for the Moon, and one fair coin of `coin` for
// random or no choice (true: player 1).
Player hostSideFor(std::optional<PlayerSide> side, Random& coin);
// The seed both machines share: uniform from 0 to 2^32 − 1.
std::uint64_t drawSharedSeed(Random& random);
// "Sun" for player 1, "Moon" for player 2, as the set-up lines name the sides.
std::string_view sideName(Player player);

// The host's configuration: its side and its saved deck for the local side.
GameModeConfig hostMatchConfig(const GameModeConfig& config, Player localSide, const SavedDeckRecord& deck);
// A client's configuration before the start: its saved deck for the local side.
GameModeConfig clientMatchConfig(const GameModeConfig& config, const SavedDeckRecord& deck);
// A client's configuration once the host's or the server's start has come: the side it names and
// every champion, castle, deck and relic it names, the local champion and castle looked up in the
// catalogue (none when it lacks them). The message must carry `your_player` 1 or 2.
GameModeConfig configFromGameStart(const GameModeConfig& config, const GameStartMessage& start,
                                   const std::vector<CardRef>& catalogue);

// The host's start of the match from its freshly dealt state: for each side its champion, castle
// ("" for none) and relic (left out for none), the hand size, and the card ids of the hand in hand
// order followed by the deck in deck order; the shared seed; the receiver's number (the side the
// host does not play); and the avatars given. The hand is never sent on its own.
GameStartMessage gameStartFromDealtState(const GameState& state, Player hostSide, std::uint64_t seed,
                                         const std::optional<Json>& player1Avatar,
                                         const std::optional<Json>& player2Avatar);

// The side a received start gives this machine; none for a number that names no side.
std::optional<Player> sideFromGameStart(const GameStartMessage& start);

}  // namespace zv
