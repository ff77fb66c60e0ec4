/*
 * Shows the deck's cards as rows grouped by type, with buttons to remove copies or clear the deck.
 * Each draft handed to the list is cut into sorted groups; views and rows already there are
 * matched by type and card id and updated, missing ones are made, and those left over are hidden
 * and deleted later. Clicks travel the other way: a row emits a signal, its group turns it into a
 * callback with the card, and the list passes that to the controller. The list never edits the
 * draft, so a change shows only when setDraft is called again.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_list.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "models/card_cost.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

using deck_panel::panelFont;
using deck_panel::PanelIconButton;
using deck_panel::PanelTextButton;

constexpr int kEntryPadX = 8;
constexpr int kEntryCostSize = 22;
constexpr int kEntryDot = 8;
constexpr int kEntryGap = 8;
// Both the placing of the buttons and the room left for the name and count are worked out from
// these sizes, so the two stay in step.
constexpr int kEntryButtonSize = 28;
constexpr int kEntryButtonGap = 4;
constexpr double kEntryNamePx = 13;
constexpr double kEntryCountPx = 12;
constexpr int kGroupRowSpacing = 3;
constexpr int kGroupGap = 10;
constexpr int kListEmptyHeight = 132;

// The groups that always come first, in this order; any other type follows as first met.
constexpr std::string_view kDeckListFixedTypes[] = {"unit", "spell", "zephyn_socket", "equipment"};

QColor deckListGrey(QRgb rgb) { return QColor::fromRgba(rgb); }

// The list's empty state: an inbox and two lines telling where cards come from.
class DeckListEmptyState final : public QWidget {
 public:
  explicit DeckListEmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deckListEmptyState"));
    setFixedHeight(kListEmptyHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = width() / 2.0;
    IconFont::instance().paint(painter, "inbox", {middle, 38}, 46, deckListGrey(material::kGrey600));
    painter.setFont(panelFont(14, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(deck_panel::kSubtleInk));
    drawBoxedText(painter, QRectF(0, 70, width(), 22), Qt::AlignCenter, QStringLiteral("No cards in deck yet"));
    painter.setFont(panelFont(12));
    painter.setPen(QColor::fromRgba(deck_panel::kFaintInk));
    drawBoxedText(painter, QRectF(0, 94, width(), 20), Qt::AlignCenter,
                  QStringLiteral("Click cards in the browser to add them"));
  }
};

}  // namespace

// --- DeckCardEntry -------------------------------------------------------------------------------

DeckCardEntry::DeckCardEntry(CardRef card, std::int64_t count, bool canRemoveAll, QWidget* parent)
    : TapArea(parent), _card(std::move(card)), _count(count), _canRemoveAll(canRemoveAll) {
  setObjectName(QStringLiteral("deckCardEntry"));
  // A name too long for the row is cut short; the pointer over it reads it whole.
  if (_card) setToolTip(toQString(_card->name));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  _removeAll = new PanelIconButton("delete_sweep", QColor::fromRgba(material::kOrange), removeAllTooltip(),
                                   kEntryButtonSize, this);
  _removeAll->setObjectName(QStringLiteral("removeAllButton"));
  _remove = new PanelIconButton("remove_circle_outline", QColor::fromRgba(material::kGrey), QString(), kEntryButtonSize,
                                this);
  _remove->setObjectName(QStringLiteral("removeButton"));
  // The row repeats its buttons' taps as signals of its own, so the group above it never has to
  // know the buttons. A tap on the row itself asks for the preview.
  connect(_removeAll, &TapArea::tapped, this, [this] { Q_EMIT removeAllRequested(); });
  connect(_remove, &TapArea::tapped, this, [this] { Q_EMIT removeRequested(); });
  connect(this, &TapArea::tapped, this, [this] { Q_EMIT previewRequested(); });
  // Gives the buttons their first look, visibility and place, so it has to come after both have
  // been created.
  setHovered(false);
}

QString DeckCardEntry::removeAllTooltip() const { return QStringLiteral("Remove all %1 copies").arg(_count); }

QColor DeckCardEntry::groundColor() const { return deckListGrey(_isHovered ? material::kGrey700 : material::kGrey800); }

void DeckCardEntry::setCount(std::int64_t count, bool canRemoveAll) {
  _count = count;
  _canRemoveAll = canRemoveAll;
  _removeAll->setToolTip(removeAllTooltip());
  // Applies the unchanged hover state once more, so the remove-all button's visibility is worked
  // out again for the new count without the pointer having to leave the row and return.
  setHovered(_isHovered);
  update();
}

void DeckCardEntry::setHovered(bool hovered) {
  _isHovered = hovered;
  _removeAll->setVisible(showsRemoveAll());
  if (hovered) {
    _remove->setLook(QColor::fromRgba(material::kRed), withAlpha(QColor::fromRgba(material::kRed900), 0.55));
  } else {
    _remove->setLook(QColor::fromRgba(material::kGrey), std::nullopt);
  }
  placeButtons();
  update();
}

void DeckCardEntry::enterEvent(QEnterEvent*) { setHovered(true); }

void DeckCardEntry::leaveEvent(QEvent*) { setHovered(false); }

void DeckCardEntry::resizeEvent(QResizeEvent*) { placeButtons(); }

void DeckCardEntry::placeButtons() {
  // In a row 300 wide the remove button lands at 300 - 4 - 28 = 268 and the remove-all button at
  // 268 - 32 = 236. The second is placed even while hidden, so it is already right when it
  // appears.
  const int top = (height() - kEntryButtonSize) / 2;
  int x = width() - kEntryPadX / 2 - kEntryButtonSize;
  _remove->move(x, top);
  x -= kEntryButtonGap + kEntryButtonSize;
  _removeAll->move(x, top);
}

void DeckCardEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(groundColor());
  painter.drawRoundedRect(QRectF(rect()), 6, 6);

  const double middle = height() / 2.0;
  double x = kEntryPadX;
  // From here `x` moves right past each part: the cost box covers 8 to 30, the karma dot 38 to 46,
  // and the name starts at 54.
  const QRectF cost(x, middle - kEntryCostSize / 2.0, kEntryCostSize, kEntryCostSize);
  painter.setBrush(QColor::fromRgba(material::kBlue700));
  painter.drawRoundedRect(cost, 4, 4);
  painter.setFont(panelFont(12, QFont::Bold));
  painter.setPen(Qt::white);
  drawBoxedText(painter, cost, Qt::AlignCenter, QString::number(printedCost(*_card)));
  x += kEntryCostSize + kEntryGap;

  painter.setPen(Qt::NoPen);
  painter.setBrush(deck_panel::karmaColor(_card->karma));
  painter.drawEllipse(QPointF(x + kEntryDot / 2.0, middle), kEntryDot / 2.0, kEntryDot / 2.0);
  x += kEntryDot + kEntryGap;

  const QFont countFont = panelFont(kEntryCountPx, QFont::DemiBold);
  const QString copies = QStringLiteral("x%1").arg(_count);
  const double countWidth = QFontMetricsF(countFont).horizontalAdvance(copies);
  // The remove-all button takes room only while it shows, so the count moves left and the name
  // shortens when it appears. In a row 300 wide with a count 14 wide, the count starts at 246 and
  // the name has 184; with both buttons these are 214 and 152.
  const double buttons =
      kEntryButtonSize + (showsRemoveAll() ? kEntryButtonSize + kEntryButtonGap : 0) + kEntryPadX / 2.0;
  const double countLeft = width() - buttons - kEntryGap - countWidth;
  const QFont nameFont = panelFont(kEntryNamePx);
  // In a very narrow row the count would start left of the name; the width then stays at zero
  // instead of turning negative.
  const double nameWidth = std::max(0.0, countLeft - kEntryGap - x);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(deck_panel::kInk));
  drawBoxedText(painter, QRectF(x, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(nameFont).elidedText(QString::fromStdString(_card->name), Qt::ElideRight, nameWidth));
  painter.setFont(countFont);
  painter.setPen(QColor::fromRgba(deck_panel::kSubtleInk));
  drawBoxedText(painter, QRectF(countLeft, 0, countWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, copies);
}

// --- CardTypeGroupView ---------------------------------------------------------------------------

CardTypeGroupView::CardTypeGroupView(std::string type, DeckListActions actions, QWidget* parent)
    : QWidget(parent), _type(std::move(type)), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("cardTypeGroup"));
  _column = new QVBoxLayout(this);
  // The coloured strip with the label is painted and is no widget, so the layout knows nothing of
  // it; this margin keeps the rows below it.
  _column->setContentsMargins(0, kStripHeight + kGroupRowSpacing + 1, 0, 0);
  _column->setSpacing(kGroupRowSpacing);
}

QString CardTypeGroupView::typeLabel(std::string_view type) {
  if (type == "unit") return QStringLiteral("Units");
  if (type == "spell") return QStringLiteral("Spells");
  if (type == "zephyn_socket") return QStringLiteral("Sockets");
  if (type == "equipment") return QStringLiteral("Equipment");
  // A type without a label of its own shows its raw name in capitals, so "relic" reads "RELIC".
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())).toUpper();
}

QColor CardTypeGroupView::typeColor(std::string_view type) {
  if (type == "unit") return QColor::fromRgba(material::kBlue300);
  if (type == "spell") return QColor::fromRgba(material::kPurple300);
  if (type == "zephyn_socket") return QColor::fromRgba(material::kCyan300);
  if (type == "equipment") return QColor::fromRgba(material::kOrange300);
  return QColor::fromRgba(material::kGrey300);
}

std::string_view CardTypeGroupView::typeIcon(std::string_view type) {
  if (type == "unit") return "person";
  if (type == "spell") return "auto_fix_high";
  if (type == "zephyn_socket") return "electric_bolt";
  if (type == "equipment") return "shield";
  return "help_outline";
}

// Looks through the rows as they were last set. While setGroup builds its new list, these are
// still the old rows, which is how it finds the ones to keep.
DeckCardEntry* CardTypeGroupView::row(const std::string& cardId) const {
  for (DeckCardEntry* entry : _rows)
    if (entry->card()->id == cardId) return entry;
  return nullptr;
}

// Rows are kept by card id instead of being rebuilt, so a row under the pointer keeps its hover
// state when its count changes. The new list is built beside `_rows` and replaces it only at the
// end, since both row() and the search for leftover rows need the old one.
void CardTypeGroupView::setGroup(const DeckCardGroup& group) {
  _total = group.total;
  std::vector<DeckCardEntry*> rows;
  for (const auto& [card, count] : group.entries) {
    DeckCardEntry* entry = row(card->id);
    if (entry != nullptr) {
      // With a single copy left, removing one and removing all are the same, so the second flag is
      // false.
      entry->setCount(count, count > 1);
    } else {
      entry = new DeckCardEntry(card, count, count > 1, this);
      // The callbacks below outlive this call, so they hold their own copies of the id and the
      // card and not references into `group`.
      const std::string id = card->id;
      connect(entry, &DeckCardEntry::removeRequested, this, [this, id] { _actions.remove(id); });
      connect(entry, &DeckCardEntry::removeAllRequested, this, [this, id] { _actions.removeAll(id); });
      connect(entry, &DeckCardEntry::previewRequested, this, [this, card = card] { _actions.preview(card); });
    }
    rows.push_back(entry);
  }
  for (DeckCardEntry* old : _rows) {
    if (std::find(rows.begin(), rows.end(), old) != rows.end()) continue;
    old->hide();
    // The draft may change while this row's own click is still being handled, so the row is hidden
    // at once and freed only when control is back in the event loop.
    old->deleteLater();
  }
  while (_column->count() > 0) delete _column->takeAt(0);
  // The layout was emptied just before, which deletes its items but not the widgets in them.
  // Adding all rows again puts new and kept ones in the group's order.
  for (DeckCardEntry* entry : rows) {
    _column->addWidget(entry);
    // A child made after its parent became visible stays hidden until it is shown.
    entry->show();
  }
  _rows = std::move(rows);
  update();
}

void CardTypeGroupView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = typeColor(_type);
  const QRectF strip(0, 0, width(), kStripHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(color, 0.14));
  painter.drawRoundedRect(strip, 6, 6);
  IconFont::instance().paint(painter, typeIcon(_type), {14, strip.center().y()}, 17, color);
  painter.setFont(panelFont(13, QFont::Bold));
  painter.setPen(color);
  drawBoxedText(painter, strip.adjusted(30, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, typeLabel(_type));
  painter.setFont(panelFont(12, QFont::DemiBold));
  // Uses the same box as the label but the other alignment, so the total ends 10 pixels from the
  // strip's right edge.
  drawBoxedText(painter, strip.adjusted(30, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("(%1)").arg(_total));
}

// --- DeckList ------------------------------------------------------------------------------------

DeckList::DeckList(DeckBuilderController& controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("deckList"));
  _column = new QVBoxLayout(this);
  _column->setSpacing(kGroupGap);
  _emptyState = new DeckListEmptyState(this);
  _column->addWidget(_emptyState);
  // The button is a child of the list but is never added to the column: it stands in the title
  // line, which the layout only knows as a margin, and placeTitle puts it there.
  _clearAll =
      new PanelTextButton("clear_all", QStringLiteral("Clear All"), QColor::fromRgba(material::kRed400), 11.5, this);
  _clearAll->setObjectName(QStringLiteral("clearAllButton"));
  connect(_clearAll, &TapArea::tapped, this, [this] { confirmClearDeck(); });
  _clearAll->hide();
}

DeckListActions DeckList::actions() {
  // Groups and rows reach the controller only through these three callbacks. They capture the list
  // itself, which is the parent of the group views that hold them.
  return {[this](const std::string& id) { _controller.removeCard(id); },
          [this](const std::string& id) { _controller.removeAllCopies(id); },
          [this](const CardRef& card) { _controller.showCardPreview(card); }};
}

std::vector<DeckCardGroup> DeckList::groupCards(const DeckDraft& draft) {
  std::vector<DeckCardGroup> groups;
  // The fixed types get a group up front, even without cards, so their order does not depend on
  // the order of the counts. The empty ones are dropped further down: a deck of equipment and
  // units gives "unit", then "equipment".
  for (const std::string_view type : kDeckListFixedTypes) groups.push_back({std::string(type), {}, 0});
  for (const auto& [id, count] : draft.cardCounts) {
    const CardRef card = draft.getCard(id);
    // An id the draft cannot resolve to a card gets no row and is not counted in a group's total.
    if (!card) continue;
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const DeckCardGroup& g) { return g.type == card->type; });
    if (group == groups.end()) {
      groups.push_back({card->type, {}, 0});
      // Growing the vector may move its elements and leave the old iterator invalid, so the new
      // group is fetched again from the end.
      group = std::prev(groups.end());
    }
    group->entries.emplace_back(card, count);
    group->total += count;
  }
  std::erase_if(groups, [](const DeckCardGroup& group) { return group.entries.empty(); });
  for (DeckCardGroup& group : groups) {
    // Names compare by their bytes, which is code point order: upper case before lower case.
    std::stable_sort(group.entries.begin(), group.entries.end(), [](const auto& a, const auto& b) {
      // The cheaper card comes first and the name decides only between equal costs: "Zed" at 2
      // stands before "Ash" at 3. Cards equal in both keep the order of the draft's counts,
      // because the sort is stable.
      return printedCost(*a.first) != printedCost(*b.first) ? printedCost(*a.first) < printedCost(*b.first)
                                                            : a.first->name < b.first->name;
    });
  }
  return groups;
}

CardTypeGroupView* DeckList::group(std::string_view type) const {
  const auto it = _groupsByType.find(type);
  return it == _groupsByType.end() ? nullptr : it->second;
}

DeckCardEntry* DeckList::row(const std::string& cardId) const {
  for (CardTypeGroupView* view : _groups)
    if (DeckCardEntry* entry = view->row(cardId)) return entry;
  return nullptr;
}

void DeckList::setDraft(const DeckDraft& draft) {
  const std::vector<DeckCardGroup> cardGroups = groupCards(draft);
  std::vector<CardTypeGroupView*> shown;
  for (const DeckCardGroup& cardGroup : cardGroups) {
    CardTypeGroupView* view = group(cardGroup.type);
    if (view == nullptr) {
      view = new CardTypeGroupView(cardGroup.type, actions(), this);
      // The map lets the next draft find this view by its type and update it instead of building
      // another.
      _groupsByType.emplace(cardGroup.type, view);
    }
    view->setGroup(cardGroup);
    shown.push_back(view);
  }
  for (auto it = _groupsByType.begin(); it != _groupsByType.end();) {
    if (std::find(shown.begin(), shown.end(), it->second) == shown.end()) {
      it->second->hide();
      it->second->deleteLater();
      // The map has to forget the view now: it is freed soon after, and group() would otherwise
      // hand out a dangling pointer. erase returns the next entry, so the loop steps forward by
      // itself only in the other branch.
      it = _groupsByType.erase(it);
    } else {
      ++it;
    }
  }
  _groups = std::move(shown);
  _empty = _groups.empty();

  while (_column->count() > 0) delete _column->takeAt(0);
  const int pad = deck_panel::kBoxPadding;
  // The title line is painted only above cards, so its height is added to the top margin only when
  // there is a group to show.
  _column->setContentsMargins(pad, _empty ? pad : pad + kTitleHeight + kGroupGap, pad, pad);
  // In a filled deck the empty state stays a hidden child outside the layout, ready for the next
  // empty draft.
  if (_empty) _column->addWidget(_emptyState);
  for (CardTypeGroupView* view : _groups) {
    _column->addWidget(view);
    view->show();
  }
  _emptyState->setVisible(_empty);
  _clearAll->setVisible(!_empty && draft.totalCards() > 0);
  placeTitle();
  update();
}

void DeckList::resizeEvent(QResizeEvent*) { placeTitle(); }

// Sets the button against the right padding and centres it in the title line. It depends on the
// list's width, so it runs on each resize as well as after each new draft.
void DeckList::placeTitle() {
  const QSize size = _clearAll->sizeHint();
  _clearAll->setGeometry(width() - deck_panel::kBoxPadding - size.width(),
                         deck_panel::kBoxPadding + (kTitleHeight - size.height()) / 2, size.width(), size.height());
}

void DeckList::confirmClearDeck() {
  auto answer = ConfirmDialog::ask<bool>(
      this, QStringLiteral("Clear All Cards?"),
      QStringLiteral("This will remove all cards from your deck.\n\nYour Champion and Castle selections will be kept."),
      {{DialogButton{QStringLiteral("Cancel")}, false},
       {DialogButton{QStringLiteral("Clear All"), DialogButtonStyle::destructiveText}, true}});
  _pendingClear = answer.onSettled([this, answer] {
    // Only an answer of true clears the deck; "Cancel" gives false, and a dialog that ends with an
    // error or without a value also leaves the cards alone.
    if (!answer.hasError() && answer.value() == std::optional<bool>(true)) _controller.clearDeckCards();
  });
}

void DeckList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kBoxGround),
                            QColor::fromRgba(deck_panel::kBoxBorder));
  // An empty deck shows just the box behind the empty state; the margins set in setDraft leave no
  // room for a title then.
  if (_empty) return;
  const double middle = deck_panel::kBoxPadding + kTitleHeight / 2.0;
  IconFont::instance().paint(painter, "list", {deck_panel::kBoxPadding + 10.0, middle}, 20,
                             QColor::fromRgba(material::kBlue300));
  painter.setFont(panelFont(15, QFont::Bold));
  painter.setPen(QColor::fromRgba(deck_panel::kInk));
  drawBoxedText(painter, QRectF(deck_panel::kBoxPadding + 28, deck_panel::kBoxPadding, width(), kTitleHeight),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cards in Deck"));
}

}  // namespace zv
