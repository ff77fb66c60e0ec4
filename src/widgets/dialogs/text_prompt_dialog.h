#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/async/completer.h"
#include "widgets/dialogs/modal_dialog.h"

class QLabel;
class QLineEdit;

namespace zv {

// What a name prompt asks for.
struct TextPromptSpec {
  QString title;
  QString initialText;
  // A small label over the field ("Name"); none when empty.
  QString fieldLabel;
  // The field's grey hint while it is empty.
  QString hint;
  // At most this many characters, with a counter under the field; 0 for no limit and no counter.
  int maxLength = 0;
  QString cancelLabel = QStringLiteral("Cancel");
  QString confirmLabel = QStringLiteral("OK");
};

// The kit's name prompt: a title over one focused text field, with its label if it has one, and
// "Cancel" and a confirming button at the bottom right. The confirming button and Enter answer the field's text trimmed
// of surrounding blanks, which may be empty; Cancel, Escape and a tap beside it answer none.
class TextPromptDialog final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kPadding = 24;

  using Answer = std::function<void(std::optional<QString> text)>;

  // Opens over the window of `context` and returns at once; `answer` runs exactly once. The
  // pointer is for tests and may be dropped.
  static TextPromptDialog* open(QWidget* context, TextPromptSpec spec, Answer answer, DialogLook look = {});
  static Future<std::optional<QString>> ask(QWidget* context, TextPromptSpec spec, DialogLook look = {});

  QLineEdit* field() const { return _field; }
  QString counterText() const;
  DialogButtonView* cancelButton() const { return _cancel; }
  DialogButtonView* confirmButton() const { return _confirm; }
  QString titleText() const;
  QString fieldLabelText() const;

  // What the confirming button and Enter do.
  void submit();

 private:
  TextPromptDialog(QWidget* window, TextPromptSpec spec, Answer answer, DialogLook look);

  void relayout() override;

  Answer _answer;
  int _maxLength = 0;
  QLabel* _title = nullptr;
  QLabel* _fieldLabel = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _counter = nullptr;
  DialogButtonView* _cancel = nullptr;
  DialogButtonView* _confirm = nullptr;
};

}  // namespace zv
