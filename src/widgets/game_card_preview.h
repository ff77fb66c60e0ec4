#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "widgets/box_shadow_layer.h"
#include "widgets/painting/card_tile_painter.h"

namespace zv {

// The card tile wherever a card is drawn small: in the hand, on the card activation announcement,
// in the deck builder and in notices. It is exactly `width` by `height` (rounded up to whole
// pixels); its shadow and glow lie beneath it among its siblings, reaching past its edges.
class GameCardPreview final : public QWidget {
  Q_OBJECT

 public:
  explicit GameCardPreview(CardTileLook look, QWidget* parent = nullptr);
  ~GameCardPreview() override;

  const CardTileLook& look() const { return _look; }
  const CardTileMetrics& metrics() const { return _metrics; }
  void setGlow(std::optional<QColor> color, double opacity = 0.6);
  void setDimmed(bool dimmed);
  // The layer that draws the outer shadows; null while the tile has no parent.
  BoxShadowLayer* shadowLayer() const { return _shadows; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateShadows();

  CardTileLook _look;
  CardTileMetrics _metrics;
  QPointer<BoxShadowLayer> _shadows;
  // The tile as last painted, until its look changes.
  QPixmap _painted;
  bool _paintedValid = false;
};

}  // namespace zv
