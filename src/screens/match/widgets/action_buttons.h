#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "game/core/models/equipped_item.h"
#include "models/card_model.h"
#include "widgets/tap_area.h"

namespace zv {

// The pieces the action popups over the match screen are put together from: the two button kinds,
// the Flow cost and socket badges, the item button of the items menu and the manifest button of
// the attack type choice. They show their fields and call their callback on a tap; none keeps
// state but the attack type button's hover.

// What an `ActionButton` shows and does.
struct ActionButtonSpec {
  std::string icon;
  std::optional<QString> label{};
  QColor color;
  bool enabled = true;
  // The white inner border and the higher elevation of MOVE and ATTACK while their display is on.
  bool selected = false;
  bool iconOnly = false;
  bool large = false;
  std::function<void()> onPressed{};
  // Shown on hover only while the button is disabled.
  std::optional<QString> hint{};
};

// The raised button of the popups, in four sizes (small or large, with or without a label).
class ActionButton final : public TapArea {
  Q_OBJECT

 public:
  struct Metrics {
    int height;
    int minWidth;
    int iconSize;
    int sidePadding;
    int radius;
    int labelSize;  // 0: no label
    int gap;
  };
  static Metrics metricsFor(bool large, bool iconOnly, bool hasLabel);

  ActionButton(ActionButtonSpec spec, QWidget* parent = nullptr);

  const ActionButtonSpec& spec() const { return _spec; }
  // The label as drawn: none for an icon-only button.
  QString shownLabel() const;
  // The hover text: the hint of a disabled button, nothing for an enabled one.
  QString shownHint() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ActionButtonSpec _spec;
};

// The flat small button of the compact popups (CANCEL, CLOSE); without an action it is disabled
// and drawn dimmed.
class CompactActionButton final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 24;

  CompactActionButton(std::string icon, QString label, QColor color, std::function<void()> onPressed,
                      QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  QString _label;
  QColor _color;
  std::function<void()> _onPressed;
};

// "<cost> Flow" on a dark blue pill.
class FlowCostBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit FlowCostBadge(int cost, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _cost;
};

// "Socket <n> (Face-Down)" with a memory chip, for the slot (0 to 4) a socketed card lies in.
class SocketBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit SocketBadge(int slotIndex, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _slotIndex;
};

// The emoji of an item in the items menu, by its card's subtype alone (consumable first), then a
// possessed item's ghost, else a box. The main-phase item row tests in another order on purpose.
QString _getItemIcon(const CardModel& card);

// One activatable item of the items menu: its emoji, name, description and activate cost. An item
// the player cannot pay for ignores taps and shows the not-allowed pointer.
class ItemActivationButton final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kWidth = 230;

  ItemActivationButton(EquippedItem item, int cost, bool canAfford, std::function<void()> onTap,
                       QWidget* parent = nullptr);

  bool canAfford() const { return _canAfford; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  EquippedItem _item;
  int _cost;
  bool _canAfford;
  std::function<void()> _onTap;
};

// One manifest of the attack type choice: its icon, name, attack and range. It lights up while the
// pointer is over it; a tap anywhere in it chooses the manifest.
class CompactAttackTypeButton final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 90;
  static constexpr int kMinHeight = 48;

  CompactAttackTypeButton(QString name, std::string icon, QColor color, int atk, int range, std::function<void()> onTap,
                          QWidget* parent = nullptr);

  bool isHovered() const { return _hovered; }
  const QString& name() const { return _name; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  std::string _icon;
  QColor _color;
  int _atk;
  int _range;
  std::function<void()> _onTap;
  bool _hovered = false;
};

}  // namespace zv
