#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/story/stage/scene_layout.h"

namespace zv {

class FrameTicker;

// One character standing on the story stage, drawn as a stand-in figure: a tall card tinted in the
// character's colour with its icon, name and [expression]. The speaker stands at full opacity and
// the others at 60 %, the change fading over 200 ms. The widget is the card grown by room for its
// glow, at the config's scale and shifted by its offset; it lets the pointer through.
class CharacterSprite final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kFadeMs = 200;
  static constexpr int kGlowRoom = 32;

  CharacterSprite(CharacterDisplayConfig config, FrameTicker& frames, QWidget* parent = nullptr);

  void setConfig(const CharacterDisplayConfig& config);
  const CharacterDisplayConfig& config() const { return _config; }
  QString shownName() const;
  QString shownExpression() const;
  double shownOpacity() const;
  // The card's size at the config's scale.
  QSize bodySize() const;
  // The card itself in the parent's coordinates.
  QRect bodyGeometry() const;
  // Stands the card with its bottom-left corner at `bottomLeft` of the parent, shifted by the offset.
  void standAt(QPointF bottomLeft);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameTicker& _frames;
  CharacterDisplayConfig _config;
  AnimationDriver _speaking;
  Subscription _frame;
};

}  // namespace zv
