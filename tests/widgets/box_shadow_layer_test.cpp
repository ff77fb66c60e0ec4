#include "widgets/box_shadow_layer.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

// A box that paints all of itself, or only a thin outline, over a content widget of its own.
class ShadowedBox final : public QWidget {
 public:
  ShadowedBox(bool opaque, QWidget* parent) : QWidget(parent), _opaque(opaque) {
    if (opaque) setAttribute(Qt::WA_OpaquePaintEvent);
    content = new QWidget(this);
    content->setGeometry(10, 10, 100, 100);
  }
  QWidget* content = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (_opaque) {
      painter.fillRect(rect(), QColor(0xFF203040));
    } else {
      painter.setPen(Qt::white);
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  bool _opaque;
};

std::vector<BoxShadow> shadowGlow(double v) { return {BoxShadow{QColor(255, 190, 0, 200), 8 * v, 30 * v}}; }

struct ShadowedScene {
  explicit ShadowedScene(bool opaque, int keptReach = 0) {
    window.resize(420, 420);
    window.setAutoFillBackground(true);
    box = new ShadowedBox(opaque, &window);
    box->setGeometry(120, 120, 180, 180);
    layer = new BoxShadowLayer(box);
    if (keptReach > 0) layer->keepReach(keptReach);
  }
  QWidget window;
  ShadowedBox* box = nullptr;
  BoxShadowLayer* layer = nullptr;
};

// A glow that grows and fades about a box that paints all of itself repaints the ring about the
// box alone, and its layer stays where it is; about a see-through box it repaints the box too.
TEST(BoxShadowLayerRepaints, AGlowAboutAnOpaqueBoxRepaintsOnlyTheRingAboutIt) {
  const int most = BoxShadowLayer::reachOf(shadowGlow(1.0));
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "see-through");
    ShadowedScene scene(opaque, most);
    scene.layer->setShadows(shadowGlow(0.3), 0);
    ASSERT_TRUE(test::showExposed(scene.window));
    QApplication::processEvents();
    const QRect placed = scene.layer->geometry();
    test::PaintEvents inside(*scene.box->content);
    for (const double v : {0.4, 0.6, 0.8, 1.0, 0.7}) {
      scene.layer->setShadows(shadowGlow(v), 0);
      QApplication::processEvents();
      EXPECT_EQ(scene.layer->geometry(), placed) << v;
    }
    if (opaque) {
      EXPECT_EQ(inside.count, 0);
    } else {
      EXPECT_GT(inside.count, 0);
    }
  }
}

// A layer that keeps a larger reach draws the same glow in the same place as one that fits it.
TEST(BoxShadowLayerRepaints, AKeptReachLeavesTheGlowWhereItWas) {
  ShadowedScene fitted(true);
  ShadowedScene kept(true, BoxShadowLayer::reachOf(shadowGlow(1.0)));
  for (ShadowedScene* scene : {&fitted, &kept}) {
    scene->layer->setShadows(shadowGlow(0.5), 0);
    ASSERT_TRUE(test::showExposed(scene->window));
  }
  EXPECT_LT(fitted.layer->geometry().width(), kept.layer->geometry().width());
  EXPECT_EQ(test::renderWidget(fitted.window), test::renderWidget(kept.window));
}

// A glow that grows and fades paints each new picture over the last one's pixels: every frame shows
// on the screen what a layer made afresh for that glow draws, a weaker glow after a stronger one
// included, about an opaque box (whose inside the pictures leave out) and a see-through one.
TEST(BoxShadowLayerRepaints, EveryFrameOfAGlowShowsWhatAFreshLayerDraws) {
  const int most = BoxShadowLayer::reachOf(shadowGlow(1.0));
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "see-through");
    ShadowedScene scene(opaque, most);
    scene.layer->setShadows(shadowGlow(0.3), 0);
    ASSERT_TRUE(test::showExposed(scene.window));
    QApplication::processEvents();
    for (const double v : {0.6, 1.0, 0.2, 0.8}) {
      scene.layer->setShadows(shadowGlow(v), 0);
      QApplication::processEvents();
      ShadowedScene fresh(opaque, most);
      fresh.layer->setShadows(shadowGlow(v), 0);
      ASSERT_TRUE(test::showExposed(fresh.window));
      QApplication::processEvents();
      EXPECT_EQ(test::shownOnScreen(scene.window), test::shownOnScreen(fresh.window)) << v;
    }
  }
}

// The window as a full paint draws it: the background, a box beneath the layer, the layer's picture
// of the glow (clear over an opaque box) and the box over it.
QImage composedScene(const ShadowedScene& scene, const QWidget& beneath, double v) {
  QImage window(scene.window.size(), QImage::Format_ARGB32_Premultiplied);
  window.fill(scene.window.palette().color(QPalette::Window));
  QPainter painter(&window);
  painter.fillRect(beneath.geometry(), QColor(0xFF203040));
  const QRect layer = scene.layer->geometry();
  QImage picture(layer.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter shadows(&picture);
    shadows.setRenderHint(QPainter::Antialiasing);
    const QRect box = scene.box->geometry().translated(-layer.topLeft());
    shadows.setClipRegion(QRegion(picture.rect()) - QRegion(box));
    for (const BoxShadow& shadow : shadowGlow(v)) paintBoxShadow(shadows, box, 0, shadow);
  }
  painter.drawImage(layer.topLeft(), picture);
  painter.fillRect(scene.box->geometry(), QColor(0xFF203040));
  painter.end();
  return window.convertToFormat(QImage::Format_RGB32);
}

// A glow that keeps the reach of its strongest is clear past its own reach while it is weaker:
// what lies beneath the layer there is repainted only when a stronger glow reached it before or
// reaches it now, and the window shows every glow as a full paint draws it.
TEST(BoxShadowLayerRepaints, AWeakGlowLeavesWhatLiesPastItsReachAlone) {
  ShadowedScene scene(true, BoxShadowLayer::reachOf(shadowGlow(1.0)));
  // Beneath the layer's outer band, past the reach of a tenth of the glow.
  auto* beneath = new ShadowedBox(true, &scene.window);
  beneath->setGeometry(60, 60, 40, 40);
  beneath->lower();
  scene.layer->setShadows(shadowGlow(0.1), 0);
  ASSERT_TRUE(test::showExposed(scene.window));
  QApplication::processEvents();
  ASSERT_TRUE(scene.layer->geometry().intersects(beneath->geometry()));
  struct Step {
    double v;
    bool repaintsBeneath;
  };
  for (const Step step :
       {Step{0.12, false}, Step{0.15, false}, Step{1.0, true}, Step{0.6, true}, Step{0.1, true}, Step{0.12, false}}) {
    test::PaintEvents painted(*beneath);
    scene.layer->setShadows(shadowGlow(step.v), 0);
    QApplication::processEvents();
    EXPECT_EQ(painted.count > 0, step.repaintsBeneath) << step.v;
    EXPECT_EQ(test::shownOnScreen(scene.window), composedScene(scene, *beneath, step.v)) << step.v;
  }
}

// A glow is drawn where it shows: the part a box stacked over the layer hid is drawn once the box
// is gone, as a full paint draws it.
TEST(BoxShadowLayerRepaints, APartOfTheGlowUncoveredLaterShowsAsAFullPaintDrawsIt) {
  ShadowedScene scene(true, BoxShadowLayer::reachOf(shadowGlow(1.0)));
  auto* beneath = new ShadowedBox(true, &scene.window);
  beneath->setGeometry(60, 60, 40, 40);
  beneath->lower();
  // Over the glow's left side and the box's edge, as a neighbouring region stacked over a glow.
  auto* cover = new ShadowedBox(true, &scene.window);
  cover->setGeometry(70, 100, 80, 220);
  cover->raise();
  scene.layer->setShadows(shadowGlow(0.8), 0);
  ASSERT_TRUE(test::showExposed(scene.window));
  QApplication::processEvents();
  cover->hide();
  QApplication::processEvents();
  EXPECT_EQ(test::shownOnScreen(scene.window), composedScene(scene, *beneath, 0.8));
}

// A repaint inside an opaque box leaves the glow about it alone; inside a see-through box, which
// shows the glow through it, it repaints the glow there too.
TEST(BoxShadowLayerRepaints, ARepaintInsideTheBoxRepaintsTheGlowOnlyWhereItShows) {
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "see-through");
    ShadowedScene scene(opaque, BoxShadowLayer::reachOf(shadowGlow(1.0)));
    scene.layer->setShadows(shadowGlow(0.5), 0);
    ASSERT_TRUE(test::showExposed(scene.window));
    QApplication::processEvents();
    test::PaintEvents glow(*scene.layer);
    scene.box->content->update(20, 20, 30, 30);
    QApplication::processEvents();
    EXPECT_EQ(glow.count > 0, !opaque);
  }
}

}  // namespace
}  // namespace zv
