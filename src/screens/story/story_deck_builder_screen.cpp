/*
 * The story deck editor: widgets that show a StoryDeckBuilderModel and hand each edit back to it.
 * A tap, a pick or a typed name calls the model, the listener registered on the model calls
 * `refresh`, and `refresh` writes the model's state into the views. A handler may therefore
 * replace the very widget whose signal is running, which is why old chips, tiles and overlays are
 * hidden and deleted later. Load, save, delete and set-active run as tasks that share ownership of
 * the model and its storage, so they can outlast the screen.
 */
#include "screens/story/story_deck_builder_screen.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "data/database_helper.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "screens/story/story_deck_list_panel.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"
#include "widgets/widget_text_fit.h"

namespace zv {

namespace {

// Some of these colours are written out again as hex text in the style sheets below, such as
// #1F1E26 for the bar, #ECE6F5 for the ink and #D0BCFF for the accent. A change here needs the
// same change there.
constexpr QRgb kStoryBuilderGround = 0xFF121116;
constexpr QRgb kStoryBuilderBar = 0xFF1F1E26;
constexpr QRgb kStoryBuilderLine = 0xFF33313D;
constexpr QRgb kStoryBuilderInk = 0xFFECE6F5;
constexpr QRgb kStoryBuilderMutedInk = 0xFFA8A4B3;
constexpr QRgb kStoryBuilderAccent = 0xFFD0BCFF;
constexpr QRgb kStoryBuilderMessage = 0xFF323232;
constexpr int kStoryTitleBarHeight = 56;
constexpr int kStoryChipHeight = 32;
constexpr int kStoryChipIconPx = 18;
constexpr int kStoryFilterChipHeight = 30;
constexpr int kStoryPickerHeight = 34;

QIcon storyBuilderIcon(std::string_view name, int size, QColor color) {
  QIcon icon;
  icon.addPixmap(IconFont::instance().pixmap(name, size, color, 2.0));
  return icon;
}

// The button is a square 10 px larger than its icon with a radius of half its side, so the hover
// shade is a circle: an 18 px icon gives a 28 px button with radius 14. It takes no focus, so a
// click leaves the keyboard where it was, for example in the name field.
QToolButton* storyIconButton(std::string_view icon, const QString& tip, QColor color, int size, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setIcon(storyBuilderIcon(icon, size, color));
  button->setIconSize(QSize(size, size));
  button->setFixedSize(size + 10, size + 10);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1px; }"
                                       "QToolButton:hover { background: rgba(255, 255, 255, 0.12); }"
                                       "QToolButton:pressed { background: rgba(255, 255, 255, 0.2); }")
                            .arg((size + 10) / 2));
  return button;
}

QString storyComboStyle() {
  return QStringLiteral(
      "QComboBox { background: #1F1E26; color: #ECE6F5; border: 1px solid #4A4757; border-radius: 8px;"
      " padding: 4px 10px; font-family: \"DejaVu Sans\"; font-size: 13px; }"
      "QComboBox:hover { border-color: #D0BCFF; }"
      "QComboBox::drop-down { border: none; width: 22px; }"
      "QComboBox QAbstractItemView { background: #1C1B22; color: #ECE6F5; border: 1px solid #4A4757;"
      " selection-background-color: rgba(208, 188, 255, 0.22); }");
}

// The name of a saved deck's chip: a star before the bold name on the active deck.
class StoryChipName final : public TapArea {
 public:
  // The size is fixed once, from the name and the star, so both members have to be set before
  // sizeHint is called. A changed name or active state needs a new chip, which is what
  // `refreshChips` makes.
  StoryChipName(QString name, bool active, QWidget* parent) : TapArea(parent), _name(std::move(name)), _active(active) {
    setObjectName(QStringLiteral("storyDeckChipName"));
    setAccessibleName(_name);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
  }

  // A name 70.3 px wide needs 75 px on an inactive chip (70.3 + 4, rounded up) and 99 px on the
  // active one, where the star and its gap add 18 + 6. `paintEvent` moves the text by the same 24
  // px, so the two must change together.
  QSize sizeHint() const override {
    const double text = QFontMetricsF(font()).horizontalAdvance(_name);
    return {static_cast<int>(std::ceil(text + (_active ? kStoryChipIconPx + 6 : 0) + 4)), kStoryChipHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    if (_active) {
      IconFont::instance().paint(painter, "star", QPointF(kStoryChipIconPx / 2.0, height() / 2.0), kStoryChipIconPx,
                                 QColor::fromRgba(material::kAmber));
      x = kStoryChipIconPx + 6;
    }
    painter.setFont(font());
    painter.setPen(QColor::fromRgba(kStoryBuilderInk));
    drawBoxedText(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _name);
  }

 private:
  // Hides QWidget::font within this class, so that the text is measured and painted with one and
  // the same font.
  QFont font() const { return viewFont(13, _active); }

  QString _name;
  bool _active;
};

// One of the browser's type chips; the current filter's is filled.
class StoryFilterChip final : public TapArea {
 public:
  StoryFilterChip(QString label, QWidget* parent) : TapArea(parent), _label(std::move(label)) {
    setObjectName(QStringLiteral("storyFilterChip"));
    setAccessibleName(_label);
    setCursor(Qt::PointingHandCursor);
    // Measured with the font that `paintEvent` uses in both states, so selecting a chip changes no
    // width and the row does not shift.
    const double text = QFontMetricsF(viewFont(13, true)).horizontalAdvance(_label);
    // The padding is 14 on each side, and 18 more are kept for the check mark even while it is not
    // drawn. A label 40.2 px wide gives 41 + 28 + 18 = 87.
    setFixedSize(static_cast<int>(std::ceil(text)) + 2 * 14 + 18, kStoryFilterChipHeight);
  }

  // `refresh` calls this for every chip on each change of the model; the early return spares those
  // that stay as they are a repaint.
  void setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    update();
  }
  bool isSelected() const { return _selected; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px pen on whole pixels, so the border is sharp and none
    // of it is cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = QColor::fromRgba(kStoryBuilderAccent);
    painter.setPen(QPen(_selected ? accent : QColor(255, 255, 255, 60), 1));
    painter.setBrush(_selected ? withAlpha(accent, 0.24) : QColor(255, 255, 255, 10));
    painter.drawRoundedRect(box, 8, 8);
    // With the check mark the label starts at 14 + 18 = 32. Without it the label starts at 14 + 9
    // = 23, half of the mark's room, which centres it: on the 87 px chip about 23 px remain on
    // either side of the 41 px text.
    double x = 14;
    if (_selected) {
      IconFont::instance().paint(painter, "check", QPointF(x + 7, height() / 2.0), 16, accent);
      x += 18;
    } else {
      x += 9;
    }
    painter.setFont(viewFont(13, true));
    painter.setPen(_selected ? accent : QColor::fromRgba(kStoryBuilderInk));
    drawBoxedText(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
  }

 private:
  QString _label;
  bool _selected = false;
};

// The area under the status line; it tells the screen when its width changes the layout.
class StoryBuilderBody final : public QWidget {
 public:
  StoryBuilderBody(std::function<void()> onResize, QWidget* parent) : QWidget(parent), _onResize(std::move(onResize)) {
    setObjectName(QStringLiteral("storyDeckBuilderBody"));
  }

 protected:
  // The callback is called without a test, so it must not be empty. Qt holds back the resize event
  // of a widget that is not visible yet, so the first call comes once the browser and the deck
  // list it places have been made.
  void resizeEvent(QResizeEvent*) override { _onResize(); }

 private:
  std::function<void()> _onResize;
};

QLabel* storyBuilderLabel(const QString& text, int px, bool bold, QRgb ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(viewFont(px, bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(ink));
  label->setPalette(palette);
  return label;
}

// A picker whose chosen card's name is cut with an ellipsis when the field is too narrow for it.
class StoryPicker final : public QComboBox {
 public:
  explicit StoryPicker(QWidget* parent) : QComboBox(parent) { markElidesItsText(*this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow are drawn first, then the text in the local style option is
    // shortened and drawn as the label. The items keep their full names, which the popup list and
    // the tooltip still show.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The hint while nothing is chosen, as the plain picker writes it.
    if (currentIndex() < 0) option.currentText = placeholderText();
    // The style reports the room left for text beside the arrow, so the name is cut to that and
    // not to the width of the whole picker.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

// Fills a picker with its cards once; `noneItem` puts "none" first, standing for no card.
void fillStoryPicker(QComboBox* picker, const std::vector<CardRef>& cards, bool noneItem) {
  // Clearing and filling move the current index; the blocker keeps those moves from being
  // signalled as choices.
  const QSignalBlocker quiet(picker);
  picker->clear();
  // The empty id stands for no card: `storyPickAt` turns it into an empty optional.
  if (noneItem) picker->addItem(QStringLiteral("none"), QString());
  for (const CardRef& card : cards) picker->addItem(toQString(card->name), toQString(card->id));
}

void showStoryPick(QComboBox* picker, const std::optional<std::string>& id, bool noneItem) {
  const QSignalBlocker quiet(picker);
  // Looks the card up by its id and not by its name. An id that is not in the list gives -1, the
  // same as no id at all.
  const int found = id ? picker->findData(toQString(*id)) : -1;
  // A card that is not found falls back to the "none" entry at index 0 where there is one.
  // Otherwise the index becomes -1 and the picker shows its placeholder.
  picker->setCurrentIndex(found >= 0 ? found : (noneItem ? 0 : -1));
  // The tooltip carries the full name, since the field may show it cut short.
  picker->setToolTip(picker->currentIndex() >= 0 ? picker->currentText() : QString());
}

// An index outside the list yields no data and so an empty id, which counts as no card, just like
// "none".
std::optional<std::string> storyPickAt(QComboBox* picker, int index) {
  const QString id = picker->itemData(index).toString();
  if (id.isEmpty()) return std::nullopt;
  return toStdString(id);
}

// A step's message as the steps that may have none give theirs.
Task<std::optional<std::string>> someStoryMessage(Task<std::string> step) {
  std::string message = co_await std::move(step);
  co_return std::optional<std::string>(std::move(message));
}

// Holds the model and its storage while the step runs, and shows the step's message on the screen
// when there is still one.
Task<void> finishStoryDeckStep(std::shared_ptr<StoryDeckStorage> storage, std::shared_ptr<StoryDeckBuilderModel> model,
                               Task<std::optional<std::string>> step, QPointer<StoryDeckBuilderScreen> screen) {
  // The screen may be destroyed during this wait. The QPointer is then null, so it is tested after
  // the wait and not before.
  const std::optional<std::string> message = co_await std::move(step);
  if (message && screen != nullptr) screen->showMessage(*message);
  // The model was built on a reference to the storage, so this task lets go of the model first. If
  // these are the last shares, the storage is still there while the model is destroyed.
  model.reset();
  storage.reset();
}

}  // namespace

// --- StoryDeckChip -------------------------------------------------------------------------------

StoryDeckChip::StoryDeckChip(QString name, bool active, QWidget* parent)
    : QWidget(parent), _name(std::move(name)), _active(active) {
  setObjectName(QStringLiteral("storyDeckChip"));
  setAccessibleName(_name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 1, 4, 1);
  row->setSpacing(2);
  // The name is a tap area of its own, so a tap on it loads the deck while the buttons beside it
  // keep their separate clicks.
  _nameArea = new StoryChipName(_name, _active, this);
  connect(_nameArea, &TapArea::tapped, this, &StoryDeckChip::loadAsked);
  row->addWidget(_nameArea);
  // Only an inactive deck can be made active. On the active one the name area shows a filled star
  // instead of this button.
  if (!_active) {
    _setActive = storyIconButton("star_border", QStringLiteral("Set active"), QColor::fromRgba(material::kAmber200),
                                 kStoryChipIconPx, this);
    _setActive->setObjectName(QStringLiteral("storyDeckSetActive"));
    connect(_setActive, &QToolButton::clicked, this, &StoryDeckChip::setActiveAsked);
    row->addWidget(_setActive);
  }
  _delete =
      storyIconButton("delete_outline", QStringLiteral("Delete"), QColor(0xEF, 0x9A, 0x9A), kStoryChipIconPx, this);
  _delete->setObjectName(QStringLiteral("storyDeckDelete"));
  connect(_delete, &QToolButton::clicked, this, &StoryDeckChip::deleteAsked);
  row->addWidget(_delete);
  // 36 px in all: the 32 px name area and the layout's margins of 1 px above and below fit with 2
  // px to spare.
  setFixedHeight(kStoryChipHeight + 4);
}

void StoryDeckChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor green = QColor::fromRgba(material::kGreen);
  painter.setPen(QPen(_active ? green : QColor(255, 255, 255, 56), _active ? 1.5 : 1));
  painter.setBrush(_active ? withAlpha(green, 0.26) : QColor(255, 255, 255, 12));
  // A radius of half the height rounds the ends fully: the box is 35 px high after the inset, so
  // the radius is 17.5.
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

// --- StoryCardGrid -------------------------------------------------------------------------------

int StoryCardGrid::columnsFor(int width) {
  // n tiles of at most 132 and their n - 1 gaps cover the width once n × (132 + 8) reaches it plus a gap.
  return std::max(1, static_cast<int>(std::ceil(double(width + kGap) / double(kMaxTileWidth + kGap))));
}

// The grid keeps tile widgets for the rows in view and their neighbours, not for the whole
// collection. `layOut` gives the canvas the height of all rows so that the scroll bar is right,
// and `buildRowsInView` makes and drops tiles as the view moves. `_tiles` maps a card's index in
// `_cards` to its tile.
StoryCardGrid::StoryCardGrid(StoryDeckBuilderModel& model, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _model(model), _scheduler(scheduler) {
  setObjectName(QStringLiteral("storyCardGrid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("storyGridScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is shown even when nothing needs scrolling, so the viewport's width, and with it the
  // column count, does not depend on how many cards there are.
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The scroll area must not resize the canvas, because `layOut` sets its size from the number of
  // rows.
  _scroll->setWidgetResizable(false);
  _canvas = new QWidget;
  _canvas->setObjectName(QStringLiteral("storyGridCanvas"));
  // The style is made for the canvas's object name, so the name has to be set before this line.
  _scroll->setStyleSheet(deck_panel::scrollAreaStyle(_canvas->objectName()));
  // The scroll area takes ownership of the canvas, which is why it was made without a parent.
  _scroll->setWidget(_canvas);
  _scroll->viewport()->installEventFilter(this);
  connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildRowsInView(); });
  layout->addWidget(_scroll);
}

// One gap is taken off the viewport's width, and the columns share the rest after the gaps between
// them. With a gap of 8, a viewport of 608 leaves 600, and five columns give tiles of (600 - 4 ×
// 8) / 5 = 113.6. The lower limits keep the sizes positive while the viewport has no width yet.
QSizeF StoryCardGrid::tileSize() const {
  const double usable = std::max(1, _scroll->viewport()->width() - kGap);
  const double width = std::max(1.0, (usable - (_columns - 1) * double(kGap)) / _columns);
  return {width, width / kTileAspect};
}

// Index 7 in five columns is row 1, column 2; with tiles 113.6 wide and a gap of 8 it starts at x
// = 2 × 121.6 = 243.2. Rows start half a gap down, which matches the height worked out in
// `layOut`. Rounding comes last, so the error does not add up across columns.
QRect StoryCardGrid::cellRect(int index) const {
  const QSizeF tile = tileSize();
  const int row = index / _columns;
  const int column = index % _columns;
  return QRectF(column * (tile.width() + kGap), kGap / 2.0 + row * (tile.height() + kGap), tile.width(), tile.height())
      .toRect();
}

void StoryCardGrid::setCards(std::vector<CardRef> cards) {
  // A refresh that leaves the browsed cards alone ends here: the tiles and the scroll position
  // stay, and just the copy counts are read again.
  if (cards == _cards) {
    refreshCounts();
    return;
  }
  // The tiles are known by index, and after the swap an index may mean another card, so they go
  // before the list changes.
  dropTiles();
  _cards = std::move(cards);
  // Moving the bar can run `buildRowsInView` at once through valueChanged, so the new cards have
  // to be in place by now. `layOut` then puts right the geometry of any tile built here.
  _scroll->verticalScrollBar()->setValue(0);
  layOut();
}

// Reaches only the tiles that exist at the moment. Those built later read the draft when they are
// made.
void StoryCardGrid::refreshCounts() {
  const DeckDraft& draft = _model.draft();
  for (const auto& [index, tile] : _tiles) {
    const CardModel& card = *_cards[static_cast<std::size_t>(index)];
    tile->setCount(draft.getCardCount(card.id), DeckDraft::copyLimit(card));
  }
}

bool StoryCardGrid::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is watched rather than the grid, because its width is what the columns are
  // counted from. The event is only observed and goes on to the viewport.
  if (watched == _scroll->viewport() && event->type() == QEvent::Resize) layOut();
  return QWidget::eventFilter(watched, event);
}

void StoryCardGrid::layOut() {
  // With tiles of at most 132 and a gap of 8, a viewport of 608 counts as 600, and (600 + 8) / 140
  // = 4.34 rounds up to five columns.
  const int columns = columnsFor(std::max(1, _scroll->viewport()->width() - kGap));
  // Another column count puts the cards in other rows, so the tiles are built afresh. With the
  // same count the loop below just gives them their new size.
  if (columns != _columns) dropTiles();
  _columns = columns;
  const QSizeF tile = tileSize();
  // Division rounded up: 11 cards in five columns are (11 + 4) / 5 = 3 rows.
  const int rows = (static_cast<int>(_cards.size()) + _columns - 1) / _columns;
  // The first gap is split into half above the first row and half below the last; the others lie
  // between rows. Three rows take 8 + 16 plus three tile heights, and an empty list takes 8.
  const double height = kGap + rows * tile.height() + std::max(0, rows - 1) * double(kGap);
  _canvas->resize(_scroll->viewport()->width(), static_cast<int>(std::ceil(height)));
  for (const auto& [index, built] : _tiles) built->setGeometry(cellRect(index));
  buildRowsInView();
}

void StoryCardGrid::buildRowsInView() {
  if (_cards.empty()) return;
  const QSizeF tile = tileSize();
  const double pitch = tile.height() + kGap;
  const double top = _scroll->verticalScrollBar()->value();
  const double bottom = top + _scroll->viewport()->height();
  const int rows = (static_cast<int>(_cards.size()) + _columns - 1) / _columns;
  // One row above the view is kept ready, and up to one below it. With a pitch of 160, a scroll
  // position of 400 and a view 500 high, first is floor(2.5) - 1 = 1 and last is ceil(5.625) = 6,
  // so five columns have tiles for indexes 5 to 34. The limits hold this within the real rows.
  const int first = std::max(0, static_cast<int>(std::floor(top / pitch)) - 1);
  const int last = std::min(rows - 1, static_cast<int>(std::ceil(bottom / pitch)));
  const int firstIndex = first * _columns;
  const int endIndex = std::min(static_cast<int>(_cards.size()), (last + 1) * _columns);
  // erase returns the next entry, so the iterator is advanced by hand only for the tiles that
  // stay.
  for (auto it = _tiles.begin(); it != _tiles.end();) {
    if (it->first >= firstIndex && it->first < endIndex) {
      ++it;
      continue;
    }
    it->second->hide();
    it->second->deleteLater();
    it = _tiles.erase(it);
  }
  const DeckDraft& draft = _model.draft();
  for (int index = firstIndex; index < endIndex; ++index) {
    // A tile already standing is kept as it is; only the gaps in the range are filled.
    if (_tiles.contains(index)) continue;
    const CardRef card = _cards[static_cast<std::size_t>(index)];
    auto* built = new CardTile(card, draft.getCardCount(card->id), DeckDraft::copyLimit(*card), _scheduler, _canvas);
    // The handlers hold the card itself and not the index, so they do not depend on what `_cards`
    // holds when the tap comes.
    connect(built, &CardTile::tapped, this, [this, card] { Q_EMIT addAsked(card); });
    connect(built, &CardTile::secondaryTapped, this, [this, card] { Q_EMIT previewAsked(card); });
    connect(built, &CardTile::longPressed, this, [this, card] { Q_EMIT previewAsked(card); });
    built->setGeometry(cellRect(index));
    // A child added to a parent that is already visible stays hidden until it is shown.
    built->show();
    _tiles.emplace(index, built);
  }
}

void StoryCardGrid::dropTiles() {
  // Later, not now: the tile whose tap led here may still be on the stack.
  for (const auto& [index, built] : _tiles) {
    built->hide();
    built->deleteLater();
  }
  // The map is emptied at once, so `refreshCounts` and `layOut` cannot reach tiles that are only
  // waiting to be deleted.
  _tiles.clear();
}

// --- StoryDeckBuilderScreen ----------------------------------------------------------------------

StoryDeckBuilderScreen::StoryDeckBuilderScreen(ScreenContext& context, StoryDeckBuilderInputs inputs,
                                               StoryDeckStorage* storage, QWidget* parent)
    : QWidget(parent), _scheduler(context.scheduler) {
  setObjectName(QStringLiteral("storyDeckBuilderScreen"));
  // Tells Qt not to clear the background before painting, so `paintEvent` has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A storage handed in belongs to the caller, who keeps it for longer than the screen's steps.
  _storage = storage != nullptr ? std::shared_ptr<StoryDeckStorage>(storage, [](StoryDeckStorage*) {})
                                : std::make_shared<DatabaseStoryDeckStorage>(DatabaseHelper::instance());
  // Built on a reference to the storage, which therefore has to exist first and to last as long as
  // the model does.
  _model = std::make_shared<StoryDeckBuilderModel>(inputs.allCards, inputs.ownedCardIds, *_storage);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // 1. The title bar.
  auto* titleBar = new QWidget(this);
  titleBar->setObjectName(QStringLiteral("storyDeckTitleBar"));
  titleBar->setFixedHeight(kStoryTitleBarHeight);
  // A plain child widget does not fill its own background by default; without this the Window
  // colour set below would not show.
  titleBar->setAutoFillBackground(true);
  QPalette barPalette = titleBar->palette();
  barPalette.setColor(QPalette::Window, QColor::fromRgba(kStoryBuilderBar));
  titleBar->setPalette(barPalette);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(6, 0, 18, 0);
  titleRow->setSpacing(8);
  _back = storyIconButton("arrow_back", QStringLiteral("Back"), QColor::fromRgba(kStoryBuilderInk), 24, titleBar);
  _back->setObjectName(QStringLiteral("backButton"));
  titleRow->addWidget(_back);
  auto* title = new QLabel(QStringLiteral("Story Deck Builder"), titleBar);
  title->setObjectName(QStringLiteral("storyDeckTitle"));
  title->setFont(weightedFont(20, QFont::DemiBold));
  title->setStyleSheet(QStringLiteral("color: #ECE6F5;"));
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  _count = new QLabel(titleBar);
  _count->setObjectName(QStringLiteral("storyDeckCount"));
  _count->setFont(viewFont(18, true));
  titleRow->addWidget(_count);
  column->addWidget(titleBar);

  auto* controls = new QWidget(this);
  controls->setObjectName(QStringLiteral("storyDeckControls"));
  auto* controlColumn = new QVBoxLayout(controls);
  controlColumn->setContentsMargins(14, 10, 14, 8);
  controlColumn->setSpacing(8);

  // 2. The deck bar.
  auto* deckBar = new QHBoxLayout;
  deckBar->setSpacing(10);
  _nameField = new QLineEdit(controls);
  _nameField->setObjectName(QStringLiteral("storyDeckName"));
  _nameField->setPlaceholderText(QStringLiteral("Deck name"));
  _nameField->setFont(viewFont(14));
  _nameField->setMinimumHeight(38);
  _nameField->setStyleSheet(
      QStringLiteral("QLineEdit { background: #1F1E26; color: #ECE6F5; border: 1px solid #4A4757;"
                     " border-radius: 8px; padding: 4px 12px; }"
                     "QLineEdit:focus { border-color: #D0BCFF; }"));
  deckBar->addWidget(_nameField, 1);
  _saveButton = new QPushButton(QStringLiteral("Save"), controls);
  _saveButton->setObjectName(QStringLiteral("storyDeckSave"));
  _saveButton->setIcon(storyBuilderIcon("save", 18, QColor::fromRgba(0xFF381E72)));
  _saveButton->setIconSize(QSize(18, 18));
  _saveButton->setCursor(Qt::PointingHandCursor);
  _saveButton->setMinimumHeight(38);
  _saveButton->setStyleSheet(
      QStringLiteral("QPushButton { color: #381E72; background: #D0BCFF; border: none; border-radius: 19px;"
                     " padding: 6px 20px; font-family: \"DejaVu Sans\"; font-size: 14px; font-weight: bold; }"
                     "QPushButton:hover { background: #DCCBFF; } QPushButton:pressed { background: #C3AAF5; }"));
  deckBar->addWidget(_saveButton);
  controlColumn->addLayout(deckBar);

  // 3. The saved decks bar.
  _savedBar = new QWidget(controls);
  _savedBar->setObjectName(QStringLiteral("storySavedDecks"));
  _savedLayout = new FlowLayout(_savedBar, 8, 6);
  _savedLayout->setContentsMargins(0, 0, 0, 0);
  // The hiding is needed here: with no saved decks `refreshChips` finds nothing changed and
  // returns before it sets the bar's visibility.
  _savedBar->hide();
  controlColumn->addWidget(_savedBar);

  // 4. The pickers.
  auto* pickers = new QHBoxLayout;
  pickers->setSpacing(8);
  const auto addPicker = [&](const QString& title, const QString& hint, const QString& objectName) {
    pickers->addWidget(storyBuilderLabel(title + QStringLiteral(": "), 13, true, kStoryBuilderMutedInk, controls));
    auto* picker = new StoryPicker(controls);
    picker->setObjectName(objectName);
    picker->setPlaceholderText(hint);
    picker->setMinimumHeight(kStoryPickerHeight);
    picker->setMinimumWidth(90);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The picker asks for room for six characters whatever its cards are called, so a long name
    // cannot push the other two aside. The equal stretch shares out the width, and StoryPicker
    // cuts what does not fit.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(6);
    picker->setCursor(Qt::PointingHandCursor);
    picker->setStyleSheet(storyComboStyle());
    pickers->addWidget(picker, 1);
    return picker;
  };
  _champion = addPicker(QStringLiteral("Champion"), QStringLiteral("choose"), QStringLiteral("storyChampionPicker"));
  pickers->addSpacing(8);
  _castle = addPicker(QStringLiteral("Castle"), QStringLiteral("choose"), QStringLiteral("storyCastlePicker"));
  pickers->addSpacing(8);
  _relic = addPicker(QStringLiteral("Relic"), QStringLiteral("none"), QStringLiteral("storyRelicPicker"));
  controlColumn->addLayout(pickers);
  // The choices are filled in once from the draft; from then on `refreshPickers` only moves the
  // selection.
  fillStoryPicker(_champion, _model->draft().availableHeroes(), false);
  fillStoryPicker(_castle, _model->draft().availableCastles(), false);
  fillStoryPicker(_relic, _model->draft().availableRelics(), true);

  // 5. The status line.
  _status = new QLabel(controls);
  _status->setObjectName(QStringLiteral("storyDeckStatus"));
  _status->setFont(viewFont(13, true));
  _status->setMinimumHeight(30);
  _status->setWordWrap(true);
  controlColumn->addWidget(_status);
  column->addWidget(controls);

  // 6. The browser and the deck list.
  _body = new StoryBuilderBody([this] { arrangeBody(); }, this);
  column->addWidget(_body, 1);
  _browser = new QWidget(_body);
  _browser->setObjectName(QStringLiteral("storyBrowser"));
  auto* browserColumn = new QVBoxLayout(_browser);
  browserColumn->setContentsMargins(12, 6, 4, 0);
  browserColumn->setSpacing(6);
  auto* filterRow = new QHBoxLayout;
  filterRow->setSpacing(8);
  // The chips are stored in the order of kStoryCardFilters, and `refresh` relies on chip i
  // belonging to filter i.
  for (const StoryCardFilterWord& filter : kStoryCardFilters) {
    auto* chip = new StoryFilterChip(toQString(filter.label), _browser);
    const StoryCardFilter value = filter.filter;
    connect(chip, &TapArea::tapped, this, [this, value] { _model->setFilter(value); });
    filterRow->addWidget(chip);
    _filterChips.push_back(chip);
  }
  filterRow->addStretch(1);
  browserColumn->addLayout(filterRow);
  _grid = new StoryCardGrid(*_model, _scheduler, _browser);
  // The grid and the empty text have the same stretch in the same column; `refresh` shows one and
  // hides the other, so whichever shows fills the space.
  browserColumn->addWidget(_grid, 1);
  _emptyBrowser =
      storyBuilderLabel(QStringLiteral("No collected cards of this type."), 14, false, kStoryBuilderMutedInk, _browser);
  _emptyBrowser->setObjectName(QStringLiteral("storyBrowserEmpty"));
  _emptyBrowser->setAlignment(Qt::AlignCenter);
  browserColumn->addWidget(_emptyBrowser, 1);
  connect(_grid, &StoryCardGrid::addAsked, this, [this](const CardRef& card) { addCard(card); });
  connect(_grid, &StoryCardGrid::previewAsked, this, [this](const CardRef& card) { _model->showPreview(card); });

  // The callbacks hold a bare pointer and no share of the model. That holds because the destructor
  // deletes the views while `_model` is still alive.
  StoryDeckBuilderModel* model = _model.get();
  _deckList = new StoryDeckListPanel(
      _model->draft(), [model](const std::string& cardId) { model->removeCard(cardId); },
      [model] { model->clearCards(); }, _body);

  _messages = new SnackBar(this, _scheduler);

  connect(_back, &QToolButton::clicked, this, [this] { backOrFallback(this, kMainMenuRoute); });
  // textEdited reports typing but not setText, so the name that `refresh` writes into the field
  // does not come back here as an edit. The pickers use `activated` for the same reason: it
  // reports the user's choice and not an index set in code.
  connect(_nameField, &QLineEdit::textEdited, this,
          [this](const QString& text) { _model->setNameText(toStdString(text)); });
  connect(_nameField, &QLineEdit::returnPressed, this, [this] { _save(); });
  connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
  connect(_champion, &QComboBox::activated, this,
          [this](int index) { _model->pickChampion(storyPickAt(_champion, index)); });
  connect(_castle, &QComboBox::activated, this, [this](int index) { _model->pickCastle(storyPickAt(_castle, index)); });
  connect(_relic, &QComboBox::activated, this, [this](int index) { _model->pickRelic(storyPickAt(_relic, index)); });

  // Comes after the widgets, because `refresh` writes to them, and before the opening, so that
  // changes made while it loads are shown. The direct refresh below shows the model as it is until
  // then.
  _changes = _model->addListener([this] { refresh(); });
  refresh();
  start(_open(), "story deck builder open");
}

StoryDeckBuilderScreen::~StoryDeckBuilderScreen() {
  // The listener goes first, so that no change of the model can call `refresh` on a screen being
  // taken down. Then the screen's own tasks are stopped; the steps started by `finish` are not
  // among them.
  _changes.cancel();
  _tasks.cancelAll();
  // The views read the model as they go; they go first.
  const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Left to the QWidget destructor, the children would be deleted after the members, and so after
  // this screen's share of the model was gone.
  for (QWidget* child : children) delete child;
}

void StoryDeckBuilderScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // Opened without an argument, the screen gets default inputs. The factory keeps a reference to
  // the context, so the context has to outlive the route.
  routes.addWithArgument<StoryDeckBuilderInputs>(
      std::string(kRoute), [&context](std::optional<StoryDeckBuilderInputs> inputs) {
        return std::make_unique<StoryDeckBuilderScreen>(context, inputs.value_or(StoryDeckBuilderInputs{}));
      });
}

std::vector<StoryDeckChip*> StoryDeckBuilderScreen::chips() const { return _chips; }

void StoryDeckBuilderScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kStoryBuilderGround));
  if (_body != nullptr) {
    // The line lies in the last pixel row above the body. The controls there do not fill their
    // background, so it shows through them.
    painter.fillRect(QRect(0, _body->y() - 1, width(), 1), QColor::fromRgba(kStoryBuilderLine));
  }
}

void StoryDeckBuilderScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The overlay is in no layout, so it has to be given the screen's new size by hand.
  if (_preview != nullptr) _preview->setGeometry(rect());
}

void StoryDeckBuilderScreen::start(Task<void> flow, std::string label) {
  // Tasks started here belong to the screen and are cancelled by its destructor.
  _tasks.spawn(std::move(flow), std::move(label));
}

void StoryDeckBuilderScreen::showMessage(const std::string& text) {
  _messages->showMessage(toQString(text), QColor::fromRgba(kStoryBuilderMessage), kMessageMs);
}

void StoryDeckBuilderScreen::addCard(const CardRef& card) {
  // The model returns a text only when it refuses the card. An accepted card needs nothing more
  // here, as the change arrives through the listener.
  if (const std::optional<std::string> refused = _model->add(*card)) showMessage(*refused);
}

void StoryDeckBuilderScreen::arrangeBody() {
  const int w = _body->width();
  const int h = _body->height();
  // A body exactly kNarrowUpToWidth wide still counts as narrow.
  _wide = w > kNarrowUpToWidth;
  if (_wide) {
    // The cap, like the one on the band below, keeps the browser from getting a negative size: a
    // body lower than kListBandHeight goes wholly to the list and leaves the browser a height of
    // 0.
    const int list = std::min(kListWidth, w);
    _browser->setGeometry(0, 0, w - list, h);
    _deckList->setGeometry(w - list, 0, list, h);
  } else {
    const int band = std::min(kListBandHeight, h);
    _deckList->setGeometry(0, 0, w, band);
    _browser->setGeometry(0, band, w, h - band);
  }
}

// Runs on every change of the model, down to a typed letter, so the costly parts guard themselves:
// the chips, the grid and the preview each compare before they rebuild.
void StoryDeckBuilderScreen::refresh() {
  const StoryDeckBuilderModel& model = *_model;
  const DeckDraft& draft = model.draft();
  _count->setText(toQString(model.countText()));
  _count->setStyleSheet(
      QStringLiteral("color: %1;").arg(QColor::fromRgba(model.isLegal() ? material::kGreen : material::kAmber).name()));
  // setText moves the cursor to the end, so the field is written only when it differs. During
  // typing the model already holds the same text, and the cursor stays put.
  if (_nameField->text() != toQString(model.nameText())) _nameField->setText(toQString(model.nameText()));
  refreshChips();
  refreshPickers();
  const bool legal = model.isLegal();
  const QColor statusColor = QColor::fromRgba(legal ? material::kGreen : material::kAmber);
  _status->setText(toQString(model.statusText()));
  // The background is named in the HexArgb form because the plain name would drop the 0.18 alpha.
  _status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 4px 12px; }")
                             .arg(QColor::fromRgba(legal ? 0xFFC8E6C9 : material::kAmber200).name(),
                                  withAlpha(statusColor, 0.18).name(QColor::HexArgb)));
  // The cast relies on the constructor putting nothing but StoryFilterChip objects into this list.
  for (std::size_t i = 0; i < _filterChips.size(); ++i)
    static_cast<StoryFilterChip*>(_filterChips[i])->setSelected(kStoryCardFilters[i].filter == model.filter());
  std::vector<CardRef> browsed = model.browsedCards();
  // Read before the list is moved into the grid, since its contents cannot be counted on
  // afterwards.
  const bool empty = browsed.empty();
  _grid->setCards(std::move(browsed));
  _grid->setVisible(!empty);
  _emptyBrowser->setVisible(empty);
  _deckList->setDraft(draft);
  refreshPreview();
}

void StoryDeckBuilderScreen::refreshChips() {
  // Chips are rebuilt only when the names or the active deck have changed, so typing or adding
  // cards leaves them alone.
  if (_shownNames == _model->names() && _shownActive == _model->activeName()) return;
  _shownNames = _model->names();
  _shownActive = _model->activeName();
  // Later, not now: the chip whose button led here is still handling its click.
  for (StoryDeckChip* chip : _chips) {
    // The chip lives on until the event loop deletes it, so it is taken out of the layout now to
    // leave no gap among the new ones.
    _savedLayout->removeWidget(chip);
    chip->hide();
    chip->deleteLater();
  }
  _chips.clear();
  for (const std::string& name : _shownNames) {
    auto* chip = new StoryDeckChip(toQString(name), _model->isActive(name), _savedBar);
    // Each handler keeps its own copy of the name, because `_shownNames` is overwritten at the
    // next rebuild.
    connect(chip, &StoryDeckChip::loadAsked, this, [this, name] { _load(name); });
    connect(chip, &StoryDeckChip::setActiveAsked, this, [this, name] { _setActive(name); });
    connect(chip, &StoryDeckChip::deleteAsked, this, [this, name] { _delete(name); });
    _savedLayout->addWidget(chip);
    _chips.push_back(chip);
  }
  _savedBar->setVisible(!_shownNames.empty());
}

void StoryDeckBuilderScreen::refreshPickers() {
  const DeckDraft& draft = _model->draft();
  // The blocker in `showStoryPick` keeps these writes from being signalled, so showing the draft
  // does not count as a pick.
  showStoryPick(_champion, draft.selectedChampionId, false);
  showStoryPick(_castle, draft.selectedCastleId, false);
  showStoryPick(_relic, draft.selectedRelicId, true);
}

void StoryDeckBuilderScreen::refreshPreview() {
  const CardRef& card = _model->previewCard();
  // An overlay for another card, or for none when the preview was closed, is taken away. One that
  // already shows this card stays and is handed the draft again further down.
  if (_preview != nullptr && _preview->card() != card) {
    // Later, not now: the overlay's own close button may be what led here.
    _preview->hide();
    _preview->deleteLater();
    // Forgotten at once, so that a new overlay can be made below while the old one waits to be
    // deleted.
    _preview = nullptr;
  }
  if (card == nullptr) return;
  if (_preview != nullptr) {
    _preview->setDeckDraft(&_model->draft());
    return;
  }
  // A bare pointer is enough here: the overlay is a child of the screen, and the destructor
  // deletes it while the model still lives.
  StoryDeckBuilderModel* model = _model.get();
  _preview = new CardPreviewOverlay(
      card, &_model->draft(), [model] { model->hidePreview(); },
      [this, model] {
        if (const std::optional<std::string> refused = model->addPreviewed()) showMessage(*refused);
      },
      this);
  _preview->setGeometry(rect());
  _preview->show();
  _preview->raise();
  // The overlay has just been raised over everything, so the messages go above it; a card refused
  // from the preview would otherwise be reported behind it.
  _messages->raise();
}

// --- Flows ---------------------------------------------------------------------------------------
//
// Each storage step is awaited by name. The opening is the screen's own and ends with it; every
// other step holds the model and its storage until it has stored what it stores, and its message
// is dropped when the screen has gone meanwhile.

Task<void> StoryDeckBuilderScreen::_open() {
  Task<void> opening = _model->open();
  co_await std::move(opening);
}

void StoryDeckBuilderScreen::finish(Task<std::optional<std::string>> step, std::string label) {
  // Started with `spawn` and not through `_tasks`, so cancelAll in the destructor does not stop it
  // and a save begun just before leaving still runs to its end. The task gets its own shares of
  // the storage and the model, and only a QPointer to the screen.
  spawn(finishStoryDeckStep(_storage, _model, std::move(step), QPointer<StoryDeckBuilderScreen>(this)),
        std::move(label));
}

void StoryDeckBuilderScreen::_load(std::string name) { finish(_model->load(std::move(name)), "story deck load"); }

void StoryDeckBuilderScreen::_save() {
  // Takes the name from the field once more, so that the deck is saved under the text on view,
  // whether Save was pressed or Return.
  _model->setNameText(toStdString(_nameField->text()));
  // Saving always yields a message; the wrapper gives it the optional type that `finish` shares
  // with loading, which may yield none.
  finish(someStoryMessage(_model->save()), "story deck save");
}

void StoryDeckBuilderScreen::_delete(std::string name) {
  finish(someStoryMessage(_model->deleteDeck(std::move(name))), "story deck delete");
}

void StoryDeckBuilderScreen::_setActive(std::string name) {
  finish(someStoryMessage(_model->setActive(std::move(name))), "story deck active");
}

}  // namespace zv
