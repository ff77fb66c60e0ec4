#include "widgets/box_shadow_layer.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "widgets/sibling_halo.h"

namespace zv {

BoxShadowLayer::BoxShadowLayer(QWidget* target)
    : QWidget(target != nullptr ? target->parentWidget() : nullptr), _target(target) {
  setObjectName(QStringLiteral("boxShadowLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  if (_target != nullptr) _target->installEventFilter(this);
}

BoxShadowLayer::~BoxShadowLayer() = default;

void BoxShadowLayer::setShadows(std::vector<BoxShadow> shadows, double cornerRadius) {
  const bool changed = cornerRadius != _cornerRadius || shadows != _shadows;
  _shadows = std::move(shadows);
  _cornerRadius = cornerRadius;
  followTarget();
  if (!changed) return;
  // The same list again (every build of a board sets it) keeps the picture and repaints nothing.
  _paintedValid = false;
  // A layer's first shadows are blurred ahead on a spare thread until its first paint; later changes (a glow
  // that pulses) are painted as they come.
  if (_painted.isNull() && _target != nullptr) {
    const int r = placedReach();
    const QRectF box(r, r, _target->width(), _target->height());
    for (const BoxShadow& shadow : _shadows) prefetchBoxShadow(box, _cornerRadius, shadow);
  }
  repaintShadows();
}

void BoxShadowLayer::keepReach(int reach) {
  if (reach == _keptReach) return;
  _keptReach = reach;
  _paintedValid = false;
  followTarget();
}

void BoxShadowLayer::reservePicture(int reach) {
  if (_target == nullptr || !_painted.isNull()) return;
  const double ratio = devicePixelRatioF();
  const QRect box(reach, reach, _target->width(), _target->height());
  const QSize pixels = box.adjusted(-reach, -reach, reach, reach).size() * ratio;
  if (pixels.isEmpty()) return;
  _painted = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  _painted.setDevicePixelRatio(ratio);
  QRegion band(QRect(QPoint(0, 0), box.adjusted(-reach, -reach, reach, reach).size()));
  if (targetHidesInside()) band -= QRegion(box);
  QPainter clear(&_painted);
  clear.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& piece : band) clear.fillRect(piece, Qt::transparent);
}

bool BoxShadowLayer::targetHidesInside() const {
  return _target != nullptr && _target->testAttribute(Qt::WA_OpaquePaintEvent) &&
         _target->parentWidget() == parentWidget();
}

void BoxShadowLayer::repaintShadows() {
  // Beyond the reach of both the last picture and the next one the layer is clear: what lies
  // beneath it there shows unchanged.
  QRegion changed = paintedBand(std::max(drawnReach(), _painted.isNull() ? 0 : _paintedReach), targetHidesInside());
  // Siblings stacked over the layer that paint their whole box opaquely hide the shadows there as
  // well (a region's glow reaches over its neighbours): repainting there would repaint them and all
  // they hold for pixels that do not change.
  if (const QWidget* parent = parentWidget()) {
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
      const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
      if (sibling != nullptr && !sibling->isHidden() && !sibling->isWindow() &&
          sibling->testAttribute(Qt::WA_OpaquePaintEvent) && sibling->mask().isEmpty())
        changed -= QRegion(sibling->geometry().translated(-pos()));
    }
  }
  update(changed);
}

int BoxShadowLayer::placedReach() const { return std::max(reach(), _keptReach); }

int BoxShadowLayer::drawnReach() const {
  // A shadow's sprite rounds its blur up to a quarter pixel and its box out to whole pixels, which
  // can take its faint edge a pixel past `reach`.
  constexpr int kSpill = 2;
  return std::min(placedReach(), reach() + kSpill);
}

QRegion BoxShadowLayer::paintedBand(int reach, bool holed) const {
  QRegion band(boxWithin(reach));
  if (holed && _target != nullptr) band -= QRegion(_target->geometry().translated(-pos()));
  return band;
}

QRect BoxShadowLayer::boxWithin(int reach) const {
  if (_target == nullptr) return {};
  const int r = placedReach();
  return QRect(r, r, _target->width(), _target->height()).adjusted(-reach, -reach, reach, reach) & rect();
}

int BoxShadowLayer::reach() const { return reachOf(_shadows); }

int BoxShadowLayer::reachOf(const std::vector<BoxShadow>& shadows) {
  double reach = 0;
  for (const BoxShadow& shadow : shadows)
    reach = std::max(reach, shadow.spreadRadius + 3.0 * blurSigmaForRadius(shadow.blurRadius) +
                                std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
  return static_cast<int>(std::ceil(reach)) + 2;
}

void BoxShadowLayer::followTarget() { placeHaloAround(*this, _target, placedReach(), !_shadows.empty()); }

bool BoxShadowLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _target && movesHaloTarget(event->type())) followTarget();
  return QWidget::eventFilter(watched, event);
}

void BoxShadowLayer::paintEvent(QPaintEvent* event) {
  if (_target == nullptr) return;
  // The shadows change only with their list and the target's size, so between changes they are one
  // picture, copied: the tiles of a hand or a board repaint under the effects every frame.
  const double ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  // An opaque target over the layer hides the shadows' inside, which is most of their pixels: the
  // picture leaves it out.
  const bool holed = targetHidesInside();
  if (!_paintedValid || _painted.size() != pixels || _paintedTarget != _target->size() || _paintedHoled != holed) {
    // A glow that grows and fades paints a new picture at every frame: it goes on the last one's
    // pixels rather than on a new picture whose pages are all new to the process.
    if (_painted.size() != pixels || _painted.devicePixelRatio() != ratio) {
      _painted = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      _painted.setDevicePixelRatio(ratio);
    }
    _paintedHoled = holed;
    _paintedReach = drawnReach();
    _paintedTarget = _target->size();
    _paintedValid = true;
    _drawnPart = QRegion();
  }
  const QRegion band = paintedBand(_paintedReach, _paintedHoled);
  // The picture is drawn only where it is shown: a region's glow reaches off the window and under
  // the regions stacked over it, where most of its band never shows. A part shown later is drawn
  // then, each pixel as the whole picture would have it.
  const QRegion missing = ratio == 1.0 ? (band & event->region()) - _drawnPart : band - _drawnPart;
  if (!missing.isEmpty()) {
    // Only the part drawn is cleared: the pixels past the band and in the target's box it leaves
    // out are never read, and a picture new to the process does not touch their pages.
    if (ratio != 1.0) _painted.fill(Qt::transparent);
    QPainter shadows(&_painted);
    if (ratio == 1.0) {
      shadows.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& piece : missing) shadows.fillRect(piece, Qt::transparent);
      shadows.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    shadows.setRenderHint(QPainter::Antialiasing);
    shadows.setClipRegion(missing);
    const int r = placedReach();
    const QRectF box(r, r, _target->width(), _target->height());
    for (const BoxShadow& shadow : _shadows) paintBoxShadow(shadows, box, _cornerRadius, shadow);
    _drawnPart += missing;
  }
  QPainter painter(this);
  if (ratio != 1.0) {
    painter.drawImage(0, 0, _painted);
    return;
  }
  // The picture is clear past its reach: blending it there would leave every pixel as it was.
  for (const QRect& piece : band & event->region()) painter.drawImage(piece, _painted, piece);
}

}  // namespace zv
