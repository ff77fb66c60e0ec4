#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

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

}  // namespace zv::test
