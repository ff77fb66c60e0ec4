#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/async/subscription.h"
#include "screens/world/widgets/world_kept_picture.h"
#include "world/world_acquisition.h"

namespace zv {
class FrameTicker;
}

namespace zv::world {

// Where a toast stands and how much of it shows at a point of its run.
struct ToastPose {
  double opacity = 1.0;
  // Pixels above its place.
  double lift = 0.0;

  bool operator==(const ToastPose&) const = default;
};

// One gain over the world: the card's picture (or the gain's glyph), the caption above what was
// gained, and the quantity. It slides in, stays and fades away over 2800 ms on the frame ticker,
// then calls `onDone`; taps pass through it to the world.
class AcquisitionToast final : public QWidget {
 public:
  static constexpr std::int64_t kDurationMs = 2800;
  static constexpr double kFadeInEnd = 0.1;
  static constexpr double kFadeOutStart = 0.82;
  static constexpr double kSlideIn = 10;
  static constexpr double kRiseOut = 6;
  static constexpr int kCardWidth = 44;
  static constexpr int kCardHeight = 62;
  static constexpr int kGlyphBox = 40;
  static constexpr int kGlyphPixels = 26;
  static constexpr int kTextMaxWidth = 200;
  static constexpr int kPadding = 8;
  static constexpr int kGap = 12;
  static constexpr double kCornerRadius = 12;
  // #161320 at 95 %.
  static constexpr QRgb kFill = 0xF2161320;
  static constexpr QRgb kInk = 0xFF9CCC65;  // light green
  static constexpr const char* kUnknownGlyph = "\u2754";

  AcquisitionToast(Acquisition acquisition, FrameTicker& frames, std::function<void()> onDone,
                   QWidget* parent = nullptr);

  // The pose at progress `t` (0 … 1): fading in and sliding 10 down into place over the first
  // tenth, still until 0.82, then fading out while rising 6.
  static ToastPose poseAt(double t);

  const Acquisition& acquisition() const { return _acquisition; }
  QString captionText() const;
  // What was gained as drawn: whole, or cut with an ellipsis at 200 pixels.
  QString shownText() const;
  // "×<amount>" for a card, "+<amount>" otherwise; empty without `showQty`.
  QString quantityText() const;
  // The glyph drawn without a card: the gain's icon, or "❔".
  QString glyphText() const;
  double progress() const { return _progress; }
  ToastPose pose() const { return poseAt(_progress); }
  bool isDone() const { return _done; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onFrame(std::int64_t elapsedMs);
  int contentHeight() const;
  void drawInPlace(QPainter& painter) const;

  Acquisition _acquisition;
  std::function<void()> _onDone;
  Subscription _frames;
  double _progress = 0.0;
  bool _done = false;
  WorldKeptPicture _kept;
};

// The column of gain notices, centred near the top of the world: one toast per gain, oldest on
// top, 8 apart, each kept under its gain's id so it keeps its run when others come or go. It
// lets every tap through to the world.
class AcquisitionToastColumn final : public QWidget {
 public:
  static constexpr int kGap = 8;

  using OnDone = std::function<void(std::int64_t id)>;

  AcquisitionToastColumn(FrameTicker& frames, OnDone onDone, QWidget* parent = nullptr);

  // The gains to show now: a toast for each new one, the others kept, the ones gone dropped.
  void setAcquisitions(const std::vector<Acquisition>& acquisitions);
  const std::vector<AcquisitionToast*>& toasts() const { return _toasts; }

  QSize sizeHint() const override;

 private:
  void placeToasts();

  FrameTicker& _frames;
  OnDone _onDone;
  std::vector<AcquisitionToast*> _toasts;
};

}  // namespace zv::world
