#include "widgets/game_card_preview.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "services/qt/qt_text.h"
#include "widgets/box_shadow_layer.h"

namespace zv {

GameCardPreview::GameCardPreview(CardTileLook look, QWidget* parent)
    : QWidget(parent), _look(std::move(look)), _metrics(CardTilePainter::metricsFor(_look.width, _look.height)) {
  setObjectName(QStringLiteral("gameCardPreview"));
  if (_look.card != nullptr) setAccessibleName(toQString(_look.card->name));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  updateShadows();
}

GameCardPreview::~GameCardPreview() { delete _shadows; }

QSize GameCardPreview::sizeHint() const {
  return {static_cast<int>(std::ceil(_look.width)), static_cast<int>(std::ceil(_look.height))};
}

void GameCardPreview::setGlow(std::optional<QColor> color, double opacity) {
  _look.glowColor = color;
  _look.glowOpacity = opacity;
  updateShadows();
}

void GameCardPreview::setDimmed(bool dimmed) {
  if (_look.isDimmed == dimmed) return;
  _look.isDimmed = dimmed;
  _paintedValid = false;
  update();
}

void GameCardPreview::updateShadows() {
  if (parentWidget() == nullptr) return;
  if (_shadows == nullptr) _shadows = new BoxShadowLayer(this);
  _shadows->setShadows(CardTilePainter::shadowsFor(_look), _metrics.cornerRadius);
}

bool GameCardPreview::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // The old layer lies among the old siblings; a new one follows the tile to its new parent.
    delete _shadows;
    updateShadows();
  }
  return QWidget::event(event);
}

void GameCardPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The tile changes only with its look, so between changes it is one picture, copied: a hand
  // repaints under the board's effects every frame.
  const double ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (!_paintedValid || _painted.size() != pixels) {
    _painted = QPixmap(pixels);
    _painted.setDevicePixelRatio(ratio);
    _painted.fill(Qt::transparent);
    QPainter tile(&_painted);
    CardTilePainter::paint(tile, QRectF(0, 0, _look.width, _look.height), _look);
    _paintedValid = true;
  }
  painter.drawPixmap(0, 0, _painted);
}

}  // namespace zv
