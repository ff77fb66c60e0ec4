#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "screens/match/widgets/selection_popup_builders.h"

namespace zv {

class MatchGameplayState;
class SelectionPopupFrame;
class UnifiedGameScreenBody;

// Which popup the selection calls for.
enum class SelectionPopupKind { none, enemyReadout, unit, handCard, socketedCard };

// The small panel of actions next to what the human player has selected: one of their units, a
// hand card or a socketed card, or a read-out of a selected enemy. It decides from the selection
// and the match which popup applies and builds it afresh each time; every action goes to a
// callback, and sub-menus only switch flags of the selection state.
class SelectionActionPopup {
 public:
  SelectionActionPopup(MatchGameplayState& state, SelectionPopupCallbacks callbacks);

  SelectionPopupKind choose() const;
  // The popup, or the empty element. Dialogs open over the window of `context`.
  QWidget* build(QWidget* context) const;

  MatchGameplayState& state;
  SelectionPopupCallbacks callbacks;
};

// The popup's callbacks as the screen body wires them, and where its anchor stands.
struct SelectionPopupWiring {
  SelectionPopupCallbacks callbacks;
  // The selected element's rectangle in window coordinates; unset: no popup.
  std::function<std::optional<QRect>()> anchor;
};

// Every piece of a popup as text (kind, size, texts, colours, enabled): equal texts mean the
// popups look and act alike. Empty for none.
std::string describeSelectionPopup(const QWidget* popup);
// Whom a popup serves: the selected unit, hand card and socket slot, and the battle turn.
std::string selectionPopupSubject(const MatchGameplayState& state);

// Layer 9 of the match screen: the popup placed next to its anchor, worked out again at every
// refresh of the body. A popup that would look and act as the one shown keeps the one shown, so
// the pointer over it gets no leave; a different one replaces it in place. It covers only the
// popup, so the board around it takes taps.
class SelectionPopupLayer final : public QWidget {
  Q_OBJECT

 public:
  // Fills the body's popup layer; the state outlives the body.
  static void install(UnifiedGameScreenBody& body, MatchGameplayState& state, SelectionPopupWiring wiring);

  SelectionPopupLayer(UnifiedGameScreenBody& body, MatchGameplayState& state, SelectionPopupWiring wiring,
                      QWidget* parent);

  // The popup shown now; null or the empty element when none applies.
  QWidget* popup() const { return _popup; }
  // Where the layer stands in the body: the placed popup with its shadow margin.
  QRect wantedGeometry() const;
  void rebuild();
  // How many popups the layer has shown: a refresh that keeps the popup counts none.
  int builds() const { return _builds; }

 private:
  void place();
  void holdGlows();

  UnifiedGameScreenBody& _body;
  MatchGameplayState& _state;
  SelectionPopupWiring _wiring;
  QPointer<QWidget> _popup;
  std::string _look;
  int _builds = 0;
};

}  // namespace zv
