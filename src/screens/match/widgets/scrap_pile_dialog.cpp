/*
 * Draws a player's scrap pile as a scrolling list on a panel above the dimmed window. The panel is
 * laid out in fixed units of 400 by 500, and relayout() keeps one transform that fits it into the
 * window. Painting goes through that transform and the hit tests map their rectangles through it,
 * so what is drawn and what is pressed agree. The scroll offset is kept in panel units too. The
 * pile is read from the player at each use and not copied.
 */
#include "screens/match/widgets/scrap_pile_dialog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "game/core/models/player_state.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_list_row.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kScrapPadding = 16;
constexpr double kScrapRadius = 12;
constexpr double kScrapHeaderHeight = 32;
constexpr double kScrapCountHeight = 16;
constexpr double kScrapTileMargin = 8;
constexpr double kScrapTilePadding = 8;
constexpr double kScrapTileHeight = CardListRow::kHeight + 2 * kScrapTilePadding;
// The list starts below all that paintEvent() stacks above it: 16 + 32 + 8 + 16 + 12 + 1 + 8 = 93.
// paintEvent() adds up the same gaps by itself, so both must change together.
constexpr double kScrapListTop = kScrapPadding + kScrapHeaderHeight + 8 + kScrapCountHeight + 12 + 1 + 8;
constexpr double kScrapWheelStep = 40;

}  // namespace

ScrapPileDialog* ScrapPileDialog::show(QWidget* context, const PlayerState& player) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  auto* dialog = new ScrapPileDialog(window, player);
  // The static show() hides the inherited one, so the call has to name QWidget.
  dialog->QWidget::show();
  dialog->raise();
  dialog->setFocus(Qt::PopupFocusReason);
  return dialog;
}

ScrapPileDialog::ScrapPileDialog(QWidget* window, const PlayerState& player) : WindowCover(window), _player(player) {
  setObjectName(QStringLiteral("scrapPileDialog"));
  setFocusPolicy(Qt::StrongFocus);
  coverWindow();
}

int ScrapPileDialog::pileSize() const { return static_cast<int>(_player.scrapPile.size()); }

QString ScrapPileDialog::titleText() const { return QStringLiteral("%1's Scrap Pile").arg(toQString(_player.name)); }

QString ScrapPileDialog::countText() const { return QStringLiteral("%1 cards").arg(pileSize()); }

bool ScrapPileDialog::isEmpty() const { return _player.scrapPile.empty(); }

void ScrapPileDialog::relayout() {
  // The scale follows the height and stays within 0.1 and 1: a height of 532 or more gives 1, and
  // 282 gives (282 - 32) / 500 = 0.5.
  const double scale = std::min(1.0, std::max(0.1, (height() - 2 * kScrapPadding) / kHeight));
  _transform = QTransform::fromTranslate((width() - kWidth * scale) / 2, (height() - kHeight * scale) / 2);
  _transform.scale(scale, scale);
  _scroll = std::clamp(_scroll, 0.0, maxScrollOffset());
  update();
}

QRectF ScrapPileDialog::panelRect() const { return _transform.mapRect(QRectF(0, 0, kWidth, kHeight)); }

// In widget pixels, to be compared with mouse positions. Before mapping it is the 32 unit square
// at (352, 16), in which paintEvent() centres the cross.
QRectF ScrapPileDialog::closeButtonRect() const {
  return _transform.mapRect(
      QRectF(kWidth - kScrapPadding - kScrapHeaderHeight, kScrapPadding, kScrapHeaderHeight, kScrapHeaderHeight));
}

QRectF ScrapPileDialog::listRect() const {
  return QRectF(kScrapPadding, kScrapListTop, kWidth - 2 * kScrapPadding, kHeight - kScrapPadding - kScrapListTop);
}

// Each tile counts with the margin below it, so at the end of the scroll the last tile stops 8
// units above the list's bottom. A pile shorter than the list's 391 units gives 0.
double ScrapPileDialog::maxScrollOffset() const {
  return std::max(0.0, pileSize() * (kScrapTileHeight + kScrapTileMargin) - listRect().height());
}

QRectF ScrapPileDialog::designTileRect(int index) const {
  const QRectF list = listRect();
  return QRectF(list.left(), list.top() + index * (kScrapTileHeight + kScrapTileMargin) - _scroll, list.width(),
                kScrapTileHeight);
}

// Gives the visible part in widget pixels: a tile partly scrolled out comes back cut at the list's
// edge.
QRectF ScrapPileDialog::tileRect(int index) const {
  if (index < 0 || index >= pileSize()) return {};
  const QRectF tile = designTileRect(index);
  if (!tile.intersects(listRect())) return {};
  return _transform.mapRect(tile.intersected(listRect()));
}

void ScrapPileDialog::dismiss() {
  // Another press or Escape may arrive before the deferred deletion runs; the flag keeps closed()
  // to one emission.
  if (_dismissed) return;
  _dismissed = true;
  releaseWindow();
  hide();
  deleteLater();
  Q_EMIT closed();
}

void ScrapPileDialog::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  if (closeButtonRect().contains(point) || !panelRect().contains(point)) dismiss();
}

void ScrapPileDialog::wheelEvent(QWheelEvent* event) {
  event->accept();
  // A wheel notch is 120, so it moves the list 40 panel units, which is 20 pixels at a scale of
  // 0.5. A positive delta scrolls back towards the top.
  const double next = std::clamp(_scroll - event->angleDelta().y() / 120.0 * kScrapWheelStep, 0.0, maxScrollOffset());
  if (next == _scroll) return;
  _scroll = next;
  update();
}

void ScrapPileDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ScrapPileDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(rect(), withAlpha(Qt::black, 0.54));
  // The barrier before this is filled in widget pixels; from here on everything is drawn in panel
  // units.
  painter.setTransform(_transform);
  paintRoundedBox(painter, QRectF(0, 0, kWidth, kHeight), kScrapRadius, QColor::fromRgba(material::kGrey900),
                  Qt::transparent, 0);

  // The header: the pile's icon, the title and the close button.
  const QRectF header(kScrapPadding, kScrapPadding, kWidth - 2 * kScrapPadding, kScrapHeaderHeight);
  IconFont::instance().paint(painter, "delete_outline", QPointF(header.left() + 12, header.center().y()), 24,
                             QColor::fromRgba(material::kOrange400));
  const double titleLeft = header.left() + 24 + 8;
  const double titleRight = header.right() - kScrapHeaderHeight - 8;
  const QFont titleFont = viewFont(18, true);
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(titleLeft, header.top(), titleRight - titleLeft, header.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(titleFont).elidedText(titleText(), Qt::ElideRight, titleRight - titleLeft));
  const QRectF close(header.right() - kScrapHeaderHeight, header.top(), kScrapHeaderHeight, kScrapHeaderHeight);
  IconFont::instance().paint(painter, "close", close.center(), 22, withAlpha(Qt::white, 0.7));

  double y = header.bottom() + 8;
  painter.setFont(viewFont(12));
  painter.setPen(withAlpha(Qt::white, 0.6));
  drawBoxedText(painter, QRectF(kScrapPadding, y, header.width(), kScrapCountHeight), Qt::AlignLeft | Qt::AlignVCenter,
                countText());
  y += kScrapCountHeight + 12;
  painter.fillRect(QRectF(kScrapPadding, y, header.width(), 1), withAlpha(Qt::white, 0.24));

  const QRectF list = listRect();
  // Reset before the empty case returns, so an empty pile reports 0 and not the count of an
  // earlier paint.
  _paintedTiles = 0;
  if (isEmpty()) {
    painter.setFont(viewFont(14));
    painter.setPen(withAlpha(Qt::white, 0.38));
    drawBoxedText(painter, list, Qt::AlignCenter, QStringLiteral("Scrap pile is empty"));
    return;
  }
  painter.save();
  painter.setClipRect(list);
  // Only the tiles in view: a long pile costs no more than a short one.
  const double pitch = kScrapTileHeight + kScrapTileMargin;
  // Skips the tiles wholly above the view: at an offset of 2.5 pitches it starts with index 2,
  // whose upper part the clip cuts off.
  const int first = std::max(0, static_cast<int>(_scroll / pitch));
  for (int index = first; index < pileSize(); ++index) {
    const QRectF tile = designTileRect(index);
    if (tile.top() > list.bottom()) break;
    const CardRef& card = _player.scrapPile[static_cast<std::size_t>(index)];
    // A null entry leaves a gap in the list and is not counted as painted.
    if (card == nullptr) continue;
    const QColor karma = CardTilePainter::karmaColor(card->karma);
    paintRoundedBox(painter, tile, 6, withAlpha(Qt::black, 0.38), withAlpha(karma, 0.5), 1);
    CardListRow::paint(painter,
                       tile.adjusted(kScrapTilePadding, kScrapTilePadding, -kScrapTilePadding, -kScrapTilePadding),
                       *card, karma, "help_outline");
    ++_paintedTiles;
  }
  painter.restore();
}

}  // namespace zv
