/*
 * Stacks a portrait from three layers: the frame paints the background, a child widget shows the
 * avatar or the opponent's portrait, and a mouse-transparent overlay on top draws the rest from a
 * kept image. All of them work from the frame's look and the colours derived from it, so setLook
 * renews both before it lays out the picture, drops the overlay's image and updates the shadows.
 * The shadow layer depends on the frame's parent and is rebuilt whenever that changes.
 */
#include "widgets/player_portrait_frame.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

#include "services/qt/qt_text.h"
#include "widgets/ai_character_portrait.h"
#include "widgets/box_shadow_layer.h"

namespace zv {

namespace {

// The layers over the picture, drawn once per size and look and kept as a picture.
class FrameOverlay final : public QWidget {
 public:
  explicit FrameOverlay(PlayerPortraitFrame* frame) : QWidget(frame), _frame(frame) {
    setObjectName(QStringLiteral("portraitFrameOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

  // Dropping the image is what forces a redraw: paintEvent compares sizes only and would otherwise
  // keep showing the old look at an unchanged size.
  void invalidate() {
    _drawn = QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (_drawn.size() != pixels) {
      _drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      // Set before the painter opens, so paintOverlay can draw in widget units: a 100 by 140 frame
      // at ratio 1.5 fills an image of 150 by 210 pixels.
      _drawn.setDevicePixelRatio(ratio);
      _drawn.fill(Qt::transparent);
      QPainter layers(&_drawn);
      PlayerPortraitFramePainter::paintOverlay(layers, _frame->look(), _frame->colors());
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _drawn);
  }

 private:
  PlayerPortraitFrame* _frame;
  QImage _drawn;
};

}  // namespace

// The colours are computed from the member, as the parameter has been moved from by then. This
// relies on _look being declared before _colors.
PlayerPortraitFrame::PlayerPortraitFrame(PlayerPortraitFrameLook look, QWidget* avatar, Scheduler& scheduler,
                                         QWidget* parent)
    : QWidget(parent),
      _look(std::move(look)),
      _colors(PlayerPortraitFramePainter::colorsFor(_look)),
      _scheduler(scheduler),
      _avatar(avatar) {
  setObjectName(QStringLiteral("playerPortraitFrame"));
  const QSizeF size = PlayerPortraitFramePainter::frameSize(_look);
  setFixedSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
  setAccessibleName(PlayerPortraitFramePainter::nameOf(_look));
  if (_avatar != nullptr) {
    _avatar->setParent(this);
    // The frame gives the avatar its space, whatever size it was made with.
    _avatar->setMinimumSize(0, 0);
    _avatar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Needed because setParent hides a widget.
    _avatar->show();
  } else if (_look.personality) {
    _portrait = new AICharacterPortrait(_look.personality, PlayerPortraitFramePainter::kPortraitSize * _look.height,
                                        false, _scheduler, this);
  }
  // Has to exist before layoutPicture, which uses it without a null check.
  _overlay = new FrameOverlay(this);
  layoutPicture();
  updateShadows();
}

// The QPointer is null if the layer was already destroyed along with another widget, and deleting
// null does nothing.
PlayerPortraitFrame::~PlayerPortraitFrame() { delete _shadows; }

void PlayerPortraitFrame::setLook(PlayerPortraitFrameLook look) {
  // The same look keeps its picture: nothing of the frame repaints.
  if (look == _look) return;
  // Compared before _look is overwritten. A change in any other field keeps the running portrait.
  const bool newPortrait = look.personality != _look.personality || look.height != _look.height;
  _look = std::move(look);
  _colors = PlayerPortraitFramePainter::colorsFor(_look);
  const QSizeF size = PlayerPortraitFramePainter::frameSize(_look);
  setFixedSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
  setAccessibleName(PlayerPortraitFramePainter::nameOf(_look));
  if (newPortrait && _avatar == nullptr) {
    delete _portrait;
    _portrait = nullptr;
    if (_look.personality) {
      _portrait = new AICharacterPortrait(_look.personality, PlayerPortraitFramePainter::kPortraitSize * _look.height,
                                          false, _scheduler, this);
      // A child added to a parent that is already visible stays hidden until shown.
      _portrait->show();
    }
  }
  layoutPicture();
  static_cast<FrameOverlay*>(_overlay)->invalidate();
  updateShadows();
  update();
}

void PlayerPortraitFrame::layoutPicture() {
  const QRectF inner = PlayerPortraitFramePainter::innerRect(_look);
  if (_avatar != nullptr) {
    const QRect area = inner.toAlignedRect();
    _avatar->setGeometry(area);
    // The avatar keeps inside the frame's rounded corners.
    QPainterPath corners;
    const double r = PlayerPortraitFramePainter::kInnerCornerRadius;
    // The mask is in the avatar's own coordinates, and its area was widened to whole pixels: if
    // the inner rectangle starts at 3.5, the area starts at 3 and the rounded shape at 0.5.
    corners.addRoundedRect(QRectF(inner.topLeft() - area.topLeft(), inner.size()), r, r);
    _avatar->setMask(QRegion(corners.toFillPolygon().toPolygon()));
  }
  if (_portrait != nullptr) {
    const QPoint centre = inner.center().toPoint();
    _portrait->move(centre.x() - _portrait->width() / 2, centre.y() - _portrait->height() / 2);
  }
  _overlay->setGeometry(rect());
  // A portrait newly made by setLook starts on top of its siblings, so the overlay is lifted above
  // it again.
  _overlay->raise();
}

void PlayerPortraitFrame::updateShadows() {
  if (parentWidget() == nullptr) return;
  if (_shadows == nullptr) _shadows = new BoxShadowLayer(this);
  _shadows->setShadows(PlayerPortraitFramePainter::shadowsFor(_look, _colors),
                       PlayerPortraitFramePainter::kCornerRadius);
}

bool PlayerPortraitFrame::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // Deleting clears the QPointer, so updateShadows makes a new layer for the new parent, or none
    // if the frame has lost its parent.
    delete _shadows;
    updateShadows();
  }
  return QWidget::event(event);
}

void PlayerPortraitFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPicture();
}

void PlayerPortraitFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PlayerPortraitFramePainter::paintBackground(painter, _look, _colors);
  if (_avatar == nullptr && !_look.personality)
    PlayerPortraitFramePainter::paintHumanPlaceholder(painter, _look, _colors);
}

}  // namespace zv
