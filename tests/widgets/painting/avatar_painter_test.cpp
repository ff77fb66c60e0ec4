/*
 * Checks AvatarPainter first by its geometry alone and then by the pixels it leaves in small
 * images. The geometry tests call sourceRect and placement directly and compare numbers. The
 * painting tests take a picture from smallCanvas, change the fields under test, pass it through
 * draw and read single pixels back. Layers and bodies are flat colours, so the colour of one pixel
 * tells which of them ended on top there. The tests share no state.
 */
#include "widgets/painting/avatar_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zv {
namespace {

QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// Starts from a transparent image, so a pixel with alpha 0 in the result is one the painter left
// untouched.
QImage draw(const AvatarPicture& picture, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  AvatarPainter(picture).paint(painter, QSizeF(size));
  return out;
}

// A canvas of 100 x 200 with a white body filling it.
AvatarPicture smallCanvas(std::vector<AvatarLayer> layers = {}) {
  // The layers end up behind a pointer to a const vector, so a test passes them in here and
  // changes the other fields on the returned picture. With a crop fraction of 0.4 the portrait is
  // the top 80 of the 200 rows.
  return {.body = solid({100, 200}, Qt::white),
          .layers = std::make_shared<const std::vector<AvatarLayer>>(std::move(layers)),
          .displayMode = AvatarDisplayMode::fullBody,
          .canvasWidth = 100,
          .canvasHeight = 200,
          .portraitCropFraction = 0.4,
          .customCrop = std::nullopt,
          .hiddenSlots = {}};
}

// The crop is given in fractions of the canvas, the expected rectangle in canvas units.
struct SourceCase {
  const char* name;
  AvatarDisplayMode mode;
  std::optional<AvatarCropRect> crop;
  QRectF expected;
  // GoogleTest finds this by argument lookup and prints the case's name in a failure instead of
  // its raw bytes.
  friend void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarSourceRect : public ::testing::TestWithParam<SourceCase> {};

TEST_P(AvatarSourceRect, ShowsThePartOfTheCanvasTheModeAsksFor) {
  const auto& c = GetParam();
  const QRectF source = AvatarPainter::sourceRect(c.mode, 512, 1024, 0.4, c.crop);
  // Edges are compared rather than sizes because a crop is given by its edges: right 0.75 of 512
  // is 384 and bottom 0.5 of 1024 is 512.
  EXPECT_DOUBLE_EQ(source.left(), c.expected.left());
  EXPECT_DOUBLE_EQ(source.top(), c.expected.top());
  EXPECT_DOUBLE_EQ(source.right(), c.expected.right());
  EXPECT_DOUBLE_EQ(source.bottom(), c.expected.bottom());
}

// FullBody carries a crop and still expects the whole canvas, so the crop counts for nothing in
// that mode. CropWithoutARect falls back to the whole canvas too. The portrait's height is 1024 *
// 0.4 = 409.6. The names become part of the test names, so they must stay unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, AvatarSourceRect,
    ::testing::Values(SourceCase{"FullBody", AvatarDisplayMode::fullBody, AvatarCropRect{}, QRectF(0, 0, 512, 1024)},
                      SourceCase{"Portrait", AvatarDisplayMode::portrait, std::nullopt, QRectF(0, 0, 512, 409.6)},
                      SourceCase{"Crop", AvatarDisplayMode::customCrop,
                                 AvatarCropRect{.left = 0.25, .top = 0.1, .right = 0.75, .bottom = 0.5},
                                 QRectF(QPointF(128, 102.4), QPointF(384, 512))},
                      SourceCase{"CropWithoutARect", AvatarDisplayMode::customCrop, std::nullopt,
                                 QRectF(0, 0, 512, 1024)}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(AvatarPlacement, FitsTheWholeSourceAndCentresIt) {
  const QRectF portrait(0, 0, 512, 409.6);
  // Twice as wide as the picture needs: equal empty bands left and right.
  const AvatarPlacement wide = AvatarPainter::placement(portrait, QSizeF(2 * 256, 204.8));
  // The height is the tighter fit: 204.8 / 409.6 = 0.5 against 512 / 512 = 1. At 0.5 the picture
  // is 256 wide, and half of the 256 left over is 128.
  EXPECT_DOUBLE_EQ(wide.scale, 0.5);
  EXPECT_DOUBLE_EQ(wide.offset.x(), 128.0);
  EXPECT_DOUBLE_EQ(wide.offset.y(), 0.0);
  const AvatarPlacement tall = AvatarPainter::placement(portrait, QSizeF(256, 400));
  // Here the width decides: 256 / 512 = 0.5, while the height alone would allow about 0.98. The
  // drawn height is 204.8, which leaves 97.6 above and below.
  EXPECT_DOUBLE_EQ(tall.scale, 0.5);
  EXPECT_DOUBLE_EQ(tall.offset.x(), 0.0);
  EXPECT_DOUBLE_EQ(tall.offset.y(), (400 - 204.8) / 2);
  // A source without width has no fitting scale; the answer is 0 and not the result of dividing by
  // zero.
  EXPECT_DOUBLE_EQ(AvatarPainter::placement(QRectF(0, 0, 0, 10), QSizeF(100, 100)).scale, 0.0);
}

TEST(AvatarPainting, AnEmptySourceDrawsNothing) {
  AvatarPicture picture = smallCanvas();
  picture.displayMode = AvatarDisplayMode::customCrop;
  // Left equals right, so the crop has no width. The white body would show at the centre if
  // anything were drawn.
  picture.customCrop = AvatarCropRect{.left = 0.5, .top = 0, .right = 0.5, .bottom = 1};
  const QImage out = draw(picture, {50, 50});
  EXPECT_EQ(out.pixelColor(25, 25).alpha(), 0);
}

TEST(AvatarPainting, ThePortraitShowsOnlyTheTopOfTheCanvasScaledToFit) {
  // A red band across the top fifth and a blue one below it: the portrait (top 40 %) shows both.
  AvatarPicture picture = smallCanvas({
      {.image = solid({100, 40}, Qt::red), .x = 0, .y = 0, .zOrder = 1, .mask = {}, .slot = AvatarSlot::hat},
      {.image = solid({100, 160}, Qt::blue), .x = 0, .y = 40, .zOrder = 1, .mask = {}, .slot = AvatarSlot::top},
  });
  picture.displayMode = AvatarDisplayMode::portrait;
  // The source is 100 x 80; in a 200 x 80 view it is drawn at scale 1 with 50-pixel bands.
  const QImage out = draw(picture, {200, 80});
  // The drawn part spans x 50 to 149, so 10 and 190 fall in the side bands. At scale 1 the view's
  // rows are the canvas's rows: 20 lies in the red band and 60 in the blue one.
  EXPECT_EQ(out.pixelColor(10, 40).alpha(), 0);
  EXPECT_EQ(out.pixelColor(190, 40).alpha(), 0);
  EXPECT_EQ(out.pixelColor(100, 20).rgb(), QColor(Qt::red).rgb());
  EXPECT_EQ(out.pixelColor(100, 60).rgb(), QColor(Qt::blue).rgb());
}

TEST(AvatarPainting, HiddenSlotsAreSkippedWhateverTheirDepth) {
  AvatarPicture picture = smallCanvas({
      {.image = solid({100, 200}, Qt::green), .x = 0, .y = 0, .zOrder = 1, .mask = {}, .slot = AvatarSlot::hair},
      {.image = solid({100, 200}, Qt::red), .x = 0, .y = 0, .zOrder = 99, .mask = {}, .slot = AvatarSlot::hat},
  });
  // The hat fills the canvas at the greatest depth, so it would cover the hair if hiding did not
  // come before depth.
  picture.hiddenSlots = {AvatarSlot::hat};
  EXPECT_EQ(draw(picture, {100, 200}).pixelColor(50, 50).rgb(), QColor(Qt::green).rgb());
}

TEST(AvatarPainting, AMaskKeepsTheItemOnlyWhereItIsOpaque) {
  // A mask opaque on its left half: the red item shows there and the white body on the right.
  QImage mask(20, 20, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the right half has to be cleared before the left is
  // filled.
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.fillRect(0, 0, 10, 20, Qt::black);
  }
  AvatarPicture picture = smallCanvas(
      {{.image = solid({20, 20}, Qt::red), .x = 40, .y = 40, .zOrder = 1, .mask = mask, .slot = AvatarSlot::face}});
  const QImage out = draw(picture, {100, 200});
  // The item covers x 40 to 59 and its mask is opaque for the first ten columns, x 40 to 49. So 44
  // is kept and 55 is cut.
  EXPECT_EQ(out.pixelColor(44, 50).rgb(), QColor(Qt::red).rgb());
  EXPECT_EQ(out.pixelColor(55, 50).rgb(), QColor(Qt::white).rgb());

  // A smaller mask cuts away what lies past its edges too.
  AvatarPicture smallMask = smallCanvas({{.image = solid({20, 20}, Qt::red),
                                          .x = 40,
                                          .y = 40,
                                          .zOrder = 1,
                                          .mask = solid({10, 10}, Qt::black),
                                          .slot = AvatarSlot::face}});
  const QImage cut = draw(smallMask, {100, 200});
  // The 10 x 10 mask is laid at the item's top left corner and not stretched over it. Item pixel
  // (4, 4) is inside the mask; (4, 15) is below it and lets the body through.
  EXPECT_EQ(cut.pixelColor(44, 44).rgb(), QColor(Qt::red).rgb());
  EXPECT_EQ(cut.pixelColor(44, 55).rgb(), QColor(Qt::white).rgb());
}

TEST(AvatarPainting, LayersBelowTheBodysDepthStandBehindTheFigure) {
  // A backdrop filling the canvas at a negative depth, behind a body that covers only its middle.
  AvatarPicture picture = smallCanvas(
      {{.image = solid({100, 200}, Qt::darkBlue),
        .x = 0,
        .y = 0,
        .zOrder = -40,
        .mask = {},
        .slot = AvatarSlot::background},
       {.image = solid({10, 10}, Qt::red), .x = 45, .y = 95, .zOrder = 0, .mask = {}, .slot = AvatarSlot::face}});
  QImage body(100, 200, QImage::Format_ARGB32_Premultiplied);
  body.fill(Qt::transparent);
  {
    QPainter p(&body);
    p.fillRect(30, 30, 40, 140, Qt::white);
  }
  // Replaces the solid body from smallCanvas, which would hide the backdrop everywhere. The new
  // one covers x 30 to 69 and y 30 to 169, so (5, 5) lies beside the figure and (35, 50) on it.
  picture.body = body;
  const QImage out = draw(picture, {100, 200});
  EXPECT_EQ(out.pixelColor(5, 5).rgb(), QColor(Qt::darkBlue).rgb());
  EXPECT_EQ(out.pixelColor(35, 50).rgb(), QColor(Qt::white).rgb());
  // Depth 0 is the body's own and is drawn over it.
  EXPECT_EQ(out.pixelColor(50, 100).rgb(), QColor(Qt::red).rgb());
}

}  // namespace
}  // namespace zv
