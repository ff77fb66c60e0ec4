#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "screens/world/painting/world_object_render.h"
#include "world/world_frame.h"

class QPainter;

// The world view's painter: a tilted, perspective ground under a sky, in the manner of a painted
// diorama. It draws a worked-out frame back to front — the sky with the sun or the moon and stars,
// the hill rows, the world's ground with its decoration, holes, collision marks and walk path, the
// standing things far to near, the dust and the shading — and keeps what it drew: the picture under
// the dust is drawn again only when the frame's ground or standing things changed, and when only
// some standing things moved (people walking about a still player) only round them, so a world where
// only the dust drifts costs a few small blits a frame; the sky and the hills are kept apart too, so
// a walk toward or away from them draws only the ground plane again. Every thing but the people is
// stamped from a picture of its own, kept while the ground holds still, so people walking past a
// grove draw none of its shapes again. While the player walks, a still thing is stamped from a
// picture of it drawn when it came into view, scaled smoothly by the little its depth changed since
// and laid on the nearest device pixel, and drawn again once its depth has changed by a step; the
// first frame the ground holds still again is drawn exactly; so are the rows of hills, laid from
// strips of them while the player walks sideways. While the player walks, the ground goes straight
// onto the picture. The ground's pebbles and tufts, and the people but the player, are stamped from
// little pictures of what they look like, kept for their size and place within a pixel or for
// their step of scale. It is a plain class owned by its view.
namespace zv::world {

class GroundMarkStamps;

class Hd2dPainter {
 public:
  // What one `update` had to draw again.
  struct Redrawn {
    bool backdrop = false;
    bool picture = false;
    // The view pixels in which the picture changed: all of it when it was drawn whole, else only
    // round the standing things that moved, appeared or went.
    QRegion changed;
  };

  Hd2dPainter();
  Hd2dPainter(const Hd2dPainter&) = delete;  // its pictures are tens of megabytes
  Hd2dPainter& operator=(const Hd2dPainter&) = delete;
  ~Hd2dPainter();

  // Brings the picture under the dust up to `frame`, at `devicePixelRatio` device pixels a view pixel.
  Redrawn update(WorldFrame frame, double devicePixelRatio = 1.0);
  // Draws the last frame brought up: its picture (only `exposed` of it), then the dust.
  void paint(QPainter& painter, const QRegion& exposed) const;
  // The view pixels that the dust covered in the frame before the last update and covers now: all
  // that changes on the view while nothing but the dust moves.
  QRegion dustRegion() const;
  bool hasFrame() const { return _frame.has_value(); }
  const WorldFrame* frame() const { return _frame ? &*_frame : nullptr; }

  // How often each layer was drawn, for the views' suites and the benchmark.
  std::int64_t skyDraws() const { return _skyDraws; }
  std::int64_t backdropDraws() const { return _backdropDraws; }
  std::int64_t pictureDraws() const { return _pictureDraws; }
  // How many standing things the painter keeps a finished picture of.
  std::size_t keptPictures() const { return _sprites.size(); }
  // How many times a standing thing's shapes were drawn onto a picture of their own.
  std::int64_t thingDraws() const { return _thingDraws; }
  // Whether the last picture stamps a thing smoothly scaled or moved to the device pixels' grid, as
  // only a frame of a walk does.
  bool approximate() const { return _approximate; }

  // While the player walks, a still thing's picture serves the depth scales within one step of
  // the scale it was drawn at: a 32nd of the scale's logarithm, about 3 %.
  static constexpr double kWalkScaleSteps = 32.0;
  // How far ahead, in steps, a thing whose scale changes is drawn: most of a step, short of one.
  static constexpr double kWalkLead = 0.9;

  // Draws a frame in one pass straight onto `painter`, keeping nothing: the picture of `update`
  // and `paint`, but for the dust, which is drawn white under the shading, and for the rims of the
  // things that stand still and the ground's pebbles and tufts, each drawn there straight onto what
  // lies under it instead of stamped.
  static void paintFrame(QPainter& painter, const WorldFrame& frame, EmoteTexts& texts);
  static void paintSky(QPainter& painter, const SkyLayer& sky);
  static void paintGround(QPainter& painter, const GroundLayer& ground);
  // The ground without the hills along its horizon.
  static void paintGroundPlane(QPainter& painter, const GroundLayer& ground);
  static void paintShading(QPainter& painter, Size view, double horizonY);

 private:
  // Gives `image` the view's size in device pixels and `format`, keeping its pixels when it has
  // them already.
  static void prepareImage(QImage& image, Size view, double devicePixelRatio, QImage::Format format);
  // The sky, the backdrop and the picture cover every pixel: kept without alpha, the picture is laid
  // on the window as a straight copy of its rows instead of blended over what lies there.
  static constexpr QImage::Format kOpaque = QImage::Format_RGB32;
  static void clearTo(QPainter& painter, const QImage& image, const QColor& color);
  // The ground plane, its pebbles and tufts stamped from `marks` when there are any.
  static void paintGroundPlaneWith(QPainter& painter, const GroundLayer& ground, GroundMarkStamps* marks);
  // Draws the sky's top `skyRows` device rows and the ground plane over them onto `image`.
  void drawBackdropOnto(QImage& image, const GroundLayer& ground, int skyRows);
  // Copies the top `rows` device rows of `image`, a picture of the painter's size, over its own.
  static void copyRows(QPainter& painter, const QImage& image, int rows);
  // Lays the rows of hills on the sky, each from a strip of it kept while the row keeps its shape:
  // at the row's place exactly, or while `walking` wherever the strip kept stands nearest to it.
  // True when some row lies up to half a device pixel from its place.
  bool layHills(QPainter& painter, Size view, const std::vector<HillRow>& hills, bool walking);
  // Where the picture differs between the kept frame's standing things and `entities`, when only
  // they changed; nothing when the picture had better be drawn whole.
  std::optional<QRegion> movedArea(const std::vector<FrameEntity>& entities);
  // The picture drawn whole over the backdrop, or, with `skyRows`, over the sky's rows and the
  // ground plane drawn straight onto it.
  void drawPictureWhole(const WorldFrame& frame, std::optional<int> skyRows = std::nullopt);
  void drawPictureIn(const WorldFrame& frame, const QRegion& area);

  // A standing thing that does not walk, drawn once on a picture of its own at `at` (view pixels,
  // on the device pixels' grid) and stamped there for as long as it stands unchanged: people walking
  // past a bush or a house draw none of their shapes again.
  struct Sprite {
    QImage image;
    QPointF at;
  };
  struct EntityHash {
    std::size_t operator()(const FrameEntity& entity) const;
  };
  // The kept pictures at most, for a zone crowded with large things.
  static constexpr std::int64_t kSpriteBudgetBytes = std::int64_t{64} << 20;

  // Whether `entity` is drawn through a picture of its own: all but the player, the people and the
  // kind that draws nothing.
  static bool isStamped(const FrameEntity& entity);
  // The people but the player, who are stamped from pictures of what they look like.
  static bool isPerson(const FrameEntity& entity);
  // Stamps a person from a picture of what they look like within a step of their scale, scaled
  // smoothly by the little between and laid where their foot falls: people walk at the same few
  // scales and looks, so a walk about a still player lays copies instead of drawing them again.
  void stampPerson(QPainter& painter, const FrameEntity& entity);
  // Draws `entity` on the top left `pixels` of `image` (cleared first), its top left corner at `at`.
  void drawSprite(QImage& image, QSize pixels, QPointF at, const FrameEntity& entity);
  // Draws one standing thing onto a layer of the picture: a person straight, any other thing
  // stamped from a picture of its own, which is kept while the ground stands still.
  void drawStanding(QPainter& painter, const FrameEntity& entity);
  // Stamps a still thing while the player walks, from the picture of what it looks like at about
  // its depth scale; false, with nothing drawn, when there is none and none can be kept.
  bool stampWalking(QPainter& painter, const FrameEntity& entity);
  // Lets go of the pictures kept for the walk that the last picture did not stamp.
  void forgetWalkSpritesUnstamped();
  // Lets go of the kept pictures of all but `entities`.
  void forgetSpritesBut(const std::vector<FrameEntity>& entities);

  std::optional<WorldFrame> _frame;
  double _devicePixelRatio = 1.0;
  // The sky alone; the sky with the hills; the sky and the ground; and over them the standing
  // things and the shading.
  QImage _bareSky;
  QImage _sky;
  QImage _backdrop;
  // Whether the backdrop lags behind the picture: while the player walks the ground is drawn
  // straight onto the picture, and the backdrop again only once a frame is drawn over it.
  bool _backdropStale = false;
  QImage _picture;
  QImage _shading;
  // Where the picture is drawn again round what moved, before that part is copied into it.
  QImage _scratch;
  std::vector<QRect> _previousDust;
  std::unordered_map<FrameEntity, Sprite, EntityHash> _sprites;
  std::int64_t _spriteBytes = 0;
  // The people's pictures, under what they look like (the step of their scale for their scale),
  // each at its corner's offset from the foot, in view pixels: a 128th of the scale's logarithm a step.
  static constexpr double kPersonScaleSteps = 128.0;
  static constexpr std::int64_t kPeopleBudgetBytes = std::int64_t{16} << 20;
  std::unordered_map<FrameEntity, Sprite, EntityHash> _people;
  std::int64_t _peopleBytes = 0;
  bool _keepSprites = false;
  // A still thing's picture while the player walks, under what the thing looks like (its foot at
  // the view's origin, its scale the step's number): the things that look alike at one depth share it.
  struct WalkSprite {
    QImage image;
    // Where the thing's foot falls on it, in view pixels from its top left corner.
    Point foot;
    double scale = 1.0;
    // The picture that stamped it last.
    std::int64_t stampedBy = 0;
  };
  std::unordered_map<FrameEntity, WalkSprite, EntityHash> _walkSprites;
  std::int64_t _walkSpriteBytes = 0;
  bool _walking = false;
  bool _approximate = false;
  std::int64_t _thingDraws = 0;
  // One row of hills drawn along a strip a little wider than the view, its humps starting `phase`
  // view pixels (less than a device pixel) into it; the strip's top edge lies on the device grid.
  struct HillStrip {
    HillRow row;
    double width = 0.0;
    double phase = 0.0;
    double top = 0.0;
    QImage image;
  };
  std::vector<HillStrip> _hillStrips;
  bool _skyApproximate = false;
  // The pebbles and tufts of the ground, each laid from a little picture of its own.
  std::unique_ptr<GroundMarkStamps> _marks;
  // While the picture is drawn again round what moved, that area: a thing's kept picture is laid
  // only there.
  const QRegion* _stampedWithin = nullptr;
  // Where the pictures of things that are not kept are drawn, each in its top left corner.
  QImage _loose;
  EmoteTexts _texts;
  std::int64_t _skyDraws = 0;
  std::int64_t _backdropDraws = 0;
  std::int64_t _pictureDraws = 0;
};

}  // namespace zv::world
