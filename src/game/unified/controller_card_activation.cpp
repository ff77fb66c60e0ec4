// Casting a card: the CAST of a hand card with the targeting mode it opens, the confirms that end
// those modes, the activation overlay of both sides (its mirror to the peer and its timed end),
// and the lists of targets a card is offered.

#include "game/unified/unified_game_controller.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "core/text/format.h"
#include "game/ai/ai_tactics.h"
#include "game/core/board/board_queries.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"

namespace zv {
namespace {

// These two prefixes mark the log lines of this code: one for an activation that starts, one for
// the cells offered to a unit that waits for its place.
constexpr std::string_view kCastingActivationTag = "[Activation]";
constexpr std::string_view kCastingPlacementTag = "[Placement]";

// Reports a refusal to the host; dropped when it set no callback.
void castingReport(const UnifiedGameController& controller, const std::string& text) {
  // The result is void, so callers can write "return castingReport(...)" and refuse and leave in
  // one statement.
  if (controller.onError) controller.onError(text);
}

// An action is done: the selection popup goes and the screen repaints.
void castingFinish(UnifiedGameController& controller) {
  // The popup must be gone before the listeners run, or the repaint would still find it.
  controller.selectedElementRect.reset();
  controller.notifyListeners();
}

// A card without a cost counts as 0, so the tribute check in onCastCard passes it even with no
// candidates.
int castingCostCount(const CardModel& card) { return card.castCost ? static_cast<int>(card.castCost->count) : 0; }

// Looks only at onPlay effects and compares the target text exactly;
// getValidSpellPlacementPositions picks its placement rule by this.
bool castingHasOnPlayTarget(const CardModel& card, std::string_view target) {
  return std::any_of(card.effects.begin(), card.effects.end(), [target](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onPlay && effect.target == target;
  });
}

// A unit without a card, or a card without stats, counts as no structure, so the filters that drop
// structures keep it.
bool castingIsStructure(const UnitOnBoard& unit) {
  return unit.card && unit.card->stats && unit.card->stats->isStructure;
}

// A missing tile is not water, so the structure zone scan does not drop a cell for having no tile.
bool castingIsWater(const Tile* tile) {
  return tile != nullptr &&
         (tile->type == TileType::river || tile->type == TileType::ocean || tile->type == TileType::riverOcean);
}

// Valid rows and columns run from 0 to size - 1: on a board of size 8, row 7 passes and row 8
// fails.
bool castingOnSquare(const GameState& match, const Position& cell) {
  const int size = match.boardSize();
  return cell.row >= 0 && cell.col >= 0 && cell.row < size && cell.col < size;
}

// Every cell of the square board, rows outer, columns inner.
template <typename Keep>
std::vector<Position> castingScan(const GameState& match, Keep keep) {
  // The order of the result is fixed by the loops: a board of size 2 is tried as (0,0), (0,1),
  // (1,0), (1,1), and cells that fail the test are left out without changing that order.
  std::vector<Position> cells;
  const int size = match.boardSize();
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col)
      if (const Position cell{row, col}; keep(cell)) cells.push_back(cell);
  return cells;
}

// The free, visible neighbours of the player's units whose tile `accepts`, in unit order, each
// cell once.
template <typename Neighbours, typename Accepts>
std::vector<Position> castingAroundUnits(const GameState& match, Player player, Neighbours neighbours,
                                         Accepts accepts) {
  // A cell that touches two units is reached once from each of them; the set keeps it from being
  // offered twice.
  PositionSet cells;
  for (const UnitRef& unit : match.getPlayerUnits(player)) {
    for (const Position& cell : neighbours(unit->position)) {
      // The bounds test stands first because neighbours of a unit at the edge can lie off the
      // board, and the match must not be asked about those.
      if (!castingOnSquare(match, cell) || match.unitAt(cell) || !match.isVisibleTo(cell, player)) continue;
      const Tile* tile = match.getTile(cell);
      // A tile that already carries an upgrade is refused whatever its type, so a second one
      // cannot be offered on top of it.
      if (tile != nullptr && !tile->upgrade && accepts(tile->type)) cells.insert(cell);
    }
  }
  return {cells.begin(), cells.end()};
}

// Returns the place in the hand, counted from 0, or -1 when the card is not there, as for a card
// taken out of a socket. Callers that use it as an index must test for a negative value first.
int castingHandIndex(const std::vector<CardRef>& hand, const CardRef& card) {
  const auto it = std::find(hand.begin(), hand.end(), card);
  return it == hand.end() ? -1 : static_cast<int>(it - hand.begin());
}

// An activation without a unit target gives no id, which leaves the optional message field unset
// instead of sending an empty one.
std::optional<std::string> castingUnitId(const UnitRef& unit) {
  return unit ? std::optional<std::string>(unit->instanceId) : std::nullopt;
}

// The owner of a socket travels as its table name in the "cast_from_socket" message, while the
// hand spell message takes the enum value itself.
std::optional<std::string> castingOwnerName(const std::optional<Player>& owner) {
  return owner ? std::optional<std::string>(kPlayerTable.name(*owner)) : std::nullopt;
}

std::optional<WirePosition> castingWireCell(const std::optional<Position>& cell) {
  return cell ? std::optional<WirePosition>(WirePosition(cell->row, cell->col)) : std::nullopt;
}

// What the peer is told of a local activation; none for a unit that still waits for its cell.
std::optional<GameActionMessage> castingMirror(const CardActivation& activation, int handIndex,
                                               std::optional<int> fromSocketSlot) {
  // The order of the cases matters: unit, then item, then cast from a socket, then spell from the
  // hand. A unit or an item is therefore reported in its own form even when a socket slot is
  // passed in.
  const CardModel& card = *activation.card;
  if (card.isUnit()) {
    // With no message returned, handleActivationStarted broadcasts nothing and only remembers the
    // hand index for the later placement.
    if (!activation.targetPosition) return std::nullopt;
    return GameActionMessage::summon(card.id, handIndex, activation.targetPosition->row,
                                     activation.targetPosition->col);
  }
  if (card.isItem())
    return GameActionMessage({.action = "equip_item",
                              .cardIndex = handIndex,
                              .unitId = castingUnitId(activation.targetUnit),
                              .cardId = card.id});
  // The peer is told the slot instead of a hand index, because the card comes out of a socket and
  // has no place in the hand.
  if (fromSocketSlot)
    return GameActionMessage({.action = "cast_from_socket",
                              .position = castingWireCell(activation.targetPosition),
                              .unitId = castingUnitId(activation.targetUnit),
                              .slotIndex = *fromSocketSlot,
                              .cardId = card.id,
                              .targetUnitId2 = castingUnitId(activation.swapTargetUnit),
                              .targetSocketOwner = castingOwnerName(activation.targetSocketOwner)});
  // Targets that the spell does not use stay empty here, so one form serves spells with a unit, a
  // swap pair, one or two sockets, a cell or a discard cost.
  SpellTargets targets{.targetUnitId = castingUnitId(activation.targetUnit),
                       .targetUnitId2 = castingUnitId(activation.swapTargetUnit),
                       .targetSocketOwner = activation.targetSocketOwner,
                       .targetSocketSlot = activation.targetSocketSlot,
                       .targetSocketOwner2 = activation.targetSocketOwner2,
                       .targetSocketSlot2 = activation.targetSocketSlot2,
                       .discardedCardIndices = activation.discardedCardIndices};
  // Row and column are filled together or not at all, so the receiver does not get half a cell.
  if (activation.targetPosition) {
    targets.targetRow = activation.targetPosition->row;
    targets.targetCol = activation.targetPosition->col;
  }
  return GameActionMessage::castSpell(card.id, handIndex, targets);
}

}  // namespace

// --- CAST and the confirms ---------------------------------------------------------------------------

void UnifiedGameController::onCastCard() {
  // While an activation is on display no new cast may begin, since the controller tracks only one
  // current activation.
  if (isDisposed || showActivationOverlay) return;
  // handleActivationResolved sets this card when a unit was cast without a cell. Until it is
  // placed, each further cast is refused.
  if (pendingPlacementCard) return castingReport(*this, "Place summoned unit first");
  const CardRef card = state->selectedCard();
  if (!card || !gameManager->gameState) return;
  const GameState& match = *gameManager->gameState;
  const Player current = match.currentPlayer;
  // One number serves both costs: the units to tribute and the cards to discard.
  const int count = castingCostCount(*card);

  // The requirements are tested in a fixed order and the first that holds decides the mode, so
  // moving a block changes what a card with two requirements asks for. Each block collects its
  // candidates, refuses when there are too few, and otherwise opens a mode that a confirm method
  // ends. Nothing is cast or paid yet.
  if (card->requiresTribute()) {
    std::vector<UnitRef> candidates = gameManager->cardActivationExecutor->getValidTributeTargets(*card, current);
    // std::cmp_less compares the unsigned size with the signed count by value, without a
    // conversion that could turn a negative number into a huge one. A cost of 2 with one candidate
    // is refused as "need 2, have 1".
    if (std::cmp_less(candidates.size(), count))
      return castingReport(*this,
                           fmt::format("Not enough units to tribute (need {}, have {})", count, candidates.size()));
    state->startTributeSelection(card, std::move(candidates), count);
    return castingFinish(*this);
  }
  if (card->requiresDiscard()) {
    // The card being cast is no discard for itself.
    const int available = static_cast<int>(match.getPlayerState(current).hand.size()) - 1;
    // With three cards in hand two are available, so a cost of 2 passes and a cost of 3 is
    // refused.
    if (available < count)
      return castingReport(*this, fmt::format("Need {} card(s) to discard (have {})", count, available));
    // The index of the card being cast goes along with it, with -1 standing for no selected hand
    // index.
    state->startDiscardCostSelection(card, state->selectedHandIndex.value_or(-1), count);
    return castingFinish(*this);
  }
  if (card->isItem()) {
    // Only a unit that can carry the item is offered, by the test the engine's equip makes.
    std::vector<UnitRef> units = match.getPlayerUnits(state->humanPlayer);
    std::erase_if(units, [&](const UnitRef& unit) { return !unit->canEquipItem(*card); });
    // Refusing here keeps the player out of a targeting mode in which nothing could be chosen.
    if (units.empty()) return castingReport(*this, "No valid targets for " + card->name);
    state->startSpellTargeting(card, std::move(units));
    return castingFinish(*this);
  }
  // The narrower face-up test comes before the general socket test, so a card that answers yes to
  // both is offered face-up slots only. Both open the same mode, which confirmZephynSocketTarget
  // ends.
  if (card->requiresFaceUpZephynSocketTarget()) {
    std::vector<SocketSlotRef> slots = getValidFaceUpZephynSocketTargets();
    if (slots.empty()) return castingReport(*this, "No face-up zephyn socket targets");
    state->startZephynSocketTargeting(card, std::move(slots));
    return castingFinish(*this);
  }
  if (card->requiresZephynSocketTarget()) {
    std::vector<SocketSlotRef> slots = getValidZephynSocketTargets();
    if (slots.empty()) return castingReport(*this, "No valid zephyn socket targets");
    state->startZephynSocketTargeting(card, std::move(slots));
    return castingFinish(*this);
  }
  if (card->requiresDualZephynSocketTarget()) {
    std::vector<SocketSlotRef> slots = getValidZephynSocketTargets();
    // The cast needs two different slots, so a single filled one is not enough to open the mode.
    if (slots.size() < 2) return castingReport(*this, "Need at least 2 socketed cards to cast");
    state->startDualZephynSocketTargeting(card, std::move(slots));
    return castingFinish(*this);
  }
  if (card->requiresSwapTarget()) {
    std::vector<UnitRef> units = getValidSwapTargets();
    // Both sides' units count towards the two, since getValidSwapTargets joins the local units
    // with the enemy units in sight.
    if (units.size() < 2) return castingReport(*this, "Not enough valid units to swap (need at least 2)");
    state->startSwapTargeting(card, std::move(units));
    return castingFinish(*this);
  }
  if (card->requiresVisibleTileTarget()) {
    std::vector<Position> cells = getValidVisibleTilePositions();
    if (cells.empty()) return castingReport(*this, "No visible tiles to target");
    state->startSpellTileTargeting(card, std::move(cells));
    return castingFinish(*this);
  }
  // Shares its mode with the visible tile case above; only the list of cells differs, and
  // confirmSpellTilePlacement ends both.
  if (card->requiresTilePlacement()) {
    std::vector<Position> cells = getValidSpellPlacementPositions(*card);
    if (cells.empty()) return castingReport(*this, "No valid placement positions");
    state->startSpellTileTargeting(card, std::move(cells));
    return castingFinish(*this);
  }
  const bool karmicBalance = std::any_of(card->effects.begin(), card->effects.end(), [](const CardEffect& effect) {
    return effect.effect == EffectKeyword::karmicBalance;
  });
  // One card in either scrap pile is enough to allow the cast; only two empty piles refuse it.
  if (karmicBalance && match.player1.scrapPile.empty() && match.player2.scrapPile.empty())
    return castingReport(*this, "Both scrap piles are empty");
  // Without a unit target there is nothing to choose, so the card is cast at once. A unit card
  // must first have at least one cell to stand on, because it is cast without one and asks for it
  // only after the activation has resolved.
  if (!card->requiresUnitTarget()) {
    if (card->isUnit() && gameManager->summonExecutor->getValidPlacementPositions(*card).empty())
      return castingReport(*this, "No valid placement positions for " + card->name);
    return castSpellWithTarget(card, nullptr);
  }
  // What is left needs a unit. The mode opens only when the card's requirement and filter leave at
  // least one.
  std::vector<UnitRef> targets = getValidSpellTargets(*card);
  if (targets.empty()) return castingReport(*this, "No valid targets for " + card->name);
  state->startSpellTargeting(card, std::move(targets));
  castingFinish(*this);
}

void UnifiedGameController::castSpellWithTarget(const CardRef& card, UnitRef targetUnit) {
  if (isDisposed || !card || !gameManager->gameState) return;
  // A cast from a socket takes the very card of the slot the cast from a socket waits on; anything
  // else is a hand card, and the wait is over.
  PlayerState* human = state->humanPlayerState();
  // The slot stays null, which means a hand cast, unless the awaited index is in range and the
  // card held there is the one being cast.
  PlayerState::SocketSlot* slot = nullptr;
  if (pendingSocketCastSlot && human && *pendingSocketCastSlot >= 0 && *pendingSocketCastSlot < kSocketSlotCount) {
    PlayerState::SocketSlot& held = human->socketSlots[static_cast<std::size_t>(*pendingSocketCastSlot)];
    if (held && held->card == card) slot = &held;
  }
  // A wait left over from another card would otherwise survive this cast and could be picked up by
  // a later one.
  if (!slot) pendingSocketCastSlot.reset();
  PlayerState::SocketSlot taken;
  if (slot) {
    // The slot is emptied before the engine runs, and the local variable keeps its content so that
    // a refusal can put it back.
    taken = std::exchange(*slot, nullptr);
    _socketCastCard = card;
  }
  // The last argument tells the engine whether the card comes from a socket; a null target unit
  // means the spell has none.
  const std::optional<std::string> error = gameManager->startCardActivation(
      card, CardActivationTargets{.targetUnit = std::move(targetUnit)}, slot != nullptr);
  if (error) {
    // The engine refused the cast: the card goes back into its slot, as the peer still has it there.
    if (slot) {
      *slot = std::move(taken);
      // Both marks of the socket cast go together; if one stayed, a later activation could be
      // taken for a cast from this slot.
      _socketCastCard = nullptr;
      pendingSocketCastSlot.reset();
    }
    return castingReport(*this, *error);
  }
  // The selection is cleared only after the engine has accepted, so a refused card stays selected
  // for another try.
  state->clearSelection(true);
  castingFinish(*this);
}

void UnifiedGameController::confirmTributeSelection() {
  if (isDisposed || !state->tributeCard) return;
  // With two required and one chosen the confirm is refused and the selection stays open, so the
  // player can add the missing unit.
  if (std::cmp_less(state->selectedTributeUnits.size(), state->requiredTributeCount))
    return castingReport(*this, fmt::format("Select {} units to tribute", state->requiredTributeCount));
  const CardRef card = state->tributeCard;
  if (const auto error =
          gameManager->startCardActivation(card, CardActivationTargets{.tributeUnits = state->selectedTributeUnits}))
    return castingReport(*this, *error);
  // The mode ends only after success. On a refusal by the engine the return above leaves the
  // chosen units in place.
  state->cancelTributeSelection();
  castingFinish(*this);
}

void UnifiedGameController::cancelTributeSelection() {
  // Leaves the mode without starting an activation, so no tribute is paid.
  if (isDisposed) return;
  state->cancelTributeSelection();
  castingFinish(*this);
}

void UnifiedGameController::confirmDiscardCostAndCast() {
  if (isDisposed || !state->discardCostCard) return;
  if (std::cmp_less(state->selectedDiscardIndices.size(), state->requiredDiscardCount))
    return castingReport(*this, fmt::format("Select {} card(s) to discard", state->requiredDiscardCount));
  const CardRef card = state->discardCostCard;
  // The chosen indices are copied before the next call ends the mode that holds them, because the
  // cast still needs them.
  std::vector<int> discarded = state->selectedDiscardIndices;
  // Unlike the tribute, swap and tile confirms, this one ends its mode before the engine is asked,
  // so after a refusal the selection is already closed.
  state->cancelDiscardCostSelection();
  if (const auto error =
          gameManager->startCardActivation(card, CardActivationTargets{.discardedCardIndices = std::move(discarded)}))
    return castingReport(*this, *error);
  state->clearSelection(true);
  castingFinish(*this);
}

void UnifiedGameController::confirmSwapSelection() {
  if (isDisposed || !state->swapTargetingCard) return;
  if (state->selectedSwapUnits.size() < 2) return castingReport(*this, "Select 2 units to swap");
  const CardRef card = state->swapTargetingCard;
  // The order of choice is kept: the first unit becomes the target and the second the swap target,
  // and a mirrored cast sends them in the same two roles.
  if (const auto error =
          gameManager->startCardActivation(card, CardActivationTargets{.targetUnit = state->selectedSwapUnits[0],
                                                                       .swapTargetUnit = state->selectedSwapUnits[1]}))
    return castingReport(*this, *error);
  state->cancelSwapTargeting();
  castingFinish(*this);
}

void UnifiedGameController::confirmSpellTilePlacement(Position position) {
  if (isDisposed || !state->spellTileTargetingCard) return;
  // The cell is tested against the state's current placement again, so a click outside the offered
  // cells casts nothing and leaves the mode open.
  if (!state->isValidSpellPlacementPosition(position)) return castingReport(*this, "Invalid placement position");
  const CardRef card = state->spellTileTargetingCard;
  if (const auto error = gameManager->startCardActivation(card, CardActivationTargets{.targetPosition = position}))
    return castingReport(*this, *error);
  state->cancelSpellTileTargeting();
  castingFinish(*this);
}

// --- The activation overlay --------------------------------------------------------------------------

bool UnifiedGameController::isLocalActivation(const CardActivation& activation) const {
  // In a networked game just one seat is local. Otherwise a seat is local when a human plays it,
  // so with two humans at one machine both sides' activations count as local.
  if (config.isNetworked()) return activation.player == config.localPlayer;
  return activation.player == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
}

std::int64_t UnifiedGameController::activationDisplayMs() const {
  // Passing the base time through the game manager lets its scaling apply to banners and card
  // displays alike.
  return gameManager->scaledDuration(AnimationConfig::kActivationDisplayBaseMs);
}

void UnifiedGameController::handleActivationStarted(const CardActivationRef& activation) {
  if (isDisposed || !activation) return;
  // This answer decides the rest: whether the hand index is looked up, a message goes to the peer
  // and a timer ends the display.
  const bool local = isLocalActivation(*activation);
  if (config.isNetworked())
    _log().info(fmt::format("{} handleActivationStarted: {} by P{} ({}), localPlayer={}, isLocal={}",
                            kCastingActivationTag, activation->card->name, playerNumber(activation->player),
                            kCardActivationTypeTable.textForm(activation->type), config.localPlayerNumber(),
                            local ? "true" : "false"));
  // The card is selected while it can still be found in the hand, before the listeners repaint
  // with the overlay.
  selectActivatedCard(*activation);
  currentActivation = activation;
  showActivationOverlay = true;

  // A socket activation is handled apart: it plays no sound here and sends no message, and its
  // display is timed whichever side it belongs to.
  if (activation->type == CardActivationType::socket) {
    notifyListeners();
    // A banner has nothing for the executor to resolve: it only ends its display.
    _activationDisplayTimer = Timer::oneShot(_scheduler, activationDisplayMs(), [this, activation] {
      // By the time the timer fires, the overlay may be closed or show another activation.
      // Comparing with the captured one keeps an old timer from ending a newer display.
      if (isDisposed || !showActivationOverlay || currentActivation != activation) return;
      gameManager->activationManager->resolveCurrentActivation();
      // Resolving may already have put another activation on display, so the overlay closes only
      // if this one is still current.
      if (currentActivation == activation) {
        showActivationOverlay = false;
        currentActivation = nullptr;
      }
      notifyListeners();
    });
    return;
  }

  // Offline, both sides' cards make the sound; in a networked game only the local side's do.
  if (!config.isNetworked() || local) _playSpot("card_play");
  if (local) {
    // The wait is taken and cleared in one step, so it serves this activation only. It counts as a
    // socket cast only if the card also matches the one castSpellWithTarget marked.
    const std::optional<int> socketSlot = std::exchange(pendingSocketCastSlot, std::nullopt);
    const bool fromSocket = socketSlot && _socketCastCard == activation->card;
    _socketCastCard = nullptr;
    const PlayerState& actor = gameManager->gameState->getPlayerState(activation->player);
    const int handIndex = castingHandIndex(actor.hand, activation->card);
    // No summon message can be sent without a cell, so the card's place in the hand is kept for
    // later; a card not found there leaves no index.
    if (activation->card->isUnit() && !activation->targetPosition)
      pendingPlacementHandIndex = handIndex >= 0 ? std::optional<int>(handIndex) : std::nullopt;
    // Cleared first, so that an activation that yields no message does not leave the previous
    // play's message behind.
    _computerPlayMirrored.reset();
    if (const auto message = castingMirror(*activation, handIndex, fromSocket ? socketSlot : std::nullopt)) {
      // A computer's play is recorded before it is sent, so the record already stands during the
      // broadcast.
      if (_computerMirrorsItsActions(activation->player)) _computerPlayMirrored = *message;
      broadcastLocalAction(*message);
    }
  }
  notifyListeners();
  // A computer playing this machine's seat resolves its own play once the display is over, as
  // everywhere else, and so learns whether it failed.
  if (!local || _computerMirrorsItsActions(activation->player)) return;
  // If the player ends the display sooner, or another activation takes its place, the test fails
  // and the timer does nothing.
  _activationDisplayTimer = Timer::oneShot(_scheduler, activationDisplayMs(), [this, activation] {
    if (!isDisposed && showActivationOverlay && currentActivation == activation) resolveActivation();
  });
}

void UnifiedGameController::selectActivatedCard(const CardActivation& activation) {
  // The other side's card is only shown, under that player's name, because it is not in the human
  // player's hand.
  if (activation.player != state->humanPlayer) {
    state->setViewingCard(activation.card, gameManager->getPlayerName(activation.player));
    return;
  }
  const PlayerState& human = gameManager->gameState->getPlayerState(state->humanPlayer);
  const int index = castingHandIndex(human.hand, activation.card);
  // A card still in the hand is selected by its index; one that is not, such as a card cast from a
  // socket, is shown for viewing instead.
  if (index >= 0) {
    state->selectCard(index);
  } else {
    state->setViewingCard(activation.card, human.name);
  }
}

void UnifiedGameController::resolveActivation() {
  if (isDisposed || !showActivationOverlay) return;
  // Kept in a local because currentActivation may point elsewhere, or nowhere, after the call
  // below.
  const CardActivationRef resolving = currentActivation;
  // The manager reports the resolution and may make a queued activation current inside this call.
  if (const auto error = gameManager->resolveCurrentActivation()) castingReport(*this, *error);
  // Callbacks run during the resolution may dispose of the controller, so this is tested again
  // before its state is touched.
  if (isDisposed) return;
  // If A resolves and the queued B becomes current in that call, B's overlay stays open. If A is
  // still current, for instance after a refused resolution, it is closed here so that the display
  // does not hang.
  if (currentActivation == resolving) {
    showActivationOverlay = false;
    currentActivation = nullptr;
  }
  notifyListeners();
}

void UnifiedGameController::handleActivationResolved(const CardActivationRef& activation) {
  if (isDisposed || !activation) return;
  // The overlay closes for either side's activation, before the placement state is set, so the
  // player can reach the board.
  showActivationOverlay = false;
  currentActivation = nullptr;
  // A local unit cast without a cell now waits for one.
  if (isLocalActivation(*activation) && activation->card->isUnit() && !activation->targetPosition) {
    const CardRef& card = activation->card;
    // From here on onCastCard refuses further cards; the other three fields tell the screen that a
    // cell is awaited and which cells to offer.
    pendingPlacementCard = card;
    state->awaitingPlacement = true;
    state->deploymentCard = card;
    // The activator is passed explicitly, so the cells are worked out for the player who cast the
    // unit and not for whoever is current.
    state->deploymentPositions = gameManager->summonExecutor->getValidPlacementPositions(*card, activation->player);
    std::vector<std::string> cells;
    for (const Position& cell : state->deploymentPositions) cells.push_back(cell.toString());
    _log().info(fmt::format("{} Valid positions for {} (activator={}): {} tiles: {}", kCastingPlacementTag, card->name,
                            kPlayerTable.textForm(activation->player), cells.size(), join(cells, ", ")));
  }
  notifyListeners();
}

// --- Targets -----------------------------------------------------------------------------------------

std::vector<UnitRef> UnifiedGameController::getValidSpellTargets(const CardModel& card) const {
  // A card without effects has nothing to aim, and the filter step below reads the first effect,
  // which must therefore exist.
  if (card.effects.empty() || !gameManager->gameState) return {};
  const GameState& match = *gameManager->gameState;
  const Player current = match.currentPlayer;
  const Player opponent = opponentOf(current);
  const bool healing = std::any_of(card.effects.begin(), card.effects.end(),
                                   [](const CardEffect& effect) { return effect.effect.starts_with("heal"); });
  // Only the opponent's units the player makes out: in sight and not hidden.
  std::vector<UnitRef> enemies = match.getVisibleEnemyUnits(current);
  // Whatever else the visibility query returns, a unit that does not belong to the opponent is
  // dropped.
  std::erase_if(enemies, [opponent](const UnitRef& unit) { return unit->owner != opponent; });
  const std::vector<UnitRef> own = match.getPlayerUnits(current);
  // Takes the first list by value and appends the second, so own units come before enemies and the
  // source lists stay unchanged.
  const auto joined = [](std::vector<UnitRef> first, const std::vector<UnitRef>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };

  // A requirement that no branch below names leaves the list empty, and onCastCard then reports
  // that there are no valid targets.
  const std::string requirement = card.targetingRequirement().value_or("");
  std::vector<UnitRef> units;
  if (requirement == "enemy_unit" || requirement == "target_enemy" || requirement == "target_enemy_unit") {
    units = enemies;
  } else if (requirement == "ally_unit" || requirement == "target_ally" || requirement == "target_ally_unit") {
    units = own;
    // A healing card offers only wounded allies: a unit at 15 of 20 stays, one at 20 of 20 is
    // dropped. The branches for any unit do not make this test.
    if (healing) std::erase_if(units, [](const UnitRef& unit) { return unit->hp >= unit->maxHp(); });
  } else if (requirement == "any_unit" || requirement == "target_unit") {
    units = joined(own, enemies);
  } else if (requirement == "any_non_champion_unit") {
    units = joined(own, enemies);
    std::erase_if(units, [](const UnitRef& unit) { return unit->category == UnitCategory::champion; });
  }

  // Only the first effect's filter counts.
  const CardEffect& first = card.effects.front();
  if (first.targetFilter) {
    if (first.filterExcludesStructures())
      std::erase_if(units, [](const UnitRef& unit) { return castingIsStructure(*unit); });
    const std::vector<std::string> manifests = first.filterRequiredManifests();
    // A unit needs just one manifest in common: with {a, b} required, a unit with {b, c} stays. A
    // unit that has none is dropped, because none_of is true for an empty list.
    if (!manifests.empty())
      std::erase_if(units, [&manifests](const UnitRef& unit) {
        return std::none_of(unit->basicAttackManifests.begin(), unit->basicAttackManifests.end(),
                            [&manifests](const std::string& manifest) {
                              return std::find(manifests.begin(), manifests.end(), manifest) != manifests.end();
                            });
      });
  }
  return units;
}

std::vector<Position> UnifiedGameController::getValidSpellPlacementPositions(const CardModel& card) const {
  if (!gameManager->gameState) return {};
  const GameState& match = *gameManager->gameState;
  const Player current = match.currentPlayer;
  // The three special targets are tested first, and the first match alone decides; the structure
  // rule below is the fallback for every other card.
  if (castingHasOnPlayTarget(card, "grass_tile_adjacent")) return _getValidBushPlacementPositions(match, current);
  if (castingHasOnPlayTarget(card, "river_tile_unit_adjacent"))
    return _getValidBridgePlacementPositions(match, current);
  if (castingHasOnPlayTarget(card, "empty_tile_in_vision")) return _getValidVisibleEmptyTilePositions(match, current);

  // A structure spell: the free, dry cells of the zone in sight, then where builders may put it.
  PositionSet cells;
  // A cell must pass all four tests: inside the current player's deployment zone, unoccupied, in
  // sight and not water.
  for (const Position& cell : castingScan(match, [&](const Position& cell) {
         return isInDeploymentZone(cell, current, match.boardWidth, match.boardHeight) && !match.unitAt(cell) &&
                match.isVisibleTo(cell, current) && !castingIsWater(match.getTile(cell));
       }))
    cells.insert(cell);
  // Builder cells are added to the zone cells, not put in their place, and the set drops those
  // found by both. Without a token card the material stays unset and the builder query runs
  // without one.
  if (const auto tokenId = AITactics::getTokenIdFromStructureSpell(card)) {
    const CardRef token = gameManager->battleActionExecutor->getTokenCardById(*tokenId);
    const std::optional<std::string> material = token ? token->material : std::nullopt;
    for (const Position& cell : AITactics::getBuilderPlacementPositions(current, match, material)) cells.insert(cell);
  }
  return {cells.begin(), cells.end()};
}

std::vector<Position> UnifiedGameController::_getValidVisibleEmptyTilePositions(const GameState& match, Player player) {
  return castingScan(match, [&](const Position& cell) {
    // Occupied and unseen cells are dropped before the tile is looked at.
    if (match.unitAt(cell) || !match.isVisibleTo(cell, player)) return false;
    const Tile* tile = match.getTile(cell);
    if (tile == nullptr) return false;
    // The list names what is refused, so a tile type added later is accepted through the default
    // unless it is entered here.
    switch (tile->type) {
      case TileType::river:
      case TileType::ocean:
      case TileType::riverOcean:
      case TileType::water:
      case TileType::bridge:
      case TileType::blocked:
        return false;
      default:
        return true;
    }
  });
}

std::vector<Position> UnifiedGameController::_getValidBridgePlacementPositions(const GameState& match, Player player) {
  // A bridge goes on a river tile orthogonally next to one of the player's units; plain ocean is
  // not accepted.
  return castingAroundUnits(
      match, player, [](const Position& anchor) { return anchor.orthogonalNeighbors(); },
      [](TileType type) { return type == TileType::river || type == TileType::riverOcean; });
}

std::vector<Position> UnifiedGameController::_getValidBushPlacementPositions(const GameState& match, Player player) {
  // This uses the wider neighbour list instead of the orthogonal one, and accepts grass tiles
  // only.
  return castingAroundUnits(
      match, player, [](const Position& anchor) { return anchor.allNeighbors(); },
      [](TileType type) { return type == TileType::grass; });
}

std::vector<Position> UnifiedGameController::getValidVisibleTilePositions() const {
  if (!gameManager->gameState) return {};
  const GameState& match = *gameManager->gameState;
  // Sight is the only condition, so occupied cells and water are offered too.
  return castingScan(match, [&match](const Position& cell) { return match.isVisibleTo(cell, match.currentPlayer); });
}

std::vector<UnitRef> UnifiedGameController::getValidSwapTargets() const {
  if (!gameManager->gameState) return {};
  const GameState& match = *gameManager->gameState;
  // Units are gathered from the local player's side, not the current player's as in
  // getValidSpellTargets.
  const Player local = localPlayer();
  std::vector<UnitRef> units = match.getPlayerUnits(local);
  const std::vector<UnitRef> others = match.getVisibleEnemyUnits(local);
  units.insert(units.end(), others.begin(), others.end());
  // Either the unit's category or its card's structure mark is enough to rule it out, so a
  // structure with another category is caught as well.
  std::erase_if(units, [](const UnitRef& unit) {
    return unit->category == UnitCategory::champion || unit->category == UnitCategory::building ||
           castingIsStructure(*unit);
  });
  return units;
}

std::vector<SocketSlotRef> UnifiedGameController::getValidZephynSocketTargets() const {
  std::vector<SocketSlotRef> slots;
  if (!gameManager->gameState) return slots;
  const GameState& match = *gameManager->gameState;
  // Slots come in order of index, player 1 before player 2 within each, and empty ones are
  // skipped: slot 0 of both players stands before slot 1 of either.
  for (int index = 0; index < kSocketSlotCount; ++index)
    for (const Player owner : {Player::player1, Player::player2})
      if (match.getPlayerState(owner).socketSlots[static_cast<std::size_t>(index)])
        slots.push_back(SocketSlotRef{.owner = owner, .slotIndex = index});
  return slots;
}

std::vector<SocketSlotRef> UnifiedGameController::getValidFaceUpZephynSocketTargets() const {
  std::vector<SocketSlotRef> slots = getValidZephynSocketTargets();
  const GameState& match = *gameManager->gameState;
  // The slot is read without a null test because the list built above contains only filled ones.
  std::erase_if(slots, [&match](const SocketSlotRef& slot) {
    return !match.getPlayerState(slot.owner).socketSlots[static_cast<std::size_t>(slot.slotIndex)]->isFaceUp;
  });
  return slots;
}

void UnifiedGameController::handleDualZephynSocketSelection(Player owner, int slotIndex) {
  // A slot that the open mode does not accept is ignored without a message, unlike the single
  // socket confirm, which reports it.
  if (isDisposed || !state->dualSocketTargetingCard || !state->isValidDualSocketTarget(owner, slotIndex)) return;
  state->toggleDualSocketSelection(owner, slotIndex);
  // The second pick casts at once, with no separate confirm step. If the engine refuses, the
  // confirm returns before it ends the mode, and the repaint below still follows.
  if (state->selectedDualSockets.size() == 2) confirmDualZephynSocketTarget();
  notifyListeners();
}

void UnifiedGameController::confirmDualZephynSocketTarget() {
  if (isDisposed || !state->dualSocketTargetingCard || state->selectedDualSockets.size() < 2) return;
  const CardRef card = state->dualSocketTargetingCard;
  // Both picks are copied in the order they were made, and the first fills the first pair of
  // socket fields.
  const SocketSlotRef first = state->selectedDualSockets[0];
  const SocketSlotRef second = state->selectedDualSockets[1];
  if (const auto error = gameManager->startCardActivation(card, CardActivationTargets{
                                                                    .targetSocketOwner = first.owner,
                                                                    .targetSocketSlot = first.slotIndex,
                                                                    .targetSocketOwner2 = second.owner,
                                                                    .targetSocketSlot2 = second.slotIndex,
                                                                }))
    return castingReport(*this, *error);
  // Reached only when the engine accepted the cast, so a refusal leaves both picks in the state.
  state->cancelDualZephynSocketTargeting();
  castingFinish(*this);
}

void UnifiedGameController::confirmZephynSocketTarget(Player owner, int slotIndex) {
  if (isDisposed || !state->socketTargetingCard) return;
  // Whoever calls, only an offered slot is a target.
  const SocketSlotRef slot{.owner = owner, .slotIndex = slotIndex};
  // The test uses the list stored when the mode opened, so owner and index must match an entry
  // offered then.
  const std::vector<SocketSlotRef>& offered = state->validSocketTargets;
  if (std::find(offered.begin(), offered.end(), slot) == offered.end()) return castingReport(*this, "Invalid target");
  const CardRef card = state->socketTargetingCard;
  if (const auto error = gameManager->startCardActivation(
          card, CardActivationTargets{.targetSocketOwner = owner, .targetSocketSlot = slotIndex}))
    return castingReport(*this, *error);
  // As with the other confirms that wait for the engine, the mode closes only after success, and a
  // refused player can choose another slot.
  state->cancelZephynSocketTargeting();
  castingFinish(*this);
}

}  // namespace zv
