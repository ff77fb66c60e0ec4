/*
 * Covers the window with a panel in which a player picks cards from the hand to discard, and
 * reports whether the discard happened. Presses edit a list of hand indices; confirming removes
 * those cards from the player and passes indices and ids to _onDiscarded. Confirming, going back,
 * closing and destruction all end in finish(), which answers once. Geometry is kept in fixed panel
 * units: relayout() computes one transform, painting draws through it, and hit tests map
 * rectangles with it into widget coordinates. Hand and required count are read from the player
 * each time, so the player must outlive the dialog.
 */
#include "screens/match/widgets/dialogs/discard_dialog.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

#include "game/core/models/player_state.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_list_row.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The panel's measures, in its own units (450 × 550).
constexpr double kDiscardPadding = 16;
constexpr double kDiscardRadius = 12;
// Holds the two lines paintHeader() draws, 24 for the title and 16 for the subtitle, so the three
// values change together.
constexpr double kDiscardTitleHeight = 40;
constexpr double kDiscardGap = 12;
constexpr double kDiscardCounterHeight = 36;
constexpr double kDiscardHintHeight = 16;
constexpr double kDiscardButtonHeight = 48;
// The space below each tile, the last one included; maxScrollOffset() and designTileRect() both
// count it.
constexpr double kDiscardTileMargin = 8;
constexpr double kDiscardTilePadding = 10;
constexpr double kDiscardTileHeight = CardListRow::kHeight + 2 * kDiscardTilePadding;
constexpr double kDiscardCheckSize = 24;
// The list's top, below the title, the counter, the divider and the hint.
constexpr double kDiscardListTop = kDiscardPadding + kDiscardTitleHeight + kDiscardGap + kDiscardCounterHeight +
                                   kDiscardGap + 1 + 8 + kDiscardHintHeight + 8;
// The lowest the panel gets before it is shrunk: the header, one row of the list and the buttons.
constexpr double kDiscardShortestHeight =
    kDiscardListTop + kDiscardTileHeight + kDiscardGap + kDiscardButtonHeight + kDiscardPadding;
// Panel units scrolled per wheel notch, so the distance on screen shrinks with the panel.
constexpr double kDiscardWheelStep = 40;

QColor discardRgba(QRgb value) { return QColor::fromRgba(value); }
QColor discardWhite(double alpha) { return withAlpha(Qt::white, alpha); }

// An icon and a text side by side, centred in `rect`.
void discardIconText(QPainter& painter, const QRectF& rect, std::string_view icon, const QString& text,
                     const QColor& color) {
  // Beside a back button the confirmation is 203 wide; 8 of padding on each side and 28 for icon
  // and gap leave 159 for the text before the font has to shrink.
  constexpr double kIcon = 20;
  constexpr double kIconGap = 8;
  // "Discard & End Phase" takes a smaller size in a narrow panel rather than losing its end.
  const FittedLines fitted =
      fittedLines(text, viewFont(14, true), std::max(0.0, rect.width() - kIcon - kIconGap), 1, 11);
  const QFont& font = fitted.font;
  const QFontMetricsF metrics(font);
  const QString shown = fitted.lines.value(0);
  const double total = kIcon + kIconGap + metrics.horizontalAdvance(shown);
  const double x = rect.center().x() - total / 2;
  IconFont::instance().paint(painter, icon, QPointF(x + kIcon / 2, rect.center().y()), kIcon, color);
  painter.setFont(font);
  painter.setPen(color);
  // The text box is as wide as icon, gap and text together, more than the text needs. Left
  // alignment hides the surplus, and rounding cannot cut the last letter.
  drawBoxedText(painter, QRectF(x + kIcon + kIconGap, rect.top(), total, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace

// The caller gets a pointer it does not own: finish() schedules the dialog's deletion, so the
// pointer must not be kept past the answer. The base class's show() is called by its full name
// because this static function hides it.
DiscardDialog* DiscardDialog::show(QWidget* context, PlayerState& player, OnConfirm onConfirm, OnDiscarded onDiscarded,
                                   bool mayGoBack) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  auto* dialog = new DiscardDialog(window, player, std::move(onConfirm), std::move(onDiscarded), mayGoBack);
  dialog->QWidget::show();
  dialog->raise();
  dialog->setFocus(Qt::PopupFocusReason);
  return dialog;
}

DiscardDialog::DiscardDialog(QWidget* window, PlayerState& player, OnConfirm onConfirm, OnDiscarded onDiscarded,
                             bool mayGoBack)
    : WindowCover(window),
      _player(player),
      _onConfirm(std::move(onConfirm)),
      _onDiscarded(std::move(onDiscarded)),
      _mayGoBack(mayGoBack) {
  setObjectName(QStringLiteral("discardDialog"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // change on hover.
  setMouseTracking(true);
  coverWindow();
}

// A dialog torn down while still open, for instance with its window, answers false here so that
// whoever waits is released. The flag is set first to keep finish() from hiding or scheduling
// deletion of an object already being destroyed. After an earlier answer this does nothing.
DiscardDialog::~DiscardDialog() {
  _destroying = true;
  finish(false);
}

// --- What it shows --------------------------------------------------------------------------------

int DiscardDialog::handSize() const { return static_cast<int>(_player.hand.size()); }

int DiscardDialog::requiredCount() const { return _player.cardsToDiscard(); }

// The indices stay in the order they were chosen, which _toggleSelection() needs to find the
// earliest, so this is a linear search.
bool DiscardDialog::isSelected(int index) const {
  return std::find(_selectedIndices.begin(), _selectedIndices.end(), index) != _selectedIndices.end();
}

QString DiscardDialog::subtitleText() const {
  const int n = requiredCount();
  return QStringLiteral("Select %1 card%2 to discard").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

QString DiscardDialog::counterText() const {
  return QStringLiteral("Selected: %1 / %2").arg(_selectedIndices.size()).arg(requiredCount());
}

// Compares for equality, so a required count of zero is complete with nothing selected.
bool DiscardDialog::isChoiceComplete() const { return static_cast<int>(_selectedIndices.size()) == requiredCount(); }

QColor DiscardDialog::counterTextColor() const {
  return discardRgba(isChoiceComplete() ? material::kGreen300 : material::kRed300);
}

QString DiscardDialog::confirmText() const {
  if (isChoiceComplete()) return QStringLiteral("Discard & End Phase");
  // With 3 required and 1 chosen this reads "Select 2 More".
  return QStringLiteral("Select %1 More").arg(requiredCount() - static_cast<int>(_selectedIndices.size()));
}

QColor DiscardDialog::karmaColor(std::string_view karma) {
  if (karma == "white") return discardRgba(material::kAmber);
  if (karma == "black") return discardRgba(material::kDeepPurple);
  return discardRgba(material::kGrey);
}

// --- Choosing -------------------------------------------------------------------------------------

void DiscardDialog::_toggleSelection(int index) {
  // A press on a chosen card releases it; otherwise the card is added if there is room. With 3
  // required and 4, 0, 2 chosen in that order, pressing 5 leaves 0, 2, 5. When nothing is
  // required, no card can be added.
  if (_isClosed || index < 0 || index >= handSize()) return;
  const int n = requiredCount();
  const auto chosen = std::find(_selectedIndices.begin(), _selectedIndices.end(), index);
  if (chosen != _selectedIndices.end()) {
    _selectedIndices.erase(chosen);
  } else if (n == 1) {
    // With a single card required, a press on another card moves the choice in one step.
    _selectedIndices = {index};
  } else if (static_cast<int>(_selectedIndices.size()) < n) {
    _selectedIndices.push_back(index);
  } else if (n > 0) {
    // Full: the earliest choice gives way.
    _selectedIndices.erase(_selectedIndices.begin());
    _selectedIndices.push_back(index);
  }
  update();
}

void DiscardDialog::_confirmDiscard() {
  if (_isClosed || !isChoiceComplete()) return;
  std::vector<int> indices = _selectedIndices;
  // Descending order keeps the remaining indices valid if cards are taken out one at a time:
  // removing 4 does not shift 1. It also puts equal indices side by side, which unique() depends
  // on.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // Must run before discardAt(), while handSize() still describes the hand the indices were chosen
  // from.
  std::erase_if(indices, [this](int index) { return index < 0 || index >= handSize(); });
  std::vector<std::string> ids;
  for (const CardRef& card : _player.discardAt(indices)) ids.push_back(card->id);
  // The discard is reported before finish() gives the closing answer, so its receiver hears which
  // cards went before anyone hears that the dialog is done.
  if (_onDiscarded) _onDiscarded(indices, ids);
  finish(true);
}

void DiscardDialog::_goBack() { finish(false); }

void DiscardDialog::finish(bool discarded) {
  if (_isClosed) return;
  // Set before anything else happens, so a call that comes back in through closeEvent() or a
  // callback stops at the check above and the answer is given only once.
  _isClosed = true;
  releaseWindow();
  if (!_destroying) {
    hide();
    // Deletion is deferred because finish() usually runs inside one of the dialog's own event
    // handlers, which still has to return through this object.
    deleteLater();
  }
  _closed.complete();
  if (_onConfirm) _onConfirm(discarded);
}

// --- Layout ---------------------------------------------------------------------------------------

void DiscardDialog::relayout() {
  // A window too low for the whole list gets a shorter list that scrolls, with its texts at their
  // size; only one too low for a single row of it gets the panel shrunk.
  const double room = height() - 2 * kDiscardPadding;
  // A 900 px window leaves room for 868, so the panel takes its full 550 at scale 1. With less
  // room the panel follows it down to the shortest height, and below that the scale drops under 1.
  _panelHeight = std::clamp(room, kDiscardShortestHeight, kHeight);
  // The floor of 0.1 keeps the scale positive even when the window has no room at all.
  const double scale = std::min(1.0, std::max(0.1, room / _panelHeight));
  const double shownWidth = kWidth * scale;
  const double shownHeight = _panelHeight * scale;
  _transform = QTransform::fromTranslate((width() - shownWidth) / 2, (height() - shownHeight) / 2);
  // Applied after the translation but acting on points before it, so panel point (0, 0) lands on
  // the centred top left corner.
  _transform.scale(scale, scale);
  // Has to follow the new panel height: a taller list has less to scroll, and the old offset could
  // lie past its end.
  _scroll = std::clamp(_scroll, 0.0, maxScrollOffset());
  update();
}

QRectF DiscardDialog::panelRect() const { return _transform.mapRect(QRectF(0, 0, kWidth, _panelHeight)); }

double DiscardDialog::buttonsTop() const { return _panelHeight - kDiscardPadding - kDiscardButtonHeight; }

// At the full height of 550 the buttons start at 486, and the list runs from 149 to 474, which is
// 325 high.
QRectF DiscardDialog::listRect() const {
  return QRectF(kDiscardPadding, kDiscardListTop, kWidth - 2 * kDiscardPadding,
                buttonsTop() - kDiscardGap - kDiscardListTop);
}

double DiscardDialog::maxScrollOffset() const {
  const double content = handSize() * (kDiscardTileHeight + kDiscardTileMargin);
  return std::max(0.0, content - listRect().height());
}

// In panel units and not clipped, so tiles scrolled away get positions above or below the list.
QRectF DiscardDialog::designTileRect(int index) const {
  const QRectF list = listRect();
  return QRectF(list.left(), list.top() + index * (kDiscardTileHeight + kDiscardTileMargin) - _scroll, list.width(),
                kDiscardTileHeight);
}

// The visible part of a tile in widget coordinates, or an empty rectangle for an invalid index or
// a tile scrolled out of view. A half-hidden tile therefore takes presses only where it shows.
QRectF DiscardDialog::tileRect(int index) const {
  if (index < 0 || index >= handSize()) return {};
  const QRectF tile = designTileRect(index);
  if (!tile.intersects(listRect())) return {};
  return _transform.mapRect(tile.intersected(listRect()));
}

// An empty rectangle stands for "no back button", and layout, hit test and painting all go by it.
QRectF DiscardDialog::designBackRect() const {
  if (!_mayGoBack) return {};
  const double width = (kWidth - 2 * kDiscardPadding - kDiscardGap) / 2;
  return QRectF(kDiscardPadding, buttonsTop(), width, kDiscardButtonHeight);
}

QRectF DiscardDialog::designConfirmRect() const {
  // Alone, the confirmation takes the whole row.
  const QRectF back = designBackRect();
  // Beside the back button, which spans 16 to 219, the confirmation starts at 231 and is equally
  // wide, 203. Alone it starts at 16 and spans 418.
  const double left = back.isEmpty() ? kDiscardPadding : back.right() + kDiscardGap;
  return QRectF(left, buttonsTop(), kWidth - kDiscardPadding - left, kDiscardButtonHeight);
}

QRectF DiscardDialog::backButtonRect() const {
  const QRectF back = designBackRect();
  return back.isEmpty() ? QRectF() : _transform.mapRect(back);
}

QRectF DiscardDialog::confirmButtonRect() const { return _transform.mapRect(designConfirmRect()); }

// Returns -1 in the gaps between tiles and outside the list; the empty rectangles of hidden tiles
// contain no point.
int DiscardDialog::tileAt(QPointF point) const {
  for (int index = 0; index < handSize(); ++index)
    if (tileRect(index).contains(point)) return index;
  return -1;
}

void DiscardDialog::scrollBy(double delta) {
  const double next = std::clamp(_scroll + delta, 0.0, maxScrollOffset());
  // At either end the clamp returns the current offset unchanged, and the repaint is spared.
  if (next == _scroll) return;
  _scroll = next;
  update();
}

// --- Input ----------------------------------------------------------------------------------------

void DiscardDialog::mousePressEvent(QMouseEvent* event) {
  // The barrier swallows every press: the turn loop waits for the answer.
  event->accept();
  if (event->button() != Qt::LeftButton || _isClosed) return;
  const QPointF point = event->position();
  if (const int index = tileAt(point); index >= 0) {
    _toggleSelection(index);
  } else if (_mayGoBack && backButtonRect().contains(point)) {
    _goBack();
  } else if (confirmButtonRect().contains(point)) {
    _confirmDiscard();
  }
}

void DiscardDialog::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  // The hand cursor appears over the confirmation only while it is enabled. The back button needs
  // no extra check, since its rectangle is empty when going back is not allowed.
  const bool pointing = tileAt(point) >= 0 || backButtonRect().contains(point) ||
                        (confirmButtonRect().contains(point) && isConfirmEnabled());
  setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  event->accept();
}

void DiscardDialog::wheelEvent(QWheelEvent* event) {
  event->accept();
  // Qt reports 120 per wheel notch, and finer devices send fractions: 60 scrolls by 20 units.
  // Turning the wheel up is positive and must lower the offset, hence the minus sign.
  const double notches = event->angleDelta().y() / 120.0;
  scrollBy(-notches * kDiscardWheelStep);
}

void DiscardDialog::closeEvent(QCloseEvent* event) {
  // A close from outside counts as not discarding; if an answer was already given, this has no
  // effect.
  finish(false);
  QWidget::closeEvent(event);
}

// --- Painting -------------------------------------------------------------------------------------

void DiscardDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Drawn before the transform is set so that the dimming covers the whole widget; everything
  // after it is in panel units.
  painter.fillRect(rect(), withAlpha(Qt::black, 0.54));
  painter.setTransform(_transform);
  paintRoundedBox(painter, QRectF(0, 0, kWidth, _panelHeight), kDiscardRadius, discardRgba(material::kGrey900),
                  Qt::transparent, 0);
  paintHeader(painter);
  paintCounter(painter);
  // Comes to 116. With the line, the hint and their spacing, 1 + 8 + 16 + 8, the list starts at
  // 149, so this sum must stay in step with kDiscardListTop.
  const double dividerY = kDiscardPadding + kDiscardTitleHeight + kDiscardGap + kDiscardCounterHeight + kDiscardGap;
  painter.fillRect(QRectF(kDiscardPadding, dividerY, kWidth - 2 * kDiscardPadding, 1), discardWhite(0.24));
  painter.setFont(viewFont(11));
  painter.setPen(discardWhite(0.6));
  drawBoxedText(painter, QRectF(kDiscardPadding, dividerY + 1 + 8, kWidth - 2 * kDiscardPadding, kDiscardHintHeight),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Click cards to select for discard:"));
  paintList(painter);
  paintButtons(painter);
}

void DiscardDialog::paintHeader(QPainter& painter) const {
  const QRectF row(kDiscardPadding, kDiscardPadding, kWidth - 2 * kDiscardPadding, kDiscardTitleHeight);
  IconFont::instance().paint(painter, "warning", QPointF(row.left() + 14, row.center().y()), 28,
                             discardRgba(material::kOrange400));
  const double x = row.left() + 28 + 12;
  painter.setFont(viewFont(18, true));
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(x, row.top(), row.right() - x, 24), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Hand Limit Exceeded"));
  painter.setFont(viewFont(12));
  painter.setPen(discardRgba(material::kOrange300));
  drawBoxedText(painter, QRectF(x, row.top() + 24, row.right() - x, 16), Qt::AlignLeft | Qt::AlignVCenter,
                subtitleText());
}

void DiscardDialog::paintCounter(QPainter& painter) const {
  const QRectF box(kDiscardPadding, kDiscardPadding + kDiscardTitleHeight + kDiscardGap, kWidth - 2 * kDiscardPadding,
                   kDiscardCounterHeight);
  const bool complete = isChoiceComplete();
  paintRoundedBox(painter, box, 6, withAlpha(discardRgba(complete ? material::kGreen900 : material::kRed900), 0.3),
                  discardRgba(complete ? material::kGreen700 : material::kRed700), 1);
  painter.setFont(viewFont(14, true));
  painter.setPen(counterTextColor());
  drawBoxedText(painter, box, Qt::AlignCenter, counterText());
}

void DiscardDialog::paintList(QPainter& painter) const {
  painter.save();
  // Cuts half-scrolled tiles at the list's edge. The clip is lifted by restore() before the scroll
  // bar is drawn, as the bar lies just right of the list.
  painter.setClipRect(listRect());
  for (int index = 0; index < handSize(); ++index) {
    const QRectF tile = designTileRect(index);
    if (!tile.intersects(listRect())) continue;
    paintTile(painter, tile, index);
  }
  painter.restore();
  // A thin bar tells how far the list is scrolled when it does not fit.
  const double max = maxScrollOffset();
  if (max > 0) {
    const QRectF list = listRect();
    // The list height plus the largest offset is the full content height, so this is the share in
    // view: 325 of 650 gives 0.5 and a bar of 162.5. The 24-unit minimum keeps the bar visible for
    // very long lists.
    const double visible = list.height() / (list.height() + max);
    const double barHeight = std::max(24.0, list.height() * visible);
    const double y = list.top() + (list.height() - barHeight) * (_scroll / max);
    paintRoundedBox(painter, QRectF(list.right() + 4, y, 4, barHeight), 2, discardWhite(0.3), Qt::transparent, 0);
  }
}

void DiscardDialog::paintTile(QPainter& painter, const QRectF& rect, int index) const {
  const CardRef& card = _player.hand[static_cast<std::size_t>(index)];
  // An empty hand entry leaves a blank slot, and the tiles after it keep the positions that match
  // their indices.
  if (card == nullptr) return;
  const bool selected = isSelected(index);
  const QColor karma = karmaColor(card->karma);
  if (selected) {
    paintRoundedBox(painter, rect, 6, withAlpha(discardRgba(material::kRed900), 0.5), discardRgba(material::kRed400),
                    2);
  } else {
    paintRoundedBox(painter, rect, 6, withAlpha(Qt::black, 0.38), withAlpha(karma, 0.5), 1);
  }
  const QRectF inner =
      rect.adjusted(kDiscardTilePadding, kDiscardTilePadding, -kDiscardTilePadding, -kDiscardTilePadding);
  const QRectF check(inner.left(), inner.center().y() - kDiscardCheckSize / 2, kDiscardCheckSize, kDiscardCheckSize);
  if (selected) {
    paintRoundedBox(painter, check, 4, discardRgba(material::kRed700), discardRgba(material::kRed400), 2);
    IconFont::instance().paint(painter, "check", check.center(), 16, Qt::white);
  } else {
    paintRoundedBox(painter, check, 4, Qt::transparent, discardWhite(0.38), 2);
  }
  // The row starts 34 units in, past the check box and a gap of 10, whether or not the card is
  // selected, so its text does not shift.
  CardListRow::paint(painter, inner.adjusted(kDiscardCheckSize + 10, 0, 0, 0), *card, karma, "warning");
}

void DiscardDialog::paintButtons(QPainter& painter) const {
  const QRectF back = designBackRect();
  const QRectF confirm = designConfirmRect();
  if (!back.isEmpty()) {
    paintRoundedBox(painter, back, 8, Qt::transparent, discardWhite(0.38), 1);
    discardIconText(painter, back.adjusted(8, 0, -8, 0), "arrow_back", QStringLiteral("Back to Game"),
                    discardWhite(0.7));
  }
  // Decides both fill and text colour, using the same test as the hover cursor.
  const bool enabled = isConfirmEnabled();
  paintRoundedBox(painter, confirm, 8, discardRgba(enabled ? material::kRed700 : material::kGrey800), Qt::transparent,
                  0);
  discardIconText(painter, confirm.adjusted(8, 0, -8, 0), "delete_forever", confirmText(),
                  enabled ? QColor(Qt::white) : discardWhite(0.5));
}

}  // namespace zv
