#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/async/completer.h"
#include "widgets/dialogs/modal_dialog.h"

class QLabel;
class QLineEdit;

namespace zv {

// The deck builder's name prompt for "SAVE AS": "Save Deck" with the deck's name in a focused
// field, a note that a deck of that name is overwritten, "Cancel" and "Save". "Save" and Enter
// answer the trimmed name; a name that trims to nothing keeps the dialog open. Cancel, Escape and
// a tap beside it answer nothing.
class SaveDeckDialog final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kPadding = 24;

  using Answer = std::function<void(std::optional<QString> name)>;

  // Opens over the window of `context` with `initialName` in the field and returns at once;
  // `answer` runs exactly once. The pointer is for tests and may be dropped.
  static SaveDeckDialog* open(QWidget* context, const QString& initialName, Answer answer, DialogLook look = {});
  // The trimmed name, or none on cancel.
  static Future<std::optional<QString>> ask(QWidget* context, const QString& initialName, DialogLook look = {});

  QLineEdit* nameField() const { return _field; }
  DialogButtonView* cancelButton() const { return _cancel; }
  DialogButtonView* saveButton() const { return _save; }

  // What "Save" and Enter do.
  void submit();

 private:
  SaveDeckDialog(QWidget* window, const QString& initialName, Answer answer, DialogLook look);

  void relayout() override;

  Answer _answer;
  QLabel* _title = nullptr;
  QLabel* _fieldLabel = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _note = nullptr;
  DialogButtonView* _cancel = nullptr;
  DialogButtonView* _save = nullptr;
};

}  // namespace zv
