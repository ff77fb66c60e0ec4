/*
 * Shows a card over the board for each live socket notification and animates its entry. The
 * overlay listens to the controller's two streams, keeps the live events by id, and on every
 * change rebuilds: it deletes popups whose event is gone, creates the new ones and places them
 * all. A popup measures its text once, when built, then paints its finished card into one image
 * that the entry frames only move, scale and fade. That image depends on the card's place, its art
 * and the pixel ratio, so a change to one of these must lead to a fresh image.
 */
#include "vfx/painting/socket_notification_overlay.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "config/developer_checkout.h"
#include "core/platform/file_system.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {
namespace {

constexpr QRgb kCardBody = 0xFF14141C;
constexpr QRgb kFallbackArt = 0xFF2E2E34;
constexpr double kGlowBlur = 20;
constexpr double kGlowSpread = 4;
constexpr double kShadowBlur = 12;
constexpr double kFrameWidth = 2;
constexpr double kBadgeSize = 22;
constexpr double kBadgeInset = 5;
constexpr double kBarPadX = 8;
constexpr double kBarPadY = 5;
constexpr int kBannerText = 12;
constexpr int kNameText = 12;
constexpr int kBarText = 10;
constexpr int kCostText = 11;
// Room around the card for its glow and shadow, and below it for the rise of its entry.
constexpr double kSocketNotificationOverlayMargin = 30;

QFont barFont() { return viewFont(kBarText, false, true); }
QFont nameFont() { return viewFont(kNameText, true); }

}  // namespace

SocketNotificationPopup::SocketNotificationPopup(SocketNotificationEvent event, FrameTicker& ticker, QWidget* parent)
    : QWidget(parent), _event(std::move(event)), _ticker(ticker), _startMs(ticker.scheduler().now()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  if (_event.effectText && !_event.effectText->empty()) {
    // The text is cut to lines here, once, because the bar's height and so the card's height
    // follow from the number of lines. At a line height of 14.2, two lines give 2 * 5 + 28.4 =
    // 38.4, rounded up to 39.
    _descriptionLines = elidedLines(toQString(*_event.effectText), barFont(), kWidth - 2 * kBarPadX, kTextLines);
    _descriptionHeight =
        std::ceil(2 * kBarPadY + static_cast<double>(_descriptionLines.size()) * QFontMetricsF(barFont()).height());
  }
  // Names get 140 - 10 - 4 = 126 px a line, clear of the frame stripes on both sides.
  _nameLines = elidedLines(toQString(_event.cardName), nameFont(), kWidth - 2 * kBadgeInset - 2 * kFrameWidth, 2);
  // Without a text the card is 22 + 104 = 126 px high; with the 39 px bar above it is 165.
  _cardHeight = kBannerHeight + kPreviewHeight + _descriptionHeight;

  if (_event.card && _event.card->art) {
    if (const auto path = _event.card->art->assetPath()) {
      _art = CardArtImages::instance().assetImage(*path);
      // An image that failed to load counts as no art, so paintArt falls through to the
      // placeholder instead of drawing a null image.
      _artSource = _art.isNull() ? ArtSource::none : ArtSource::asset;
      // A debug build shows the developer checkout's own copy of the art when it has one; no other
      // build and no path outside the checkout is ever looked at.
      if (const auto checkoutCopy = DeveloperCheckout::fileFor(*path)) {
        // The posted task can run after the popup was deleted; the guarded pointer is null by then
        // and the task does nothing.
        QPointer<SocketNotificationPopup> self(this);
        ticker.scheduler().post([self, file = *checkoutCopy] {
          if (self == nullptr || !FileSystem::instance().isFile(file)) return;
          QImage copy = CardArtImages::instance().fileImage(file);
          if (copy.isNull()) return;
          self->_art = std::move(copy);
          self->_artSource = ArtSource::checkout;
          // settledPicture compares only size and pixel ratio, so new art would not show unless
          // the old picture is dropped here.
          self->_settled = QImage();
          self->update();
        });
      }
    }
  }
  // The extra frame interval leaves time for a repaint past the end of the entry, so the card does
  // not stop a step short of its final place.
  _frames = _ticker.addFrameCallback([this](std::int64_t elapsedMs) {
    update();
    // The entry is all that moves.
    if (elapsedMs > kEntryMs + FrameTicker::kFrameIntervalMs) _frames.cancel();
  });
}

SocketNotificationPopup::~SocketNotificationPopup() = default;

// Tries above the cell first. With an 80 px cell at (100, 300) the card goes to left 100 + 40 - 70
// = 70 and top 300 - 180 = 120. With the cell at y 100 the top would be -80, so it opens below at
// 100 + 80 + 8 = 188.
QPointF SocketNotificationPopup::placement(QPointF origin, double cellSize, QSizeF area) {
  double top = origin.y() - kRoomAbove;
  if (top < 0) top = origin.y() + cellSize + kGapBelow;
  const double left = origin.x() + cellSize / 2 - kWidth / 2;
  // The lower limits keep each maximum from falling under its minimum in an area smaller than the
  // card, which std::clamp does not allow.
  const double maxLeft = std::max(kEdgeInset, area.width() - kWidth - kEdgeInset);
  const double maxTop = std::max(0.0, area.height() - kRoomAbove);
  return {std::clamp(left, kEdgeInset, maxLeft), std::clamp(top, 0.0, maxTop)};
}

QColor SocketNotificationPopup::karmaColor(std::string_view karma) {
  return QColor::fromRgba(SocketNotificationStyle::karmaColor(karma));
}

QColor SocketNotificationPopup::glowColor(std::string_view karma) {
  QColor glow = karmaColor(karma);
  glow.setAlpha(0xAA);
  return glow;
}

// The null test must stay first, since the later tests read the card. A type that matches none of
// them gets the help glyph.
std::string_view SocketNotificationPopup::typeGlyph(const CardModel* card) {
  if (card == nullptr || card->type == "spell") return "auto_fix_high";
  if (card->type == "unit") return "person";
  if (card->isItem()) return "shield";
  if (card->type == "building") return "home";
  if (card->isSocket()) return "flash_on";
  if (card->isTrap()) return "crisis_alert";
  return "help";
}

// Clamps t, so late frames hold the final state. A back value of 0 gives slide 0.5 and scale 0.6,
// and 1 gives slide 0 and scale 1. Where the curve passes 1, say at 1.1, the card stands a little
// high and large: slide -0.05, scale 1.04.
SocketNotificationPopup::EntryFrame SocketNotificationPopup::entryAt(double t) {
  const double k = std::clamp(t, 0.0, 1.0);
  const double back = curves::kEaseOutBack.transform(k);
  return {curves::kEaseOut.transform(k), 0.5 * (1 - back), 0.6 + 0.4 * back};
}

// The widget is larger than the card: 30 px on each side for glow and shadow, and half a card
// height more below, as the entry starts that far down. A 126 px card gets a box of 200 by 189 +
// 60 = 249.
void SocketNotificationPopup::placeCard(QPointF corner) {
  _corner = corner;
  const QRect box(static_cast<int>(std::floor(corner.x() - kSocketNotificationOverlayMargin)),
                  static_cast<int>(std::floor(corner.y() - kSocketNotificationOverlayMargin)),
                  static_cast<int>(std::ceil(kWidth + 2 * kSocketNotificationOverlayMargin)),
                  static_cast<int>(std::ceil(_cardHeight * 1.5 + 2 * kSocketNotificationOverlayMargin)));
  if (geometry() != box) setGeometry(box);
  // The card lies in the picture at the corner's offset within the box. That fraction can change
  // while the box keeps its size, which settledPicture would not notice.
  _settled = QImage();
}

void SocketNotificationPopup::paintEvent(QPaintEvent*) {
  const double t = static_cast<double>(_ticker.scheduler().now() - _startMs) / static_cast<double>(kEntryMs);
  const EntryFrame entry = entryAt(t);
  // At the very start the opacity is 0, so nothing is drawn and no picture is made yet.
  if (entry.opacity <= 0) return;
  const QImage& settled = settledPicture();
  QPainter painter(this);
  if (t >= 1) {
    painter.drawImage(QPointF(0, 0), settled);
    return;
  }
  // The entry moves the finished card as one picture: its glow and shadow are blurred once, not
  // at every frame of the rise, and it fades in as a whole.
  const QPointF centre = cardRect().center() - QPointF(geometry().topLeft());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(entry.opacity);
  painter.translate(0, entry.slide * _cardHeight);
  // Scaling happens between two opposite translations, so the card grows about its own centre. The
  // slide was applied before them and is therefore not scaled.
  painter.translate(centre);
  painter.scale(entry.scale, entry.scale);
  painter.translate(-centre);
  painter.drawImage(QPointF(0, 0), settled);
}

// Makes the picture again when its pixel size or ratio no longer fits, as after a move to another
// screen. A dropped picture has size 0 by 0 and so fails the same test. A 200 by 249 widget at
// ratio 1.5 needs 300 by 374 pixels, rounded up so that no edge is lost.
const QImage& SocketNotificationPopup::settledPicture() {
  const double ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (_settled.size() != pixels || _settled.devicePixelRatio() != ratio) {
    _settled = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so paintCard can work in widget units at any ratio.
    _settled.setDevicePixelRatio(ratio);
    _settled.fill(Qt::transparent);
    QPainter card(&_settled);
    paintCard(card, entryAt(1));
  }
  return _settled;
}

// Paints from back to front: shadow and glow outside the card, then the contents clipped to the
// rounded outline, then the border.
void SocketNotificationPopup::paintCard(QPainter& painter, const EntryFrame& entry) const {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The corner is in the parent's coordinates; taking off the widget's own position gives the
  // card's place inside the widget.
  const QRectF card(_corner - QPointF(geometry().topLeft()), QSizeF(kWidth, _cardHeight));
  painter.setOpacity(entry.opacity);
  painter.translate(0, entry.slide * _cardHeight);
  painter.translate(card.center());
  painter.scale(entry.scale, entry.scale);
  painter.translate(-card.center());

  const QColor accent = karmaColor(_event.karma);
  paintBoxShadow(painter, card, kCornerRadius, BoxShadow{QColor(0, 0, 0, 150), 0, kShadowBlur, QPointF(0, 4)});
  paintBoxShadow(painter, card, kCornerRadius, BoxShadow{glowColor(_event.karma), kGlowSpread, kGlowBlur});

  QPainterPath outline;
  outline.addRoundedRect(card, kCornerRadius, kCornerRadius);
  painter.save();
  painter.setClipPath(outline);
  painter.fillRect(card, QColor::fromRgba(kCardBody));

  const QRectF banner(card.left(), card.top(), kWidth, kBannerHeight);
  painter.fillRect(banner, accent);
  painter.setFont(viewFont(kBannerText, true));
  painter.setPen(Qt::white);
  drawBoxedText(painter, banner, Qt::AlignCenter, QStringLiteral("TRIGGERED!"));

  paintPreview(painter, QRectF(card.left(), banner.bottom(), kWidth, kPreviewHeight), accent);
  if (hasDescriptionBar()) {
    paintDescription(painter, QRectF(card.left(), banner.bottom() + kPreviewHeight, kWidth, _descriptionHeight));
  }
  // The clip has to go before the border is drawn, as the stroke straddles the outline and its
  // outer half would be cut away.
  painter.restore();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withAlpha(accent, 0.9), 1.5));
  painter.drawPath(outline);
}

void SocketNotificationPopup::paintArt(QPainter& painter, const QRectF& area, const QColor& accent) const {
  if (_artSource == ArtSource::checkout) {
    // The developer's own file, whole: scaled down to fit when larger, centred, never cropped.
    painter.fillRect(area, QColor::fromRgba(kFallbackArt));
    // The 1.0 keeps small art at its own size. Art of 280 by 104 in the 140 by 104 area gives a
    // fit of 0.5 and is drawn 140 by 52. The divisions hold because this source is only set along
    // with an image that is not null.
    const double fit = std::min({1.0, area.width() / _art.width(), area.height() / _art.height()});
    const QSizeF size(_art.width() * fit, _art.height() * fit);
    painter.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), _art);
    return;
  }
  if (_artSource == ArtSource::asset) {
    drawImageCover(painter, area, _art);
    return;
  }
  if (!_event.card) {
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, accent);
    fade.setColorAt(1, Qt::black);
    painter.fillRect(area, fade);
    return;
  }
  // A card whose art is missing or broken.
  painter.fillRect(area, QColor::fromRgba(kFallbackArt));
  IconFont::instance().paint(painter, "style", area.center() - QPointF(0, 10), 34, withAlpha(Qt::white, 0.35));
}

void SocketNotificationPopup::paintPreview(QPainter& painter, const QRectF& area, const QColor& accent) const {
  paintArt(painter, area, accent);

  QLinearGradient shade(area.topLeft(), area.bottomLeft());
  // The upper 35 percent, about 36 of 104 px, stays clear; from there the shade darkens towards
  // the name at the bottom.
  shade.setColorAt(0.35, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 215));
  painter.fillRect(area, shade);

  painter.fillRect(QRectF(area.left(), area.top(), kFrameWidth, area.height()), accent);
  painter.fillRect(QRectF(area.right() - kFrameWidth, area.top(), kFrameWidth, area.height()), accent);

  const QRectF typeBadge(area.left() + kBadgeInset, area.top() + kBadgeInset, kBadgeSize, kBadgeSize);
  painter.setPen(QPen(withAlpha(accent, 0.8), 1));
  painter.setBrush(QColor(0, 0, 0, 170));
  painter.drawRoundedRect(typeBadge, 5, 5);
  IconFont::instance().paint(painter, typeGlyph(_event.card.get()), typeBadge.center(), 15, accent);

  if (_event.card) {
    const QString cost = QString::number(_event.card->cost);
    const QFont costFont = viewFont(kCostText, true);
    const double costWidth = QFontMetricsF(costFont).horizontalAdvance(cost);
    // The badge grows with its number: a cost 7 px wide gives 22 - 4 + 7 + 6 = 31. It is anchored
    // at the right, so longer costs extend to the left.
    const double badgeWidth = std::ceil(kBadgeSize - 4 + costWidth + 6);
    const QRectF costBadge(area.right() - kBadgeInset - badgeWidth, area.top() + kBadgeInset, badgeWidth, kBadgeSize);
    painter.setPen(QPen(withAlpha(accent, 0.8), 1));
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(costBadge, 5, 5);
    IconFont::instance().paint(painter, "bolt", QPointF(costBadge.left() + 10, costBadge.center().y()), 14,
                               QColor(0xFFFFD54F));
    painter.setFont(costFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(costBadge.left() + 17, costBadge.top(), costWidth + 2, kBadgeSize), Qt::AlignVCenter,
                  cost);
  }

  const QFont font = nameFont();
  const QFontMetricsF metrics(font);
  // Works up from the bottom, so the last line's descent ends 6 px above the edge however many
  // lines there are. A second line lifts the first by one line height.
  double baseline =
      area.bottom() - 6 - metrics.descent() - (static_cast<double>(_nameLines.size()) - 1) * metrics.height();
  painter.setFont(font);
  for (const QString& line : _nameLines) {
    const QPointF at(area.center().x() - metrics.horizontalAdvance(line) / 2, baseline);
    // The shade below carries the name; a hard shadow a pixel down lifts it off bright art.
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawText(at + QPointF(0, 1), line);
    painter.setPen(Qt::white);
    // The box starts one ascent above the baseline, which puts the white text on the line its
    // shadow was drawn for.
    drawBoxedText(painter, QRectF(area.left(), baseline - metrics.ascent(), area.width(), metrics.height()),
                  Qt::AlignHCenter | Qt::AlignTop, line);
    baseline += metrics.height();
  }
}

void SocketNotificationPopup::paintDescription(QPainter& painter, const QRectF& area) const {
  const SocketNotificationStyle style = _event.style();
  painter.fillRect(area, QColor::fromRgba(style.backgroundColor));
  painter.setPen(QPen(QColor::fromRgba(style.borderColor), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel down, the 1 px line fills a single pixel row when the bar starts on a whole
  // pixel, instead of smearing over two.
  painter.drawLine(area.topLeft() + QPointF(0, 0.5), area.topRight() + QPointF(0, 0.5));
  const QFont font = barFont();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(style.textColor));
  double baseline = area.top() + kBarPadY + metrics.ascent();
  for (const QString& line : _descriptionLines) {
    drawBoxedText(painter, QRectF(area.left(), baseline - metrics.ascent(), area.width(), metrics.height()),
                  Qt::AlignHCenter | Qt::AlignTop, line);
    baseline += metrics.height();
  }
}

SocketNotificationOverlay::SocketNotificationOverlay(SocketNotificationController& controller, FrameTicker& ticker,
                                                     QWidget* parent)
    : QWidget(parent), _ticker(ticker) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  _added = controller.notificationStream().listen([this](const SocketNotificationEvent& event) {
    _events.insert_or_assign(event.id, event);
    rebuild();
  });
  _removed = controller.removalStream().listen([this](const std::string& id) {
    // An id that is not held changes nothing, so the popups are not placed again for it.
    if (_events.erase(id) > 0) rebuild();
  });
  // Popups already up when the board is built show at once.
  for (const auto& [id, event] : controller.activeNotifications()) _events.insert_or_assign(id, event);
  rebuild();
}

SocketNotificationOverlay::~SocketNotificationOverlay() = default;

// Placement depends on both values, so the popups already up are moved at once.
void SocketNotificationOverlay::setCellOrigin(std::function<QPointF(const Position&)> cellOrigin, double cellSize) {
  _cellOrigin = std::move(cellOrigin);
  _cellSize = cellSize;
  rebuild();
}

SocketNotificationPopup* SocketNotificationOverlay::popupFor(const std::string& id) const {
  const auto found = _popups.find(id);
  return found == _popups.end() ? nullptr : found->second;
}

void SocketNotificationOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

// Drops the popups without an event first, then walks the events in insertion order. An id that
// already has a popup keeps it and is only placed again, so its entry does not restart.
void SocketNotificationOverlay::rebuild() {
  for (auto it = _popups.begin(); it != _popups.end();) {
    if (_events.contains(it->first)) {
      ++it;
      continue;
    }
    delete it->second;
    // The erase returns the next element; the loop must go on from there, as the old iterator is
    // no longer valid.
    it = _popups.erase(it);
  }
  for (const auto& [id, event] : _events) {
    auto found = _popups.find(id);
    if (found == _popups.end()) {
      auto* made = new SocketNotificationPopup(event, _ticker, this);
      found = _popups.insert({id, made}).first;
      // A child added to a parent that is already visible stays hidden until it is shown.
      made->show();
    }
    SocketNotificationPopup* popup = found->second;
    // Until a cell origin is set the point is (0, 0) with cell size 0, and the card waits at (4,
    // 8) if the layer has room for it.
    const QPointF origin = _cellOrigin ? _cellOrigin(event.position) : QPointF();
    popup->placeCard(SocketNotificationPopup::placement(origin, _cellSize, QSizeF(size())));
    // Raising each popup in turn leaves the last inserted on top.
    popup->raise();
  }
}

}  // namespace zv
