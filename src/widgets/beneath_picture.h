#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>

class QPainter;
class QWidget;

namespace zv {

// The image the widget's window paints into (the raster platforms' backing store), or null where
// it paints into something else.
QImage* windowBackingImage(const QWidget& widget);

// A picture of what lies beneath a translucent overlay, so that a frame that changes the whole
// overlay (a backdrop fading over the screen) repaints the overlay alone instead of every widget
// under it. The picture comes from the window's own image: just before the overlay paints a region
// there, the window holds what lies beneath it in that region (the whole overlay at its showing).
// The overlay stays translucent to the window between its own frames, so a widget beneath that
// repaints is painted through it as always, and the picture takes its new look at the same time.
class BeneathPicture final : public QObject {
 public:
  // Lives as long as the overlay, which calls `paintBeneath` first in its paintEvent and
  // `repaintWhole` for each of its frames.
  explicit BeneathPicture(QWidget& overlay);
  BeneathPicture(const BeneathPicture&) = delete;  // it watches its overlay
  BeneathPicture& operator=(const BeneathPicture&) = delete;
  ~BeneathPicture() override;

  // Repaints the whole overlay when the window paints its next update: over the picture when it
  // holds all the overlay covers and the window still draws into an image of the same kind;
  // otherwise the window repaints the overlay as any widget (which then takes the picture for the
  // next frame).
  void repaintWhole();

  // At the start of the overlay's paintEvent: over its own frame, paints the picture under it; when
  // the window paints the overlay, takes the region of what lies beneath into the picture.
  void paintBeneath(QPainter& painter, const QRegion& region);

  // Whether the picture holds all the overlay covers.
  bool holdsWhole() const;

  // An image whose pages were already touched (a screen-sized picture drawn and done with), kept for
  // the next overlay's picture when none is kept yet, so its first showing does not wait for new
  // pages. Its pixels are never shown: a picture holds only what it took.
  static void offerSpare(QImage image);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage* windowImage() const;
  // Copies the window's image under `region` of the overlay into the picture.
  void take(const QImage& image, const QRegion& region);
  void paintFrame();
  // What the picture lacks of what the overlay covers.
  QRegion missing() const;
  void drop();

  QWidget& _overlay;
  QImage _picture;
  // Where the picture holds what lies beneath, in the overlay's coordinates.
  QRegion _held;
  bool _ownFrame = false;
  bool _framePending = false;
};

}  // namespace zv
