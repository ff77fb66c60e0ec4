#include "widgets/box_shadow_layer.h"

#include <QEvent>
#include <QPainter>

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
  _shadows = std::move(shadows);
  _cornerRadius = cornerRadius;
  followTarget();
}

int BoxShadowLayer::reach() const {
  double reach = 0;
  for (const BoxShadow& shadow : _shadows)
    reach = std::max(reach, shadow.spreadRadius + 3.0 * blurSigmaForRadius(shadow.blurRadius) +
                                std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
  return static_cast<int>(std::ceil(reach)) + 2;
}

void BoxShadowLayer::followTarget() { placeHaloAround(*this, _target, reach(), !_shadows.empty()); }

bool BoxShadowLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _target && movesHaloTarget(event->type())) followTarget();
  return QWidget::eventFilter(watched, event);
}

void BoxShadowLayer::paintEvent(QPaintEvent*) {
  if (_target == nullptr) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int r = reach();
  const QRectF box(r, r, _target->width(), _target->height());
  for (const BoxShadow& shadow : _shadows) paintBoxShadow(painter, box, _cornerRadius, shadow);
}

}  // namespace zv
