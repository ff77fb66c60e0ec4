// The network peer's turns and the local actions sent to it.

#include "game/unified/unified_game_controller.h"

#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/text/format.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"

namespace zv {
namespace {

constexpr std::string_view kNetworkProcessingTag = "[NetworkProcessing]";
constexpr std::string_view kNetworkTag = "[Network]";
constexpr std::string_view kNetworkHiddenUnitName = "Enemy unit";

// Every owner other than player1 counts as player2, so the result can be compared directly with
// config.localPlayer and the remote player.
Player networkOwnerOf(const UnitOnBoard& unit) {
  return unit.owner == Player::player1 ? Player::player1 : Player::player2;
}

std::string networkPlayerText(std::optional<Player> player) {
  return player ? std::string(kPlayerTable.name(*player)) : std::string("null");
}

std::string networkOptionalText(const std::optional<std::string>& text) { return text.value_or("null"); }

template <typename T>
std::string networkOptionalNumber(const std::optional<T>& value) {
  // An absent value prints as "null", which keeps cardIndex 0 distinct from no index in the
  // broadcast log.
  return value ? fmt::format("{}", *value) : std::string("null");
}

std::string networkPositionText(const std::optional<WirePosition>& position) {
  return position ? position->toString() : std::string("null");
}

}  // namespace

// Refuses a turn the peer cannot play before it starts to wait, because a wait for the local
// player's own turn would have nobody to end it. Once accepted, it redraws, waits for the peer's
// main phase, then checks for the end of the game and redraws again.
Task<void> UnifiedGameController::processRemoteMainPhase() {
  const Player current = gameManager->gameState->currentPlayer;
  const std::optional<Player> remote = _remoteControllerPlayer();
  if (config.isNetworked() && current == config.localPlayer) {
    _log().warning(fmt::format(
        "{} WARNING: processRemoteMainPhase called for LOCAL player's turn. localPlayerNumber={}, currentPlayer={}, "
        "networkMode={}. Skipping to prevent deadlock.",
        kNetworkProcessingTag, config.localPlayerNumber(), playerNumber(current), networkModeText(config.networkMode)));
    co_return;
  }
  // The owner check applies only while a remote controller is set. Without one, remote is empty,
  // the check is skipped and _awaitRemoteMainPhase returns without waiting.
  if (remoteController && remote != current) {
    _log().warning(fmt::format(
        "{} WARNING: processRemoteMainPhase current player {} does NOT match remoteController.remotePlayer {}. "
        "localPlayerNumber={}, networkMode={}. Skipping to prevent deadlock.",
        kNetworkProcessingTag, networkPlayerText(current), networkPlayerText(remote), config.localPlayerNumber(),
        networkModeText(config.networkMode)));
    co_return;
  }
  _log().info(fmt::format("{} processRemoteMainPhase: currentPlayer={}, localPlayerNumber={}, remotePlayer={}",
                          kNetworkProcessingTag, networkPlayerText(current), config.localPlayerNumber(),
                          networkPlayerText(remote)));
  notifyListeners();
  co_await _awaitRemoteMainPhase();
  // The controller may have been disposed while this coroutine was suspended, so this check comes
  // before the match is read or listeners are told.
  if (isDisposed) co_return;
  if (gameManager->gameState->isGameOver()) handleGameOver();
  notifyListeners();
}

// Takes the unit by value, so this coroutine holds its own reference across the wait. A null unit
// ends the call at once. The banner set here also changes input: while it stands, onCellTap only
// inspects units.
Task<void> UnifiedGameController::processRemoteBattleUnit(UnitRef unit) {
  if (!unit) co_return;
  const Player owner = networkOwnerOf(*unit);
  const std::optional<Player> remote = _remoteControllerPlayer();
  // Neither branch acts for the unit: this machine never skips a unit whose turn it waits on, and a
  // local unit is its owner's to play.
  if (config.isNetworked() && owner == config.localPlayer) {
    _log().warning(
        fmt::format("{} WARNING: processRemoteBattleUnit called for LOCAL player's unit {} ({}). localPlayerNumber={}, "
                    "unitOwner={}, networkMode={}. Not waiting on the peer for it.",
                    kNetworkProcessingTag, unit->card->name, unit->instanceId, config.localPlayerNumber(),
                    playerNumber(owner), networkModeText(config.networkMode)));
    co_return;
  }
  // The comparison uses the unit's owner rather than the current player, since the turn being
  // waited on here belongs to a unit. With remotePlayer player2, a unit of player1 is refused.
  if (remoteController && remote != owner) {
    _log().warning(fmt::format(
        "{} WARNING: processRemoteBattleUnit unit owner {} does NOT match remoteController.remotePlayer {}. "
        "localPlayerNumber={}, networkMode={}. No peer plays the unit here: nothing is applied.",
        kNetworkProcessingTag, networkPlayerText(owner), networkPlayerText(remote), config.localPlayerNumber(),
        networkModeText(config.networkMode)));
    co_return;
  }
  _log().info(fmt::format("{} processRemoteBattleUnit: {} ({}), owner={}, localPlayerNumber={}, remotePlayer={}",
                          kNetworkProcessingTag, unit->card->name, unit->instanceId, networkPlayerText(owner),
                          config.localPlayerNumber(), networkPlayerText(remote)));
  // The banner is for a human watcher; with neither seat human it is not set, and the wait below
  // runs the same way.
  if (config.player1IsHuman || config.player2IsHuman) {
    const GameState& match = *gameManager->gameState;
    const Player viewer = localPlayer();
    // A unit the local side cannot see acts without its name.
    const bool hidden = !match.isVisibleTo(unit->position, viewer) || match.isUnitConcealed(*unit, viewer);
    const std::string shown = hidden ? std::string(kNetworkHiddenUnitName) : unit->card->name;
    // The first text is the action, the second the owner: a hidden unit of a player named Ann
    // gives "Enemy unit is acting..." and "Ann's Unit".
    remoteActingBanner = std::make_pair(shown + " is acting...", match.getPlayerState(owner).name + "'s Unit");
  }
  notifyListeners();
  co_await _awaitRemoteBattleUnit(unit);
  if (isDisposed) co_return;
  // Cleared before the game-over check and the redraw, so listeners no longer see the banner and
  // onCellTap gets past its banner guard again.
  remoteActingBanner.reset();
  if (gameManager->gameState->isGameOver()) handleGameOver();
  notifyListeners();
}

// Logs the message, then hands it to onLocalAction, with a state fingerprint added where the
// action carries one. Callers normally apply the action first, so the fingerprint describes the
// result. With beforeItsEffect the state is still the old one, so no fingerprint is added:
// onCellTap sends a unit attack this way, before attackWithUnitAnimated runs.
void UnifiedGameController::broadcastLocalAction(const GameMessage& message, bool beforeItsEffect) {
  if (!onLocalAction) {
    // A local match has no peer, and no observer unless its host set one: the message has nowhere
    // to go and that is no fault. A networked match without its sender is one.
    if (config.isNetworked())
      _log().warning(fmt::format("{} WARNING: broadcastLocalAction called but onLocalAction is NULL! Message: {}",
                                 kNetworkTag, message.type()));
    return;
  }
  if (const auto* action = message.as<GameActionMessage>()) {
    _log().info(fmt::format("{} Broadcasting action: {} (cardIndex={}, cardId={}, pos={}, slotIndex={}, faceUp={})",
                            kNetworkTag, action->action, networkOptionalNumber(action->cardIndex),
                            networkOptionalText(action->cardId), networkPositionText(action->position),
                            networkOptionalNumber(action->slotIndex),
                            action->faceUp ? (*action->faceUp ? "true" : "false") : "null"));
  } else {
    _log().info(fmt::format("{} Broadcasting message: {}", kNetworkTag, message.type()));
  }
  // The call runs on a copy, so a handler that replaces onLocalAction while it runs does not
  // destroy the function being executed.
  const auto send = onLocalAction;
  // The peer (a LAN machine, or the game server's room) compares its copy of the match with this
  // one after the action.
  const auto* stampable = message.as<GameActionMessage>();
  if (stampable && !beforeItsEffect && gameManager->gameState && actionCarriesFingerprint(stampable->action)) {
    // The caller's message is const, so the fingerprint goes on a copy and the original stays as
    // it was passed.
    GameActionMessage stamped = *stampable;
    stamped.fingerprint = gameManager->gameState->sharedFingerprint();
    send(stamped);
    return;
  }
  send(message);
}

void UnifiedGameController::broadcastDiscard(const std::vector<int>& indices, const std::vector<std::string>& cardIds) {
  // An empty discard is not sent. Only cardIds decides this; indices are passed on as given,
  // without a check that both lists have the same length.
  if (cardIds.empty()) return;
  broadcastLocalAction(GameActionMessage::discard(indices, cardIds));
}

// --- The remote player ---------------------------------------------------------------------------

std::optional<Player> UnifiedGameController::_remoteControllerPlayer() const {
  // Empty means no controller is set, which callers must tell apart from a controller for the
  // other player; hence their test of remoteController before comparing.
  if (!remoteController) return std::nullopt;
  return remoteController->remotePlayer;
}

Task<void> UnifiedGameController::_awaitRemoteMainPhase() {
  // Held for the whole wait: the host may drop its pointer when the peer leaves.
  const std::shared_ptr<RemotePlayerController> remote = remoteController;
  if (remote) co_await remote->processRemoteMainPhase();
}

// Listeners are told before the wait, so the screen can show the state in which the peer is
// choosing, and again after it unless the controller was disposed meanwhile. With no remote
// controller both notices follow one another directly.
Task<void> UnifiedGameController::_awaitRemoteDiscard(int count) {
  const std::shared_ptr<RemotePlayerController> remote = remoteController;
  notifyListeners();
  if (remote) co_await remote->processRemoteDiscard(count);
  if (!isDisposed) notifyListeners();
}

Task<void> UnifiedGameController::_awaitRemoteBattleUnit(UnitRef unit) {
  // The local shared_ptr keeps the remote controller alive until its coroutine has finished, even
  // if remoteController is reset during the wait.
  const std::shared_ptr<RemotePlayerController> remote = remoteController;
  if (remote) co_await remote->processRemoteBattleUnit(std::move(unit));
}

}  // namespace zv
