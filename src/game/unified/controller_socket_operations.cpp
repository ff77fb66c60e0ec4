// The human side's Zephyn Socket slots: socketing a hand card face down or face up, casting a
// socketed card, picking, viewing and switching one, and the banner and effect sequence of a
// continuous card that turns face up (which the computer players use too).

#include "game/unified/unified_game_controller.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/network/game_action_message.h"

namespace zv {
namespace {

void socketsReport(const UnifiedGameController& controller, const std::string& text) {
  if (controller.onError) controller.onError(text);
}

void socketsFinish(UnifiedGameController& controller) {
  controller.selectedElementRect.reset();
  controller.notifyListeners();
}

// A card without a socket configuration counts as a trigger card.
bool socketsIsContinuous(const CardModel& card) { return card.socketConfig && !card.socketConfig->oneShot; }

bool socketsIsSlotIndex(int slotIndex) { return slotIndex >= 0 && slotIndex < kSocketSlotCount; }

Task<void> socketsPlayEffect(std::shared_ptr<AnimationOrchestrator> orchestrator, CardRef card,
                             std::optional<Position> source, std::vector<Position> targets) {
  auto sequence = orchestrator->playSocketActivation(std::move(card), source, std::move(targets));
  co_await std::move(sequence);
}

}  // namespace

void UnifiedGameController::onSocketSlotTap(int slotIndex) {
  if (isDisposed || showActivationOverlay) return;
  if (pendingPlacementCard) return socketsReport(*this, "Place summoned unit first");
  const CardRef card = state->selectedCard();
  if (!card) return socketsReport(*this, "Select a card from your hand first");
  onSocketCard(socketsIsContinuous(*card) ? slotIndex + kFaceUpSlotCode : slotIndex);
}

void UnifiedGameController::onSocketCard(int slotCode) {
  if (isDisposed || showActivationOverlay || !gameManager->gameState) return;
  if (pendingPlacementCard) return socketsReport(*this, "Place summoned unit first");
  const CardRef card = state->selectedCard();
  if (!card) return socketsReport(*this, "No card selected");
  GameState& match = *gameManager->gameState;
  // The hand's SOCKET offer asks the same question, so an offered socketing is refused only for
  // the slot picked.
  if (const std::optional<std::string> refusal = match.whyCannotSocket(*card, state->humanPlayer))
    return socketsReport(*this, *refusal);

  const bool faceUpAsked = slotCode >= kFaceUpSlotCode;
  const int slot = faceUpAsked ? slotCode - kFaceUpSlotCode : slotCode;
  PlayerState& human = match.getPlayerState(state->humanPlayer);
  const auto inHand = std::find(human.hand.begin(), human.hand.end(), card);
  const int handIndex = inHand == human.hand.end() ? -1 : static_cast<int>(inHand - human.hand.begin());
  if (!human.socketCard(card, slot, match.turnNumber, faceUpAsked))
    return socketsReport(*this, "Failed to socket card");
  // A trigger card always lies face down, whatever was asked: the peer and the log are told the
  // face it has, so that its name is never shown to the opponent.
  const bool faceUp = human.socketSlots[static_cast<std::size_t>(slot)]->isFaceUp;
  broadcastLocalAction(GameActionMessage::socket(card->id, handIndex, faceUp, slot));
  if (match.actionLog) match.actionLog->logSocket(card->name, faceUp, state->humanPlayer, card);
  if (faceUp && socketsIsContinuous(*card))
    _tasks.spawn(playFaceUpContinuousSocketActivation(card, state->humanPlayer),
                 "UnifiedGameController.faceUpSocketActivation");
  state->clearSelection(true);
  socketsFinish(*this);
}

void UnifiedGameController::onCastFromSocket(int slotIndex) {
  if (isDisposed || showActivationOverlay || !gameManager->gameState) return;
  if (pendingPlacementCard) return socketsReport(*this, "Place summoned unit first");
  GameState& match = *gameManager->gameState;
  PlayerState& human = match.getPlayerState(state->humanPlayer);
  const PlayerState::SocketSlot socketed =
      socketsIsSlotIndex(slotIndex) ? human.socketSlots[static_cast<std::size_t>(slotIndex)] : nullptr;
  if (!socketed) return socketsReport(*this, "No card in that socket");
  if (match.phase != GamePhase::mainPhase) return socketsReport(*this, "Can only cast from socket during Main Phase");
  if (match.currentPlayer != state->humanPlayer) return socketsReport(*this, "Not your turn");
  const CardRef card = socketed->card;
  const int cost = match.getEffectiveCost(*card, state->humanPlayer);
  if (human.flow < cost) return socketsReport(*this, fmt::format("Not enough Flow (need {})", cost));

  if (socketed->isOneShot()) {
    // The card stays in its slot until the engine takes its cast: a cancelled targeting or a
    // refusal leaves it where it was.
    pendingSocketCastSlot = slotIndex;
    if (card->requiresUnitTarget()) {
      std::vector<UnitRef> targets = getValidSpellTargets(*card);
      if (!targets.empty()) {
        state->startSpellTargeting(card, std::move(targets));
        return socketsFinish(*this);
      }
      pendingSocketCastSlot.reset();
      socketsReport(*this, "No valid targets for " + card->name);
    } else {
      castSpellWithTarget(card, nullptr);
    }
    state->clearSelection(true);
    return socketsFinish(*this);
  }

  // A continuous card is paid for and turned face up here; no engine check is involved.
  if (socketed->isFaceUp) return socketsReport(*this, card->name + " is already active");
  socketed->isFaceUp = true;
  human.spendFlow(cost);
  broadcastLocalAction(GameActionMessage::socket(card->id, -1, true, slotIndex));
  if (match.actionLog) match.actionLog->logSocket(card->name, true, state->humanPlayer, card);
  _tasks.spawn(playFaceUpContinuousSocketActivation(card, state->humanPlayer),
               "UnifiedGameController.faceUpSocketActivation");
  state->clearSelection(true);
  socketsFinish(*this);
}

void UnifiedGameController::onSelectSocketForCast(int slotIndex) {
  if (isDisposed || showActivationOverlay) return;
  if (pendingPlacementCard) return socketsReport(*this, "Place summoned unit first");
  state->selectSocketedCardForCast(slotIndex);
  notifyListeners();
}

void UnifiedGameController::onSocketCardTap(const CardRef& card, const std::string& ownerName) {
  if (isDisposed) return;
  state->setViewingCard(card, ownerName);
  socketsFinish(*this);
}

void UnifiedGameController::onToggleSocketEnabled(int slotIndex) {
  if (isDisposed || pendingPlacementCard || !gameManager->gameState) return;
  // The peer's copy of the match would still fire a trigger switched off here: no message carries
  // the switch, so a networked match keeps every trigger on.
  if (config.isNetworked()) return socketsReport(*this, "Socket triggers stay enabled in a networked match");
  if (gameManager->gameState->getPlayerState(state->humanPlayer).toggleSocketEnabled(slotIndex)) notifyListeners();
}

Task<void> UnifiedGameController::playFaceUpContinuousSocketActivation(CardRef card, Player player) {
  if (isDisposed || !card || !gameManager->gameState) co_return;
  showFaceUpSocketBanner(card, player);
  const GameState& match = *gameManager->gameState;
  const PlayerState& side = match.getPlayerState(player);
  std::optional<Position> source;
  if (side.championUnit) {
    source = side.championUnit->position;
  } else if (side.castleUnit) {
    source = side.castleUnit->position;
  }
  std::vector<Position> targets;
  for (const UnitRef& unit : gameManager->continuousSocketSystem->getAffectedUnitsForCard(*card, player))
    targets.push_back(unit->position);
  // The stat changes hold from now on; only the effect sequence waits for the banner's time.
  gameManager->continuousSocketSystem->applyPassiveModifiers();
  co_await _pauses.wait(activationDisplayMs());
  if (isDisposed) co_return;
  if (std::shared_ptr<AnimationOrchestrator> orchestrator =
          _orchestratorSlot != nullptr ? _orchestratorSlot->current() : nullptr)
    _tasks.spawn(socketsPlayEffect(std::move(orchestrator), std::move(card), source, std::move(targets)),
                 "UnifiedGameController.socketActivationEffect");
}

void UnifiedGameController::showFaceUpSocketBanner(const CardRef& card, Player player) {
  if (isDisposed || !card) return;
  gameManager->activationManager->startActivation(player, card, CardActivationType::socket);
}

}  // namespace zv
