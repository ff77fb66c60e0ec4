#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <string>

#include "models/card_model.h"
#include "widgets/window_cover.h"

namespace zv {

class PlayerState;

// Asks into which of the acting side's five Zephyn Socket slots a hand card goes: the card with its
// socket kind and cost, then the five slots, empty ones to click and occupied ones greyed with the
// card that holds them. It only reports the slot; face up or face down is the opener's business,
// and so is closing it after a choice. "Cancel", Escape or a tap beside the panel close it without
// one.
class SocketSlotSelectionDialog final : public WindowCover {
  Q_OBJECT

 public:
  static constexpr double kContentWidth = 400;
  static constexpr double kPadding = 24;
  static constexpr double kWidth = kContentWidth + 2 * kPadding;

  // Opens the dialog over the window of `context` and returns at once. A chosen slot closes the
  // dialog first and then reaches `onSelect`. The player outlives the dialog, which deletes itself
  // once closed.
  static SocketSlotSelectionDialog* show(QWidget* context, const CardModel& card, const PlayerState& playerState,
                                         std::function<void(int slot)> onSelect);

  SocketSlotSelectionDialog(QWidget* window, CardModel card, const PlayerState& playerState,
                            std::function<void(int slot)> onSelect);

  // "Trigger Socket", "Continuous Socket", or "Card" without a socket configuration; its icon.
  static QString socketKindText(const CardModel& card);
  static std::string socketKindIcon(const CardModel& card);
  QColor karmaColor() const;
  // Exactly the empty slots can be chosen.
  bool isSlotSelectable(int slot) const;
  // The row of slot `slot` (0 to 4), and the Cancel action, in the dialog's coordinates.
  QRectF slotRowRect(int slot) const;
  QRectF cancelRect() const;
  QRectF panelRect() const;
  // Closes without a choice.
  void dismiss();

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void relayout() override;
  double panelHeight() const;
  double slotsTop() const;

  CardModel _card;
  const PlayerState& _player;
  std::function<void(int slot)> _onSelect;
  bool _dismissed = false;
  QTransform _transform;
};

}  // namespace zv
