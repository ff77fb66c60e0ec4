/*
 * Shows one card picture, or an icon when there is none. The constructor loads the packaged image
 * at once and posts a job that may swap in the developer checkout's copy. Both set _image and
 * _source together; heightForWidth() takes its proportions from _image, and paintEvent() draws
 * what it holds at that moment.
 */
#include "widgets/card_art_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "config/developer_checkout.h"
#include "core/async/scheduler.h"
#include "core/platform/file_system.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/icon_font.h"

namespace zv {

CardArtView::CardArtView(std::optional<CardIllustration> art, QColor karma, std::string_view fallbackIcon,
                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _art(std::move(art)), _karma(karma), _icon(fallbackIcon) {
  setObjectName(QStringLiteral("artImage"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  if (!_art) return;
  _image = CardArtImages::instance().assetImage(_art->imagePath);
  _source = _image.isNull() ? Source::icon : Source::asset;
  const auto checkoutCopy = DeveloperCheckout::fileFor(_art->imagePath);
  if (!checkoutCopy) return;
  QPointer<CardArtView> self(this);
  scheduler.post([self, file = *checkoutCopy] {
    // The view may be deleted before the job runs; the QPointer is null then and the job does
    // nothing.
    if (self == nullptr || !FileSystem::instance().isFile(file)) return;
    self->_image = CardArtImages::instance().fileImage(file);
    self->_source = self->_image.isNull() ? Source::icon : Source::checkout;
    self->update();
  });
}

int CardArtView::heightForWidth(int width) const {
  if (_image.isNull() || _image.width() == 0) return width;
  // Adding 0.5 before the cast rounds to nearest: a 300 by 200 picture at width 400 gives 266.67,
  // so 267.
  return static_cast<int>(static_cast<double>(width) * _image.height() / _image.width() + 0.5);
}

QSize CardArtView::sizeHint() const { return {kIconSize * 2, kIconSize * 2}; }

void CardArtView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (_image.isNull()) {
    IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), kIconSize, _karma);
    return;
  }
  // Scaled to the width, centred in the height the view was given, inside the box's round corners.
  const double height = static_cast<double>(width()) * _image.height() / _image.width();
  QPainterPath corners;
  corners.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.setClipPath(corners);
  // A picture taller than the view loses as much above as below: 200 by 300 in a 300 square is
  // drawn 450 high from -75.
  painter.drawImage(QRectF(0, (this->height() - height) / 2, width(), height), _image);
}

}  // namespace zv
