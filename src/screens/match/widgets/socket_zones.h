#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "models/card_model.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/whole_look.h"

namespace zv {

class FrameTicker;
class GameState;
class PlayerState;
class SocketedCard;
class SocketSlotView;

// How a zone of a given box lays itself out.
enum class SocketZonesForm { nothing, countOnly, rowOnly, full };

struct SocketZonesMetrics {
  SocketZonesForm form = SocketZonesForm::full;
  double spacing = 3;
  double slotWidth = 8;
  double slotHeight = 10;
  bool shortHeader = false;

  // For a box of width `width` and height `height` (unset: unbounded).
  static SocketZonesMetrics of(double width, std::optional<double> height);
};

// The look a socketed card gives its slot, the first matching row deciding.
enum class SocketStateKind { empty, hidden, notSocket, continuousActive, passive, disabled, cooldown, ready };

struct SocketState {
  SocketStateKind kind = SocketStateKind::empty;
  QColor background;
  // An icon font name.
  std::string_view icon;
  std::optional<QColor> statusColor{};
  bool showToggle = false;
  bool isEnabled = true;
  bool isFaceUp = false;
  // Absent for an empty slot and for a hidden card: an opponent's face-down card is never revealed.
  CardRef card;

  friend bool operator==(const SocketState&, const SocketState&) = default;
};

// What one slot is given by its zone.
struct SocketSlotInputs {
  std::shared_ptr<const SocketedCard> socketedCard;
  int slotIndex = 0;
  bool isOpponent = false;
  bool isPlayer2 = false;
  GamePhase phase = GamePhase::mainPhase;
  bool isCurrentTurn = false;
  int currentFlow = 0;
  // What casting the card costs its owner now; unset: the printed cost.
  std::optional<int> effectiveCost{};
  double width = 40;
  double height = 56;
  std::function<void()> onTap;
  std::function<void()> onCardTap;
  // Given the slot's rectangle in window coordinates.
  std::function<void(const QRect&)> onCastTap;
  std::function<void()> onToggleEnabled;
  bool isValidTarget = false;
  bool isSelectedTarget = false;
};

SocketState computeSocketState(const SocketSlotInputs& slot);
// Present, visible, of a castable kind, face down, on the own side, in the own main phase.
bool canInteractForCast(const SocketSlotInputs& slot);
// The same, with the Flow to pay for it.
bool isCastableNow(const SocketSlotInputs& slot);

struct SocketBorder {
  QColor color;
  double width = 1;
  std::vector<BoxShadow> shadows;
  // The background under a targeting border; unset: the state's.
  std::optional<QColor> background{};

  friend bool operator==(const SocketBorder&, const SocketBorder&) = default;
};
SocketBorder computeSocketBorder(const SocketSlotInputs& slot, const SocketState& state);

// What a tap on the slot's face does.
enum class SocketTapAction { none, target, emptySlot, cast, viewCard };
SocketTapAction socketTapAction(const SocketSlotInputs& slot);

// What a zone is given by the player panel column; optional callbacks may be unset.
struct SocketZonesInputs {
  // The side shown; it outlives the zone.
  const PlayerState* player = nullptr;
  // For the effective costs; null: the printed ones.
  const GameState* state = nullptr;
  bool isOpponent = false;
  bool isPlayer2 = false;
  std::function<void(int slot)> onSlotTap;
  std::function<void(int slot)> onToggleEnabled;
  std::function<void(const CardRef& card, const std::string& ownerName)> onCardTap;
  std::function<void(int slot, const QRect& rect)> onCastTap;
  GamePhase phase = GamePhase::mainPhase;
  bool isCurrentTurn = false;
  bool isSocketTargeting = false;
  std::set<int> socketTargetSlots;
  std::function<void(int slot)> onSocketTargetTap;
  bool isDualSocketTargeting = false;
  std::set<int> dualTargetSlots;
  std::set<int> dualSelectedSlots;
  std::function<void(int slot)> onDualSocketTap;
};

// The inputs of slot `index` as the zone derives them, for a slot of that size.
SocketSlotInputs socketSlotInputs(const SocketZonesInputs& zone, int index, double width, double height);

// One player's five Zephyn Socket slots in the player panel column, under a header counting the
// filled ones. Each slot shows its card as far as the viewer may see it, flashes when a card
// arrives and plays the severance effect when one leaves. The zone changes nothing itself: every
// tap goes to one of its callbacks.
class SocketZones final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlotCount = 5;

  SocketZones(SocketZonesInputs inputs, FrameTicker& frames, QWidget* parent = nullptr);
  ~SocketZones() override;

  // The column's rebuild; the slots keep their animations.
  void setInputs(SocketZonesInputs inputs);
  const SocketZonesInputs& inputs() const { return _inputs; }

  SocketZonesMetrics metrics() const;
  // "<n>/5" below 200 px wide, else "Zephyn Sockets (<n>/5)".
  QString headerText() const;
  QString countOnlyText() const;
  SocketSlotView* slot(int index) const { return _slots[static_cast<std::size_t>(index)]; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  int occupied() const;
  // What the zone's own paint shows: its header, or its count alone.
  QString shown() const;

  SocketZonesInputs _inputs;
  FrameTicker& _frames;
  std::array<SocketSlotView*, kSlotCount> _slots{};
  WholeLook<QString> _wholeShown;
};

// One socket slot: its face, the enable toggle under it, the arrival flash and the severance
// effect.
class SocketSlotView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kFlashMs = 600;
  static constexpr std::int64_t kDestructionMs = 900;
  static constexpr double kToggleSize = 16;
  static constexpr double kToggleGap = 2;
  static constexpr double kCompactToggleSpace = 18;
  static constexpr double kCornerRadius = 4;

  // The destruction's opacity and scale at progress p.
  static double destructionOpacity(double p);
  static double destructionScale(double p);

  SocketSlotView(SocketSlotInputs inputs, FrameTicker& frames, QWidget* parent = nullptr);
  ~SocketSlotView() override;

  // The destruction check, then the arrival check, then the new look.
  void setInputs(SocketSlotInputs inputs);
  const SocketSlotInputs& inputs() const { return _inputs; }

  SocketState state() const { return computeSocketState(_inputs); }
  SocketBorder border() const { return computeSocketBorder(_inputs, state()); }
  bool isCompact() const { return _inputs.width < 45; }
  bool showsDetails() const;
  bool isDimmed() const;
  bool showsNameStrip() const { return showsDetails() && !isCompact(); }
  bool showsToggleButton() const;
  QRectF faceRect() const;
  QRectF toggleRect() const;
  // The whole slot: the face and what stands under it.
  QSizeF slotSize() const;
  bool isFlashing() const;
  // e = 0.7 × (1 − v) while the flash runs, else 0.
  double flashStrength() const;
  QColor flashColor() const;
  bool isDestroying() const { return _destroying; }
  double destructionProgress() const;
  // The art shown now: null while there is none.
  const QImage& art() const { return _art; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void _startDestructionAnimation();
  void loadArt();
  void ensureTicking();
  void onFrame();
  void tapFace();
  void paintFace(QPainter& painter) const;
  // Everything the slot's paint shows, at its size.
  struct Look {
    SocketState state;
    SocketBorder border;
    double width = 0;
    double height = 0;
    int slotIndex = 0;
    bool isOpponent = false;
    qint64 art = 0;
    double flash = 0;
    bool destroying = false;
    double destruction = 0;

    friend bool operator==(const Look&, const Look&) = default;
  };
  Look look() const;

  SocketSlotInputs _inputs;
  FrameTicker& _frames;
  AnimationDriver _flashController;
  std::unique_ptr<AnimationDriver> _destruction;
  bool _destroying = false;
  std::optional<std::string> _lastCardId;
  std::optional<std::string> _artPath;
  QImage _art;
  enum class Press { none, face, toggle };
  Press _press = Press::none;
  WholeLook<Look> _wholeLook;
  Subscription _tick;
};

}  // namespace zv
