#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"

#include "widgets/painting/backdrop_picture.h"

namespace zv {

class FrameTicker;
class GameState;
class ZephynPhaseIndicator;

// What kind of match the status panel speaks of; each host picks its own.
enum class GameStatusMode { playerVsAi, multiplayer, aiVsAi, storyMode };

inline constexpr auto kGameStatusModeTable =
    makeEnumTable<GameStatusMode, 4>("GameStatusMode", {{{GameStatusMode::playerVsAi, "playerVsAi"},
                                                         {GameStatusMode::multiplayer, "multiplayer"},
                                                         {GameStatusMode::aiVsAi, "aiVsAi"},
                                                         {GameStatusMode::storyMode, "storyMode"}}});

// What the panel is built from; the host sets it again at each notification of the controller.
struct GameStatusInputs {
  const GameState* gameState = nullptr;
  GameStatusMode mode = GameStatusMode::playerVsAi;
  // The local person's side; none for a spectator.
  std::optional<Player> humanPlayer{};
  // Shrinks every text, icon and gap (never below its floor); above 1 changes nothing.
  double scale = 1.0;
  // Leaves the cycle out of the turn line.
  bool compact = false;
};

// How a chip of the panel looks: its icon (none when empty), text and colours.
struct GameStatusChip {
  std::string_view icon;
  QString text;
  QColor fill;
  QColor border;
  QColor ink;

  bool operator==(const GameStatusChip&) const = default;
};

// The sizes of the panel's parts at a size factor (base × factor, between a floor and the base).
struct GameStatusMetrics {
  double turnText = 16;
  double cycleText = 12;
  double separatorSpace = 8;
  double sectionGap = 10;
  double chipGap = 8;
  double chipText = 12;
  double storyText = 11;
  double chipIcon = 14;
  double iconGap = 6;
  double chipPaddingY = 6;
  double phaseChipPaddingX = 12;
  double chipPaddingX = 10;

  static GameStatusMetrics at(double scale);
};

// The compact status block at the top of every host's action panel: the turn and cycle line, the
// Sun/Moon bar, a chip naming the phase, and a line for the kind of match (whose turn, spectating,
// story). It reads the match only and offers no controls.
class GameStatusPanel final : public QWidget {
 public:
  GameStatusPanel(FrameTicker& frames, GameStatusInputs inputs, QWidget* parent = nullptr);

  void setInputs(GameStatusInputs inputs);
  const GameStatusInputs& inputs() const { return _inputs; }

  // --- What the panel shows ---
  // "TURN 7 · CYCLE 2", or "TURN 7" when compact.
  QString turnLineText() const;
  bool isSun() const;
  bool isOwnTurn() const;
  GameStatusChip phaseChip() const;
  // The line for the kind of match; empty (nothing drawn) for the turn chip once the match is over.
  GameStatusChip modeChip() const;
  ZephynPhaseIndicator* phaseIndicator() const { return _indicator; }

  // The phase's value name spaced at its capitals and upper-cased: "DRAW PHASE".
  static QString _formatPhase(GamePhase phase);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Rows {
    double turnLine = 0;
    double indicatorTop = 0;
    double indicatorHeight = 0;
    double phaseChipTop = 0;
    double chipHeight = 0;
    double modeTop = 0;
    double modeHeight = 0;
    double height = 0;
  };
  Rows rows() const;
  void relayout();
  void paintChip(class QPainter& painter, const QRectF& box, const GameStatusChip& chip, double textSize,
                 double paddingX, bool gradient) const;
  void paintFace(class QPainter& painter) const;
  // What the panel's own picture shows (its Sun/Moon bar paints itself).
  struct Shown {
    QString turnLine;
    GameStatusChip phase;
    GameStatusChip mode;
    double scale = 1;
    bool story = false;
    double indicatorHeight = 0;

    bool operator==(const Shown&) const = default;
  };
  Shown shown() const;

  GameStatusInputs _inputs;
  ZephynPhaseIndicator* _indicator;
  // Repainted with the same face over the same pixels, the panel copies its last picture.
  ShownPicture<Shown> _picture;
};

}  // namespace zv
