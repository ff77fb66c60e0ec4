#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "world/world_frame.h"

class QPainter;

// How each standing thing of the world view is drawn from its render kind: a flat, upright figure of
// simple painted shapes standing on its foot point, over its shadow. The people and the player are
// figures with a head, the interactables' markers glow, and everything else is drawn by the object
// catalogue of `paintObject`.
namespace zv::world {

// The emote bubbles' texts, laid out once per text and size and kept by the painter that draws them.
class EmoteTexts {
 public:
  // The emote's text as laid out at `pixelSize`, bold.
  const QStaticText& text(const QString& emote, int pixelSize);
  static QFont font(int pixelSize);

 private:
  std::map<std::pair<QString, int>, QStaticText> _texts;
};

// The kind that draws nothing at all, not even a shadow: an invisible wall still blocks and can be
// opened.
bool isTransparentObject(std::string_view kind);

// What a bubble shows for an emote: a musical note for "music", any other text as it stands.
QString emoteText(std::string_view emote);

// One object of `kind` standing on `foot`, `w` × `h` pixels (already scaled), in `color` where its
// kind takes a colour. A kind the catalogue does not know is a plain rounded block.
void paintObject(QPainter& painter, std::string_view kind, QPointF foot, const QColor& color, double w, double h);

// A speech bubble centred on `centre`, sized by `scale` kept within 0.6 … 1.4 so that it stays
// legible far and near.
void drawEmote(QPainter& painter, QPointF centre, std::string_view emote, double scale, EmoteTexts& texts);

// Where a standing thing can leave pixels: a box round its foot wide enough for the widest glow,
// canopy or ring of any kind, the shadow and the base below the foot, and the emote bubble with its
// text above the head. Empty for the kind that draws nothing.
QRectF entityBounds(const FrameEntity& entity, EmoteTexts& texts);

// While it lives, the plain shapes (boxes, discs, ellipses) of the things drawn on this thread that
// cannot reach `area` (view pixels) are passed over: the painter is left as drawing them would
// leave it, and no pixel of the area comes out other than in a drawing of them all.
class DrawnOnlyWithin {
 public:
  explicit DrawnOnlyWithin(const QRegion& area);
  DrawnOnlyWithin(const DrawnOnlyWithin&) = delete;
  DrawnOnlyWithin& operator=(const DrawnOnlyWithin&) = delete;
  ~DrawnOnlyWithin();

 private:
  const QRegion* _before;
};

// While it lives, every shape drawn on this thread is drawn, whatever area an outer
// `DrawnOnlyWithin` keeps the drawing to: for a picture kept beyond the drawing at hand.
class DrawnWhole {
 public:
  DrawnWhole();
  DrawnWhole(const DrawnWhole&) = delete;  // it restores the area of its own scope
  DrawnWhole& operator=(const DrawnWhole&) = delete;
  ~DrawnWhole();

 private:
  const QRegion* _before;
};

// One standing thing of a frame: its shadow, then its figure by kind — the player, a person or a
// ghost (with the ring when the player is near, the eye and the emote), an interactable's marker
// (brighter when the player is near), or an object.
void drawEntity(QPainter& painter, const FrameEntity& entity, EmoteTexts& texts);

}  // namespace zv::world
