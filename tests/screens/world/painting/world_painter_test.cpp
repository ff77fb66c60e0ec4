#include "screens/world/painting/world_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zv::world {
namespace {

constexpr Size kView{1280, 720};
constexpr double kHorizon = 216;

FrameEntity standing(std::string kind, Point foot, double width, double height, double scale) {
  FrameEntity entity;
  entity.foot = foot;
  entity.scale = scale;
  entity.width = width;
  entity.height = height;
  entity.color = 0xFF8A6F56;
  entity.kind = std::move(kind);
  entity.isNpc = entity.kind == "npc";
  return entity;
}

// A sunny field with a grove and houses in it, its things sorted far to near as the frame keeps them.
WorldFrame fieldWith(std::vector<FrameEntity> entities, double hillShift = 0, double groundShift = 0) {
  WorldFrame frame;
  frame.sky.view = kView;
  frame.sky.horizonY = kHorizon;
  frame.sky.skyTop = 0xFF9FC6E0;
  frame.sky.skyBottom = 0xFFDCEAD0;
  frame.sky.body = {320, 110};
  frame.ground.view = kView;
  frame.ground.horizonY = kHorizon;
  frame.ground.horizon = 0xFF7FA86A;
  frame.ground.ground = 0xFF3F5D3A;
  frame.ground.hills = {{0xFF5C7F5A, -40 + hillShift, kHorizon - 46, kHorizon, 13, 1320}};
  frame.ground.quad = {Point{180 - groundShift, kHorizon}, Point{1100 + groundShift, kHorizon}, Point{1400, 720},
                       Point{-120, 720}};
  for (int k = 0; k < 12; ++k) {
    frame.ground.decoration.patches.push_back({{100.0 + 97 * k, 300.0 + 31 * (k % 5) + groundShift}, 60, k % 2 == 0});
    frame.ground.decoration.tufts.push_back({{80.0 + 101 * k, 420.0 + 23 * (k % 4) + groundShift}, 1.2});
  }
  std::stable_sort(entities.begin(), entities.end(),
                   [](const FrameEntity& a, const FrameEntity& b) { return a.foot.y < b.foot.y; });
  frame.entities = std::move(entities);
  return frame;
}

std::vector<FrameEntity> grove() {
  std::vector<FrameEntity> things;
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 8; ++k) {
      const double y = 330 + 120 * row;
      const double scale = 0.7 + 0.3 * row;
      const Point foot{110.0 + 150 * k + 40 * row, y};
      if (k % 3 == 2) {
        things.push_back(standing("lamp", foot, 70, 130, scale));
      } else if (k % 4 == 1) {
        things.push_back(standing("house", foot, 120, 110, scale));
      } else {
        things.push_back(standing("tree", foot, 70, 130, scale));
      }
    }
  things.push_back(standing("player", {640, 660}, kPersonWidth, kPlayerHeight, 1.3));
  return things;
}

// The pixels in which two pictures differ, and the first of them.
struct Difference {
  int count = 0;
  QPoint first;
};

Difference differenceOf(const QImage& a, const QImage& b) {
  Difference difference;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && difference.count++ == 0) difference.first = {x, y};
  return difference;
}

QImage shown(const Hd2dPainter& painter) {
  QImage image(static_cast<int>(kView.w), static_cast<int>(kView.h), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  painter.paint(p, QRegion(image.rect()));
  return image;
}

// The picture as a view at `ratio` device pixels a view pixel shows it.
QImage shownAt(const Hd2dPainter& painter, double ratio) {
  QImage image(static_cast<int>(kView.w * ratio), static_cast<int>(kView.h * ratio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  QPainter p(&image);
  painter.paint(p, QRegion(0, 0, static_cast<int>(kView.w), static_cast<int>(kView.h)));
  return image;
}

// How many pixels of two pictures differ by more than `levels` in some channel.
int pixelsApart(const QImage& a, const QImage& b, int levels) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > levels || std::abs(qGreen(p) - qGreen(q)) > levels ||
          std::abs(qBlue(p) - qBlue(q)) > levels)
        ++count;
    }
  return count;
}

// The grove as a player walking north through it meets it: each thing stands on the ground at a
// world point, `walked` world pixels nearer at each step, placed and scaled by its depth as the
// camera does, so every thing both moves by a fraction of a pixel and grows at each step.
std::vector<FrameEntity> groveWalkedInto(double walked) {
  constexpr double kFocal = 1100;
  constexpr double kFloor = 0.34 * 720 * kFocal;
  std::vector<FrameEntity> things;
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 7; ++k) {
      const double depth = 1900.0 - 420 * row - walked;
      const double scale = kFocal / depth;
      const Point foot{640 + (-560.0 + 170 * k + 37 * row) * scale, kHorizon + kFloor / depth};
      const char* kind = k % 3 == 2 ? "lamp" : (k % 4 == 1 ? "house" : "tree");
      things.push_back(standing(kind, foot, kind == std::string("house") ? 120 : 70, 130, scale));
    }
  things.push_back(standing("player", {640, 600}, kPersonWidth, kPlayerHeight, 1.3));
  return things;
}

int areaOf(const QRegion& region) {
  int area = 0;
  for (const QRect& rect : region) area += rect.width() * rect.height();
  return area;
}

// People walk about a still player: across the grove and between its rows (so they pass behind and
// before its trees, and change places in the order), one stops and shows an emote, one walks away
// out of the frame. At each frame the kept picture must be what a painter drawing the frame afresh
// draws, while the picture is drawn again only round the people.
TEST(WorldPainter, PeopleWalkingAboutAStillPlayerRedrawOnlyRoundThemAndLeaveThePictureAFreshOneDraws) {
  Hd2dPainter kept;
  const int viewArea = static_cast<int>(kView.w * kView.h);
  for (int step = 0; step < 40; ++step) {
    std::vector<FrameEntity> things = grove();
    FrameEntity walker = standing("npc", {60.0 + 29 * step, 390}, kPersonWidth, kPersonHeight, 0.85);
    walker.facing = {1, 0};
    things.push_back(walker);
    // Down between the rows, from behind the first to before the second.
    FrameEntity crossing = standing("npc", {700, 300.0 + 6 * step}, kPersonWidth, kPersonHeight, 0.8 + 0.01 * step);
    if (step >= 20) crossing.emote = "Well met!";
    things.push_back(crossing);
    if (step < 30) things.push_back(standing("ghost", {1000.0 + 5 * step, 560}, kPersonWidth, kPersonHeight, 1.1));

    const Hd2dPainter::Redrawn redrawn = kept.update(fieldWith(things));
    Hd2dPainter fresh;
    fresh.update(fieldWith(things));
    const Difference difference = differenceOf(shown(kept), shown(fresh));
    EXPECT_EQ(difference.count, 0) << "step " << step << ", first at " << difference.first.x() << ","
                                   << difference.first.y();
    if (step == 0) continue;
    EXPECT_FALSE(redrawn.backdrop) << "step " << step;
    EXPECT_TRUE(redrawn.picture) << "step " << step;
    EXPECT_LT(areaOf(redrawn.changed), viewArea / 4) << "step " << step;
  }
  EXPECT_EQ(kept.backdropDraws(), 1);
}

// Walking toward the hills moves the ground and every thing on it while the sky and the hills hold
// still: they are drawn once, the ground at every step, and the picture is what a painter drawing
// the frame afresh draws; a step sideways slides the hills and draws them again.
TEST(WorldPainter, WalkingTowardTheHillsKeepsTheSkyAndHillsAndLeavesThePictureAFreshOneDraws) {
  Hd2dPainter kept;
  for (int step = 0; step < 6; ++step) {
    std::vector<FrameEntity> things = grove();
    for (FrameEntity& thing : things) thing.foot.y += 3 * step;
    const WorldFrame frame = fieldWith(things, 0, 3 * step);
    kept.update(frame);
    Hd2dPainter fresh;
    fresh.update(frame);
    const Difference difference = differenceOf(shown(kept), shown(fresh));
    EXPECT_EQ(difference.count, 0) << "step " << step << ", first at " << difference.first.x() << ","
                                   << difference.first.y();
  }
  EXPECT_EQ(kept.skyDraws(), 1);
  EXPECT_EQ(kept.backdropDraws(), 6);
  kept.update(fieldWith(grove(), 4, 15));
  EXPECT_EQ(kept.skyDraws(), 2);
}

// A still thing is stamped from a picture of it kept from an earlier frame. One that changes in
// any way the drawing shows (its glow when the player comes near, a quarter of a pixel's shift, its
// colour, its size) must come out as a painter drawing the frame afresh draws it, at one device pixel
// a view pixel and at two, while a person walks past it.
TEST(WorldPainter, AStillThingThatChangesComesOutAsAFreshDrawingOfIt) {
  const struct {
    const char* what;
    FrameEntity before;
    FrameEntity after;
  } changes[] = {
      {"a marker the player comes near", standing("interactable", {500, 420}, 40, 60, 1.0),
       [] {
         FrameEntity near = standing("interactable", {500, 420}, 40, 60, 1.0);
         near.nearPlayer = true;
         return near;
       }()},
      {"a bush shifted a quarter pixel", standing("bush", {500.25, 420}, 60, 40, 1.0),
       standing("bush", {500.5, 420.25}, 60, 40, 1.0)},
      {"a barrel in another colour", standing("barrel", {500, 420}, 40, 50, 1.0),
       [] {
         FrameEntity red = standing("barrel", {500, 420}, 40, 50, 1.0);
         red.color = 0xFFB03020;
         return red;
       }()},
      {"a tree a little nearer", standing("tree", {500, 420}, 70, 130, 1.0),
       standing("tree", {500, 420}, 70, 130, 1.02)},
  };
  for (const auto& change : changes)
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(change.what) + " at " + std::to_string(ratio));
      Hd2dPainter kept;
      for (int step = 0; step < 4; ++step) {
        std::vector<FrameEntity> things = grove();
        things.push_back(step < 2 ? change.before : change.after);
        things.push_back(standing("npc", {420.0 + 30 * step, 425}, kPersonWidth, kPersonHeight, 1.0));
        const WorldFrame frame = fieldWith(things);
        kept.update(frame, ratio);
        Hd2dPainter fresh;
        fresh.update(frame, ratio);
        const Difference difference = differenceOf(shownAt(kept, ratio), shownAt(fresh, ratio));
        EXPECT_EQ(difference.count, 0) << "step " << step << ", first at " << difference.first.x() << ","
                                       << difference.first.y();
      }
    }
}

// Pictures of the things are kept only while the ground stands still, and only of the things of the
// last frame drawn: the things that went take theirs with them, and the people, who walk, keep none.
TEST(WorldPainter, ThePicturesKeptAreOnlyThoseOfTheThingsStandingStillNow) {
  Hd2dPainter kept;
  const auto withOthers = [](std::vector<FrameEntity> things) {
    things.push_back(standing("npc", {300, 400}, kPersonWidth, kPersonHeight, 1.0));
    things.push_back(standing("transparent", {600, 400}, 40, 40, 1.0));
    return things;
  };
  std::vector<FrameEntity> things = grove();
  kept.update(fieldWith(withOthers(things)));
  EXPECT_EQ(kept.keptPictures(), 0u) << "the ground was drawn";
  // Every thing shifts by a pixel, the ground as it was: all are drawn again, and kept.
  for (FrameEntity& thing : things) thing.foot.x += 1;
  kept.update(fieldWith(withOthers(things)));
  EXPECT_EQ(kept.keptPictures(), things.size() - 1) << "all but the player";
  const std::vector<FrameEntity> fewer(things.begin(), things.begin() + 5);
  kept.update(fieldWith(fewer));
  EXPECT_EQ(kept.keptPictures(), 5u);
  // On a view of twice the device pixels, the same things are drawn anew at its scale.
  kept.update(fieldWith(fewer), 2.0);
  EXPECT_EQ(kept.keptPictures(), 0u);
  std::vector<FrameEntity> shifted = fewer;
  for (FrameEntity& thing : shifted) thing.foot.x += 0.5;
  kept.update(fieldWith(shifted), 2.0);
  EXPECT_EQ(kept.keptPictures(), 5u);
  Hd2dPainter fresh;
  fresh.update(fieldWith(shifted), 2.0);
  EXPECT_EQ(differenceOf(shownAt(kept, 2.0), shownAt(fresh, 2.0)).count, 0);
}

// Walking, the still things are stamped from pictures kept for the walk: each is drawn again only
// once its depth scale has changed by a step, and the frames stay within a little of a fresh
// drawing (only along the things' rims, by a fraction of a pixel). The first frame the player
// stands again is a fresh drawing exactly.
TEST(WorldPainter, WalkingThroughAGroveReusesEachThingsPictureAndStandingAgainDrawsItExactly) {
  Hd2dPainter kept;
  constexpr int kSteps = 12;
  const int things = static_cast<int>(groveWalkedInto(0).size()) - 1;
  const int viewArea = static_cast<int>(kView.w * kView.h);
  std::int64_t drawsBefore = 0;
  for (int step = 0; step <= kSteps; ++step) {
    const WorldFrame frame = fieldWith(groveWalkedInto(2.7 * step), 0, 2.7 * step);
    kept.update(frame);
    if (step == 0) {
      drawsBefore = kept.thingDraws();
      continue;
    }
    EXPECT_TRUE(kept.approximate()) << "step " << step;
    Hd2dPainter fresh;
    fresh.update(frame);
    const QImage walked = shown(kept);
    const QImage drawn = shown(fresh);
    // A few levels apart along the rims and over the gradients a picture scaled smoothly resamples;
    // hardly a pixel more than a tenth of the way to another colour, none more than a quarter.
    EXPECT_LT(pixelsApart(walked, drawn, 2), viewArea / 25) << "step " << step;
    EXPECT_LT(pixelsApart(walked, drawn, 24), viewArea / 1000) << "step " << step;
    EXPECT_EQ(pixelsApart(walked, drawn, 64), 0) << "step " << step;
  }
  // Without the pictures kept for the walk, every thing is drawn at every step.
  EXPECT_LT(kept.thingDraws() - drawsBefore, things * kSteps / 3);

  const WorldFrame stopped = fieldWith(groveWalkedInto(2.7 * kSteps), 0, 2.7 * kSteps);
  const Hd2dPainter::Redrawn redrawn = kept.update(stopped);
  EXPECT_TRUE(redrawn.picture);
  EXPECT_FALSE(kept.approximate());
  Hd2dPainter fresh;
  fresh.update(stopped);
  const Difference difference = differenceOf(shown(kept), shown(fresh));
  EXPECT_EQ(difference.count, 0) << "first at " << difference.first.x() << "," << difference.first.y();
  EXPECT_FALSE(kept.update(stopped).picture) << "drawn exactly already";
}

// Walking sideways slides the rows of hills by fractions of a pixel: each row is laid from a strip
// kept of it, on the nearest device pixel, and drawn exactly at its place once the player stands.
TEST(WorldPainter, WalkingSidewaysLaysTheHillsFromKeptStripsAndStandingAgainDrawsThemExactly) {
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE("at " + std::to_string(ratio));
    const auto sideways = [](double shift) {
      WorldFrame frame = fieldWith(grove(), shift, 0);
      frame.ground.hills.push_back({0xFF4E6E4C, -220 + shift, kHorizon - 50, kHorizon + 8, 15, 1500});
      return frame;
    };
    Hd2dPainter kept;
    constexpr int kSteps = 6;
    for (int step = 0; step <= kSteps; ++step) {
      const WorldFrame frame = sideways(0.37 * step);
      kept.update(frame, ratio);
      Hd2dPainter fresh;
      fresh.update(frame, ratio);
      const QImage walked = shownAt(kept, ratio);
      const QImage drawn = shownAt(fresh, ratio);
      // Only along the crests, by less than a device pixel's shift.
      EXPECT_LT(pixelsApart(walked, drawn, 0), static_cast<int>(2 * 3 * kView.w * ratio)) << "step " << step;
      EXPECT_LT(pixelsApart(walked, drawn, 40), static_cast<int>(kView.w * ratio / 4)) << "step " << step;
    }
    EXPECT_EQ(kept.skyDraws(), kSteps + 1);
    const WorldFrame stopped = sideways(0.37 * kSteps);
    EXPECT_TRUE(kept.update(stopped, ratio).backdrop);
    EXPECT_EQ(kept.skyDraws(), kSteps + 2);
    Hd2dPainter fresh;
    fresh.update(stopped, ratio);
    const Difference difference = differenceOf(shownAt(kept, ratio), shownAt(fresh, ratio));
    EXPECT_EQ(difference.count, 0) << "first at " << difference.first.x() << "," << difference.first.y();
  }
}

// What lies on the ground stays within the world's outline, also where it reaches past it; and a
// world whose corners lie thousands of pixels off the view shows the same ground as one cut just
// past the view along the same edges.
TEST(WorldPainter, TheGroundsMarksStayWithinTheWorldAndItsFarCornersChangeNothingOnTheView) {
  const auto ground = [](std::array<Point, 4> quad, bool marks) {
    GroundLayer layer = fieldWith({}).ground;
    layer.hills.clear();
    layer.quad = quad;
    layer.decoration = {};
    if (marks) {
      // A patch, a pebble and a tuft astride the world's left edge, and a hole on it.
      layer.decoration.patches.push_back({{300, 420}, 90, false});
      layer.decoration.pebbles.push_back({{322, 520}, 6});
      layer.decoration.tufts.push_back({{300, 600}, 2});
      layer.holes.push_back({{330, 470}, 40, 16});
    }
    QImage image(static_cast<int>(kView.w), static_cast<int>(kView.h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Hd2dPainter::paintGroundPlane(p, layer);
    return image;
  };
  // A room-sized world in the view, its left edge slanting from (340, 260) to (280, 700).
  const std::array<Point, 4> room{Point{340, 260}, Point{940, 260}, Point{1000, 700}, Point{280, 700}};
  const QImage bare = ground(room, false);
  const QImage marked = ground(room, true);
  // Left of the edge, past the outline's pen and its rim, the marks change nothing.
  for (int y = 300; y < 700; y += 7)
    for (int x = 150; x < 340 - 60 * (y - 260) / 440 - 4; ++x)
      ASSERT_EQ(bare.pixel(x, y), marked.pixel(x, y)) << x << "," << y;
  EXPECT_GT(pixelsApart(bare, marked, 0), 1000) << "the marks are drawn inside";

  // The same edges, through (340, 260) and (280, 700) and their mirror, reaching 12000 rows down.
  const auto along = [](double y) { return 340 - 60 * (y - 260) / 440; };
  const std::array<Point, 4> far{Point{along(260), 260}, Point{1280 - along(260), 260},
                                 Point{1280 - along(12000), 12000}, Point{along(12000), 12000}};
  const std::array<Point, 4> cut{Point{along(260), 260}, Point{1280 - along(260), 260}, Point{1280 - along(730), 730},
                                 Point{along(730), 730}};
  EXPECT_EQ(pixelsApart(ground(far, true), ground(cut, true), 2), 0);
}

// The ground's pebbles and tufts and the people walking about are laid from little pictures kept of
// them: wherever they fall within a pixel and whatever their size, the picture stays within a few
// levels of their shapes drawn straight, at one device pixel a view pixel and at two. A mark laid a
// pixel off, or cut short by its picture's edge, is tens of levels off along its rim.
TEST(WorldPainter, StampedMarksAndPeopleLieWithinAFewLevelsOfTheirShapesDrawnStraight) {
  WorldFrame marks = fieldWith({});
  for (int k = 0; k < 40; ++k) {
    const double scale = 0.3 + 0.07 * k;
    marks.ground.decoration.pebbles.push_back({{70.0 + 29.37 * k, 300.0 + 9.13 * k}, 2.4 * scale + 1.3});
    marks.ground.decoration.tufts.push_back({{90.0 + 28.71 * k, 330.0 + 9.41 * k}, scale});
  }
  std::vector<FrameEntity> people;
  for (int k = 0; k < 6; ++k) {
    people.push_back(
        standing("npc", {200.0 + 170.3 * k, 420.0 + 40.77 * k}, kPersonWidth, kPersonHeight, 0.6 + 0.23 * k));
    people.back().facing = {k % 2 == 0 ? 1.0 : -0.6, 0.8};
  }
  people[2].emote = "Well met!";
  people.push_back(standing("ghost", {1100.37, 610.61}, kPersonWidth, kPersonHeight, 1.17));
  const struct {
    const char* what;
    WorldFrame frame;
    // The most pixels of a view a thousand more than 2 and 24 levels apart, and the most pixels more
    // than `far` levels apart: a figure laid a pixel off shows thousands along its rim.
    int overTwo;
    int overTwentyFour;
    int far;
    int farPixels;
  } cases[] = {
      {"the ground's marks", marks, 2, 0, 16, 0},
      {"people", fieldWith(people), 40, 1, 64, 60},
  };
  for (const auto& each : cases) {
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(each.what) + " at " + std::to_string(ratio));
      Hd2dPainter kept;
      kept.update(each.frame, ratio);
      QImage straight(static_cast<int>(kView.w * ratio), static_cast<int>(kView.h * ratio),
                      QImage::Format_ARGB32_Premultiplied);
      straight.setDevicePixelRatio(ratio);
      straight.fill(Qt::black);
      QPainter p(&straight);
      EmoteTexts texts;
      Hd2dPainter::paintFrame(p, each.frame, texts);
      p.end();
      const QImage laid = shownAt(kept, ratio);
      const int thousandths = static_cast<int>(kView.w * kView.h * ratio * ratio / 1000);
      EXPECT_LE(pixelsApart(laid, straight, 2), each.overTwo * thousandths);
      EXPECT_LE(pixelsApart(laid, straight, 24), each.overTwentyFour * thousandths);
      EXPECT_LE(pixelsApart(laid, straight, each.far), each.farPixels);
    }
  }
}

// A person walking about a still player is stamped from a picture of their look at about their
// scale: walking along one depth, they are drawn once; walking toward the camera, once a step of
// their scale, a 128th of its logarithm.
TEST(WorldPainter, APersonWalkingAboutIsDrawnAgainOnlyWhenTheirScaleTakesAStep) {
  const struct {
    const char* what;
    Point step;
    double grow;
    std::int64_t most;
  } walks[] = {
      {"along one depth", {7.3, 0.0}, 0.0, 0},
      {"toward the camera", {0.4, 3.1}, 0.004, 12},
  };
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.what);
    Hd2dPainter kept;
    std::int64_t first = 0;
    for (int step = 0; step < 20; ++step) {
      // The player stands drawn straight; only the person is stamped.
      std::vector<FrameEntity> things{standing("player", {640, 660}, kPersonWidth, kPlayerHeight, 1.3)};
      things.push_back(standing("npc", {100.0 + walk.step.x * step, 390.4 + walk.step.y * step}, kPersonWidth,
                                kPersonHeight, 0.85 + walk.grow * step));
      kept.update(fieldWith(things));
      if (step == 0) first = kept.thingDraws();
    }
    EXPECT_LE(kept.thingDraws() - first, walk.most);
  }
}

TEST(WorldPainter, AFrameThatMovesTheGroundOrEveryThingRedrawsTheWholePicture) {
  Hd2dPainter kept;
  const QRegion whole(QRect(0, 0, static_cast<int>(kView.w), static_cast<int>(kView.h)));
  EXPECT_EQ(kept.update(fieldWith(grove())).changed, whole);
  // The player steps: the hills slide.
  EXPECT_EQ(kept.update(fieldWith(grove(), 4)).changed, whole);
  // Every thing shifts by a pixel, the ground as it was: each piece would be most of the view.
  std::vector<FrameEntity> shifted = grove();
  for (FrameEntity& thing : shifted) thing.foot.x += 1;
  const Hd2dPainter::Redrawn redrawn = kept.update(fieldWith(shifted, 4));
  EXPECT_FALSE(redrawn.backdrop);
  EXPECT_EQ(redrawn.changed, whole);
  // Nothing moves: nothing is drawn.
  const Hd2dPainter::Redrawn still = kept.update(fieldWith(shifted, 4));
  EXPECT_FALSE(still.picture);
  EXPECT_TRUE(still.changed.isEmpty());
}

}  // namespace
}  // namespace zv::world
