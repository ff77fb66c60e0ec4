#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "screens/world/widgets/world_hud.h"
#include "widgets/tap_area.h"
#include "world/world_duels.h"

namespace zv::world {

// The panel's full-width "Continue".
class WorldDuelContinueButton final : public TapArea {
 public:
  static constexpr int kHeight = 44;

  explicit WorldDuelContinueButton(QColor accent, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _accent;
};

// A duel's result over the whole world: a dim that swallows every tap and, in its centre, the
// outcome in its colour (light green for a win, red for a loss), the experience, the level-up
// badge, the spoils, the level row with its bar, and "Continue". It shows what it was built with
// and keeps no state of its own.
class WorldDuelResultOverlay final : public QWidget, public HidesWorld {
 public:
  static constexpr int kBoxWidth = 360;
  static constexpr int kMargin = 24;
  static constexpr int kPadding = 24;
  static constexpr double kCornerRadius = 18;
  static constexpr double kBorderWidth = 1.6;
  static constexpr QRgb kBoxFill = 0xFF161320;
  static constexpr QRgb kDim = 0xB3000000;
  static constexpr QRgb kWinColor = 0xFF8BC34A;   // light green
  static constexpr QRgb kLossColor = 0xFFF44336;  // red
  static constexpr int kIconSize = 44;
  static constexpr int kTitlePixels = 26;
  static constexpr int kExpPixels = 18;
  static constexpr int kBarHeight = 8;
  // The mark of a spoil that has no icon of its own: a card.
  static constexpr const char* kCardMark = "🂠";

  // `level`, `exp` and `expToNext`: the duel level, the experience within it and what it needs.
  WorldDuelResultOverlay(DuelResult result, std::int64_t level, std::int64_t exp, std::int64_t expToNext,
                         std::function<void()> onContinue, QWidget* parent = nullptr);

  const DuelResult& result() const { return _result; }
  QColor outcomeColor() const;
  QString titleText() const;
  QString expText() const;
  // Empty without a new level.
  QString levelUpText() const;
  // One per spoil: the icon or the card mark, the label, and "  ×<count>" above one.
  std::vector<QString> lootLines() const;
  QString levelText() const;
  QString progressText() const;
  // exp / expToNext held to 0…1, 0 when the level needs nothing.
  double progress() const;
  // The centred box, in the overlay's pixels.
  QRectF boxRect() const;
  QRegion worldHidden() const override;
  WorldDuelContinueButton* continueButton() const { return _continue; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The box's height for its rows.
  double contentHeight() const;
  void layOut();

  DuelResult _result;
  std::int64_t _level;
  std::int64_t _exp;
  std::int64_t _expToNext;
  std::function<void()> _onContinue;
  WorldDuelContinueButton* _continue = nullptr;
};

}  // namespace zv::world
