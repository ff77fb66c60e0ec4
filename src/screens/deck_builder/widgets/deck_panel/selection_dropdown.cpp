/*
 * Draws a drop-down of cards: a field that shows the chosen card or a hint, and a popup list of
 * rows that opens beneath it. The field and the rows get their entries from one factory, so a kind
 * of selection supplies its drawing once while the widgets here handle layout, highlighting and
 * taps. A tap travels from a row through the list, as an index, to the field, which closes the
 * list and emits a signal of the same name to its owner. That index counts into the cards the list
 * was built from, so the field must not swap its cards under an open list.
 */
#include "screens/deck_builder/widgets/deck_panel/selection_dropdown.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr int kEntryViewGap = 8;
constexpr int kEntryRightPad = 6;
// Below this content width the entry keeps its content and drops its numbers.
constexpr double kEntryMinContentWidth = 120;
constexpr int kMenuRowPadX = 6;
constexpr int kFieldPadX = 8;
constexpr int kFieldArrow = 22;
constexpr int kMenuMinWidth = 300;

}  // namespace

// --- SelectionEntry ------------------------------------------------------------------------------

SelectionEntry::SelectionEntry(CardRef card, bool withView, QWidget* parent) : QWidget(parent), _card(std::move(card)) {
  setObjectName(QStringLiteral("selectionEntry"));
  // A name too long for the row is cut short; the pointer over it reads it whole.
  if (_card) setToolTip(toQString(_card->name));
  if (withView) {
    _view = new deck_panel::PanelTextButton("visibility", QStringLiteral("View"), QColor::fromRgba(material::kBlue300),
                                            10.5, this);
    _view->setObjectName(QStringLiteral("viewButton"));
    connect(_view, &TapArea::tapped, this, [this] { Q_EMIT viewRequested(); });
  }
}

// The width kept free at the right of the content. Numbers that are left out give their room back:
// with numbers 60 wide and a button 50 wide this is 6 + 68 + 58 = 132, and without the numbers 64.
double SelectionEntry::reservedRight() const {
  double right = kEntryRightPad;
  if (showsStats()) right += statsWidth() + kEntryViewGap;
  if (_view != nullptr) right += _view->sizeHint().width() + kEntryViewGap;
  return right;
}

// Works out what the content would keep if the numbers were drawn, so the answer can change with
// each resize. With a button 50 wide and numbers 60 wide the entry must be at least 252 wide: 252
// - 6 - 58 - 60 - 8 leaves exactly the 120 required.
bool SelectionEntry::showsStats() const {
  if (statsWidth() <= 0) return false;
  const double view = _view != nullptr ? _view->sizeHint().width() + kEntryViewGap : 0;
  return width() - kEntryRightPad - view - statsWidth() - kEntryViewGap >= kEntryMinContentWidth;
}

QRectF SelectionEntry::statsArea() const {
  const double w = statsWidth();
  return {width() - kEntryRightPad - w, 0, w, static_cast<double>(height())};
}

void SelectionEntry::paintStats(QPainter&, const QRectF&) const {}

void SelectionEntry::resizeEvent(QResizeEvent*) {
  if (_view == nullptr) return;
  const QSize size = _view->sizeHint();
  // Placed from the right edge inwards: the numbers if they fit, then the button. Without the
  // numbers the button moves into their place, so this must agree with reservedRight() or the
  // content would run under it.
  double right = width() - kEntryRightPad;
  if (showsStats()) right -= statsWidth() + kEntryViewGap;
  _view->setGeometry(static_cast<int>(right) - size.width(), (height() - size.height()) / 2, size.width(),
                     size.height());
}

void SelectionEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An entry narrower than its reserved strip gets an empty content area, not one of negative
  // width.
  paintContent(painter, QRectF(0, 0, std::max(0.0, width() - reservedRight()), height()));
  if (showsStats()) paintStats(painter, statsArea());
}

// --- SelectionMenuRow ----------------------------------------------------------------------------

SelectionMenuRow::SelectionMenuRow(SelectionEntry* entry, bool isChosen, QWidget* parent)
    : TapArea(parent), _entry(entry), _isChosen(isChosen) {
  setObjectName(QStringLiteral("selectionMenuRow"));
  setCursor(Qt::PointingHandCursor);
  // Leaves 2 pixels above and below the entry. SelectionMenu::preferredHeight() adds up rows of
  // this same height, so the two must change together.
  setFixedHeight(SelectionEntry::kHeight + 4);
  // The list has its entries built without a parent; the row adopts its entry here and destroys it
  // along with itself.
  _entry->setParent(this);
}

void SelectionMenuRow::resizeEvent(QResizeEvent*) {
  _entry->setGeometry(kMenuRowPadX, 2, std::max(0, width() - 2 * kMenuRowPadX), SelectionEntry::kHeight);
}

void SelectionMenuRow::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void SelectionMenuRow::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void SelectionMenuRow::paintEvent(QPaintEvent*) {
  // An idle row paints nothing and lets the list's box show through. Otherwise a press outranks
  // the pointer, and the pointer outranks the chosen mark.
  if (!_hovered && !_isChosen && !isPressed()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, isPressed() ? 34 : _hovered ? 22 : 12));
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// --- SelectionMenu -------------------------------------------------------------------------------

SelectionMenu::SelectionMenu(const std::vector<CardRef>& cards, const std::optional<std::string>& chosenId,
                             const SelectionEntryFactory& makeEntry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("selectionMenu"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("selectionMenuScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("selectionMenuContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // The entry is built before its row exists, hence the null parent. With no chosenId the
    // comparison is false for every card and no row is marked. The cards themselves must not be
    // null, since their ids are read here.
    auto* row = new SelectionMenuRow(makeEntry(cards[i], true, nullptr), chosenId == cards[i]->id, content);
    const int index = static_cast<int>(i);
    connect(row, &TapArea::tapped, this, [this, index] { Q_EMIT chosen(index); });
    connect(row->entry(), &SelectionEntry::viewRequested, this, [this, index] { Q_EMIT viewed(index); });
    column->addWidget(row);
    _rows.push_back(row);
  }
  // Takes up spare height, so that a few rows stay at the top and are not spread over the
  // viewport.
  column->addStretch(1);
  scroll->setWidget(content);
  scroll->setStyleSheet(deck_panel::scrollAreaStyle(content->objectName()));
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
}

// Counts at least one row, so an empty list still opens as a visible box: 0 rows give 8 + 40 = 48,
// 3 rows give 128, and 12 rows stop at 8 + 8 * 40 = 328 and scroll.
int SelectionMenu::preferredHeight() const {
  const int shown = std::clamp(static_cast<int>(_rows.size()), 1, kMaxVisibleRows);
  return 2 * kPadding + shown * (SelectionEntry::kHeight + 4);
}

void SelectionMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kFieldGround),
                            QColor::fromRgba(deck_panel::kBoxBorder), 1, 8);
}

// --- SelectionDropdown ---------------------------------------------------------------------------

SelectionDropdown::SelectionDropdown(QString hint, SelectionEntryFactory makeEntry, QWidget* parent)
    : TapArea(parent), _hint(std::move(hint)), _makeEntry(std::move(makeEntry)) {
  setObjectName(QStringLiteral("selectionDropdown"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  connect(this, &TapArea::tapped, this, [this] { openList(); });
}

SelectionDropdown::~SelectionDropdown() { closeList(); }

void SelectionDropdown::setEntries(std::vector<CardRef> cards, std::optional<std::string> chosenId) {
  // An open list answers by index into the cards it was opened on.
  if (cards != _cards) closeList();
  // Points into the incoming vector, so it is used up before that vector is moved into _cards. If
  // several cards share the chosen id, the last one wins.
  const CardRef* chosen = nullptr;
  for (const CardRef& card : cards)
    if (chosenId == card->id) chosen = &card;
  // The same card keeps its entry widget; a new one is built only when the shown card changes or
  // goes away.
  const bool sameField = _fieldEntry != nullptr && chosen != nullptr && _fieldEntry->card() == *chosen;
  if (!sameField) {
    delete _fieldEntry;
    _fieldEntry = nullptr;
    if (chosen != nullptr) {
      _fieldEntry = _makeEntry(*chosen, false, this);
      // Lets taps on the entry reach the field beneath, which opens the list.
      _fieldEntry->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A child added to a parent that is already visible stays hidden until it is shown.
      _fieldEntry->show();
    }
  }
  _cards = std::move(cards);
  _chosenId = std::move(chosenId);
  // A new entry has no geometry yet and the field's own size has not changed, so Qt would send no
  // resize event. The handler ignores its argument, which makes null fine here.
  resizeEvent(nullptr);
  update();
}

void SelectionDropdown::openList() {
  closeList();
  auto* list = new SelectionMenu(_cards, _chosenId, _makeEntry, this);
  // The popup flag makes the list a window of its own despite its parent, so it can reach beyond
  // the field and needs global coordinates below. Qt closes it on a press outside;
  // WA_DeleteOnClose then deletes it and the QPointer _list turns null by itself.
  list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  list->setAttribute(Qt::WA_DeleteOnClose);
  list->setAttribute(Qt::WA_TranslucentBackground);
  // Closes before emitting, so an owner that answers by calling setEntries() finds no list open.
  connect(list, &SelectionMenu::chosen, this, [this](int index) {
    closeList();
    if (index >= 0 && static_cast<std::size_t>(index) < _cards.size()) Q_EMIT chosen(index);
  });
  connect(list, &SelectionMenu::viewed, this, [this](int index) {
    closeList();
    if (index >= 0 && static_cast<std::size_t>(index) < _cards.size()) Q_EMIT viewed(index);
  });
  // A narrow field still gets a readable list: a field 200 wide opens one 300 wide, a field 400
  // wide one of 400.
  const int width = std::max(this->width(), kMenuMinWidth);
  list->setGeometry(QRect(mapToGlobal(QPoint(0, height() + 2)), QSize(width, list->preferredHeight())));
  _list = list;
  list->show();
}

void SelectionDropdown::closeList() {
  if (_list == nullptr) return;
  SelectionMenu* list = _list;
  // Cleared first, so list() reads null at once and a nested call returns early. The list may be
  // in the middle of emitting the signal that led here, so it is deleted later, from the event
  // loop.
  _list = nullptr;
  list->hide();
  list->deleteLater();
}

void SelectionDropdown::resizeEvent(QResizeEvent*) {
  // Leaves the arrow's strip free: a field 200 wide gives the entry 200 - 16 - 22 = 162, from 8 to
  // 170, and the arrow is centred at 181 in the 22 that follow.
  if (_fieldEntry != nullptr)
    _fieldEntry->setGeometry(kFieldPadX, (height() - SelectionEntry::kHeight) / 2,
                             std::max(0, width() - 2 * kFieldPadX - kFieldArrow), SelectionEntry::kHeight);
}

void SelectionDropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kFieldGround),
                            withAlpha(QColor(Qt::white), isPressed() ? 0.30 : 0.10), 1, 6);
  if (_fieldEntry == nullptr) {
    painter.setFont(deck_panel::panelFont(12.5));
    painter.setPen(QColor::fromRgba(deck_panel::kFaintInk));
    const QRectF area(kFieldPadX + 2, 0, std::max(0, width() - 2 * kFieldPadX - kFieldArrow), height());
    drawBoxedText(painter, area, Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(painter.font()).elidedText(_hint, Qt::ElideRight, area.width()));
  }
  IconFont::instance().paint(painter, "expand_more", {width() - kFieldPadX - kFieldArrow / 2.0, height() / 2.0}, 20,
                             QColor::fromRgba(deck_panel::kSubtleInk));
}

}  // namespace zv
