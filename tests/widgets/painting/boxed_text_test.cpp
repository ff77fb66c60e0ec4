/*
 * Checks which texts a TextOverflowWatch lists: those too large for their box, those crossing the
 * edge of their view and, once a smallest size is set, those shown smaller than it. Each check
 * creates a watch, draws text with the boxed text functions and then reads overflows(). Text is
 * drawn either in a OneText widget, painted through grab(), or straight into a QImage, because the
 * two are treated differently. The watch has to exist before the drawing it should notice.
 */
#include "widgets/painting/boxed_text.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "support/screen_fixture.h"
#include "widgets/painting/text_painting.h"

namespace zv {
namespace {

// A view 200 x 40 that writes one text in one box.
class OneText final : public QWidget {
 public:
  // The watch reports this name as the view of an overflow.
  OneText() { setObjectName(QStringLiteral("OneText")); }
  // Must be set before the widget is painted: paintEvent calls it unchecked, and an empty
  // std::function throws.
  std::function<void(QPainter&)> draw;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Set before draw runs, so a case can replace the font with its own.
    painter.setFont(viewFont(14));
    draw(painter);
  }
};

struct BoxCase {
  const char* what;
  std::function<void(QPainter&)> draw;
  bool listed;
  // Compared only for a case that is listed.
  bool pastView;
};

class BoxedTextTest : public test::ScreenFixture {};

TEST_F(BoxedTextTest, AWatchListsTextThatDoesNotFitItsBoxOrItsView) {
  const QString sentence = QStringLiteral("Deck saved successfully");
  // In the case past the view's edge the box is 200 wide, enough for the sentence, but runs from x
  // 150 to 350 in a view 200 wide. So the view's edge is what the text crosses.
  const BoxCase cases[] = {
      {"fits", [&](QPainter& p) { drawBoxedText(p, QRectF(0, 0, 200, 40), Qt::AlignCenter, sentence); }, false, false},
      {"too narrow", [&](QPainter& p) { drawBoxedText(p, QRectF(0, 0, 60, 40), Qt::AlignLeft, sentence); }, true,
       false},
      {"too low", [&](QPainter& p) { drawBoxedText(p, QRectF(0, 0, 200, 6), Qt::AlignLeft, sentence); }, true, false},
      {"wraps into its height",
       [&](QPainter& p) { drawBoxedText(p, QRectF(0, 0, 120, 40), Qt::TextWordWrap, QStringLiteral("Deck saved")); },
       false, false},
      {"shortened on purpose", [&](QPainter& p) { drawElidedText(p, QRectF(0, 0, 60, 40), Qt::AlignLeft, sentence); },
       false, false},
      {"box past the view's edge",
       [&](QPainter& p) { drawBoxedText(p, QRectF(150, 0, 200, 40), Qt::AlignLeft, sentence); }, true, true},
      {"scaled box that fits",
       [&](QPainter& p) {
         // Scaled by half, the 400 x 80 box covers exactly the 200 x 40 view. Measured without the
         // scale it would seem to reach far past the edge.
         p.scale(0.5, 0.5);
         drawBoxedText(p, QRectF(0, 0, 400, 80), Qt::AlignLeft, sentence);
       },
       false, false},
  };
  for (const BoxCase& each : cases) {
    SCOPED_TRACE(each.what);
    // A watch for each case, so that its list starts empty.
    TextOverflowWatch watch;
    OneText view;
    view.resize(200, 40);
    view.draw = each.draw;
    (void)view.grab();
    (void)view.grab();
    // An assertion that stops the test, since front() below must not be called on an empty list.
    ASSERT_EQ(watch.overflows().size(), each.listed ? 1u : 0u) << "a text is listed once however often it is drawn";
    if (each.listed) {
      EXPECT_EQ(watch.overflows().front().pastView, each.pastView);
      EXPECT_EQ(watch.overflows().front().view, QStringLiteral("OneText"));
    }
  }
}

TEST_F(BoxedTextTest, WithoutAWatchNothingIsKeptAndAPictureHasNoEdgeToCross) {
  QImage picture(100, 20, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  painter.setFont(viewFont(14));
  // Too wide for its box, but drawn before the watch exists, so it must not turn up in the list
  // later.
  drawBoxedText(painter, QRectF(0, 0, 40, 20), Qt::AlignLeft, QStringLiteral("Deck saved successfully"));
  TextOverflowWatch watch;
  // The box reaches from x 80 to 280 on a picture 100 wide, yet the text fits the box itself, and
  // a picture's edge does not count.
  drawBoxedText(painter, QRectF(80, 0, 200, 20), Qt::AlignLeft, QStringLiteral("Deck saved"));
  EXPECT_TRUE(watch.overflows().empty());
  // Text too wide for its box is listed in a picture too, under a fixed name as there is no widget
  // to name.
  drawBoxedText(painter, QRectF(0, 0, 40, 20), Qt::AlignLeft, QStringLiteral("Deck saved successfully"));
  ASSERT_EQ(watch.overflows().size(), 1u);
  EXPECT_EQ(watch.overflows().front().view, QStringLiteral("a picture"));
}

// With a smallest size set, a text shown smaller than it on a view is listed, also where a scaled
// painter shrinks a large font; one at the size, or in an off-screen picture, is not.
TEST_F(BoxedTextTest, AWatchWithASmallestSizeListsTextShownSmallerThanIt) {
  struct SizeCase {
    const char* what;
    int fontPx;
    double scale;
    bool listed;
  };
  // What counts is the font size times the scale: 16 * 0.5 = 8 is listed, while 8 * 2 = 16 is not.
  const SizeCase cases[] = {
      {"at the size", kSmallestTextPx, 1.0, false},
      {"a pixel under it", kSmallestTextPx - 1, 1.0, true},
      {"large but scaled down", 16, 0.5, true},
      {"small but scaled up", 8, 2.0, false},
  };
  for (const SizeCase& each : cases) {
    SCOPED_TRACE(each.what);
    TextOverflowWatch watch;
    watch.setSmallestTextPx(kSmallestTextPx);
    OneText view;
    view.resize(200, 40);
    view.draw = [&](QPainter& p) {
      p.setFont(viewFont(each.fontPx));
      p.scale(each.scale, each.scale);
      // The box stays inside the view at each scale used, at most 120 x 40 when doubled, so that
      // size alone decides whether the text is listed.
      drawBoxedText(p, QRectF(0, 0, 60, 20), Qt::AlignLeft, QStringLiteral("HP"));
    };
    (void)view.grab();
    ASSERT_EQ(watch.overflows().size(), each.listed ? 1u : 0u);
    if (each.listed) {
      EXPECT_NEAR(watch.overflows().front().pixelSize, each.fontPx * each.scale, 0.01);
    }
  }
  QImage picture(100, 20, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  // Smaller than the 8 pixels listed above on a view, so the picture is the reason it is left out.
  painter.setFont(viewFont(6));
  TextOverflowWatch watch;
  watch.setSmallestTextPx(kSmallestTextPx);
  drawBoxedText(painter, QRectF(0, 0, 100, 20), Qt::AlignLeft, QStringLiteral("HP"));
  EXPECT_TRUE(watch.overflows().empty()) << "a picture is drawn at a scale only its user knows";
}

}  // namespace
}  // namespace zv
