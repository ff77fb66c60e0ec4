#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/async/completer.h"
#include "widgets/dialogs/modal_dialog.h"

class QLabel;
class QLineEdit;

namespace zv {

// The kit's name prompt: a title over one focused field with its label, filled with a suggested
// name, and "Cancel" and "OK". "OK" and Enter answer the trimmed text, none when only blanks were
// left; Cancel, Escape and a tap beside it answer none. It never runs a nested event loop.
class NamePromptDialog final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kPadding = 24;

  using Answer = std::function<void(std::optional<QString> name)>;

  // Opens over the window of `context` and returns at once; `answer` runs exactly once. The
  // pointer is for tests and may be dropped.
  static NamePromptDialog* open(QWidget* context, const QString& title, const QString& initialText, Answer answer,
                                const QString& fieldLabel = QStringLiteral("Name"), DialogLook look = {});
  static Future<std::optional<QString>> ask(QWidget* context, const QString& title, const QString& initialText,
                                            const QString& fieldLabel = QStringLiteral("Name"), DialogLook look = {});

  QString titleText() const;
  QString fieldLabelText() const;
  QLineEdit* field() const { return _field; }
  DialogButtonView* cancelButton() const { return _cancel; }
  DialogButtonView* okButton() const { return _ok; }
  // What "OK" and Enter do.
  void submit();

 private:
  NamePromptDialog(QWidget* window, const QString& title, const QString& initialText, const QString& fieldLabel,
                   Answer answer, DialogLook look);

  void relayout() override;

  Answer _answer;
  QLabel* _title = nullptr;
  QLabel* _fieldLabel = nullptr;
  QLineEdit* _field = nullptr;
  DialogButtonView* _cancel = nullptr;
  DialogButtonView* _ok = nullptr;
};

}  // namespace zv
