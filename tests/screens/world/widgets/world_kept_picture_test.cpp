#include "screens/world/widgets/world_kept_picture.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>

namespace zv::world {
namespace {

// A control's kept picture is drawn again only when its look, its size or its owner says so, and
// stamped where it was drawn, at the offset given on the nearest pixel: a kept picture that is
// drawn at every paint saves nothing, one that is kept too long shows what the control no longer shows.
TEST(WorldKeptPicture, DrawsAgainOnlyWhenItsLookOrSizeChangesOrItIsForgotten) {
  QWidget widget;
  widget.resize(60, 30);
  WorldKeptPicture kept;
  QColor ink = Qt::red;
  const auto paintAt = [&](std::uint64_t look, QPointF offset) {
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    kept.paint(
        p, widget, look, [&ink](QPainter& drawing) { drawing.fillRect(QRect(5, 5, 20, 10), ink); }, offset);
    return image;
  };
  const struct {
    const char* what;
    void (*before)(QWidget&, WorldKeptPicture&, QColor&);
    std::uint64_t look;
    QPointF offset;
    std::int64_t draws;
    QRgb inside;
    int top;
  } steps[] = {
      {"the first paint", [](QWidget&, WorldKeptPicture&, QColor&) {}, 0, {}, 1, 0xFFFF0000, 5},
      {"a new ink, not told", [](QWidget&, WorldKeptPicture&, QColor& i) { i = Qt::blue; }, 0, {}, 1, 0xFFFF0000, 5},
      {"told", [](QWidget&, WorldKeptPicture& k, QColor&) { k.forget(); }, 0, {}, 2, 0xFF0000FF, 5},
      {"another look", [](QWidget&, WorldKeptPicture&, QColor& i) { i = Qt::green; }, 7, {}, 3, 0xFF00FF00, 5},
      {"the same look again", [](QWidget&, WorldKeptPicture&, QColor& i) { i = Qt::red; }, 7, {}, 3, 0xFF00FF00, 5},
      {"another size", [](QWidget& w, WorldKeptPicture&, QColor&) { w.resize(70, 30); }, 7, {}, 4, 0xFFFF0000, 5},
      {"lifted", [](QWidget&, WorldKeptPicture&, QColor&) {}, 7, {0, -2.6}, 4, 0xFFFF0000, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before(widget, kept, ink);
    const QImage image = paintAt(step.look, step.offset);
    EXPECT_EQ(kept.draws(), step.draws);
    EXPECT_EQ(image.pixel(10, step.top), step.inside);
    EXPECT_EQ(image.pixel(10, step.top + 9), step.inside);
    EXPECT_EQ(qAlpha(image.pixel(10, step.top - 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(10, step.top + 10)), 0);
  }
}

}  // namespace
}  // namespace zv::world
