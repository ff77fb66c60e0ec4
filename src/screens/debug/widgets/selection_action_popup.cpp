/*
 * Picks the popup that fits the current selection and keeps it placed by that selection. The
 * chooser reads the gameplay state and names one kind of popup, or none, and build turns the kind
 * into a widget. The layer is registered with the screen body, makes its popup afresh at each
 * controllerChanged signal, and works out its own rectangle from the anchor, the body and the
 * occupied cells.
 */
#include "screens/debug/widgets/selection_action_popup.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/debug/debug_gameplay_state.h"
#include "screens/debug/widgets/selection_popup_frame.h"
#include "screens/debug/widgets/unified_game_screen_body.h"

namespace zv {

// --- The chooser ------------------------------------------------------------------------------------

SelectionActionPopup::SelectionActionPopup(DebugGameplayState& state, SelectionPopupCallbacks callbacks)
    : state(state), callbacks(std::move(callbacks)) {}

// The first rule that matches wins: a selected unit hides a selected hand card, and a hand card
// hides a socketed one. The enemy readout is tested before the turn, so it is the one popup that
// can appear while the other side plays.
SelectionPopupKind SelectionActionPopup::choose() const {
  const GameState* game = state.gameManager.gameState.get();
  if (game == nullptr || state.spectatorMode) return SelectionPopupKind::none;
  // A battle ability aimed on the board has the board to itself; its cost choice shows here.
  if (state.battleAbilityUnit != nullptr && !state.abilityCostSelectionOpen) return SelectionPopupKind::none;
  const bool humanTurn = game->currentPlayer == state.humanPlayer;
  const UnitRef unit = state.selectedUnit();
  if (unit != nullptr) {
    if (state.isEnemy) return SelectionPopupKind::enemyReadout;
    return humanTurn ? SelectionPopupKind::unit : SelectionPopupKind::none;
  }
  if (!humanTurn) return SelectionPopupKind::none;
  if (state.selectedCard() != nullptr) return SelectionPopupKind::handCard;
  if (state.socketCastSlotIndex.has_value()) return SelectionPopupKind::socketedCard;
  return SelectionPopupKind::none;
}

QWidget* SelectionActionPopup::build(QWidget* context) const {
  const SelectionPopupBuilders builders(state, callbacks);
  switch (choose()) {
    case SelectionPopupKind::none:
      break;
    case SelectionPopupKind::enemyReadout:
      return builders.buildEnemyUnitPopup(state.selectedUnit());
    case SelectionPopupKind::unit:
      return builders.buildUnitActionPopup(state.selectedUnit());
    case SelectionPopupKind::handCard: {
      const CardRef card = state.selectedCard();
      return builders.buildCardActionPopup(context, *card);
    }
    case SelectionPopupKind::socketedCard:
      return builders.buildSocketedCardActionPopup();
  }
  return emptyPopupElement();
}

// --- The layer ----------------------------------------------------------------------------------------

void SelectionPopupLayer::install(UnifiedGameScreenBody& body, DebugGameplayState& state, SelectionPopupWiring wiring) {
  // Shared by build, which fills it, and place, which reads it. Because it is a QPointer, place
  // answers with an empty rectangle before the layer is made and after it is deleted.
  auto layer = std::make_shared<QPointer<SelectionPopupLayer>>();
  MatchLayerPart part;
  part.build = [&body, &state, wiring = std::move(wiring), layer](QWidget* parent) -> QWidget* {
    auto* made = new SelectionPopupLayer(body, state, wiring, parent);
    *layer = made;
    return made;
  };
  part.place = [layer](QSize) { return *layer != nullptr ? (*layer)->wantedGeometry() : QRect(); };
  body.setLayer(MatchLayer::selectionPopup, std::move(part));
}

SelectionPopupLayer::SelectionPopupLayer(UnifiedGameScreenBody& body, DebugGameplayState& state,
                                         SelectionPopupWiring wiring, QWidget* parent)
    : QWidget(parent), _body(body), _state(state), _wiring(std::move(wiring)) {
  setObjectName(QStringLiteral("selectionPopupLayer"));
  setAttribute(Qt::WA_TranslucentBackground);
  SelectionPopupCallbacks& callbacks = _wiring.callbacks;
  if (!callbacks.afterFrame) {
    // The guarded pointer lets this callback outlive the body; a step handed over after that is
    // dropped.
    callbacks.afterFrame = [target = QPointer<UnifiedGameScreenBody>(&body)](std::function<void()> step) {
      if (target != nullptr) target->afterFrame(std::move(step));
    };
  }
  // One map serves the layer for its whole life, so what the popups record in it lasts through
  // their rebuilds.
  if (callbacks.popupLineTimes == nullptr)
    callbacks.popupLineTimes = std::make_shared<std::map<std::string, std::int64_t>>();
  connect(&body, &UnifiedGameScreenBody::controllerChanged, this, &SelectionPopupLayer::rebuild);
  rebuild();
}

QRect SelectionPopupLayer::wantedGeometry() const {
  if (_popup == nullptr || isEmptyPopupElement(_popup)) return {};
  const std::optional<QRect> anchor = _wiring.anchor ? _wiring.anchor() : std::nullopt;
  if (!anchor) return {};
  QWidget* window = _body.window();
  // The anchor comes in window coordinates. mapFrom needs an ancestor of the body, so when the
  // body is itself the window the point is used as it stands.
  const QRect inBody(window != &_body ? _body.mapFrom(window, anchor->topLeft()) : anchor->topLeft(), anchor->size());
  const GameState* game = _state.gameManager.gameState.get();
  const QPoint topLeft = selectionPopupTopLeft(SelectionPopupPlacement{
      .screen = _body.size(),
      .anchor = inBody,
      .actionPanelWidth = _body.effectiveActionPanelWidth(),
      .settings = &_body.settings(),
      .occupiedCells =
          game != nullptr ? selectionPopupOccupiedCells(*game, _state.visionPlayer()) : std::vector<Position>{},
  });
  // The layer starts further up and left by the frame's shadow margin. For a corner at (100, 60)
  // and a margin of 12 it starts at (88, 48), which leaves the frame's own corner at (100, 60).
  const auto* frame = qobject_cast<const SelectionPopupFrame*>(_popup.data());
  const int margin = frame != nullptr ? frame->shadowMargin() : 0;
  return QRect(topLeft - QPoint(margin, margin), _popup->sizeHint());
}

void SelectionPopupLayer::rebuild() {
  // The popup may be rebuilt from one of its own buttons, so the old one goes once that has returned.
  if (_popup != nullptr) {
    _popup->hide();
    _popup->deleteLater();
  }
  _popup = SelectionActionPopup(_state, _wiring.callbacks).build(this);
  _popup->setParent(this);
  _popup->move(0, 0);
  _popup->show();
  // Asked for only after _popup has been replaced, since the answer depends on the new popup's
  // kind and size hint. An empty answer shrinks the layer to nothing.
  const QRect wanted = wantedGeometry();
  setGeometry(wanted);
  _popup->resize(wanted.size());
}

}  // namespace zv
