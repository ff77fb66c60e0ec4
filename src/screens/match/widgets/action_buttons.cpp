/*
 * Draws the action buttons and cost or slot badges of a match as widgets that measure and paint
 * themselves. Their content comes in through the constructors, `sizeHint` adds up the widths of
 * paddings, icon and text, and `paintEvent` places the same pieces with the same numbers, so a
 * change to one needs the same change in the other. The buttons build on `TapArea` and turn its
 * `tapped` signal into a call of their stored callback, while the badges take no taps. Text goes
 * through the two shared helpers at the top, one measuring and one drawing.
 */
#include "screens/match/widgets/action_buttons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Alphas of a disabled button; its ink stays a little stronger than its fill.
constexpr double kActionDisabledFill = 0.3;
constexpr double kActionDisabledInk = 0.38;
constexpr int kActionSelectedBorder = 2;

// Rounds up so that the reserved width never falls short of the text: 41.2 becomes 42.
int actionButtonTextWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// `fromRgba` keeps the alpha byte, which constructing a QColor directly from a QRgb would ignore.
QColor actionButtonRgba(QRgb value) { return QColor::fromRgba(value); }

// Leaves its font and pen set on the painter, so later drawing must choose its own pen.
void actionButtonText(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color, const QString& text,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(font);
  painter.setPen(color);
  drawBoxedText(painter, box, static_cast<int>(align), text);
}

}  // namespace

// --- ActionButton ----------------------------------------------------------------------------------

ActionButton::Metrics ActionButton::metricsFor(bool large, bool iconOnly, bool hasLabel) {
  // Apart from the label sizes, 16 against 11, each large figure is one and a half times its small
  // counterpart, as 54 to 36 or 27 to 18. `hasLabel` makes no difference for an icon-only button.
  if (large) {
    if (iconOnly) return {48, 48, 24, 12, 9, 0, 0};
    return {54, 90, 27, hasLabel ? 18 : 12, 9, hasLabel ? 16 : 0, 6};
  }
  if (iconOnly) return {32, 32, 16, 8, 6, 0, 0};
  return {36, 60, 18, hasLabel ? 12 : 8, 6, hasLabel ? 11 : 0, 4};
}

// The spec is moved into the member before the body runs, so the body must read `_spec`, not
// `spec`. Tappability, cursor and tooltip are derived from it once, here.
ActionButton::ActionButton(ActionButtonSpec spec, QWidget* parent) : TapArea(parent), _spec(std::move(spec)) {
  setTappable(_spec.enabled);
  setCursor(_spec.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setToolTip(shownHint());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &TapArea::tapped, this, [this] {
    // Calling an empty std::function would throw, so a spec without a callback is simply ignored
    // on a tap.
    if (_spec.enabled && _spec.onPressed) _spec.onPressed();
  });
}

// Icon-only wins over a label that is set. An empty label is treated by the callers exactly like a
// missing one.
QString ActionButton::shownLabel() const {
  if (_spec.iconOnly || !_spec.label) return {};
  return *_spec.label;
}

// The hint serves as a tooltip for a disabled button alone; an enabled one gives an empty text and
// so shows no tooltip.
QString ActionButton::shownHint() const {
  if (_spec.enabled || !_spec.hint) return {};
  return *_spec.hint;
}

// The minimum width applies after the sum, so a short label gets wider margins, and `paintEvent`
// centres the content in them.
QSize ActionButton::sizeHint() const {
  const QString label = shownLabel();
  const Metrics m = metricsFor(_spec.large, _spec.iconOnly, !label.isEmpty());
  int width = 2 * m.sidePadding + m.iconSize;
  if (!label.isEmpty()) width += m.gap + actionButtonTextWidth(viewFont(m.labelSize, true), label);
  return {std::max(width, m.minWidth), m.height};
}

void ActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QString label = shownLabel();
  const Metrics m = metricsFor(_spec.large, _spec.iconOnly, !label.isEmpty());
  // The box stops one pixel above the widget's lower edge, which leaves that row for the shadow.
  const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);
  // A disabled fill is translucent, and a shadow would show through it, so the shadow below is
  // drawn for enabled buttons only.
  const QColor fill = _spec.enabled ? _spec.color : withAlpha(_spec.color, kActionDisabledFill);
  const QColor ink = _spec.enabled ? QColor(Qt::white) : withAlpha(Qt::white, kActionDisabledInk);
  // The raised look: a shadow line under the box, deeper while selected.
  if (_spec.enabled) {
    const double drop = _spec.selected ? 3 : 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 0.45));
    painter.drawRoundedRect(box.translated(0, std::min(drop, 1.0)), m.radius, m.radius);
  }
  // Painted after the shadow, so an opaque fill leaves only the shadow's lowest row visible.
  paintRoundedBox(painter, box, m.radius, fill, Qt::transparent, 0);
  if (_spec.selected) {
    painter.setPen(QPen(Qt::white, kActionSelectedBorder));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path; moving the path in by half the border, 1 px, keeps the whole 2
    // px ring inside the box.
    const double inset = kActionSelectedBorder / 2.0;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), m.radius, m.radius);
  }
  const int labelWidth = label.isEmpty() ? 0 : actionButtonTextWidth(viewFont(m.labelSize, true), label);
  const double content = m.iconSize + (label.isEmpty() ? 0 : m.gap + labelWidth);
  // Icon, gap and label are centred as one group: content 60 px wide in a 90 px box starts at 15.
  double x = (box.width() - content) / 2;
  // The icon is placed by its centre, hence half its size added to the left edge.
  IconFont::instance().paint(painter, _spec.icon, QPointF(x + m.iconSize / 2.0, box.center().y()), m.iconSize, ink);
  if (!label.isEmpty()) {
    x += m.iconSize + m.gap;
    // The text box is one pixel wider than the measured label.
    actionButtonText(painter, QRectF(x, 0, labelWidth + 1, box.height()), viewFont(m.labelSize, true), ink, label);
  }
}

// --- CompactActionButton ---------------------------------------------------------------------------

namespace {

// Shared by `sizeHint` and `paintEvent`, so the measured and the painted layout move together.
constexpr int kCompactPadding = 8;
constexpr int kCompactIcon = 12;
constexpr int kCompactGap = 4;
constexpr int kCompactLabelSize = 10;
constexpr double kCompactRadius = 4;

}  // namespace

// There is no separate enabled flag: a button without a callback is the disabled one. The body
// tests `_onPressed` because the parameter has already been moved from.
CompactActionButton::CompactActionButton(std::string icon, QString label, QColor color, std::function<void()> onPressed,
                                         QWidget* parent)
    : TapArea(parent),
      _icon(std::move(icon)),
      _label(std::move(label)),
      _color(std::move(color)),
      _onPressed(std::move(onPressed)) {
  setTappable(static_cast<bool>(_onPressed));
  setCursor(_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &TapArea::tapped, this, [this] {
    if (_onPressed) _onPressed();
  });
}

// The fixed parts come to 16 + 12 + 4 = 32 px, so a text 40 px wide makes a button 72 px wide.
QSize CompactActionButton::sizeHint() const {
  const int text = actionButtonTextWidth(viewFont(kCompactLabelSize, true), _label);
  return {2 * kCompactPadding + kCompactIcon + kCompactGap + text, kHeight};
}

void CompactActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity multiplies with the colours' own alphas in what is drawn afterwards: the fill
  // drops from 0.3 to 0.15 and the ink from 0.7 to 0.35. It must therefore be set before the first
  // drawing call.
  if (!_onPressed) painter.setOpacity(0.5);
  paintRoundedBox(painter, rect(), kCompactRadius, withAlpha(_color, 0.3), Qt::transparent, 0);
  const QColor ink = withAlpha(Qt::white, 0.7);
  IconFont::instance().paint(painter, _icon, QPointF(kCompactPadding + kCompactIcon / 2.0, height() / 2.0),
                             kCompactIcon, ink);
  // The label starts at 8 + 12 + 4 = 24 and may use the rest of the width, right padding included.
  const double x = kCompactPadding + kCompactIcon + kCompactGap;
  actionButtonText(painter, QRectF(x, 0, width() - x, height()), viewFont(kCompactLabelSize, true), ink, _label);
}

// --- Badges ------------------------------------------------------------------------------------------

namespace {

constexpr QRgb kFlowBadgeFill = 0xFF1565C0;
constexpr int kFlowBadgeTextSize = 16;
constexpr QRgb kSocketBadgeFill = 0xFF006064;
constexpr QRgb kSocketBadgeBorder = 0xFF26C6DA;
constexpr QRgb kSocketBadgeInk = 0xFF80DEEA;
constexpr int kSocketBadgeIcon = 14;
constexpr int kSocketBadgeTextSize = 11;

}  // namespace

FlowCostBadge::FlowCostBadge(int cost, QWidget* parent) : QWidget(parent), _cost(cost) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FlowCostBadge::text() const { return QStringLiteral("%1 Flow").arg(_cost); }

// Adds 12 px on the left and right and 6 px above and below the text. The painting centres the
// text, so these paddings appear only here.
QSize FlowCostBadge::sizeHint() const {
  const QFont font = viewFont(kFlowBadgeTextSize, true);
  return {2 * 12 + actionButtonTextWidth(font, text()),
          2 * 6 + static_cast<int>(std::ceil(QFontMetricsF(font).height()))};
}

void FlowCostBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the height makes the ends full half circles up to a height of 32 px; a badge 28 px high
  // gets 14, a taller one stays at 16.
  const double radius = std::min(16.0, height() / 2.0);
  paintRoundedBox(painter, rect(), radius, actionButtonRgba(kFlowBadgeFill), Qt::transparent, 0);
  actionButtonText(painter, rect(), viewFont(kFlowBadgeTextSize, true), Qt::white, text(), Qt::AlignCenter);
}

SocketBadge::SocketBadge(int slotIndex, QWidget* parent) : QWidget(parent), _slotIndex(slotIndex) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The index counts from 0 and the text from 1, so index 0 reads "Socket 1 (Face-Down)".
QString SocketBadge::text() const { return QStringLiteral("Socket %1 (Face-Down)").arg(_slotIndex + 1); }

QSize SocketBadge::sizeHint() const {
  const QFont font = viewFont(kSocketBadgeTextSize, true);
  const int textHeight = static_cast<int>(std::ceil(QFontMetricsF(font).height()));
  // The fixed parts are 16 + 14 + 4 = 34 px beside the text; the height follows the taller of icon
  // and text plus 4 px above and below.
  return {2 * 8 + kSocketBadgeIcon + 4 + actionButtonTextWidth(font, text()),
          2 * 4 + std::max(kSocketBadgeIcon, textHeight)};
}

void SocketBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, rect(), 8, actionButtonRgba(kSocketBadgeFill), actionButtonRgba(kSocketBadgeBorder), 1);
  IconFont::instance().paint(painter, "memory", QPointF(8 + kSocketBadgeIcon / 2.0, height() / 2.0), kSocketBadgeIcon,
                             actionButtonRgba(kSocketBadgeBorder));
  // Text starts at 8 + 14 + 4 = 26, the same left padding, icon and gap that `sizeHint` counts.
  const double x = 8 + kSocketBadgeIcon + 4;
  actionButtonText(painter, QRectF(x, 0, width() - x, height()), viewFont(kSocketBadgeTextSize, true),
                   actionButtonRgba(kSocketBadgeInk), text());
}

// --- ItemActivationButton ------------------------------------------------------------------------------

QString _getItemIcon(const CardModel& card) {
  // Matching ignores case and looks for a word anywhere in the subtype. The first hit wins, so a
  // subtype holding both "weapon" and "accessory" gets the weapon's icon. A missing subtype
  // becomes an empty text and matches none of the words.
  const QString subtype = toQString(card.subtype.value_or("")).toLower();
  if (subtype.contains(QStringLiteral("consumable"))) return QStringLiteral("🧪");
  if (subtype.contains(QStringLiteral("weapon"))) return QStringLiteral("⚔️");
  if (subtype.contains(QStringLiteral("armor"))) return QStringLiteral("🛡️");
  if (subtype.contains(QStringLiteral("accessory"))) return QStringLiteral("💍");
  // Reached only when no subtype word matched, so a possessed weapon still shows as a weapon.
  if (card.itemConfig && card.itemConfig->possessed) return QStringLiteral("👻");
  return QStringLiteral("📦");
}

namespace {

constexpr int kItemButtonPadding = 8;
constexpr int kItemButtonEmoji = 16;
constexpr int kItemButtonNameSize = 11;
constexpr int kItemButtonDescriptionSize = 9;
constexpr int kItemButtonChipText = 9;
constexpr int kItemButtonChipIcon = 10;

// One complete set of colours for a button state, so `paintEvent` needs no further branches on
// affordability.
struct ItemButtonLook {
  QRgb fill;
  QRgb border;
  QRgb name;
  QRgb description;
  QRgb chip;
  QRgb chipInk;
};

// When the cost is out of reach, box and texts turn grey and the cost chip turns red. The
// initialisers follow the order of the struct's fields.
ItemButtonLook itemButtonLook(bool canAfford) {
  if (canAfford) return {0xFF00695C, 0xFF26A69A, 0xFFFFFFFF, 0xFFBDBDBD, 0xFF1565C0, 0xFF90CAF9};
  return {0xFF424242, 0xFF757575, 0xFF9E9E9E, 0xFF757575, 0xFFB71C1C, 0xFFE57373};
}

}  // namespace

ItemActivationButton::ItemActivationButton(EquippedItem item, int cost, bool canAfford, std::function<void()> onTap,
                                           QWidget* parent)
    : TapArea(parent), _item(std::move(item)), _cost(cost), _canAfford(canAfford), _onTap(std::move(onTap)) {
  // A tap needs both enough to pay and a callback, and the handler below checks the same two again
  // before calling.
  const bool acts = _canAfford && static_cast<bool>(_onTap);
  setTappable(acts);
  setCursor(_canAfford ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &TapArea::tapped, this, [this] {
    if (_canAfford && _onTap) _onTap();
  });
}

// The width is only a preference, since the horizontal policy lets the layout widen the button;
// the height is fixed at one row of name and one of description.
QSize ItemActivationButton::sizeHint() const {
  const int name = static_cast<int>(std::ceil(QFontMetricsF(viewFont(kItemButtonNameSize, true)).height()));
  const int description = static_cast<int>(std::ceil(QFontMetricsF(viewFont(kItemButtonDescriptionSize)).height()));
  return {kWidth, 2 * kItemButtonPadding + name + description};
}

void ItemActivationButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ItemButtonLook look = itemButtonLook(_canAfford);
  // The fill's own alpha is replaced by 0.3, while the border keeps its full colour.
  paintRoundedBox(painter, rect(), 6, withAlpha(actionButtonRgba(look.fill), 0.3), actionButtonRgba(look.border), 1.5);
  const QFont emoji = viewFont(kItemButtonEmoji);
  // An item without a card gets the same box icon that `_getItemIcon` falls back to, and further
  // down empty texts.
  const QString icon = _item.card != nullptr ? _getItemIcon(*_item.card) : QStringLiteral("📦");
  // An emoji's width depends on the font that supplies it, so the wider of 16 px and the measured
  // width is reserved.
  const int iconWidth = std::max(kItemButtonEmoji, actionButtonTextWidth(emoji, icon));
  actionButtonText(painter, QRectF(kItemButtonPadding, 0, iconWidth, height()), emoji, Qt::white, icon);

  const QFont chipFont = viewFont(kItemButtonChipText, true);
  const QString cost = QString::number(_cost);
  // The chip is laid out before the texts because they get only what it leaves over. A cost 6 px
  // wide gives 6 + 10 + 2 + 6 + 6 = 30.
  const double chipWidth = 6 + kItemButtonChipIcon + 2 + actionButtonTextWidth(chipFont, cost) + 6;
  const double chipHeight = std::max<double>(kItemButtonChipIcon, QFontMetricsF(chipFont).height()) + 4;
  // Anchored to the right edge, so a longer cost makes the chip grow leftwards into the text
  // column.
  const QRectF chip(width() - kItemButtonPadding - chipWidth, (height() - chipHeight) / 2, chipWidth, chipHeight);
  paintRoundedBox(painter, chip, 4, actionButtonRgba(look.chip), Qt::transparent, 0);
  IconFont::instance().paint(painter, "bolt", QPointF(chip.left() + 6 + kItemButtonChipIcon / 2.0, chip.center().y()),
                             kItemButtonChipIcon, actionButtonRgba(look.chipInk));
  // Skips the chip's padding, icon and gap, 18 px in all, and runs to the chip's right edge.
  actionButtonText(painter, chip.adjusted(6 + kItemButtonChipIcon + 2, 0, 0, 0), chipFont,
                   actionButtonRgba(look.chipInk), cost);

  const double left = kItemButtonPadding + iconWidth + 8;
  // At 200 px of width, with a 30 px chip and a 16 px icon, the chip starts at 162 and the texts
  // at 32, which leaves 162 - 8 - 32 = 122 px. A very narrow button would give a negative width,
  // so it stops at 0.
  const double columnWidth = std::max(0.0, chip.left() - 8 - left);
  const QFont nameFont = viewFont(kItemButtonNameSize, true);
  const QFont descriptionFont = viewFont(kItemButtonDescriptionSize);
  const double nameHeight = QFontMetricsF(nameFont).height();
  const QString name = _item.card != nullptr ? toQString(_item.card->name) : QString();
  // There is a single row for the description, so `simplified` turns line breaks and runs of
  // blanks into single spaces before it is shortened.
  const QString description = _item.card != nullptr ? toQString(_item.card->description).simplified() : QString();
  // Name and description are cut with an ellipsis at the column's width, which keeps them clear of
  // the chip.
  actionButtonText(painter, QRectF(left, kItemButtonPadding, columnWidth, nameHeight), nameFont,
                   actionButtonRgba(look.name), QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, columnWidth));
  actionButtonText(painter,
                   QRectF(left, kItemButtonPadding + nameHeight, columnWidth, QFontMetricsF(descriptionFont).height()),
                   descriptionFont, actionButtonRgba(look.description),
                   QFontMetricsF(descriptionFont).elidedText(description, Qt::ElideRight, columnWidth));
}

// --- CompactAttackTypeButton -----------------------------------------------------------------------------

CompactAttackTypeButton::CompactAttackTypeButton(QString name, std::string icon, QColor color, int atk, int range,
                                                 std::function<void()> onTap, QWidget* parent)
    : TapArea(parent),
      _name(std::move(name)),
      _icon(std::move(icon)),
      _color(std::move(color)),
      _atk(atk),
      _range(range),
      _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  connect(this, &TapArea::tapped, this, [this] {
    // The callback may be empty; the tap then does nothing.
    if (_onTap) _onTap();
  });
}

QSize CompactAttackTypeButton::sizeHint() const {
  // Measured in upper case because `paintEvent` draws it so, and capitals usually take more room.
  // The 14 and 4 are the icon and the gap after it.
  const int nameWidth = 14 + 4 + actionButtonTextWidth(viewFont(10, true), _name.toUpper());
  // Fixed icons and gaps add 28 px to the two numbers.
  const int statsWidth = actionButtonTextWidth(viewFont(11, true), QString::number(_atk)) + 2 + 9 + 6 + 9 + 2 +
                         actionButtonTextWidth(viewFont(10), QString::number(_range));
  // The wider row decides, plus 20 px of margin. A name 40 px wide makes a row of 58, numbers of
  // 14 and 6 px a row of 48, so the result is 78 or `kMinWidth`, whichever is larger.
  return {std::max(kMinWidth, 20 + std::max(nameWidth, statsWidth)), kMinHeight};
}

// The look depends on `_hovered`, so a repaint is requested here and in `leaveEvent`; the base
// class still gets the event afterwards.
void CompactAttackTypeButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TapArea::enterEvent(event);
}

void CompactAttackTypeButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TapArea::leaveEvent(event);
}

void CompactAttackTypeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Keeps a pixel free on each side, into which the hover outline below reaches.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (_hovered) {
    painter.setPen(QPen(withAlpha(_color, 0.4), 2));
    painter.setBrush(Qt::NoBrush);
    // Lies half a pixel outside the box, with its radius one larger than the box's 6. It is
    // painted first, so the box's own border covers its inner part.
    painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 7, 7);
  }
  // Hovering raises the fill from 0.15 to 0.5 and the border from 0.4 to the full colour.
  paintRoundedBox(painter, box, 6, withAlpha(_color, _hovered ? 0.5 : 0.15), _hovered ? _color : withAlpha(_color, 0.4),
                  2);
  const QColor ink = _hovered ? QColor(Qt::white) : _color;
  const QFont nameFont = viewFont(10, true);
  const QString name = _name.toUpper();
  const double nameRow = 14;
  const double statsRow = QFontMetricsF(viewFont(11, true)).height();
  // Centres the two rows and the 2 px between them as one block: at a height of 50 with a stats
  // row of 14, the top is (50 - 14 - 2 - 14) / 2 = 10.
  const double top = (height() - nameRow - 2 - statsRow) / 2;
  const double nameWidth = 14 + 4 + actionButtonTextWidth(nameFont, name);
  // Each row is centred by itself, so `x` is computed anew for the stats row further down.
  double x = (width() - nameWidth) / 2;
  IconFont::instance().paint(painter, _icon, QPointF(x + 7, top + nameRow / 2), 14, ink);
  // The name starts 18 px in, after the 14 px icon and its 4 px gap.
  actionButtonText(painter, QRectF(x + 18, top, nameWidth, nameRow), nameFont, ink, name);

  const QColor lightGrey = actionButtonRgba(0xFFBDBDBD);
  const QColor grey = actionButtonRgba(0xFF9E9E9E);
  const QString atk = QString::number(_atk);
  const QString range = QString::number(_range);
  // The same sum as in `sizeHint`; the steps of `x` below walk through it from left to right.
  const double statsWidth =
      actionButtonTextWidth(viewFont(11, true), atk) + 2 + 9 + 6 + 9 + 2 + actionButtonTextWidth(viewFont(10), range);
  x = (width() - statsWidth) / 2;
  const double rowTop = top + nameRow + 2;
  const double atkWidth = actionButtonTextWidth(viewFont(11, true), atk);
  actionButtonText(painter, QRectF(x, rowTop, atkWidth + 1, statsRow), viewFont(11, true), lightGrey, atk);
  x += atkWidth + 2;
  // Icons are placed by their centre, so half of the 9 px size is added.
  IconFont::instance().paint(painter, "gps_fixed", QPointF(x + 4.5, rowTop + statsRow / 2), 9, grey);
  // The 6 px gap parts the two values: the attack number stands before its icon, the range number
  // after its own.
  x += 9 + 6;
  IconFont::instance().paint(painter, "location_on", QPointF(x + 4.5, rowTop + statsRow / 2), 9, grey);
  x += 9 + 2;
  actionButtonText(painter, QRectF(x, rowTop, width() - x, statsRow), viewFont(10), lightGrey, range);
}

}  // namespace zv
