/*
 * Checks that a TempArtOverlay puts a ribbon over its child only when asked to, and that the
 * ribbon keeps the child's geometry through resizes. Geometry is compared directly, while what is
 * drawn is judged from rendered images.
 */
#include "widgets/temp_art_overlay.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace zv {
namespace {

// Plain art to cover: one colour, with a size of its own.
QWidget* swatch(QSize size) {
  auto* art = new QLabel;
  art->setObjectName(QStringLiteral("art"));
  art->setFixedSize(size);
  art->setAutoFillBackground(true);
  QPalette palette = art->palette();
  palette.setColor(QPalette::Window, QColor(20, 60, 140));
  art->setPalette(palette);
  return art;
}

TEST(TempArtOverlay, WithoutShowAddsNothingOverItsChild) {
  QWidget host;
  QWidget* art = swatch(QSize(80, 120));
  QWidget* shown = TempArtOverlay::wrap(art, false, &host);
  EXPECT_EQ(shown, art);
  EXPECT_EQ(art->parentWidget(), &host);
  EXPECT_EQ(host.findChild<TempArtOverlay*>(), nullptr);

  TempArtOverlay overlay(swatch(QSize(80, 120)), false);
  // Image equality includes the dimensions, so the overlay takes the swatch's own 80 by 120 before
  // the two renders are compared.
  overlay.resize(80, 120);
  EXPECT_EQ(overlay.ribbon(), nullptr);
  EXPECT_EQ(overlay.findChild<QWidget*>(QStringLiteral("tempRibbon")), nullptr);
  EXPECT_EQ(test::renderWidget(overlay), test::renderWidget(*overlay.child()));
}

TEST(TempArtOverlay, TheRibbonCoversExactlyTheChildAndLeavesItsSizeAlone) {
  TempArtOverlay overlay(swatch(QSize(90, 160)), true);
  overlay.show();
  EXPECT_EQ(overlay.sizeHint(), QSize(90, 160));
  ASSERT_NE(overlay.ribbon(), nullptr);
  EXPECT_EQ(overlay.ribbon()->objectName(), QStringLiteral("tempRibbon"));
  EXPECT_EQ(overlay.ribbon()->geometry(), overlay.child()->geometry());
  EXPECT_TRUE(overlay.ribbon()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(overlay.child()->size(), QSize(90, 160));

  // Drawn over the art: white text near the middle where the art alone is blue.
  const QImage image = test::renderWidget(overlay);
  // The scan covers 50 by 40 pixels around (45, 80), the middle of the art. The art's blue has a
  // lightness of (140 + 20) / 2 = 80, so a pixel above 200 must come from the ribbon.
  int white = 0;
  for (int y = 60; y < 100; ++y)
    for (int x = 20; x < 70; ++x)
      if (image.pixelColor(x, y).lightness() > 200) ++white;
  EXPECT_GT(white, 20);
}

TEST(TempArtOverlay, TheRibbonFollowsItsChild) {
  // A label with only a minimum size stands in for swatch(), whose fixed size would stop the child
  // from growing to 120 by 300.
  QLabel* art = new QLabel;
  art->setMinimumSize(40, 40);
  TempArtOverlay overlay(art, true);
  overlay.resize(200, 100);
  overlay.show();
  EXPECT_EQ(overlay.ribbon()->geometry(), art->geometry());
  overlay.resize(120, 300);
  EXPECT_EQ(overlay.ribbon()->geometry(), art->geometry());
  EXPECT_EQ(art->size(), QSize(120, 300));
}

}  // namespace
}  // namespace zv
