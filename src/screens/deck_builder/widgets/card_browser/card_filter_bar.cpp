/*
 * Draws the search field, the filter drop-downs and the sort buttons, and turns each action into a
 * call on the controller. Static tables drive it: one entry yields a drop-down's labels, the way
 * to read its current value from the filters and the way to apply a choice. Widgets do not record
 * a choice themselves; the controller's listener runs refresh, which pushes the state into all of
 * them. The setters refresh uses emit nothing that reaches the controller, so this does not loop.
 * The row of drop-downs also moves between two layouts as the width changes.
 */
#include "screens/deck_builder/widgets/card_browser/card_filter_bar.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/deck_builder_look.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr int kBarTextPx = 13;
constexpr int kPillHeight = 32;
constexpr int kPillGap = 8;
// Used both for the column's side margins and for the width test in placeFilters, so the two
// cannot drift apart.
constexpr int kBarPadX = 12;
// The narrowest the search field gets beside the drop-downs; a narrower bar puts them below it.
constexpr int kSearchMinWidth = 220;
constexpr int kPillPadX = 12;
constexpr int kArrowPx = 18;
constexpr int kListRowHeight = 32;
constexpr int kListPadY = 4;
// The top byte is alpha: 0x14 is 20 of 255, about 8% white, and 0x33 in the border is 20%. These
// must go through QColor::fromRgba, since the plain QColor(QRgb) constructor drops the alpha and
// would give solid white.
constexpr QRgb kPillFill = 0x14FFFFFF;
constexpr QRgb kPillBorder = 0x33FFFFFF;
constexpr QRgb kListFill = 0xFF2B2B2B;

QColor highlightColor() { return QColor::fromRgba(material::kBlue300); }

// The open list of a drop-down's choices, just under it; the current choice is ticked.
class BrowserDropdownList final : public QWidget {
 public:
  // The owner is also the Qt parent, so an open list is destroyed with its pill. The popup flag
  // still makes it a window of its own, which lets it reach past the edges of the bar.
  BrowserDropdownList(BrowserDropdown* owner, const QStringList& options, int current)
      : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), _owner(owner), _options(options), _current(current) {
    setObjectName(QStringLiteral("dropdownList"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the corners outside the rounded rectangle clear; paintEvent fills only the inside.
    setAttribute(Qt::WA_TranslucentBackground);
    // The click that closes the list on its own pill must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    // Without tracking, move events would come only while a button is held, and the row under the
    // pointer would not light up.
    setMouseTracking(true);
    const QFont font = viewFont(kBarTextPx);
    double widest = 0;
    for (const QString& option : options) widest = std::max(widest, EmojiText::width(option, font));
    // At least as wide as the pill. With a widest label of 60.4 px this asks for 61 + 24 + 18 + 8
    // = 111 px, which leaves room for the tick beside the text. Five options then give a height of
    // 5 * 32 + 8 = 168.
    const int width = std::max(owner->width(), static_cast<int>(std::ceil(widest)) + 2 * kPillPadX + kArrowPx + 8);
    resize(width, static_cast<int>(options.size()) * kListRowHeight + 2 * kListPadY);
  }

  // Gives the row under a point, or -1 for the padding and for points outside the list. With 4 px
  // of padding, y 4 to 35 is row 0 and y 36 starts row 1.
  int rowAt(QPoint point) const {
    const int row = (point.y() - kListPadY) / kListRowHeight;
    // The test against the top padding is needed because integer division rounds towards zero: at
    // y = 2, (2 - 4) / 32 is 0 and would pass for row 0.
    return point.y() >= kListPadY && row >= 0 && row < _options.size() && rect().contains(point) ? row : -1;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(QColor::fromRgba(kPillBorder), 1));
    painter.setBrush(QColor::fromRgba(kListFill));
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels
    // and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QFont font = viewFont(kBarTextPx);
    for (int row = 0; row < _options.size(); ++row) {
      const QRectF box(4, kListPadY + row * kListRowHeight, width() - 8, kListRowHeight);
      if (row == _hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, 0.08));
        painter.drawRoundedRect(box, 6, 6);
      }
      const QColor ink = row == _current ? highlightColor() : QColor(Qt::white);
      // The box starts at x = 4, so the remaining 8 px bring the text to x = 12, the same inset as
      // the pill's own text.
      EmojiText::paintIn(painter, font, box.adjusted(kPillPadX - 4, 0, 0, 0), _options[row], ink);
      if (row == _current)
        IconFont::instance().paint(painter, "check", QPointF(box.right() - kArrowPx / 2.0 - 6, box.center().y()),
                                   kArrowPx, ink);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const int row = rowAt(event->position().toPoint());
    // Repaints only when the row changes. Moving onto the padding gives -1, which clears the
    // highlight.
    if (row != _hovered) {
      _hovered = row;
      update();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const int row = rowAt(event->position().toPoint());
    if (row < 0) {
      // A click outside the list closes it without a choice, as any popup does.
      if (!rect().contains(event->position().toPoint())) close();
      // A release on the padding inside the list ends here too and leaves the list open.
      return;
    }
    // choose() closes this list while its own handler is still running. A close with
    // WA_DeleteOnClose deletes the widget later, from the event loop, so the handler can still
    // return; add nothing after this call that counts on the list being open.
    _owner->choose(row);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  BrowserDropdown* _owner;
  QStringList _options;
  // Taken when the list opens; a change of the filters while it is open does not move the tick.
  int _current;
  // -1 means that no row is under the pointer.
  int _hovered = -1;
};

QString filterBarChipCss() {
  return QStringLiteral(
      "QPushButton { background: rgba(239,83,80,0.16); color: #EF9A9A; border: 1px solid rgba(239,83,80,0.55); "
      "border-radius: 16px; padding: 0 12px; }"
      "QPushButton:hover { background: rgba(239,83,80,0.28); }");
}

// Writes the cost filter in the form the Cost table uses, so refresh can compare every table by
// string: 5 becomes "5" and matches the entry shown as 5+. No filter stays nullopt and matches All
// Costs.
std::optional<std::string> costWord(const std::optional<std::int64_t>& cost) {
  if (!cost) return std::nullopt;
  return std::to_string(*cost);
}

}  // namespace

// --- Drop-downs -----------------------------------------------------------------------------------

BrowserDropdown::BrowserDropdown(QString label, QStringList options, bool firstIsNone, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _options(std::move(options)), _firstIsNone(firstIsNone) {
  setObjectName(QStringLiteral("dropdown") + _label);
  setCursor(Qt::PointingHandCursor);
  // Fixed in both directions, so layouts take sizeHint as the exact size and the pill is as wide
  // as its current text needs.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(_label);
  connect(this, &TapArea::tapped, this, &BrowserDropdown::openList);
}

// Out-of-range values are clamped: with five options 9 becomes 4 and -1 becomes 0, and an empty
// list gives 0. It emits no signal, which lets refresh call it freely. The geometry update is
// needed because the shown text, and with it the width, can change.
void BrowserDropdown::setCurrentIndex(int index) {
  index = std::clamp(index, 0, std::max(0, static_cast<int>(_options.size()) - 1));
  if (index == _current) return;
  _current = index;
  updateGeometry();
  update();
}

// With firstIsNone, entry 0 means no filter, so the pill reads Suit and not All Suits; any other
// entry shows its own text. An empty option list also falls back to the label, which keeps the
// index below in range.
QString BrowserDropdown::shownText() const {
  if ((_firstIsNone && _current == 0) || _options.isEmpty()) return _label;
  return _options[_current];
}

void BrowserDropdown::openList() {
  // One list at a time: a tap while a list is open does nothing.
  if (_list != nullptr) return;
  auto* list = new BrowserDropdownList(this, _options, _current);
  // The list is a window, so its place is given in screen coordinates. It opens 2 px under the
  // pill; for a list 168 high the upward case starts 170 px above the pill's top, which leaves the
  // same gap.
  QPoint at = mapToGlobal(QPoint(0, height() + 2));
  // Kept on the screen: a drop-down near the bottom opens its list upwards.
  if (const QScreen* shown = screen();
      shown != nullptr && at.y() + list->height() > shown->availableGeometry().bottom())
    at = mapToGlobal(QPoint(0, -list->height() - 2));
  list->move(at);
  _list = list;
  list->show();
}

// Closes the list first, then reports the choice. The current index is left alone: the pill
// changes when the controller's new state comes back through setCurrentIndex. An index outside the
// options closes the list but emits nothing, so receivers can index their tables with it directly.
void BrowserDropdown::choose(int index) {
  if (_list != nullptr) _list->close();
  if (index < 0 || index >= _options.size()) return;
  Q_EMIT chosen(index);
}

QSize BrowserDropdown::sizeHint() const {
  // Measured with the same font choice as paintEvent uses, so the text fits in both the lit and
  // the plain state. A text of 30.2 px gives 31 + 24 + 18 + 2 = 75.
  const double text = EmojiText::width(shownText(), viewFont(kBarTextPx, isHighlighted()));
  return {static_cast<int>(std::ceil(text)) + 2 * kPillPadX + kArrowPx + 2, kPillHeight};
}

void BrowserDropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const bool lit = isHighlighted();
  const QColor accent = highlightColor();
  painter.setPen(QPen(lit ? accent : QColor::fromRgba(kPillBorder), 1));
  painter.setBrush(lit ? withAlpha(accent, 0.18) : QColor::fromRgba(kPillFill));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QColor ink = lit ? accent : withAlpha(Qt::white, 0.85);
  EmojiText::paintIn(painter, viewFont(kBarTextPx, lit), QRectF(kPillPadX, 0, width() - kPillPadX, height()),
                     shownText(), ink);
  IconFont::instance().paint(painter, "arrow_drop_down",
                             QPointF(width() - kPillPadX / 2.0 - kArrowPx / 2.0 + 2, height() / 2.0), kArrowPx + 4,
                             ink);
}

// --- Sort buttons ---------------------------------------------------------------------------------

SortButton::SortButton(QString label, std::string key, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _key(std::move(key)) {
  setObjectName(QStringLiteral("sort") + _label);
  setAccessibleName(_label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SortButton::setSort(const std::string& currentKey, bool ascending) {
  const bool current = currentKey == _key;
  // Refresh calls this on every button at each change, so an unchanged state returns early.
  // Becoming current adds the arrow and changes the font, hence the new geometry as well as the
  // repaint.
  if (current == _current && ascending == _ascending) return;
  _current = current;
  _ascending = ascending;
  updateGeometry();
  update();
}

std::string_view SortButton::arrowIcon() const {
  if (!_current) return {};
  return _ascending ? "arrow_upward" : "arrow_downward";
}

QSize SortButton::sizeHint() const {
  const double text = QFontMetricsF(viewFont(kBarTextPx - 1, _current)).horizontalAdvance(_label);
  // 14 px for the arrow and 4 for the gap before it. A text of 27.3 px gives 28 + 20 = 48 px, and
  // with the arrow 66. The offsets in paintEvent follow the same sums, so change both together.
  const int arrow = _current ? 14 + 4 : 0;
  return {static_cast<int>(std::ceil(text)) + 20 + arrow, 28};
}

void SortButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor accent = highlightColor();
  painter.setPen(QPen(_current ? accent : QColor(Qt::transparent), 1));
  painter.setBrush(_current ? withAlpha(accent, 0.2) : QColor(Qt::transparent));
  // The radius of 14 is half the height of 28 set in sizeHint, which makes the ends full half
  // circles.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  const QFont font = viewFont(kBarTextPx - 1, _current);
  const QColor ink = _current ? accent : withAlpha(Qt::white, 0.7);
  painter.setFont(font);
  painter.setPen(ink);
  const double textWidth = QFontMetricsF(font).horizontalAdvance(_label);
  drawBoxedText(painter, QRectF(10, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
  if (_current)
    IconFont::instance().paint(painter, arrowIcon(), QPointF(10 + textWidth + 4 + 7, height() / 2.0), 14, ink);
}

// --- The bar --------------------------------------------------------------------------------------

const std::vector<CardFilterBar::FilterTable>& CardFilterBar::filterTables() {
  // Built on the first call and kept until the program ends, so the constructor's lambdas may hold
  // references into it. Each table begins with a nullopt choice, the entry that lifts the filter,
  // and refresh falls back to that position. The order of the tables is the order of the
  // drop-downs.
  static const std::vector<FilterTable> tables = {
      {QStringLiteral("Type"),
       {{std::nullopt, QStringLiteral("All Types")},
        {"unit", QStringLiteral("Unit")},
        {"spell", QStringLiteral("Spell")},
        {"zephyn_socket", QStringLiteral("Socket")},
        {"item", QStringLiteral("Item")}},
       [](const CardFilters& filters) { return filters.type; },
       [](DeckBuilderController& controller, const std::optional<std::string>& value) {
         controller.setTypeFilter(value);
       }},
      {QStringLiteral("Karma"),
       {{std::nullopt, QStringLiteral("All Karma")},
        {"white", QStringLiteral("\u2600\uFE0F White")},
        {"black", QStringLiteral("\U0001F319 Black")},
        {"neutral", QStringLiteral("\u2696\uFE0F Neutral")}},
       [](const CardFilters& filters) { return filters.karma; },
       [](DeckBuilderController& controller, const std::optional<std::string>& value) {
         controller.setKarmaFilter(value);
       }},
      {QStringLiteral("Suit"),
       {{std::nullopt, QStringLiteral("All Suits")},
        {"diamonds", QStringLiteral("\u2666 Diamonds")},
        {"clubs", QStringLiteral("\u2663 Clubs")},
        {"spades", QStringLiteral("\u2660 Spades")},
        {"hearts", QStringLiteral("\u2665 Hearts")}},
       [](const CardFilters& filters) { return filters.suit; },
       [](DeckBuilderController& controller, const std::optional<std::string>& value) {
         controller.setSuitFilter(value);
       }},
      {QStringLiteral("Cost"),
       {{std::nullopt, QStringLiteral("All Costs")},
        {"0", QStringLiteral("0")},
        {"1", QStringLiteral("1")},
        {"2", QStringLiteral("2")},
        {"3", QStringLiteral("3")},
        {"4", QStringLiteral("4")},
        // 5 stands for every cost of 5 and above.
        {"5", QStringLiteral("5+")}},
       [](const CardFilters& filters) { return costWord(filters.cost); },
       [](DeckBuilderController& controller, const std::optional<std::string>& value) {
         // std::stoll throws on text that is not a number, so each value in this table has to be a
         // plain number; "3" becomes 3 and the nullopt entry clears the filter.
         controller.setCostFilter(value ? std::optional<std::int64_t>(std::stoll(*value)) : std::nullopt);
       }},
      {QStringLiteral("Rarity"),
       {{std::nullopt, QStringLiteral("All Rarities")},
        {"common", QStringLiteral("Common")},
        {"uncommon", QStringLiteral("Uncommon")},
        {"rare", QStringLiteral("Rare")},
        {"epic", QStringLiteral("Epic")},
        {"legendary", QStringLiteral("Legendary")}},
       [](const CardFilters& filters) { return filters.rarity; },
       [](DeckBuilderController& controller, const std::optional<std::string>& value) {
         controller.setRarityFilter(value);
       }},
  };
  return tables;
}

const std::vector<CardFilterBar::SortKey>& CardFilterBar::sortKeys() {
  // The label is shown and the key goes to the controller. The panel's header drop-down uses these
  // positions too, so a new key added here appears in both places.
  static const std::vector<SortKey> keys = {{QStringLiteral("Cost"), "cost"},
                                            {QStringLiteral("Name"), "name"},
                                            {QStringLiteral("Type"), "type"},
                                            {QStringLiteral("Rarity"), "rarity"}};
  return keys;
}

CardFilterBar::CardFilterBar(DeckBuilderController& controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("cardFilterBar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBarPadX, 10, kBarPadX, 6);
  column->setSpacing(8);
  _column = column;

  // The field: a search icon, the text, and a clear button at its end while it holds text.
  auto* field = new QFrame(this);
  field->setObjectName(QStringLiteral("searchBox"));
  field->setFixedHeight(40);
  field->setStyleSheet(
      QStringLiteral("QFrame#searchBox { background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.15); "
                     "border-radius: 8px; }"));
  auto* fieldRow = new QHBoxLayout(field);
  fieldRow->setContentsMargins(10, 0, 4, 0);
  fieldRow->setSpacing(6);
  const QColor hint = withAlpha(Qt::white, 0.55);
  auto* glass = new QLabel(field);
  glass->setPixmap(IconFont::instance().pixmap("search", 20, hint, 2.0));
  glass->setFixedSize(20, 20);
  fieldRow->addWidget(glass);
  _search = new QLineEdit(field);
  _search->setObjectName(QStringLiteral("searchField"));
  _search->setPlaceholderText(QString::fromLatin1(kSearchHint));
  // Beside the drop-downs in a small window the hint is cut short; the pointer over it reads it whole.
  _search->setToolTip(QString::fromLatin1(kSearchHint));
  _search->setText(toQString(_controller.filters().searchQuery));
  _search->setFont(viewFont(14));
  _search->setFrame(false);
  _search->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; color: white; border: none; "
                     "selection-background-color: #1976D2; }"));
  fieldRow->addWidget(_search, 1);
  _clearSearch = new QToolButton(field);
  _clearSearch->setObjectName(QStringLiteral("clearSearch"));
  _clearSearch->setIcon(QIcon(IconFont::instance().pixmap("clear", 18, hint, 2.0)));
  _clearSearch->setIconSize(QSize(18, 18));
  _clearSearch->setFixedSize(30, 30);
  _clearSearch->setCursor(Qt::PointingHandCursor);
  _clearSearch->setToolTip(QStringLiteral("Clear search"));
  _clearSearch->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 15px; }"
                     "QToolButton:hover { background: rgba(255,255,255,0.12); }"));
  // Set by hand, because the text was put in before the textChanged connection below exists.
  _clearSearch->setVisible(!_search->text().isEmpty());
  fieldRow->addWidget(_clearSearch);
  // textEdited fires for the player's typing but not for setText or clear, so the rewrite in
  // refresh is not sent back as a new search.
  connect(_search, &QLineEdit::textEdited, this,
          [this](const QString& text) { _controller.setSearchQuery(toStdString(text)); });
  // textChanged also fires for changes made by code, so the clear button follows the text whoever
  // sets it.
  connect(_search, &QLineEdit::textChanged, this,
          [this](const QString& text) { _clearSearch->setVisible(!text.isEmpty()); });
  connect(_clearSearch, &QToolButton::clicked, this, [this] {
    _search->clear();
    // Needed because clear() emits no textEdited; without this call the old search would stay in
    // force behind an empty field.
    _controller.setSearchQuery("");
  });
  _searchRow = new QHBoxLayout;
  _searchRow->setSpacing(kPillGap);
  _searchRow->addWidget(field, 1);
  column->addLayout(_searchRow);

  auto* filters = new QWidget(this);
  // The drop-downs and the clear chip sit in one widget, so placeFilters can move them between the
  // layouts as a single piece.
  _filterRow = filters;
  filters->setObjectName(QStringLiteral("filterRow"));
  auto* flow = new FlowLayout(filters, kPillGap, kPillGap);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const FilterTable& table : filterTables()) {
    QStringList labels;
    for (const FilterChoice& choice : table.choices) labels << choice.label;
    auto* dropdown = new BrowserDropdown(table.label, labels, true, filters);
    // The reference points into the static table, not at a loop copy, so it stays valid after the
    // loop. Labels were added in choice order, so index 3 of Suit applies "spades".
    // BrowserDropdown::choose has already checked the range.
    connect(dropdown, &BrowserDropdown::chosen, this, [this, &table](int index) {
      table.apply(_controller, table.choices[static_cast<std::size_t>(index)].value);
    });
    flow->addWidget(dropdown);
    // Refresh pairs this list with filterTables() by position, so the order must stay the same.
    _dropdowns.push_back(dropdown);
  }
  _clearFilters = new QPushButton(QStringLiteral("Clear Filters"), filters);
  _clearFilters->setObjectName(QStringLiteral("clearFiltersChip"));
  _clearFilters->setIcon(QIcon(IconFont::instance().pixmap("clear_all", 18, QColor(0xFFEF9A9A), 2.0)));
  _clearFilters->setIconSize(QSize(18, 18));
  _clearFilters->setFont(viewFont(kBarTextPx, true));
  _clearFilters->setFixedHeight(kPillHeight);
  _clearFilters->setCursor(Qt::PointingHandCursor);
  _clearFilters->setStyleSheet(filterBarChipCss());
  connect(_clearFilters, &QPushButton::clicked, this, [this] {
    // Emptying the field tells the controller nothing by itself; clearFilters is the one call it
    // gets, and the next refresh sets the field from the filters' search text again.
    _search->clear();
    _controller.clearFilters();
  });
  flow->addWidget(_clearFilters);
  column->addWidget(filters);

  auto* sortRow = new QHBoxLayout;
  sortRow->setSpacing(4);
  sortRow->addWidget(plainLabel(QStringLiteral("Sort by:"), kBarTextPx - 1, withAlpha(Qt::white, 0.6)));
  for (const SortKey& sortKey : sortKeys()) {
    auto* button = new SortButton(sortKey.label, sortKey.key, this);
    connect(button, &TapArea::tapped, this, [this, key = sortKey.key] { _handleSortTap(key); });
    sortRow->addWidget(button);
    _sortButtons.push_back(button);
  }
  sortRow->addStretch(1);
  _count = plainLabel(QString(), kBarTextPx - 1, withAlpha(Qt::white, 0.6));
  _count->setObjectName(QStringLiteral("sortRowCount"));
  sortRow->addWidget(_count);
  column->addLayout(sortRow);

  // Comes after all widgets are made, since refresh touches the field, the drop-downs, the chip,
  // the sort buttons and the count.
  _listener = _controller.addListener([this] { refresh(); });
  refresh();
}

// Looks for the exact label, such as "Karma", and gives nullptr when no drop-down has it.
BrowserDropdown* CardFilterBar::dropdown(const QString& label) const {
  for (BrowserDropdown* dropdown : _dropdowns)
    if (dropdown->label() == label) return dropdown;
  return nullptr;
}

void CardFilterBar::refresh() {
  const CardFilters& filters = _controller.filters();
  // The field always shows the filters' search text; only a change elsewhere rewrites it, so the
  // player's cursor stays where it is while typing.
  const QString search = toQString(filters.searchQuery);
  if (_search->text() != search) _search->setText(search);
  const auto& tables = filterTables();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::optional<std::string> value = tables[i].current(filters);
    // A value that no choice carries leaves 0, so the pill shows its plain label: a cost of 7
    // reads as "7", which is not in the table.
    int index = 0;
    for (std::size_t choice = 0; choice < tables[i].choices.size(); ++choice)
      if (tables[i].choices[choice].value == value) index = static_cast<int>(choice);
    _dropdowns[i]->setCurrentIndex(index);
  }
  // Must come before placeFilters, which leaves hidden pills out of its sum; the chip's coming or
  // going can decide whether the row still fits beside the field.
  _clearFilters->setVisible(filters.hasActiveFilters());
  placeFilters();
  for (SortButton* button : _sortButtons) button->setSort(filters.sortKey, filters.ascending);
  _count->setText(QStringLiteral("%1 cards").arg(_controller.filteredCards().size()));
}

void CardFilterBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFilters();
}

// Puts the filter row beside the search field when both fit, and otherwise on a line of its own
// below. Runs on each resize and each refresh, because the pills' widths follow their texts.
void CardFilterBar::placeFilters() {
  // Five pills of 80 px make 5 * 80 + 4 * 8 = 432. Beside the field that needs 220 + 8 + 432 = 660
  // inside the margins, so the bar must be at least 684 px wide.
  int pills = 0;
  for (QWidget* pill : _filterRow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!pill->isHidden()) pills += (pills > 0 ? kPillGap : 0) + pill->sizeHint().width();
  // isHidden is used above because isVisible is false for every pill until the window itself is
  // shown, and the first call comes from the constructor.
  const bool beside = width() - 2 * kBarPadX >= kSearchMinWidth + kPillGap + pills;
  if (beside) {
    // Holds the row at the exact width of its pills, so the flow layout keeps them on one line.
    // Done even when the row stays in place, since the sum may have changed.
    _filterRow->setFixedWidth(pills);
  } else {
    // Undoes both limits set by setFixedWidth, so the row can take the full width and wrap.
    _filterRow->setMinimumWidth(0);
    _filterRow->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  // The layouts are touched only when the place changes. removeWidget just takes the row out of a
  // layout; the widget lives on and is added to the other.
  if (beside == _filtersBeside) return;
  _filtersBeside = beside;
  if (beside) {
    _column->removeWidget(_filterRow);
    _searchRow->addWidget(_filterRow, 0, Qt::AlignVCenter);
  } else {
    _searchRow->removeWidget(_filterRow);
    // Position 1 lies between the search row at 0 and the sort row.
    _column->insertWidget(1, _filterRow);
  }
}

// Tapping the current key flips its direction; another key starts ascending. From Cost descending,
// a tap on Name gives Name ascending, while a tap on Cost gives Cost ascending.
void CardFilterBar::_handleSortTap(const std::string& key) {
  if (_controller.filters().sortKey == key) {
    _controller.toggleSortDirection();
  } else {
    _controller.setSort(key, true);
  }
}

}  // namespace zv
