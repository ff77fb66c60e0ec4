#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "game/match_view/match_gameplay_state.h"
#include "widgets/tap_area.h"

namespace zv {

// One button of the vision selector: its label in its family's 700 shade while chosen, grey
// otherwise.
class MiniVisionButton final : public TapArea {
 public:
  MiniVisionButton(QString label, QColor selectedColor, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  const QString& label() const { return _label; }
  QColor fillColor() const;
  QColor textColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QColor _selectedColor;
  bool _selected = false;
};

// Whose view of the board a spectator sees: everything, player 1's vision or player 2's. It shows
// nothing outside spectator mode; a tap sets the selection state's vision mode, which also turns
// the action log to that side and repaints the screen.
class SpectatorVisionToggle final : public QWidget {
 public:
  explicit SpectatorVisionToggle(MatchGameplayState& gameplayState, QWidget* parent = nullptr);

  // Re-reads the spectator flag and the mode; the host calls it at each notification.
  void refresh();
  // "All", "P1", "P2", left to right.
  const std::array<MiniVisionButton*, 3>& buttons() const { return _buttons; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOutButtons();

  MatchGameplayState& _gameplayState;
  std::array<MiniVisionButton*, 3> _buttons{};
};

}  // namespace zv
