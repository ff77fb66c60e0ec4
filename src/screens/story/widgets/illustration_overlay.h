#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/story/stage/scene_layout.h"

class QSvgRenderer;

namespace zv {

class FrameTicker;

// A picture laid in front of the story scene: the scene darkened, the illustration in a framed
// box at its position with an optional caption under it. A change of picture fades over 500 ms
// ("slide" also rises from a tenth of the screen below on an ease-out curve), or happens at once
// for "none". A raster picture that cannot be read shows an "Image not found:" box instead. It lets
// the pointer through to the dialogue above it, and fills its parent.
class IllustrationOverlay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kTransitionMs = 500;
  static constexpr int kMargin = 32;
  static constexpr int kCaptionGap = 12;
  static constexpr QSize kMissingSize{300, 200};

  // One illustration as drawn now.
  struct Shown {
    std::string key;
    double opacity = 1.0;
    double offsetY = 0;
    bool isSvg = false;
    bool missing = false;
    QRectF frame;
    QRectF caption;
    QString captionText;
    // What the box says in place of a picture that could not be read.
    QString notFoundText;
  };

  explicit IllustrationOverlay(FrameTicker& frames, QWidget* parent = nullptr);
  IllustrationOverlay(const IllustrationOverlay&) = delete;  // its frame callback points at it
  IllustrationOverlay& operator=(const IllustrationOverlay&) = delete;
  ~IllustrationOverlay() override;

  // What the story asks to show; content only while `visible` with a path, keyed by the path.
  void setIllustration(std::optional<std::string> illustrationPath, std::optional<std::string> caption,
                       std::string position, double scale, std::string transition, bool visible);

  // "empty" when nothing is shown.
  const std::string& shownKey() const { return _key; }
  // Bottom to top; leaving pictures first.
  std::vector<Shown> shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Content;

  Shown lookOf(const Content& content) const;
  void layOut(Content& content) const;
  void paintContent(QPainter& painter, Content& content);
  void dropFinished();

  FrameTicker& _frames;
  std::string _key = "empty";
  std::vector<std::unique_ptr<Content>> _contents;
  Subscription _frame;
};

}  // namespace zv
