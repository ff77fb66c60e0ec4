/*
 * Stacks the filter bar, a header line and the card grid in one column, and keeps the header in
 * step with the controller. A click on the header's sort controls goes to the controller and
 * alters nothing here directly; the new state comes back through the listener, which runs refresh.
 * The filter bar works on the same controller, so both show one set of filters. The header's sort
 * choices come from the filter bar's own table, where a position in the drop-down is a position in
 * the table.
 */
#include "screens/deck_builder/widgets/card_browser/card_browser_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/card_browser/card_filter_bar.h"
#include "screens/deck_builder/widgets/card_browser/card_grid.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr int kBrowserHeaderTextPx = 13;
constexpr QRgb kBrowserFill = 0xFF1A1A1A;
constexpr QRgb kBrowserBarFill = 0xFF242424;

}  // namespace

CardBrowserPanel::CardBrowserPanel(DeckBuilderController& controller, Scheduler& scheduler, SnackBar& messages,
                                   QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("cardBrowserPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _filterBar = new CardFilterBar(controller, this);
  column->addWidget(_filterBar);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("browserHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 2, 10, 2);
  row->setSpacing(6);
  _count = plainLabel(QString(), kBrowserHeaderTextPx + 1, Qt::white, true);
  _count->setObjectName(QStringLiteral("headerCount"));
  row->addWidget(_count);
  row->addSpacing(10);
  auto* mouse = new QLabel(header);
  mouse->setPixmap(IconFont::instance().pixmap("mouse", 16, withAlpha(Qt::white, 0.5), 2.0));
  row->addWidget(mouse);
  auto* hint = plainLabel(QStringLiteral("Right-click to view details"), kBrowserHeaderTextPx - 1,
                          withAlpha(Qt::white, 0.5), false, true);
  hint->setObjectName(QStringLiteral("headerHint"));
  row->addWidget(hint);
  row->addStretch(1);
  row->addWidget(plainLabel(QStringLiteral("Sort: "), kBrowserHeaderTextPx, withAlpha(Qt::white, 0.7)));

  QStringList sortLabels;
  for (const CardFilterBar::SortKey& key : CardFilterBar::sortKeys()) sortLabels << key.label;
  // Labels are added in table order, so a chosen index reads its key straight from sortKeys():
  // index 1 is Name and sends "name". The false makes entry 0 a real choice, shown by its own
  // label instead of the word Sort.
  _sortDropdown = new BrowserDropdown(QStringLiteral("Sort"), sortLabels, false, header);
  // The header's choice keeps the direction; only the filter bar's buttons start a key ascending.
  connect(_sortDropdown, &BrowserDropdown::chosen, this,
          [this](int index) { _controller.setSort(CardFilterBar::sortKeys()[static_cast<std::size_t>(index)].key); });
  row->addWidget(_sortDropdown);

  _direction = new QToolButton(header);
  _direction->setObjectName(QStringLiteral("sortDirection"));
  _direction->setFixedSize(32, 32);
  _direction->setIconSize(QSize(20, 20));
  _direction->setCursor(Qt::PointingHandCursor);
  _direction->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 16px; }"
                     "QToolButton:hover { background: rgba(255,255,255,0.12); }"));
  connect(_direction, &QToolButton::clicked, this, [this] { _controller.toggleSortDirection(); });
  row->addWidget(_direction);
  column->addWidget(header);

  _grid = new CardGrid(controller, scheduler, messages, this);
  column->addWidget(_grid, 1);

  // The widgets refresh writes to must exist first, so this comes last. The direct call fills in
  // the count, the sort choice and the arrow without waiting for a change.
  _listener = _controller.addListener([this] { refresh(); });
  refresh();
}

void CardBrowserPanel::refresh() {
  const CardFilters& filters = _controller.filters();
  _count->setText(QStringLiteral("%1 cards").arg(_controller.filteredCards().size()));
  const auto& keys = CardFilterBar::sortKeys();
  const auto current = std::find_if(
      keys.begin(), keys.end(), [&filters](const CardFilterBar::SortKey& key) { return key.key == filters.sortKey; });
  // A key at position 3 selects Rarity; a key outside the table falls back to entry 0. Setting the
  // index emits no chosen signal, so nothing is sent back to the controller from here.
  _sortDropdown->setCurrentIndex(current == keys.end() ? 0 : static_cast<int>(current - keys.begin()));
  _direction->setIcon(QIcon(IconFont::instance().pixmap(filters.ascending ? "arrow_upward" : "arrow_downward", 20,
                                                        QColor::fromRgba(material::kBlue300), 2.0)));
  _direction->setToolTip(filters.ascending ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
}

void CardBrowserPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBrowserFill));
  // QRect::bottom() is the last row inside the rectangle: a bar 120 high at the top has bottom
  // 119, so the line lands on row 120, the first below the bar. The fills go back to front, each
  // over the one before.
  const int barBottom = _filterBar->geometry().bottom() + 1;
  painter.fillRect(QRect(0, 0, width(), barBottom), QColor::fromRgba(kBrowserBarFill));
  painter.fillRect(QRect(0, barBottom, width(), 1), withAlpha(Qt::white, 0.08));
}

}  // namespace zv
