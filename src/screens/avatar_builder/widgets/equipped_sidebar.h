#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "core/async/scheduler.h"
#include "models/avatar_enums.h"

class QMouseEvent;
class QVBoxLayout;

namespace zv {

class AvatarBuilderController;

// One slot of the sidebar: its icon, its label and the name of what it holds, with a close mark
// while it holds something. A tap asks to select the slot; holding it down for a long press asks
// to empty it, and then no tap follows.
class AvatarSlotTile final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 52;
  // How long a press lasts before it counts as a long one.
  static constexpr std::int64_t kLongPressMs = 500;

  AvatarSlotTile(AvatarSlot slot, Scheduler& scheduler, QWidget* parent = nullptr);

  AvatarSlot slot() const { return _slot; }
  // The name of the item the slot holds, empty for none.
  void showSlot(bool selected, QString itemName);
  bool isSelected() const { return _selected; }
  const QString& itemName() const { return _itemName; }

 Q_SIGNALS:
  void tapped();
  void longPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AvatarSlot _slot;
  Scheduler& _scheduler;
  bool _selected = false;
  QString _itemName;
  bool _hovered = false;
  bool _pressed = false;
  bool _heldLong = false;
  Timer _longPress;
};

// The list of every slot beside the paper doll, under the heading "Equipped": each tile shows what
// its slot holds, the chosen slot's tile tinted. A tap selects the slot; a long press empties a
// slot that holds something.
class EquippedSidebar final : public QWidget {
 public:
  static constexpr int kWidth = 160;

  EquippedSidebar(AvatarBuilderController& controller, Scheduler& scheduler, QWidget* parent = nullptr);

  // Reads the controller again.
  void refresh();
  const std::vector<AvatarSlotTile*>& tiles() const { return _tiles; }
  AvatarSlotTile* tile(AvatarSlot slot) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AvatarBuilderController& _controller;
  std::vector<AvatarSlotTile*> _tiles;
};

}  // namespace zv
