#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "config/ui_settings.h"
#include "core/async/virtual_scheduler.h"
#include "widgets/frame_ticker.h"

namespace zv::test {

// What a screen test stands on: virtual time, the frame ticker on it, and settings of its own.
class ScreenFixture : public ::testing::Test {
 protected:
  // Runs `count` frames of the ticker.
  void runFrames(int count) { scheduler.advanceBy(count * FrameTicker::kFrameIntervalMs); }

  VirtualScheduler scheduler;
  FrameTicker frames{scheduler};
  UISettings settings;
};

// The widget as drawn now, at one device pixel per logical pixel.
inline QImage renderWidget(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

// The widget and its children as drawn now on a transparent image, without the window's background.
inline QImage renderWithoutBackground(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// What a shown top-level window holds on the screen now: the pixels its paints left there, which a
// widget that repaints only the parts that changed must keep equal to a fresh drawing.
inline QImage shownOnScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The window drawn afresh now, as the screen would show it after a full repaint.
inline QImage drawnAfresh(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// How two pictures of one size differ: the pixels where some channel differs by more than
// `tolerance`, and the largest difference of any channel.
struct PictureDifference {
  int pixels = 0;
  int largest = 0;
};

inline PictureDifference differenceOf(const QImage& a, const QImage& b, int tolerance = 0) {
  PictureDifference difference;
  if (a.size() != b.size()) return {a.width() * a.height(), 255};
  const QImage first = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage second = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < first.height(); ++y) {
    const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
    const auto* other = reinterpret_cast<const QRgb*>(second.constScanLine(y));
    for (int x = 0; x < first.width(); ++x) {
      if (one[x] == other[x]) continue;
      int largest = 0;
      for (const int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(static_cast<int>((one[x] >> shift) & 0xFF) -
                                             static_cast<int>((other[x] >> shift) & 0xFF)));
      difference.largest = std::max(difference.largest, largest);
      if (largest > tolerance) ++difference.pixels;
    }
  }
  return difference;
}

}  // namespace zv::test
