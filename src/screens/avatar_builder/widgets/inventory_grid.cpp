/*
 * Shows the selected slot's items as cards and turns taps and typing into calls on the controller,
 * which holds the chosen slot, the search text and what is worn. The way back is refresh: it marks
 * the slot chips, syncs the search field and has refreshCards rebuild the cards or switch to the
 * empty page. Nothing here subscribes to the controller, so a change in it shows only once refresh
 * is called. Each card loads its own picture in a coroutine and repaints when the answer arrives,
 * while the canvas derives columns and cell sizes from its width.
 */
#include "screens/avatar_builder/widgets/inventory_grid.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "builders/avatar_builder_controller.h"
#include "core/async/scheduler.h"
#include "screens/avatar_builder/widgets/avatar_builder_look.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/avatar_image_cache.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kItemCardPad = 6;
constexpr double kItemCardRadius = 10;
constexpr int kEmptyIconPx = 64;
constexpr int kEmptyTextPx = 14;
constexpr int kSearchTextPx = 13;
constexpr int kSearchIconPx = 18;

}  // namespace

// --- AvatarSearchField -----------------------------------------------------------------------------

AvatarSearchField::AvatarSearchField(QWidget* parent) : QLineEdit(parent) {}

void AvatarSearchField::paintEvent(QPaintEvent* event) {
  // The base class paints first because its style sheet background would otherwise cover the icon.
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred at x 18 and 18 pixels wide, the icon spans x 9 to 27, inside the 34 pixels of left
  // padding that InventoryGrid's style sheet keeps free of text.
  IconFont::instance().paint(painter, "search", QPointF(18, height() / 2.0), kSearchIconPx,
                             QColor::fromRgba(AvatarBuilderLook::kSubtleInk));
}

// --- AvatarItemCard --------------------------------------------------------------------------------

AvatarItemCard::AvatarItemCard(AvatarItem item, Scheduler& scheduler, QWidget* parent)
    : TapArea(parent), _item(std::move(item)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(toQString(_item.name));
  setToolTip(toQString(_item.name));
  // Reads _item, since the parameter was moved from above. _loads is declared after the fields the
  // task writes, so it is destroyed before them.
  _loads.spawn(loadPicture(_item.thumbnailPath.value_or(_item.assetPath), scheduler), "avatar item picture");
}

// The path is taken by value so that it lives in the coroutine's frame: the caller passes a
// temporary that is gone by the time the task resumes. The scheduler is only referenced and has to
// outlive the request.
Task<void> AvatarItemCard::loadPicture(std::string path, Scheduler& scheduler) {
  const Future<QImage> requested = AvatarImageCache::instance().request(path, scheduler);
  _picture = co_await requested;
  // Set for a null image too. That is how paintEvent tells a picture still on its way, which draws
  // nothing, from one that could not be had, which draws the slot's icon.
  _pictureLoaded = true;
  update();
}

void AvatarItemCard::setEquipped(bool equipped) {
  // refreshCards calls this for every card on every refresh, so the early return limits repaints
  // to the cards whose state really changes.
  if (equipped == _equipped) return;
  _equipped = equipped;
  update();
}

void AvatarItemCard::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TapArea::enterEvent(event);
}

void AvatarItemCard::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TapArea::leaveEvent(event);
}

// Cuts the name with the same font and side padding that paintEvent uses, so the two have to
// change together. A card 100 wide leaves 88 pixels for text; the lower bound of 1 keeps the width
// positive on a card narrower than its padding.
QString AvatarItemCard::shownName() const {
  return elidedLines(toQString(_item.name), viewFont(kNamePx, true), std::max(1, width() - 2 * kItemCardPad), 2)
      .join(QLatin1Char('\n'));
}

void AvatarItemCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The border's pen is centred on this rectangle's edge, so a pen 2 wide reaches 1 pixel outward.
  // The inset of 1 keeps that half inside the widget, where it isn't clipped.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (_equipped) {
    QColor tint = QColor::fromRgba(material::kTeal);
    tint.setAlphaF(0.28);
    painter.setBrush(tint);
    painter.setPen(QPen(QColor::fromRgba(AvatarBuilderLook::kTealAccent), 2));
  } else {
    // A factor of 100 leaves the colour as it is and 125 brightens it. Hover shows only on cards
    // that aren't worn, as the branch above ignores it.
    painter.setBrush(QColor::fromRgba(AvatarBuilderLook::kCardGround).lighter(_hovered ? 125 : 100));
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
  }
  painter.drawRoundedRect(box, kItemCardRadius, kItemCardRadius);

  const QFont font = viewFont(kNamePx, true);
  const QFontMetricsF metrics(font);
  // Room for two lines is kept even when the name needs one, so pictures in a row of equal cards
  // have the same size and position.
  const double nameHeight = 2 * metrics.height();
  // The picture gets what the name leaves. On a card of 100 by 125 with a line height of 14, that
  // is 88 wide and 125 - 12 - 28 - 4 = 81 high. The lower bound stops a very short card from
  // giving a negative height.
  const QRectF picture(kItemCardPad, kItemCardPad, width() - 2 * kItemCardPad,
                       std::max(0.0, height() - 2 * kItemCardPad - nameHeight - 4));
  if (!_picture.isNull()) {
    // Scales the picture up or down to the largest size that fits without distortion, then centres
    // it: an image of 200 by 100 in a space of 88 by 81 is drawn 88 by 44.
    const QSizeF fitted = QSizeF(_picture.size()).scaled(picture.size(), Qt::KeepAspectRatio);
    const QRectF target(picture.center().x() - fitted.width() / 2, picture.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter.drawImage(target, _picture);
  } else if (_pictureLoaded) {
    const double iconPx = std::min(picture.width(), picture.height()) * 0.5;
    IconFont::instance().paint(painter, AvatarBuilderLook::slotIcon(_item.slot), picture.center(), iconPx,
                               QColor::fromRgba(AvatarBuilderLook::kFaint));
  }
  painter.setFont(font);
  painter.setPen(_equipped ? QColor::fromRgba(AvatarBuilderLook::kTealAccent) : QColor::fromRgba(material::kGrey300));
  const QRectF nameBox(kItemCardPad, picture.bottom() + 4, width() - 2 * kItemCardPad, nameHeight);
  drawBoxedText(painter, nameBox, Qt::AlignHCenter | Qt::AlignTop, shownName());
}

// --- AvatarItemGridCanvas --------------------------------------------------------------------------

AvatarItemGridCanvas::AvatarItemGridCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("avatarItemGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The number of rows depends on the width, so the layout has to ask heightForWidth instead of
  // settling on one preferred height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Replaces all cards. The new ones must already be children of this canvas, because arrange places
// them in its coordinates, and none of them may be among the old ones, which are deleted.
void AvatarItemGridCanvas::setCards(std::vector<AvatarItemCard*> cards) {
  for (AvatarItemCard* card : _cards) {
    card->hide();
    // Deletion waits for the event loop, so a replacement set off from within a card's own tapped
    // signal doesn't destroy the card while it is still emitting.
    card->deleteLater();
  }
  _cards = std::move(cards);
  // A child added to a parent that is already visible stays hidden until it is shown.
  for (AvatarItemCard* card : _cards) card->show();
  arrange();
  // The number of cards changes the height even at the same width, so the layout has to be told to
  // ask again.
  updateGeometry();
}

// Rounds up, so a leftover part of a column becomes a whole one and the cells shrink to share the
// row. At width 400 the inner width is 392, and 392 / 106 = 3.7 gives 4 columns. A width of 8 or
// less still gives one column, which also keeps the divisions by this count valid.
int AvatarItemGridCanvas::columnsFor(int width) const {
  const double inner = std::max(0, width - 2 * kPadding);
  return std::max(1, static_cast<int>(std::ceil(inner / (kMaxCellWidth + kSpacing))));
}

QSizeF AvatarItemGridCanvas::cellFor(int width) const {
  const int count = columnsFor(width);
  const double inner = std::max(0, width - 2 * kPadding);
  // Takes the gaps between columns off before dividing: at width 400, (392 - 18) / 4 = 93.5, and
  // 93.5 / 0.8 gives a height of 116.875.
  const double cell = std::max(1.0, (inner - kSpacing * (count - 1)) / count);
  return {cell, cell / kCellAspect};
}

int AvatarItemGridCanvas::columns() const { return columnsFor(width()); }

// Rounds down to whole pixels, while arrange rounds each rectangle to the nearest ones, so a
// placed card can be a pixel larger than this.
QSize AvatarItemGridCanvas::cellSize() const {
  const QSizeF cell = cellFor(width());
  return {static_cast<int>(std::floor(cell.width())), static_cast<int>(std::floor(cell.height()))};
}

int AvatarItemGridCanvas::heightForWidth(int width) const {
  // Without this case, zero rows would count as minus one gap and give 8 - 6 = 2 pixels.
  if (_cards.empty()) return 0;
  const int count = columnsFor(width);
  // Rounds the row count up: 10 cards in 4 columns take (10 + 3) / 4 = 3 rows. At width 400 the
  // height is then 8 + 3 * 116.875 + 12 = 370.625, returned as 371.
  const int rows = (static_cast<int>(_cards.size()) + count - 1) / count;
  const QSizeF cell = cellFor(width);
  return static_cast<int>(std::ceil(2 * kPadding + rows * cell.height() + (rows - 1) * kSpacing));
}

QSize AvatarItemGridCanvas::sizeHint() const { return {kMaxCellWidth * 3, heightForWidth(kMaxCellWidth * 3)}; }

void AvatarItemGridCanvas::resizeEvent(QResizeEvent*) { arrange(); }

void AvatarItemGridCanvas::arrange() {
  const int count = columns();
  const QSizeF cell = cellFor(width());
  for (std::size_t i = 0; i < _cards.size(); ++i) {
    const int column = static_cast<int>(i) % count;
    const int row = static_cast<int>(i) / count;
    const double x = kPadding + column * (cell.width() + kSpacing);
    const double y = kPadding + row * (cell.height() + kSpacing);
    // Rounding comes last, on positions worked out from the fractional cell size, so errors don't
    // add up along a row.
    _cards[i]->setGeometry(QRectF(x, y, cell.width(), cell.height()).toRect());
  }
}

// --- InventoryGrid ---------------------------------------------------------------------------------

InventoryGrid::InventoryGrid(AvatarBuilderController& controller, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _controller(controller), _scheduler(scheduler) {
  setObjectName(QStringLiteral("inventoryGrid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 8);
  column->setSpacing(10);

  _tabsScroll = AvatarBuilderLook::scrollArea(AvatarBuilderLook::kGround, this);
  QScrollArea* tabsScroll = _tabsScroll;
  tabsScroll->setObjectName(QStringLiteral("slotTabs"));
  tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tabsScroll->setWidgetResizable(true);
  tabsScroll->setFixedHeight(AvatarChoiceChip::kHeight + 12);
  auto* tabs = new QWidget(tabsScroll);
  auto* tabRow = new QHBoxLayout(tabs);
  tabRow->setContentsMargins(0, 0, 0, 6);
  tabRow->setSpacing(6);
  // Chips are added in the order of avatarBuilderSlots, and refresh pairs chip i with slot i, so
  // both loops have to walk the same list.
  for (const AvatarSlot slot : avatarBuilderSlots()) {
    auto* chip = new AvatarChoiceChip(toQString(avatarSlotLabel(slot)), QColor::fromRgba(material::kDeepPurple), tabs);
    connect(chip, &TapArea::tapped, this, [this, slot] { _controller.selectSlot(slot); });
    tabRow->addWidget(chip);
    _slotChips.push_back(chip);
  }
  tabRow->addStretch(1);
  tabsScroll->setWidget(tabs);
  column->addWidget(tabsScroll);

  _search = new AvatarSearchField(this);
  _search->setObjectName(QStringLiteral("avatarSearch"));
  _search->setFont(viewFont(kSearchTextPx));
  _search->setStyleSheet(
      QStringLiteral("QLineEdit { color: #ECE6F5; background: #24212E; border: 1px solid #3A3647; border-radius: 10px;"
                     " padding: 8px 10px 8px 34px; selection-background-color: #673AB7; }"
                     "QLineEdit:focus { border: 1px solid #9575CD; }"));
  // textEdited fires for the user's edits but not for setText, so the text that refresh writes
  // doesn't come back as a new query.
  connect(_search, &QLineEdit::textEdited, this,
          [this](const QString& text) { _controller.setSearchQuery(toStdString(text)); });
  column->addWidget(_search);

  auto* views = new QWidget(this);
  _views = new QStackedLayout(views);
  _gridScroll = AvatarBuilderLook::scrollArea(AvatarBuilderLook::kGround, views);
  _gridScroll->setObjectName(QStringLiteral("avatarItemScroll"));
  _gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _gridScroll->setWidgetResizable(true);
  auto* gridHolder = new QWidget(_gridScroll);
  auto* gridColumn = new QVBoxLayout(gridHolder);
  gridColumn->setContentsMargins(0, 0, 0, 0);
  _grid = new AvatarItemGridCanvas(gridHolder);
  gridColumn->addWidget(_grid);
  // The holder is stretched to fill the viewport; this spacer takes the spare height, so a few
  // cards stay at the top.
  gridColumn->addStretch(1);
  _gridScroll->setWidget(gridHolder);
  _views->addWidget(_gridScroll);

  _empty = new QWidget(views);
  _empty->setObjectName(QStringLiteral("avatarItemsEmpty"));
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->addStretch(1);
  _emptyIcon = new QLabel(_empty);
  _emptyIcon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(_emptyIcon);
  emptyColumn->addSpacing(12);
  _emptyText = new QLabel(_empty);
  _emptyText->setObjectName(QStringLiteral("avatarItemsEmptyText"));
  _emptyText->setAlignment(Qt::AlignCenter);
  _emptyText->setWordWrap(true);
  _emptyText->setFont(viewFont(kEmptyTextPx));
  QPalette palette = _emptyText->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(AvatarBuilderLook::kSubtleInk));
  _emptyText->setPalette(palette);
  emptyColumn->addWidget(_emptyText);
  // Two parts of spare height below against one above place the icon and text a little over the
  // middle.
  emptyColumn->addStretch(2);
  _views->addWidget(_empty);
  column->addWidget(views, 1);
  // Comes last because it touches the chips, the search field, the grid and both pages.
  refresh();
}

bool InventoryGrid::isShowingEmpty() const { return _views->currentWidget() == _empty; }

QString InventoryGrid::emptyText() const { return _emptyText->text(); }

void InventoryGrid::refresh() {
  const AvatarSlot selected = _controller.selectedSlot();
  const auto& slots = avatarBuilderSlots();
  for (std::size_t i = 0; i < _slotChips.size(); ++i) {
    const bool chosen = slots[i] == selected;
    // A slot chosen in the sidebar brings its chip into the row's view.
    if (chosen && !_slotChips[i]->isChosen()) _tabsScroll->ensureWidgetVisible(_slotChips[i], 24, 0);
    _slotChips[i]->setChosen(chosen);
  }
  const QString label = toQString(avatarSlotLabel(selected));
  _search->setPlaceholderText(QStringLiteral("Search %1...").arg(label));
  const QString query = toQString(_controller.searchQuery());
  // Setting equal text would still move the cursor to the end, which would disturb someone typing
  // in the middle of the query.
  if (_search->text() != query) _search->setText(query);
  refreshCards();
}

void InventoryGrid::refreshCards() {
  const std::vector<AvatarItem> items = _controller.filteredItems();
  std::vector<std::string> ids;
  for (const AvatarItem& item : items) ids.push_back(item.id);
  // Compares ids and their order. While they match, the cards stay with their loaded pictures and
  // the scroll position, and each card keeps the copy of the item it was made with.
  if (ids != _shownIds) {
    _shownIds = ids;
    std::vector<AvatarItemCard*> cards;
    for (const AvatarItem& item : items) {
      auto* card = new AvatarItemCard(item, _scheduler, _grid);
      AvatarBuilderController* controller = &_controller;
      const AvatarSlot slot = item.slot;
      const std::string id = item.id;
      connect(card, &TapArea::tapped, this, [controller, card, slot, id] {
        // Asks the controller at the moment of the tap, not the card's own flag, which is only as
        // fresh as the last refresh.
        if (controller->getEquippedItemId(slot) == id) {
          controller->unequipSlot(slot);
        } else {
          controller->equipItem(card->item());
        }
      });
      cards.push_back(card);
    }
    _grid->setCards(std::move(cards));
    _gridScroll->verticalScrollBar()->setValue(0);
  }
  // Runs for kept cards as well, since wearing an item changes no id and so rebuilds nothing.
  for (AvatarItemCard* card : _grid->cards())
    card->setEquipped(_controller.getEquippedItemId(card->item().slot) == card->item().id);

  if (!items.empty()) {
    _views->setCurrentWidget(_gridScroll);
    return;
  }
  const AvatarSlot selected = _controller.selectedSlot();
  // Rendered at the screen's pixel ratio so the icon stays sharp on high-density displays.
  _emptyIcon->setPixmap(IconFont::instance().pixmap(AvatarBuilderLook::slotIcon(selected), kEmptyIconPx,
                                                    QColor::fromRgba(AvatarBuilderLook::kFaint), devicePixelRatioF()));
  // A query decides the message: with text in the search, "No matching items" shows even if the
  // slot holds nothing at all.
  _emptyText->setText(_controller.searchQuery().empty()
                          ? QStringLiteral("No %1 items yet").arg(toQString(avatarSlotLabel(selected)))
                          : QStringLiteral("No matching items"));
  _views->setCurrentWidget(_empty);
}

void InventoryGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(AvatarBuilderLook::kGround));
}

}  // namespace zv
