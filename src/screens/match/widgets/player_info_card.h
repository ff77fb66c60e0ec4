#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/broadcast.h"
#include "core/async/subscription.h"
#include "game/ai/ai_personality.h"
#include "game/core/models/unit_on_board.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/painting/whole_look.h"

namespace zv {

class AnimatedRelicIndicator;
class BoxShadowLayer;
class FrameTicker;
class PlayerPortraitFrame;
class PlayerState;

// What a player info card shows, all set by the player panel column at each rebuild.
struct PlayerInfoCardInputs {
  // The side shown; it outlives the card.
  const PlayerState* player = nullptr;
  bool isOpponent = false;
  bool isPlayer2 = false;
  // The scrap badge's tap; unset: the badge takes no tap.
  std::function<void()> onScrapTap;
  // The computer personality playing this side; none for a person.
  AIPersonalityRef personality;
  bool isCurrentTurn = false;
  // "P1" or "P2".
  std::string label;
  bool relicActive = false;
};

// The three forms of the card by its height.
enum class PlayerInfoCardForm { nameOnly, nameAndBar, portrait };

// Where the card's parts lie in a box of a given size.
struct PlayerInfoCardLayout {
  PlayerInfoCardForm form = PlayerInfoCardForm::portrait;
  double padding = 4;
  // The bar's tiny form (narrower than 60): no castle and no scrap badge.
  bool tinyBar = false;
  // Only from 180 px wide.
  bool showsCastle = true;
  bool showsRelic = false;
  // The frame writes the name only above 100 px.
  bool frameShowsName = false;
  double portraitHeight = 0;
  QRectF name;
  QRectF portraitRegion;
  QRectF bar;
  QRectF relic;

  static PlayerInfoCardLayout of(QSizeF size, bool hasRelic);
};

// A hit point badge: "<hp>/<card hp>" on the colour, or the low colour at or below the threshold;
// "--" on grey for a unit not placed.
struct HpBadgeLook {
  QString text;
  QColor fill;
  QColor textColor;
  QColor symbolColor;

  static HpBadgeLook of(const UnitRef& unit, int lowThreshold, QRgb color, QRgb lowColor);
};
inline constexpr int kChampionLowHp = 5;
inline constexpr int kCastleLowHp = 10;
inline constexpr int kHandLimitShown = 6;

// One player's head in the player panel column: the portrait (or, in a low box, only the name), a
// bar with the champion's and castle's hit points and the deck, hand and scrap counts, the relic
// strip, and a coloured pulse over the whole card when the portrait effects announce a gain or a
// loss of that player. Its only action is the scrap badge's tap, handed to the host.
class PlayerInfoCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kDefaultPulseMs = 900;
  static constexpr double kBarHeight = 18;
  // Two lines of figures: the champion's hit points above the deck and hand counts.
  static constexpr double kTinyBarHeight = 30;
  static constexpr QRgb kWarningColor = 0xFFE57373;
  static constexpr QRgb kUnplacedGrey = 0xFF424242;

  // The pulse intensity at animation value v: a rise over the first quarter, a fade over the rest.
  static double pulseIntensity(double v);
  // "<hand>/6".
  static QString handText(int handCount);

  // `pulses` is the portrait effects' event feed (null: the app's); it outlives the card. The
  // card takes `avatar` (which may be null) as its own.
  PlayerInfoCard(PlayerInfoCardInputs inputs, QWidget* avatar, FrameTicker& frames,
                 Broadcast<PlayerPulseEvent>* pulses = nullptr, QWidget* parent = nullptr);
  PlayerInfoCard(const PlayerInfoCard&) = delete;  // its subscription and frame callback point at it
  PlayerInfoCard& operator=(const PlayerInfoCard&) = delete;
  ~PlayerInfoCard() override;

  void setInputs(PlayerInfoCardInputs inputs);
  // A new avatar (or none) for the portrait.
  void setAvatar(QWidget* avatar);
  const PlayerInfoCardInputs& inputs() const { return _inputs; }

  PlayerInfoCardLayout cardLayout() const;
  QColor sideColor() const;
  // The bar's badges as laid out now; empty rectangles for badges not shown.
  QRectF scrapBadgeRect() const;
  HpBadgeLook championBadge() const;
  HpBadgeLook castleBadge() const;
  bool handIsOverLimit() const;

  PlayerPortraitFrame* portraitFrame() const { return _frame; }
  AnimatedRelicIndicator* relicIndicator() const { return _relic; }
  QWidget* avatar() const { return _avatar; }
  // The running pulse: its value, colour and label.
  double pulseValue() const;
  QColor pulseColor() const { return _pulseColor; }
  const std::optional<std::string>& pulseLabel() const { return _pulseLabel; }
  std::int64_t pulseDurationMs() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct BarItem;
  std::vector<BarItem> barItems(const PlayerInfoCardLayout& layout) const;
  void paintBar(QPainter& painter, const PlayerInfoCardLayout& layout) const;
  void relayout();
  void rebuildFrame();
  void onPulse(const PlayerPulseEvent& event);
  void onFrame();
  // Everything of the player and the inputs that the card's own paint shows, at its size.
  struct Look {
    bool isPlayer2 = false;
    std::string name;
    bool hasRelic = false;
    QString championText;
    QColor championFill, championTextColor, championSymbolColor;
    QString castleText;
    QColor castleFill, castleTextColor, castleSymbolColor;
    std::size_t deck = 0, hand = 0, scrap = 0;

    friend bool operator==(const Look&, const Look&) = default;
  };
  Look look() const;

  PlayerInfoCardInputs _inputs;
  FrameTicker& _frames;
  QPointer<QWidget> _avatar;
  PlayerPortraitFrame* _frame = nullptr;
  AnimatedRelicIndicator* _relic = nullptr;
  QWidget* _pulseOverlay = nullptr;
  QPointer<BoxShadowLayer> _pulseGlow;
  std::unique_ptr<AnimationDriver> _pulseAnim;
  QColor _pulseColor = Qt::transparent;
  std::optional<std::string> _pulseLabel;
  bool _scrapPressed = false;
  WholeLook<Look> _wholeLook;
  Subscription _pulseEvents;
  Subscription _tick;
};

}  // namespace zv
