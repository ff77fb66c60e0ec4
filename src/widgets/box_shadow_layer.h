#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <vector>

#include "widgets/painting/blur.h"

namespace zv {

// The outer shadows and glows of a widget's rounded box, which reach past its edges. The layer
// sits just beneath its target among the target's siblings and follows it, so a glow never moves
// the layout; it lets the pointer through. A target without a parent gets no layer to draw in.
class BoxShadowLayer final : public QWidget {
  Q_OBJECT

 public:
  explicit BoxShadowLayer(QWidget* target);
  ~BoxShadowLayer() override;

  // Shadows in the order they are drawn, around the target's whole rectangle.
  void setShadows(std::vector<BoxShadow> shadows, double cornerRadius);
  const std::vector<BoxShadow>& shadows() const { return _shadows; }
  // How far past the target's box the shadows reach.
  int reach() const;
  static int reachOf(const std::vector<BoxShadow>& shadows);
  // The layer keeps at least this reach whatever its shadows, so a glow that grows and fades
  // repaints in place instead of moving and resizing its layer (which repaints all beneath it).
  void keepReach(int reach);
  // Makes ahead, while nothing of it shows, the picture for shadows that reach `reach`, with the
  // memory of its band about the target in hand, so their first frame does not wait for new pages.
  // A layer that has a picture keeps it.
  void reservePicture(int reach);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void followTarget();
  int placedReach() const;
  // How far past the target's box the present shadows draw anything: a glow that grows and fades
  // keeps the reach of its strongest, so while it is weaker the outer band of its layer is clear.
  int drawnReach() const;
  // The target's box grown by `reach`, within the layer, in the layer's coordinates.
  QRect boxWithin(int reach) const;
  // What a picture that far about the target holds: that box, less the target's when it is left out.
  QRegion paintedBand(int reach, bool holed) const;
  // Repaints the shadows where they show: a target that paints its whole box opaquely hides their
  // inside, so only the ring about it, less what opaque siblings stacked over the layer hide.
  void repaintShadows();
  // Whether the target paints its whole box opaquely over the layer.
  bool targetHidesInside() const;

  QPointer<QWidget> _target;
  std::vector<BoxShadow> _shadows;
  double _cornerRadius = 0;
  int _keptReach = 0;
  // The shadows as last painted, for the target's size then, until they change.
  QImage _painted;
  QSize _paintedTarget;
  bool _paintedValid = false;
  bool _paintedHoled = false;
  // How far past the target's box the last picture reaches; its pixels past that are never read.
  int _paintedReach = 0;
  // The part of the picture's band drawn so far.
  QRegion _drawnPart;
};

}  // namespace zv
