#pragma once

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "models/avatar_item.h"
#include "widgets/tap_area.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace zv {

class AvatarBuilderController;
class AvatarChoiceChip;
class Scheduler;

// The search over the chosen slot's items: a line field with a search icon at its start.
class AvatarSearchField final : public QLineEdit {
 public:
  explicit AvatarSearchField(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One item of the inventory: its picture (the thumbnail, else the layer image, else the slot's
// faint icon) above its name on at most two lines. A worn item's card is tinted teal with a
// teal-accent border.
class AvatarItemCard final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kNamePx = 11;

  AvatarItemCard(AvatarItem item, Scheduler& scheduler, QWidget* parent = nullptr);

  const AvatarItem& item() const { return _item; }
  bool isEquipped() const { return _equipped; }
  void setEquipped(bool equipped);
  // Whether the picture has been asked for and answered; a null picture shows the slot's icon.
  bool isPictureLoaded() const { return _pictureLoaded; }
  const QImage& picture() const { return _picture; }
  // The name as the card shows it, cut to two lines.
  QString shownName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Task<void> loadPicture(std::string path, Scheduler& scheduler);

  AvatarItem _item;
  bool _equipped = false;
  bool _hovered = false;
  bool _pictureLoaded = false;
  QImage _picture;
  TaskScope _loads;
};

// The cards of the chosen slot in rows: as many columns as fit cells at most 100 wide with 6
// between them, each cell four fifths as wide as it is high.
class AvatarItemGridCanvas final : public QWidget {
 public:
  static constexpr int kMaxCellWidth = 100;
  static constexpr int kSpacing = 6;
  static constexpr double kCellAspect = 0.8;
  static constexpr int kPadding = 4;

  explicit AvatarItemGridCanvas(QWidget* parent = nullptr);

  void setCards(std::vector<AvatarItemCard*> cards);
  const std::vector<AvatarItemCard*>& cards() const { return _cards; }
  int columns() const;
  QSize cellSize() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columnsFor(int width) const;
  QSizeF cellFor(int width) const;
  void arrange();

  std::vector<AvatarItemCard*> _cards;
};

// The right of the avatar builder: a chip per slot, the search over the chosen slot's items, and
// their cards, or, when none show, the slot's icon over "No matching items" or "No <slot> items
// yet". A tap on a card wears it, or takes it off when it is worn.
class InventoryGrid final : public QWidget {
 public:
  InventoryGrid(AvatarBuilderController& controller, Scheduler& scheduler, QWidget* parent = nullptr);

  // Reads the controller again: the cards are made again only when other items show.
  void refresh();

  const std::vector<AvatarChoiceChip*>& slotChips() const { return _slotChips; }
  QLineEdit* searchField() const { return _search; }
  AvatarItemGridCanvas* grid() const { return _grid; }
  // Set while no card shows.
  bool isShowingEmpty() const;
  QString emptyText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshCards();

  AvatarBuilderController& _controller;
  Scheduler& _scheduler;
  QScrollArea* _tabsScroll = nullptr;
  std::vector<AvatarChoiceChip*> _slotChips;
  QLineEdit* _search = nullptr;
  QStackedLayout* _views = nullptr;
  QScrollArea* _gridScroll = nullptr;
  AvatarItemGridCanvas* _grid = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyIcon = nullptr;
  QLabel* _emptyText = nullptr;
  std::vector<std::string> _shownIds;
};

}  // namespace zv
