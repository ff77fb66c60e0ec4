/*
 * Shows a notice whose title and button keep their place while the caller's body scrolls between
 * them. The button, Escape and a tap on the barrier share the base class's dismissal, which
 * completes the future the caller may hold. The constructor builds the children on the panel, and
 * relayout() gives the body whatever height the fixed parts leave.
 */
#include "widgets/dialogs/message_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kMessageTitlePx = 20;
constexpr int kMessageTitleGap = 16;
constexpr int kMessageButtonsGap = 16;
// The flat button stands a little into the panel's padding, as its hover box is wider than its label.
constexpr int kMessageButtonInset = 12;

}  // namespace

MessageDialog* MessageDialog::open(QWidget* context, const QString& title, QWidget* body, const QString& button,
                                   DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new MessageDialog(window, title, body, button, look, Completer<void>());
}

// The base's lambda copies `closed` before it is moved into _closed, and relies on both copies
// standing for one completion. It may run from the base destructor, after _closed is gone.
MessageDialog::MessageDialog(QWidget* window, const QString& title, QWidget* body, const QString& button,
                             DialogLook look, Completer<void> closed)
    : ModalDialog(window, look,
                  [closed] {
                    // A capture is const in a lambda that isn't mutable, so complete() is called
                    // on a fresh copy.
                    if (!closed.isCompleted()) Completer<void>(closed).complete();
                  }),
      _body(body),
      _closed(std::move(closed)) {
  setObjectName(QStringLiteral("messageDialog"));

  _title = new QLabel(title, panel());
  _title->setObjectName(QStringLiteral("messageDialogTitle"));
  _title->setFont(weightedFont(kMessageTitlePx, QFont::DemiBold));
  _title->setWordWrap(true);
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, look.titleInk);
  _title->setPalette(palette);

  _scroll = new QScrollArea(panel());
  _scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width, so its text wraps and scrolling is vertical.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  _scroll->viewport()->setAutoFillBackground(false);
  // relayout() asks the body for its height, so a null body is replaced by an empty widget.
  if (_body == nullptr) _body = new QWidget();
  // setWidget() takes ownership and turns the body's autoFillBackground on, so switching it off
  // has to come afterwards.
  _scroll->setWidget(_body);
  // The panel shows through the body.
  _body->setAutoFillBackground(false);

  _button = new DialogButtonView(button, DialogButtonStyle::text, look.accent, panel());
  _button->setObjectName(QStringLiteral("messageDialogButton"));
  connect(_button, &TapArea::tapped, this, [this] { dismiss(); });
  present();
}

QString MessageDialog::titleText() const { return _title->text(); }

QString MessageDialog::buttonText() const { return _button->label(); }

void MessageDialog::relayout() {
  const int panelWidth = std::min(kMaxWidth, availableWidth());
  const int inner = std::max(0, panelWidth - 2 * kPadding);
  const int titleHeight = _title->heightForWidth(inner);
  // Wrapping content is measured at the width it will get; other content gives its preferred
  // height.
  const int bodyHeight = _body->hasHeightForWidth() ? _body->heightForWidth(inner) : _body->sizeHint().height();
  const int chrome =
      kPadding + titleHeight + kMessageTitleGap + kMessageButtonsGap + DialogButtonView::kHeight + kPadding / 2;
  const int room = std::max(0, height() - 2 * kWindowMargin);
  // With a title 27 high the fixed parts take 135, so a body of 300 asks for 437, two pixels to
  // spare. In a window 400 high the room is 352, and the scroll area shrinks to 217.
  const int panelHeight = std::min(room, chrome + bodyHeight + 2);
  placePanelCentred({panelWidth, panelHeight});
  _title->setGeometry(kPadding, kPadding, inner, titleHeight);
  const int scrollTop = kPadding + titleHeight + kMessageTitleGap;
  // Measured from the panel's real bottom, so when the height is capped the body gives way and not
  // the button.
  const int buttonTop = panel()->height() - kPadding / 2 - DialogButtonView::kHeight;
  _scroll->setGeometry(kPadding, scrollTop, inner, std::max(0, buttonTop - kMessageButtonsGap - scrollTop));
  const QSize size = _button->sizeHint();
  _button->setGeometry(panel()->width() - kPadding + kMessageButtonInset - size.width(), buttonTop, size.width(),
                       size.height());
  update();
}

}  // namespace zv
