#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "models/card_model.h"
#include "server/store/deck_store.h"

namespace zv {
class GameManager;
}

// What the game server's room checks as a referee before its match sees anything: the deck a seat
// brings, the avatar it shows the other seat, and whether an action may act now with the card it
// names. The match's own rules come after these checks; neither side's client is trusted.
namespace zv::server {

// Why a seat's `player_ready` cannot start a match, for the room's log (the seat hears "Invalid
// deck"); none when it can. The deck follows the deck builder's own rules (its size, each card's
// copy limit, a champion and a castle) over the catalogue: every card is a catalogue card and no
// token, the champion one of the catalogue's heroes, the castle one of its castles, the relic
// (when one is named) one of its relics. A seat that came through a lobby or the matchmaking queue
// also brings the very deck its account holds under the id the match was made with: the same
// cards as often, the same champion and castle, and a relic only from those the deck lists.
std::optional<std::string> roomDeckRefusal(const std::vector<CardRef>& catalogue, const PlayerReadyFields& ready,
                                           const DeckRecord* heldDeck);

// The avatar a seat shows the other one, read as the avatar record: its known fields, an item only
// in a slot the avatar has and with a short id, a crop inside the canvas. None for anything that
// does not read as one.
std::optional<Json> roomAvatar(const std::optional<Json>& avatar);

// What the room does with an action before its match sees it.
struct RoomActionCheck {
  enum class Verdict {
    apply,   // the match takes it
    refuse,  // "invalid" with the reason, to the sender alone
    ignore,  // a repeat that changes nothing: no answer, nothing relayed
  };
  Verdict verdict = Verdict::apply;
  std::string reason;

  static RoomActionCheck apply() { return {}; }
  static RoomActionCheck refuse(std::string reason) { return {Verdict::refuse, std::move(reason)}; }
  static RoomActionCheck ignore() { return {Verdict::ignore, {}}; }
};

// The checks of a seat's action against the room's match, in this order: an action name the
// protocol lacks; a unit of the other side ("Not your unit"); an action of a seat the match is not
// waiting on ("Not your turn": "mulligan_done" after the mulligan, a placement outside the seat's
// own set-up step for it, "end_phase" and the hand's plays outside the seat's main phase,
// "skip_battle", "move", "attack" and "battle_ability" outside one of its units' battle turns,
// "pass" and "discard" outside either, a discard the match waits for aside); a battle action naming another unit than
// the one whose turn it is; a repeated "mulligan_done" in the mulligan (ignored); a "discard" the match does not wait
// for ("No discard was asked"), or of another count of cards than it asked; a "gambit_answer" of a seat that won no
// gambit the match waits on ("Not your turn" outside the seat's turn, else "No gambit answer was asked"); and a play
// from the hand ("summon",
// "cast_spell", "equip_item", "place_trap", "socket") whose card is not at the index it names, with
// the id it names, of the kind the action plays: a unit, a card that is neither unit nor item, an
// item, a trap, a socket card. `player` is the seat's side of the match.
RoomActionCheck roomCheckAction(const GameManager& match, const RemotePlayerController& player,
                                const GameActionMessage& action);

}  // namespace zv::server
