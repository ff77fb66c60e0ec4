#pragma once

#include <QPointer>
#include <QWidget>

#include "game/core/models/unit_on_board.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/backdrop_picture.h"
#include "widgets/painting/unit_art_painter.h"

namespace zv {

// One unit of the board as a tile that fills the space its parent gives it, drawn by
// UnitArtPainter. Its highlight glow lies beneath it among its siblings, reaching past its edges.
// It repaints only when its look changes, and a repaint for what moved beneath or over it copies
// its last picture while the pixels beneath are the same.
class UnitArtWidget final : public QWidget {
  Q_OBJECT

 public:
  UnitArtWidget(UnitRef unit, UnitArtFlags flags, QWidget* parent = nullptr);
  ~UnitArtWidget() override;

  const UnitRef& unit() const { return _unit; }
  const UnitArtFlags& flags() const { return _flags; }
  // Repaints only when the tile's look changes with them.
  void setFlags(const UnitArtFlags& flags);
  // Repaints when the unit no longer looks as the tile last drew it (its hit points, its attack);
  // a board calls it at every build.
  void followUnit();

  // The layer that draws the glows; null while the tile has no parent.
  BoxShadowLayer* glowLayer() const { return _glows; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateGlows();

  UnitRef _unit;
  UnitArtFlags _flags;
  QPointer<BoxShadowLayer> _glows;
  // The look last asked to be shown.
  UnitTileLook _shownLook;
  BackdropPicture _picture;
};

}  // namespace zv
