/*
 * Paints and measures the shared pieces of the deck panel: boxes, chips, suit and karma colours, a
 * scroll area style sheet and two tap buttons. Sizes and painting use the same font calls and
 * paddings, so a chip or text button is measured for just what is later drawn in it. The buttons
 * hold their look and a hover flag; a change of either asks for a repaint, and paintEvent combines
 * them with the pressed state of TapArea.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv::deck_panel {

namespace {

constexpr double kChipTextPx = 10.5;
constexpr double kChipPadX = 7;
constexpr double kChipPadY = 2.5;
constexpr double kTextButtonPadX = 8;
constexpr double kTextButtonHeight = 26;

}  // namespace

QFont panelFont(double pixelSize, QFont::Weight weight, bool italic) {
  return weightedFont(pixelSize, weight, italic, 9);
}

QColor karmaColor(std::string_view karma) {
  if (karma == "white") return QColor::fromRgba(material::kAmber);
  if (karma == "black") return QColor::fromRgba(material::kPurple);
  if (karma == "neutral") return QColor::fromRgba(material::kGrey);
  return QColor::fromRgba(material::kBlue);
}

SuitLook suitLook(const std::optional<std::string>& suit) {
  // An empty optional compares unequal to each word, so a missing suit reaches the last return
  // without a test of its own.
  if (suit == "diamonds")
    return {QStringLiteral("\u2666"), QStringLiteral("Diamonds"), QColor::fromRgba(material::kCyan)};
  if (suit == "clubs") return {QStringLiteral("\u2663"), QStringLiteral("Clubs"), QColor::fromRgba(material::kGreen)};
  if (suit == "spades")
    return {QStringLiteral("\u2660"), QStringLiteral("Spades"), QColor::fromRgba(material::kDeepPurple300)};
  if (suit == "hearts") return {QStringLiteral("\u2665"), QStringLiteral("Hearts"), QColor::fromRgba(material::kRed)};
  return {QStringLiteral("?"), QStringLiteral("Unknown"), QColor::fromRgba(material::kGrey)};
}

QString rankWord(const std::optional<std::string>& rank) {
  // As in suitLook, a missing rank fails each comparison and ends at "?".
  if (rank == "king") return QStringLiteral("King");
  if (rank == "queen") return QStringLiteral("Queen");
  if (rank == "jack") return QStringLiteral("Jack");
  return QStringLiteral("?");
}

void paintPanelBox(QPainter& painter, const QRectF& box, QColor ground, QColor border, double borderWidth,
                   double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the path moves in by half the border to keep the whole line
  // inside the box: a border of 1.5 moves each side by 0.75.
  const double inset = borderWidth / 2;
  // A QPen of width 0 still draws a one-pixel line, so a box without a border needs Qt::NoPen.
  painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
  painter.setBrush(ground);
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
  painter.restore();
}

QSizeF chipSize(const Chip& chip) {
  const QFontMetricsF metrics(panelFont(kChipTextPx, QFont::Bold));
  // Rounded up to whole pixels so the label keeps its padding: a label 30.2 wide gives 30.2 + 14 =
  // 44.2, so 45.
  return {std::ceil(metrics.horizontalAdvance(chip.label) + 2 * kChipPadX),
          std::ceil(metrics.height() + 2 * kChipPadY)};
}

QString scrollAreaStyle(const QString& contentName) {
  // The content is matched by object name, so contentName must be the objectName set on the
  // content widget.
  return QStringLiteral(
             "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QWidget#%1 { background: transparent; }"
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
             "QScrollBar::handle:vertical { background: #4A4856; border-radius: 3px; min-height: 40px; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
      .arg(contentName);
}

void paintChip(QPainter& painter, QPointF topLeft, const Chip& chip) {
  const QRectF box(topLeft, chipSize(chip));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(chip.color, chip.borderAlpha), 1));
  painter.setBrush(withAlpha(chip.color, chip.washAlpha));
  // Half the height as radius makes the ends fully round; the inset of 0.5 keeps the one-pixel
  // border inside the box.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
  painter.setFont(panelFont(kChipTextPx, QFont::Bold));
  painter.setPen(chip.color);
  drawBoxedText(painter, box, Qt::AlignCenter, chip.label);
  painter.restore();
}

// --- PanelIconButton -----------------------------------------------------------------------------

PanelIconButton::PanelIconButton(std::string_view icon, QColor color, const QString& tooltip, int size, QWidget* parent)
    : TapArea(parent), _icon(icon), _color(color), _size(size) {
  setObjectName(QStringLiteral("panelIconButton"));
  if (!tooltip.isEmpty()) setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
}

void PanelIconButton::setLook(QColor color, std::optional<QColor> disc) {
  // Setting the look already shown costs no repaint, so callers may set it on each refresh.
  if (_color == color && _disc == disc) return;
  _color = color;
  _disc = disc;
  update();
}

void PanelIconButton::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void PanelIconButton::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void PanelIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // One pixel stays free on each side so the smoothed edge of the circle is not cut off.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(Qt::NoPen);
  if (_disc) {
    painter.setBrush(*_disc);
    painter.drawEllipse(box);
  }
  // The wash goes over the disc and under the icon. A press outranks hovering and shows even
  // without it.
  if (_hovered || isPressed()) {
    painter.setBrush(withAlpha(_color, isPressed() ? 0.22 : 0.12));
    painter.drawEllipse(box);
  }
  IconFont::instance().paint(painter, _icon, box.center(), _size * 0.68, _color);
}

// --- PanelTextButton -----------------------------------------------------------------------------

PanelTextButton::PanelTextButton(std::string_view icon, QString label, QColor color, double textPx, QWidget* parent)
    : TapArea(parent), _icon(icon), _label(std::move(label)), _color(color), _textPx(textPx) {
  setObjectName(QStringLiteral("panelTextButton"));
  setCursor(Qt::PointingHandCursor);
  // sizeHint measures _label at _textPx, so both must be set before this call.
  resize(sizeHint());
}

QSize PanelTextButton::sizeHint() const {
  const QFontMetricsF metrics(panelFont(_textPx, QFont::DemiBold));
  // paintEvent repeats this icon size and the gap of 4, so change them together. At 12 px with a
  // label 50 wide the width is 16 + 15 + 4 + 50 = 85.
  const double icon = _textPx + 3;
  return {static_cast<int>(std::ceil(2 * kTextButtonPadX + icon + 4 + metrics.horizontalAdvance(_label))),
          static_cast<int>(std::max(kTextButtonHeight, std::ceil(metrics.height() + 8)))};
}

void PanelTextButton::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void PanelTextButton::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void PanelTextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(withAlpha(_color, 0.45), 1));
  painter.setBrush(withAlpha(_color, isPressed() ? 0.30 : _hovered ? 0.22 : 0.12));
  painter.drawRoundedRect(box, 6, 6);
  const double icon = _textPx + 3;
  // The icon is placed by its centre: at 12 px text it is 15 wide and centred at 8 + 7.5 = 15.5.
  IconFont::instance().paint(painter, _icon, {kTextButtonPadX + icon / 2, height() / 2.0}, icon, _color);
  painter.setFont(panelFont(_textPx, QFont::DemiBold));
  painter.setPen(_color);
  drawBoxedText(painter, QRectF(kTextButtonPadX + icon + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                _label);
}

}  // namespace zv::deck_panel
