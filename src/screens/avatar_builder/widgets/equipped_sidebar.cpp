/*
 * Shows the avatar's slots as a column of tiles and turns mouse presses on them into changes of
 * the controller. A tile knows nothing of the controller: it tells a tap from a long press and
 * signals it, and the sidebar then selects the slot or takes its item off. State comes back only
 * through refresh(), which hands each tile its selection and item name. The sidebar does not
 * listen to the controller itself, so its owner must call refresh() after a change.
 */
#include "screens/avatar_builder/widgets/equipped_sidebar.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "builders/avatar_builder_controller.h"
#include "screens/avatar_builder/widgets/avatar_builder_look.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kSlotIconPx = 20;
constexpr int kSlotLabelPx = 13;
constexpr int kSlotItemPx = 11;
constexpr int kSlotCloseMarkPx = 14;
constexpr int kSidebarHeadingPx = 14;

}  // namespace

// --- AvatarSlotTile --------------------------------------------------------------------------------

AvatarSlotTile::AvatarSlotTile(AvatarSlot slot, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _slot(slot), _scheduler(scheduler) {
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(toQString(avatarSlotLabel(slot)));
}

// An empty itemName means an empty slot, and also takes the tooltip away. A refresh reaches every
// tile, so the early return saves repainting those that did not change.
void AvatarSlotTile::showSlot(bool selected, QString itemName) {
  if (selected == _selected && itemName == _itemName) return;
  _selected = selected;
  _itemName = std::move(itemName);
  setToolTip(_itemName);
  update();
}

void AvatarSlotTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Both flags start afresh with each press; a _heldLong left from the last one would swallow the
  // next tap.
  _pressed = true;
  _heldLong = false;
  _longPress = Timer::oneShot(_scheduler, kLongPressMs, [this] {
    // A release clears _pressed and cancels the timer, so the signal is sent only while the press
    // lasts. _heldLong is set before it so that the release to come is not taken for a tap.
    if (!_pressed) return;
    _heldLong = true;
    Q_EMIT longPressed();
  });
  event->accept();
}

void AvatarSlotTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) {
    event->ignore();
    return;
  }
  _pressed = false;
  _longPress.cancel();
  event->accept();
  // Qt sends the release here even when the pointer has left the tile, so the position is checked:
  // dragging off before letting go gives up the tap.
  if (!_heldLong && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void AvatarSlotTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void AvatarSlotTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void AvatarSlotTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The sidebar stacks its tiles without spacing, so the 2.5 px above and below leave 5 px between
  // neighbouring boxes.
  const QRectF box = QRectF(rect()).adjusted(6.5, 2.5, -6.5, -2.5);
  if (_selected) {
    painter.setPen(QPen(QColor::fromRgba(material::kDeepPurple), 1.5));
    QColor tint = QColor::fromRgba(material::kDeepPurple);
    tint.setAlphaF(0.3);
    painter.setBrush(tint);
    painter.drawRoundedRect(box, 8, 8);
  } else if (_hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 16));
    painter.drawRoundedRect(box, 8, 8);
  }
  const bool holds = !_itemName.isEmpty();
  const QColor iconInk =
      holds ? QColor::fromRgba(AvatarBuilderLook::kTealAccent) : QColor::fromRgba(AvatarBuilderLook::kFaint);
  const double iconX = box.left() + 8 + kSlotIconPx / 2.0;
  IconFont::instance().paint(painter, AvatarBuilderLook::slotIcon(_slot), QPointF(iconX, height() / 2.0), kSlotIconPx,
                             iconInk);
  // In a tile 200 px wide the box runs from 6.5 to 193.5 and the text starts at 42.5. An empty
  // slot's text may reach 187.5, which is 145 px; a held item gives up 24 px at the right for the
  // close mark and its gaps, which leaves 127. A very narrow tile ends at 0 and not at a negative
  // width.
  const double textLeft = box.left() + 8 + kSlotIconPx + 8;
  const double textRight = box.right() - (holds ? 6 + kSlotCloseMarkPx + 4 : 6);
  const double textWidth = std::max(0.0, textRight - textLeft);
  const QFont labelFont = viewFont(kSlotLabelPx, _selected);
  const QFont itemFont = viewFont(kSlotItemPx);
  const QFontMetricsF labelMetrics(labelFont);
  const QFontMetricsF itemMetrics(itemFont);
  const QString label = toQString(avatarSlotLabel(_slot));
  painter.setFont(labelFont);
  painter.setPen(QColor::fromRgba(AvatarBuilderLook::kInk));
  if (!holds) {
    drawBoxedText(painter, QRectF(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                  labelMetrics.elidedText(label, Qt::ElideRight, textWidth));
    return;
  }
  const double block = labelMetrics.height() + 2 + itemMetrics.height();
  const double top = (height() - block) / 2;
  drawBoxedText(painter, QRectF(textLeft, top, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                labelMetrics.elidedText(label, Qt::ElideRight, textWidth));
  painter.setFont(itemFont);
  painter.setPen(QColor::fromRgba(AvatarBuilderLook::kSubtleInk));
  drawBoxedText(painter, QRectF(textLeft, top + labelMetrics.height() + 2, textWidth, itemMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, itemMetrics.elidedText(_itemName, Qt::ElideRight, textWidth));
  // Centred 13 px in from the box's right edge, inside the 24 px that textRight keeps free.
  IconFont::instance().paint(painter, "close", QPointF(box.right() - 6 - kSlotCloseMarkPx / 2.0, height() / 2.0),
                             kSlotCloseMarkPx, QColor::fromRgba(AvatarBuilderLook::kSubtleInk));
}

// --- EquippedSidebar -------------------------------------------------------------------------------

EquippedSidebar::EquippedSidebar(AvatarBuilderController& controller, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("equippedSidebar"));
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(6);
  auto* heading = new QLabel(QStringLiteral("Equipped"), this);
  heading->setObjectName(QStringLiteral("equippedHeading"));
  heading->setFont(viewFont(kSidebarHeadingPx, true));
  heading->setContentsMargins(14, 0, 0, 0);
  QPalette palette = heading->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(AvatarBuilderLook::kInk));
  heading->setPalette(palette);
  column->addWidget(heading);

  QScrollArea* scroll = AvatarBuilderLook::scrollArea(AvatarBuilderLook::kPanel, this);
  scroll->setObjectName(QStringLiteral("equippedSlots"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the list follow the viewport's width, so that the tiles fill the column.
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 8);
  rows->setSpacing(0);
  for (const AvatarSlot slot : avatarBuilderSlots()) {
    auto* tile = new AvatarSlotTile(slot, scheduler, list);
    connect(tile, &AvatarSlotTile::tapped, this, [this, slot] { _controller.selectSlot(slot); });
    // Holding an empty slot does nothing. The slot is captured by value because the loop variable
    // is gone when the signal comes.
    connect(tile, &AvatarSlotTile::longPressed, this, [this, slot] {
      if (_controller.getEquippedItem(slot) != nullptr) _controller.unequipSlot(slot);
    });
    rows->addWidget(tile);
    _tiles.push_back(tile);
  }
  // Takes up spare height, so that the tiles stay together at the top.
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  refresh();
}

// Null for a slot that avatarBuilderSlots() does not list.
AvatarSlotTile* EquippedSidebar::tile(AvatarSlot slot) const {
  for (AvatarSlotTile* tile : _tiles)
    if (tile->slot() == slot) return tile;
  return nullptr;
}

// A null item becomes an empty name, which the tile paints as a faint icon without a close mark.
void EquippedSidebar::refresh() {
  for (AvatarSlotTile* tile : _tiles) {
    const AvatarItem* item = _controller.getEquippedItem(tile->slot());
    tile->showSlot(tile->slot() == _controller.selectedSlot(), item != nullptr ? toQString(item->name) : QString());
  }
}

void EquippedSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(AvatarBuilderLook::kPanel));
  painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(AvatarBuilderLook::kLine));
}

}  // namespace zv
