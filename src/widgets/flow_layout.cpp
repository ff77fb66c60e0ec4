/*
 * Wraps items into rows at their size hints and aligns each row within the available width.
 * heightForWidth() and setGeometry() share doLayout(), once to measure and once to move the items,
 * so the height reported and the rows placed follow the same rules. The layout owns the items in
 * its list until takeAt() hands one out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace zv {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt() returns null once the list is empty, which ends the loop. Deleting a widget's layout
// item leaves the widget itself alone.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }
int FlowLayout::count() const { return static_cast<int>(_items.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
// doLayout() never reads the rectangle's height, so 0 will do.
int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

// The narrowest useful shape is one item per row, so the widest minimum counts, not the sum.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row of everything: the width it would like, and the height of its tallest item.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : _items) {
    if (width > 0) width += _hSpacing;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  // Rows first, so each can be aligned once its width is known.
  struct Row {
    std::vector<QLayoutItem*> items;
    int width = 0;
    int height = 0;
  };
  std::vector<Row> rows(1);
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    Row& row = rows.back();
    // In an area of 100 with spacing 6, widths 40 and 50 need 96 and share a row; a further 30
    // would need 132 and starts the next. The first item of a row is taken even if it is too wide,
    // and is narrowed to the area when placed.
    const int needed = row.items.empty() ? hint.width() : row.width + _hSpacing + hint.width();
    if (!row.items.empty() && needed > area.width()) {
      // push_back may move the rows and leave `row` dangling, so the new row is reached through
      // rows.back().
      rows.push_back({});
      rows.back().items.push_back(item);
      rows.back().width = hint.width();
      rows.back().height = hint.height();
      continue;
    }
    row.items.push_back(item);
    row.width = needed;
    row.height = std::max(row.height, hint.height());
  }
  int y = area.top();
  bool first = true;
  for (const Row& row : rows) {
    // Only the initial row can be empty, when no item is shown; the result is then just the top
    // and bottom margins.
    if (row.items.empty()) continue;
    if (!first) y += _vSpacing;
    first = false;
    int x = area.left();
    // A 96 px row in an area of 200 starts 52 px in. A row wider than the area stays at the left
    // edge.
    if (alignment() & Qt::AlignHCenter) x += std::max(0, (area.width() - row.width) / 2);
    if (alignment() & Qt::AlignRight) x += std::max(0, area.width() - row.width);
    for (QLayoutItem* item : row.items) {
      const QSize hint = item->sizeHint();
      if (!testOnly)
        item->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2),
                                QSize(std::min(hint.width(), area.width()), hint.height())));
      x += hint.width() + _hSpacing;
    }
    y += row.height;
  }
  // Two rows of 20 and 24 with spacing 6 and no margins give 50.
  return y - rect.top() + m.bottom();
}

}  // namespace zv
