#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "widgets/dialogs/modal_dialog.h"

class QScrollArea;

namespace zv {

// One entry of a bottom sheet: an icon (the icon font's name), a title and a line under it.
struct SheetEntry {
  std::string icon;
  QString title;
  QString subtitle{};
  std::optional<QColor> iconColor{};
};

// An entry with the answer it gives.
template <typename T>
struct SheetChoice {
  SheetEntry entry;
  T value;
};

// A row of the sheet: its icon, title and subtitle, lighter under the pointer.
class SheetEntryView final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;

  SheetEntryView(SheetEntry entry, QColor titleInk, QColor subtitleInk, QColor accent, QWidget* parent);

  const SheetEntry& entry() const { return _entry; }
  QSize sizeHint() const override { return {320, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  SheetEntry _entry;
  QColor _titleInk;
  QColor _subtitleInk;
  QColor _accent;
  bool _hovered = false;
};

// The kit's bottom sheet: a panel rising from the window's bottom edge with an optional heading
// (a title and a text) over a list of entries, or with the caller's own widgets, scrolling when
// they are taller than the room it may take. A tap on an entry answers its index; Escape and a
// tap above the sheet answer none. It never runs a nested event loop: the caller awaits the future.
class BottomSheet final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 640;
  static constexpr int kPadding = 20;
  // The share of the window's height a sheet of the caller's widgets takes at most.
  static constexpr double kMaxHeightShare = 0.7;

  using Answer = std::function<void(std::optional<std::size_t> entry)>;

  // Opens over the window of `context` and returns at once; `answer` runs exactly once. The sheet
  // deletes itself after answering; the pointer is for tests and may be dropped.
  static BottomSheet* open(QWidget* context, QString title, QString text, std::vector<SheetEntry> entries,
                           Answer answer, DialogLook look = {});

  // The value of the tapped entry, or none when dismissed.
  template <typename T>
  static Future<std::optional<T>> ask(QWidget* context, QString title, QString text,
                                      std::vector<SheetChoice<T>> choices, DialogLook look = {}) {
    auto answered = std::make_shared<Completer<std::optional<T>>>();
    std::vector<SheetEntry> entries;
    auto values = std::make_shared<std::vector<T>>();
    for (auto& choice : choices) {
      entries.push_back(std::move(choice.entry));
      values->push_back(std::move(choice.value));
    }
    open(
        context, std::move(title), std::move(text), std::move(entries),
        [answered, values](std::optional<std::size_t> index) {
          answered->complete(index ? std::optional<T>((*values)[*index]) : std::nullopt);
        },
        look);
    return answered->future();
  }

  // Opens with the caller's `body` (which it takes) instead of entries; `dismissed` runs when it
  // closes without a choice, and may run from its destructor.
  static BottomSheet* open(QWidget* context, QWidget* body, std::function<void()> dismissed, DialogLook look = {});

  // Asks with the body `makeBody` builds from the way to answer: a row calling `choose(value)`
  // closes the sheet with that value; a dismissal answers none.
  template <typename T>
  static Future<std::optional<T>> ask(QWidget* context, const std::function<QWidget*(std::function<void(T)>)>& makeBody,
                                      DialogLook look = {}) {
    auto answered = std::make_shared<Completer<std::optional<T>>>();
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    QWidget* body = makeBody([answered, sheet](T value) {
      if (sheet->isNull()) return;
      (*sheet)->chooseWith([answered, value = std::move(value)] {
        if (!answered->isCompleted()) answered->complete(std::optional<T>(value));
      });
    });
    *sheet = open(
        context, body,
        [answered] {
          if (!answered->isCompleted()) answered->complete(std::nullopt);
        },
        look);
    return answered->future();
  }

  // Closes a sheet of the caller's widgets with a choice: hides it, then runs `deliver`; nothing
  // after the first answer.
  void chooseWith(const std::function<void()>& deliver) { answerWith(deliver); }

  QWidget* body() const { return _body; }
  QScrollArea* scrollArea() const { return _scroll; }
  const QString& title() const { return _title; }
  const QString& text() const { return _text; }
  const std::vector<SheetEntryView*>& entries() const { return _entries; }
  // What a tap on the entry at `index` does.
  void choose(std::size_t index);

 private:
  BottomSheet(QWidget* window, QString title, QString text, std::vector<SheetEntry> entries, Answer answer,
              DialogLook look);
  BottomSheet(QWidget* window, QWidget* body, std::function<void()> dismissed, DialogLook look);

  void relayout() override;
  void relayoutBody();
  void paintEvent(QPaintEvent* event) override;

  QString _title;
  QString _text;
  Answer _answer;
  QWidget* _bottomFill = nullptr;
  QWidget* _heading = nullptr;
  std::vector<SheetEntryView*> _entries;
  // A sheet of the caller's widgets: the scroll area holding them.
  QScrollArea* _scroll = nullptr;
  QWidget* _body = nullptr;
};

}  // namespace zv
