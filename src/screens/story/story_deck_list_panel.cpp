/*
 * Draws a story deck as a scrolling list of rows, with a header that can empty it. The panel turns
 * a deck draft into rows through the builder model and makes one tappable widget for each, which
 * paints itself from its own copy of the row data. The panel never edits the deck: taps go out
 * through two callbacks given at construction, and the list changes only when setDraft is called
 * with a draft. Each such call replaces all the rows, so nothing about a row, such as its hover
 * state, outlives an edit.
 */
#include "screens/story/story_deck_list_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "game/deck/deck_draft.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// These colours are read with QColor::fromRgba, which takes the top byte as alpha, so the leading
// FF is needed for them to show.
constexpr QRgb kStoryListWhiteKarma = 0xFFFFE08A;
constexpr QRgb kStoryListBlackKarma = 0xFFB388FF;
constexpr QRgb kStoryListOtherKarma = 0xFF90A4AE;
constexpr QRgb kStoryListGround = 0xFF17161D;
constexpr QRgb kStoryListInk = 0xFFECE6F5;
constexpr int kStoryListBadgePx = 24;
constexpr int kStoryListRemovePx = 18;

}  // namespace

// --- StoryDeckListRow ----------------------------------------------------------------------------

StoryDeckListRow::StoryDeckListRow(StoryDeckRow row, QWidget* parent) : TapArea(parent), _row(std::move(row)) {
  setObjectName(QStringLiteral("storyDeckRow"));
  // The painted name may be cut short in a narrow row, so the full one is also given to the
  // tooltip and to assistive tools.
  setAccessibleName(nameText());
  setToolTip(nameText());
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
}

QString StoryDeckListRow::nameText() const { return toQString(_row.label()); }

QString StoryDeckListRow::countText() const { return QStringLiteral("×%1").arg(_row.count); }

void StoryDeckListRow::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TapArea::enterEvent(event);
}

void StoryDeckListRow::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TapArea::leaveEvent(event);
}

// The right side is placed first, from the edge inwards, and the name gets what is left. In a row
// 300 wide with a count 20 wide, the box spans 2 to 298, the icon starts at 274, the count at 246
// and the name at 42, which leaves the name 246 - 8 - 42 = 196.
void StoryDeckListRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor karma = StoryDeckListPanel::karmaColor(_row.karma());
  const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, _hovered ? 26 : 10));
  painter.drawRoundedRect(box, 6, 6);

  const double middle = height() / 2.0;
  const QRectF badge(box.left() + 6, middle - kStoryListBadgePx / 2.0, kStoryListBadgePx, kStoryListBadgePx);
  painter.setBrush(withAlpha(karma, 0.22));
  painter.setPen(QPen(karma, 1.5));
  painter.drawEllipse(badge);
  painter.setFont(viewFont(12, true));
  painter.setPen(karma);
  drawBoxedText(painter, badge, Qt::AlignCenter, QString::number(_row.cost()));

  const QFont countFont = viewFont(13, true);
  const QString count = countText();
  const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
  const double removeLeft = box.right() - 6 - kStoryListRemovePx;
  const double countLeft = removeLeft - 8 - countWidth;
  const double nameLeft = badge.right() + 10;

  const QFont nameFont = viewFont(13);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(kStoryListInk));
  // In a very narrow row the count would start left of the name; the floor of zero keeps the width
  // from going negative.
  const QRectF nameBox(nameLeft, 0, std::max(0.0, countLeft - 8 - nameLeft), height());
  drawBoxedText(painter, nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(nameFont).elidedText(nameText(), Qt::ElideRight, nameBox.width()));
  painter.setFont(countFont);
  painter.setPen(karma);
  drawBoxedText(painter, QRectF(countLeft, 0, countWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
  // The icon is only painted and has no hit area of its own: a tap anywhere on the row counts as a
  // removal.
  IconFont::instance().paint(painter, "remove_circle_outline", QPointF(removeLeft + kStoryListRemovePx / 2.0, middle),
                             kStoryListRemovePx, QColor(0xEF, 0x9A, 0x9A, _hovered ? 255 : 190));
}

// --- StoryDeckListPanel --------------------------------------------------------------------------

QColor StoryDeckListPanel::karmaColor(std::string_view karma) {
  // The match is exact, so an empty or differently capitalised karma gets the third colour.
  if (karma == "white") return QColor::fromRgba(kStoryListWhiteKarma);
  if (karma == "black") return QColor::fromRgba(kStoryListBlackKarma);
  return QColor::fromRgba(kStoryListOtherKarma);
}

StoryDeckListPanel::StoryDeckListPanel(const DeckDraft& draft, std::function<void(const std::string&)> onRemove,
                                       std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), _onRemove(std::move(onRemove)), _onClear(std::move(onClear)) {
  setObjectName(QStringLiteral("storyDeckListPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 6, 8);
  column->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 4, 0);
  auto* title = new QLabel(QStringLiteral("Your Deck"), this);
  title->setObjectName(QStringLiteral("storyDeckListTitle"));
  title->setFont(viewFont(15, true));
  title->setStyleSheet(QStringLiteral("color: #ECE6F5;"));
  header->addWidget(title);
  header->addStretch(1);
  _clear = new QPushButton(QStringLiteral("Clear"), this);
  _clear->setObjectName(QStringLiteral("storyDeckClear"));
  _clear->setCursor(Qt::PointingHandCursor);
  _clear->setFocusPolicy(Qt::NoFocus);
  _clear->setFont(viewFont(13, true));
  _clear->setStyleSheet(
      QStringLiteral("QPushButton { color: #EF9A9A; background: transparent; border: none; border-radius: 14px;"
                     " padding: 4px 12px; }"
                     "QPushButton:hover { background: rgba(239, 154, 154, 0.14); }"));
  connect(_clear, &QPushButton::clicked, this, [this] {
    if (_onClear) _onClear();
  });
  header->addWidget(_clear);
  column->addLayout(header);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("storyDeckListScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list follows the viewport's width, so with the horizontal bar off, long names are elided
  // instead of running out of sight.
  _scroll->setWidgetResizable(true);
  _list = new QWidget(_scroll);
  _list->setObjectName(QStringLiteral("storyDeckRows"));
  // The style is built from the list's object name, so the name has to be set before this.
  _scroll->setStyleSheet(deck_panel::scrollAreaStyle(_list->objectName()));
  _listLayout = new QVBoxLayout(_list);
  _listLayout->setContentsMargins(0, 0, 4, 0);
  _listLayout->setSpacing(3);
  // The empty deck's line stands in the list itself, which stays shown: a list that was hidden
  // would keep its old size once rows come.
  _empty = new QLabel(QStringLiteral("Tap cards to add them."), _list);
  _empty->setObjectName(QStringLiteral("storyDeckEmpty"));
  _empty->setFont(viewFont(13, false, true));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setStyleSheet(QStringLiteral("color: #9E9AA8; background: transparent;"));
  _empty->setMinimumHeight(60);
  _listLayout->addWidget(_empty, 1);
  _listLayout->addStretch(1);
  _scroll->setWidget(_list);
  column->addWidget(_scroll, 1);

  // Comes last because it uses the Clear button, the empty line and the list layout made above.
  setDraft(draft);
}

void StoryDeckListPanel::setDraft(const DeckDraft& draft) {
  // Later, not now: the row whose click led here is still handling it.
  for (StoryDeckListRow* row : _rows) {
    // Deletion waits for the event loop, so the old rows are hidden now; otherwise they would show
    // beside the new ones until then.
    row->hide();
    row->deleteLater();
  }
  _rows.clear();
  const std::vector<StoryDeckRow> rows = StoryDeckBuilderModel::rowsOf(draft);
  for (const StoryDeckRow& row : rows) {
    auto* view = new StoryDeckListRow(row, _list);
    // A copy for the lambda to own, since `rows` is gone once this function returns.
    const std::string cardId = row.cardId;
    connect(view, &TapArea::tapped, this, [this, cardId] {
      if (_onRemove) _onRemove(cardId);
    });
    // The last two layout items are always the empty line and the stretch, so each row goes in
    // just before them and the order is kept. With no rows the count is 2 and the first goes to
    // index 0, the next to 1. Old rows still awaiting deletion sit further up and don't upset
    // this.
    _listLayout->insertWidget(_listLayout->count() - 2, view);
    _rows.push_back(view);
  }
  const bool empty = rows.empty();
  _clear->setVisible(!empty);
  _empty->setVisible(empty);
}

void StoryDeckListPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kStoryListGround));
}

}  // namespace zv
