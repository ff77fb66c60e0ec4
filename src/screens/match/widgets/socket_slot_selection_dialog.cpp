/*
 * Draws a modal-looking panel over a window and lets the player pick an empty socket slot for a
 * card, by mouse, or back out. Geometry is laid out once in unscaled panel units and a single
 * transform fits it to the widget, so painting and hit testing share the same rectangles. A press
 * on an empty row runs the stored callback, which, for dialogs opened through the static opener,
 * closes the dialog before reporting the slot. Cancel, Escape and a press outside the panel close
 * it without reporting anything.
 */
#include "screens/match/widgets/socket_slot_selection_dialog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>
#include <utility>

#include "game/core/models/player_state.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Indexed by slot, and used only for empty rows. An entry left out would be zero, which is fully
// transparent, so a larger slot count needs more colours here.
constexpr std::array<QRgb, kSocketSlotCount> kSlotChooserColors{0xFF00BCD4, 0xFF9C27B0, 0xFFFF9800, 0xFF4CAF50,
                                                                0xFFE91E63};
constexpr QRgb kSlotChooserBackground = 0xFF212121;
constexpr QRgb kSlotChooserSummary = 0xFF303030;
constexpr QRgb kSlotChooserGrey300 = 0xFFE0E0E0;
constexpr QRgb kSlotChooserGrey400 = 0xFFBDBDBD;
constexpr QRgb kSlotChooserGrey500 = 0xFF9E9E9E;
constexpr QRgb kSlotChooserGrey600 = 0xFF757575;
constexpr QRgb kSlotChooserGrey700 = 0xFF616161;
constexpr QRgb kSlotChooserGrey800 = 0xFF424242;
// Each top is built from the one before it, so changing one height moves everything below. The
// rows start 182 units under the padding: 44 + 20 + 72 + 16 + 18 + 12.
constexpr double kSlotChooserTitleTop = SocketSlotSelectionDialog::kPadding;
constexpr double kSlotChooserTitleHeight = 44;
constexpr double kSlotChooserSummaryTop = kSlotChooserTitleTop + kSlotChooserTitleHeight + 20;
constexpr double kSlotChooserSummaryHeight = 72;
constexpr double kSlotChooserChooseTop = kSlotChooserSummaryTop + kSlotChooserSummaryHeight + 16;
constexpr double kSlotChooserChooseHeight = 18;
constexpr double kSlotChooserRowsTop = kSlotChooserChooseTop + kSlotChooserChooseHeight + 12;
constexpr double kSlotChooserRowHeight = 52;
constexpr double kSlotChooserRowGap = 8;
constexpr double kSlotChooserActionsHeight = 36;
// Every row carries its gap, so the last gap also separates the rows from the cancel button. With
// five slots this adds 5 * (52 + 8) + 36 + 16 = 352 below the rows' top.
constexpr double kSlotChooserHeight = kSlotChooserRowsTop +
                                      kSocketSlotCount * (kSlotChooserRowHeight + kSlotChooserRowGap) +
                                      kSlotChooserActionsHeight + 16;

// Uses fromRgba because the plain QColor constructor from a QRgb ignores the alpha byte.
QColor slotChooserRgba(QRgb value) { return QColor::fromRgba(value); }

// Leaves its font and pen set on the painter, so callers that draw shapes afterwards must set
// their own pen. Text wider than the box is cut with an ellipsis at the right.
void slotChooserText(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color, const QString& text,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(font);
  painter.setPen(color);
  drawBoxedText(painter, box, static_cast<int>(align),
                QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace

SocketSlotSelectionDialog* SocketSlotSelectionDialog::show(QWidget* context, const CardModel& card,
                                                           const PlayerState& playerState,
                                                           std::function<void(int slot)> onSelect) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  // Built with no callback because the callback has to capture the dialog, which doesn't exist
  // yet.
  auto* dialog = new SocketSlotSelectionDialog(window, card, playerState, nullptr);
  // The opener closes the dialog first, then passes the slot on.
  dialog->_onSelect = [guard = QPointer<SocketSlotSelectionDialog>(dialog), onSelect = std::move(onSelect)](int slot) {
    // The guard turns null if the dialog has been destroyed, so a late call skips the dismissal
    // but still delivers the slot.
    if (guard != nullptr) guard->dismiss();
    if (onSelect) onSelect(slot);
  };
  // The qualified name is needed because the static show above hides the one inherited from
  // QWidget.
  dialog->QWidget::show();
  dialog->raise();
  // Without keyboard focus, Escape would not reach keyPressEvent.
  dialog->setFocus(Qt::PopupFocusReason);
  return dialog;
}

SocketSlotSelectionDialog::SocketSlotSelectionDialog(QWidget* window, CardModel card, const PlayerState& playerState,
                                                     std::function<void(int slot)> onSelect)
    : WindowCover(window), _card(std::move(card)), _player(playerState), _onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("socketSlotSelectionDialog"));
  setFocusPolicy(Qt::StrongFocus);
  coverWindow();
}

QString SocketSlotSelectionDialog::socketKindText(const CardModel& card) {
  if (!card.socketConfig) return QStringLiteral("Card");
  return card.socketConfig->oneShot ? QStringLiteral("Trigger Socket") : QStringLiteral("Continuous Socket");
}

// A card without a socket config gets "loop" here, the same icon as a continuous one, although
// socketKindText tells the two apart.
std::string SocketSlotSelectionDialog::socketKindIcon(const CardModel& card) {
  return card.socketConfig && card.socketConfig->oneShot ? "bolt" : "loop";
}

// Matching is exact and case-sensitive; any other karma value falls through to grey.
QColor SocketSlotSelectionDialog::karmaColor() const {
  if (_card.karma == "white") return slotChooserRgba(0xFFFFC107);
  if (_card.karma == "black") return slotChooserRgba(0xFF673AB7);
  return slotChooserRgba(0xFF9E9E9E);
}

bool SocketSlotSelectionDialog::isSlotSelectable(int slot) const {
  // The range is tested before the cast, since a negative slot would turn into a huge index.
  if (slot < 0 || slot >= kSocketSlotCount) return false;
  return _player.socketSlots[static_cast<std::size_t>(slot)] == nullptr;
}

double SocketSlotSelectionDialog::panelHeight() const { return kSlotChooserHeight; }

double SocketSlotSelectionDialog::slotsTop() const { return kSlotChooserRowsTop; }

void SocketSlotSelectionDialog::relayout() {
  // Shrinks the panel to leave 32 pixels of height free but never enlarges it. The floor of 0.1
  // keeps the scale positive in a tiny window, which the inverse taken in paintEvent depends on.
  // Width plays no part in the scale.
  const double scale = std::min(1.0, std::max(0.1, (height() - 32) / panelHeight()));
  // Points are scaled first and then moved, so the offset is in widget pixels and must use the
  // scaled size to centre the panel.
  _transform = QTransform::fromTranslate((width() - kWidth * scale) / 2, (height() - panelHeight() * scale) / 2);
  _transform.scale(scale, scale);
  update();
}

QRectF SocketSlotSelectionDialog::panelRect() const { return _transform.mapRect(QRectF(0, 0, kWidth, panelHeight())); }

// Returns widget coordinates, ready for comparing with mouse positions. The slot isn't
// range-checked: one past the last gives a row at the cancel button's height.
QRectF SocketSlotSelectionDialog::slotRowRect(int slot) const {
  const double top = slotsTop() + slot * (kSlotChooserRowHeight + kSlotChooserRowGap);
  return _transform.mapRect(QRectF(kPadding, top, kContentWidth, kSlotChooserRowHeight));
}

QRectF SocketSlotSelectionDialog::cancelRect() const {
  const double top = slotsTop() + kSocketSlotCount * (kSlotChooserRowHeight + kSlotChooserRowGap);
  return _transform.mapRect(QRectF(kWidth - kPadding - 96, top, 96, kSlotChooserActionsHeight));
}

// May be reached twice, for instance from the callback and a later key press, so the flag is set
// before anything else and closed() is emitted at most once. Deletion is deferred because the call
// often comes from inside this dialog's own event handler or stored callback, both of which must
// outlive it.
void SocketSlotSelectionDialog::dismiss() {
  if (_dismissed) return;
  _dismissed = true;
  releaseWindow();
  hide();
  Q_EMIT closed();
  deleteLater();
}

void SocketSlotSelectionDialog::mousePressEvent(QMouseEvent* event) {
  // Accepted even after dismissal, so the press doesn't travel on to the parent widget.
  event->accept();
  if (_dismissed) return;
  const QPointF at = event->position();
  if (!panelRect().contains(at) || cancelRect().contains(at)) {
    dismiss();
    return;
  }
  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    // Rows don't overlap, so the first hit settles the press. An occupied row or the gap between
    // rows does nothing and leaves the dialog open.
    if (!slotRowRect(slot).contains(at)) continue;
    if (isSlotSelectable(slot) && _onSelect) _onSelect(slot);
    return;
  }
}

void SocketSlotSelectionDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  WindowCover::keyPressEvent(event);
}

void SocketSlotSelectionDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Painted before the transform is set, so the dimming covers the whole widget and not just the
  // panel.
  painter.fillRect(rect(), withAlpha(Qt::black, 0.54));
  painter.setTransform(_transform);
  const QColor karma = karmaColor();
  paintRoundedBox(painter, QRectF(0, 0, kWidth, panelHeight()), 12, slotChooserRgba(kSlotChooserBackground),
                  Qt::transparent, 0);

  // The title: a bolt in the karma colour over "Select Socket Slot" and the card's name.
  const double left = kPadding;
  IconFont::instance().paint(painter, "bolt", QPointF(left + 12, kSlotChooserTitleTop + kSlotChooserTitleHeight / 2),
                             24, karma);
  // Skips the 24-unit icon and an 8-unit gap; the same 32 is taken off the text width below.
  const double titleLeft = left + 24 + 8;
  slotChooserText(painter, QRectF(titleLeft, kSlotChooserTitleTop, kContentWidth - 32, 24), viewFont(20, true),
                  Qt::white, QStringLiteral("Select Socket Slot"));
  slotChooserText(painter, QRectF(titleLeft, kSlotChooserTitleTop + 24, kContentWidth - 32, 20), viewFont(14),
                  slotChooserRgba(kSlotChooserGrey400), toQString(_card.name));

  // The card summary.
  const QRectF summary(left, kSlotChooserSummaryTop, kContentWidth, kSlotChooserSummaryHeight);
  paintRoundedBox(painter, summary, 8, slotChooserRgba(kSlotChooserSummary), withAlpha(karma, 0.5), 1);
  IconFont::instance().paint(painter, socketKindIcon(_card), QPointF(summary.left() + 12 + 14, summary.center().y()),
                             28, karma);
  // Icon padding, icon and gap: 12 + 28 + 12 = 52 units in. The three lines are 18, 15 and 15
  // high, which with 12 above and below fill the 72-unit box.
  const double lineLeft = summary.left() + 12 + 28 + 12;
  const double lineWidth = summary.right() - 12 - lineLeft;
  slotChooserText(painter, QRectF(lineLeft, summary.top() + 12, lineWidth, 18), viewFont(14, true), Qt::white,
                  toQString(_card.name));
  slotChooserText(painter, QRectF(lineLeft, summary.top() + 30, lineWidth, 15), viewFont(12),
                  slotChooserRgba(kSlotChooserGrey400), socketKindText(_card));
  // A cost of 3 with karma "white" reads "Cost: 3 | WHITE".
  slotChooserText(painter, QRectF(lineLeft, summary.top() + 45, lineWidth, 15), viewFont(12),
                  slotChooserRgba(kSlotChooserGrey500),
                  QStringLiteral("Cost: %1 | %2").arg(_card.cost).arg(toQString(_card.karma).toUpper()));

  slotChooserText(painter, QRectF(left, kSlotChooserChooseTop, kContentWidth, kSlotChooserChooseHeight),
                  viewFont(14, true), slotChooserRgba(kSlotChooserGrey300), QStringLiteral("Choose a slot:"));

  // The five slots.
  const QTransform toPanel = _transform.inverted();
  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    const QRectF row = toPanel.mapRect(slotRowRect(slot));
    // A 32-unit circle in a 52-unit row leaves 10 above and below.
    const QRectF circle(row.left() + 12, row.top() + 10, 32, 32);
    const double textLeft = circle.right() + 12;
    const PlayerState::SocketSlot& socketed = _player.socketSlots[static_cast<std::size_t>(slot)];
    if (socketed == nullptr) {
      const QColor color = slotChooserRgba(kSlotChooserColors[static_cast<std::size_t>(slot)]);
      paintRoundedBox(painter, row, 8, withAlpha(color, 0.15), color, 2);
      // Clears the outline pen left by earlier drawing, so the circle is filled only.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(circle);
      slotChooserText(painter, circle, viewFont(14, true), Qt::white, QString::number(slot + 1), Qt::AlignCenter);
      QFont medium = viewFont(14);
      medium.setWeight(QFont::Medium);
      // Stops 40 units before the row's edge: the 16-unit arrow ends 12 from the edge, leaving
      // another 12 between it and the text.
      slotChooserText(painter, QRectF(textLeft, row.top(), row.right() - 40 - textLeft, row.height()), medium, color,
                      QStringLiteral("Empty - Click to assign"));
      IconFont::instance().paint(painter, "arrow_forward", QPointF(row.right() - 12 - 8, row.center().y()), 16, color);
      continue;
    }
    paintRoundedBox(painter, row, 8, slotChooserRgba(kSlotChooserGrey800), slotChooserRgba(kSlotChooserGrey600), 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(slotChooserRgba(kSlotChooserGrey700));
    painter.drawEllipse(circle);
    slotChooserText(painter, circle, viewFont(14, true), slotChooserRgba(kSlotChooserGrey500),
                    QString::number(slot + 1), Qt::AlignCenter);
    const QFont tagFont = viewFont(10);
    // The tag grows with the measured text, plus 6 units on each side, and the name's width below
    // is reckoned from its left edge.
    const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(QStringLiteral("OCCUPIED")) + 12;
    const QRectF tag(row.right() - 12 - tagWidth, row.center().y() - 9, tagWidth, 18);
    paintRoundedBox(painter, tag, 4, slotChooserRgba(kSlotChooserGrey700), Qt::transparent, 0);
    slotChooserText(painter, tag, tagFont, slotChooserRgba(kSlotChooserGrey400), QStringLiteral("OCCUPIED"),
                    Qt::AlignCenter);
    // An occupied slot may hold no card; the row then has no icon and shows "Unknown", as it does
    // for an empty name.
    const CardModel* held = socketed->card.get();
    if (held != nullptr) {
      IconFont::instance().paint(painter, socketKindIcon(*held), QPointF(textLeft + 8, row.center().y()), 16,
                                 slotChooserRgba(kSlotChooserGrey500));
    }
    const QString name = held != nullptr && !held->name.empty() ? toQString(held->name) : QStringLiteral("Unknown");
    // The 24-unit indent covers the 16-unit icon and a gap of 8, and stays when there is no icon
    // so that names line up.
    slotChooserText(painter, QRectF(textLeft + 24, row.top(), tag.left() - 8 - textLeft - 24, row.height()),
                    viewFont(14), slotChooserRgba(kSlotChooserGrey500), name);
  }

  const QRectF cancel = toPanel.mapRect(cancelRect());
  slotChooserText(painter, cancel, viewFont(14, true), karma.lightness() < 90 ? slotChooserRgba(0xFFB39DDB) : karma,
                  QStringLiteral("Cancel"), Qt::AlignCenter);
}

}  // namespace zv
