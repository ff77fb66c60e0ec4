/*
 * Paints a tappable button with a bold label and an optional icon before it, centred together in a
 * rounded box in one of three styles. The setters store what changed and ask for a repaint, and
 * those that alter the measured content also tell the layout. Whether the button is enabled is
 * kept only as the base class's tappable state, which painting reads too. Measuring and painting
 * use the same font, padding and icon size, so a button given its size hint has room for its icon
 * and whole label.
 */
#include "widgets/host_panel_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kHostButtonDisabledFill = 0xFF3A3A3A;
constexpr QRgb kHostButtonDisabledInk = 0xFF8A8A8A;
constexpr double kHostButtonRadius = 8;
constexpr double kHostButtonIconGap = 4;
constexpr double kHostButtonPadding = 8;
constexpr double kHostButtonIconScale = 1.2;

}  // namespace

HostPanelButton::HostPanelButton(QString label, std::string icon, QColor color, Style style, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _icon(std::move(icon)), _color(color), _style(style) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(_label);
}

void HostPanelButton::setLabel(const QString& label) {
  if (label == _label) return;
  _label = label;
  setAccessibleName(_label);
  // The size hint is measured from the label, so without this a layout would keep the old width.
  updateGeometry();
  update();
}

void HostPanelButton::setIcon(std::string icon) {
  if (icon == _icon) return;
  _icon = std::move(icon);
  updateGeometry();
  update();
}

void HostPanelButton::setColor(QColor color) {
  _color = color;
  update();
}

void HostPanelButton::setButtonEnabled(bool enabled) {
  if (enabled == isTappable()) return;
  setTappable(enabled);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void HostPanelButton::setTextSize(double pixels) {
  if (pixels == _textSize) return;
  _textSize = pixels;
  updateGeometry();
  update();
}

void HostPanelButton::setIconSize(std::optional<double> pixels) {
  // An unset size differs from every set one, so going back to none is seen as a change.
  if (pixels == _iconSize) return;
  _iconSize = pixels;
  updateGeometry();
  update();
}

// With the default label size of 13 the icon is 15.6 pixels.
double HostPanelButton::iconPixels() const { return _iconSize.value_or(_textSize * kHostButtonIconScale); }

QSize HostPanelButton::sizeHint() const {
  const QFontMetricsF metrics(weightedFont(_textSize, QFont::Bold));
  // The extra 8 outweighs the pixel that painting loses to its inset: a 60 pixel label without an
  // icon asks for 84, and painting then has 83 - 16 = 67 for it.
  double width = metrics.horizontalAdvance(_label) + 2 * kHostButtonPadding + 8;
  if (!_icon.empty()) width += iconPixels() + kHostButtonIconGap;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 16))};
}

// A zero width lets a layout squeeze the button below its hint; painting then drops the icon first
// and shortens the label next.
QSize HostPanelButton::minimumSizeHint() const { return {0, sizeHint().height()}; }

void HostPanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isTappable();
  // The inset keeps nearly all of the outline, which is drawn half outside the box, within the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor ink = Qt::white;
  switch (_style) {
    case Style::filled:
      painter.setPen(Qt::NoPen);
      painter.setBrush(enabled ? _color : QColor::fromRgba(kHostButtonDisabledFill));
      if (enabled && isPressed()) painter.setBrush(_color.darker(120));
      painter.drawRoundedRect(box, kHostButtonRadius, kHostButtonRadius);
      if (!enabled) ink = QColor::fromRgba(kHostButtonDisabledInk);
      break;
    case Style::outlined:
      painter.setPen(QPen(enabled ? _color : QColor::fromRgba(kHostButtonDisabledInk), 1.2));
      // When disabled, only the border and the ink turn grey; the faint fill keeps the button's
      // own colour.
      painter.setBrush(withAlpha(_color, isPressed() ? 0.25 : 0.08));
      painter.drawRoundedRect(box, kHostButtonRadius, kHostButtonRadius);
      ink = enabled ? _color : QColor::fromRgba(kHostButtonDisabledInk);
      break;
    case Style::text:
      if (isPressed()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(_color, 0.15));
        painter.drawRoundedRect(box, kHostButtonRadius, kHostButtonRadius);
      }
      ink = enabled ? _color : QColor::fromRgba(kHostButtonDisabledInk);
      break;
  }

  const QFont font = weightedFont(_textSize, QFont::Bold);
  const QFontMetricsF metrics(font);
  // A button too narrow for its icon and its whole label keeps the label.
  const double room = std::max(0.0, box.width() - 2 * kHostButtonPadding);
  // A 60 pixel label at the default size needs 60 + 15.6 + 4 = 79.6, so a widget 97 wide (room 80)
  // keeps the icon and one 96 wide (room 79) drops it.
  const bool withIcon = !_icon.empty() && metrics.horizontalAdvance(_label) + iconPixels() + kHostButtonIconGap <= room;
  const double iconSize = withIcon ? iconPixels() : 0;
  const double gap = withIcon ? kHostButtonIconGap : 0;
  const double available = std::max(0.0, room - iconSize - gap);
  const QString text = metrics.elidedText(_label, Qt::ElideRight, available);
  const double contentWidth = iconSize + gap + metrics.horizontalAdvance(text);
  const double left = box.center().x() - contentWidth / 2;
  if (withIcon)
    IconFont::instance().paint(painter, _icon, QPointF(left + iconSize / 2, box.center().y()), iconSize, ink);
  painter.setFont(font);
  painter.setPen(ink);
  // The spare pixel is slack for rounding between measured and drawn text; being left-aligned, the
  // text does not move for it.
  drawBoxedText(painter, QRectF(left + iconSize + gap, box.top(), contentWidth - iconSize - gap + 1, box.height()),
                Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace zv
