#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

#include "game/ai/ai_personality.h"
#include "widgets/box_shadow_layer.h"

class QSvgRenderer;

namespace zv {

class Scheduler;

// A computer opponent's portrait picture: its image (a vector image when the path ends in ".svg",
// case-sensitive, else a raster one) cover-fitted, or the colour tile with the character's initial
// when there is no path or the image cannot be read. A debug build whose developer checkout holds
// its own copy of the image shows that copy once it has been found, looked for on the scheduler so
// building the picture never waits on the disk. A path from the personality file stays inside the
// assets and the checkout; one that would leave them gives the colour tile.
class PortraitPicture final : public QWidget {
  Q_OBJECT

 public:
  enum class Source { colorFallback, assetImage, assetVector, fileImage, fileVector };

  // The asset path of a portrait path: as it stands when it begins with "assets/", else with that
  // prefix added.
  static std::string assetPathFor(std::string_view portraitPath);
  static bool isVectorPath(std::string_view portraitPath) { return portraitPath.ends_with(".svg"); }

  PortraitPicture(std::string_view portraitPath, std::string_view characterName, QColor primary, QColor accent,
                  double cornerRadius, Scheduler& scheduler, QWidget* parent = nullptr);
  ~PortraitPicture() override;

  Source source() const { return _source; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showRaster(QImage image, Source source);
  void showVector(std::unique_ptr<QSvgRenderer> vector, Source source);
  void showFallback();

  QString _initial;
  QColor _primary;
  QColor _accent;
  double _cornerRadius;
  Source _source = Source::colorFallback;
  QImage _raster;
  std::unique_ptr<QSvgRenderer> _vector;
  // The vector image drawn once at the picture's size.
  QImage _vectorFrame;
};

// The square portrait of a computer opponent's character, `size` on each side: its picture (with
// the TEMP ribbon over temporary art) or, without a personality, a robot placeholder. With a frame
// the picture sits inside a border of the character's primary colour with a soft glow of it.
class AICharacterPortrait final : public QWidget {
  Q_OBJECT

 public:
  AICharacterPortrait(AIPersonalityRef personality, double size, bool showFrame, Scheduler& scheduler,
                      QWidget* parent = nullptr);
  ~AICharacterPortrait() override;

  const AIPersonalityRef& personality() const { return _personality; }
  bool showsFrame() const { return _showFrame; }
  // Null for the placeholder.
  PortraitPicture* picture() const { return _picture; }
  // The primary and accent colours the portrait reads from the character (grey when unreadable).
  QColor primary() const { return _primary; }
  QColor accent() const { return _accent; }
  // The glow's layer; null without a frame or a parent.
  BoxShadowLayer* glowLayer() const { return _glow; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateGlow();

  AIPersonalityRef _personality;
  double _size;
  bool _showFrame;
  QColor _primary;
  QColor _accent;
  PortraitPicture* _picture = nullptr;
  QPointer<BoxShadowLayer> _glow;
};

}  // namespace zv
