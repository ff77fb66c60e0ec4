#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "core/async/scheduler.h"
#include "models/card_model.h"

namespace zv {

// One card of a browsing grid: the shared card face at the tile's size, a "<count>/<limit>" badge
// while the deck holds the card, and a strip saying what a click does while the pointer is over
// it. The host decides the count, the limit and what each gesture does (the deck builder adds the
// card, the world map's overlays their own thing); the tile checks no limit itself.
class CardTile final : public QWidget {
  Q_OBJECT

 public:
  // How long a press is held before it counts as a long press rather than a tap.
  static constexpr std::int64_t kLongPressMs = 500;
  // How far a held press may drift before it is neither a tap nor a long press.
  static constexpr int kTouchSlop = 18;

  // Long presses are timed on `scheduler`.
  CardTile(CardRef card, std::int64_t count, std::int64_t copyLimit, Scheduler& scheduler, QWidget* parent = nullptr);

  const CardRef& card() const { return _card; }
  std::int64_t count() const { return _count; }
  std::int64_t copyLimit() const { return _copyLimit; }
  void setCount(std::int64_t count, std::int64_t copyLimit);

  bool isAtLimit() const { return _count >= _copyLimit; }
  bool isHovered() const { return _hovered; }
  // "<count>/<limit>" while the count is above 0, else empty (no badge).
  QString badgeText() const;
  QColor badgeColor() const;
  // "Max copies" at the limit, "Click to add" otherwise, or what the host set in their place;
  // drawn only while hovered.
  QString hoverText() const;
  // For a host whose click does something other than add the card: the strip says that instead.
  void setHoverText(QString text);

 Q_SIGNALS:
  void tapped();
  void secondaryTapped();
  void longPressed();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setHovered(bool hovered);
  void cancelPress();

  CardRef _card;
  std::int64_t _count;
  std::int64_t _copyLimit;
  Scheduler& _scheduler;
  bool _hovered = false;
  std::optional<QString> _hoverText;
  // A left press in progress: where it began, and its long-press timer.
  bool _pressing = false;
  bool _secondaryPressing = false;
  QPoint _pressAt;
  Timer _longPress;
  // The card face as last painted, kept until the tile's size changes.
  QPixmap _face;
};

}  // namespace zv
