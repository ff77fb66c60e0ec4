#pragma once

#include <QString>

#include "core/async/completer.h"
#include "widgets/dialogs/modal_dialog.h"

class QLabel;
class QScrollArea;

namespace zv {

// The kit's notice: a title over a scrolling body of the caller's widgets and one button at the
// bottom right that closes it, as do Escape and a tap beside the panel. It hands back a future
// that completes once it closed, and never runs a nested event loop.
class MessageDialog final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 560;
  static constexpr int kPadding = 24;

  // Opens over the window of `context` with `body` (which it takes) and returns at once; it
  // deletes itself once closed. The pointer is for tests and may be dropped.
  static MessageDialog* open(QWidget* context, const QString& title, QWidget* body, const QString& button,
                             DialogLook look = {});

  QString titleText() const;
  QString buttonText() const;
  DialogButtonView* button() const { return _button; }
  QScrollArea* scrollArea() const { return _scroll; }
  Future<void> closedFuture() const { return _closed.future(); }

 private:
  MessageDialog(QWidget* window, const QString& title, QWidget* body, const QString& button, DialogLook look,
                Completer<void> closed);

  void relayout() override;

  QLabel* _title = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _body = nullptr;
  DialogButtonView* _button = nullptr;
  Completer<void> _closed;
};

}  // namespace zv
