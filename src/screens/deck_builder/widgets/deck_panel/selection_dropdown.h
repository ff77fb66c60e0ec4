#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/card_model.h"
#include "widgets/tap_area.h"

namespace zv {

namespace deck_panel {
class PanelTextButton;
}  // namespace deck_panel

// One card of a selection's drop-down list, drawn by the kind of selection: its content at the
// left, then, in the list, a small blue "View" button and the card's numbers at the right. In the
// field that shows the chosen card there is no "View", and a narrow field leaves out the numbers.
class SelectionEntry : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 36;

  SelectionEntry(CardRef card, bool withView, QWidget* parent);

  const CardRef& card() const { return _card; }
  // Null in the field.
  deck_panel::PanelTextButton* viewButton() const { return _view; }

  QSize sizeHint() const override { return {280, kHeight}; }
  QSize minimumSizeHint() const override { return {0, kHeight}; }

 Q_SIGNALS:
  void viewRequested();

 protected:
  // How wide the numbers at the right are; 0 for an entry without them.
  virtual double statsWidth() const { return 0; }
  virtual void paintContent(QPainter& painter, const QRectF& area) const = 0;
  virtual void paintStats(QPainter& painter, const QRectF& area) const;
  // Whether the numbers fit beside the content at the entry's width now.
  bool showsStats() const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF statsArea() const;
  double reservedRight() const;

  CardRef _card;
  deck_panel::PanelTextButton* _view = nullptr;
};

// Builds the entry of one card for a list or for the field.
using SelectionEntryFactory = std::function<SelectionEntry*(const CardRef& card, bool withView, QWidget* parent)>;

// One row of the open list: its entry, highlighted under the pointer and when it is the chosen
// card. A tap beside the entry's "View" chooses the card.
class SelectionMenuRow final : public TapArea {
 public:
  SelectionMenuRow(SelectionEntry* entry, bool isChosen, QWidget* parent);

  SelectionEntry* entry() const { return _entry; }
  bool isChosen() const { return _isChosen; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  SelectionEntry* _entry;
  bool _isChosen;
  bool _hovered = false;
};

// The open list of a selection: a column of rows, scrolled beyond a few entries. It tells which
// row was chosen and which row's card the person asked to view.
class SelectionMenu final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxVisibleRows = 8;
  static constexpr int kPadding = 4;

  SelectionMenu(const std::vector<CardRef>& cards, const std::optional<std::string>& chosenId,
                const SelectionEntryFactory& makeEntry, QWidget* parent = nullptr);

  const std::vector<SelectionMenuRow*>& rows() const { return _rows; }
  // The height the list takes for its rows, up to kMaxVisibleRows of them.
  int preferredHeight() const;

 Q_SIGNALS:
  void chosen(int index);
  void viewed(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SelectionMenuRow*> _rows;
};

// A drop-down list of cards that takes the width it is given: the field shows the chosen card's
// entry, or the hint while there is none, and a tap opens the list under it. Choosing a row or a
// row's "View" closes the list and tells the owner, who acts through the controller.
class SelectionDropdown final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 38;

  SelectionDropdown(QString hint, SelectionEntryFactory makeEntry, QWidget* parent = nullptr);
  ~SelectionDropdown() override;

  // The entries to offer, in order, and the chosen card's id (none for the hint).
  void setEntries(std::vector<CardRef> cards, std::optional<std::string> chosenId);

  const QString& hint() const { return _hint; }
  const std::vector<CardRef>& cards() const { return _cards; }
  const std::optional<std::string>& chosenId() const { return _chosenId; }
  // The chosen card's entry in the field; null while the hint shows.
  SelectionEntry* fieldEntry() const { return _fieldEntry; }

  // Opens the list under the field (a tap does the same); null while closed.
  void openList();
  void closeList();
  SelectionMenu* list() const { return _list; }

  QSize sizeHint() const override { return {200, kHeight}; }
  QSize minimumSizeHint() const override { return {40, kHeight}; }

 Q_SIGNALS:
  void chosen(int index);
  void viewed(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _hint;
  SelectionEntryFactory _makeEntry;
  std::vector<CardRef> _cards;
  std::optional<std::string> _chosenId;
  SelectionEntry* _fieldEntry = nullptr;
  QPointer<SelectionMenu> _list;
};

}  // namespace zv
