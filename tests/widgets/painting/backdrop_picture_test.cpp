/*
 * Checks that BackdropPicture reuses a painted picture when it may and paints anew when it must.
 * Scenes holds two equal grounds, each with a Piece on it: one paints through a BackdropPicture,
 * the other runs the same painting code directly on every paint event. A test changes both scenes
 * through the Scenes methods, renders them, and compares the two images for correct pixels and the
 * kept piece's counter for reuse. The images live on between renders, so a partial render shows up
 * against what was drawn earlier.
 */
#include "widgets/painting/backdrop_picture.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace zv {
namespace {

// A ground whose colour the case sets, and see-through pieces over it: a rounded, antialiased
// shape with a gradient and a scaled image in it, the sort of edges a copy made over another ground
// would get wrong.
class Ground : public QWidget {
 public:
  // Setting this schedules no repaint; the next render() reads it.
  QColor color{0xFF2F4A2A};

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

// Both routes through paintEvent run the same lambda, so the two pieces can differ in their pixels
// only through what BackdropPicture does.
class Piece : public QWidget {
 public:
  Piece(bool kept, QWidget* parent) : QWidget(parent), _kept(kept) {
    setAttribute(Qt::WA_TranslucentBackground);
    _art = QImage(7, 5, QImage::Format_ARGB32_Premultiplied);
    // Each pixel gets its own colour, so scaling the tiny image up blends neighbours everywhere.
    // The largest values, 40 * 6 = 240 and 50 * 4 = 200, stay within a channel.
    for (int y = 0; y < _art.height(); ++y) {
      for (int x = 0; x < _art.width(); ++x) _art.setPixel(x, y, qRgba(40 * x, 50 * y, 200, 255));
    }
  }

  // The tint is read inside the paint lambda, where BackdropPicture cannot see it change. Without
  // invalidate() the old look could be copied again; update() merely asks for a repaint.
  void setTint(QColor tint) {
    _tint = tint;
    _picture.invalidate();
    update();
  }

  // Rises inside the paint lambda, not per paint event, so an event answered by copying the kept
  // picture leaves it unchanged.
  int painted = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const auto paint = [this](QPainter& onto) {
      ++painted;
      onto.setRenderHint(QPainter::Antialiasing);
      onto.setRenderHint(QPainter::SmoothPixmapTransform);
      QPainterPath box;
      box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      onto.setClipPath(box);
      onto.drawImage(QRectF(rect()), _art);
      QLinearGradient shade(0, 0, 0, height());
      shade.setColorAt(0, QColor(0, 0, 0, 0));
      shade.setColorAt(1, _tint);
      onto.fillRect(rect(), shade);
      // The outline is 1.5 wide and centred on the clip path, so with the clip still on its outer
      // half would be cut away.
      onto.setClipping(false);
      onto.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
      onto.drawPath(box);
    };
    if (_kept) {
      _picture.paint(painter, rect(), event->region(), paint);
    } else {
      paint(painter);
    }
  }

 private:
  bool _kept;
  QImage _art;
  QColor _tint{200, 30, 30, 140};
  BackdropPicture _picture;
};

// The same scene twice: once with the piece keeping its picture, once painting it every time.
struct Scenes {
  Scenes() : kept(true, &ground), painted(false, &plainGround) {
    // The pieces already exist as children here, so showing a ground shows its piece as well.
    for (Ground* scene : {&ground, &plainGround}) {
      scene->resize(80, 60);
      scene->show();
    }
    place(QRect(13, 9, 37, 29));
  }

  void place(const QRect& box) {
    kept.setGeometry(box);
    painted.setGeometry(box);
  }
  void setGround(QColor color) {
    ground.color = color;
    plainGround.color = color;
  }
  void setTint(QColor tint) {
    kept.setTint(tint);
    painted.setTint(tint);
  }
  // Both scenes rendered, whole or over `region`, into images that hold the earlier renders.
  void render(std::optional<QRegion> region = std::nullopt) {
    // Made once and then kept, so a partial render lands on the earlier one. The fill gives both
    // images the same start; new QImage pixels are undefined and could differ by chance.
    if (keptImage.isNull()) {
      keptImage = QImage(ground.size(), QImage::Format_ARGB32_Premultiplied);
      paintedImage = QImage(ground.size(), QImage::Format_ARGB32_Premultiplied);
      keptImage.fill(Qt::black);
      paintedImage.fill(Qt::black);
    }
    // A region renders with its corner at the offset given.
    const QRegion part = region.value_or(QRegion(ground.rect()));
    // Passing the part's own corner as the offset puts it back in its place: a region at (20, 15)
    // lands at (20, 15) in the image.
    ground.render(&keptImage, part.boundingRect().topLeft(), part);
    plainGround.render(&paintedImage, part.boundingRect().topLeft(), part);
  }

  Ground ground;
  Ground plainGround;
  // The pieces must be declared after the grounds. They are then built once their parents exist
  // and destroyed first, which takes them off the parents before those would delete their
  // children.
  Piece kept;
  Piece painted;
  QImage keptImage;
  QImage paintedImage;
};

TEST(BackdropPicture, ARepaintOverTheSameGroundCopiesTheSamePicture) {
  Scenes scenes;
  scenes.render();
  EXPECT_EQ(scenes.kept.painted, 1);
  scenes.render();
  // The region lies wholly inside the piece, which covers x 13 to 49 and y 9 to 37, so the piece
  // does get a paint event.
  scenes.render(QRegion(20, 15, 10, 10));
  EXPECT_EQ(scenes.kept.painted, 1) << "nothing beneath or in the piece changed";
  EXPECT_EQ(scenes.keptImage, scenes.paintedImage);
}

TEST(BackdropPicture, WhatChangedBeneathOrInThePiecePaintsItAgain) {
  struct Case {
    const char* what;
    void (*change)(Scenes&);
  };
  // The ground is one flat colour, so in the case of another place the same colour lies beneath
  // the piece, and it is still expected to be painted again.
  const Case cases[] = {
      {"a new ground", [](Scenes& s) { s.setGround(QColor(0xFF6A3B20)); }},
      {"a see-through ground", [](Scenes& s) { s.setGround(QColor(20, 90, 160, 120)); }},
      {"a new look", [](Scenes& s) { s.setTint(QColor(20, 200, 60, 90)); }},
      {"another place", [](Scenes& s) { s.place(QRect(14, 11, 37, 29)); }},
      {"another size", [](Scenes& s) { s.place(QRect(13, 9, 30, 29)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenes scenes;
    scenes.render();
    c.change(scenes);
    scenes.render();
    EXPECT_EQ(scenes.kept.painted, 2);
    EXPECT_EQ(scenes.keptImage, scenes.paintedImage);
    scenes.render();
    EXPECT_EQ(scenes.kept.painted, 2) << "the new picture is kept";
    EXPECT_EQ(scenes.keptImage, scenes.paintedImage);
  }
}

TEST(BackdropPicture, APartRepaintedOverANewGroundIsPaintedAndKeepsNothing) {
  Scenes scenes;
  scenes.render();
  scenes.setGround(QColor(0xFF6A3B20));
  const QRegion part(20, 15, 10, 10);
  scenes.render(part);
  // The count runs: 1 for the first whole render, 2 and 3 for the two partial ones, since a part
  // leaves no picture to reuse, 4 for the next whole render, and still 4 after the last, which
  // copies.
  EXPECT_EQ(scenes.kept.painted, 2);
  scenes.render(part);
  EXPECT_EQ(scenes.kept.painted, 3) << "the picture kept over the old ground does not serve the new one";
  scenes.render();
  scenes.render();
  EXPECT_EQ(scenes.kept.painted, 4);
  EXPECT_EQ(scenes.keptImage, scenes.paintedImage);
}

TEST(BackdropPicture, AScaledPainterAlwaysPaints) {
  Ground ground;
  ground.resize(40, 40);
  Piece piece(true, &ground);
  piece.setGeometry(5, 5, 20, 20);
  ground.show();
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  // Nothing changes between the two rounds, so a reused picture would leave the count at 1.
  for (int i = 0; i < 2; ++i) {
    QPainter painter(&image);
    painter.scale(2, 2);
    ground.render(&painter);
  }
  EXPECT_EQ(piece.painted, 2);
}

}  // namespace
}  // namespace zv
