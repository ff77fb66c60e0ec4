#include "screens/world/widgets/world_hud.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

#include "widgets/painting/icon_font.h"

namespace zv::world {

namespace {

// The light ink of every control; the pressed look darkens the fill a little.
constexpr QRgb kWorldHudInk = 0xF2FFFFFF;
constexpr QRgb kWorldHintInk = 0xDDFFFFFF;
constexpr QRgb kWorldHintFill = 0x99000000;
constexpr QRgb kWorldHudRim = 0x33FFFFFF;
constexpr int kButtonSidePadding = 12;
constexpr int kButtonIconGap = 6;
constexpr int kHintSidePadding = 12;
constexpr int kHintHeight = 26;

}  // namespace

QFont worldHudFont(int pixelSize, int weight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

WorldHudButton::WorldHudButton(std::string iconName, QString text, QWidget* parent)
    : TapArea(parent), _iconName(std::move(iconName)), _text(std::move(text)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  resize(sizeHint());
}

void WorldHudButton::setText(const QString& text) {
  if (_text == text) return;
  _text = text;
  resize(sizeHint());
  updateGeometry();
  update();
}

void WorldHudButton::setFill(const QColor& fill) {
  if (_fill == fill) return;
  _fill = fill;
  update();
}

QSize WorldHudButton::sizeHint() const {
  if (_text.isEmpty()) return {kHeight, kHeight};
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize, QFont::DemiBold));
  const double width =
      kButtonSidePadding + kIconSize + kButtonIconGap + metrics.horizontalAdvance(_text) + kButtonSidePadding;
  return {static_cast<int>(std::ceil(width)), kHeight};
}

void WorldHudButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2.0;
  QColor fill = _fill;
  if (isPressed())
    fill = fill.darker(125);
  else if (underMouse())
    fill.setAlphaF(std::min(1.0, fill.alphaF() + 0.12));
  painter.setPen(QPen(QColor::fromRgba(kWorldHudRim), 1.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);

  const QColor ink = QColor::fromRgba(kWorldHudInk);
  if (_text.isEmpty()) {
    IconFont::instance().paint(painter, _iconName, box.center(), kIconSize + 2, ink);
    return;
  }
  const double iconCentreX = kButtonSidePadding + kIconSize / 2.0;
  IconFont::instance().paint(painter, _iconName, {iconCentreX, box.center().y()}, kIconSize, ink);
  painter.setFont(worldHudFont(kTextPixelSize, QFont::DemiBold));
  painter.setPen(ink);
  const QRectF textBox(kButtonSidePadding + kIconSize + kButtonIconGap, 0, width(), height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, _text);
}

WorldHint::WorldHint(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
}

void WorldHint::setText(const QString& text) {
  if (_text == text) return;
  _text = text;
  resize(sizeHint());
  updateGeometry();
  update();
}

QSize WorldHint::sizeHint() const {
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text) + 2 * kHintSidePadding)), kHintHeight};
}

void WorldHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kWorldHintFill));
  painter.drawRoundedRect(box, 8, 8);
  painter.setFont(worldHudFont(kTextPixelSize));
  painter.setPen(QColor::fromRgba(kWorldHintInk));
  painter.drawText(box, Qt::AlignCenter, _text);
}

}  // namespace zv::world
