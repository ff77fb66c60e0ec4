/*
 * Builds and runs a question dialog: a painted text above a right-aligned row of buttons. The
 * constructor creates the children on the panel, and relayout() sizes the panel from the measured
 * text and buttons. A tap goes to choose(), which answers at once or first runs the button's own
 * step as a task, with the dialog held busy. The answer goes through the base class, which lets
 * one delivery pass, so taps and dismissals cannot both reach the caller.
 */
#include "widgets/dialogs/confirm_dialog.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kConfirmTitlePx = 20;
constexpr double kConfirmMessagePx = 14.5;
constexpr int kConfirmTitleGap = 14;
constexpr int kConfirmButtonsGap = 22;
constexpr int kConfirmButtonSpacing = 8;
// Flat buttons stand a little into the panel's padding, as their hover box is wider than the label.
constexpr int kConfirmButtonInset = 12;

QFont confirmTitleFont() { return weightedFont(kConfirmTitlePx, QFont::DemiBold); }
QFont confirmMessageFont() { return weightedFont(kConfirmMessagePx); }

// The title and the text, wrapped to the panel's width; the text keeps its own line breaks.
class ConfirmDialogText final : public QWidget {
 public:
  ConfirmDialogText(QString title, QString message, const DialogLook& look, QWidget* parent)
      : QWidget(parent), _title(std::move(title)), _message(std::move(message)), _look(look) {
    setObjectName(QStringLiteral("confirmDialogText"));
  }

  // Measures with the fonts, wrapping and gap that paintEvent() draws with, in a box so tall that
  // the width alone limits the text. The two must change together, or the text is cut or leaves a
  // hole. A title 24 high and a message 40.2 high give 24 + 14 + 40.2 = 78.2, rounded up to 79.
  int heightFor(int width) const {
    const QRectF area(0, 0, width, 1e6);
    double height = 0;
    if (!_title.isEmpty())
      height += QFontMetricsF(confirmTitleFont()).boundingRect(area, Qt::TextWordWrap, _title).height();
    if (!_message.isEmpty()) {
      // The gap separates two texts, so a message without a title starts at the top.
      if (height > 0) height += kConfirmTitleGap;
      height += QFontMetricsF(confirmMessageFont()).boundingRect(area, Qt::TextWordWrap, _message).height();
    }
    return static_cast<int>(std::ceil(height));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    double top = 0;
    const QRectF area(0, 0, width(), 1e6);
    if (!_title.isEmpty()) {
      painter.setFont(confirmTitleFont());
      painter.setPen(_look.titleInk);
      const QRectF box = QFontMetricsF(confirmTitleFont()).boundingRect(area, Qt::TextWordWrap, _title);
      drawBoxedText(painter, QRectF(0, top, width(), box.height()), Qt::TextWordWrap | Qt::AlignLeft, _title);
      top += box.height() + kConfirmTitleGap;
    }
    if (!_message.isEmpty()) {
      painter.setFont(confirmMessageFont());
      painter.setPen(_look.messageInk);
      drawBoxedText(painter, QRectF(0, top, width(), height() - top), Qt::TextWordWrap | Qt::AlignLeft, _message);
    }
  }

 private:
  QString _title;
  QString _message;
  DialogLook _look;
};

}  // namespace

ConfirmDialog* ConfirmDialog::open(QWidget* context, QString title, QString message, std::vector<DialogButton> buttons,
                                   Answer answer, DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new ConfirmDialog(window, std::move(title), std::move(message), std::move(buttons), std::move(answer), look);
}

Future<std::optional<bool>> ConfirmDialog::confirm(QWidget* context, QString title, QString message,
                                                   QString confirmLabel, DialogButtonStyle style, QString cancelLabel,
                                                   DialogLook look) {
  // Cancel comes first and so stands on the left. A dismissal gives no value at all, which lets
  // the caller tell it from a tapped cancel, which gives false.
  return ask<bool>(
      context, std::move(title), std::move(message),
      {{DialogButton{std::move(cancelLabel)}, false}, {DialogButton{std::move(confirmLabel), style}, true}}, look);
}

// The base is initialised first, so its lambda copies `answer` before the last initialiser moves
// it into _answer. The lambda needs its own copy because the base destructor may run it when this
// class's members are already gone.
ConfirmDialog::ConfirmDialog(QWidget* window, QString title, QString message, std::vector<DialogButton> buttons,
                             Answer answer, DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }),
      _title(std::move(title)),
      _message(std::move(message)),
      _specs(std::move(buttons)),
      _answer(std::move(answer)) {
  // relayout() reads the last spec, so the list must not be empty.
  assert(!_specs.empty() && _specs.size() <= kMaxButtons && "a confirmation has one to three buttons");
  setObjectName(QStringLiteral("confirmDialog"));
  _content = new ConfirmDialogText(_title, _message, look, panel());
  for (std::size_t i = 0; i < _specs.size(); ++i) {
    auto* button = new DialogButtonView(_specs[i].label, _specs[i].style, buttonColor(_specs[i]), panel());
    // The tap carries an index, so _buttons and _specs must keep the same order.
    connect(button, &TapArea::tapped, this, [this, i] { choose(i); });
    _buttons.push_back(button);
  }
  // Comes last, as relayout() needs _content and the buttons.
  present();
}

QColor ConfirmDialog::buttonColor(const DialogButton& button) const {
  // A colour set on the button wins over its style, even for destructive text.
  if (button.color) return *button.color;
  if (button.style == DialogButtonStyle::destructiveText) return QColor::fromRgba(material::kRed);
  return look().accent;
}

void ConfirmDialog::relayout() {
  int buttonsWidth = 0;
  for (DialogButtonView* button : _buttons) buttonsWidth += button->sizeHint().width();
  buttonsWidth += static_cast<int>(_buttons.size() - 1) * kConfirmButtonSpacing;
  // Buttons of 150, 160 and 170 with two gaps of 8 take 496. With a flat last button the panel
  // needs 496 + 48 - 12 = 532, more than kWidth, and the first button then starts exactly at the
  // left padding, 24.
  const int panelWidth =
      std::min(std::max(kWidth, buttonsWidth + 2 * kPadding -
                                    (_specs.back().style != DialogButtonStyle::filled ? kConfirmButtonInset : 0)),
               availableWidth());
  const int textWidth = std::max(0, panelWidth - 2 * kPadding);
  const int textHeight = static_cast<ConfirmDialogText*>(_content)->heightFor(textWidth);
  const int panelHeight = kPadding + textHeight + kConfirmButtonsGap + DialogButtonView::kHeight + kPadding / 2;
  placePanelCentred({panelWidth, panelHeight});
  _content->setGeometry(kPadding, kPadding, textWidth, textHeight);
  // Right-aligned; on a panel too narrow for the row they keep their order and overlap no text. A
  // filled button on the right keeps the whole padding, as its pill is drawn to its edges.
  const bool flatLast = _specs.back().style != DialogButtonStyle::filled;
  // Reads the width back from the panel, since placePanelCentred() may have made it smaller than
  // asked.
  int x = panel()->width() - kPadding + (flatLast ? kConfirmButtonInset : 0);
  const int y = kPadding + textHeight + kConfirmButtonsGap;
  // Places from the right edge leftwards, so the last button given ends up rightmost.
  for (auto it = _buttons.rbegin(); it != _buttons.rend(); ++it) {
    const QSize size = (*it)->sizeHint();
    x -= size.width();
    (*it)->setGeometry(x, y, size.width(), size.height());
    x -= kConfirmButtonSpacing;
  }
  // The base paints the shadow around the panel's geometry, so a moved panel needs the ground
  // repainted.
  update();
}

void ConfirmDialog::choose(std::size_t index) {
  // Being public, this can be called without a tap, so it does its own checks: nothing happens
  // after an answer, during a running step or for an index out of range.
  if (isAnswered() || isBusy() || index >= _specs.size()) return;
  if (!_specs[index].before) {
    // The lambda holds a copy of the answer and the index, so delivering does not depend on the
    // dialog's members.
    answerWith([answer = _answer, index] { answer(index); });
    return;
  }
  // Set before the task is spawned, so the dialog already refuses taps and dismissals when the
  // step begins.
  setBusy(true);
  setButtonsTappable(false);
  _tasks.spawn(runBefore(index), "confirm dialog step");
}

Task<void> ConfirmDialog::runBefore(std::size_t index) {
  bool done = false;
  try {
    done = co_await _specs[index].before();
  } catch (...) {
    // A failed step leaves `done` false and so ends like one that gave false: the dialog stays
    // open.
    log::warning("[ConfirmDialog] The step of \"{}\" failed: {}", _specs[index].label.toStdString(),
                 errorText(std::current_exception()));
  }
  // Undone whatever the result, so that after a false or failed step the user can try again or
  // dismiss.
  setBusy(false);
  setButtonsTappable(true);
  if (done) answerWith([answer = _answer, index] { answer(index); });
}

void ConfirmDialog::setButtonsTappable(bool tappable) {
  // An untappable button is also drawn dimmed, which shows that the dialog is waiting.
  for (DialogButtonView* button : _buttons) button->setTappable(tappable);
}

}  // namespace zv
