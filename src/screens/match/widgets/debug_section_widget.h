#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "widgets/tap_area.h"

class QLabel;
class QScrollArea;

namespace zv {

class MatchGameplayState;
class GameState;

// The speed slider's 13 stops over 0..1 and the multiplier each stands for.
inline constexpr int kDebugSpeedDivisions = 12;

// A painted mini button of the section's header: orange while it has an action, grey and inert
// without one.
class MiniDebugButton final : public TapArea {
 public:
  MiniDebugButton(QString label, QWidget* parent = nullptr);

  void setAction(std::function<void()> action);
  bool hasAction() const { return static_cast<bool>(_action); }
  QColor fillColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  std::function<void()> _action;
};

// The animation speed on a 13-stop track: it shows the multiplier where it lies and lands a drag
// on a stop, writing the process-wide animation speed at every step.
class DebugSpeedSlider final : public QWidget {
 public:
  static constexpr int kHeight = 16;

  explicit DebugSpeedSlider(QWidget* parent = nullptr);

  // 0..1, from the animation speed now.
  double position() const;
  QSize sizeHint() const override { return {160, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void dragTo(double x);
  double trackLeft() const { return 8; }
  double trackWidth() const { return std::max(1.0, width() - 16.0); }
};

// The developer block of the action panel against the computer: draw a card and add one Flow for
// the human side, both sides' hand and deck counts, the animation speed, and a dump of what the
// pointer is over (a hovered hand card wins over a hovered cell).
class DebugSectionWidget final : public QWidget {
 public:
  static constexpr int kMaxHeight = 360;

  // The selection state outlives the section. Unset actions leave their buttons grey and inert.
  DebugSectionWidget(MatchGameplayState& gameplayState, std::function<void()> onDrawCard,
                     std::function<void()> onAddFlow, QWidget* parent = nullptr);
  ~DebugSectionWidget() override;

  // The host's rebuild at each notification: new actions, and the counts and dump read afresh.
  void refresh(std::function<void()> onDrawCard, std::function<void()> onAddFlow);

  MiniDebugButton* drawButton() const { return _draw; }
  MiniDebugButton* addFlowButton() const { return _addFlow; }
  DebugSpeedSlider* speedSlider() const { return _slider; }
  QString playerLineText() const;
  QString infoText() const;
  QString speedChipText() const;

  // m = 2^(5s − 4), clamped to the speed setting's range; whole powers are multiplied out.
  static double _sliderToMultiplier(double position);
  // The inverse, clamped to 0..1.
  static double _multiplierToSlider(double multiplier);
  static QColor _getSpeedColor(double multiplier);
  // "You: 5h 40d | AI: 6h 39d", the human side named "You".
  static std::string _buildPlayerStatsText(const GameState& state, Player humanPlayer);
  // The hovered card's block, else the hovered cell's (with the unit on it), else the hint. Outside
  // the developer build only what the human side may know is listed: its own and revealed traps,
  // and a unit only where the board shows one.
  static std::string _buildDebugInfo(const MatchGameplayState& gameplayState, bool showHidden);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _onAnimationConfigChanged();
  void readMatch();

  MatchGameplayState& _gameplayState;
  MiniDebugButton* _draw = nullptr;
  MiniDebugButton* _addFlow = nullptr;
  QLabel* _playerLine = nullptr;
  QWidget* _speedBlock = nullptr;
  QLabel* _speedChip = nullptr;
  DebugSpeedSlider* _slider = nullptr;
  QLabel* _info = nullptr;
  QScrollArea* _infoScroll = nullptr;
  Subscription _speedListener;
};

}  // namespace zv
