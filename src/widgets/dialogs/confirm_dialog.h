#pragma once

#include <QColor>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "widgets/dialogs/modal_dialog.h"

namespace zv {

// One button of a confirmation.
struct DialogButton {
  QString label;
  DialogButtonStyle style = DialogButtonStyle::text;
  // The button's own colour; unset, the style's (red for destructive text, the accent otherwise).
  std::optional<QColor> color{};
  // A step the button runs before the dialog answers ("Save & Leave" saving first): meanwhile the
  // buttons wait and nothing dismisses the dialog; it answers when the step gives true and stays
  // open when it gives false or fails.
  std::function<Task<bool>()> before{};
};

// A button with the answer it gives.
template <typename T>
struct DialogChoice {
  DialogButton button;
  T value;
};

// The kit's question: a title, a text and one to three buttons in a row at the bottom right,
// left to right as given. It answers the tapped button's index, or none when dismissed (Escape, a
// tap beside the panel when the look allows it, or its window going away). It never runs a nested
// event loop: the caller awaits the future.
class ConfirmDialog final : public ModalDialog {
  Q_OBJECT

 public:
  // The panel's width, unless its buttons need more or the window has less.
  static constexpr int kWidth = 440;
  static constexpr int kPadding = 24;
  static constexpr std::size_t kMaxButtons = 3;

  using Answer = std::function<void(std::optional<std::size_t> button)>;

  // Opens over the window of `context` and returns at once; `answer` runs exactly once. The
  // dialog deletes itself after answering; the pointer is for tests and may be dropped.
  static ConfirmDialog* open(QWidget* context, QString title, QString message, std::vector<DialogButton> buttons,
                             Answer answer, DialogLook look = {});

  // The value of the tapped button, or none when dismissed.
  template <typename T>
  static Future<std::optional<T>> ask(QWidget* context, QString title, QString message,
                                      std::vector<DialogChoice<T>> choices, DialogLook look = {}) {
    auto answered = std::make_shared<Completer<std::optional<T>>>();
    std::vector<DialogButton> buttons;
    auto values = std::make_shared<std::vector<T>>();
    for (auto& choice : choices) {
      buttons.push_back(std::move(choice.button));
      values->push_back(std::move(choice.value));
    }
    open(
        context, std::move(title), std::move(message), std::move(buttons),
        [answered, values](std::optional<std::size_t> index) {
          answered->complete(index ? std::optional<T>((*values)[*index]) : std::nullopt);
        },
        look);
    return answered->future();
  }

  // The yes-or-no question: `cancelLabel` answers false, `confirmLabel` (in `style`) true.
  static Future<std::optional<bool>> confirm(QWidget* context, QString title, QString message, QString confirmLabel,
                                             DialogButtonStyle style = DialogButtonStyle::text,
                                             QString cancelLabel = QStringLiteral("Cancel"), DialogLook look = {});

  const QString& title() const { return _title; }
  const QString& message() const { return _message; }
  const std::vector<DialogButtonView*>& buttons() const { return _buttons; }
  // What a tap on the button at `index` does.
  void choose(std::size_t index);

 private:
  ConfirmDialog(QWidget* window, QString title, QString message, std::vector<DialogButton> buttons, Answer answer,
                DialogLook look);

  void relayout() override;
  Task<void> runBefore(std::size_t index);
  void setButtonsTappable(bool tappable);
  QColor buttonColor(const DialogButton& button) const;

  QString _title;
  QString _message;
  std::vector<DialogButton> _specs;
  Answer _answer;
  std::vector<DialogButtonView*> _buttons;
  QWidget* _content = nullptr;
  // Declared last: a button's step ends before what it reaches goes.
  TaskScope _tasks;
};

}  // namespace zv
