/*
 * Draws short notices of gains over the world and stacks them in a column. The column matches
 * gains to toasts by id, builds a toast for each new id and drops those whose gain is gone. A
 * toast runs on the frame ticker: elapsed time becomes progress, poseAt turns progress into
 * opacity and lift, and painting stamps a kept picture with both. At the end of its run a toast
 * only reports outward; it leaves the column when setAcquisitions is next called without its gain.
 */
#include "screens/world/widgets/world_acquisition_toast.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/rounded_box.h"

namespace zv::world {

namespace {

constexpr int kToastCaptionPixels = 11;
constexpr int kToastTextPixels = 14;
constexpr int kToastQuantityPixels = 15;
constexpr int kToastLineGap = 2;
// Room at the sides and below for the toast's shadow.
constexpr int kToastShadowRoom = 6;
// Each layer reaches 1.5 pixels further than the one inside it, so the widest stands out 4.5 at
// the sides, within the 6 kept free there.
constexpr int kToastShadowSteps = 3;

// The text face comes first and the emoji face fills in what it lacks; toastGlyphFont has them the
// other way round. sizeHint and drawInPlace must ask for the same size, weight and spacing, or the
// measured width no longer fits the drawn text.
QFont toastFont(int pixelSize, QFont::Weight weight, double letterSpacing = 0.0) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  if (letterSpacing != 0.0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QFont toastGlyphFont() {
  QFont font(QStringLiteral("Noto Color Emoji"));
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(AcquisitionToast::kGlyphPixels);
  return font;
}

// The given alpha replaces the one held in `rgb`.
QColor toastAlpha(QRgb rgb, double alpha) {
  QColor color = QColor::fromRgba(rgb);
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

AcquisitionToast::AcquisitionToast(Acquisition acquisition, FrameTicker& frames, std::function<void()> onDone,
                                   QWidget* parent)
    : QWidget(parent), _acquisition(std::move(acquisition)), _onDone(std::move(onDone)) {
  setObjectName(QStringLiteral("acquisitionToast"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The size follows from the acquisition, which the initialiser list has already stored.
  resize(sizeHint());
  _frames = frames.addFrameCallback([this](std::int64_t elapsedMs) { onFrame(elapsedMs); });
}

// The pieces meet without a jump at both joins. At 0.05 half the fade-in is done, giving opacity
// 0.5 and lift 5; at 0.91 half the fade-out is left, giving opacity 0.5 and lift 3.
ToastPose AcquisitionToast::poseAt(double t) {
  if (t < kFadeInEnd) {
    const double shown = t / kFadeInEnd;
    return {std::clamp(shown, 0.0, 1.0), (1.0 - shown) * kSlideIn};
  }
  if (t <= kFadeOutStart) return {1.0, 0.0};
  const double left = (1.0 - t) / (1.0 - kFadeOutStart);
  return {std::clamp(left, 0.0, 1.0), (1.0 - left) * kRiseOut};
}

void AcquisitionToast::onFrame(std::int64_t elapsedMs) {
  const ToastPose before = pose();
  _progress = std::clamp(static_cast<double>(elapsedMs) / kDurationMs, 0.0, 1.0);
  const ToastPose now = pose();
  // The pose holds still from 280 ms to 2296 ms, so the frames in between ask for no repaint.
  if (now != before) update();
  if (_progress < 1.0 || _done) return;
  // Marked done and unsubscribed before the handler runs, so the end is reported once. The call
  // comes last because the handler may lead the column to drop this toast.
  _done = true;
  _frames = {};
  if (_onDone) _onDone();
}

// A label given with the gain wins over the default captions, even when it is an empty string.
QString AcquisitionToast::captionText() const {
  if (_acquisition.label) return QString::fromStdString(*_acquisition.label);
  return _acquisition.card ? QStringLiteral("CARD OBTAINED") : QStringLiteral("OBTAINED");
}

// Cut with the same font that drawInPlace uses, so the 200 pixel limit holds for the text as
// drawn.
QString AcquisitionToast::shownText() const {
  const QFontMetrics metrics(toastFont(kToastTextPixels, QFont::Bold));
  return metrics.elidedText(QString::fromStdString(_acquisition.text), Qt::ElideRight, kTextMaxWidth);
}

QString AcquisitionToast::quantityText() const {
  // An empty result also makes sizeHint and drawInPlace leave out the gap before the quantity.
  if (!_acquisition.showQty) return {};
  return (_acquisition.card ? QStringLiteral("\u00D7%1") : QStringLiteral("+%1")).arg(_acquisition.amount);
}

QString AcquisitionToast::glyphText() const {
  return QString::fromStdString(_acquisition.icon.value_or(std::string(kUnknownGlyph)));
}

// Height of the visible box alone: 78 with a card (62 + 2 * 8), 56 with a glyph (40 + 2 * 8).
int AcquisitionToast::contentHeight() const { return 2 * kPadding + (_acquisition.card ? kCardHeight : kGlyphBox); }

QSize AcquisitionToast::sizeHint() const {
  const QFontMetrics caption(toastFont(kToastCaptionPixels, QFont::Bold, 1.0));
  const QFontMetrics text(toastFont(kToastTextPixels, QFont::Bold));
  const int textWidth = std::max(caption.horizontalAdvance(captionText()), text.horizontalAdvance(shownText()));
  // The last 4 pixels are slack for the text column. With a glyph and a text 100 wide this comes
  // to 172 before the quantity and the shadow room.
  int width = kPadding + (_acquisition.card ? kCardWidth : kGlyphBox) + kGap + textWidth + kPadding + 4;
  const QString quantity = quantityText();
  if (!quantity.isEmpty()) {
    width += kGap + QFontMetrics(toastFont(kToastQuantityPixels, QFont::Bold)).horizontalAdvance(quantity);
  }
  // The slide-in distance is added above the box so that a lifted toast is not clipped by its own
  // widget. A card toast is 10 + 78 + 6 = 94 high.
  return {width + 2 * kToastShadowRoom, static_cast<int>(kSlideIn) + contentHeight() + kToastShadowRoom};
}

void AcquisitionToast::paintEvent(QPaintEvent*) {
  const ToastPose now = pose();
  if (now.opacity <= 0.0) return;
  // The toast in place is kept whole and stamped faded and lifted as it slides and fades: the
  // world's dust under it paints it again at every frame.
  QPainter screen(this);
  screen.setOpacity(now.opacity);
  // drawInPlace reads the acquisition and the widget's size but not the pose, which is why one
  // picture can serve the whole run.
  _kept.paint(
      screen, *this, 0, [this](QPainter& painter) { drawInPlace(painter); }, QPointF(0, -now.lift));
}

void AcquisitionToast::drawInPlace(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  // The box at rest starts 10 pixels down; a lift of 10 brings it to the widget's top edge.
  const QRectF box(kToastShadowRoom, kSlideIn, width() - 2 * kToastShadowRoom, contentHeight());

  painter.setPen(Qt::NoPen);
  for (int step = kToastShadowSteps; step >= 1; --step) {
    painter.setBrush(QColor(0, 0, 0, 26));
    const double grow = step * 1.5;
    painter.drawRoundedRect(box.adjusted(-grow, -grow + 2, grow, grow + 2), kCornerRadius + grow, kCornerRadius + grow);
  }
  paintRoundedBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, QColor::fromRgba(kFill),
                  toastAlpha(kInk, 0.7), 1.2);

  double left = box.left() + kPadding;
  if (_acquisition.card) {
    const QRectF picture(left, box.top() + kPadding, kCardWidth, kCardHeight);
    CardTilePainter::paint(painter, picture,
                           CardTileLook{.card = _acquisition.card, .width = kCardWidth, .height = kCardHeight});
    left += kCardWidth;
  } else {
    const QRectF square(left, box.center().y() - kGlyphBox / 2.0, kGlyphBox, kGlyphBox);
    painter.setFont(toastGlyphFont());
    painter.setPen(Qt::white);
    drawBoxedText(painter, square, Qt::AlignCenter, glyphText());
    left += kGlyphBox;
  }
  left += kGap;

  const QFont captionFont = toastFont(kToastCaptionPixels, QFont::Bold, 1.0);
  const QFont textFont = toastFont(kToastTextPixels, QFont::Bold);
  const QFontMetrics caption(captionFont);
  const QFontMetrics text(textFont);
  // Caption and text are centred on the box as one block, so they line up with the picture
  // whatever its height.
  const double columnHeight = caption.height() + kToastLineGap + text.height();
  const double top = box.center().y() - columnHeight / 2.0;
  const QString quantity = quantityText();
  const QFont quantityFont = toastFont(kToastQuantityPixels, QFont::Bold);
  const double quantityWidth = quantity.isEmpty() ? 0.0 : QFontMetrics(quantityFont).horizontalAdvance(quantity);
  // Mirrors the sum in sizeHint: the quantity and its gap are taken from the right, the text gets
  // the rest.
  const double textRight = box.right() - kPadding - (quantity.isEmpty() ? 0.0 : quantityWidth + kGap);
  painter.setFont(captionFont);
  painter.setPen(QColor::fromRgba(kInk));
  drawBoxedText(painter, QRectF(left, top, textRight - left, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                captionText());
  painter.setFont(textFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, top + caption.height() + kToastLineGap, textRight - left, text.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shownText());
  if (!quantity.isEmpty()) {
    painter.setFont(quantityFont);
    painter.setPen(QColor::fromRgba(kInk));
    drawBoxedText(painter, QRectF(box.right() - kPadding - quantityWidth, box.top(), quantityWidth, box.height()),
                  Qt::AlignRight | Qt::AlignVCenter, quantity);
  }
}

// --- The column -----------------------------------------------------------------------------------

AcquisitionToastColumn::AcquisitionToastColumn(FrameTicker& frames, OnDone onDone, QWidget* parent)
    : QWidget(parent), _frames(frames), _onDone(std::move(onDone)) {
  setObjectName(QStringLiteral("acquisitionToasts"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The new order follows `acquisitions`. A kept toast goes on showing the acquisition it was built
// with; other fields of a gain with the same id are not looked at again.
void AcquisitionToastColumn::setAcquisitions(const std::vector<Acquisition>& acquisitions) {
  std::vector<AcquisitionToast*> kept;
  for (const Acquisition& gain : acquisitions) {
    const auto found = std::find_if(_toasts.begin(), _toasts.end(), [&gain](const AcquisitionToast* toast) {
      return toast != nullptr && toast->acquisition().id == gain.id;
    });
    if (found != _toasts.end()) {
      // The slot is emptied as the toast moves over, so what is left in `_toasts` after the loop
      // is exactly what has to go, and one toast cannot be matched twice.
      kept.push_back(*found);
      *found = nullptr;
      continue;
    }
    // Copied out because `gain` refers into the caller's list, while the callback runs much later.
    const std::int64_t id = gain.id;
    auto* toast = new AcquisitionToast(
        gain, _frames,
        [this, id] {
          if (_onDone) _onDone(id);
        },
        this);
    toast->show();
    kept.push_back(toast);
  }
  // A gain gone (its run over, or pushed out by newer ones) takes its toast at once; the toast
  // may be the one whose last frame is being handled, so it goes once that is over.
  for (AcquisitionToast* gone : _toasts) {
    if (gone == nullptr) continue;
    gone->hide();
    gone->deleteLater();
  }
  _toasts = std::move(kept);
  // Tells a surrounding layout that the size hint has changed with the toasts.
  updateGeometry();
  placeToasts();
}

QSize AcquisitionToastColumn::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const AcquisitionToast* toast : _toasts) {
    const QSize size = toast->sizeHint();
    width = std::max(width, size.width());
    // Leaves out the slide and shadow room so that the visible boxes, not the widgets, stand 8
    // apart; neighbouring widgets overlap. A card toast adds 94 - 10 - 6 + 8 = 86.
    height += size.height() - static_cast<int>(AcquisitionToast::kSlideIn) - kToastShadowRoom + kGap;
  }
  // Puts back the room of the outermost toasts and removes the gap after the last one. Two card
  // toasts give 172 + 10 + 6 - 8 = 180, the same as the second one's top at 86 plus its height of
  // 94.
  if (!_toasts.empty()) height += static_cast<int>(AcquisitionToast::kSlideIn) + kToastShadowRoom - kGap;
  return {width, height};
}

// Steps down by the same amount as sizeHint, and the two must stay alike. Toasts are centred in
// the hinted width, not in the widget's current one.
void AcquisitionToastColumn::placeToasts() {
  const int width = sizeHint().width();
  int top = 0;
  for (AcquisitionToast* toast : _toasts) {
    const QSize size = toast->sizeHint();
    toast->setGeometry((width - size.width()) / 2, top, size.width(), size.height());
    top += size.height() - static_cast<int>(AcquisitionToast::kSlideIn) - kToastShadowRoom + kGap;
  }
}

}  // namespace zv::world
