#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <tuple>

#include "widgets/painting/backdrop_picture.h"

namespace zv {

class FrameTicker;
class PlayerState;
class PulsingGlowBox;

// How a Flow display of a given box lays itself out.
enum class FlowDisplayForm { singleLine, headerOnly, full };

struct FlowDisplayMetrics {
  // Narrower than 150: smaller header, no "Flow" and "Gold" words.
  bool compact = false;
  // (W − 16) / (maximum Flow + 1), between 12 and 18.
  double chipSize = 12;
  FlowDisplayForm form = FlowDisplayForm::full;
  // The header's text and icon size.
  double headerSize = 11;
  double marginX = 6;
  double marginY = 3;

  // For a box of width `width` and height `height` (unset: unbounded).
  static FlowDisplayMetrics of(double width, std::optional<double> height, int maxFlow);
};

// The chips' look: a chip of 14 px or more carries a bolt; its border is 2 px above 14, else 1.
bool flowChipHasBolt(double size);
double flowChipBorderWidth(double size);

// One player's Flow in the player panel column: "<Flow>/<maximum>" with a chip per point of
// maximum Flow, lit for each point available, and, on the viewer's own side, the gold. It only
// reads its player, afresh at each paint; repainted with the same figures over the same pixels,
// it copies its last picture.
class FlowDisplay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCompactWidth = 150;
  static constexpr double kChipGap = 2;
  static constexpr QRgb kGold = 0xFFFFD700;
  static constexpr QRgb kEmptyChip = 0xFF424242;
  static constexpr QRgb kEmptyChipBorder = 0xFF757575;

  // The player outlives the display.
  FlowDisplay(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight, QWidget* parent = nullptr);

  // The display inside its tutorial glow box, which pulses while `highlight` holds; the box is
  // made a child of `parent` and is what the host places.
  static PulsingGlowBox* wrapped(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight,
                                 FrameTicker& frames, QWidget* parent);

  void setInputs(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight);

  // Red #FFEF5350 for player 2, blue #FF42A5F5 for player 1.
  QColor accent() const;
  QColor background() const;
  // "<Flow>/<maximum Flow>", both as they are.
  QString flowText() const;
  // The gold shows on the own side only, and only above 0.
  bool showsGold() const;
  // "⚡<Flow>/<maximum>", and "  🪙<gold>" when the gold shows.
  QString singleLineText() const;
  FlowDisplayMetrics metrics() const;
  int chipCount() const;
  int litChipCount() const;
  bool highlight() const { return _highlight; }
  bool isOpponent() const { return _isOpponent; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintFace(QPainter& painter) const;
  void paintHeader(QPainter& painter, const QRectF& row, const FlowDisplayMetrics& metrics) const;
  double headerWidth(const FlowDisplayMetrics& metrics) const;
  void paintChips(QPainter& painter, const QRectF& area, const FlowDisplayMetrics& metrics) const;
  // Everything of the player and the inputs that the picture shows.
  using Shown = std::tuple<int, int, int, bool, bool>;
  Shown shown() const;

  const PlayerState* _player;
  bool _isOpponent;
  bool _isPlayer2;
  bool _highlight;
  ShownPicture<Shown> _picture;
};

}  // namespace zv
