#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/utils/poker_evaluator.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class PlayerState;

// What the match screen's frame and layer stack look at of the match controller and its selection
// state, read afresh at every notification: whether each overlay, banner and popup has something to
// show. The layers themselves read the controller for what they show.
struct MatchScreenFacts {
  // --- The controller ---
  bool showingPreBattleIntro = false;
  // Set while the shift between Sun and Moon shows: true into the Sun, false into the Moon.
  std::optional<bool> showingZephynShift{};
  std::optional<GamePhase> announcingPhase{};
  bool showActivationOverlay = false;
  bool hasCurrentActivation = false;
  bool hasCurrentBattleUnit = false;
  bool hasRemoteActingBanner = false;
  bool hasPendingPlacementCard = false;
  // The popup anchor: the screen rectangle of the selected element.
  bool hasSelectedElementRect = false;
  // The side at this screen holds priority in a response window and has offers to answer with.
  bool localResponseOffers = false;
  // The turn loop waits for the side at this screen to end its standby phase.
  bool waitingOnLocalStandby = false;
  // The winner's name, or "Draw"; unset until the game is over.
  std::optional<std::string> winnerName{};

  // --- The selection state ---
  bool hasSelectedUnit = false;
  bool hasSelectedCard = false;
  bool hasSelectedSocket = false;
  bool showingMoves = false;
  bool showingAttacks = false;
  bool pendingPlacement = false;
  bool hasSpellTargetCard = false;
  bool hasBattleAbilityUnit = false;
  bool selectingBattleAbilityCost = false;
};

// A poker gambit the match waits on: the screen shows it and answers once through `answer`.
struct PokerGambitRequest {
  // As the engine dealt it: player 1's hand first, compared from player 1's side.
  PokerGambitState gambit;
  Completer<PokerGambitDialogResult> answer;
  // The side whose hand the screen shows as its own.
  Player viewer = Player::player1;
  // Whether the match takes the winner's cards from this screen's answer; otherwise the screen
  // only shows the gambit.
  bool takesChoice = false;
  // Shows a tapped card in the info panel.
  std::function<void(const CardRef&)> viewCard;
};

// A hand-limit discard the turn loop waits on: the side at the screen trims its hand to the limit
// and the screen answers once through `answer`, true when the cards went to the scrap pile, false
// to go back to the main phase.
struct DiscardRequest {
  // The side whose hand is trimmed; it outlives the request.
  PlayerState* player = nullptr;
  Completer<bool> answer;
  // Tells the network peer which cards went: the hand indices they had, highest first, and their
  // ids in that order.
  std::function<void(const std::vector<int>& indices, const std::vector<std::string>& cardIds)> onDiscarded;
  // False in a networked match, whose other machine has heard the main phase end: the player
  // discards and cannot go back to the main phase.
  bool mayGoBack = true;
};

// The match controller as the match screen's body sees it. The controller implements it, directly
// or through a small adapter over its fields; the body holds no match state of its own and reads
// everything through here at each notification.
class MatchScreenPort {
 public:
  // Runs `step` once the screen has drawn its next frame.
  using AfterFrameRunner = std::function<void(std::function<void()> step)>;

  virtual ~MatchScreenPort() = default;

  // Every timer, animation and after-frame step of the match screen runs on it.
  virtual Scheduler& scheduler() const = 0;
  // Null until the match is built.
  virtual const GameState* gameState() const = 0;
  virtual MatchScreenFacts screenFacts() const = 0;
  // Called synchronously at each of the controller's change notifications, never after it is
  // disposed of.
  virtual Subscription addScreenListener(std::function<void()> listener) const = 0;
  // The screen hands over its after-frame queue while it is shown, and null when it goes; without a
  // screen the controller runs such steps as microtasks.
  virtual void setAfterFrameRunner(AfterFrameRunner runner) = 0;
  // Hands the gambit the match waits on over to the screen, once: the pending request is cleared.
  // None when nothing waits or its answer is already given.
  virtual std::optional<PokerGambitRequest> takePokerGambitRequest() = 0;
  // Tells the network peer which cards the local side discarded (the hand-limit dialog moves them
  // itself); nothing for no cards. A match without a peer sends nothing.
  virtual void broadcastDiscard(const std::vector<int>& indices, const std::vector<std::string>& cardIds) {
    (void)indices;
    (void)cardIds;
  }
  // Hands the discard the turn loop waits on over to the screen, once: the pending side is cleared
  // at once, the answer stays with the controller. None when nothing waits or it is answered.
  virtual std::optional<DiscardRequest> takeDiscardRequest() = 0;
};

}  // namespace zv
