// The handlers of the remote player's actions, one per action name. Each checks that the message
// carries what its action needs and names things that exist here, that the remote player may take
// the action now, then calls the GameManager action a local player's input calls and answers with
// the result. A refusal changes nothing.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "core/text/text_utils.h"
#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/network/owner_callback.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

// The length of this prefix is also where the row begins: thirteen characters are cut, so
// "tile_upgrade_2_3" leaves "2_3" to be read.
constexpr std::string_view kTileUpgradePrefix = "tile_upgrade_";

// Empty has two causes: no position was sent, or the one sent gives no cell. Handlers that need a
// cell test message.position first to tell the two apart; those with an optional target pass the
// empty value on.
std::optional<Position> remoteCell(const std::optional<WirePosition>& position) {
  if (!position) return std::nullopt;
  return position->cell();
}

// Only the exact text "player1" gives player1; other text gives player2 and is not refused here.
Player remoteSocketOwner(const std::string& text) { return text == "player1" ? Player::player1 : Player::player2; }

// A list that was not sent stays absent, while an empty list stays an empty list, so the receiver
// can tell the two apart. Order and duplicates are kept.
std::optional<std::vector<int>> remoteIndices(const std::optional<std::vector<std::int64_t>>& values) {
  if (!values) return std::nullopt;
  std::vector<int> indices;
  indices.reserve(values->size());
  for (const std::int64_t value : *values) indices.push_back(static_cast<int>(value));
  return indices;
}

// The cell a tile-upgrade attack names as its defender: "tile_upgrade_<row>_<col>".
std::optional<Position> remoteTileUpgradeCell(const std::string& defenderId) {
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. An ordinary unit id leaves here, and _handleAttack then looks it up as a unit.
  if (defenderId.rfind(kTileUpgradePrefix, 0) != 0) return std::nullopt;
  const std::string rest = defenderId.substr(kTileUpgradePrefix.size());
  // The first underscore parts row from column: in "2_3" it is at 1, so the row text is "2" and
  // the column text is "3".
  const std::size_t split = rest.find('_');
  if (split == std::string::npos) return std::nullopt;
  try {
    std::size_t rowEnd = 0;
    std::size_t colEnd = 0;
    const int row = std::stoi(rest.substr(0, split), &rowEnd);
    const int col = std::stoi(rest.substr(split + 1), &colEnd);
    // std::stoi stops quietly at the first character it cannot use, so both parts must have been
    // read to their end. "2x_3" reads one character of a two-character row, and "2_3_4" reads one
    // of the three in "3_4"; both are turned down. Whether the cell lies on the board is not
    // tested here.
    if (rowEnd != split || colEnd != rest.size() - split - 1) return std::nullopt;
    return Position{row, col};
  } catch (const std::exception&) {
    // std::stoi throws when a part holds no number or one too large for an int. Either way the id
    // names no tile upgrade, and the exception must not leave the handler.
    return std::nullopt;
  }
}

}  // namespace

// --- Card plays, announced and resolved in the queue -------------------------------------------------

Task<void> RemotePlayerController::_resolveAfterDisplay(const GameActionMessage& message, std::string_view kind) {
  // The caller has already started the activation, and it stays unresolved during this pause so
  // that the card can be seen. The handler is a task that is awaited, so the card's result is sent
  // only after the pause.
  co_await _pause(gameManager.scaledDuration(AnimationConfig::kActivationDisplayBaseMs));
  // By now the play itself was accepted by startCardActivation. An error from resolving is written
  // to the log, and the sender still gets the success result.
  if (const auto error = gameManager.resolveCurrentActivation())
    gameManager.log().info("[RemotePlayer] {} resolve error: {}", kind, *error);
  _sendSuccessResult(message);
}

Task<void> RemotePlayerController::_handleSummon(const GameActionMessage& message) {
  // The checks run from the message's shape, to the card, to the turn, to the cell, and
  // startCardActivation comes last. The sender is told of the first one that fails, so an unknown
  // card is reported even when it is not the remote player's turn.
  if (!message.position) co_return _sendInvalidResult(message, "Missing position for summon");
  if (!message.cardIndex && !message.cardId)
    co_return _sendInvalidResult(message, "Missing both cardIndex and cardId for summon");
  const CardRef card = _findCardInHand(_getPlayerState(), message.cardId, message.cardIndex);
  if (!card) co_return _sendInvalidResult(message, _cardNotFoundText(message));
  if (const auto refusal = _checkActor(nullptr, true)) co_return _sendInvalidResult(message, *refusal);
  // The position is known to be present here, so an empty cell can only mean that its data gives
  // none.
  const std::optional<Position> cell = remoteCell(message.position);
  if (!cell) co_return _sendInvalidResult(message, "Invalid position data");
  if (const auto error = gameManager.startCardActivation(card, CardActivationTargets{.targetPosition = *cell}))
    co_return _sendInvalidResult(message, *error);
  co_await _resolveAfterDisplay(message, "Summon");
}

Task<void> RemotePlayerController::_handleCastSpell(const GameActionMessage& message) {
  gameManager.log().info("[RemotePlayer] _handleCastSpell: cardIndex={}, cardId={}",
                         message.cardIndex ? std::to_string(*message.cardIndex) : "null",
                         message.cardId.value_or("null"));
  if (!message.cardIndex && !message.cardId)
    co_return _sendInvalidResult(message, "Missing both cardIndex and cardId for cast_spell");
  const CardRef card = _findCardInHand(_getPlayerState(), message.cardId, message.cardIndex);
  if (!card) co_return _sendInvalidResult(message, _cardNotFoundText(message));
  _log("[RemotePlayer] _handleCastSpell: found card " + card->name);
  if (const auto refusal = _checkActor(nullptr, true)) co_return _sendInvalidResult(message, *refusal);
  // What a spell targets depends on the card, so nothing is demanded here: a target that was not
  // sent or not found is passed on as it is, and startCardActivation decides whether the card can
  // do without it.
  CardActivationTargets targets{.targetPosition = remoteCell(message.position),
                                .targetUnit = _findUnit(message.unitId),
                                .swapTargetUnit = _findUnit(message.targetUnitId2)};
  // A socket is named by its side and its slot together. With "player1" and slot 2 the target is
  // player1's slot 2; with only one of the two sent, both target fields stay unset.
  if (message.targetSocketOwner && message.slotIndex) {
    targets.targetSocketOwner = remoteSocketOwner(*message.targetSocketOwner);
    targets.targetSocketSlot = static_cast<int>(*message.slotIndex);
  }
  if (message.targetSocketOwner2 && message.slotIndex2) {
    targets.targetSocketOwner2 = remoteSocketOwner(*message.targetSocketOwner2);
    targets.targetSocketSlot2 = static_cast<int>(*message.slotIndex2);
  }
  // This list is handed on unread; it is startCardActivation that accepts or refuses what it
  // names.
  targets.discardedCardIndices = remoteIndices(message.discardedCardIndices);
  if (const auto error = gameManager.startCardActivation(card, std::move(targets)))
    co_return _sendInvalidResult(message, *error);
  co_await _resolveAfterDisplay(message, "Cast spell");
}

Task<void> RemotePlayerController::_handleEquipItem(const GameActionMessage& message) {
  if (!message.unitId) co_return _sendInvalidResult(message, "Missing unitId for equip_item");
  if (!message.cardIndex && !message.cardId)
    co_return _sendInvalidResult(message, "Missing both cardIndex and cardId for equip_item");
  const CardRef card = _findCardInHand(_getPlayerState(), message.cardId, message.cardIndex);
  if (!card) co_return _sendInvalidResult(message, _cardNotFoundText(message));
  const UnitRef unit = _findUnit(message.unitId);
  // Unlike a spell's target, the unit is required here, so an id that finds nothing is refused
  // before the card is activated.
  if (!unit) co_return _sendInvalidResult(message, "Unit not found: " + *message.unitId);
  if (const auto refusal = _checkActor(nullptr, true)) co_return _sendInvalidResult(message, *refusal);
  if (const auto error = gameManager.startCardActivation(card, CardActivationTargets{.targetUnit = unit}))
    co_return _sendInvalidResult(message, *error);
  co_await _resolveAfterDisplay(message, "Equip item");
}

Task<void> RemotePlayerController::_handleCastFromSocket(const GameActionMessage& message) {
  if (!message.slotIndex) co_return _sendInvalidResult(message, "Missing slotIndex for cast_from_socket");
  PlayerState& player = _getPlayerState();
  // The slot stays 64 bits wide until its range is checked. Narrowed first, a huge number could
  // wrap round to a valid slot.
  const std::int64_t slot = *message.slotIndex;
  if (slot < 0 || slot >= static_cast<std::int64_t>(player.socketSlots.size()) ||
      !player.socketSlots[static_cast<std::size_t>(slot)])
    co_return _sendInvalidResult(message, fmt::format("No card in socket slot {}", slot));
  // The checks of the local cast come before the card leaves its slot.
  if (gameManager.gameState->phase != GamePhase::mainPhase)
    co_return _sendInvalidResult(message, "Can only cast from socket during Main Phase");
  // From here to the cost check nothing has been changed yet, so these refusals leave the card in
  // its slot.
  if (const auto refusal = _checkActor(nullptr, true)) co_return _sendInvalidResult(message, *refusal);
  const CardRef card = player.socketSlots[static_cast<std::size_t>(slot)]->card;
  // The cost is asked of the game state for the remote player rather than read off the card, and
  // Flow equal to the cost is enough: with cost 3, a player on 3 may cast and one on 2 may not.
  // The Flow is only compared here; this handler does not spend it.
  const int cost = gameManager.gameState->getEffectiveCost(*card, remotePlayer);
  if (player.flow < cost) co_return _sendInvalidResult(message, fmt::format("Not enough Flow (need {})", cost));

  // The slot is emptied before the activation starts, and from here on the local variable is what
  // holds the card. A path that leaves without handing the card on must put it somewhere.
  player.socketSlots[static_cast<std::size_t>(slot)] = nullptr;
  CardActivationTargets targets{.targetPosition = remoteCell(message.position),
                                .targetUnit = _findUnit(message.unitId),
                                .swapTargetUnit = _findUnit(message.targetUnitId2)};
  // slotIndex already names the slot the card is cast from, so the first target socket is given by
  // its side alone. The second one has its own slotIndex2 and needs both parts, as in
  // _handleCastSpell.
  if (message.targetSocketOwner) targets.targetSocketOwner = remoteSocketOwner(*message.targetSocketOwner);
  if (message.targetSocketOwner2 && message.slotIndex2) {
    targets.targetSocketOwner2 = remoteSocketOwner(*message.targetSocketOwner2);
    targets.targetSocketSlot2 = static_cast<int>(*message.slotIndex2);
  }
  // The last argument sets this apart from the plays out of the hand, which leave it out. A
  // refusal here differs from those above: the slot has already been emptied and stays so.
  if (const auto error = gameManager.startCardActivation(card, std::move(targets), true)) {
    // The card has left its slot: it goes to the scrap pile rather than vanish.
    player.scrapPile.push_back(card);
    co_return _sendInvalidResult(message, *error);
  }
  co_await _resolveAfterDisplay(message, "Cast-from-socket");
}

// --- The battle turn ------------------------------------------------------------------------------------

void RemotePlayerController::_handleMove(const GameActionMessage& message) {
  if (!message.unitId || !message.to) return _sendInvalidResult(message, "Missing unitId or target position");
  const UnitRef unit = _findUnit(message.unitId);
  if (!unit) return _sendInvalidResult(message, "Unit not found: " + *message.unitId);
  const std::optional<Position> target = remoteCell(message.to);
  if (!target) return _sendInvalidResult(message, "Invalid position data");
  const UnitRef& current = gameManager.turnManager->currentBattleUnit;
  gameManager.log().info("[RemotePlayer] _handleMove: {} ({}) from {} → {}, currentBattleUnit={}, phase={}",
                         unit->card->name, unit->instanceId, unit->position.toString(), target->toString(),
                         current ? current->card->name : "null", kGamePhaseTable.name(gameManager.gameState->phase));
  // Taken before the move, while the mark still tells whether this unit has attacked and may yet
  // walk. The unit is known to be found, so an empty mark cannot match it.
  const bool closesAttackTurn = _openAfterAttack == unit;
  std::optional<std::string> refusal = _checkActor(unit, true);
  // The move is tried only when the actor check found nothing, so the first refusal is the one
  // reported.
  if (!refusal) refusal = gameManager.moveUnit(unit, *target);
  if (refusal) {
    _log("[RemotePlayer] Move REJECTED: " + *refusal);
    _sendInvalidResult(message, *refusal);
  } else {
    _sendSuccessResult(message);
  }
  // The walk after an attack ends the unit's turn; a walk before one leaves it open.
  if (closesAttackTurn) {
    // The mark is cleared before the wait ends, so that whatever goes on from the wait does not
    // find this unit still marked as having a walk left.
    _openAfterAttack = nullptr;
    _endBattleWait();
  }
}

Task<void> RemotePlayerController::_handleAttack(const GameActionMessage& message) {
  if (!message.attackerId || !message.defenderId) co_return _sendInvalidResult(message, "Missing attacker or defender");
  const UnitRef attacker = _findUnit(message.attackerId);
  // The defender's id is read as a tile upgrade first, and only if it is none as a unit. At most
  // one of the two is therefore set, and which one it is chooses the attack below.
  const std::optional<Position> upgradeCell = remoteTileUpgradeCell(*message.defenderId);
  const UnitRef defender = upgradeCell ? nullptr : _findUnit(message.defenderId);
  if (!attacker || (!defender && !upgradeCell)) {
    // Refused, and the turn stays open for the owner's next action.
    gameManager.log().info("[RemotePlayer] Attack: Unit not found (attacker={}: {}, defender={}: {})",
                           *message.attackerId, attacker ? "true" : "false", *message.defenderId,
                           defender || upgradeCell ? "true" : "false");
    co_return _sendInvalidResult(message, "Unit not found");
  }
  // This is a reference to the turn manager's own field and not a copy, so the comparison after
  // the attack sees whichever unit is current by then.
  const UnitRef& current = gameManager.turnManager->currentBattleUnit;
  gameManager.log().info(
      "[RemotePlayer] _handleAttack: {} → {}, currentPlayer={}, phase={}, currentBattleUnit={}, isAttacker={}, "
      "hasAttacked={}, hasMoved={}, attackRange={}",
      attacker->card->name, defender ? defender->card->name : *message.defenderId,
      kPlayerTable.name(gameManager.gameState->currentPlayer), kGamePhaseTable.name(gameManager.gameState->phase),
      current ? current->card->name : "null", current == attacker ? "true" : "false",
      attacker->hasAttacked ? "true" : "false", attacker->hasMoved ? "true" : "false", attacker->attackRange);
  std::optional<std::string> refusal = _checkActor(attacker, true);
  if (!refusal) {
    if (upgradeCell) {
      // Attacking an upgrade is a task and is awaited, so its refusal or success is known before
      // the answer goes out; attacking a unit returns its refusal directly.
      refusal = co_await gameManager.attackTileUpgrade(attacker, *upgradeCell);
    } else {
      refusal = gameManager.attackWithUnit(attacker, defender, message.attackType);
    }
  }
  if (refusal) {
    // Nothing is forced: the turn stays open for the unit's next message, or its owner's skip.
    _log("[RemotePlayer] Attack REJECTED: " + *refusal);
    co_return _sendInvalidResult(message, *refusal);
  }
  // The result is sent before the battle wait can end, so that it goes ahead of what the next turn
  // brings.
  _sendSuccessResult(message);
  // The turn stays open only if the attacker is still the current unit and the rules let it go on.
  // The mark then makes its next move close the turn in _handleMove; otherwise the wait ends here.
  if (current == attacker && keepsBattleTurnAfterAttack(gameManager, attacker)) {
    _openAfterAttack = attacker;
  } else {
    _endBattleWait();
  }
}

Task<void> RemotePlayerController::_handleBattleAbility(const GameActionMessage& message) {
  if (!message.unitId) co_return _sendInvalidResult(message, "Missing unitId for battle_ability");
  const UnitRef unit = _findUnit(message.unitId);
  if (!unit) co_return _sendInvalidResult(message, "Unit not found: " + *message.unitId);
  // The ability is used only if the actor check passes, and the two share one refusal path at the
  // end.
  std::optional<std::string> error = _checkActor(unit, true);
  if (!error) {
    CardRef discard;
    // With several copies of a card in hand the first one serves. An id that matches nothing
    // leaves the discard empty, and useBattleAbility is asked all the same and decides.
    if (message.cardId)
      for (const CardRef& card : _getPlayerState().hand)
        if (card->id == *message.cardId) {
          discard = card;
          break;
        }
    std::optional<int> amount;
    // For this action cardIndex carries an amount for the ability and not a place in the hand. It
    // stays absent when it was not sent, which differs from an amount of 0.
    if (message.cardIndex) amount = static_cast<int>(*message.cardIndex);
    error = co_await gameManager.useBattleAbility(unit, discard, remoteCell(message.position), amount);
  }
  if (!error) {
    _sendSuccessResult(message);
    // A successful ability ends the wait at once; unlike an attack, it leaves no walk open after
    // it.
    _endBattleWait();
    co_return;
  }
  // The turn stays open: its owner acts again or lets it wait.
  _log("[RemotePlayer] Battle ability REJECTED: " + *error);
  _sendInvalidResult(message, *error);
}

void RemotePlayerController::_handleSkipBattle(const GameActionMessage& message) {
  // A message that says nothing of a timeout counts as a skip the player chose.
  _skipBattleUnit(message.timedOut.value_or(false));
}

// --- Main-phase actions applied at once ------------------------------------------------------------------

void RemotePlayerController::_handleSocket(const GameActionMessage& message) {
  if (!message.slotIndex) return _sendInvalidResult(message, "Missing slotIndex for socket");
  // No hand index and face up: a continuous card already in its slot is turned face up.
  if (message.cardIndex && *message.cardIndex < 0 && message.faceUp.value_or(false)) return _handleSocketFlip(message);
  if (!message.cardIndex && !message.cardId)
    return _sendInvalidResult(message, "Missing both cardIndex and cardId for socket");
  PlayerState& player = _getPlayerState();
  const CardRef card = _findCardInHand(player, message.cardId, message.cardIndex);
  if (!card) return _sendInvalidResult(message, _cardNotFoundText(message));
  // The checks of the local socketing come before the card leaves the hand.
  if (gameManager.gameState->phase != GamePhase::mainPhase)
    return _sendInvalidResult(message, "Can only socket cards during Main Phase");
  if (const auto refusal = _checkActor(nullptr, true)) return _sendInvalidResult(message, *refusal);
  if (!card->isSocket()) return _sendInvalidResult(message, "Failed to socket card");
  // socketCard is the first step that changes anything and has the last word on the slot. The log
  // entry and the modifiers come after it, so a refused card leaves no trace in either.
  if (!player.socketCard(card, static_cast<int>(*message.slotIndex), gameManager.gameState->turnNumber, message.faceUp))
    return _sendInvalidResult(message, "Failed to socket card");
  const bool faceUp = message.faceUp.value_or(false);
  if (const auto& log = gameManager.gameState->actionLog) log->logSocket(card->name, faceUp, remotePlayer, card);
  // Only a face-up card with a lasting effect changes the passive modifiers. One lying face down
  // or used once does not, so nothing is recomputed for it.
  if (faceUp && card->socketConfig && !card->socketConfig->oneShot)
    gameManager.continuousSocketSystem->applyPassiveModifiers();
  _sendSuccessResult(message);
}

void RemotePlayerController::_handleSocketFlip(const GameActionMessage& message) {
  PlayerState& player = _getPlayerState();
  // slotIndex is read without a test because _handleSocket has already refused a message that
  // lacks it; another caller would have to do the same.
  const std::int64_t slot = *message.slotIndex;
  // A slot outside the range becomes null, so it shares one refusal with a slot that is empty.
  const PlayerState::SocketSlot socketed = slot >= 0 && slot < static_cast<std::int64_t>(player.socketSlots.size())
                                               ? player.socketSlots[static_cast<std::size_t>(slot)]
                                               : nullptr;
  // The card's id is compared only when it was sent. It catches the case where the two machines
  // hold different cards in that slot.
  if (!socketed || (message.cardId && socketed->card->id != *message.cardId))
    return _sendInvalidResult(message, "No card in that socket");
  GameState& match = *gameManager.gameState;
  if (match.phase != GamePhase::mainPhase)
    return _sendInvalidResult(message, "Can only cast from socket during Main Phase");
  if (const auto refusal = _checkActor(nullptr, true)) return _sendInvalidResult(message, *refusal);
  const CardRef card = socketed->card;
  if (!socketed->isContinuous()) return _sendInvalidResult(message, "Failed to socket card");
  // Turning up a card that is already active would charge its cost a second time, so it is refused
  // before any Flow is spent.
  if (socketed->isFaceUp) return _sendInvalidResult(message, card->name + " is already active");
  const int cost = match.getEffectiveCost(*card, remotePlayer);
  if (player.flow < cost) return _sendInvalidResult(message, fmt::format("Not enough Flow (need {})", cost));
  // Paid for and turned face up as the sender did.
  socketed->isFaceUp = true;
  player.spendFlow(cost);
  if (const auto& log = match.actionLog) log->logSocket(card->name, true, remotePlayer, card);
  // The card must already be face up when the modifiers are worked out again, so this comes after
  // the flip.
  gameManager.continuousSocketSystem->applyPassiveModifiers();
  _sendSuccessResult(message);
}

void RemotePlayerController::_handleEndPhase(const GameActionMessage&) {
  // Every action that arrived before it has finished: the queue runs one at a time.
  _chainHasTail = false;
  // The message can arrive before or after this machine starts waiting for the main phase to end.
  // If the wait is on, it is completed here; if not, the flag below remembers the message so that
  // it is not lost.
  if (isMainPhaseWaitPending()) {
    _noteSettled();
    _mainPhaseCompleter->complete();
    return;
  }
  _log("[RemotePlayer] end_phase received before main phase active — flagging as pending");
  _endPhasePending = true;
}

void RemotePlayerController::_handlePass(const GameActionMessage&) {
  // A text from _checkActor is a refusal. It is only logged: a pass gets no result message,
  // whether it is ignored or carried out.
  if (_checkActor(nullptr, true)) {
    _log("[RemotePlayer] pass ignored: not the remote player's turn");
    return;
  }
  // This resolves the activation at once, without the display pause that _resolveAfterDisplay
  // makes.
  gameManager.resolveCurrentActivation();
}

void RemotePlayerController::_applyToSetupCell(
    const GameActionMessage& message, const std::function<std::optional<std::string>(const Position&)>& place) {
  // Reading the cell before the test for a missing position does no harm, since remoteCell accepts
  // an absent one. The test for missing fields still comes first in the answers.
  const std::optional<Position> cell = remoteCell(message.position);
  if (!message.cardId || !message.position) return _sendInvalidResult(message, "Missing cardId or position");
  if (!cell) return _sendInvalidResult(message, "Invalid position data");
  // The callback gets the cell and nothing else: the card id must be present but does not choose
  // the piece, which follows from the action's name. There is no _checkActor here; the placing
  // call is told the side instead.
  if (const auto error = place(*cell)) return _sendInvalidResult(message, *error);
  _sendSuccessResult(message);
}

void RemotePlayerController::_handlePlaceChampion(const GameActionMessage& message) {
  _applyToSetupCell(message,
                    [this](const Position& cell) { return gameManager.placeChampionDuringSetup(cell, remotePlayer); });
}

void RemotePlayerController::_handlePlaceCastle(const GameActionMessage& message) {
  _applyToSetupCell(message,
                    [this](const Position& cell) { return gameManager.placeCastleDuringSetup(cell, remotePlayer); });
}

void RemotePlayerController::_handleMulliganDone(const GameActionMessage& message) {
  GameState& state = *gameManager.gameState;
  PlayerState& player = _getPlayerState();
  // For this action cardIndex is a yes or no: 1 asks for new cards, and any other value, or none
  // at all, keeps the hand.
  if (message.cardIndex == 1) {
    // The side's own machine redraws from the same generator, so both hands and decks agree.
    player.mulligan(state.context().generators().mulligan[remotePlayer]);
    _log("[RemotePlayer] Remote player mulliganed");
  } else {
    // Keeping the hand counts as using the mulligan too, because the test below waits for both
    // players' flags.
    player.hasUsedMulligan = true;
    _log("[RemotePlayer] Remote player kept hand");
  }
  // If the local player has not decided yet, nothing ends here. Otherwise the phase is ended first
  // and the owner told afterwards, so the callback finds the mulligan phase already over.
  if (state.player1.hasUsedMulligan && state.player2.hasUsedMulligan) {
    gameManager.endMulliganPhase();
    callOwnerCallback(onMulliganComplete);
  }
}

void RemotePlayerController::_applyToUnitSlot(
    const GameActionMessage& message, std::string_view action,
    const std::function<std::optional<std::string>(const UnitRef&, int)>& apply) {
  if (!message.unitId || !message.slotIndex)
    return _sendInvalidResult(message, fmt::format("Missing unitId or slotIndex for {}", action));
  const UnitRef unit = _findUnit(message.unitId);
  if (!unit) return _sendInvalidResult(message, "Unit not found: " + *message.unitId);
  // The unit is passed to the check, so that it covers this unit as well as the turn. Whether the
  // slot exists is left to the action in apply, whose text goes back to the sender.
  std::optional<std::string> error = _checkActor(unit, true);
  if (!error) error = apply(unit, static_cast<int>(*message.slotIndex));
  if (error) return _sendInvalidResult(message, *error);
  _sendSuccessResult(message);
}

void RemotePlayerController::_handleUseItem(const GameActionMessage& message) {
  _applyToUnitSlot(message, "use_item",
                   [this](const UnitRef& unit, int slot) { return gameManager.useItemAbility(unit, slot); });
}

void RemotePlayerController::_handleUnequipItem(const GameActionMessage& message) {
  _applyToUnitSlot(message, "unequip_item",
                   [this](const UnitRef& unit, int slot) { return gameManager.unequipItemFromUnit(unit, slot); });
}

void RemotePlayerController::_handleActivateAbility(const GameActionMessage& message) {
  // slotIndex is the number of the ability here and not an item slot. The message is captured by
  // reference, which holds because the callback runs before _applyToUnitSlot returns.
  _applyToUnitSlot(message, "activate_ability",
                   [this, &message](const UnitRef& unit, int index) -> std::optional<std::string> {
                     // A position chooses the form of the ability that places something, and a
                     // cardId sent along with it is then not looked at.
                     if (message.position) {
                       const std::optional<Position> cell = remoteCell(message.position);
                       if (!cell) return std::string("Invalid position data");
                       return gameManager.useActivatedAbilityWithPlacement(unit, index, *cell);
                     }
                     CardRef discard;
                     // The first copy in hand is taken as the discard. If none matches, the
                     // ability is called without one and decides whether that will do.
                     if (message.cardId)
                       for (const CardRef& card : _getPlayerState().hand)
                         if (card->id == *message.cardId) {
                           discard = card;
                           break;
                         }
                     return gameManager.useActivatedAbility(unit, index, discard);
                   });
}

void RemotePlayerController::_handleDiscard(const GameActionMessage& message) {
  // Without a pending request there is nobody to answer, and the completer used at the end belongs
  // to that request.
  const std::optional<int> asked = pendingDiscardCount();
  if (!asked) return _sendInvalidResult(message, "No discard was asked");
  if (!message.cardId || message.cardId->empty()) return _sendInvalidResult(message, "Missing cardId for discard");
  PlayerState& player = _getPlayerState();
  // The pieces are views into the message's text, so they may be used only as long as the message
  // lives.
  const std::vector<std::string_view> ids = splitText(*message.cardId, ',');
  if (static_cast<int>(ids.size()) != *asked)
    return _sendInvalidResult(message, fmt::format("Discard {} cards, not {}", *asked, ids.size()));
  // The cards the sender's hand had at the indices it names, each the card of the id named with it;
  // a sender that names no indices gets the first copies of its ids.
  std::vector<int> indices;
  // Marks the hand cards already claimed, so that one card cannot pay for two ids. With a hand of
  // a, b, a and the ids "a,a" but no indices, the first takes place 0 and the second place 2; with
  // the indices 0 and 0 the second is refused.
  std::vector<bool> taken(player.hand.size(), false);
  for (std::size_t at = 0; at < ids.size(); ++at) {
    std::optional<std::size_t> index;
    if (message.discardedCardIndices) {
      // Both lists must be equally long before the index is read below, since each id is paired
      // with the index at the same place.
      if (message.discardedCardIndices->size() != ids.size())
        return _sendInvalidResult(message, "The discard names other indices than cards");
      const std::int64_t named = (*message.discardedCardIndices)[at];
      if (named >= 0 && named < static_cast<std::int64_t>(player.hand.size())) index = static_cast<std::size_t>(named);
    } else {
      for (std::size_t held = 0; held < player.hand.size() && !index; ++held)
        if (!taken[held] && player.hand[held]->id == ids[at]) index = held;
    }
    // A named index must also hold the card of the id beside it, so hands that differ between the
    // machines are noticed here instead of the wrong card being dropped.
    if (!index || taken[*index] || player.hand[*index]->id != ids[at])
      return _sendInvalidResult(message, fmt::format("Card not in hand: {}", ids[at]));
    taken[*index] = true;
    indices.push_back(static_cast<int>(*index));
  }
  // The cards go in one call, after all of them were checked. A refusal halfway leaves the hand
  // whole, and the indices all refer to the hand as it was, which removing cards one by one would
  // shift.
  for (const CardRef& card : player.discardAt(indices))
    gameManager.log().info("[RemotePlayer] {} discards {}", player.name, card->name);
  _discardCompleter->complete();
  _sendSuccessResult(message);
}

void RemotePlayerController::_handleDemolishWall(const GameActionMessage& message) {
  if (!message.unitId) return _sendInvalidResult(message, "Missing unitId for demolish_wall");
  UnitRef wall = _findUnit(message.unitId);
  if (!wall) {
    // The wall may carry another id on this machine: the one on the named cell, through the same
    // checks of owner and phase.
    const std::optional<Position> cell = remoteCell(message.position);
    const UnitRef there = cell ? gameManager.gameState->unitAt(*cell) : nullptr;
    // Only a wall token is accepted from the cell, so a wrong id cannot bring down some other unit
    // that stands there.
    if (there && there->card->id == "token_wall") wall = there;
  }
  if (!wall) return _sendInvalidResult(message, "Wall not found: " + *message.unitId);
  // The wall itself is passed to the check, whichever way it was found, so the fallback by cell
  // skips none of it.
  std::optional<std::string> error = _checkActor(wall, true);
  if (!error) error = gameManager.demolishWall(wall);
  if (error) return _sendInvalidResult(message, *error);
  _sendSuccessResult(message);
}

void RemotePlayerController::_handlePlaceTrap(const GameActionMessage& message) {
  if (!message.position) return _sendInvalidResult(message, "Missing position for place_trap");
  if (!message.cardIndex && !message.cardId)
    return _sendInvalidResult(message, "Missing both cardIndex and cardId for place_trap");
  const CardRef card = _findCardInHand(_getPlayerState(), message.cardId, message.cardIndex);
  if (!card) return _sendInvalidResult(message, "Trap card not found in hand");
  const std::optional<Position> cell = remoteCell(message.position);
  if (!cell) return _sendInvalidResult(message, "Invalid position data");
  std::optional<std::string> error = _checkActor(nullptr, true);
  // A trap is placed at once: it does not go through startCardActivation and has no display pause,
  // so the result follows directly.
  if (!error) error = gameManager.placeTrap(card, *cell);
  if (error) return _sendInvalidResult(message, *error);
  _sendSuccessResult(message);
}

}  // namespace zv
