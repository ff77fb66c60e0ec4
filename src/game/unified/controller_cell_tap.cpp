// The board's pointer input: one primary tap does exactly one thing, decided by a fixed list of
// guards over the overlays, the targeting modes of the selection state, the phase and the selected
// unit's display; the secondary tap selects a tile; the popup follows its element's rectangle.

#include "game/unified/unified_game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "game/core/models/footprint.h"
#include "game/core/systems/activated_ability_system.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/combat_executor.h"

namespace zv {
namespace {

struct CellTapFootprint {
  int width = 1;
  int height = 1;
  bool single() const { return width == 1 && height == 1; }
};

CellTapFootprint cellTapFootprintOf(const CardRef& card) {
  if (!card || !card->stats) return {};
  const auto side = [](std::int64_t cells) { return static_cast<int>(std::clamp<std::int64_t>(cells, 1, 1 << 16)); };
  return {side(card->stats->width), side(card->stats->height)};
}

bool cellTapContains(const std::vector<Position>& cells, const Position& cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// The first anchor in list order whose footprint covers the cell.
std::optional<Position> cellTapCoveringAnchor(const std::vector<Position>& anchors, const Position& cell,
                                              CellTapFootprint footprint) {
  for (const Position& anchor : anchors)
    if (isInFootprint(cell, anchor, footprint.width, footprint.height)) return anchor;
  return std::nullopt;
}

// What a tap on the move or attack display did: acted (the tap is over), or the next guard goes on.
enum class CellTapOutcome { done, fallThrough };

}  // namespace

Task<void> UnifiedGameController::onCellTap(Position position, UnitRef unit) {
  if (isDisposed || !gameManager->gameState) co_return;
  GameState& match = *gameManager->gameState;
  const Player local = localPlayer();

  // An enemy is looked at only when the local side sees it or remembers it in the fog.
  const auto inspect = [this, &match, local](const UnitRef& tapped) {
    if (!tapped) return;
    const bool enemy = tapped->owner != local;
    if (enemy) {
      const UnitVisibilityState seen = match.getUnitVisibilityState(*tapped, local);
      if (seen != UnitVisibilityState::visible && seen != UnitVisibilityState::fogged) return;
    }
    state->selectUnit(tapped, enemy);
    selectedElementRect.reset();
    notifyListeners();
  };
  const auto message = [this](const std::string& text) {
    if (onError) onError(text);
  };

  // 1-4: input blocked, a remote unit acting, the activation overlay, the banner or the shift.
  if (isInputBlocked && isInputBlocked()) co_return;
  if (remoteActingBanner) {
    inspect(unit);
    co_return;
  }
  if (showActivationOverlay) co_return;
  if (announcingPhase || showingZephynShift) {
    inspect(unit);
    co_return;
  }

  // 5: a spell or item looks for its unit.
  if (state->spellTargetingCard) {
    if (unit && state->isValidSpellTarget(unit)) {
      const CardRef card = state->spellTargetingCard;
      state->cancelSpellTargeting();
      if (card->isItem()) {
        onEquipItem(card, unit);
      } else {
        castSpellWithTarget(card, unit);
      }
    } else if (unit) {
      message("Invalid target");
    } else {
      state->cancelSpellTargeting();
      pendingSocketCastSlot.reset();
      message("Targeting cancelled");
    }
    co_return;
  }

  // 6: a token ability looks for its cell.
  if (state->abilityPlacementUnit) {
    if (state->isValidActivatedAbilityPlacementPosition(position)) {
      executeActivatedAbilityPlacement(position);
    } else {
      state->cancelActivatedAbilityPlacementTargeting();
      _abilityPlacementDiscard.reset();
      message("Ability placement cancelled");
      notifyListeners();
    }
    co_return;
  }

  // 7: a battle ability looks for its unit or cell; with the cost popup open the tap goes on.
  if (state->battleAbilityUnit && !state->abilityCostSelectionOpen) {
    const bool valid = state->isBattleAbilityUnitTargeting ? unit && state->isValidBattleAbilityTarget(unit)
                                                           : state->isValidBattleAbilityPosition(position);
    if (valid) {
      auto ability = executeBattleAbility(position);
      co_await std::move(ability);
    } else {
      state->cancelBattleAbilityTargeting();
      message("Battle ability cancelled");
      notifyListeners();
    }
    co_return;
  }

  // 8: tribute.
  if (state->tributeCard) {
    if (unit && state->isValidTributeTarget(unit)) {
      state->toggleTributeSelection(unit);
      notifyListeners();
    } else if (!unit) {
      cancelTributeSelection();
      message("Tribute selection cancelled");
    }
    co_return;
  }

  // 9: swap.
  if (state->swapTargetingCard) {
    if (unit && state->isValidSwapTarget(unit)) {
      state->toggleSwapSelection(unit);
      if (state->selectedSwapUnits.size() < 2) {
        notifyListeners();
      } else {
        confirmSwapSelection();
      }
    } else if (!unit) {
      state->cancelSwapTargeting();
      message("Swap targeting cancelled");
      notifyListeners();
    }
    co_return;
  }

  // 10: a spell looks for its tile.
  if (state->spellTileTargetingCard) {
    if (state->isValidSpellPlacementPosition(position)) {
      confirmSpellTilePlacement(position);
    } else {
      state->cancelSpellTileTargeting();
      message("Tile targeting cancelled");
      notifyListeners();
    }
    co_return;
  }

  // 11: the set-up places champions and castles.
  if (match.phase == GamePhase::setup) {
    _tasks.spawn(handleSetupTap(position), "UnifiedGameController.setupTap");
    co_return;
  }

  // 12: a cast unit waits for its cell.
  if (pendingPlacementCard) {
    const CardRef card = pendingPlacementCard;
    const CellTapFootprint footprint = cellTapFootprintOf(card);
    Position anchor = position;
    if (!footprint.single() && !cellTapContains(state->deploymentPositions, position)) {
      const std::optional<Position> covering = cellTapCoveringAnchor(state->deploymentPositions, position, footprint);
      if (!covering) {
        message("Not enough room for this unit here");
        co_return;
      }
      anchor = *covering;
    }
    if (const auto error = gameManager->placeUnitAfterCast(card, anchor)) {
      message(*error);
      co_return;
    }
    // The game server takes the card from the hand place it held when it was cast.
    const std::optional<int> handIndex = std::exchange(pendingPlacementHandIndex, std::nullopt);
    broadcastLocalAction(
        handIndex ? GameActionMessage::summon(card->id, *handIndex, anchor.row, anchor.col)
                  : GameActionMessage({.action = "summon", .position = WirePosition(anchor), .cardId = card->id}));
    pendingPlacementCard = nullptr;
    state->awaitingPlacement = false;
    state->deploymentCard = nullptr;
    state->deploymentPositions.clear();
    notifyListeners();
    co_return;
  }

  // 13: a walk runs.
  if (movementAnimator && movementAnimator->isMoving) co_return;

  // The battle phase lets only the unit whose turn it is act.
  const auto notThisUnitsTurn = [this, &match, &message]() {
    if (match.phase != GamePhase::battlePhase || state->selectedUnit() == battleTurnUnit) return false;
    message("Not this unit's turn");
    state->clearSelection();
    selectedElementRect.reset();
    notifyListeners();
    return true;
  };

  // 14: the move display.
  if (state->showMoves && state->selectedUnit()) {
    if (notThisUnitsTurn()) co_return;
    const UnitRef mover = state->selectedUnit();
    const std::vector<Position> reachable = gameManager->getValidMovePositions(mover);
    std::optional<Position> target;
    if (cellTapContains(reachable, position)) {
      target = position;
    } else if (const CellTapFootprint footprint = cellTapFootprintOf(mover->card); !footprint.single()) {
      target = cellTapCoveringAnchor(reachable, position, footprint);
    }
    if (target) {
      // The peer hears of the move as the walk begins (`_moveUnitAnimated` sends it).
      _tapWalkUnit = mover;
      _tapWalkTarget = *target;
      _tasks.spawn(
          [](UnifiedGameController& self, UnitRef walker, Position cell) -> Task<void> {
            auto walk = self._moveUnitAnimated(std::move(walker), cell);
            co_await std::move(walk);
          }(*this, mover, *target),
          "UnifiedGameController.tapWalk");
      co_return;
    }
    message("Cannot move there");
  }

  // 15: the attack display.
  if (state->showAttacks && state->selectedUnit()) {
    if (notThisUnitsTurn()) co_return;
    const UnitRef attacker = state->selectedUnit();
    const std::optional<std::string> manifest = state->selectedManifest;
    std::optional<std::string> defenderId;
    // The attack on a unit is sent as it begins; the one on a tile upgrade once it has landed.
    bool sent = false;
    if (!unit) {
      const Tile* tile = match.getTile(position);
      if (tile && tile->upgrade &&
          cellTapContains(gameManager->getAttackableTileUpgradePositions(attacker), position)) {
        const BattleActionRun running(_battleActionsRunning);
        auto hit = gameManager->attackTileUpgrade(attacker, position);
        const std::optional<std::string> error = co_await std::move(hit);
        if (isDisposed) co_return;
        if (error) {
          message(*error);
        } else {
          defenderId = fmt::format("tile_upgrade_{}_{}", position.row, position.col);
        }
      }
    } else {
      if (manifest && attacker->getAttackRangeForManifest(*manifest) < attacker->minAttackDistanceToUnit(*unit)) {
        message(fmt::format("Target out of {} range", *manifest));
        co_return;
      }
      if (const auto refusal = gameManager->combatExecutor->attackRefusal(*attacker, *unit)) {
        message(*refusal);
        co_return;
      }
      broadcastLocalAction(GameActionMessage::attack(attacker->instanceId, unit->instanceId, manifest),
                           /*beforeItsEffect=*/true);
      sent = true;
      const BattleActionRun running(_battleActionsRunning);
      auto attack = gameManager->attackWithUnitAnimated(attacker, unit, manifest);
      const std::optional<std::string> error = co_await std::move(attack);
      if (isDisposed) co_return;
      if (error) {
        _log().warning(fmt::format("[UnifiedGameController] WARNING: the attack sent was refused here: {}", *error));
        message(*error);
      } else {
        defenderId = unit->instanceId;
      }
    }
    if (defenderId) {
      if (!sent) broadcastLocalAction(GameActionMessage::attack(attacker->instanceId, *defenderId, manifest));
      // The peer keeps an attacker's turn open for a walk that may follow; this turn ends here, so
      // close it there too.
      if (RemotePlayerController::keepsBattleTurnAfterAttack(*gameManager, attacker))
        broadcastLocalAction(GameActionMessage({.action = "skip_battle", .unitId = attacker->instanceId}));
      gameManager->completeBattleAction();
      _closeBattleTurnView();
      notifyListeners();
      co_return;
    }
  }

  // 16: selection.
  if (!unit) {
    state->clearSelection();
    selectedElementRect.reset();
    notifyListeners();
    co_return;
  }
  handleUnitSelection(unit);
}

void UnifiedGameController::onCellSecondaryTap(Position position) {
  if (isDisposed) return;
  state->selectTile(position);
  selectedElementRect.reset();
  notifyListeners();
}

void UnifiedGameController::onSelectedElementPositionChanged(ScreenRect rect) {
  if (isDisposed) return;
  if (selectedElementRect) {
    const ScreenRect& old = *selectedElementRect;
    const auto moved = [](double a, double b) { return std::abs(a - b) > 1.0; };
    const bool changed = moved(old.x, rect.x) || moved(old.y, rect.y) ||
                         moved(old.x + old.width, rect.x + rect.width) ||
                         moved(old.y + old.height, rect.y + rect.height);
    if (!changed) return;
  }
  selectedElementRect = rect;
  notifyListeners();
}

void UnifiedGameController::handleUnitSelection(const UnitRef& unit) {
  if (isDisposed || !unit) return;
  const GameState& match = *gameManager->gameState;
  const Player local = localPlayer();
  if (unit->owner == local) {
    state->selectUnit(unit, false);
    if (match.phase == GamePhase::mainPhase) {
      // A unit with items, activated abilities or a wall's demolition keeps the popup where it is.
      const bool hasActions = unit->hasItemSlots() || ActivatedAbilitySystem::hasActivatedAbilities(*unit) ||
                              unit->card->id == "token_wall";
      if (!hasActions) selectedElementRect.reset();
    } else if (match.phase == GamePhase::battlePhase) {
      if (unit != battleTurnUnit) selectedElementRect.reset();
    } else {
      selectedElementRect.reset();
    }
  } else {
    const UnitVisibilityState seen = match.getUnitVisibilityState(*unit, local);
    if (seen == UnitVisibilityState::visible || seen == UnitVisibilityState::fogged) {
      state->selectUnit(unit, true);
    } else {
      state->clearSelection();
    }
    selectedElementRect.reset();
  }
  notifyListeners();
}

// --- The set-up --------------------------------------------------------------------------------------

Task<void> UnifiedGameController::handleSetupTap(Position position) {
  if (isDisposed || !gameManager->gameState) co_return;
  const Player current = gameManager->gameState->currentPlayer;
  const SetupSubPhase step = gameManager->setupSubPhase();
  if (step == SetupSubPhase::placeChampion) {
    const Position anchor = _resolveSetupAnchor(position, gameManager->getValidChampionPositions(), current, true);
    if (const auto error = gameManager->placeChampionDuringSetup(anchor)) {
      if (onError) onError(*error);
      co_return;
    }
    _playSpot("unit_summon_white");
    broadcastLocalAction(GameActionMessage::placeChampion(anchor.row, anchor.col));
    notifyListeners();
    co_return;
  }
  if (step != SetupSubPhase::placeCastle) co_return;
  const Position anchor = _resolveSetupAnchor(position, gameManager->getValidCastlePositions(), current, false);
  if (const auto error = gameManager->placeCastleDuringSetup(anchor)) {
    if (onError) onError(*error);
    co_return;
  }
  _playSpot("unit_summon_neutral");
  broadcastLocalAction(GameActionMessage::placeCastle(anchor.row, anchor.col));
  notifyListeners();
  // The last castle ends the set-up: the loop starts once, after the relic overlay.
  if (!turnProcessingStarted && gameManager->setupSubPhase() == SetupSubPhase::complete) {
    auto start = startTurnProcessing();
    co_await std::move(start);
  }
}

Position UnifiedGameController::_resolveSetupAnchor(Position tapped, const std::vector<Position>& validAnchors,
                                                    Player player, bool isChampion) const {
  if (cellTapContains(validAnchors, tapped)) return tapped;
  const GameState& match = *gameManager->gameState;
  const CardRef card = isChampion ? match.getPlayerState(player).championCard : match.getCastleCardForPlayer(player);
  const CellTapFootprint footprint = cellTapFootprintOf(card);
  // A single cell is refused by the engine as it is.
  if (footprint.single()) return tapped;
  return cellTapCoveringAnchor(validAnchors, tapped, footprint).value_or(tapped);
}

void UnifiedGameController::onEquipItem(const CardRef& itemCard, const UnitRef& unit) {
  if (isDisposed || !itemCard || !unit) return;
  const std::vector<CardRef>& hand = gameManager->gameState->getCurrentPlayerState().hand;
  const auto found = std::find(hand.begin(), hand.end(), itemCard);
  const int handIndex = found == hand.end() ? -1 : static_cast<int>(found - hand.begin());
  if (const auto error = gameManager->equipItemToUnit(itemCard, unit)) {
    if (onError) onError(*error);
    return;
  }
  broadcastLocalAction(GameActionMessage(
      {.action = "equip_item", .cardIndex = handIndex, .unitId = unit->instanceId, .cardId = itemCard->id}));
  state->clearSelection(true);
  selectedElementRect.reset();
  notifyListeners();
}

}  // namespace zv
