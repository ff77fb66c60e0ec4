/*
 * Holds what the dialogs share: the dimmed ground, the centred panel, the keyboard and the rule
 * that a dialog answers once. A derived class puts its widgets on panel() and calls present() at
 * the end of its constructor. Choices and dismissals meet in answerWith(), while the destructor
 * covers a dialog removed unanswered; _answered keeps the two from both delivering. The dialogs'
 * button and two styling helpers are here as well.
 */
#include "widgets/dialogs/modal_dialog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kDialogButtonPx = 14;
constexpr double kDialogButtonRadius = 20;
constexpr double kDialogFlatHoverAlpha = 0.10;
constexpr double kDialogFlatPressAlpha = 0.18;

QFont dialogButtonFont() { return weightedFont(kDialogButtonPx, QFont::DemiBold); }

}  // namespace

// --- DialogPanel ---------------------------------------------------------------------------------

DialogPanel::DialogPanel(QColor background, QWidget* parent) : QWidget(parent), _background(background) {
  setObjectName(QStringLiteral("dialogPanel"));
}

void DialogPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
  painter.setBrush(_background);
  // The half-pixel inset puts the one-pixel outline on whole pixels, so it stays sharp and inside
  // the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

// An ignored press would travel on to the parent, the barrier, where it dismisses the dialog.
void DialogPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DialogPanel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// --- ModalDialog ---------------------------------------------------------------------------------

ModalDialog::ModalDialog(QWidget* window, DialogLook look, std::function<void()> deliverDismissal)
    : WindowCover(window),
      _look(look),
      _deliverDismissal(std::move(deliverDismissal)),
      _panel(new DialogPanel(look.background, this)) {
  // Lets the dialog itself hold the focus, so that Escape arrives in keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
}

ModalDialog::~ModalDialog() {
  releaseWindow();
  // Busy is not asked here: a dialog destroyed in the middle of a step still delivers its
  // dismissal. The flag is set before the call, so a callback that reaches back finds the dialog
  // answered.
  if (!_answered) {
    _answered = true;
    if (_deliverDismissal) _deliverDismissal();
  }
}

void ModalDialog::present() {
  coverWindow();
  QWidget::show();
  // Puts the dialog above its siblings and takes the focus from the widget that had it.
  raise();
  setFocus(Qt::PopupFocusReason);
}

void ModalDialog::answerWith(const std::function<void()>& deliver) {
  if (_answered) return;
  // Set before anything else, so a second answer made from inside `deliver` is dropped.
  _answered = true;
  releaseWindow();
  hide();
  // The call often comes from a child button's own event, so the deletion waits for the event
  // loop. `deliver` runs after the window is released and the dialog hidden.
  deleteLater();
  if (deliver) deliver();
}

void ModalDialog::dismiss() {
  // The busy check stands here and not in answerWith(), which a finished step uses to deliver.
  if (_busy) return;
  answerWith(_deliverDismissal);
}

int ModalDialog::availableWidth() const { return std::max(0, width() - 2 * kWindowMargin); }

// A 440 by 200 panel in an 800 by 600 window lands at (180, 200). The size may be cut to fit the
// margins, so callers should read the panel's geometry back before placing children.
void ModalDialog::placePanelCentred(QSize size) {
  const int panelWidth = std::min(size.width(), availableWidth());
  const int panelHeight = std::min(size.height(), std::max(0, height() - 2 * kWindowMargin));
  _panel->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
}

void ModalDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBarrierColor));
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on the ground around the panel's current geometry; the panel, a child, paints over the
  // middle.
  paintBoxShadow(painter, QRectF(_panel->geometry()), DialogPanel::kCornerRadius,
                 BoxShadow{QColor(0, 0, 0, 110), 0, 24, QPointF(0, 8)});
}

void ModalDialog::mousePressEvent(QMouseEvent* event) {
  // Taken even when it dismisses nothing, so the press does not pass on to the parent.
  event->accept();
  if (_look.dismissible && event->button() == Qt::LeftButton) dismiss();
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepted even if dismiss() refuses because the dialog is busy, so Escape does not travel
    // further.
    event->accept();
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- DialogButtonView ----------------------------------------------------------------------------

DialogButtonView::DialogButtonView(QString label, DialogButtonStyle style, QColor color, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _style(style), _color(color) {
  setObjectName(QStringLiteral("dialogButton"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  resize(sizeHint());
}

QColor DialogButtonView::ink() const {
  if (_style == DialogButtonStyle::filled) return QColor(Qt::white);
  return _color;
}

QSize DialogButtonView::sizeHint() const {
  const double text = QFontMetricsF(dialogButtonFont()).horizontalAdvance(_label);
  // A label 50.3 wide gives 51 + 28 = 79; one of 10 would give 38 and is widened to 64.
  return {std::max(64, static_cast<int>(std::ceil(text)) + 2 * kPadding), kHeight};
}

void DialogButtonView::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void DialogButtonView::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void DialogButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // One factor fades both the label and a filled button's pill while taps are refused.
  const double dim = isTappable() ? 1.0 : 0.45;
  painter.setPen(Qt::NoPen);
  if (_style == DialogButtonStyle::filled) {
    QColor fill = _color;
    // Pressed is tested first, because a button under the pointer is usually hovered as well.
    if (isPressed()) {
      fill = fill.darker(115);
    } else if (_hovered) {
      fill = fill.lighter(112);
    }
    painter.setBrush(withAlpha(fill, dim));
    painter.drawRoundedRect(box, kDialogButtonRadius, kDialogButtonRadius);
  } else if (isTappable() && (isPressed() || _hovered)) {
    // A flat button gets a box just while hovered or pressed, and none when it cannot be tapped.
    painter.setBrush(withAlpha(_color, isPressed() ? kDialogFlatPressAlpha : kDialogFlatHoverAlpha));
    painter.drawRoundedRect(box, kDialogButtonRadius, kDialogButtonRadius);
  }
  painter.setFont(dialogButtonFont());
  painter.setPen(withAlpha(ink(), dim));
  drawBoxedText(painter, rect(), Qt::AlignCenter, _label);
}

QLabel* dialogLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  // The ink goes into a copy of the palette, which takes effect once it is set back on the label.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

QString dialogFieldStyle(const DialogLook& look) {
  // On focus the border grows from 1 to 2 and the side padding drops from 12 to 11, so the text
  // stays 13 pixels from the edge. name() writes colours without their alpha.
  return QStringLiteral(
             "QLineEdit { background: #24212C; color: %1; border: 1px solid #5A5566; border-radius: 8px;"
             " padding: 0 12px; selection-background-color: %2; }"
             "QLineEdit:focus { border: 2px solid %2; padding: 0 11px; }")
      .arg(look.titleInk.name(), look.accent.name());
}

}  // namespace zv
