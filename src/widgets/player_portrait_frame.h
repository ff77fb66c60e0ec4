#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/box_shadow_layer.h"
#include "widgets/painting/player_portrait_frame_painter.h"

namespace zv {

class AICharacterPortrait;
class Scheduler;

// The framed portrait in a player panel: red for the local player's opponent and blue otherwise,
// tinted by a computer opponent's own colours. It shows the human's avatar when one is given, else
// a faint person for a human, else the opponent's portrait; over it the name and title, a "TURN"
// badge while that side acts and the side's label. Its glow lies beneath it among its siblings.
class PlayerPortraitFrame final : public QWidget {
  Q_OBJECT

 public:
  // The frame takes `avatar` (which may be null) as its child and shows it unchanged.
  PlayerPortraitFrame(PlayerPortraitFrameLook look, QWidget* avatar, Scheduler& scheduler, QWidget* parent = nullptr);
  ~PlayerPortraitFrame() override;

  const PlayerPortraitFrameLook& look() const { return _look; }
  const PortraitFrameColors& colors() const { return _colors; }
  // A new look; the opponent's portrait is built again only for another personality or height.
  void setLook(PlayerPortraitFrameLook look);

  QWidget* avatar() const { return _avatar; }
  // The opponent's portrait; null for a human side.
  AICharacterPortrait* portrait() const { return _portrait; }
  BoxShadowLayer* shadowLayer() const { return _shadows; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutPicture();
  void updateShadows();

  PlayerPortraitFrameLook _look;
  PortraitFrameColors _colors;
  Scheduler& _scheduler;
  QPointer<QWidget> _avatar;
  AICharacterPortrait* _portrait = nullptr;
  QWidget* _overlay = nullptr;
  QPointer<BoxShadowLayer> _shadows;
};

}  // namespace zv
