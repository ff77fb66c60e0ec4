#include "screens/world/painting/world_object_render.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zv::world {
namespace {

constexpr int kRenderSide = 400;

// One standing thing drawn alone on a clear picture.
QImage drawnAlone(const FrameEntity& entity) {
  QImage image(kRenderSide, kRenderSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  EmoteTexts texts;
  drawEntity(painter, entity, texts);
  painter.end();
  return image;
}

FrameEntity standingAt(std::string kind, double width, double height) {
  FrameEntity entity;
  entity.foot = {200, 300};
  entity.scale = 1.0;
  entity.width = width;
  entity.height = height;
  entity.color = 0xFF8A8F96;
  entity.kind = std::move(kind);
  return entity;
}

int alphaAt(const QImage& image, double x, double y) {
  return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
}

TEST(WorldObjectRender, TransparentDrawsNothingNotEvenAShadow) {
  EXPECT_TRUE(isTransparentObject("transparent"));
  EXPECT_FALSE(isTransparentObject("stone"));
  const QImage image = drawnAlone(standingAt("transparent", 80, 60));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), 0u) << x << "," << y;
}

TEST(WorldObjectRender, AStoneIsARoundedBlockOverItsShadow) {
  const QImage image = drawnAlone(standingAt("stone", 80, 60));
  // The block stands on the foot, opaque in its middle.
  EXPECT_EQ(alphaAt(image, 200, 300 - 30), 255);
  // Its shadow lies on the ground beside the foot, translucent.
  const int shadow = alphaAt(image, 200 + 0.5 * 80, 301);
  EXPECT_GT(shadow, 0);
  EXPECT_LT(shadow, 255);
  // Its top corners are rounded off.
  EXPECT_LT(alphaAt(image, 200 - 39.5, 300 - 59.5), alphaAt(image, 200, 300 - 58));
}

TEST(WorldObjectRender, AMarkersGlowGrowsFromTwentyFourToThirtySixOnceThePlayerIsNear) {
  FrameEntity marker = standingAt("signpost", 20, 60);
  marker.scale = 1.0;
  const double glowY = 300 - 0.55 * 60;
  const QImage far = drawnAlone(marker);
  marker.nearPlayer = true;
  const QImage near = drawnAlone(marker);
  // 30 pixels beside the glow's centre: outside 24, inside 36.
  EXPECT_EQ(alphaAt(far, 200 + 30, glowY), 0);
  EXPECT_GT(alphaAt(near, 200 + 30, glowY), 0);
  // Both glow within 20 pixels, the near one brighter.
  EXPECT_GT(alphaAt(near, 200 + 20, glowY), alphaAt(far, 200 + 20, glowY));
  // The glow scales with depth.
  marker.scale = 2.0;
  const QImage nearer = drawnAlone(marker);
  EXPECT_GT(alphaAt(nearer, 200 + 60, 300 - 0.55 * 120), 0);
}

TEST(WorldObjectRender, APersonFacingRightLooksFromItsHeadsRightSide) {
  FrameEntity person = standingAt("npc", kPersonWidth, kPersonHeight);
  person.isNpc = true;
  person.facing = {1, 0};
  const QImage image = drawnAlone(person);
  const double a = kPersonWidth;
  const double top = 300 - kPersonHeight;
  const QColor eye = image.pixelColor(static_cast<int>(200 + 0.28 * a), static_cast<int>(top + 0.45 * a + 0.05 * a));
  const QColor cheek = image.pixelColor(static_cast<int>(200 - 0.28 * a), static_cast<int>(top + 0.5 * a));
  EXPECT_LT(eye.lightness(), 110);
  EXPECT_GT(cheek.lightness(), 150);
  // Near the player a ring lies on the ground round the person's foot.
  const int beside = static_cast<int>(200 + 0.8 * a);
  EXPECT_EQ(qAlpha(image.pixel(beside, 300)), 0);
  person.nearPlayer = true;
  EXPECT_GT(qAlpha(drawnAlone(person).pixel(beside, 300)), 0);
}

TEST(WorldObjectRender, AnEmoteBubbleShowsANoteForMusicAndKeepsItsSizeWithinBounds) {
  EXPECT_EQ(emoteText("music"), QStringLiteral("\u266A"));
  EXPECT_EQ(emoteText("?"), QStringLiteral("?"));
  // Far away the bubble keeps 0.6 of its size, near it grows no more than 1.4 times.
  const auto bubbleWidth = [](double scale) {
    QImage image(kRenderSide, kRenderSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EmoteTexts texts;
    drawEmote(painter, QPointF(200, 200), "!", scale, texts);
    painter.end();
    int left = kRenderSide;
    int right = -1;
    for (int x = 0; x < kRenderSide; ++x)
      if (qAlpha(image.pixel(x, 200)) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    return right - left + 1;
  };
  EXPECT_EQ(bubbleWidth(0.1), bubbleWidth(0.6));
  EXPECT_EQ(bubbleWidth(3.0), bubbleWidth(1.4));
  EXPECT_LT(bubbleWidth(0.6), bubbleWidth(1.0));
  EXPECT_LT(bubbleWidth(1.0), bubbleWidth(1.4));
}

// Every kind at a few sizes and depths, with the ring, the near marker's glow and emotes: nothing it
// draws may fall outside its bounds, or a person walking past would leave a trail where the picture
// is drawn again only round what moved.
TEST(WorldObjectRender, EveryKindDrawsOnlyWithinItsBounds) {
  constexpr int kSide = 900;
  const std::vector<std::string> kinds{"tree",      "bush",   "house",  "chest", "chest_open",   "sign",    "fountain",
                                       "barrel",    "lamp",   "statue", "door",  "crate",        "bench",   "table",
                                       "bookshelf", "log",    "pillar", "stage", "counter",      "hearth",  "mushroom",
                                       "stone",     "player", "npc",    "ghost", "interactable", "crystal", "signpost"};
  struct Shape {
    double width;
    double height;
  };
  const Shape shapes[] = {{60, 120}, {160, 50}, {24, 200}, {38, 90}, {10, 10}, {280, 30}};
  EmoteTexts texts;
  for (const std::string& kind : kinds)
    for (const Shape shape : shapes)
      for (const double scale : {0.3, 1.0, 2.2})
        for (const bool near : {false, true})
          for (const char* emote : {"", "music", "Well met!"}) {
            const bool person = kind == "npc" || kind == "ghost" || kind == "player";
            const bool marker = kind == "interactable" || kind == "crystal" || kind == "signpost";
            // Only the people show the ring and emotes, and only they and the markers the near look.
            if ((near && !person && !marker) || (*emote != 0 && !person)) continue;
            FrameEntity entity = standingAt(kind, shape.width, shape.height);
            entity.foot = {kSide / 2.0, kSide * 0.7};
            entity.scale = scale;
            entity.nearPlayer = near;
            entity.isNpc = person && kind != "player";
            entity.facing = {0.6, 0.8};
            if (*emote != 0) entity.emote = emote;
            QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
              QPainter painter(&image);
              painter.setRenderHint(QPainter::Antialiasing);
              drawEntity(painter, entity, texts);
            }
            const QRect bounds = entityBounds(entity, texts).toAlignedRect();
            int outside = 0;
            for (int y = 0; y < kSide; ++y) {
              const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
              for (int x = 0; x < kSide; ++x)
                if (qAlpha(line[x]) != 0 && !bounds.contains(x, y)) ++outside;
            }
            EXPECT_EQ(outside, 0) << kind << " " << shape.width << "x" << shape.height << " at " << scale
                                  << (near ? " near" : "") << " emote '" << emote << "'";
          }
}

}  // namespace
}  // namespace zv::world
