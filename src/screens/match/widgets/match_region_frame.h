#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "widgets/box_shadow_layer.h"
#include "widgets/painting/blur.h"

namespace zv {

// How a tutorial treats one region of the match screen: untouched, glowing as the region it points
// at, or veiled while another region is pointed at.
enum class RegionHighlight { none, glowing, veiled };

// One framed region of the match screen (info panel, board, player panel, hand or action panel): a
// dark box inside a 4 px border of the Sun or Moon colour, with the border glow of a shift around
// it, the tutorial's glow or veil, and the region's content inset within the border. The veil only
// darkens: every tap goes through to the content beneath.
class MatchRegionFrame final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBorderWidth = 4;
  static constexpr QRgb kBackground = 0xFF212121;
  static constexpr double kVeilOpacity = 0.55;

  // `key` names the frame ("infoPanel", "gameBoard", ...); the frame needs a parent, which also
  // holds its glows.
  MatchRegionFrame(const QString& key, QWidget* parent);
  ~MatchRegionFrame() override;

  // The content fills the frame inside its border; the frame takes ownership. A new content
  // replaces the old one, which is deleted.
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }
  // Keeps the top of the content that far below the border, clear of what stands over it there.
  void setContentTopInset(int inset);
  int contentTopInset() const { return _contentTopInset; }

  void setFrameColor(const QColor& color);
  QColor frameColor() const { return _frameColor; }
  // The shift's glow in `color` at strength v (0: none).
  void setBorderGlow(const QColor& color, double v);
  double borderGlow() const { return _glowValue; }
  // Has the sprites of the glow in `color` at every strength, at the frame's size, made ahead on
  // spare threads, so that the frames of its rise and fall only copy them.
  void prefetchBorderGlow(const QColor& color) const;
  // Has the picture of the strongest glow's layer made ahead, while the region is hidden.
  void reserveBorderGlow();

  void setHighlight(RegionHighlight highlight);
  RegionHighlight highlight() const { return _highlight; }
  // The tutorial glow's pulse u (0 to 1); drawn only while glowing.
  void setTutorialPulse(double u);

  // The veil over the region while another one is pointed at; hidden otherwise.
  QWidget* veil() const { return _veil; }
  const std::vector<BoxShadow>& borderGlowShadows() const;
  const std::vector<BoxShadow>& tutorialGlowShadows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeContent();

  QColor _frameColor;
  double _glowValue = 0;
  RegionHighlight _highlight = RegionHighlight::none;
  double _tutorialPulse = 0;
  QPointer<QWidget> _content;
  int _contentTopInset = 0;
  QWidget* _veil = nullptr;
  QPointer<BoxShadowLayer> _borderGlowLayer;
  QPointer<BoxShadowLayer> _tutorialGlowLayer;
};

// The shift glow's two shadows at strength v: none at 0.
std::vector<BoxShadow> regionBorderGlow(const QColor& color, double v);
// The tutorial glow's two shadows at pulse u.
std::vector<BoxShadow> tutorialPanelGlow(double u);

}  // namespace zv
