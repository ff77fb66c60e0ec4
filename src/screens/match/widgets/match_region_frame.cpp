#include "screens/match/widgets/match_region_frame.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <utility>

#include "widgets/box_shadow_layer.h"
#include "widgets/painting/blur.h"

namespace zv {

namespace {

constexpr QRgb kTutorialGlowColor = 0xFF80DEEA;

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return color;
}

// Darkens the region beneath it and lets every pointer event through to it.
class RegionVeil final : public QWidget {
 public:
  explicit RegionVeil(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(Qt::black, MatchRegionFrame::kVeilOpacity));
  }
};

int strongestGlowReach() {
  static const int reach = BoxShadowLayer::reachOf(regionBorderGlow(Qt::white, 1.0));
  return reach;
}

}  // namespace

std::vector<BoxShadow> regionBorderGlow(const QColor& color, double v) {
  if (v <= 0) return {};
  return {
      BoxShadow{withOpacity(color, 0.7 * v), 8 * v, 20 * v},
      BoxShadow{withOpacity(color, 0.4 * v), 12 * v, 40 * v},
  };
}

std::vector<BoxShadow> tutorialPanelGlow(double u) {
  return {
      BoxShadow{withOpacity(QColor::fromRgba(kTutorialGlowColor), 0.35 + 0.45 * u), 3 + 6 * u, 18 + 14 * u},
      BoxShadow{withOpacity(Qt::white, 0.18 + 0.25 * u), 1 + 3 * u, 10 + 8 * u},
  };
}

MatchRegionFrame::MatchRegionFrame(const QString& key, QWidget* parent)
    : QWidget(parent),
      _frameColor(QColor::fromRgba(0xFFFFB300)),
      _veil(new RegionVeil(this)),
      _borderGlowLayer(new BoxShadowLayer(this)),
      _tutorialGlowLayer(new BoxShadowLayer(this)) {
  setObjectName(key);
  setAttribute(Qt::WA_OpaquePaintEvent);
  _veil->setObjectName(key + QStringLiteral("Veil"));
  _veil->hide();
  _borderGlowLayer->setObjectName(key + QStringLiteral("BorderGlow"));
  _tutorialGlowLayer->setObjectName(key + QStringLiteral("TutorialGlow"));
  // The layers follow the reach of their glows, but for the border glow's while it runs (see
  // `setBorderGlow`).
}

MatchRegionFrame::~MatchRegionFrame() {
  // The glows live among the frame's siblings; they go with it.
  delete _borderGlowLayer.data();
  delete _tutorialGlowLayer.data();
}

void MatchRegionFrame::setContent(QWidget* content) {
  if (content == _content) return;
  delete _content;
  _content = content;
  if (_content != nullptr) {
    _content->setParent(this);
    placeContent();
    _content->show();
  }
  _veil->raise();
}

void MatchRegionFrame::setContentTopInset(int inset) {
  if (inset == _contentTopInset) return;
  _contentTopInset = inset;
  placeContent();
}

void MatchRegionFrame::setFrameColor(const QColor& color) {
  if (color == _frameColor) return;
  _frameColor = color;
  update();
}

void MatchRegionFrame::setBorderGlow(const QColor& color, double v) {
  _glowValue = std::max(0.0, v);
  if (_borderGlowLayer == nullptr) return;
  // While the glow grows and fades its layer keeps the size of the strongest glow, so a frame
  // repaints the ring about the region: a layer resized at every frame repaints the whole region
  // beneath it, with everything over it, each time. A glow that has died out lets go of the size
  // once its layer is hidden.
  if (_glowValue > 0) _borderGlowLayer->keepReach(strongestGlowReach());
  _borderGlowLayer->setShadows(regionBorderGlow(color, _glowValue), 0);
  if (_glowValue <= 0) _borderGlowLayer->keepReach(0);
}

void MatchRegionFrame::prefetchBorderGlow(const QColor& color) const {
  // Steps fine enough that every quarter-pixel step of the blur and every pixel of the spread is met.
  constexpr int kSteps = 256;
  const QRectF box(0, 0, width(), height());
  for (int i = 1; i <= kSteps; ++i)
    for (const BoxShadow& shadow : regionBorderGlow(color, static_cast<double>(i) / kSteps))
      prefetchBoxShadow(box, 0, shadow);
}

void MatchRegionFrame::reserveBorderGlow() {
  if (_borderGlowLayer != nullptr) _borderGlowLayer->reservePicture(strongestGlowReach());
}

void MatchRegionFrame::setHighlight(RegionHighlight highlight) {
  if (highlight == _highlight) return;
  _highlight = highlight;
  _veil->setVisible(_highlight == RegionHighlight::veiled);
  _veil->raise();
  if (_tutorialGlowLayer != nullptr)
    _tutorialGlowLayer->setShadows(
        _highlight == RegionHighlight::glowing ? tutorialPanelGlow(_tutorialPulse) : std::vector<BoxShadow>{}, 0);
}

void MatchRegionFrame::setTutorialPulse(double u) {
  _tutorialPulse = std::clamp(u, 0.0, 1.0);
  if (_highlight == RegionHighlight::glowing && _tutorialGlowLayer != nullptr)
    _tutorialGlowLayer->setShadows(tutorialPanelGlow(_tutorialPulse), 0);
}

const std::vector<BoxShadow>& MatchRegionFrame::borderGlowShadows() const {
  static const std::vector<BoxShadow> kNone;
  return _borderGlowLayer != nullptr ? _borderGlowLayer->shadows() : kNone;
}

const std::vector<BoxShadow>& MatchRegionFrame::tutorialGlowShadows() const {
  static const std::vector<BoxShadow> kNone;
  return _tutorialGlowLayer != nullptr ? _tutorialGlowLayer->shadows() : kNone;
}

void MatchRegionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
  if (inside.isEmpty()) {
    painter.fillRect(rect(), _frameColor);
    return;
  }
  // The border's four strips and the dark inside, each pixel filled once: the panels the frames
  // hold are mostly see-through, and a second fill of a large region shows in every frame's time.
  for (const QRect& strip : QRegion(rect()).subtracted(QRegion(inside))) painter.fillRect(strip, _frameColor);
  painter.fillRect(inside, QColor::fromRgba(kBackground));
}

void MatchRegionFrame::resizeEvent(QResizeEvent*) {
  placeContent();
  _veil->setGeometry(rect());
}

void MatchRegionFrame::placeContent() {
  if (_content != nullptr)
    _content->setGeometry(rect().adjusted(kBorderWidth, kBorderWidth + _contentTopInset, -kBorderWidth, -kBorderWidth));
}

}  // namespace zv
