#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"

namespace zv {

class MatchGameplayState;
class FrameTicker;
class GameCardPreview;
class GameState;
class PlayerState;
class SelectedGlow;
class UnifiedGameScreenBody;

// Whether the card has a legal target now, judged by the target word of its first effect alone:
// an enemy unit the human side sees, a unit of its own, either, or a visible enemy that is no
// structure. A card without effects, without a target or with any other word has one. The card
// action popup asks the same.
bool _hasValidSpellTargets(const CardModel& card, const MatchGameplayState& gameplayState);

// The Flow playing the card costs the side, as the engine charges it: the effective cost, and for
// an item its equip cost on top. The hand strip, the card popup and the detail dialog all ask it.
int handPlayCost(const GameState& state, const CardModel& card, Player player);

// Whether `index` is the first card of the hand the side can pay for (Flow and effect costs), in
// its own main phase. Targets, placement and possessed items are left to the caller.
bool _isFirstPlayableIndex(const GameState& state, const PlayerState& side, Player player, int index);

// The side whose hand the strip shows: the human side, or for a spectator the side of the vision
// mode (the current player when both are shown).
Player handShownPlayer(const MatchGameplayState& gameplayState);

// What the strip derives for one card at each build.
struct HandCardFlags {
  bool canAfford = false;
  bool possessedItem = false;
  bool possessedEquipped = false;
  bool hasTargets = false;
  bool hasPlacement = false;
  bool playable = false;
  bool selected = false;
  bool discardSelected = false;
  bool discardSelectable = false;
  bool castingWithDiscard = false;
  bool showHint = false;

  bool operator==(const HandCardFlags&) const = default;
};

// How one card looks, from its flags.
struct HandCardLook {
  // The preview's outer accent, drawn at 70 %.
  std::optional<QColor> accent;
  // Behind the art; unset: the preview's black.
  std::optional<QColor> background;
  bool dimmed = false;
  bool glowActive = false;
  QColor glowColor;
  bool equippedTag = false;
  bool possessedBadge = false;
  bool showHint = false;

  bool operator==(const HandCardLook&) const = default;
};
HandCardLook handCardLook(const HandCardFlags& flags, bool storyMode);

// The tiles' size for an available height: the height, at least 55; the width 0.852 of the height,
// at least 40 and at most 120 or, for a tile over 170 high, the card's shape of 120 × 170; and the
// scale 0.852 × height / 160, unclamped. A taller band shows larger cards.
struct HandTileSize {
  double height = 0;
  double width = 0;
  double scale = 0;
};
HandTileSize handTileSize(double availableHeight);

// What the strip is handed besides the selection state; any of them may be unset.
struct HandAreaInputs {
  // The selected card's box in window coordinates, for the selection popup.
  std::function<void(const QRect&)> onSelectedElementPositionChanged;
  // The discard-cost choice is complete: cast the card.
  std::function<void()> onConfirmDiscardCostAndCast;
  // Whether the detail dialog offers Discard: a card sent to the scrap pile at will, which only a
  // match on one machine allows. Unset: it does.
  std::function<bool()> offersDiscard;
  // The screen's after-frame queue; unset: after the current step.
  std::function<void(std::function<void()>)> afterFrame;
};

class HandCardBox;
class HandScrollArrow;

// The strip below the board: one side's hand as a row of card tiles. Here the player picks the card
// to play, chooses the cards a discard cost takes, and opens a card in full with a double tap. It
// changes the match only through the selection state's mutators, its callbacks and the detail
// dialog's Discard. A row wider than the strip scrolls by its two arrows alone. It reads the
// selection state again at every `refresh`; its own state is the scroll offset, the dismissed
// touch hint and one box per hand index.
class HandAreaWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMargin = 8;
  static constexpr int kCardGap = 8;
  static constexpr QRgb kBackground = 0xFF303030;
  static constexpr double kScrollStep = 8;
  static constexpr std::int64_t kScrollIntervalMs = 16;
  // A second tap within this time makes a double tap; a single tap waits for it.
  static constexpr std::int64_t kDoubleTapMs = 300;
  static constexpr std::int64_t kHintBounceMs = 900;
  static constexpr double kOtherTurnOpacity = 0.6;

  // The state, the frame ticker and the match behind them outlive the strip.
  HandAreaWidget(MatchGameplayState& gameplayState, FrameTicker& frames, HandAreaInputs inputs,
                 QWidget* parent = nullptr);
  ~HandAreaWidget() override;

  // Puts a strip into the body's hand region, following the body's notifications and drawing after
  // its frames.
  static HandAreaWidget* install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState, FrameTicker& frames,
                                 HandAreaInputs inputs);

  // Reads the selection and the match again; call at every change notification.
  void refresh();

  // --- What it shows now ---
  Player shownPlayer() const;
  // The shown side is the current player.
  bool isMyTurn() const;
  int cardCount() const { return static_cast<int>(_cards.size()); }
  HandCardFlags flagsAt(int index) const;
  HandCardLook lookAt(int index) const;
  // The line of an empty hand; empty while the hand holds cards.
  QString emptyText() const;
  HandTileSize tileSize() const;
  double rowOpacity() const;
  bool hintDismissed() const { return _hintDismissed; }
  // The box that stands for the index (kept for the index, whatever card it holds); null before
  // the index was first shown.
  HandCardBox* cardBox(int index) const;
  GameCardPreview* preview(int index) const;
  SelectedGlow* glow(int index) const;

  // --- Input, as the pointer gives it ---
  void tapCard(int index);
  void hoverCard(std::optional<int> index);
  // Opens the card in full.
  void _showCardDetail(int index);

  // --- Scrolling ---
  bool canScrollLeft() const { return _canScrollLeft; }
  bool canScrollRight() const { return _canScrollRight; }
  double scrollOffset() const { return _offset; }
  double maxScrollExtent() const;
  HandScrollArrow* arrow(int direction) const;
  void _startScrolling(int direction);
  void _stopScrolling();
  void _scrollStep(int direction);
  void _checkIfScrollingNeeded();
  void _updateScrollState();
  void _reportCardPosition(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Slot {
    CardRef card;
    HandTileSize size;
    std::optional<QColor> background;
    QPointer<GameCardPreview> preview;
    QPointer<SelectedGlow> glow;
  };

  const std::vector<CardRef>& shownHand() const;
  const PlayerState* shownPlayerState() const;
  HandCardFlags computeFlags(int index) const;
  void rebuildCards();
  void relayout();
  void setOffset(double offset);
  void afterFrame(std::function<void()> step);
  HandCardBox* _getCardKey(int index);

  MatchGameplayState& _gameplayState;
  FrameTicker& _frames;
  HandAreaInputs _inputs;

  QWidget* _viewport = nullptr;
  QWidget* _row = nullptr;
  HandScrollArrow* _leftArrow = nullptr;
  HandScrollArrow* _rightArrow = nullptr;
  std::vector<CardRef> _cards;
  std::vector<HandCardFlags> _flags;
  std::vector<Slot> _slots;
  std::map<int, QPointer<HandCardBox>> _cardKeys;
  double _offset = 0;
  bool _canScrollLeft = false;
  bool _canScrollRight = false;
  bool _hintDismissed = false;
  bool _dimmedRow = false;
  // The hand showed no cards at its last refresh.
  bool _shownEmpty = true;
  // A card's tile was made since the boxes and arrows were last raised over the tiles.
  bool _restack = true;
  Timer _scrollTimer;
};

// One card's box over its tile: it takes the pointer (hover, tap, double tap) and draws the marks
// over the tile (the "EQUIPPED" band, the possessed badge, the bouncing touch hint).
class HandCardBox final : public QWidget {
  Q_OBJECT

 public:
  HandCardBox(HandAreaWidget& hand, FrameTicker& frames, int index, QWidget* parent);

  int index() const { return _index; }
  void setLook(const HandCardLook& look, double scale);
  const HandCardLook& look() const { return _look; }
  // The touch hint's bounce now: 0 to 1 and back over 900 ms each way.
  double hintValue() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void paintHint(QPainter& painter) const;

  HandAreaWidget& _hand;
  FrameTicker& _frames;
  int _index;
  HandCardLook _look;
  double _scale = 1;
  bool _pressed = false;
  bool _doubleTapped = false;
  std::int64_t _hintStart = 0;
  Timer _tapTimer;
  Subscription _hintFrames;
};

// A scroll arrow at one edge of the strip: held down, it moves the row.
class HandScrollArrow final : public QWidget {
  Q_OBJECT

 public:
  HandScrollArrow(HandAreaWidget& hand, int direction, QWidget* parent);

  int direction() const { return _direction; }
  bool isCompact() const { return height() < 80; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  HandAreaWidget& _hand;
  int _direction;
};

}  // namespace zv
