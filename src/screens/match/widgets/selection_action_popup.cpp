/*
 * Turns the player's current selection into an action popup and keeps it on screen by its anchor.
 * SelectionActionPopup picks the kind of popup from the match state and has it built;
 * SelectionPopupLayer owns the result and repeats this whenever the body reports a controller
 * change. A fresh popup is built each time, and its text description is compared with that of the
 * standing one, so that only a difference swaps the widget. Either way the layer is then placed
 * again, which also holds or releases the board's glows.
 */
#include "screens/match/widgets/selection_action_popup.h"

#include <QLabel>

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/selection_popup_frame.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "vfx/painting/unit_overlay_renderer.h"
#include "widgets/selected_glow.h"

namespace zv {

// --- The chooser ------------------------------------------------------------------------------------

SelectionActionPopup::SelectionActionPopup(MatchGameplayState& state, SelectionPopupCallbacks callbacks)
    : state(state), callbacks(std::move(callbacks)) {}

// The order of the tests decides: a selected unit wins over a hand card, and a hand card over a
// socket slot. An enemy unit is tested before the turn, so its readout shows in the opponent's
// turn as well, while an own unit or a card then gives none.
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
      // choose() has just found this card to be non-null, which the dereference below depends on.
      const CardRef card = state.selectedCard();
      return builders.buildCardActionPopup(context, *card);
    }
    case SelectionPopupKind::socketedCard:
      return builders.buildSocketedCardActionPopup();
  }
  // Having nothing to show still yields a widget, so rebuild() can parent, move and show the
  // result without a null check.
  return emptyPopupElement();
}

// --- What a popup shows -------------------------------------------------------------------------------

namespace {

std::string popupPieceText(const QString& text) { return text.toStdString(); }

// One line per piece of the popup, in the order of its widgets: their kind, size, texts, colours
// and whether they act. Two popups with equal lines look and act alike.
void describePopupPiece(const QWidget& piece, std::string& out) {
  // The hint stands in for the actual size, because a popup is described before it is placed and
  // resized.
  const QSize hint = piece.sizeHint();
  out += fmt::format("{}|{}|{}x{}|{}|{}", piece.metaObject()->className(), piece.objectName().toStdString(),
                     hint.width(), hint.height(), piece.isEnabled(), popupPieceText(piece.toolTip()));
  // Only the first cast that matches adds its fields. A widget type with state of its own needs a
  // branch here: without one, a change in that state alone leaves the description equal, and
  // rebuild() keeps the old widget on screen.
  if (const auto* button = qobject_cast<const ActionButton*>(&piece)) {
    const ActionButtonSpec& spec = button->spec();
    out += fmt::format("|{}|{}|{}|{}|{}|{}|{}|{}", spec.icon, popupPieceText(button->shownLabel()),
                       popupPieceText(button->shownHint()), spec.color.rgba(), spec.enabled, spec.selected,
                       spec.iconOnly, spec.large);
  } else if (const auto* compact = qobject_cast<const CompactActionButton*>(&piece)) {
    out += "|" + popupPieceText(compact->label());
  } else if (const auto* badge = qobject_cast<const FlowCostBadge*>(&piece)) {
    out += "|" + popupPieceText(badge->text());
  } else if (const auto* socket = qobject_cast<const SocketBadge*>(&piece)) {
    out += "|" + popupPieceText(socket->text());
  } else if (const auto* frame = qobject_cast<const SelectionPopupFrame*>(&piece)) {
    out += fmt::format("|{}|{}|{}", static_cast<int>(frame->kind()), popupPieceText(frame->title()),
                       frame->accent().rgba());
  } else if (const auto* banner = qobject_cast<const SelectionPopupBanner*>(&piece)) {
    out += "|" + popupPieceText(banner->text());
  } else if (const auto* manifest = qobject_cast<const CompactAttackTypeButton*>(&piece)) {
    out += "|" + popupPieceText(manifest->name());
  } else if (const auto* item = qobject_cast<const ItemActivationButton*>(&piece)) {
    out += fmt::format("|{}", item->canAfford());
  } else if (const auto* label = qobject_cast<const QLabel*>(&piece)) {
    out += fmt::format("|{}|{}", popupPieceText(label->text()), label->palette().color(QPalette::WindowText).rgba());
  }
  out += "\n";
}

}  // namespace

std::string describeSelectionPopup(const QWidget* popup) {
  std::string out;
  if (popup == nullptr) return out;
  describePopupPiece(*popup, out);
  for (const QWidget* piece : popup->findChildren<QWidget*>()) describePopupPiece(*piece, out);
  return out;
}

// Names what the popup acts on, since two popups can look alike yet belong to different units or
// cards. Units go in by instance id and the card by its address, so two separate card objects with
// equal contents count as different. With nothing selected and no battle units the text is
// "|0x0|-1||".
std::string selectionPopupSubject(const MatchGameplayState& state) {
  const UnitRef unit = state.selectedUnit();
  const CardRef card = state.selectedCard();
  return fmt::format("{}|{}|{}|{}|{}", unit != nullptr ? unit->instanceId : std::string(),
                     static_cast<const void*>(card.get()), state.socketCastSlotIndex.value_or(-1),
                     state.battleTurnUnit != nullptr ? state.battleTurnUnit->instanceId : std::string(),
                     state.battleAbilityUnit != nullptr ? state.battleAbilityUnit->instanceId : std::string());
}

// --- The layer ----------------------------------------------------------------------------------------

void SelectionPopupLayer::install(UnifiedGameScreenBody& body, MatchGameplayState& state, SelectionPopupWiring wiring) {
  // Both callbacks share this pointer, so that place finds the layer the last build made. It turns
  // null when that widget is deleted, and place then answers with an empty rectangle.
  auto layer = std::make_shared<QPointer<SelectionPopupLayer>>();
  MatchLayerPart part;
  // The body and the state are held by reference and must outlive the part. The wiring is copied
  // into each layer, not moved, so build can run more than once.
  part.build = [&body, &state, wiring = std::move(wiring), layer](QWidget* parent) -> QWidget* {
    auto* made = new SelectionPopupLayer(body, state, wiring, parent);
    *layer = made;
    return made;
  };
  part.place = [layer](QSize) { return *layer != nullptr ? (*layer)->wantedGeometry() : QRect(); };
  body.setLayer(MatchLayer::selectionPopup, std::move(part));
}

SelectionPopupLayer::SelectionPopupLayer(UnifiedGameScreenBody& body, MatchGameplayState& state,
                                         SelectionPopupWiring wiring, QWidget* parent)
    : QWidget(parent), _body(body), _state(state), _wiring(std::move(wiring)) {
  setObjectName(QStringLiteral("selectionPopupLayer"));
  setAttribute(Qt::WA_TranslucentBackground);
  SelectionPopupCallbacks& callbacks = _wiring.callbacks;
  if (!callbacks.afterFrame) {
    callbacks.afterFrame = [target = QPointer<UnifiedGameScreenBody>(&body)](std::function<void()> step) {
      if (target != nullptr) target->afterFrame(std::move(step));
    };
  }
  // The popups of this layer share one map, because copying the callbacks copies just the pointer;
  // an entry made by one popup is still there after a rebuild.
  if (callbacks.popupLineTimes == nullptr)
    callbacks.popupLineTimes = std::make_shared<std::map<std::string, std::int64_t>>();
  connect(&body, &UnifiedGameScreenBody::controllerChanged, this, &SelectionPopupLayer::rebuild);
  rebuild();
}

// The rectangle is in the body's coordinates. It is empty when there is nothing to show or no
// anchor, and both place() and holdGlows() depend on that.
QRect SelectionPopupLayer::wantedGeometry() const {
  if (_popup == nullptr || isEmptyPopupElement(_popup)) return {};
  const std::optional<QRect> anchor = _wiring.anchor ? _wiring.anchor() : std::nullopt;
  if (!anchor) return {};
  QWidget* window = _body.window();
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
  const auto* frame = qobject_cast<const SelectionPopupFrame*>(_popup.data());
  const int margin = frame != nullptr ? frame->shadowMargin() : 0;
  // The layer starts a shadow margin up and left of the chosen point: with a margin of 12 and a
  // point of (300, 200) it starts at (288, 188).
  return QRect(topLeft - QPoint(margin, margin), _popup->sizeHint());
}

void SelectionPopupLayer::rebuild() {
  QWidget* next = SelectionActionPopup(_state, _wiring.callbacks).build(this);
  std::string look = selectionPopupSubject(_state) + "\n" + describeSelectionPopup(next);
  if (_popup != nullptr && look == _look) {
    // The same popup for the same selection: the one on screen stays, with the pointer over it,
    // and only follows its anchor. Hiding it would hand the widgets under the pointer a leave.
    delete next;
    place();
    return;
  }
  ++_builds;
  _look = std::move(look);
  QPointer<QWidget> previous = _popup;
  _popup = next;
  // Reparenting hides a widget, so show() has to come later; placing in between lets the popup
  // appear at its final position and size.
  _popup->setParent(this);
  _popup->move(0, 0);
  place();
  _popup->show();
  // The popup may be replaced from one of its own buttons, so the old one goes once that has
  // returned; the new one stands first, so the layer never shows nothing in between.
  if (previous != nullptr) {
    previous->hide();
    previous->deleteLater();
  }
}

void SelectionPopupLayer::place() {
  const QRect wanted = wantedGeometry();
  // An empty rectangle shrinks the layer and the popup to nothing, so neither needs hiding.
  if (geometry() != wanted) setGeometry(wanted);
  if (_popup != nullptr && _popup->size() != wanted.size()) _popup->resize(wanted.size());
  holdGlows();
}

// While a popup waits for the player the selection's glows and the units' overlays hold still: the
// board's layers and the popup over them would otherwise be drawn again at every frame of their
// pulses while the player decides, and a screen that waits should draw nothing.
void SelectionPopupLayer::holdGlows() {
  // The hold is set either way on each call, so the glows move again once the popup is gone or has
  // lost its anchor. Glows and boards are looked up afresh, which takes in those created since the
  // last call.
  const bool standing = _popup != nullptr && !wantedGeometry().isEmpty();
  for (SelectedGlow* glow : _body.findChildren<SelectedGlow*>()) glow->setHeld(standing);
  for (GameBoardWidget* board : _body.findChildren<GameBoardWidget*>())
    if (UnitOverlayRenderer* overlays = board->overlayLayer()) overlays->setHeld(standing);
}

}  // namespace zv
