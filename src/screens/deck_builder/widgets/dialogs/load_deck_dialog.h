#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "widgets/dialogs/modal_dialog.h"
#include "widgets/tap_area.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class Clock;
class Scheduler;
class SnackBar;

// One saved deck in the load dialog: its mark (valid or not, as stored), its name, its card count
// and age, and a delete button. A tap anywhere but the button chooses the deck.
class LoadDeckRow final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 62;

  LoadDeckRow(QString name, std::int64_t total, bool valid, QString age, QWidget* parent);

  const QString& name() const { return _name; }
  std::int64_t total() const { return _total; }
  bool isValid() const { return _valid; }
  const QString& age() const { return _age; }
  // "<total> cards".
  QString countText() const;
  // Orange under 60 or over 100 cards, green otherwise.
  QColor countColor() const;
  TapArea* deleteButton() const { return _delete; }

  QSize sizeHint() const override { return {360, kHeight}; }

 Q_SIGNALS:
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _name;
  std::int64_t _total;
  bool _valid;
  QString _age;
  TapArea* _delete;
  bool _hovered = false;
};

// The deck builder's list of saved decks for "LOAD": "Load Deck" over a 400 × 400 scrolling list
// of the rows it was given (newest first), or "No saved decks", and "Cancel". A tap on a row
// answers its deck name. Deleting asks "Delete Deck?" first; a deleted deck's rows leave the list,
// and once none is left the dialog answers nothing. A deletion that fails keeps its rows and says
// so in red, so the list never shows a deck as gone that is still stored.
class LoadDeckDialog final : public ModalDialog {
  Q_OBJECT

 public:
  static constexpr int kAreaWidth = 400;
  static constexpr int kAreaHeight = 400;
  static constexpr int kPadding = 24;
  static constexpr std::int64_t kMessageMs = 4000;

  using Answer = std::function<void(std::optional<std::string> name)>;
  // Deletes the saved decks of that name; true when they are gone.
  using DeleteDeck = std::function<Task<bool>(std::string name)>;

  // Opens over the window of `context` with the rows of `decks` ("deck_name", "total_cards",
  // "is_valid", "updated_at") and returns at once; `answer` runs exactly once. Ages are counted to
  // `clock`'s now; the failure message is timed on `scheduler`. The pointer is for tests.
  static LoadDeckDialog* open(QWidget* context, std::vector<Json> decks, DeleteDeck onDelete, Scheduler& scheduler,
                              const Clock& clock, Answer answer, DialogLook look = {});
  // The chosen deck's name, or none.
  static Future<std::optional<std::string>> ask(QWidget* context, std::vector<Json> decks, DeleteDeck onDelete,
                                                Scheduler& scheduler, const Clock& clock, DialogLook look = {});

  // How long ago a row was saved: "Just now" under a minute (a time to come included), then
  // "<m>m ago", "<h>h ago", "<d>d ago" in whole units below an hour, a day and a week, and from a
  // week on the date as "<month>/<day>/<year>"; "Unknown" for none or a text that is no date-time.
  static QString _formatDate(const Json& updatedAt, std::int64_t nowMicros);

  // The rows still listed.
  const std::vector<Json>& decks() const { return _decks; }
  const std::vector<LoadDeckRow*>& rows() const { return _rows; }
  QLabel* emptyText() const { return _empty; }
  QScrollArea* list() const { return _scroll; }
  DialogButtonView* cancelButton() const { return _cancel; }
  SnackBar* messages() const { return _messages; }

  // What a tap on the row, and on its delete button, do.
  void choose(std::size_t index);
  void requestDelete(std::size_t index);

 private:
  LoadDeckDialog(QWidget* window, std::vector<Json> decks, DeleteDeck onDelete, Scheduler& scheduler,
                 const Clock& clock, Answer answer, DialogLook look);

  void relayout() override;
  void rebuildRows();
  Task<void> _confirmDelete(std::string name);

  std::vector<Json> _decks;
  DeleteDeck _onDelete;
  const Clock& _clock;
  Answer _answer;
  QLabel* _title = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _column = nullptr;
  QVBoxLayout* _columnLayout = nullptr;
  QLabel* _empty = nullptr;
  DialogButtonView* _cancel = nullptr;
  SnackBar* _messages = nullptr;
  std::vector<LoadDeckRow*> _rows;
  // Declared last: a deletion ends before what it reaches goes.
  TaskScope _tasks;
};

}  // namespace zv
