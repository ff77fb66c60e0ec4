/*
 * Provides the looks that the avatar builder's views share: an icon name per slot, a scroll area
 * and a choice chip. The chip keeps two flags, chosen and hovered, which setChosen() and the hover
 * events change and the painting reads. sizeHint() and paintEvent() must agree on font and
 * paddings, or the label no longer fits its pill. A tap does not mark the chip by itself; its
 * owner has to call setChosen().
 */
#include "screens/avatar_builder/widgets/avatar_builder_look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kChoiceChipPadX = 14;
constexpr int kChoiceCheckPx = 16;

}  // namespace

// There is no default case, so a compiler can warn when a new slot is missing here; the last
// return answers for values outside the enum. The results point at string literals and stay valid.
std::string_view AvatarBuilderLook::slotIcon(AvatarSlot slot) {
  switch (slot) {
    case AvatarSlot::background:
      return "wallpaper";
    case AvatarSlot::tail:
      return "pets";
    case AvatarSlot::wings:
      return "flutter_dash";
    case AvatarSlot::back:
      return "backpack";
    case AvatarSlot::bottom:
      return "dry_cleaning";
    case AvatarSlot::shoes:
      return "ice_skating";
    case AvatarSlot::top:
      return "checkroom";
    case AvatarSlot::gloves:
      return "front_hand";
    case AvatarSlot::face:
      return "face";
    case AvatarSlot::eyes:
      return "visibility";
    case AvatarSlot::mouth:
      return "sentiment_satisfied";
    case AvatarSlot::hair:
      return "content_cut";
    case AvatarSlot::hat:
      return "school";
    case AvatarSlot::foreground:
      return "auto_awesome";
    case AvatarSlot::accessory1:
    case AvatarSlot::accessory2:
    case AvatarSlot::accessory3:
      return "diamond";
  }
  return "diamond";
}

QScrollArea* AvatarBuilderLook::scrollArea(QRgb ground, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // Only the bars take the style: a sheet on the area itself would paint its contents too.
  const QString bars = QStringLiteral(
      "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
      "QScrollBar::handle { background: rgba(255, 255, 255, 0.22); border-radius: 3px; min-width: 24px;"
      " min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  scroll->verticalScrollBar()->setStyleSheet(bars);
  scroll->horizontalScrollBar()->setStyleSheet(bars);
  QPalette palette = scroll->viewport()->palette();
  // The viewport paints this colour only because auto-fill is switched on below.
  palette.setColor(QPalette::Window, QColor::fromRgba(ground));
  scroll->viewport()->setPalette(palette);
  scroll->viewport()->setAutoFillBackground(true);
  return scroll;
}

AvatarChoiceChip::AvatarChoiceChip(QString label, QColor chosenColor, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _chosenColor(chosenColor) {
  setAccessibleName(_label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// A chosen chip is 20 px wider for its check mark, so the layout has to be told as well as the
// painting.
void AvatarChoiceChip::setChosen(bool chosen) {
  if (chosen == _chosen) return;
  _chosen = chosen;
  updateGeometry();
  update();
}

// A label 50.3 px wide gives 51 + 28 = 79 px, and chosen 71 + 28 = 99 px. Rounding up keeps the
// text from being cut.
QSize AvatarChoiceChip::sizeHint() const {
  const double text = QFontMetricsF(viewFont(kTextPx, true)).horizontalAdvance(_label);
  const double check = _chosen ? kChoiceCheckPx + 4 : 0;
  return {static_cast<int>(std::ceil(text + check)) + 2 * kChoiceChipPadX, kHeight};
}

void AvatarChoiceChip::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TapArea::enterEvent(event);
}

void AvatarChoiceChip::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TapArea::leaveEvent(event);
}

void AvatarChoiceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1 px outline sharp and inside the widget: a 32 px chip gets a
  // 31 px box and a radius of 15.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  const QColor ink = QColor::fromRgba(AvatarBuilderLook::kInk);
  if (_chosen) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_chosenColor);
  } else {
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    painter.setBrush(_hovered ? QColor(255, 255, 255, 22) : QColor(Qt::transparent));
  }
  painter.drawRoundedRect(box, radius, radius);
  const QFont font = viewFont(kTextPx, true);
  const QFontMetricsF metrics(font);
  // Unchosen text starts at 14. Chosen, the check is centred at 22 and the text starts at 34, the
  // same 16 + 4 that sizeHint() adds.
  double x = kChoiceChipPadX;
  if (_chosen) {
    IconFont::instance().paint(painter, "check", QPointF(x + kChoiceCheckPx / 2.0, height() / 2.0), kChoiceCheckPx,
                               ink);
    x += kChoiceCheckPx + 4;
  }
  painter.setFont(font);
  painter.setPen(_chosen ? ink : QColor::fromRgba(AvatarBuilderLook::kSubtleInk).lighter(115));
  drawBoxedText(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

}  // namespace zv
